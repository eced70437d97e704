#include "common/BufferLog.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>

namespace {

wxString FormatLocalTime(time_t time) { return wxDateTime(time).Format("%Y-%m-%d %H:%M:%S"); }

}  // namespace

BufferLog::BufferLog() = default;

namespace buffer_log_detail {

ActiveTargetKeeper::~ActiveTargetKeeper() {
  // The chain has just made its previous target active; nothing else refers
  // to that one any more.
  if (restore) delete wxLog::SetActiveTarget(active);
}

}  // namespace buffer_log_detail

BufferLog::~BufferLog() {
  // Read without letting the toolkit create a default target.
  wxLog* current = wxLog::SetActiveTarget(nullptr);
  wxLog::SetActiveTarget(current);
  if (current != this) {
    restore = true;
    active = current;
  }
}

void BufferLog::SetLogFile(const wxString& directory, const wxString& fileName) {
  directory_ = directory;
  fileName_ = fileName;
  force_ = false;
}

void BufferLog::ForceFlush() { force_ = true; }

bool BufferLog::FlushToFile(const wxString& directory, const wxString& fileName) {
  // An empty folder would otherwise mean the current one.
  if (directory.empty() || !wxDirExists(directory)) return false;
  // A failing file call must not log: that line would come straight back
  // into this buffer.
  wxLogNull quiet;
  wxFile file;
  if (!file.Open(directory + fileName, wxFile::write_append, wxS_DEFAULT)) return false;
  const wxScopedCharBuffer bytes = buffer_.utf8_str();
  if (bytes.length() == 0 && !buffer_.empty()) return false;
  const wxFileOffset before = file.Length();
  const ssize_t written = file.Write(bytes.data(), bytes.length());
  if (written != static_cast<ssize_t>(bytes.length())) {
    // Keep the file as it was, so that the next attempt does not repeat a
    // half-written part.
    if (before >= 0) {
      const int truncated = ftruncate(file.fd(), before);
      static_cast<void>(truncated);
    }
    return false;
  }
  if (!file.Close()) return false;
  buffer_.clear();
  return true;
}

void BufferLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  wxLog* previous = GetOldLog();
  if (previous != nullptr && IsPassingMessages()) previous->LogRecord(level, msg, info);
  AppendLine(static_cast<time_t>(info.timestampMS / 1000), msg);
}

void BufferLog::AppendLine(time_t time, const wxString& text) {
  const wxString stamp = FormatLocalTime(time);
  buffer_ << stamp << ": " << text << "\r\n";
  const bool full = buffer_.length() >= kLimit;
  if (!force_ && !full) return;
  if (full) {
    buffer_ << stamp << ": current buffer size is greater than or equal " << wxString::Format("%zu", kLimit)
            << " bytes\r\n";
  }
  FlushToFile(directory_, fileName_);
}
