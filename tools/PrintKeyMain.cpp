// vantora-key ROLE
// Prints the key of a role, for build steps that must embed it elsewhere
// (the stand-in logging library accepts exactly the logger key).
#include <cstdio>

#include "common/KeyTable.h"
#include "tools/support/KeyRoleName.h"

int main(int argc, char** argv) {
  int role = 0;
  if (argc != 2 || !KeyRoleFromName(wxString::FromUTF8(argv[1]), role)) {
    std::fprintf(stderr, "usage: %s ROLE\nroles: %s\n", argv[0], KEY_ROLE_NAMES);
    return 2;
  }
  char key[KEY_TEXT_LENGTH + 1];
  if (!BuildKeyNarrow(role, key)) return 1;
  std::printf("%s\n", key);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
