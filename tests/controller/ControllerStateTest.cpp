/*
 * Checks how ControllerState saves and restores its fields, reads damaged files, resets, and names
 * and creates run folders. Most tests walk the ControllerState::Fields() table. Each entry there
 * pairs an element name and Kind with a member pointer and a default, so the tests cover every
 * field in the table without naming each one. Each test works in a fresh temporary benchmark
 * folder with the schemas installed. It writes or edits bin/ctrstate.xml through Save or the
 * folder helper, then loads it with Read; passing true as Read's second argument makes an edited
 * file fail its signature check. Checks that depend on the clock run with the process time zone
 * pinned.
 */
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filefn.h>

#include "common/MessageData.h"
#include "controller/ControllerState.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using Field = ControllerState::Field;
using Kind = Field::Kind;

// Gives seconds since the epoch for a wall-clock time in the process's current time zone, so the
// result depends on the zone pinned at the moment of the call. For example, 05:06:07 local time in
// Europe/Berlin in March, when Berlin is at UTC+1, is 04:06:07 UTC.
int64_t LocalSeconds(int year, wxDateTime::Month month, int day, int hour, int minute, int second) {
  return wxDateTime(day, month, year, hour, minute, second).GetTicks();
}

// A configdata element list in file order with every field's text; `texts`
// replaces single values, and a missing key leaves the element out.
std::string StateXml(const std::map<std::string, std::string>& texts, bool withGroups = true,
                     const std::string& groups = "<group>A</group>") {
  std::string xml = "<controllerstate><configdata>";
  // Keys of texts that match no field element are ignored. Texts are pasted in raw, so a caller
  // can inject markup or characters that are not escaped.
  for (const Field& field : ControllerState::Fields()) {
    auto found = texts.find(field.element);
    if (found == texts.end()) continue;
    xml += "<" + std::string(field.element) + ">" + found->second + "</" + field.element + ">";
  }
  // Leaving out the selectedgroups element produces a file that Read rejects, which
  // FileWithoutGroupListFailsToParse relies on.
  if (withGroups) xml += "<selectedgroups>" + groups + "</selectedgroups>";
  return xml + "</configdata></controllerstate>";
}

// Each test gets its own temporary benchmark folder with the controller schemas installed. It also
// runs with the process time zone pinned to Europe/Berlin for the fixture's lifetime, so local
// stamps and folder names are predictable.
class ControllerStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(controller_test::InstallSchemas(dir_)); }

  // Full path of the file that Save(CONTROLLER_STATE_FILE) writes and Read(CONTROLLER_STATE_FILE,
  // ...) loads.
  std::string StatePath() const { return dir_.File("bin/ctrstate.xml"); }

  testing_support::TempBenchmarkDir dir_;
  controller_test::ScopedTimeZone zone_{"Europe/Berlin"};
};

// Gives every stored field a value other than its default.
void SetEveryField(ControllerState& state) {
  // Integers follow n -> -3n + 1, giving 7, -20, 61, -182 and so on. Neighbouring fields therefore
  // get distinct values of both signs, and a swapped member pointer would show up in the round
  // trip.
  int32_t number = 7;
  for (const Field& field : ControllerState::Fields()) {
    switch (field.kind) {
      case Kind::kBool:
        // Negating the default gives a non-default value whichever default the field has.
        state.*field.boolMember = !field.boolDefault;
        break;
      case Kind::kInt:
        state.*field.intMember = number;
        number = number * -3 + 1;
        break;
      case Kind::kText:
        // The benchmark text stays empty, which is why the round trip expects a self-closing
        // benchmark element. Every other text carries an ampersand, angle brackets and a two-byte
        // UTF-8 character, to exercise XML escaping and encoding.
        if (std::string(field.element) != "benchmark")
          state.*field.textMember = wxString::FromUTF8("R&D <") + field.element + wxString::FromUTF8("> \xc3\xa9");
        break;
      case Kind::kTimestamp:
        // Every timestamp field gets the same fixed local time. The round trip expects it written
        // back as that wall-clock time with whole seconds.
        state.SetTimestamp(LocalSeconds(2012, wxDateTime::Mar, 4, 5, 6, 7));
        break;
    }
  }
}

