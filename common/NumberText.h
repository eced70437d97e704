#pragma once

#include <cstdint>

#include <wx/string.h>

// Locale-independent reading and writing of the numbers carried in records,
// state files and command lines.
//
// Integers keep the 32-bit range the protocol was defined with: a value that
// does not fit is out of range, whatever `long` is here.

struct ParsedNumber {
  bool complete = false;  // the whole text was one number, non-empty, in range
};

// Reads the leading base-10 integer of `text` (leading white space and a sign
// allowed) into `value`: 0 when no digits lead, clamped to the 32-bit range
// when too large. Returns true only when the whole text was consumed, it was
// not empty and the value was in range.
bool ParseLeadingInt32(const wxString& text, int32_t& value);

// The leading number alone, as the C library's atoi reads it: "12s" is 12,
// text without leading digits is 0, values beyond 32 bits are clamped.
int32_t LeadingInt32(const wxString& text);

// The same for a decimal floating-point number ("12", "-1.5", "2.5e3").
// "nan", "inf" and hexadecimal forms are not numbers.
bool ParseLeadingDouble(const wxString& text, double& value);

// "%ld": base-10, written over `text` in its own storage.
void FormatDecimal(long value, wxString& text);

// "%f": fixed notation with six decimals and "." as the decimal point,
// written over `text` in its own storage.
void FormatFixed6(double value, wxString& text);
