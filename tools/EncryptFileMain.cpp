// vantora-encrypt PLAIN ENCRYPTED
// Encrypts a workload file with the system's decryption passphrase and salt,
// so that the harness's decryption gives PLAIN back.
#include <cstdio>

#include <wx/init.h>
#include <wx/log.h>

#include "common/KeyTable.h"
#include "tools/support/FileEncryption.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PLAIN ENCRYPTED\n", argv[0]);
    return 2;
  }
  wxInitializer initializer;
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const bool done = EncryptFile(wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2]),
                                GetKey(KEY_DECRYPT_PASSPHRASE), GetKey(KEY_DECRYPT_SALT));
  return done ? 0 : 1;
}