TEST_F(ControllerStateTest, EveryFieldSurvivesSaveAndRead) {
  ControllerState written;
  SetEveryField(written);
  // Replaces the computed retrymax with the most negative int32, so that the extreme value must
  // also survive conversion to text and back.
  written.SetRetryMax(std::numeric_limits<int32_t>::min());
  GroupItem a, b, c;
  a.SetId("A");
  b.SetId("B&C");
  c.SetId("C");
  // c is deselected, so only A and B&C are expected back. B&C also checks that an ampersand in a
  // group id survives escaping.
  c.SetSelected(false);
  written.SetSelectedGroups({&a, &b, &c});
  ASSERT_TRUE(written.Save(CONTROLLER_STATE_FILE));

  // The saved file must also validate against the installed CtrState.xsd; xmllint's messages are
  // printed on failure.
  std::string messages;
  EXPECT_EQ(controller_test::RunXmllint(dir_.File("Config/Schema/CtrState.xsd"), StatePath(), &messages), 0)
      << messages;
  const std::string text = dir_.ReadFile("bin/ctrstate.xml");
  EXPECT_NE(text.find("<benchmark/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<timestamp>2012-03-04 05:06:07</timestamp>"), std::string::npos) << text;

  ControllerState read;
  ASSERT_TRUE(read.Read(CONTROLLER_STATE_FILE, true));
  for (const Field& field : ControllerState::Fields()) {
    switch (field.kind) {
      case Kind::kBool:
        EXPECT_EQ(read.*field.boolMember, written.*field.boolMember) << field.element;
        break;
      case Kind::kInt:
        EXPECT_EQ(read.*field.intMember, written.*field.intMember) << field.element;
        break;
      case Kind::kText:
        EXPECT_EQ(read.*field.textMember, written.*field.textMember) << field.element;
        break;
      case Kind::kTimestamp:
        EXPECT_EQ(read.GetTimestamp(), written.GetTimestamp()) << field.element;
        break;
    }
  }
  EXPECT_EQ(read.GetSelectedGroupIds(), (std::vector<wxString>{"A", "B&C"}));
}

