#pragma once

#include <wx/string.h>

// The inverse of DecryptFile, for preparing workload files at build time.
// Never part of the programs: a tested machine only ever decrypts.
//
// Encrypts `plainFile` into `encryptedFile` (AES-128, CFB with 128-bit
// feedback, key and vector from DeriveKeyAndIv), written whole or not at all.
bool EncryptFile(const wxString& plainFile, const wxString& encryptedFile, const wxString& passphrase,
                 const wxString& salt);
