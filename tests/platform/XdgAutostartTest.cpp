#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XdgAutostart.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// The Exec line of a desktop entry as a session reads it at log-on: the
// string value's escapes first, then the quoting rules of the Exec key.
std::vector<wxString> ReadExecLine(const std::string& entry) {
  const size_t start = entry.find("\nExec=");
  if (start == std::string::npos) return {};
  const size_t end = entry.find('\n', start + 1);
  const wxString raw = wxString::FromUTF8(entry.substr(start + 6, end - start - 6));
  wxString value;
  for (size_t i = 0; i < raw.length(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.length()) {
      value += raw[i];
      continue;
    }
    const wxUniChar next = raw[++i];
    if (next == 's') value += ' ';
    else if (next == 'n') value += '\n';
    else if (next == 't') value += '\t';
    else if (next == 'r') value += '\r';
    else if (next == '\\') value += '\\';
    else return {};  // no other escape exists in a string value
  }
  std::vector<wxString> arguments;
  wxString current;
  bool inArgument = false;
  for (size_t i = 0; i < value.length(); ++i) {
    const wxUniChar c = value[i];
    if (c == ' ') {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      inArgument = true;
      for (++i; i < value.length() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.length()) {
          const wxUniChar escaped = value[++i];
          if (wxString("\"`$\\").Find(escaped) == wxNOT_FOUND) return {};
          current += escaped;
        } else if (value[i] == '%' && i + 1 < value.length() && value[i + 1] == '%') {
          current += value[++i];
        } else {
          current += value[i];
        }
      }
      if (i == value.length()) return {};  // unterminated quote
    } else if (c == '%' && i + 1 < value.length() && value[i + 1] == '%') {
      inArgument = true;
      current += value[++i];
    } else if (wxString("\t\n\"'\\><~|&;$*?#()`").Find(c) != wxNOT_FOUND) {
      return {};  // reserved characters must be quoted
    } else {
      inArgument = true;
      current += c;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

TEST(XdgAutostartTest, ExecLineReadsBackAsTheFolderAndProgram) {
  testing_support::TempBenchmarkDir folder;
  platform::XdgAutostart autostart(folder.PathText() + "/config");
  const char* const folders[] = {
      "/data/bench",
      "/data/bench mark",
      "/data/\"quoted\" and 'single'",
      "/data/back\\slash\\\\double",
      "/data/$HOME and ${x} $(id)",
      "/data/`id` tick",
      "/data/100% %% %f",
      "/data/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      "/data/tab\there",
      "/data/all \\ \" ' $ ` % = ; & | < > ~ * ? # ( )",
  };
  for (const char* text : folders) {
    const wxString benchmark = wxString::FromUTF8(text);
    SCOPED_TRACE(text);
    const wxString program = benchmark + "/bin dir/Vantora 2012";
    ASSERT_TRUE(autostart.Set("StartVantora", program, benchmark));
    const std::vector<wxString> arguments = ReadExecLine(folder.ReadFile("config/autostart/StartVantora.desktop"));
    ASSERT_EQ(arguments.size(), 3u) << folder.ReadFile("config/autostart/StartVantora.desktop");
    EXPECT_EQ(arguments[0], "env");
    EXPECT_EQ(arguments[1], "BENCHMARK_DIR=" + benchmark);
    EXPECT_EQ(arguments[2], program);
  }
  EXPECT_FALSE(autostart.Set("StartVantora", "/data/line\nbreak", "/data")) << "a line break ends the value";
}

}  // namespace
