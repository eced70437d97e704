#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "controller/ResultsFile.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

const char kSysInfo[] =
    "<sysinfo><report Title=\"2012.03.23\"><hardware><page Title=\"CPU\">"
    "<item Property=\"Name\" Value=\"Xeon &amp; co\"/></page></hardware></report>"
    "<additional><graphics><item Description=\"vga\"/></graphics><keyboard>us</keyboard></additional></sysinfo>";

std::unique_ptr<ResultItem> Result(const char* name, int iteration, double score, const char* group = "CP") {
  auto item = std::make_unique<ResultItem>();
  item->SetStepName("scenario");
  item->SetArgument("%BENCHMARK_DIR%/Scenarios/" + wxString(name) + ".xml");
  item->SetSection("scripts");
  item->SetName(name);
  item->SetVersion("1.0");
  item->SetGroupId(group);
  item->SetIteration(iteration);
  item->SetScore(score);
  return item;
}

class ResultsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(controller_test::InstallSchemas(dir_)); }

  void Fill(ResultsFile& results) {
    results.SetBenchmark("Vantora 2012");
    results.SetVersion("1.0.2.128");
    results.SetProjectName(wxString::FromUTF8("R&D <caf\xc3\xa9>"));
    results.SetDebug(true);
    results.SetValid(true);
    results.SetIterationCount(2);
    results.SetSystemConditioning(true);
    results.SetErrorCode(3002);
    results.SetErrorMessage(wxString::FromUTF8("script \x1b[31mfailed\x1b[0m & stopped"));
    results.SetCompletionDate(wxDateTime(4, wxDateTime::Mar, 2012, 5, 6, 7));
    results.SetCommandLine("-p \"R&D\" -i 2");
    results.SetSysInfo(kSysInfo);
    results.AddResultItem(Result("Compress", 2, 101.5));
    results.AddResultItem(Result("Compress", 1, -1.0));
    auto timed = Result("Sort", 2, 88.125, "");
    timed->SetMeasureTime(30);
    timed->SetWaitTime(-4);
    results.AddResultItem(std::move(timed));
  }

  std::string Validate(const std::string& relative) {
    std::string messages;
    const int status = controller_test::RunXmllint(dir_.File("Config/Schema/Results.xsd"), dir_.File(relative), &messages);
    return status == 0 ? std::string() : messages;
  }

  testing_support::TempBenchmarkDir dir_;
  controller_test::ScopedTimeZone zone_{"Europe/Berlin"};
};

