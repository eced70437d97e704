#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XdgAutostart.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ChildProgram.h"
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

// The entry starts the program, with its benchmark folder, whatever the
// folders of both hold: the Exec line is read as a session reads it and its
// words are started. A stand-in program notes the folder it was given.
TEST(XdgAutostartTest, ExecLineStartsTheProgramWhateverItsFolderHolds) {
  testing_support::TempBenchmarkDir folder;
  platform::XdgAutostart autostart(folder.PathText() + "/config");
  const char* const folders[] = {
      "bench",
      "bench mark",
      "p=q",
      "a=b=c d",
      "\"quoted\" and 'single'",
      "back\\slash\\\\double",
      "$HOME and ${x} $(id)",
      "`id` tick",
      "100% %% %f %u",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
      "-C -- =",
      "all \\ \" ' $ ` % = ; & | < > ~ * ? # ( )",
  };
  for (const char* text : folders) {
    SCOPED_TRACE(text);
    const std::string programFolder = folder.File(std::string("programs/") + text + "/bin");
    const std::string benchmarkFolder = folder.File(std::string("benchmarks/") + text);
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(benchmarkFolder);
    const std::string programFile = programFolder + "/Vantora 2012";
    {
      std::ofstream(programFile) << "#!/bin/sh\nprintf '%s' \"$BENCHMARK_DIR\" > \"$(dirname \"$0\")/started\"\n";
    }
    std::filesystem::permissions(programFile, std::filesystem::perms::owner_all);
    const wxString program = wxString::FromUTF8(programFile);
    const wxString benchmark = wxString::FromUTF8(benchmarkFolder);
    ASSERT_TRUE(autostart.Set("StartVantora", program, benchmark));

    const std::string entry = folder.ReadFile("config/autostart/StartVantora.desktop");
    const std::vector<wxString> arguments = ReadExecLine(entry);
    ASSERT_FALSE(arguments.empty()) << entry;
    testing_support::ProgramCommand command;
    for (const wxString& argument : arguments) command.arguments.emplace_back(argument.utf8_str());
    EXPECT_EQ(testing_support::RunProgram(command), 0) << entry;
    std::ifstream started(programFolder + "/started");
    const std::string given((std::istreambuf_iterator<char>(started)), std::istreambuf_iterator<char>());
    EXPECT_EQ(given, benchmarkFolder) << entry;
  }
}

// An entry that would end early or could not be read back is not written:
// a control character in a text, or a program name that env would take for
// one more assignment. The log names the text without showing it.
TEST(XdgAutostartTest, TextsThatNoEntryCanHoldAreRefused) {
  testing_support::TempBenchmarkDir folder;
  platform::XdgAutostart autostart(folder.PathText() + "/config");
  const struct {
    const char* name;
    wxString program;
    wxString benchmark;
    const char* logged;
  } cases[] = {
      {"line break in the program's folder", "/data/line\nbreak/Vantora 2012", "/data",
       "XdgAutostart::Set: the program's path holds a line break or another control character; no entry is written"},
      {"escape in the benchmark folder", "/data/Vantora 2012", "/data/\x1b[2J",
       "XdgAutostart::Set: the benchmark folder holds a line break or another control character"},
      {"tab in the benchmark folder", "/data/Vantora 2012", "/data/tab\there", "the benchmark folder holds"},
      {"carriage return", "/data/cr\r/Vantora 2012", "/data", "the program's path holds"},
      {"line separator", "/data/Vantora 2012", wxString::FromUTF8("/data/\xe2\x80\xa8"), "the benchmark folder holds"},
      {"an assignment for a name", "/data/bin/a=b", "/data",
       "XdgAutostart::Set: the program's name \"a=b\" cannot follow an assignment of env"},
      {"a relative program", "bin/Vantora 2012", "/data", "XdgAutostart::Set: no place for the entry"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    testing_support::CapturingLog log;
    EXPECT_FALSE(autostart.Set("StartVantora", test.program, test.benchmark));
    EXPECT_TRUE(log.Contains(test.logged)) << log.Dump();
    for (const auto& line : log.Lines())
      EXPECT_FALSE(line.text.Contains("\x1b") || line.text.Contains("\n") || line.text.Contains("\r")) << line.text;
    EXPECT_FALSE(autostart.Exists("StartVantora"));
  }
}

}  // namespace
