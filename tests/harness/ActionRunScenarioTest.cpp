// Scenario sections run through a real harness: real fake_workload
// processes, real records through haldrin-log and the logging library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/harness/ActionRunScenarioFixture.h"

namespace harness_testing {
namespace {

using ActionRunScenarioTest = ActionRunScenarioFixture;

// Three foreground scripts with opcount 3 and calibration 1000. The request says 4 of 10 scripts
// have already run.
TEST_F(ActionRunScenarioTest, ForegroundScriptsRunInOrderAndTheScoreComesFromTheirRecords) {
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--stamp " + File("one") + " --sleep-ms 50 --measure 1:300"},
         {"--stamp " + File("two") + " --sleep-ms 50 --measure 2:150"},
         {"--stamp " + File("three") + " --measure 3:50"}}}},
      30, 3, 1000);
  // The fixture runs in debug mode by default, so the records come back in the response's log.
  const MessageData* response = Run(Request(scenario, "scripts", 4, 10));
  ASSERT_NE(response, nullptr) << log_.Dump();

  EXPECT_EQ(Text(response, "status"), "0") << log_.Dump();
  EXPECT_EQ(Text(response, "errormessage"), "<absent>");
  EXPECT_EQ(Text(response, "name"), "Fake Scenario");
  EXPECT_EQ(Text(response, "version"), "1.2");
  // The request's 4 plus the 3 scripts run here.
  EXPECT_EQ(Text(response, "scriptcount"), "7");
  // 100 x 1000 / (300 + 150 + 50)
  EXPECT_EQ(Text(response, "score"), "200.000000");
  EXPECT_EQ(Text(response, "log"),
            "MEASURE,fake_workload,op1,1,300\nMEASURE,fake_workload,op2,2,150\nMEASURE,fake_workload,op3,3,50\n");
  // Each script starts only after the one before it has stamped its end.
  EXPECT_LE(Stamp("one", "end"), Stamp("two", "start"));
  EXPECT_LE(Stamp("two", "end"), Stamp("three", "start"));

  EXPECT_EQ(StatusTexts("scenario"), std::vector<std::string>{"Fake Scenario"});
  // One status line per foreground script, naming it.
  EXPECT_EQ(StatusTexts("statusmessage").size(), 3u);
  // Progress is the script count over totalscripts, as a percentage: 40 is 4 of 10, and each of
  // the three scripts adds 10, up to 70.
  EXPECT_EQ(StatusTexts("progress"), (std::vector<std::string>{"40", "50", "60", "70"}));
  EXPECT_TRUE(log_.Contains("Starting Scenario Stopwatch"));
  // Waits until the harness has handled everything sent, so a second answer would be counted.
  AwaitHandled();
  EXPECT_EQ(CountOf(GetResponseId(REQUEST_SCENARIO)), 1);
}

// With opcount 0 the score is -1 in any section. The initialize section with operations scores 0.
// Status stays 0 in every case.
TEST_F(ActionRunScenarioTest, OtherSectionsScoreZeroAndAnswerMinusOneWithoutOperationCount) {
  struct Case {
    const char* name;
    const char* section;
    int opCount;
    const char* score;
  } cases[] = {
      {"initialize with operations", "initialize", 2, "0.000000"},
      {"verify without operations", "verify", 0, "-1.000000"},
      {"scripts without operations", "scripts", 0, "-1.000000"},
  };
  for (const Case& c : cases) {
    // Clears earlier cases' records so Find and Text see only this run.
    received_.clear();
    const std::string scenario = ScenarioText({{c.section, {{"--measure 1:300"}}}}, 30, c.opCount, 1000);
    const MessageData* response = Run(Request(scenario, c.section));
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), "0") << c.name << "\n" << log_.Dump();
    EXPECT_EQ(Text(response, "score"), c.score) << c.name;
  }
}