TEST_F(ResultsFileTest, SavedFileReadsBackAndSavesToTheSameBytes) {
  // The scores are computed elsewhere; here they come in by file, as on a
  // resumed run.
  ResultsFile results;
  Fill(results);
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/start.fdr"));
  std::string start = dir_.ReadFile("start.fdr");
  start.replace(start.find("</measurement>"), 0,
                "<overall><scenario name=\"Compress\" version=\"1.0\" section=\"scripts\" group=\"CP\">c</scenario>"
                "<scenario name=\"Sort\" version=\"1.0\" section=\"scripts\" performance=\"44.06\">s</scenario>"
                "</overall>");
  start.replace(start.find("-1.00"), 5, "123.45");
  ASSERT_TRUE(dir_.WriteFile("scored.fdr", start));
  ResultsFile scored;
  ASSERT_TRUE(scored.Read("%BENCHMARK_DIR%/scored.fdr", false));
  ASSERT_TRUE(scored.Save("%BENCHMARK_DIR%/first.fdr"));
  EXPECT_EQ(Validate("first.fdr"), "");

  ResultsFile read;
  ASSERT_TRUE(read.Read("%BENCHMARK_DIR%/first.fdr", true));
  EXPECT_EQ(read.GetProjectName(), wxString::FromUTF8("R&D <caf\xc3\xa9>"));
  EXPECT_EQ(read.GetCommandLine(), "-p \"R&D\" -i 2");
  EXPECT_TRUE(read.GetErrorMessage().StartsWith("script ")) << read.GetErrorMessage();
  EXPECT_TRUE(read.GetErrorMessage().EndsWith("& stopped")) << read.GetErrorMessage();
  EXPECT_EQ(read.GetErrorCode(), 3002);
  EXPECT_TRUE(read.GetDebug() && read.GetValid() && read.GetSystemConditioning());
  EXPECT_EQ(read.GetIterationCount(), 2);
  EXPECT_EQ(read.GetCompletionDate(), wxDateTime(4, wxDateTime::Mar, 2012, 5, 6, 7));
  EXPECT_FALSE(read.GetSysInfo().empty());

  // Iterations in order of first appearance; indexes renumbered over both lists.
  ASSERT_EQ(read.GetResults().size(), 3u);
  EXPECT_EQ(read.GetResults()[0]->GetIteration(), 2);
  EXPECT_EQ(read.GetResults()[1]->GetName(), "Sort");
  EXPECT_EQ(read.GetResults()[1]->GetIteration(), 2);
  EXPECT_EQ(read.GetResults()[1]->GetMeasureTime(), 30);
  EXPECT_EQ(read.GetResults()[1]->GetWaitTime(), 0);
  EXPECT_EQ(read.GetResults()[1]->GetGroupId(), "");
  EXPECT_EQ(read.GetResults()[2]->GetIteration(), 1);
  EXPECT_EQ(read.GetResults()[2]->GetScore(), -1.0);
  EXPECT_EQ(read.GetResults()[2]->GetIndex(), 2);
  ASSERT_EQ(read.GetScenarioScores().size(), 2u);
  EXPECT_EQ(read.GetScenarioScores()[0]->GetIteration(), -1);
  EXPECT_EQ(read.GetScenarioScores()[0]->GetIndex(), 3);
  EXPECT_EQ(read.GetScenarioScores()[0]->GetScore(), -1.0);
  EXPECT_EQ(read.GetScenarioScores()[1]->GetScore(), 44.06);
  EXPECT_EQ(read.GetOverallScore(), 123.45);

  ASSERT_TRUE(read.Save("%BENCHMARK_DIR%/second.fdr"));
  EXPECT_EQ(dir_.ReadFile("second.fdr"), dir_.ReadFile("first.fdr"));
  const std::string text = dir_.ReadFile("first.fdr");
  EXPECT_LT(text.find("<iteration number=\"2\">"), text.find("<iteration number=\"1\">")) << text;
  EXPECT_NE(text.find("<overallperformance>123.45</overallperformance>"), std::string::npos);
  EXPECT_NE(text.find("group=\"CP\" performance=\"101.50\">"), std::string::npos) << text;
}

TEST_F(ResultsFileTest, SavingTwiceWritesTheSameDocument) {
  ResultsFile results;
  Fill(results);
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/a.fdr"));
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/b.fdr"));
  EXPECT_NE(dir_.ReadFile("a.fdr").find("<overallperformance>-1.00</overallperformance>"), std::string::npos);
  EXPECT_EQ(dir_.ReadFile("a.fdr"), dir_.ReadFile("b.fdr"));
  EXPECT_EQ(dir_.ReadFile("a.fdr").find("<overall>"), std::string::npos);
}

