#include "common/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsSpace(wxUniChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// Copies the leading number's characters (ASCII only) and reports how many
// characters of `text` it spans, including leading white space.
size_t ScanNumber(const wxString& text, bool allowFraction, std::string& number) {
  size_t i = 0;
  const size_t n = text.length();
  while (i < n && IsSpace(text[i])) ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  size_t digitsStart = i;
  while (i < n && IsDigit(text[i])) number += static_cast<char>(text[i++].GetValue());
  size_t intDigits = i - digitsStart;
  size_t fracDigits = 0;
  if (allowFraction && i < n && text[i] == '.') {
    size_t j = i + 1;
    std::string fraction = ".";
    while (j < n && IsDigit(text[j])) fraction += static_cast<char>(text[j++].GetValue());
    fracDigits = j - i - 1;
    if (intDigits + fracDigits > 0) {
      number += fraction;
      i = j;
    }
  }
  if (intDigits + fracDigits == 0) {
    number.clear();
    return 0;
  }
  if (allowFraction && i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent += static_cast<char>(text[j++].GetValue());
    size_t expStart = j;
    while (j < n && IsDigit(text[j])) exponent += static_cast<char>(text[j++].GetValue());
    if (j > expStart) {
      number += exponent;
      i = j;
    }
  }
  return i;
}

// Digits and signs are ASCII: widened one for one, with no locale's
// conversion, over the storage `text` already has. At most 400 characters.
void AssignAscii(const char* begin, const char* end, wxString& text) {
  wchar_t wide[400];
  std::copy(begin, end, wide);
  text.assign(wide, static_cast<size_t>(end - begin));
}

}  // namespace

bool ParseLeadingInt32(const wxString& text, int32_t& value) {
  std::string number;
  size_t consumed = ScanNumber(text, false, number);
  if (number.empty() || number == "-") {
    value = 0;
    return false;
  }
  int64_t wide = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), wide);
  bool inRange = error == std::errc();
  if (!inRange) wide = number[0] == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (wide > std::numeric_limits<int32_t>::max()) {
    wide = std::numeric_limits<int32_t>::max();
    inRange = false;
  } else if (wide < std::numeric_limits<int32_t>::min()) {
    wide = std::numeric_limits<int32_t>::min();
    inRange = false;
  }
  value = static_cast<int32_t>(wide);
  return inRange && consumed == text.length();
}

int32_t LeadingInt32(const wxString& text) {
  int32_t value = 0;
  ParseLeadingInt32(text, value);
  return value;
}

bool ParseLeadingDouble(const wxString& text, double& value) {
  std::string number;
  size_t consumed = ScanNumber(text, true, number);
  if (number.empty()) {
    value = 0.0;
    return false;
  }
  double parsed = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (error != std::errc() || !std::isfinite(parsed)) {
    value = 0.0;
    return false;
  }
  value = parsed;
  return consumed == text.length();
}

void FormatDecimal(long value, wxString& text) {
  // Without the C library's formatting: every status report carries one.
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  AssignAscii(digits, end.ptr, text);
}

void FormatFixed6(double value, wxString& text) {
  // Exact, as printf's "%.6f" in the C locale writes it, without the cost of
  // a stream: every status report carries one.
  char digits[400];  // the largest double has 309 digits before the point
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  AssignAscii(digits, end.ptr, text);
}