TEST_F(ControllerStateTest, ReadsOddTextsLeniently) {
  // Each case writes one field's text next to a valid timestamp and reads it without the signature
  // check. The expected values show the rules. Only the exact lowercase "true" sets a flag;
  // "True", "1" and empty text read as false. An integer takes its leading digits and ignores the
  // rest, reads 0 when no digit leads, and clamps out-of-range values to the int32 limits.
  const struct {
    const char* name;
    const char* element;
    const char* text;
    bool flag;
    int32_t number;
  } cases[] = {
      {"capital True", "debug", "True", false, 0},
      {"one", "local", "1", false, 0},
      {"empty flag", "resume", "", false, 0},
      {"exact true", "noreboot", "true", true, 0},
      {"empty number", "retrymax", "", false, 0},
      {"letters", "retrymax", "abc", false, 0},
      {"trailing letters", "retrymax", "12x", false, 12},
      {"too large", "retrymax", "4294967297", false, std::numeric_limits<int32_t>::max()},
      {"too small", "retrymax", "-99999999999", false, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", StateXml({{c.element, c.text}, {"timestamp", "2012-03-04 05:06:07"}})));
    ControllerState state;
    ASSERT_TRUE(state.Read(CONTROLLER_STATE_FILE, false)) << c.name;
    for (const Field& field : ControllerState::Fields()) {
      // Only the field the case names is checked. Every non-bool field listed in the cases is an
      // integer, so the else branch reads intMember.
      if (field.element != std::string(c.element)) continue;
      if (field.kind == Kind::kBool) {
        EXPECT_EQ(state.*field.boolMember, c.flag) << c.name;
      } else {
        EXPECT_EQ(state.*field.intMember, c.number) << c.name;
      }
    }
  }
}

TEST_F(ControllerStateTest, FileWithoutGroupListFailsToParse) {
  ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", StateXml({{"retrymax", "9"}, {"timestamp", "2012-03-04 05:06:07"}}, false)));
  ControllerState state;
  // Read fails, yet the retrymax value is already applied while the timestamp keeps the value the
  // object was constructed with. A failed Read can therefore leave the state partly updated.
  const int64_t before = state.GetTimestamp();
  testing_support::CapturingLog log;
  EXPECT_FALSE(state.Read(CONTROLLER_STATE_FILE, false));
  EXPECT_TRUE(log.Contains("ControllerState::Parse: Could not parse group list")) << log.Dump();
  EXPECT_EQ(state.GetRetryMax(), 9);
  EXPECT_EQ(state.GetTimestamp(), before);
}

TEST_F(ControllerStateTest, GroupListSelectsExactlyTheNamedGroups) {
  GroupItem a, b, required;
  a.SetId("A");
  b.SetId("B");
  required.SetId("R");
  required.SetRequired(true);
  const GroupItemList groups = {&a, &b, &required};

  // Both a group element and an id element name a selected group here. The required group is not
  // named, so it ends up unselected even though it is marked required. GetSelectedGroups reports
  // success.
  ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", StateXml({}, true, "<group>B</group><id>A</id>")));
  ControllerState state;
  ASSERT_TRUE(state.Read(CONTROLLER_STATE_FILE, false));
  EXPECT_TRUE(state.GetSelectedGroups(groups));
  EXPECT_TRUE(a.IsSelected());
  EXPECT_TRUE(b.IsSelected());
  EXPECT_FALSE(required.IsSelected());

  // An empty list deselects every group, including those that the previous read selected.
  ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", StateXml({}, true, "")));
  ASSERT_TRUE(state.Read(CONTROLLER_STATE_FILE, false));
  state.GetSelectedGroups(groups);
  EXPECT_FALSE(a.IsSelected() || b.IsSelected() || required.IsSelected());
}

TEST_F(ControllerStateTest, UnreadableTimestampKeepsTheHeldOne) {
  // An empty text, a date alone, a word and trailing characters are all rejected. Read still
  // succeeds, logs a line that mentions the timestamp, and keeps the value already held.
  // SetTimestamp takes seconds while GetTimestamp reports milliseconds, hence 1000 in and 1000 *
  // 1000 out.
  for (const char* text : {"", "2012-03-04", "yesterday", "2012-03-04 05:06:07x"}) {
    ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", StateXml({{"timestamp", text}})));
    ControllerState state;
    state.SetTimestamp(1000);
    testing_support::CapturingLog log;
    EXPECT_TRUE(state.Read(CONTROLLER_STATE_FILE, false)) << text;
    EXPECT_EQ(state.GetTimestamp(), 1000 * 1000) << text;
    EXPECT_TRUE(log.Contains("timestamp")) << text;
  }
}

TEST_F(ControllerStateTest, SignatureAndPresenceAreChecked) {
  ControllerState written;
  ASSERT_TRUE(written.Save(CONTROLLER_STATE_FILE));
  std::string text = dir_.ReadFile("bin/ctrstate.xml");
  // Changing one value after Save leaves a file that still parses but no longer matches its
  // signature. 22 is the length of "<retrymax>0</retrymax>".
  text.replace(text.find("<retrymax>0</retrymax>"), 22, "<retrymax>1</retrymax>");
  ASSERT_TRUE(dir_.WriteFile("bin/ctrstate.xml", text));
  ControllerState read;
  testing_support::CapturingLog log;
  EXPECT_FALSE(read.Read(CONTROLLER_STATE_FILE, true));
  EXPECT_TRUE(log.Contains("failed to validate state file signature"));
  // Without the signature check the same edited file is accepted, along with its changed value.
  EXPECT_TRUE(read.Read(CONTROLLER_STATE_FILE, false));
  EXPECT_EQ(read.GetRetryMax(), 1);

  ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(StatePath())));
  // Once the file is removed, a checked read fails and logs that the file does not exist.
  EXPECT_FALSE(read.Read(CONTROLLER_STATE_FILE, true));
  EXPECT_TRUE(log.Contains("does not exist"));
}

