/*
 * Tests cover the conversion between StatusEvent and a status MessageData record, event cloning,
 * and the order in which events reach a handler. Each of six status fields has a value key and a
 * "Valid" flag key, and MessageToStatusEvent reads a value only when its flag is exactly "true".
 * StatusEventToMessage writes all twelve keys whether or not a field is set. StatusView gathers
 * the flags and values of an event so that one comparison checks all of them and Describe prints
 * them in one line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/ControllerDoneEvent.h"
#include "common/StateChangedEvent.h"
#include "common/StatusEvent.h"
#include "common/StatusEventRecord.h"
#include "tests/support/RunLoop.h"

namespace {

// What a status event says, flags and values, for comparing in one go.
struct StatusView {
  // The flags come first; ViewOf fills the members positionally in this declaration order, so
  // moving a member means changing ViewOf too.
  bool statusMessageValid = false, progressValid = false, scenarioValid = false;
  bool projectValid = false, batteryPercentValid = false, pluggedValid = false;
  wxString statusMessage;
  int32_t progress = 0;
  wxString scenario;
  wxString project;
  double batteryPercent = 0.0;
  bool plugged = false;

  // The defaulted comparison checks members in order, and the double is compared exactly.
  bool operator==(const StatusView&) const = default;
};

StatusView ViewOf(const StatusEvent& e) {
  return {e.IsStatusMessageValid(), e.IsProgressValid(), e.IsScenarioValid(), e.IsProjectValid(),
          e.IsBatteryPercentValid(), e.IsPluggedValid(), e.GetStatusMessage(), e.GetProgress(),
          e.GetScenario(), e.GetProject(), e.GetBatteryPercent(), e.IsPlugged()};
}

// The six flags print as digits in declaration order, so a progress-only view shows "010000".
std::string Describe(const StatusView& v) {
  return wxString::Format("flags %d%d%d%d%d%d message '%s' progress %d scenario '%s' project '%s' "
                          "percent %f plugged %d",
                          v.statusMessageValid, v.progressValid, v.scenarioValid, v.projectValid,
                          v.batteryPercentValid, v.pluggedValid, v.statusMessage, v.progress, v.scenario,
                          v.project, v.batteryPercent, v.plugged)
      .utf8_string();
}

StatusView ProgressOnly(int32_t progress) {
  StatusView view;
  view.progressValid = true;
  view.progress = progress;
  return view;
}

// Both flags are set because the tests expect a valid battery percent to always come with a valid
// plugged flag, even when the plugged value is false.
StatusView BatteryOnly(double percent, bool plugged) {
  StatusView view;
  view.batteryPercentValid = view.pluggedValid = true;
  view.batteryPercent = percent;
  view.plugged = plugged;
  return view;
}

MessageData Record(const MessageData::Entries& entries) {
  MessageData record(MESSAGE_TYPE_STATUS);
  for (const auto& [key, value] : entries) record.SetString(key, value);
  return record;
}

struct RecordCase {
  const char* name;
  MessageData::Entries entries;
  StatusView expected;
};

TEST(StatusEventTest, RecordBecomesEvent) {
  // Every value is present, so in the cases built with "with" only the flag keys decide what
  // becomes valid.
  const MessageData::Entries allValues = {
      {"statusmessage", "Running"}, {"progress", "42"},           {"scenario", "OP"},
      {"project", "p1"},            {"batterypercent", "87.5"},   {"isplugged", "true"}};
  auto with = [&](MessageData::Entries flags) {
    flags.insert(allValues.begin(), allValues.end());
    return flags;
  };
  // Rules shown by these cases: a missing progress value gives -1, trailing text after digits is
  // ignored, and a value past 32 bits is clamped to INT32_MAX. A battery percent that is nan,
  // overflowing or followed by text gives 0.0, and the plugged flag alone enables nothing. Flags
  // like "TRUE" or "1" count as false.
  const RecordCase cases[] = {
      {"every flag false",
       with({{"statusmessageValid", "false"}, {"progressValid", "false"}, {"scenarioValid", "false"},
             {"projectValid", "false"}, {"batterypercentValid", "false"}, {"ispluggedValid", "false"}}),
       {}},
      {"every flag true",
       with({{"statusmessageValid", "true"}, {"progressValid", "true"}, {"scenarioValid", "true"},
             {"projectValid", "true"}, {"batterypercentValid", "true"}, {"ispluggedValid", "true"}}),
       {true, true, true, true, true, true, "Running", 42, "OP", "p1", 87.5, true}},
      {"valid progress without value", {{"progressValid", "true"}}, ProgressOnly(-1)},
      {"progress with trailing text", {{"progressValid", "true"}, {"progress", "57%"}},
       ProgressOnly(57)},
      {"progress not a number", {{"progressValid", "true"}, {"progress", "abc"}},
       ProgressOnly(0)},
      {"progress beyond 32 bits", {{"progressValid", "true"}, {"progress", "99999999999"}},
       ProgressOnly(INT32_MAX)},
      {"battery without plugged flag",
       {{"batterypercentValid", "true"}, {"ispluggedValid", "false"}, {"batterypercent", "50.000000"},
        {"isplugged", "true"}},
       BatteryOnly(50.0, false)},
      {"plugged without battery flag", {{"ispluggedValid", "true"}, {"isplugged", "true"}}, {}},
      {"battery with absent values", {{"batterypercentValid", "true"}, {"ispluggedValid", "true"}},
       BatteryOnly(0.0, false)},
      {"battery percent not a number", {{"batterypercentValid", "true"}, {"batterypercent", "nan"}},
       BatteryOnly(0.0, false)},
      {"battery percent overflowing", {{"batterypercentValid", "true"}, {"batterypercent", "1e999"}},
       BatteryOnly(0.0, false)},
      {"battery percent with trailing text", {{"batterypercentValid", "true"}, {"batterypercent", "12x"}},
       BatteryOnly(0.0, false)},
      {"flag in capitals is false", with({{"statusmessageValid", "TRUE"}, {"projectValid", "1"}}), {}},
      {"empty record", {}, {}},
      {"valid texts that are absent", {{"statusmessageValid", "true"}, {"scenarioValid", "true"}, {"projectValid", "true"}},
       {true, false, true, true, false, false, "", 0, "", "", 0.0, false}},
  };
  for (const RecordCase& c : cases) {
    const StatusEvent event = MessageToStatusEvent(Record(c.entries));
    // Events made from records always carry id 0.
    EXPECT_EQ(event.GetId(), 0) << c.name;
    EXPECT_EQ(event.GetEventType(), EVENT_TYPE_STATUS) << c.name;
    EXPECT_EQ(ViewOf(event), c.expected) << c.name << ": got " << Describe(ViewOf(event));
  }
}

TEST(StatusEventTest, ProgressOnlyEventCrossesWithAllTwelveKeys) {
  StatusEvent event;
  event.SetProgress(30);
  const MessageData record = StatusEventToMessage(event);
  EXPECT_EQ(record.GetType(), MESSAGE_TYPE_STATUS);
  // Unset fields are still written, as empty text, "false" or a percent with six decimals such as
  // "0.000000".
  const MessageData::Entries expected = {
      {"statusmessageValid", "false"}, {"progressValid", "true"}, {"scenarioValid", "false"},
      {"projectValid", "false"},       {"batterypercentValid", "false"}, {"ispluggedValid", "false"},
      {"statusmessage", ""},           {"progress", "30"},         {"scenario", ""},
      {"project", ""},                 {"batterypercent", "0.000000"}, {"isplugged", "false"}};
  EXPECT_EQ(record.GetEntries(), expected);
  // Reading the record back gives an event with only progress valid.
  EXPECT_EQ(ViewOf(MessageToStatusEvent(record)), ProgressOnly(30));
}

// The harness writes every report over one record: each must come out as a
// fresh record would, whatever the record held before.
TEST(StatusEventTest, ARecordFilledAgainHoldsWhatAFreshOneWould) {
  // This event fills every field with extreme values, so any value left over from an earlier fill
  // would show in the comparison.
  StatusEvent full;
  full.SetStatusMessage(wxString::FromUTF8("Caf\xc3\xa9 with a long status line"));
  full.SetScenario("3D");
  full.SetProject("R&D");
  // Written as a subtraction because 2147483648 does not fit in an int; the literal -2147483648
  // would negate a wider type.
  full.SetProgress(-2147483647 - 1);
  full.SetBatteryPercent(-1e300, true);
  StatusEvent progress;
  progress.SetProgress(7);
  StatusEvent text;
  text.SetStatusMessage("Pause 3 sec");
  StatusEvent battery;
  battery.SetBatteryPercent(99.5, false);
  MessageData other(REQUEST_SCENARIO);
  other.SetString("scenario", "<scenario/>");
  MessageData withMore;
  StatusEventToMessage(full, withMore);
  // withMore holds all twelve status keys plus "extra". The expected result is a record without
  // "extra", so filling must drop keys it does not write.
  withMore.SetString("extra", "left over");
  struct Case {
    const char* name;
    MessageData before;
    std::vector<const StatusEvent*> events;
  } cases[] = {
      {"empty record", MessageData(), {&full, &progress, &text, &battery, &full}},
      {"record of another kind", other, {&progress, &full}},
      {"status record with another key", withMore, {&text}},
  };
  for (const Case& c : cases) {
    MessageData record = c.before;
    for (const StatusEvent* event : c.events) {
      StatusEventToMessage(*event, record);
      // After each fill the record must equal a freshly converted one, including its type when it
      // started as another kind.
      EXPECT_EQ(record, StatusEventToMessage(*event)) << c.name;
    }
  }
}

TEST(StatusEventTest, FullEventSurvivesTheWire) {
  StatusEvent event;
  // The trailing "%" puts a percent sign next to the "%%" separator of the wire text.
  event.SetStatusMessage(wxString::FromUTF8("Caf\xc3\xa9 100%"));
  event.SetScenario("3D");
  event.SetProject("R&D");
  event.SetProgress(-7);
  event.SetBatteryPercent(33.25, true);
  wxString text;
  ASSERT_TRUE(StatusEventToMessage(event).Serialize(text));
  MessageData received;
  received.Parse(text);
  EXPECT_EQ(ViewOf(MessageToStatusEvent(received)), ViewOf(event));
}

TEST(StatusEventTest, CloneKeepsEveryField) {
  StatusEvent status(5);
  status.SetProject("p");
  status.SetBatteryPercent(12.5, true);
  std::unique_ptr<wxEvent> copy(status.Clone());
  auto* statusCopy = dynamic_cast<StatusEvent*>(copy.get());
  ASSERT_NE(statusCopy, nullptr);
  EXPECT_EQ(statusCopy->GetId(), 5);
  EXPECT_EQ(statusCopy->GetEventType(), EVENT_TYPE_STATUS);
  EXPECT_EQ(ViewOf(*statusCopy), ViewOf(status));

  // A StateChangedEvent keeps its state id but has id 0.
  StateChangedEvent state(0x10000005);
  std::unique_ptr<wxEvent> stateCopy(state.Clone());
  auto* stateChanged = dynamic_cast<StateChangedEvent*>(stateCopy.get());
  ASSERT_NE(stateChanged, nullptr);
  EXPECT_EQ(stateChanged->GetStateId(), 0x10000005u);
  EXPECT_EQ(stateChanged->GetId(), 0);
  EXPECT_EQ(stateChanged->GetEventType(), EVENT_TYPE_STATE_CHANGED);

  ControllerDoneEvent done(CONTROLLER_DONE_COMPLETED);
  std::unique_ptr<wxEvent> doneCopy(done.Clone());
  ASSERT_NE(dynamic_cast<ControllerDoneEvent*>(doneCopy.get()), nullptr);
  // A ControllerDoneEvent made from CONTROLLER_DONE_COMPLETED is expected to have id 1.
  EXPECT_EQ(doneCopy->GetId(), 1);
  EXPECT_EQ(doneCopy->GetEventType(), EVENT_TYPE_CONTROLLER_DONE);
}

TEST(StatusEventTest, EventTypesAreDistinctInDeclaredOrder) {
  EXPECT_LT(static_cast<wxEventType>(EVENT_TYPE_STATUS), static_cast<wxEventType>(EVENT_TYPE_STATE_CHANGED));
  EXPECT_LT(static_cast<wxEventType>(EVENT_TYPE_STATE_CHANGED), static_cast<wxEventType>(EVENT_TYPE_CONTROLLER_DONE));
}

// Records the order in which events reach an application-like sink.
class EventSink : public wxEvtHandler {
 public:
  EventSink() {
    Bind(EVENT_TYPE_STATUS, [this](StatusEvent& e) { seen.push_back(wxString::Format("status %d", e.GetProgress())); });
    // The final 0 binds this handler only to events with id 0, which state-changed events carry.
    Bind(EVENT_TYPE_STATE_CHANGED,
         [this](StateChangedEvent& e) { seen.push_back(wxString::Format("state %x", e.GetStateId())); }, 0);
    Bind(EVENT_TYPE_CONTROLLER_DONE, [this](ControllerDoneEvent& e) {
      seen.push_back(wxString::Format("done %d", e.GetId()));
    });
  }
  std::vector<wxString> seen;
};

// ProcessEvent runs handlers at once, while QueueEvent takes ownership of the heap event and
// delivers it only in ProcessPendingEvents. The done event, although queued first, therefore comes
// last.
TEST(StatusEventTest, DoneIsQueuedWhileStatusAndStateAreHandledAtOnce) {
  EventSink sink;
  StateChangedEvent state(0x10000005);
  sink.ProcessEvent(state);
  sink.QueueEvent(new ControllerDoneEvent(CONTROLLER_DONE_COMPLETED));
  StatusEvent status;
  status.SetProgress(100);
  sink.ProcessEvent(status);
  EXPECT_EQ(sink.seen, (std::vector<wxString>{"state 10000005", "status 100"}));
  sink.ProcessPendingEvents();
  EXPECT_EQ(sink.seen, (std::vector<wxString>{"state 10000005", "status 100", "done 1"}));
}

}  // namespace