// An empty section or an empty section name answers status 0 with score 0 and no scripts run. Text
// that is not a scenario, or a section name in the wrong case, fails to load with 1002.
TEST_F(ActionRunScenarioTest, RequestsThatRunNothingAreAnsweredAtOnce) {
  struct Case {
    const char* name;
    std::string scenario;
    std::string section;
    const char* status;
    const char* errorMessage;
    const char* score;
  } cases[] = {
      {"empty section", ScenarioText({{"scripts", {}}}, 30, 2), "scripts", "0", "<absent>", "0.000000"},
      {"no section given", ScenarioText({{"verify", {{""}}}}, 30, 2), "", "0", "<absent>", "0.000000"},
      {"not a scenario", "<notascenario/>", "scripts", "1002", "Failed to load scenario file", "-1.000000"},
      {"mistyped section", ScenarioText({{"scripts", {{""}}}}, 30, 2), "Scripts", "1002",
       "Failed to load scenario file", "-1.000000"},
  };
  for (const Case& c : cases) {
    received_.clear();
    const MessageData* response = Run(Request(c.scenario, c.section));
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), c.status) << c.name << "\n" << log_.Dump();
    EXPECT_EQ(Text(response, "errormessage"), c.errorMessage) << c.name;
    // No case here launches a script.
    EXPECT_EQ(Text(response, "scriptcount"), "0") << c.name;
    EXPECT_EQ(Text(response, "score"), c.score) << c.name;
  }
}

// The wireless address comes from the peer, outside the signed scenario: it
// replaces "$IPADDRESS" only as a plain dotted IPv4 address, and only inside
// the argument that holds it; anything else runs nothing.
TEST_F(ActionRunScenarioTest, TheWirelessAddressIsTakenOnlyAsAPlainIpv4Address) {
  struct Case {
    const char* name;
    std::string address;
    const char* status;
    const char* arguments;  // what the script saw: "count:first", nullptr when it must not run
  } cases[] = {
      {"loopback", "127.0.0.1", "0", "1:127.0.0.1"},
      {"highest parts", "255.255.255.255", "0", "1:255.255.255.255"},
      {"no address", "", "0", "0:"},
      {"a shell command after it", "127.0.0.1; id > " + File("injected") + "; echo", "1002", nullptr},
      {"an extra argument", "127.0.0.1 --exit 9", "1002", nullptr},
      {"a quote", "127.0.0.1\"", "1002", nullptr},
      {"a line break", "127.0.0.1\n", "1002", nullptr},
      {"a trailing blank", "127.0.0.1 ", "1002", nullptr},
      {"a part above 255", "256.0.0.1", "1002", nullptr},
      {"three parts", "10.0.1", "1002", nullptr},
      {"five parts", "10.0.0.1.2", "1002", nullptr},
      {"an empty part", "10..0.1", "1002", nullptr},
      {"four digits", "0127.0.0.1", "1002", nullptr},
      {"a host name", "localhost", "1002", nullptr},
      {"an IPv6 address", "::1", "1002", nullptr},
  };
  const Script script{"-c 'echo \"$#:$1\" > \"$0\"' " + File("arguments") + " $IPADDRESS", "", -1, "/bin/sh"};
  for (const Case& c : cases) {
    received_.clear();
    log_.Clear();
    // Removed first so that a case which must run nothing can check the file never appears.
    std::remove(File("arguments").c_str());
    MessageData request = Request(ScenarioText({{"initialize", {script}}}), "initialize");
    // Replaces the loopback address that Request sets.
    request.SetString("wirelessipaddress", wxString::FromUTF8(c.address));
    const MessageData* response = Run(request);
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), c.status) << c.name << "\n" << log_.Dump();
    if (c.arguments != nullptr) {
      EXPECT_EQ(Read("arguments"), std::string(c.arguments) + "\n") << c.name;
    } else {
      EXPECT_EQ(Text(response, "errormessage"), "Failed to load scenario file") << c.name;
      EXPECT_TRUE(log_.Contains("ActionRunScenario::ReadRequest: wirelessipaddress")) << c.name << "\n" << log_.Dump();
      // The peer's text cannot start log lines of its own.
      for (const auto& line : log_.Lines()) {
        // Every log line naming the field stays one line, even when the peer's address holds a
        // line break.
        if (line.text.Contains("wirelessipaddress")) {
          EXPECT_EQ(line.text.Find('\n'), wxNOT_FOUND) << c.name;
        }
      }
      EXPECT_EQ(Text(response, "scriptcount"), "0") << c.name;
      // Neither the script nor anything written after the address ran.
      EXPECT_FALSE(std::filesystem::exists(File("arguments"))) << c.name;
      EXPECT_FALSE(std::filesystem::exists(File("injected"))) << c.name;
    }
  }
}

