/*
 * Exercises SysDesController against a scripted shared library that is steered through environment
 * variables: which report file it returns, where it records the calls made to it, and whether it
 * narrows the processor affinity. Each test builds a controller from a library path, runs
 * QuerySysDesc, and checks the document text, failure text, chosen parser, current resolution,
 * recorded calls and captured log. The fixture sets these variables in its constructor and clears
 * them in its destructor, so SetReport must run before the controller queries. The last test reads
 * a fixture machine through a sysfs management query and a registry store installed with
 * ScopedPlatform.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <typeinfo>

#include "common/Xml2Document.h"
#include "platform/Platform.h"
#include "platform/RegistryStore.h"
#include "platform/SysfsManagementQuery.h"
#include "platform/ThreadAffinity.h"
#include "sysdesc/SysDesController.h"
#include "sysdesc/parsers/SysDesParseSIW_2009_10_02.h"
#include "sysdesc/parsers/SysDesParseSIW_2011_02_03.h"
#include "sysdesc/parsers/SysDesParseSIW.h"
#include "sysdesc/parsers/SysDesParseSIW_NULL.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

// Path of the scripted library, fixed at build time.
const wxString kScripted = SIW_SCRIPTED_PATH;

// Builds the path of a scripted library variant that lacks one export, e.g. "GetInfoA" gives
// SIW_SCRIPTED_DIR + "/SiwScriptedWithoutGetInfoA.so"; each missing-symbol failure case uses one
// of these.
wxString ScriptedWithout(const char* function) {
  return wxString(SIW_SCRIPTED_DIR) + "/SiwScriptedWithout" + function + ".so";
}

// The title text is pasted straight after "<report", so it must start with a space: " Title=\"X\""
// gives <report Title="X">, and an empty title gives a bare <report> with no attribute.
std::string Report(const std::string& title, const std::string& videoItems = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report" + title +
         "><software/><hardware><page Title=\"Video\">" + videoItems + "</page></hardware></report>\n";
}

// One monitor item with a nested Current Resolution item; the controller is expected to read "1920
// x 1080" from it.
const std::string kMonitor =
    "<item Property=\"Monitor\" Value=\"DP-1\"><item Property=\"Current Resolution\" Value=\"1920 x 1080\"/></item>";

// Points the scripted library at a report file and a call record, and puts
// the environment back afterwards.
class SysDesControllerTest : public testing::Test {
 protected:
  // Points the call record at calls.txt in the temporary folder and clears the other two
  // variables, so nothing set in the process or by an earlier test reaches the library; with no
  // report variable the library answers a null pointer.
  SysDesControllerTest() {
    setenv("SIW_SCRIPTED_CALLS", dir_.File("calls.txt").c_str(), 1);
    unsetenv("SIW_SCRIPTED_REPORT");
    unsetenv("SIW_SCRIPTED_NARROW_AFFINITY");
  }
  // Clears all three variables, so tests in other suites see none of them.
  ~SysDesControllerTest() override {
    unsetenv("SIW_SCRIPTED_CALLS");
    unsetenv("SIW_SCRIPTED_REPORT");
    unsetenv("SIW_SCRIPTED_NARROW_AFFINITY");
  }

  // ASSERT_TRUE inside a void helper only returns from the helper, so a failed write does not stop
  // the calling test by itself.
  void SetReport(const std::string& text) {
    ASSERT_TRUE(dir_.WriteFile("report.xml", text));
    setenv("SIW_SCRIPTED_REPORT", dir_.File("report.xml").c_str(), 1);
  }
  // Tests expect this to be empty whenever no library function ran.
  std::string Calls() const { return dir_.ReadFile("calls.txt"); }

  testing_support::TempBenchmarkDir dir_;
  testing_support::CapturingLog log_;
};

// Passing false asks for no full description: the controller gives a bare sysinfo root with no
// parser and an empty resolution, and never calls the library.
TEST_F(SysDesControllerTest, EmptyDescriptionIsTheBareRootWithoutTheLibrary) {
  SysDesController controller(kScripted);
  ASSERT_TRUE(controller.QuerySysDesc(false));
  Xml2Document document;
  ASSERT_TRUE(document.LoadString(controller.GetDocumentText(), false)) << controller.GetDocumentText();
  EXPECT_EQ(document.GetRoot().GetName(), "sysinfo");
  EXPECT_EQ(document.GetRoot().GetChildCount(), 0);
  EXPECT_EQ(controller.GetCurrentResolution(), "");
  EXPECT_EQ(controller.GetParser(), nullptr);
  EXPECT_EQ(Calls(), "") << "the library is not touched";
  EXPECT_TRUE(log_.Contains("SysDesController::QuerySysDesc: system description complete (empty)")) << log_.Dump();
}

// Each case is a different load failure: a missing file, a file that is not a shared object, or a
// library missing one of the four functions the controller looks up.
TEST_F(SysDesControllerTest, FailedQueriesKeepNoDocumentAndCallNothing) {
  SetReport(Report(" Title=\"SIW 1.1.20120323\""));
  // A file that exists but is not a library, so the loader fails for a different reason than the
  // missing file; its expected failure text stops at ": " and the later EndsWith check demands
  // that a reason follows.
  ASSERT_TRUE(dir_.WriteFile("text/siw.so", "not a library\n"));
  const wxString missing = dir_.PathText() + "/missing/siw.so";
  const wxString text = dir_.PathText() + "/text/siw.so";
  struct Case {
    const char* name;
    wxString library;
    const char* logged;
    wxString failure;  // the failure text, as it begins
  } cases[] = {
      {"no library", missing, "failed to load system description library",
       "Failed to load the system description library " + missing +
           ": cannot open shared object file: No such file or directory"},
      {"no library but a text", text, "failed to load system description library",
       "Failed to load the system description library " + text + ": "},
      {"no GetInfoA", ScriptedWithout("GetInfoA"), "failed to get the main symbol from the system description library",
       "The system description library " + ScriptedWithout("GetInfoA") + " has no function GetInfoA"},
      {"no SetSoftwareOptions", ScriptedWithout("SetSoftwareOptions"),
       "failed to get the software symbol from the system description library",
       "The system description library " + ScriptedWithout("SetSoftwareOptions") +
           " has no function SetSoftwareOptions"},
      {"no SetHardwareOptions", ScriptedWithout("SetHardwareOptions"),
       "failed to get the hardware symbol from the system description library",
       "The system description library " + ScriptedWithout("SetHardwareOptions") +
           " has no function SetHardwareOptions"},
      {"no SetNetworkOptions", ScriptedWithout("SetNetworkOptions"),
       "failed to get the network symbol from the system description library",
       "The system description library " + ScriptedWithout("SetNetworkOptions") +
           " has no function SetNetworkOptions"},
  };
  // A fresh controller and a cleared log per case, so each log check sees only that case.
  for (const Case& c : cases) {
    log_.Clear();
    SysDesController controller(c.library);
    EXPECT_FALSE(controller.QuerySysDesc(true)) << c.name;
    EXPECT_TRUE(log_.Contains(wxString("SysDesController::QuerySysDesc: ") + c.logged)) << c.name << log_.Dump();
    // The step's error names the library and why, in the loader's words.
    EXPECT_TRUE(controller.GetFailureText().StartsWith(c.failure)) << c.name << ": " << controller.GetFailureText();
    EXPECT_FALSE(controller.GetFailureText().EndsWith(": ")) << c.name << ": a reason follows";
    EXPECT_EQ(controller.GetDocumentText(), "") << c.name;
    EXPECT_EQ(controller.GetCurrentResolution(), "") << c.name;
    EXPECT_EQ(Calls(), "") << c.name;
    // Every logged line must be at info level; the failure is reported through GetFailureText
    // rather than as a warning or error.
    for (const auto& line : log_.Lines()) EXPECT_EQ(line.level, wxLOG_Info) << c.name << ": " << line.text;
  }
}

// Empty text, malformed XML and a null pointer must all give the same log line and the same
// failure text.
TEST_F(SysDesControllerTest, ReportsThatAreNoDocumentFail) {
  struct Case {
    const char* name;
    const char* report;  // null: the library answers a null pointer
  } cases[] = {
      {"empty text", ""},
      {"not well-formed", "<report Title=\"SIW 1.1.20120323\"><hardware></report>"},
      {"null pointer", nullptr},
  };
  for (const Case& c : cases) {
    log_.Clear();
    // The null case unsets the report, because a report set by an earlier case would otherwise
    // still be read.
    if (c.report != nullptr) {
      SetReport(c.report);
    } else {
      unsetenv("SIW_SCRIPTED_REPORT");
    }
    SysDesController controller(kScripted);
    EXPECT_FALSE(controller.QuerySysDesc(true)) << c.name;
    EXPECT_TRUE(log_.Contains("SysDesController::QuerySysDesc: system description returned invalid results"))
        << c.name << log_.Dump();
    EXPECT_EQ(controller.GetFailureText(), "The system description library " + kScripted +
                                               " returned a report that is not a valid document")
        << c.name;
    EXPECT_EQ(controller.GetDocumentText(), "") << c.name;
  }
}

// With a full description the three option calls come first, then GetInfoA, and the document holds
// the report followed by the additional section.
TEST_F(SysDesControllerTest, FullDescriptionSetsTheOptionsThenHoldsReportAndAdditional) {
  SetReport(Report(" Title=\"SIW 1.1.20120323\"", kMonitor));
  SysDesController controller(kScripted);
  ASSERT_TRUE(controller.QuerySysDesc(true)) << log_.Dump();
  // The order of the recorded lines is part of the check: every option setter must run before
  // GetInfoA.
  EXPECT_EQ(Calls(), "SetSoftwareOptions 4095\nSetHardwareOptions 83967\nSetNetworkOptions 7\nGetInfoA\n");
  EXPECT_TRUE(log_.Contains("SysDesController::QuerySysDesc: system description complete")) << log_.Dump();
  EXPECT_EQ(controller.GetFailureText(), "");

  Xml2Document document;
  ASSERT_TRUE(document.LoadString(controller.GetDocumentText(), false));
  const Xml2Node root = document.GetRoot();
  EXPECT_EQ(root.GetName(), "sysinfo");
  ASSERT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetFirstChild().GetName(), "report");
  EXPECT_EQ(root.GetFirstChild().GetNext().GetName(), "additional");
  // Whatever the probes find here, their elements come in this order.
  const std::vector<wxString> order = {"graphics", "HDVideoCapture", "keyboard", "DirectX", "DotNet",
                                       "VisualEffects", "ProcessorScheduling", "DiskDrivePolicies", "InternetProxy"};
  // next only moves forward, so each child must appear at or after the previous child's place in
  // order. For example, after graphics then keyboard, next is 2; a later graphics would scan from
  // 2 past the end and fail. A name repeated in a row keeps the same next and passes.
  size_t next = 0;
  for (Xml2Node child = root.GetFirstChild().GetNext().GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    while (next < order.size() && order[next] != child.GetName()) ++next;
    EXPECT_LT(next, order.size()) << "out of order or unknown: " << child.GetName();
  }
  // Read from the Current Resolution item inside kMonitor.
  EXPECT_EQ(controller.GetCurrentResolution(), "1920 x 1080");
}

// An exact known release title selects its parser. In these cases a missing, empty, unmatched or
// differently cased title falls back to the 2009-10-02 parser, and a root not named report gives
// the NULL parser.
TEST_F(SysDesControllerTest, ParserFollowsTheReportRelease) {
  struct Case {
    const char* name;
    std::string report;
    const std::type_info& parser;
  } cases[] = {
      {"no Title", Report(""), typeid(SysDesParseSIW_2009_10_02)},
      {"empty Title", Report(" Title=\"\""), typeid(SysDesParseSIW_2009_10_02)},
      {"2009-10-02", Report(" Title=\"SIW 1.0.20091002\""), typeid(SysDesParseSIW_2009_10_02)},
      {"2011-02-03", Report(" Title=\"SIW 1.1.20110203\""), typeid(SysDesParseSIW_2011_02_03)},
      {"2011-02-03a", Report(" Title=\"SIW 1.1.20110203a\""), typeid(SysDesParseSIW_2011_02_03a)},
      {"2011-07-21", Report(" Title=\"SIW 1.1.20110721\""), typeid(SysDesParseSIW_2011_07_21)},
      {"2011-09-21", Report(" Title=\"SIW 1.1.20110921\""), typeid(SysDesParseSIW_2011_09_21)},
      {"2011-10-29a", Report(" Title=\"SIW 1.1.20111029a\""), typeid(SysDesParseSIW_2011_10_29a)},
      {"2011-10-29b", Report(" Title=\"SIW 1.1.20111029b\""), typeid(SysDesParseSIW_2011_10_29b)},
      {"2012-01-25", Report(" Title=\"SIW 1.1.20120125\""), typeid(SysDesParseSIW_2012_01_25)},
      {"2012-03-23", Report(" Title=\"SIW 1.1.20120323\""), typeid(SysDesParseSIW_2012_03_23)},
      {"last digit differs", Report(" Title=\"SIW 1.1.20120324\""), typeid(SysDesParseSIW_2009_10_02)},
      {"case differs", Report(" Title=\"siw 1.1.20120323\""), typeid(SysDesParseSIW_2009_10_02)},
      {"root not named report", "<inventory Title=\"SIW 1.1.20120323\"/>", typeid(SysDesParseSIW_NULL)},
  };
  for (const Case& c : cases) {
    SetReport(c.report);
    SysDesController controller(kScripted);
    ASSERT_TRUE(controller.QuerySysDesc(true)) << c.name;
    const auto* parser = controller.GetParser();
    ASSERT_NE(parser, nullptr) << c.name;
    // typeid on the dereferenced pointer yields the dynamic type only for polymorphic classes, and
    // this comparison relies on that.
    EXPECT_EQ(typeid(*parser), c.parser) << c.name;
  }
  // A report whose root is not named report still succeeds: the resolution reads "Unknown" and the
  // report text is kept as it came.
  SetReport("<inventory/>");
  SysDesController controller(kScripted);
  ASSERT_TRUE(controller.QuerySysDesc(true));
  EXPECT_EQ(controller.GetCurrentResolution(), "Unknown");
  EXPECT_TRUE(controller.GetDocumentText().Contains("<inventory/>")) << "kept unchanged";
}

// When SIW_SCRIPTED_NARROW_AFFINITY is set the library narrows the thread's processor affinity,
// and the controller must restore the previous set whether or not the report is usable.
TEST_F(SysDesControllerTest, ProcessorAffinityNarrowedByTheLibraryIsPutBack) {
  std::vector<int> before;
  ASSERT_TRUE(platform::ThreadAffinity::Get(before));
  // With a single processor no narrower set exists, so the check would prove nothing.
  if (before.size() < 2) GTEST_SKIP() << "one processor: nothing to narrow";
  struct Case {
    const char* name;
    std::string report;
    bool described;
  } cases[] = {
      {"valid report", Report(" Title=\"SIW 1.1.20120323\""), true},
      // The library ran, so its narrowing is undone even though the report
      // is thrown away.
      {"spoilt report", "<report", false},
  };
  for (const Case& c : cases) {
    SetReport(c.report);
    setenv("SIW_SCRIPTED_NARROW_AFFINITY", "1", 1);
    SysDesController controller(kScripted);
    EXPECT_EQ(controller.QuerySysDesc(true), c.described) << c.name;
    std::vector<int> after;
    ASSERT_TRUE(platform::ThreadAffinity::Get(after));
    EXPECT_EQ(after, before) << c.name;
    // Resets the affinity after every case, so a failed case does not leave later cases or tests
    // narrowed.
    platform::ThreadAffinity::Set(before);
  }
}

// CreateFromDocument copies the sysinfo subtree: the controller reads the resolution and title
// from its copy, still holds them after the source is reloaded, and never calls the library.
TEST_F(SysDesControllerTest, ReceivedDescriptionIsCopiedAndRead) {
  Xml2Document received;
  ASSERT_TRUE(received.LoadString(
      "<results><sysinfo><report Title=\"SIW 1.1.20110921\"><hardware><page Title=\"Video\">" +
          wxString::FromUTF8(kMonitor) + "</page></hardware></report><additional><keyboard/></additional></sysinfo></results>",
      false));
  std::unique_ptr<SysDesController> controller;
  {
    const Xml2Node sysinfo = received.FindNode("/results/sysinfo");
    controller = SysDesController::CreateFromDocument(sysinfo);
  }
  received.LoadString("<other/>", false);  // the copy outlives the original
  EXPECT_EQ(controller->GetCurrentResolution(), "1920 x 1080");
  EXPECT_EQ(controller->GetReportTitle(), "SIW 1.1.20110921");
  Xml2Document copy;
  ASSERT_TRUE(copy.LoadString(controller->GetDocumentText(), false));
  EXPECT_EQ(copy.GetRoot().GetName(), "sysinfo");
  EXPECT_TRUE(copy.FindNode("/sysinfo/additional/keyboard").IsValid());
  EXPECT_EQ(Calls(), "");
}

}  // namespace

namespace {

// The stand-in library, the management queries and the registry read the
// same fixture machine: the description joins what each of them sees.
TEST_F(SysDesControllerTest, DescriptionOfAFixtureMachine) {
  // The management query and the registry store both read the same fixture tree, so the
  // description combines the library's report with what they find.
  const std::string root = std::string(VANTORA_SOURCE_DIR_FOR_FIXTURES) + "/tests/sysdesc/fixtures/machine";
  platform::SysfsManagementQuery query(root, {});
  platform::RegistryStore registry(root, dir_.File("registry"));
  // The guards are declared after the objects they install, so they are destroyed first and
  // uninstall the objects before those objects go away.
  platform::ScopedPlatform<platform::IManagementQuery> queryGuard(query);
  platform::ScopedPlatform<platform::IRegistry> registryGuard(registry);

  SysDesController controller(SIW_FIXTURE_MACHINE_PATH);
  ASSERT_TRUE(controller.QuerySysDesc(true)) << log_.Dump();
  EXPECT_EQ(controller.GetCurrentResolution(), "1366 x 768");
  Xml2Document description;
  ASSERT_TRUE(description.LoadString(controller.GetDocumentText(), false));
  // No adapter list is installed, so the graphics come from the report.
  EXPECT_EQ(description.GetNodeContent("/sysinfo/additional/graphics/item/DedicatedVideoMemory"), "16368");
  // The fixture machine has exactly one disk, so a count other than one means the probe misread it
  // or read it twice.
  const Xml2NodeArray disks = description.SelectDocumentNodes("/sysinfo/additional/DiskDrivePolicies/Disk");
  ASSERT_EQ(disks.size(), 1u) << controller.GetDocumentText();
  EXPECT_EQ(disks[0].GetProp("Name"), "/dev/sda");
  EXPECT_EQ(disks[0].GetProp("Index"), "0");
  EXPECT_EQ(disks[0].GetProp("Model"), "Samsung SSD 860");
  EXPECT_EQ(disks[0].FindChildElement("UserWriteCacheSetting").GetContent(), "Enabled");
}

}  // namespace
