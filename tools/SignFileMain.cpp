// vantora-sign sign|check FILE [PATH] [--role ROLE]
// Signs a file in place, or checks its signature, with a role's key (the
// document-signing key unless told). PATH names the signed element: the root
// when left out, /results/data for results files. A schema the file names
// must lie on the schema search path: set BENCHMARK_DIR to the benchmark
// folder whose Config/Schema holds it. Checking takes schemas from that
// folder only, and refuses without BENCHMARK_DIR or with one the programs
// refuse (a relative path). A results file is checked as the
// program reads it: one "data" element, the results schema whatever the file
// names, and (unless --role is given) the key its version calls for. A file
// refused before its signature is looked at is said to be refused, and why.
#include <cstdio>
#include <cstring>

#include <wx/init.h>
#include <wx/log.h>

#include "common/KeyTable.h"
#include "tools/support/KeyRoleName.h"
#include "tools/support/SignedFileTool.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s sign|check FILE [PATH] [--role ROLE]\nroles: %s\n", program, KEY_ROLE_NAMES);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  const bool sign = std::strcmp(argv[1], "sign") == 0;
  if (!sign && std::strcmp(argv[1], "check") != 0) return Usage(argv[0]);
  const wxString fileName = wxString::FromUTF8(argv[2]);
  wxString path;
  bool pathGiven = false;
  int role = KEY_DOCUMENT_SIGNING;
  bool roleGiven = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--role") == 0) {
      if (i + 1 >= argc || !KeyRoleFromName(wxString::FromUTF8(argv[++i]), role)) return Usage(argv[0]);
      roleGiven = true;
    } else if (!pathGiven) {
      path = wxString::FromUTF8(argv[i]);
      pathGiven = true;
    } else {
      return Usage(argv[0]);
    }
  }

  wxInitializer initializer;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxLog::SetVerbose(true);
  if (sign) return SignFileWithRole(fileName, path, role) ? 0 : 1;
  const FileCheck check = CheckFileWithRole(fileName, path, role, roleGiven);
  switch (check.verdict) {
    case FileCheck::Verdict::kValid:
      std::printf("%s: signature valid\n", argv[2]);
      return 0;
    case FileCheck::Verdict::kSignatureNotValid:
      std::fprintf(stderr, "%s: signature not valid\n", argv[2]);
      return 1;
    case FileCheck::Verdict::kRefused:
      break;
  }
  std::fprintf(stderr, "%s: refused: %s\n", argv[2], static_cast<const char*>(check.reason.utf8_str()));
  return 1;
}
