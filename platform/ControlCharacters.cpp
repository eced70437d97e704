/*
 * Tests a code point against fixed ranges, and scans a string character by character for any
 * match.
 */
#include "platform/ControlCharacters.h"

namespace platform {

bool IsControlCharacter(wxUint32 code) {
  return code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029;
}

bool HoldsControlCharacter(const wxString& text) {
  for (const wxUniChar c : text)
    if (IsControlCharacter(c.GetValue())) return true;
  return false;
}

}  // namespace platform