// A run saves one results object many times: each save writes what a fresh
// object holding the same results would, a save with nothing new leaves the
// file alone, and a file changed from outside is written again.
TEST_F(ResultsFileTest, RepeatedSavesWriteWhatAFreshObjectWould) {
  ResultsFile results;
  Fill(results);
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr"));
  results.AddResultItem(Result("Zip", 1, 50.0));
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr"));
  ResultsFile fresh;
  Fill(fresh);
  fresh.AddResultItem(Result("Zip", 1, 50.0));
  ASSERT_TRUE(fresh.Save("%BENCHMARK_DIR%/fresh.fdr"));
  const std::string expected = dir_.ReadFile("fresh.fdr");
  EXPECT_EQ(dir_.ReadFile("run.fdr"), expected);

  struct stat before {};
  ASSERT_EQ(stat(dir_.File("run.fdr").c_str(), &before), 0);
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr"));
  struct stat after {};
  ASSERT_EQ(stat(dir_.File("run.fdr").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "nothing new: the file stays as it was";

  ASSERT_TRUE(dir_.WriteFile("run.fdr", "changed"));
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr"));
  EXPECT_EQ(dir_.ReadFile("run.fdr"), expected);

  results.SetSysInfo("<sysinfo><report Title=\"2012.03.23\"/><additional><keyboard>de</keyboard></additional></sysinfo>");
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr"));
  EXPECT_NE(dir_.ReadFile("run.fdr").find("<keyboard>de</keyboard>"), std::string::npos);
  EXPECT_EQ(dir_.ReadFile("run.fdr").find("Xeon"), std::string::npos);
  ResultsFile reread;
  EXPECT_TRUE(reread.Read("%BENCHMARK_DIR%/run.fdr", true));
}

// A save carries the elements of unchanged results over from the document
// it replaces: after every kind of change, one object saved after each step
// writes the very bytes that a fresh object, filled with the same results
// and saved once, writes.
TEST_F(ResultsFileTest, EverySaveOfARunWritesTheBytesOfAFreshSave) {
  using Step = void (*)(ResultsFile&);
  struct Case {
    const char* name;
    Step step;
  };
  const Case steps[] = {
      {"a result of a new iteration", [](ResultsFile& r) { r.AddResultItem(Result("Zip", 3, 50.0)); }},
      {"a result of an earlier iteration", [](ResultsFile& r) { r.AddResultItem(Result("Zip", 1, 51.0)); }},
      {"a repeated pass with a new score", [](ResultsFile& r) { r.AddResultItem(Result("Compress", 2, 77.25)); }},
      {"a result changed in place, then one added",
       [](ResultsFile& r) {
         ResultItem* sort = r.GetResults()[2].get();
         sort->SetMeasureTime(45);
         sort->SetVersion("1.1");
         sort->SetArgument(wxString::FromUTF8("%BENCHMARK_DIR%/Scenarios/SÃ¶rt & co.xml"));
         r.AddResultItem(Result("Zip", 2, 52.0, ""));
       }},
      {"a result that is no longer a scenario, then one added",
       [](ResultsFile& r) {
         r.GetResults()[0]->SetStepName("checkpoint");
         r.AddResultItem(Result("Tar", 1, -1.0));
       }},
      {"a result without an iteration", [](ResultsFile& r) { r.AddResultItem(Result("Loose", 0, 10.0)); }},
      {"a new header", [](ResultsFile& r) { r.SetErrorCode(0); }},
      {"scenario scores", [](ResultsFile& r) { r.GenerateScenarioScores(GroupItemList()); }},
  };
  ResultsFile run;
  Fill(run);
  ASSERT_TRUE(run.Save("%BENCHMARK_DIR%/run.fdr"));
  for (size_t done = 1; done <= std::size(steps); ++done) {
    const Case& step = steps[done - 1];
    step.step(run);
    ASSERT_TRUE(run.Save("%BENCHMARK_DIR%/run.fdr")) << step.name;
    ResultsFile fresh;
    Fill(fresh);
    for (size_t k = 0; k < done; ++k) steps[k].step(fresh);
    ASSERT_TRUE(fresh.Save("%BENCHMARK_DIR%/fresh.fdr")) << step.name;
    EXPECT_EQ(dir_.ReadFile("run.fdr"), dir_.ReadFile("fresh.fdr")) << step.name;
    // The kept texts stand for the elements only while the save writes: the
    // document holds the elements again, and the toolkit's own dump of it
    // is the file, whose signature checks.
    ASSERT_GE(run.GetDocument()->Save(wxString::FromUTF8(dir_.File("dom.fdr"))), 0) << step.name;
    EXPECT_EQ(dir_.ReadFile("dom.fdr"), dir_.ReadFile("run.fdr")) << step.name;
    ResultsFile check;
    EXPECT_TRUE(check.Read("%BENCHMARK_DIR%/run.fdr", true)) << step.name;
  }
  EXPECT_NE(dir_.ReadFile("run.fdr").find(wxString::FromUTF8("SÃ¶rt &amp; co.xml").utf8_string()),
            std::string::npos);

  // Read back over the object, as a resumed run does: the next save writes
  // what the file held and the new result, and the file still checks.
  ASSERT_TRUE(run.Read("%BENCHMARK_DIR%/run.fdr", true));
  run.AddResultItem(Result("After", 1, 5.0));
  ASSERT_TRUE(run.Save("%BENCHMARK_DIR%/resumed.fdr"));
  ResultsFile resumed;
  ASSERT_TRUE(resumed.Read("%BENCHMARK_DIR%/run.fdr", true));
  resumed.AddResultItem(Result("After", 1, 5.0));
  ASSERT_TRUE(resumed.Save("%BENCHMARK_DIR%/fresh.fdr"));
  EXPECT_EQ(dir_.ReadFile("resumed.fdr"), dir_.ReadFile("fresh.fdr"));
  ResultsFile reread;
  EXPECT_TRUE(reread.Read("%BENCHMARK_DIR%/resumed.fdr", true));
  EXPECT_EQ(Validate("resumed.fdr"), "");
}

TEST_F(ResultsFileTest, SignatureCoversTheDataElementOnly) {
  ResultsFile results;
  Fill(results);
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/r.fdr"));
  const std::string original = dir_.ReadFile("r.fdr");

  std::string outside = original;
  outside.insert(outside.find("<data>"), "<!-- a note outside the signed part -->");
  ASSERT_TRUE(dir_.WriteFile("outside.fdr", outside));
  ResultsFile read;
  EXPECT_TRUE(read.Read("%BENCHMARK_DIR%/outside.fdr", true));

  std::string inside = original;
  inside.replace(inside.find("101.50"), 6, "151.50");
  ASSERT_TRUE(dir_.WriteFile("inside.fdr", inside));
  testing_support::CapturingLog log;
  EXPECT_FALSE(read.Read("%BENCHMARK_DIR%/inside.fdr", true));
  EXPECT_TRUE(log.Contains("failed to validate results file signature"));
  EXPECT_TRUE(read.Read("%BENCHMARK_DIR%/inside.fdr", false));
}

TEST_F(ResultsFileTest, EarlyVersionsAreCheckedWithTheOlderKey) {
  for (const char* version : {"1.0.0.54", "1.0.0.70", "1.0.2.128", ""}) {
    const bool old = std::string(version) == "1.0.0.54" || std::string(version) == "1.0.0.70";
    for (int role : {KEY_OLD_RESULTS, KEY_DOCUMENT_SIGNING}) {
      ResultsFile results;
      results.SetVersion(version);
      ASSERT_TRUE(results.Serialize());
      ASSERT_TRUE(results.Sign(GetKey(role), "/results/data"));
      ASSERT_TRUE(results.ConfigFile::Save("%BENCHMARK_DIR%/v.fdr"));
      ResultsFile read;
      EXPECT_EQ(read.Read("%BENCHMARK_DIR%/v.fdr", true), old == (role == KEY_OLD_RESULTS))
          << version << " role " << role;
    }
  }
}

// A save after a change that leaves the lists as long as they were (a pass
// repeated with a new score, scenario scores computed, the file read back
// over the object) still writes the change.
TEST_F(ResultsFileTest, ChangesThatKeepTheListsLengthAreSavedToo) {
  struct Case {
    const char* name;
    void (*change)(ResultsFile&);
    const char* written;  // found in the file afterwards
  };
  const Case cases[] = {
      {"repeated pass, new score", [](ResultsFile& r) { r.AddResultItem(Result("Compress", 2, 77.25)); },
       "performance=\"77.25\""},
      {"scenario scores", [](ResultsFile& r) { r.GenerateScenarioScores(GroupItemList()); }, "<overall>"},
  };
  for (const Case& row : cases) {
    ResultsFile results;
    Fill(results);
    ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr")) << row.name;
    EXPECT_EQ(dir_.ReadFile("run.fdr").find(row.written), std::string::npos) << row.name;
    row.change(results);
    ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/run.fdr")) << row.name;
    EXPECT_NE(dir_.ReadFile("run.fdr").find(row.written), std::string::npos) << row.name;
  }
}

TEST_F(ResultsFileTest, DuplicatePassKeepsItsPlaceAndTakesTheNewScore) {
  ResultsFile results;
  results.AddResultItem(Result("A", 1, 10));
  results.AddResultItem(Result("B", 1, 20));
  results.AddResultItem(Result("A", 2, 30));
  EXPECT_TRUE(results.AddResultItem(Result("A", 1, 99)));
  EXPECT_FALSE(results.AddResultItem(nullptr));
  ASSERT_EQ(results.GetResults().size(), 3u);
  EXPECT_EQ(results.GetResults()[0]->GetName(), "A");
  EXPECT_EQ(results.GetResults()[0]->GetScore(), 99);
}

// One file per case; each changes one text of an otherwise valid file.
std::string ResultsXml(const std::string& header, const std::string& measurement) {
  return "<results xmlns=\"urn:tovix:vantora2012\"><data>" + header + "<measurement>" + measurement +
         "</measurement></data></results>";
}

TEST_F(ResultsFileTest, ReadsOddTextsWithTheirDefaults) {
  const char kScenario[] = "<scenario name=\"S\" version=\"1\" section=\"scripts\" %s>p</scenario>";
  auto scenario = [&](const char* attributes) { return wxString::Format(kScenario, attributes).ToStdString(); };
  const struct {
    const char* name;
    std::string header;
    std::string measurement;
    bool readable;
    double performance;
    int32_t measureTime;
    int32_t errorCode;
    double overall;
  } cases[] = {
      {"plain", "<errorcode>7</errorcode>", "<iteration number=\"1\">" + scenario("performance=\"12.5\"") + "</iteration>",
       true, 12.5, 0, 7, -1.0},
      {"performance with letters", "", "<iteration number=\"1\">" + scenario("performance=\"12abc\"") + "</iteration>",
       true, -1.0, 0, 0, -1.0},
      {"performance nan", "", "<iteration number=\"1\">" + scenario("performance=\"nan\"") + "</iteration>", true, -1.0,
       0, 0, -1.0},
      {"performance too large", "", "<iteration number=\"1\">" + scenario("performance=\"1e999\"") + "</iteration>",
       true, -1.0, 0, 0, -1.0},
      {"measuretime with letters", "", "<iteration number=\"1\">" + scenario("measuretime=\"5x\"") + "</iteration>",
       true, -1.0, 0, 0, -1.0},
      {"measuretime", "", "<iteration number=\"1\">" + scenario("measuretime=\"5\"") + "</iteration>", true, -1.0, 5, 0,
       -1.0},
      {"error code with letters", "<errorcode>7x</errorcode><overallperformance>12abc</overallperformance>",
       "<iteration number=\"1\">" + scenario("") + "</iteration>", true, -1.0, 0, 7, 12.0},
      {"overall not a number", "<overallperformance>nan</overallperformance>",
       "<iteration number=\"1\">" + scenario("") + "</iteration>", true, -1.0, 0, 0, 0.0},
      {"iteration number with letters", "", "<iteration number=\"1x\">" + scenario("") + "</iteration>", false, 0, 0, 0,
       0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(dir_.WriteFile("odd.fdr", ResultsXml(c.header, c.measurement)));
    ResultsFile read;
    ASSERT_EQ(read.Read("%BENCHMARK_DIR%/odd.fdr", false), c.readable) << c.name;
    if (!c.readable) continue;
    ASSERT_EQ(read.GetResults().size(), 1u) << c.name;
    EXPECT_EQ(read.GetResults()[0]->GetScore(), c.performance) << c.name;
    EXPECT_EQ(read.GetResults()[0]->GetMeasureTime(), c.measureTime) << c.name;
    EXPECT_EQ(read.GetErrorCode(), c.errorCode) << c.name;
    EXPECT_EQ(read.GetOverallScore(), c.overall) << c.name;
  }
}

TEST_F(ResultsFileTest, KeepsEveryIterationAroundOtherElements) {
  const std::string scenario = "<scenario name=\"S\" version=\"1\" section=\"scripts\" performance=\"2\">p</scenario>";
  ASSERT_TRUE(dir_.WriteFile(
      "mixed.fdr", ResultsXml("", "<iteration number=\"1\">" + scenario + "</iteration><!-- note -->" + scenario +
                                      "<iteration number=\"2\">" + scenario + "<!-- x --></iteration>")));
  EXPECT_EQ(Validate("mixed.fdr"), "");
  ResultsFile read;
  ASSERT_TRUE(read.Read("%BENCHMARK_DIR%/mixed.fdr", false));
  ASSERT_EQ(read.GetResults().size(), 2u);
  EXPECT_EQ(read.GetResults()[1]->GetIteration(), 2);
}

TEST_F(ResultsFileTest, SystemDescriptionThatDoesNotLoadIsLeftOut) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"names a missing schema",
       "<sysinfo xmlns=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xsi:schemaLocation=\"urn:x Missing.xsd\"/>"},
      {"not XML", "<sysinfo><report>"},
  };
  for (const auto& c : cases) {
    ResultsFile results;
    results.SetSysInfo(c.text);
    testing_support::CapturingLog log;
    ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/s.fdr")) << c.name;
    EXPECT_EQ(dir_.ReadFile("s.fdr").find("sysinfo"), std::string::npos) << c.name;
    EXPECT_TRUE(log.Contains("system description")) << c.name << log.Dump();
  }
}

