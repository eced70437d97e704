// The record text reader: whatever parses, and serialises without the
// warning that an entry cannot be carried, must parse back to the same
// record.
#include <cstdlib>

#include <wx/log.h>

#include "common/MessageData.h"
#include "fuzz/FuzzSupport.h"

namespace {

class WarningCounter : public wxLog {
 public:
  int warnings = 0;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning) ++warnings;
  }
};

WarningCounter* g_log = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Initialize();
  g_log = new WarningCounter;
  delete wxLog::SetActiveTarget(g_log);
  wxLog::EnableLogging(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MessageData record;
  if (!record.Parse(fuzz::InputText(data, size))) return 0;
  g_log->warnings = 0;
  wxString text;
  if (!record.Serialize(text) || g_log->warnings > 0) return 0;
  MessageData again;
  if (!again.Parse(text) || !(again == record)) std::abort();
  return 0;
}