// The background script runs 600 ms and the foreground one 20 ms, yet the answer comes only after
// both.
TEST_F(ActionRunScenarioTest, ABackgroundScriptStartsWithTheNextAndTheSectionWaitsForIt) {
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--stamp " + File("background") + " --sleep-ms 600", "background=\"true\""},
         {"--stamp " + File("foreground") + " --sleep-ms 20"}}}});
  const MessageData* response = Run(Request(scenario));
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "0") << log_.Dump();
  EXPECT_EQ(Text(response, "scriptcount"), "2");
  // Both started in the same launch, long before the background one ended.
  EXPECT_LT(Stamp("foreground", "start"), Stamp("background", "end"));
  EXPECT_LT(Stamp("foreground", "end"), Stamp("background", "end"));
  // The background script's end is logged as its own completion by the time the answer arrives.
  EXPECT_TRUE(log_.Contains("ActionRunScenario::OnProcessExit: completed background script")) << log_.Dump();
  // Only the foreground script names itself in the status line.
  EXPECT_EQ(StatusTexts("statusmessage").size(), 1u);
}

// The concurrent script runs 500 ms. The second script starts beside it, while the third starts
// only after it has ended.
TEST_F(ActionRunScenarioTest, AConcurrentScriptDoesNotHoldBackTheNextButIsWaitedFor) {
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--stamp " + File("concurrent") + " --sleep-ms 500", "concurrent=\"true\""},
         {"--stamp " + File("second") + " --sleep-ms 20"},
         {"--stamp " + File("third")}}}});
  const MessageData* response = Run(Request(scenario));
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "0") << log_.Dump();
  EXPECT_LT(Stamp("second", "start"), Stamp("concurrent", "end"));
  EXPECT_GE(Stamp("third", "start"), Stamp("concurrent", "end"));
  EXPECT_EQ(Text(response, "scriptcount"), "3");
}

// An idle time of 500 ms after the first script, doubled to 1000 ms by idlemult 2.
TEST_F(ActionRunScenarioTest, AnIdleTimePausesUntilThatMomentAfterTheStartScaledByTheMultiplier) {
  const std::string scenario =
      ScenarioText({{"scripts", {{"--stamp " + File("first"), "", 500}, {"--stamp " + File("second")}}}});
  MessageData request = Request(scenario);
  request.SetDouble("idlemult", 2.0);
  const MessageData* response = Run(request);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "0") << log_.Dump();
  // Two scripts and one pause.
  EXPECT_EQ(Text(response, "scriptcount"), "3");
  // The idle value is logged unscaled.
  EXPECT_TRUE(log_.Contains("ActionRunScenario::OnProcessExit: Cal: 500"));
  EXPECT_TRUE(log_.Contains("Completed pause.  Launching next script..."));
  // The pause started after the first script ended and lasted its Ti.
  long pause = 0;
  // "Ti: " holds the pause actually taken. Its number starts at offset 38, the length of the
  // logged prefix.
  for (const auto& line : log_.Lines())
    if (line.text.StartsWith("ActionRunScenario::OnProcessExit: Ti: ")) pause = std::atol(line.text.Mid(38).c_str());
  // 500 x 2, less the little the first script took.
  EXPECT_GT(pause, 0);
  EXPECT_LE(pause, 1000);
  EXPECT_GE(Stamp("second", "start") - Stamp("first", "end"), pause);
  const std::vector<std::string> statusLines = StatusTexts("statusmessage");
  ASSERT_EQ(statusLines.size(), 3u);
  // The pause is under a second, so it shows as "Pause 0 sec" between the two script lines.
  EXPECT_EQ(statusLines[1], "Pause 0 sec");
  // Input is blocked for the pause only.
  ASSERT_GE(blocker_.calls.size(), 2u);
  // The first blocker call turns the block on, and by the end it has been lifted.
  EXPECT_TRUE(blocker_.calls.front().on);
  EXPECT_FALSE(blocker_.blocked);
}

