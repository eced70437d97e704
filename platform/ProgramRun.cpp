#include "platform/ProgramRun.h"

#include <wx/utils.h>

namespace platform {

long RunProgramAndWait(const wxString& program) {
  const wxScopedCharBuffer path = program.utf8_str();
  const char* argv[] = {path.data(), nullptr};
  return wxExecute(argv, wxEXEC_SYNC);
}

}  // namespace platform
