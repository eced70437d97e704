/*
 * Tests how CommandLine turns an argument list into ControllerState fields and how it picks groups
 * of an Aggregation from the scenarios option. Each case builds an argv through Arguments, sets
 * start-up defaults with SetDefaults and then calls Parse. Message boxes go to a
 * ScopedMessageBoxSink, and the toolkit parser's usage and syntax text goes to CapturedOutput, so
 * a test can check both without a window. SelectGroups is only called after a successful Parse, on
 * a freshly loaded Aggregation, because it changes which groups are selected.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgout.h>

#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "standalone/CommandLine.h"
#include "standalone/MessageBoxSink.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// Keeps what the toolkit's parser would have shown.
class CapturedOutput : public wxMessageOutput {
 public:
  // Installs itself as the toolkit's message output and keeps the one it replaced. The destructor
  // puts that one back, so each instance must live in a scope that ends before any instance
  // created earlier.
  CapturedOutput() : previous_(wxMessageOutput::Set(this)) {}
  ~CapturedOutput() override { wxMessageOutput::Set(previous_); }
  // Appends rather than replaces, so one case's usage text and error lines all end up in Text().
  void Output(const wxString& text) override { text_ += text; }
  const wxString& Text() const { return text_; }

 private:
  // The output that was active at construction; restored on destruction.
  wxMessageOutput* previous_;
  wxString text_;
};

struct Arguments {
  // The program name comes first, as argv[0], so Count() is one more than the list given; {"-p",
  // "Demo"} gives 3.
  explicit Arguments(const std::vector<std::string>& list) : texts{"Vantora 2012"} {
    texts.insert(texts.end(), list.begin(), list.end());
    // Pointers are taken only after all insertions, because growing texts could move each string's
    // buffer.
    for (std::string& text : texts) pointers.push_back(text.data());
    // A trailing null, matching the argv[argc] convention.
    pointers.push_back(nullptr);
  }
  int Count() const { return static_cast<int>(texts.size()); }
  std::vector<std::string> texts;
  std::vector<char*> pointers;
};

// A fresh state with the defaults start-up gives it.
void SetDefaults(ControllerState& state) {
  // These must match the defaults of Expected below (retry max 5, wait 120, iteration 3), or cases
  // that leave a field alone would fail.
  state.SetRetryMax(5);
  state.SetRetryWait(120);
  state.SetIteration(3);
}

TEST(CommandLineTest, EntriesSetTheirStateFields) {
  // Default members describe a parse of no arguments: local run, no project, SetDefaults' numbers.
  struct Expected {
    bool ok = true;
    bool debug = false, verbose = false, conditioning = false, noreboot = false, instrument = false,
         nosysinfo = false, local = true, project = false;
    wxString projectName, address;
    int iteration = 3, retryMax = 5, retryWait = 120;
  };
  // Copies the defaults and applies one change, so each case lists only the fields its arguments
  // should alter.
  const auto with = [](auto change) {
    Expected expected;
    change(expected);
    return expected;
  };
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    Expected expected;
  } cases[] = {
      {"nothing", {}, Expected()},
      {"project and debug", {"-p", "Demo", "-d"}, with([](Expected& e) {
         e.project = true;
         e.projectName = "Demo";
         e.debug = true;
       })},
      {"long names and slash switches", {"/p", "Demo", "--verbose", "/c"}, with([](Expected& e) {
         e.project = true;
         e.projectName = "Demo";
         e.verbose = true;
         e.conditioning = true;
       })},
      {"retries with wait", {"-r", "2", "-w", "30"}, with([](Expected& e) {
         e.retryMax = 2;
         e.retryWait = 30;
       })},
      {"wait without retries", {"-w", "30"}, Expected()},
      {"noreboot beats retries", {"-r", "3", "-w", "7", "-n"}, with([](Expected& e) {
         e.noreboot = true;
         e.retryMax = 0;
         e.retryWait = 0;
       })},
      {"remote address kept as given", {"-a", "bench-01.local"}, with([](Expected& e) {
         e.local = false;
         e.address = "bench-01.local";
       })},
      {"iterations and debug-only switches", {"-i", "7", "-m", "-f"}, with([](Expected& e) {
         e.iteration = 7;
         e.instrument = true;
         e.nosysinfo = true;
       })},
      {"help", {"-h"}, with([](Expected& e) { e.ok = false; })},
      {"unknown switch", {"-x"}, with([](Expected& e) { e.ok = false; })},
      {"number that is not one", {"-i", "three"}, with([](Expected& e) { e.ok = false; })},
      {"number beyond 32 bits", {"-i", "4294967296"}, with([](Expected& e) {
         e.ok = false;
         e.iteration = 3;
       })},
      {"positional parameter", {"Demo"}, with([](Expected& e) { e.ok = false; })},
  };
  // Swallows every message box so that refused cases do not block on a dialog.
  app::ScopedMessageBoxSink boxes([](const wxString&, const wxString&, long) {});
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Created per case, so a failure message shows only that case's parser text.
    CapturedOutput output;
    ControllerState state;
    SetDefaults(state);
    CommandLine commandLine;
    Arguments arguments(test.arguments);
    const bool parsed = commandLine.Parse(&state, arguments.Count(), arguments.pointers.data());
    // On a mismatch the parser's own complaint is printed with it.
    EXPECT_EQ(parsed, test.expected.ok) << output.Text();
    // Fields are only compared after a successful parse.
    if (!parsed) continue;
    const Expected& e = test.expected;
    EXPECT_EQ(state.GetDebug(), e.debug);
    EXPECT_EQ(state.GetVerbose(), e.verbose);
    EXPECT_EQ(state.GetConditioningRun(), e.conditioning);
    EXPECT_EQ(state.GetNoReboot(), e.noreboot);
    EXPECT_EQ(state.GetInstrument(), e.instrument);
    EXPECT_EQ(state.GetNoSysInfo(), e.nosysinfo);
    EXPECT_EQ(state.GetLocal(), e.local);
    EXPECT_EQ(state.GetIpAddress(), e.address);
    // Whether a project was given is kept by CommandLine itself, not in the state.
    EXPECT_EQ(commandLine.HasProject(), e.project);
    EXPECT_EQ(state.GetProjectName(), e.projectName);
    EXPECT_EQ(state.GetIteration(), e.iteration);
    EXPECT_EQ(state.GetRetryMax(), e.retryMax);
    EXPECT_EQ(state.GetRetryWait(), e.retryWait);
  }
}

// The command line starts a run without the main window, so it refuses
// what the window refuses, each with a message box of its own.
TEST(CommandLineTest, BadValuesAreRefusedWithTheirMessage) {
  testing_support::TempBenchmarkDir folder;
  // The longest project name accepted depends on the benchmark folder's path; a 40-character path
  // gives (220 - 40) / 2 = 90.
  const int maxLength = (220 - static_cast<int>(folder.Path().size())) / 2;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    // An empty message means the arguments must be accepted and no box shown.
    std::string message;  // empty: accepted
  } cases[] = {
      {"empty project", {"-p", ""}, "Invalid project name"},
      {"blank and tab project", {"-p", " \t"}, "Invalid project name"},
      {"only blanks", {"-p", "  "}, "Invalid project name"},
      {"folder separator", {"-p", "a/b"}, "Invalid Project name:\na/b\nInvalid characters include: \\/:*?\"|<>"},
      {"parent folder", {"-p", "../../x"}, "Invalid Project name:\n../../x\nInvalid characters include: \\/:*?\"|<>"},
      {"line break", {"-p", "a\nb"}, "Invalid project name"},
      {"longest name", {"-p", std::string(maxLength, 'x')}, ""},
      {"one character too long", {"-p", std::string(maxLength + 1, 'x')}, "Project name is too long"},
      {"300 characters", {"-p", std::string(300, 'x')}, "Project name is too long"},
      {"non-ASCII project", {"-p", "Caf\xc3\xa9 \xe6\x97\xa5"}, ""},
      {"zero iterations", {"-i", "0"}, "Invalid iteration value (0)"},
      {"negative iterations", {"-i", "-1"}, "Invalid iteration value (-1)"},
      {"100 iterations", {"-i", "100"}, ""},
      {"150 iterations", {"-i", "150"}, "Invalid iteration value (150)"},
      {"5000 iterations", {"-i", "5000"}, "Invalid iteration value (5000)"},
      {"iterations beyond 32 bits", {"-i", "4294967299"}, "Invalid iteration value (4294967299)"},
      {"negative retries", {"-r", "-1"}, "Invalid number of retries (-1)"},
      {"no retries", {"-r", "0", "-w", "0"}, ""},
      {"negative wait", {"-r", "2", "-w", "-5"}, "Invalid retry wait (-5)"},
      {"negative wait without retries", {"-w", "-5"}, "Invalid retry wait (-5)"},
      {"negative wait before its retries", {"-w", "-1", "-r", "2"}, "Invalid retry wait (-1)"},
      {"negative wait beside noreboot", {"-n", "-w", "-5"}, "Invalid retry wait (-5)"},
      {"huge wait", {"-r", "2", "-w", "99999999999"}, "Invalid retry wait (99999999999)"},
      {"huge wait without retries", {"-w", "99999999999"}, "Invalid retry wait (99999999999)"},
      {"wait without retries", {"-w", "30"}, ""},
      {"empty address", {"-a", ""}, "Invalid ip address ''"},
      {"blank address", {"-a", " "}, "Invalid ip address ' '"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<wxString> boxes;
    // Collects each box's text, so a case can require exactly one box with exactly that text.
    app::ScopedMessageBoxSink sink([&](const wxString& text, const wxString&, long) { boxes.push_back(text); });
    CapturedOutput output;
    ControllerState state;
    SetDefaults(state);
    CommandLine commandLine;
    Arguments arguments(test.arguments);
    const bool parsed = commandLine.Parse(&state, arguments.Count(), arguments.pointers.data());
    // Parse must succeed exactly when no message is expected.
    EXPECT_EQ(parsed, test.message.empty()) << output.Text();
    if (test.message.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    // ASSERT rather than EXPECT, so front() is only read when exactly one box exists.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), wxString::FromUTF8(test.message));
    // A refused command line records no project.
    EXPECT_FALSE(commandLine.HasProject());
  }
}

// GetCommandLine joins the arguments after the program name, each followed by one blank.
TEST(CommandLineTest, JoinsTheArgumentsEachWithABlank) {
  CapturedOutput output;
  ControllerState state;
  CommandLine commandLine;
  Arguments arguments({"-p", "Café", "-d"});
  ASSERT_TRUE(commandLine.Parse(&state, arguments.Count(), arguments.pointers.data()));
  // The trailing blank comes from the last argument: "-p", "Café" and "-d" give "-p Café -d ".
  EXPECT_EQ(commandLine.GetCommandLine(), wxString::FromUTF8("-p Café -d "));
  // Bytes are read as UTF-8, so the two-byte é stays one character.
  EXPECT_EQ(state.GetProjectName(), wxString::FromUTF8("Café")) << "arguments are UTF-8 whatever the locale";
}

TEST(CommandLineTest, HelpAndSyntaxErrorsReachTheMessageOutput) {
  CapturedOutput output;
  ControllerState state;
  CommandLine commandLine;
  Arguments arguments({"--bogus"});
  EXPECT_FALSE(commandLine.Parse(&state, arguments.Count(), arguments.pointers.data()));
  EXPECT_NE(output.Text().Find("bogus"), wxNOT_FOUND) << output.Text();
  // Usage() writes the option help to the same message output as parse errors.
  commandLine.Usage();
  EXPECT_NE(output.Text().Find("Specify project name"), wxNOT_FOUND) << output.Text();
  // A null state is refused. The temporary Arguments lives to the end of the full expression, so
  // its pointers stay valid during the call.
  EXPECT_FALSE(commandLine.Parse(nullptr, 1, Arguments({}).pointers.data())) << "no state";
}

// The plan has CP required and selected, FA unselected, OP selected, and ZZ selected although its
// scenario file does not exist.
TEST(CommandLineTest, ScenariosSelectGroupsById) {
  testing_support::TempBenchmarkDir folder;
  ASSERT_TRUE(folder.WriteFile("Scenarios/A.xml", "<scenario/>"));
  // Group ZZ names a scenario file that is missing.
  const std::string plan =
      "<aggregation><name>t</name><groups>"
      "<group id=\"CP\" displayname=\"Compression\" required=\"true\" selected=\"true\"/>"
      "<group id=\"FA\" displayname=\"Fa\" required=\"false\" selected=\"false\"/>"
      "<group id=\"OP\" displayname=\"Op\" required=\"false\" selected=\"true\"/>"
      "<group id=\"ZZ\" displayname=\"Missing\" required=\"false\" selected=\"true\"/>"
      "</groups><measure>"
      "<scenario section=\"scripts\" group=\"CP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
      "<scenario section=\"scripts\" group=\"FA\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
      "<scenario section=\"scripts\" group=\"OP\">%BENCHMARK_DIR%/Scenarios/A.xml</scenario>"
      "<scenario section=\"scripts\" group=\"ZZ\">%BENCHMARK_DIR%/Scenarios/Gone.xml</scenario>"
      "</measure></aggregation>";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool ok;
    std::string selected;  // ids of the selected groups
    std::string message;   // start of the message box, empty for none
  } cases[] = {
      {"no scenarios option keeps the file's choice", {}, true, "CP OP ZZ", ""},
      {"two names", {"-s", "FA,OP"}, true, "CP FA OP", ""},
      {"empty name between commas", {"-s", "FA,,OP"}, true, "CP FA OP", ""},
      {"debug leaves required groups to the names", {"-d", "-s", "FA"}, true, "FA", ""},
      {"missing scenario file", {"-s", "ZZ"}, true, "CP", ""},
      {"names compare case-sensitively", {"-s", "fa,OP,xx"}, false, "",
       "Invalid scenario specified: fa, xx\n\nValid options are: CP, FA, OP, ZZ"},
      {"only commas", {"-s", ","}, true, "CP", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Aggregation aggregation;
    // Loaded anew for each case, because SelectGroups changes selections that the next case would
    // otherwise inherit.
    ASSERT_TRUE(aggregation.Load(wxString::FromUTF8(plan), "aggregation") && aggregation.Parse());
    std::vector<wxString> boxes;
    app::ScopedMessageBoxSink sink([&](const wxString& text, const wxString&, long) { boxes.push_back(text); });
    CapturedOutput output;
    ControllerState state;
    CommandLine commandLine;
    Arguments arguments(test.arguments);
    ASSERT_TRUE(commandLine.Parse(&state, arguments.Count(), arguments.pointers.data()));
    // Takes the debug flag from the parsed state: with -d, required groups are kept only if named.
    EXPECT_EQ(commandLine.SelectGroups(aggregation, state.GetDebug()), test.ok);
    if (test.message.empty()) {
      // The streamed front() is only evaluated when the check fails, that is, when boxes is not
      // empty.
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes.front(), wxString::FromUTF8(test.message));
    }
    // After a refused selection the groups' state is not compared.
    if (!test.ok) continue;
    std::string selected;
    // Selected ids are joined in list order with single blanks, e.g. "CP FA OP".
    for (const GroupItem* group : aggregation.GetGroupItemList())
      if (group->IsSelected()) selected += (selected.empty() ? "" : " ") + std::string(group->GetId().utf8_str());
    EXPECT_EQ(selected, test.selected);
  }
}

// An empty -s value shows a box naming '' yet still succeeds, keeping only the required group.
TEST(CommandLineTest, AnEmptyScenarioListWarnsAndKeepsRequiredGroups) {
  testing_support::TempBenchmarkDir folder;
  Aggregation aggregation;
  ASSERT_TRUE(aggregation.Load("<aggregation><name>t</name><groups><group id=\"CP\" required=\"true\"/>"
                               "<group id=\"FA\" required=\"false\" selected=\"true\"/></groups><measure/>"
                               "</aggregation>",
                               "aggregation") &&
              aggregation.Parse());
  std::vector<wxString> boxes;
  app::ScopedMessageBoxSink sink([&](const wxString& text, const wxString&, long) { boxes.push_back(text); });
  ControllerState state;
  CommandLine commandLine;
  Arguments arguments({"-s", ""});
  ASSERT_TRUE(commandLine.Parse(&state, arguments.Count(), arguments.pointers.data()));
  // Returns true even though a box was shown.
  EXPECT_TRUE(commandLine.SelectGroups(aggregation, false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "Invalid scenario specified: ''\n\nValid options are: CP, FA");
  const GroupItemList groups = aggregation.GetGroupItemList();
  // Groups keep the plan's order: index 0 is CP (required), index 1 is FA.
  EXPECT_TRUE(groups[0]->IsSelected());
  EXPECT_FALSE(groups[1]->IsSelected());
}

}  // namespace