// The pause arithmetic on a clock the test moves: long pauses without
// waiting for them.
TEST_F(ActionRunScenarioTest, ThePauseIsTheIdleTimeScaledLessTheTimeAlreadyTaken) {
  // Installed before the request, so the action reads the fake clock from the first script's
  // start.
  UseFakeClock();
  // First case: 60000 x 1.5 - 20000 = 70000 ms of pause. Second case: 10000 x 1.0 - 12000 is
  // negative, so the second script starts at once and its name is the next status line.
  struct Case {
    const char* name;
    int idle;
    double multiplier;
    long elapsedMs;
    const char* status;  // the status line after the first script
    const char* logLine;
  } cases[] = {
      {"pause", 60000, 1.5, 20000, "Pause 70 sec", "Pausing for (60000 * 1.50) - 20000 = 70000 milliseconds"},
      {"no pause", 10000, 1.0, 12000, "second", "Pause duration <= 0, Launching next script..."},
  };
  for (const Case& c : cases) {
    received_.clear();
    log_.Clear();
    std::remove(File("second").c_str());
    // The first script runs while the test moves the clock.
    const std::string scenario = ScenarioText(
        {{"scripts",
          {{"--pidfile " + File("first") + " --sleep-ms 500", "", c.idle}, {"--stamp " + File("second")}}}},
        100000);
    // The scenario's 100000 s timeout stays far beyond the hour the clock is moved below.
    MessageData request = Request(scenario);
    request.SetDouble("idlemult", c.multiplier);
    SendToHarness(request);
    // The first status line means the first script is running. The clock moves only then, so the
    // elapsed time falls inside that script's run.
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return StatusTexts("statusmessage").size() == 1; }))
        << c.name;
    fakeClock_.Advance(std::chrono::milliseconds(c.elapsedMs));
    ASSERT_TRUE(testing_support::RunLoopUntil([&] { return StatusTexts("statusmessage").size() == 2; }))
        << c.name << "\n" << log_.Dump();
    EXPECT_EQ(StatusTexts("statusmessage")[1], c.status) << c.name;
    EXPECT_TRUE(log_.Contains(c.logLine)) << c.name << "\n" << log_.Dump();
    // With no pause, the run just finishes with status 0.
    if (std::string(c.status) == "second") {
      ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SCENARIO))) << c.name;
      EXPECT_EQ(Text(Find(GetResponseId(REQUEST_SCENARIO)), "status"), "0") << c.name;
      continue;
    }
    // Halted during the pause: the pause timer must not start the next
    // script after the answer.
    SendToHarness(MessageData(INTERRUPT_HALT));
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SCENARIO))) << c.name;
    EXPECT_EQ(Text(Find(GetResponseId(REQUEST_SCENARIO)), "status"), "-1") << c.name;
    EXPECT_TRUE(log_.Contains("ActionRunScenario::KillAll: killed foreground script  [-1]")) << log_.Dump();
    EXPECT_FALSE(blocker_.blocked) << c.name;
    // Moving the clock past any pause end and letting due timers run must neither answer again nor
    // start the second script.
    fakeClock_.Advance(std::chrono::hours(1));
    AwaitTimerTurn();
    EXPECT_EQ(CountOf(GetResponseId(REQUEST_SCENARIO)), 1) << c.name;
    EXPECT_EQ(Read("second"), "") << c.name;
  }
}

