#pragma once

#include <cstddef>
#include <ctime>

#include <wx/log.h>
#include <wx/string.h>

// The application log: every line of a run is kept in memory and appended to
// a file at moments the program chooses, or by itself when the buffer grows
// large. Each line reads "YYYY-MM-DD HH:MM:SS: text" in local time, ends with
// CR LF, and carries no level. The file is UTF-8 whatever the locale.
//
namespace buffer_log_detail {
// Runs after the toolkit's chain has been torn down, which always makes the
// previous target active again, even when this log was no longer active.
struct ActiveTargetKeeper {
  ActiveTargetKeeper() = default;
  ~ActiveTargetKeeper();
  ActiveTargetKeeper(const ActiveTargetKeeper&) = delete;
  ActiveTargetKeeper& operator=(const ActiveTargetKeeper&) = delete;

  bool restore = false;
  wxLog* active = nullptr;
};
}  // namespace buffer_log_detail

// Constructing one makes it the active log target; the previous target gets
// every line first (while messages are passed on). When nothing was installed
// before, the toolkit creates its default target here; a program that wants
// no second target disables passing on.
// Main thread only: the toolkit replays lines of other threads there.
class BufferLog : private buffer_log_detail::ActiveTargetKeeper, public wxLogInterposer {
 public:
  // From this many characters in the buffer a line sends the buffer out.
  static constexpr size_t kLimit = 1048576;

  BufferLog();
  // Writes nothing: lines not written out are lost. When this is the active
  // target, the previous one becomes active again; otherwise the active
  // target stays as it is and the previous one is deleted.
  ~BufferLog() override;

  // Where lines go when the buffer fills up or is forced; `directory` ends
  // with a separator. Clears force.
  void SetLogFile(const wxString& directory, const wxString& fileName);
  // From now on every line goes to the file at once.
  void ForceFlush();
  // Appends the buffer to `directory` followed directly by `fileName`
  // (created 0666 before the umask) and empties it. Returns false and keeps
  // every line when the folder does not exist or the file cannot be opened
  // or completely written; a failed write leaves the file as it was.
  bool FlushToFile(const wxString& directory, const wxString& fileName);

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  // Adds one line stamped with `time`, then writes out when forced or full.
  void AppendLine(time_t time, const wxString& text);
  const wxString& GetBuffer() const { return buffer_; }

 private:
  wxString buffer_;
  bool force_ = false;
  wxString fileName_;
  wxString directory_;
};
