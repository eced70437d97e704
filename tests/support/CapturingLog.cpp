/*
 * Installs itself as wxLog's active target and turns verbose logging on, keeps each record in
 * memory for substring queries, and on destruction restores the earlier verbosity and target.
 */
#include "tests/support/CapturingLog.h"

namespace testing_support {

CapturingLog::CapturingLog() : previous_(wxLog::SetActiveTarget(this)), wasVerbose_(wxLog::GetVerbose()) {
  wxLog::SetVerbose(true);
}

CapturingLog::~CapturingLog() {
  wxLog::SetVerbose(wasVerbose_);
  // The previous target comes back only while this is still the active one, so a target installed
  // later by someone else stays in place.
  if (wxLog::GetActiveTarget() == this) wxLog::SetActiveTarget(previous_);
}

bool CapturingLog::Contains(const wxString& fragment) const { return Count(fragment) > 0; }

int CapturingLog::Count(const wxString& fragment) const {
  int count = 0;
  for (const Line& line : lines_)
    if (line.text.Contains(fragment)) ++count;
  return count;
}

std::string CapturingLog::Dump() const {
  std::string text;
  for (const Line& line : lines_) text += std::string(line.text.utf8_str()) + "\n";
  return text;
}

void CapturingLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) {
  lines_.push_back({level, msg});
}

}  // namespace testing_support
