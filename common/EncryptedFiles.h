#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/string.h>

// The encrypted workload files of a scenario and their plain form. A listed
// name F (stored form, expanded with ExpandFileName) is shipped encrypted
// under F itself; while decrypted, the encrypted form waits beside it as
// F + ".enc". Both operations handle names in list order.

// Decrypts `encryptedFile` into `outputFile`; false when that failed.
using FileDecryptor = std::function<bool(const wxString& encryptedFile, const wxString& outputFile)>;

// DecryptFile with the system's decryption passphrase and salt.
FileDecryptor DefaultFileDecryptor();

// Moves each F to F.enc (unless F.enc is already there, which is then taken
// as the encrypted form) and decrypts F.enc into F, which gets the
// permission bits of F.enc so that a workload program stays executable.
// Until F is complete its plain text is readable by the owner only.
// On the first failure every listed file is put back in its encrypted form
// (RestoreEncryptedFiles) and the result is false.
bool DecryptFiles(const wxArrayString& fileNames);
bool DecryptFiles(const wxArrayString& fileNames, const FileDecryptor& decrypt);

// Puts each F.enc back under F, replacing a plain F, and removes the partial
// plain text that a decryption killed before its end left beside F. A name
// without F.enc is otherwise left alone. Every name is handled even after a failure; false when some
// F.enc could not be put back.
bool RestoreEncryptedFiles(const wxArrayString& fileNames);