TEST_F(ControllerStateTest, StoredTimestampHoldsWholeSeconds) {
  ControllerState written;  // stamped now, with milliseconds
  ASSERT_TRUE(written.Save(CONTROLLER_STATE_FILE));
  ControllerState read;
  ASSERT_TRUE(read.Read(CONTROLLER_STATE_FILE, true));
  // The file stores whole seconds, so the value read back is the written millisecond stamp with
  // its milliseconds cut off: 5123 is written and 5000 is read.
  EXPECT_EQ(read.GetTimestamp(), written.GetTimestamp() / 1000 * 1000);
}

TEST_F(ControllerStateTest, ResetKeepsTheRunSettingsOnly) {
  ControllerState state;
  SetEveryField(state);
  MessageData response(0x2005);
  state.SetResponseMessage(&response);
  state.SetErrorMessage("bad");
  GroupItem a;
  a.SetId("A");
  state.SetSelectedGroups({&a});
  ControllerState before;
  SetEveryField(before);

  state.Reset();
  // Reset keeps these eleven run settings, returns every other field to its default (texts become
  // empty), and must stamp a time later than the fixed one set earlier.
  const std::set<std::string> kept = {"debug",    "instrument", "verbose",  "noreboot", "exitapplication", "nosysinfo",
                                      "local",    "ipaddress",  "retrymax", "retrywait", "benchmark"};
  for (const Field& field : ControllerState::Fields()) {
    const bool keep = kept.count(field.element) != 0;
    switch (field.kind) {
      case Kind::kBool:
        EXPECT_EQ(state.*field.boolMember, keep ? before.*field.boolMember : field.boolDefault) << field.element;
        break;
      case Kind::kInt:
        EXPECT_EQ(state.*field.intMember, keep ? before.*field.intMember : field.intDefault) << field.element;
        break;
      case Kind::kText:
        EXPECT_EQ(state.*field.textMember, keep ? before.*field.textMember : wxString()) << field.element;
        break;
      case Kind::kTimestamp:
        EXPECT_GT(state.GetTimestamp(), before.GetTimestamp()) << field.element;
        break;
    }
  }
  // State outside the field table is reset too: the timer state, both iteration counters, the
  // response and error messages, and the group selection.
  EXPECT_EQ(state.GetTimerState(), 2);
  EXPECT_EQ(state.GetIteration(), -1);
  EXPECT_EQ(state.GetCurrentIteration(), -1);
  EXPECT_EQ(state.GetResponseMessage(), nullptr);
  EXPECT_TRUE(state.GetErrorMessage().empty());
  EXPECT_TRUE(state.GetSelectedGroupIds().empty());
}

TEST_F(ControllerStateTest, NamesTheRunFolderAfterProjectAndStart) {
  // LocalSeconds is called inside each pinned zone, so the same wall-clock fields, and hence the
  // same folder names and stored stamps, are expected in every zone.
  for (const char* zone : {"Europe/Berlin", "America/New_York", "UTC"}) {
    controller_test::ScopedTimeZone pinned(zone);
    const struct {
      int64_t seconds;
      const char* folder;
      const char* stamp;
    } cases[] = {
        {LocalSeconds(2012, wxDateTime::Mar, 4, 5, 6, 7), "Office-2012-03-04 05.06", "2012-03-04 05:06:07"},
        // The hour that occurs twice when summer time ends in Europe.
        {LocalSeconds(2012, wxDateTime::Oct, 28, 2, 30, 0), "Office-2012-10-28 02.30", "2012-10-28 02:30:00"},
    };
    // Folder names take the form Project-YYYY-MM-DD HH.MM and sit under the benchmark folder's
    // Results. The name must come back unchanged after a Save and a checked Read.
    for (const auto& c : cases) {
      ControllerState state;
      state.SetProjectName("Office");
      state.SetTimestamp(c.seconds);
      EXPECT_EQ(state.GetProjectFolderName(), c.folder) << zone;
      EXPECT_EQ(state.GetResultsDir(), dir_.PathText() + "/Results/" + c.folder + "/") << zone;
      ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
      EXPECT_NE(dir_.ReadFile("bin/ctrstate.xml").find(std::string("<timestamp>") + c.stamp), std::string::npos);
      ControllerState read;
      ASSERT_TRUE(read.Read(CONTROLLER_STATE_FILE, true));
      EXPECT_EQ(read.GetProjectFolderName(), c.folder) << zone;
    }
  }
}