// An error record p,q,r,s is reported as "q (r) s". Exit 255 becomes 3002, unless the record names
// a script error such as 3005. A signal gives its negative number. Exit 200 is answered as -56,
// which is 200 - 256, with no error message.
TEST_F(ActionRunScenarioTest, AFailingScriptEndsTheSectionWithItsCodeAndErrorText) {
  struct Case {
    const char* name;
    std::string arguments;
    const char* status;
    const char* errorMessage;
  } cases[] = {
      {"own exit code", "--error p,q,r,s --exit 5", "5", "q (r) s"},
      {"own exit code, no error record", "--exit 3", "3", ""},
      {"exit -1", "--error p,q,r,s --exit 255", "3002", ""},
      {"exit -1 naming a script error", "--error p,3005,disk,full --exit 255", "3005", "3005 (disk) full"},
      {"exit -1 naming no script error", "--error p,17,disk,full --exit 255", "3002", ""},
      {"ended by a signal", "--error p,q,r,s --raise 11", "-11", "q (r) s"},
      {"exit status above 127", "--exit 200", "-56", "<absent>"},
  };
  for (const Case& c : cases) {
    received_.clear();
    std::remove(File("next").c_str());
    std::remove(File("background").c_str());
    // The failing script gives the background one time to note its pid.
    const std::string scenario =
        ScenarioText({{"scripts",
                       {{"--pidfile " + File("background") + " --sleep-ms 60000", "background=\"true\""},
                        {"--sleep-ms 200 " + c.arguments},
                        {"--stamp " + File("next")}}}});
    const MessageData* response = Run(Request(scenario));
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), c.status) << c.name << "\n" << log_.Dump();
    EXPECT_EQ(Text(response, "errormessage"), c.errorMessage) << c.name;
    // Nothing after the failing script runs, and the background one is gone.
    EXPECT_EQ(Read("next"), "") << c.name;
    ASSERT_GT(PidIn("background"), 1) << c.name;
    EXPECT_TRUE(WaitUntilDead(PidIn("background"))) << c.name;
  }
}

// Scripts write to the harness's own output; megabytes of it must not hold
// the run up, and what a failed script started must not outlive it.
TEST_F(ActionRunScenarioTest, AFailedScriptThatPrintedMegabytesLeavesNothingRunning) {
  // The script prints 4,000,000 bytes, starts a child that sleeps 60 s, and exits with 4.
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--child-pidfile " + File("child") + " --spawn-child-sleep 60000 --output-bytes 4000000 --exit 4"}}}});
  // Flushed first so that buffered output lands on the correct side of the swap.
  fflush(stdout);
  // The test's stdout is saved, pointed at a file for the run, then restored. The scripts write
  // into that same output.
  const int savedOutput = dup(STDOUT_FILENO);
  const int sink = open(File("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  dup2(sink, STDOUT_FILENO);
  close(sink);
  const MessageData* response = Run(Request(scenario));
  fflush(stdout);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);

  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "4") << log_.Dump();
  // All of the script's output arrived, and the run still ended.
  EXPECT_GE(Read("output").size(), 4000000u);
  // The child that the failed script started is killed too.
  EXPECT_TRUE(WaitUntilDead(PidIn("child")));
}

// A missing program fails the launch with 1001, both right after a background script and after a
// finished one. In either case the background script is killed.
TEST_F(ActionRunScenarioTest, AScriptThatCannotBeStartedFailsTheLaunchAndStopsTheOthers) {
  struct Case {
    const char* name;
    std::vector<Script> scripts;
  } cases[] = {
      {"missing script after a background one",
       {{"--pidfile " + File("background") + " --sleep-ms 60000", "background=\"true\""},
        {"", "", -1, File("no-such-script")}}},
      {"missing script after a finished one",
       {{"--pidfile " + File("background") + " --sleep-ms 60000", "background=\"true\""},
        {"--exit 0"},
        {"", "", -1, File("no-such-script")}}},
  };
  for (const Case& c : cases) {
    received_.clear();
    log_.Clear();
    std::remove(File("background").c_str());
    const MessageData* response = Run(Request(ScenarioText({{"scripts", c.scripts}})));
    ASSERT_NE(response, nullptr) << c.name;
    EXPECT_EQ(Text(response, "status"), "1001") << c.name << "\n" << log_.Dump();
    EXPECT_EQ(Text(response, "errormessage"), "Unable to launch script") << c.name;
    EXPECT_TRUE(log_.Contains("ActionRunScenario::Launch: failed to launch script no-such-script")) << c.name;
    EXPECT_TRUE(log_.Contains("ActionRunScenario::KillAll: killed background script")) << c.name;
    // It may have been killed before it could note its pid.
    if (PidIn("background") > 1) {
      EXPECT_TRUE(WaitUntilDead(PidIn("background"))) << c.name;
    }
  }
}

