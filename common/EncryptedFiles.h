#pragma once

#include <functional>
#include <map>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/Crypto.h"

// The encrypted workload files of a scenario and their plain form. A listed
// name F (stored form, expanded with ExpandFileName) is shipped encrypted
// under F itself; while decrypted, the encrypted form waits beside it as
// F + ".enc". Both operations handle names in list order.
//
// Every name must lie inside %BENCHMARK_DIR% once expanded and resolved
// (IsBenchmarkFileName); a name that does not is refused with an error line
// naming it and nothing is done to it. Decrypting, which reads through the
// names, refuses a link at F or F.enc that leads out too; putting back only
// renames entries, so there a link at F is replaced, never followed. Files are checked and used through
// the descriptor of the folder that holds them, reached from
// %BENCHMARK_DIR% without following links: a folder or file swapped for a
// link between the check and the use makes the operation fail instead of
// reaching outside. Every rename is flushed to disk with its folder; a
// failed flush is a failure.

// Decrypts what `read` gives into `write`; false when that failed.
using FileDecryptor = std::function<bool(const ByteSource& read, const ByteSink& write)>;

// Called with the expanded name of each file after its checks and before it
// is renamed or decrypted; for tests that change the folder at that moment.
// An empty hook (the default) does nothing.
using ProtectedFileHook = std::function<void(const wxString& expandedName)>;
void SetProtectedFileHook(ProtectedFileHook hook);

// The SHA-1 texts a scenario lists for its files (its "hash" entries): file
// name as written → 40 lowercase hexadecimal characters, or "" for none.
using ListedHashes = std::map<wxString, wxString>;

// The hash `hashes` lists for the file that `fileName` names, whichever way
// its name is written there; "" when none is listed.
wxString ListedHashFor(const wxString& fileName, const ListedHashes& hashes);

// DecryptBytes with the system's decryption passphrase and salt.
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
// Only bytes whose digest is known are decrypted, so that only those can be
// put back later: an F.enc already beside F (left by a run that ended before
// putting it back) is taken as the encrypted form only when its SHA-1 equals
// the hash `hashes` lists for F; otherwise F itself must match it. A file
// without a listed hash is refused. Every name is checked this way, and for
// being inside %BENCHMARK_DIR%, before anything is renamed: a refusal logs
// an error naming the file and leaves every file as it was.
//
// On a later failure every listed file is put back in its encrypted form
// (RestoreEncryptedFiles) and the result is false.
bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes);
bool DecryptFiles(const wxArrayString& fileNames, const ListedHashes& hashes, const FileDecryptor& decrypt);

// Puts each F.enc back under F, replacing a plain F or a link at F (the link
// itself, never what it points to), and removes the partial plain text that
// a decryption killed before its end left beside F. An F.enc goes back only
// when it is a regular file whose SHA-1 is the hash `hashes` lists for F: a
// link there, or one that does not match (or has no listed hash), is left
// where it is, with an error line. A name with F but without F.enc is
// otherwise left alone, unless F is a link (no form of the file is there);
// one with neither counts as not put back (its folder may only be away for
// now). Every name is handled even after a failure; false when some F.enc
// could not or may not be put back, some name has neither form or only a
// link, or some name was refused for lying outside %BENCHMARK_DIR%. Each
// such file adds to `notPutBack` (when given) one text that names it and
// says why, as its log line does.
bool RestoreEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes);
bool RestoreEncryptedFiles(const wxArrayString& fileNames, const ListedHashes& hashes, wxArrayString* notPutBack);
