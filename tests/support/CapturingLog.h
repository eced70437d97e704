#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

namespace testing_support {

// Records every log line (verbose ones included) while it is the active log
// target; the previous target comes back when it goes away.
class CapturingLog : public wxLog {
 public:
  struct Line {
    wxLogLevel level;
    wxString text;
  };

  CapturingLog();
  ~CapturingLog() override;

  const std::vector<Line>& Lines() const { return lines_; }
  // Whether some line holds `fragment`.
  bool Contains(const wxString& fragment) const;
  int Count(const wxString& fragment) const;
  // Every line, one per row, for assertion messages.
  std::string Dump() const;
  void Clear() { lines_.clear(); }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  std::vector<Line> lines_;
  wxLog* previous_;
  bool wasVerbose_;
};

}  // namespace testing_support
