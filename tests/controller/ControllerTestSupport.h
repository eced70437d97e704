#pragma once

#include <string>

#include <wx/log.h>

#include "tests/support/TempBenchmarkDir.h"

namespace controller_test {

// Copies our schemas from the source tree into the benchmark folder's
// Config/Schema, where the readers look them up.
bool InstallSchemas(const testing_support::TempBenchmarkDir& dir);

// Validates `file` against `schema` with xmllint, an XML tool that shares
// nothing with our own reader. Returns xmllint's exit status (0: valid) and
// its messages in `output`.
int RunXmllint(const std::string& schema, const std::string& file, std::string* output);

// The source tree's sample schema folder.
std::string SchemaSourceDir();

// Swallows what the application log passes on.
class QuietLog : public wxLog {
 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

}  // namespace controller_test

namespace controller_test {

// Pins the local time zone for one test; the previous one comes back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string previous_;
  bool hadZone_ = false;
};

}  // namespace controller_test