TEST_F(ResultsFileTest, RecordsOfOtherStepsAreNotWritten) {
  ResultsFile results;
  auto idle = Result("I", 1, 5);
  idle->SetStepName("idle");
  results.AddResultItem(std::move(idle));
  testing_support::CapturingLog log;
  ASSERT_TRUE(results.Save("%BENCHMARK_DIR%/o.fdr"));
  EXPECT_TRUE(log.Contains("Ignoring idle measurement"));
  EXPECT_EQ(Validate("o.fdr"), "");
}

TEST_F(ResultsFileTest, FailedReadLeavesAnObjectThatStillSaves) {
  ASSERT_TRUE(dir_.WriteFile("broken.fdr", "<results><data>"));
  ResultsFile results;
  Fill(results);
  EXPECT_FALSE(results.Read("%BENCHMARK_DIR%/broken.fdr", false));
  EXPECT_FALSE(results.ParseMeasurements());
  EXPECT_FALSE(results.SerializeMeasurements());
  EXPECT_TRUE(results.Save("%BENCHMARK_DIR%/after.fdr"));
  EXPECT_EQ(Validate("after.fdr"), "");
}

TEST(ResultItemTest, MadeFromAStepRefersToItsGroupById) {
  GroupItem group;
  group.SetId("CP");
  MeasureItem step;
  step.SetIndex(4);
  step.SetInIteration(true);
  step.SetStepName("scenario");
  step.SetArgument("path");
  step.SetGroup(&group);
  step.SetWaitTime(3);
  ResultItem result(step);
  EXPECT_EQ(result.GetGroupId(), "CP");
  EXPECT_EQ(result.GetGroup(), nullptr);
  EXPECT_FALSE(result.IsInIteration());
  EXPECT_EQ(result.GetIndex(), 4);
  EXPECT_EQ(result.GetWaitTime(), 3);
  EXPECT_EQ(result.GetIteration(), -1);
  EXPECT_EQ(result.GetScore(), -1.0);
}

}  // namespace