TEST_F(ActionRunScenarioTest, TheTimeoutKillsEveryScriptWithWhatItStarted) {
  // The timeout is 0.5 x 2 s = 1000 ms, which the StartTimeout log line confirms.
  haldrin_test::ScopedEnv multiplier("BENCHMARK_TIMEOUT_MULT", "0.5");
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--pidfile " + File("background") + " --sleep-ms 60000", "background=\"true\""},
         {"--pidfile " + File("script") + " --child-pidfile " + File("child") +
          " --spawn-child-sleep 60000 --sleep-ms 60000"}}}},
      2);
  const auto started = std::chrono::steady_clock::now();
  const MessageData* response = Run(Request(scenario));
  ASSERT_NE(response, nullptr);
  // The run lasted the full 1000 ms before the timeout ended it.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(Text(response, "status"), "3001") << log_.Dump();
  EXPECT_EQ(Text(response, "errormessage"), "Scenario exceeded timeout");
  EXPECT_TRUE(log_.Contains("ActionRunScenario::StartTimeout: scenario timeout is 1000 ms")) << log_.Dump();
  // The background script, the foreground one and the child it spawned are all killed.
  for (const char* file : {"background", "script", "child"}) {
    ASSERT_GT(PidIn(file), 1) << file;
    EXPECT_TRUE(WaitUntilDead(PidIn(file))) << file << " still runs";
  }
  EXPECT_TRUE(log_.Contains("ActionRunScenario::KillAll: killed background script"));
  EXPECT_TRUE(log_.Contains("ActionRunScenario::KillAll: killed foreground script"));
}

TEST_F(ActionRunScenarioTest, AHaltStopsTheRunningScriptAndAnswersOnce) {
  const std::string scenario = ScenarioText(
      {{"scripts",
        {{"--pidfile " + File("script") + " --child-pidfile " + File("child") +
          " --spawn-child-sleep 60000 --sleep-ms 60000"},
         {"--stamp " + File("next")}}}});
  SendToHarness(Request(scenario));
  // The halt is sent only once the child exists, so the child must be killed as well.
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return PidIn("child") > 1; }));
  SendToHarness(MessageData(INTERRUPT_HALT));
  ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SCENARIO)));
  const MessageData* response = Find(GetResponseId(REQUEST_SCENARIO));
  EXPECT_EQ(Text(response, "status"), "-1");
  EXPECT_EQ(Text(response, "errormessage"), "<absent>");
  EXPECT_TRUE(WaitUntilDead(PidIn("script")));
  EXPECT_TRUE(WaitUntilDead(PidIn("child")));
  // Once the launcher has reaped the script its end has been handled, on
  // this thread, and started nothing; nor has any timer that was due.
  const std::string scriptEntry = "/proc/" + std::to_string(PidIn("script"));
  ASSERT_TRUE(testing_support::RunLoopUntil([&] { return !std::filesystem::exists(scriptEntry); }))
      << "the script was never reaped";
  AwaitTimerTurn();
  EXPECT_EQ(CountOf(GetResponseId(REQUEST_SCENARIO)), 1);
  const std::string log = log_.Dump();
  // Only the first script's launch may appear in the log.
  size_t launches = 0;
  for (size_t at = log.find("ActionRunScenario::Launch: launched script"); at != std::string::npos;
       at = log.find("ActionRunScenario::Launch: launched script", at + 1))
    ++launches;
  EXPECT_EQ(launches, 1u) << log;
  EXPECT_EQ(Read("next"), "");
  // The harness is free for the next request.
  EXPECT_FALSE(harness_->IsBusy());
}

// The second runtime "12ms" is not an integer, so scoring fails with 1005 and a score of -1.
TEST_F(ActionRunScenarioTest, ABadScoreFailsTheSection) {
  const std::string scenario =
      ScenarioText({{"scripts", {{"--measure 1:300"}, {"--measure 2:12ms"}}}}, 30, 2, 1000);
  const MessageData* response = Run(Request(scenario));
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(Text(response, "status"), "1005") << log_.Dump();
  EXPECT_EQ(Text(response, "errormessage"), "Failed to generate score");
  EXPECT_TRUE(log_.Contains("Logger::GenerateScore: failed to convert runtime to integer"));
  EXPECT_TRUE(log_.Contains("ActionRunScenario::LaunchNextScript: Error score is <0: -1.00"));
}

}  // namespace
}  // namespace harness_testing