TEST_F(ControllerStateTest, CreatesTheRunFolder) {
  ControllerState state;
  state.SetProjectName("Office");
  state.SetTimestamp(LocalSeconds(2012, wxDateTime::Mar, 4, 5, 6, 7));
  // Making the folder succeeds, and calling again once the folder exists also succeeds.
  ASSERT_TRUE(state.CreateProjectDir());
  EXPECT_TRUE(wxDirExists(dir_.PathText() + "/Results/Office-2012-03-04 05.06"));
  EXPECT_TRUE(state.CreateProjectDir());

  testing_support::CapturingLog log;
  // Project names containing parent steps or path separators are expected to fail, and the failure
  // is logged.
  for (const char* project : {"../../x", "a/b", "a\\b"}) {
    state.SetProjectName(project);
    EXPECT_FALSE(state.CreateProjectDir()) << project;
  }
  EXPECT_TRUE(log.Contains("ControllerState::CreateProjectDir: unable to create directory"));
}

// A second run of a project in the same minute gets a folder of its own;
// the run then keeps it through its state file.
TEST_F(ControllerStateTest, RunsInTheSameMinuteGetFoldersOfTheirOwn) {
  const wxString results = dir_.PathText() + "/Results/";
  // Each pass creates its folder before the next pass asks for one. NewResultsDir therefore finds
  // the name for that minute taken and appends -2, then -3.
  for (const char* expected : {"Office-2012-03-04 05.06", "Office-2012-03-04 05.06-2", "Office-2012-03-04 05.06-3"}) {
    ControllerState state;
    state.SetProjectName("Office");
    state.SetTimestamp(LocalSeconds(2012, wxDateTime::Mar, 4, 5, 6, 7));
    const wxString folder = state.NewResultsDir();
    EXPECT_EQ(folder, results + expected + "/");
    // Once a results file name is set, GetResultsDir follows that file's folder, and Save and Read
    // preserve it. A later read of the state therefore keeps the suffixed folder rather than the
    // bare name for that minute.
    state.SetResultsFileName(wxFileName(folder + "Office.fdr"));
    EXPECT_EQ(state.GetResultsDir(), folder);
    ASSERT_TRUE(state.CreateProjectDir());
    EXPECT_TRUE(wxDirExists(folder));
    ASSERT_TRUE(state.Save(CONTROLLER_STATE_FILE));
    ControllerState read;
    ASSERT_TRUE(read.Read(CONTROLLER_STATE_FILE, true));
    EXPECT_EQ(read.GetResultsDir(), folder);
  }
}

TEST_F(ControllerStateTest, ResultsFolderUnderAFileCannotBeMade) {
  // A second temporary benchmark folder holds a plain file named Results. The test expects neither
  // the top results folder nor the project folder to be made, and the top-level failure to be
  // logged.
  testing_support::TempBenchmarkDir other;
  ASSERT_TRUE(other.WriteFile("Results", "a file, not a folder"));
  ControllerState state;
  state.SetProjectName("Office");
  testing_support::CapturingLog log;
  EXPECT_FALSE(state.CreateTopResultsDir());
  EXPECT_FALSE(state.CreateProjectDir());
  EXPECT_TRUE(log.Contains("ControllerState::CreateTopResultsDir: unable to create directory"));
}

}  // namespace
