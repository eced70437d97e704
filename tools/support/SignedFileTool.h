#pragma once

#include <wx/string.h>

// Signing and checking of whole files for build steps. `signedPath` names the
// signed element (empty: the root; "/results/data" for results files); the
// file is read as the programs read it, schema validation included.

// Signs the file in place with the key of `role`.
bool SignFileWithRole(const wxString& fileName, const wxString& signedPath, int role);

// What checking a file found.
struct FileCheck {
  enum class Verdict {
    kValid,
    // The file cannot be taken as what it claims to be, signature aside:
    // unreadable, a schema missing from the search path or not satisfied,
    // or a results file against the program's rules. `reason` says which.
    kRefused,
    kSignatureNotValid,
  };
  Verdict verdict = Verdict::kRefused;
  wxString reason;
};

// Checks the file's signature with the key of `role` after the checks the
// programs make before they trust a file of its kind: a results file (root
// "results", signed at "/results/data") must hold exactly one "data" element
// and satisfy the results schema whatever schema it names. With
// `roleGiven` false a results file is checked with the key its version
// calls for, as the program does.
// Schemas are taken from BENCHMARK_DIR's Config/Schema only, never from the
// current folder or near it; without BENCHMARK_DIR, or with a value the
// programs refuse at start (a relative path, not UTF-8), the file is
// refused, with the programs' reason.
FileCheck CheckFileWithRole(const wxString& fileName, const wxString& signedPath, int role, bool roleGiven = true);
