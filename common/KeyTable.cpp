/*
 * Builds each role's 32-character key by taking every 29th character of one 1024-character
 * hexadecimal table, from a start per role, and lowering its case. Compile-time checks keep the
 * table uppercase hexadecimal and every pick inside it. GetKey goes through BuildKey, and both
 * BuildKey and BuildKeyNarrow share the template FillKey.
 */
#include "common/KeyTable.h"

#include <array>

namespace {

constexpr size_t kTableLength = 1024;

// Uppercase hexadecimal; the keys are read out of it at a fixed stride.
constexpr char kKeyTable[kTableLength + 1] =
    "D0EAC29C816182F21A9420C2625F5B91D869D5C34BB53D5B22B74ED99C890FE3"
    "6A8BF3C74016569C7FB5B9E336030F014A895CC68CE861FCD07CC18244D15EB3"
    "40CEA0E526FF56EBBBE2BBC181AF33259DCDB5DEABD0F1E08DA71413BCC4E1BF"
    "FC517C72D7438F2138549CA60EC4A412EFE0C61EAB5DDA42D698C539F9ADEF2C"
    "6975243447E97EEE72F499A87044DCEF318D6170F478E395AA21023FC371620E"
    "A3AD74868E449AE4668F7D009A79FE9DF59B036335B53B3DBB53845F4EDCFF99"
    "AD8786E2521C0216CCDEFD2F75C1D4D018591E4AB3122A084836729875BE6A7E"
    "452C082B85A4A64CAA9E34143CE9A5B80CA0F013EEB394C096BE00BE60552656"
    "B61691746DC1C5F4CFDC9A4E74036D78FC6645798EC2A1B93BEAE1308372D0E1"
    "5AE374B9E689869172B93490E230F9400BFF111803918A3E9A3DEFD5CE0D60E2"
    "3A5E5EC8FB8AA3FD4B96558253236C2E89F750D3FDA210884846BFDCF5C04DB8"
    "DBF73275521E266C039EE923B973D979137E43E3ADF56C9229E6FB4F702501E2"
    "81F3340A10A66E433847D82436449FD347C411DBF0BAFB50101B8BA213D19B94"
    "AF117138510DE5629ED4AD024D51E1490E7BA8DE8EBABA4EEE9494BB1E9A2F76"
    "A2AC09B834F37882AF20BF09AF1443C5AF689593452084CE351D9D3DA1FC32A2"
    "7280515DE95789C5F26FDA538B371CB9268436234978E2735E29D79AE7EF3564";

// Example: role 0 starts at 17 and reads positions 17, 46, 75 and so on, up to 17 + 31 x 29 = 916.
constexpr size_t kStride = 29;

// Starts chosen so that no two roles share a table position (distinct
// remainders modulo the stride).
constexpr std::array<size_t, 4> kRoleStart = {17, 61, 94, 113};

constexpr bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

constexpr bool TableIsUpperHex() {
  for (size_t i = 0; i < kTableLength; ++i)
    if (!IsUpperHex(kKeyTable[i])) return false;
  // The terminating NUL is checked too, so the literal must be exactly kTableLength characters
  // long.
  return kKeyTable[kTableLength] == '\0';
}

constexpr bool EveryRoleFitsInTable() {
  for (size_t start : kRoleStart)
    if (start + (KEY_TEXT_LENGTH - 1) * kStride >= kTableLength) return false;
  return true;
}

static_assert(TableIsUpperHex(), "the key table holds uppercase hexadecimal only");
static_assert(EveryRoleFitsInTable(), "every key lies inside the key table");
// Ties the starts to the enum: KEY_LOGGER must stay the last role, with one start per role.
static_assert(KEY_LOGGER + 1 == kRoleStart.size(), "one start per role");

constexpr char ToLower(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

template <typename Char>
bool FillKey(int role, Char (&out)[KEY_TEXT_LENGTH + 1]) {
  // Cleared first, so an unknown role leaves an empty string rather than stale characters.
  out[0] = 0;
  // Negative or too-large roles are refused before kRoleStart is indexed.
  if (role < 0 || static_cast<size_t>(role) >= kRoleStart.size()) return false;
  const size_t start = kRoleStart[static_cast<size_t>(role)];
  for (size_t i = 0; i < KEY_TEXT_LENGTH; ++i)
    out[i] = static_cast<Char>(ToLower(kKeyTable[start + i * kStride]));
  out[KEY_TEXT_LENGTH] = 0;
  return true;
}

}  // namespace

bool BuildKey(int role, wchar_t (&out)[KEY_TEXT_LENGTH + 1]) { return FillKey(role, out); }

bool BuildKeyNarrow(int role, char (&out)[KEY_TEXT_LENGTH + 1]) { return FillKey(role, out); }

wxString GetKey(int role) {
  wchar_t buffer[KEY_TEXT_LENGTH + 1];
  // An unknown role gives the empty wxString.
  if (!BuildKey(role, buffer)) return wxString();
  return wxString(buffer);
}
