#pragma once

#include <functional>
#include <map>

#include <wx/arrstr.h>
#include <wx/string.h>

// The encrypted workload files of a scenario and their plain form. A listed
// name F (stored form, expanded with ExpandFileName) is shipped encrypted
// under F itself; while decrypted, the encrypted form waits beside it as
// F + ".enc". Both operations handle names in list order.
//
// Every name must lie inside %BENCHMARK_DIR% once expanded and resolved
// (IsBenchmarkFileName); a name that does not is refused with an error line
// naming it and nothing is done to it.

// Decrypts `encryptedFile` into `outputFile`; false when that failed.
using FileDecryptor = std::function<bool(const wxString& encryptedFile, const wxString& outputFile)>;

// The SHA-1 texts a scenario lists for its files (its "hash" entries): file
// name as written → 40 lowercase hexadecimal characters, or "" for none.
using ListedHashes = std::map<wxString, wxString>;

// DecryptFile with the system's decryption passphrase and salt.
FileDecryptor DefaultFileDecryptor();

// Whether the stored name `fileName`, expanded, lies inside the expanded
// %BENCHMARK_DIR% after "..", "." and symbolic links are resolved (Unix
// rules, a link at the name itself included). Names that decrypt, restore and
// their clean-up act on must.
bool IsBenchmarkFileName(const wxString& fileName);

// Moves each F to F.enc and decrypts F.enc into F, which gets the permission
// bits of F.enc so that a workload program stays executable. Until F is
// complete its plain text is readable by the owner only.
//
// Only bytes whose digest is known are decrypted: an F.enc already beside F
// (left by a run that ended before putting it back) is taken as the
// encrypted form only when its SHA-1 equals the hash `hashes` lists for F;
// without a matching listed hash it is refused. When F itself is to be moved
// and a hash is listed for it, F must match it. Every name is checked this
// way, and for being inside %BENCHMARK_DIR%, before anything is renamed: a
// refusal logs an error naming the file and leaves every file as it was.
//
// On a later failure every listed file is put back in its encrypted form
// (RestoreEncryptedFiles) and the result is false.
bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes);
bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes, const FileDecryptor& decrypt);

// Puts each F.enc back under F, replacing a plain F, and removes the partial
// plain text that a decryption killed before its end left beside F. A name
// without F.enc is otherwise left alone. Every name is handled even after a
// failure; false when some F.enc could not be put back or some name was
// refused for lying outside %BENCHMARK_DIR%.
bool RestoreEncryptedFiles(const wxArrayString& fileNames);
