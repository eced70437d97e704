/*
 * Drives a controller run against a fake harness to test what follows a failed step. The tests
 * check which error code and message reach the results, which files land in the per-minute error
 * folder, and when a screen capture is saved as error.jpg. They also check when the automation
 * file runs and when a retry from the last checkpoint is offered. Each test builds a ControllerRun
 * from a plan snippet and installs a responder per request type. It then runs to the end and
 * inspects the results, the files and the recording runner, retry offer and event sink.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/image.h>

#include "common/ErrorTable.h"
#include "common/MessageTypes.h"
#include "common/Xml2Document.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "tests/controller/RunFixture.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/RunLoop.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using controller_test::ControllerRun;
using controller_test::FakeHarness;
using testing_support::RunLoopUntil;

// The fixed clock's minute.
const char kErrorFolder[] = "Errors/2012-03-04 05.06";

std::string ErrorFile(ControllerRun& run, const std::string& name) {
  // GetResultsDir is joined to the folder name directly, so it must end with a separator. The path
  // is returned as UTF-8 for the std stream helpers.
  return std::string((run.State().GetResultsDir() + kErrorFolder + "/" + name).utf8_str());
}

bool Exists(const std::string& path) { return wxFileExists(wxString::FromUTF8(path)); }

std::string ReadAll(const std::string& path) {
  // Reads in binary mode so CRLF line ends stay as written, which the applog comparison relies on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

MessageData CaptureAnswer(const MessageData& request, const wxImage& image) {
  // An invalid wxImage, or one that fails to convert, still yields a success answer but without
  // the "image" element; the save-failure test relies on that.
  MessageData answer = FakeHarness::Success(request);
  Xml2Document document;
  if (image.IsOk() && document.FromImage(image, false)) answer.SetXml("image", document);
  return answer;
}

wxImage SmallPicture() {
  // A solid 40 by 30 picture; its size is checked again after the controller saves it and it is
  // reloaded as JPEG.
  wxImage image(40, 30);
  image.SetRGB(wxRect(0, 0, 40, 30), 200, 30, 30);
  return image;
}

// One class of error: the plan step to run, how the fake harness answers it, and what the run must
// record.
struct ClassCase {
  const char* name;
  const char* measure;
  long status;  // the failed step's status; 0: the step itself is refused
  const char* harnessText;
  // Code expected in the results; a null expectedText means the error table's message for this
  // code.
  int expectedCode;
  const char* expectedText;
  bool capture;  // requested, saved and followed by the batch file
};

TEST(ErrorStateTest, EachClassOfErrorIsDocumentedItsOwnWay) {
  // A refused step records the controller's invalid-message code. A missing status (-1) or a code
  // below 1000 is reported as unknown with its number. Codes 1001 and 3001 keep the harness text
  // and fall back to the error table when it is empty. Only the last three rows capture a picture
  // and run the batch file.
  const std::vector<ClassCase> cases = {
      {"controller error of a step", "<sleep/>", 0, "", ERROR_INVALID_MESSAGE_ID, nullptr, false},
      {"answer without status", "<prefetchfolder/>", -1, "", -1, "ErrorState::Enter: unknown error code (-1)",
       false},
      {"script code below 1000", "<prefetchfolder/>", 77, "", 77, "ErrorState::Enter: unknown error code (77)",
       false},
      {"harness error with its text", "<prefetchfolder/>", 1001, "could not launch", 1001, "could not launch",
       true},
      {"harness error without text", "<prefetchfolder/>", 1001, "", 1001, nullptr, true},
      {"script error without retries", "<prefetchfolder/>", 3001, "timed out", 3001, "timed out", true},
  };
  for (const auto& row : cases) {
    ControllerRun run(row.measure);
    // Seeded so the test can check that the application log is copied unchanged, CRLF included,
    // into the error folder.
    ASSERT_TRUE(run.folder.WriteFile("bin/applog.txt", "earlier lines\r\n"));
    // A shell script under the default batch name; whether it runs is read back from the recording
    // runner.
    ASSERT_TRUE(run.folder.WriteFile("Automation/ProcessError.bat", "#!/bin/sh\nexit 0\n"));
    // Set-options requests always succeed so the run reaches the measure step. Status 0 makes
    // every request succeed, so the failure comes from the controller refusing the step. Status -1
    // sends a bare response with no status.
    run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
      if (request.GetType() == REQUEST_SCREEN_CAPTURE) return CaptureAnswer(request, SmallPicture());
      if (request.GetType() == REQUEST_SET_OPTIONS || row.status == 0) return FakeHarness::Success(request);
      if (row.status == -1) return MessageData(GetResponseId(request.GetType()));
      return FakeHarness::Failure(request, row.status, row.harnessText);
    });
    ASSERT_TRUE(run.Start()) << row.name;
    ASSERT_TRUE(run.RunToEnd()) << row.name;

    const wxString text = row.expectedText != nullptr ? wxString(row.expectedText)
                                                      : ErrorTable().GetMessage(row.expectedCode);
    EXPECT_EQ(run.Results().GetErrorCode(), row.expectedCode) << row.name;
    EXPECT_EQ(run.Results().GetErrorMessage(), text) << row.name;
    EXPECT_EQ(ReadAll(ErrorFile(run, "applog.txt")), "earlier lines\r\n")
        << row.name;
    EXPECT_EQ(run.harness.Count(REQUEST_SCREEN_CAPTURE), row.capture ? 1 : 0) << row.name;
    EXPECT_EQ(Exists(ErrorFile(run, "error.jpg")), row.capture) << row.name;
    // A program runs exactly when a capture was taken, and that program is the batch file in
    // Automation.
    EXPECT_EQ(run.Runner().programs.size(), row.capture ? 1u : 0u) << row.name;
    if (row.capture) {
      EXPECT_EQ(run.Runner().programs[0], run.folder.PathText() + "/Automation/ProcessError.bat") << row.name;
      wxImage saved;
      EXPECT_TRUE(saved.LoadFile(wxString::FromUTF8(ErrorFile(run, "error.jpg")), wxBITMAP_TYPE_JPEG))
          << row.name;
      EXPECT_EQ(saved.GetSize(), wxSize(40, 30)) << row.name;
    }
    EXPECT_TRUE(run.retries->titles.empty()) << row.name << ": no retry offer";
    EXPECT_EQ(run.sink.doneEvents, 1) << row.name;
    // The results file on disk must carry the code too, not only the results in memory.
    EXPECT_NE(run.ResultsText().find("<errorcode>" + std::to_string(row.expectedCode) + "</errorcode>"),
              std::string::npos)
        << row.name;
  }
}

TEST(ErrorStateTest, CaptureThatCannotBeSavedOrIsNotAnsweredStillEndsAsAFailure) {
  struct Case {
    const char* name;
    bool withImage;
    bool otherAnswer;  // a record that answers another request
    bool lostConnection;
  };
  const std::vector<Case> cases = {{"answer without image", false, false, false},
                                   {"unexpected answer", false, true, false},
                                   {"connection lost while waiting", false, false, true}};
  for (const auto& row : cases) {
    ControllerRun run("<prefetchfolder/>");
    testing_support::CapturingLog log;
    run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
      if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
      // Every request other than set-options and the capture fails with 1009, so the run enters
      // the error state and asks for a capture.
      if (request.GetType() != REQUEST_SCREEN_CAPTURE) return FakeHarness::Failure(request, 1009, "integrity");
      if (row.lostConnection) {
        // Drops the connection from inside the responder and sends nothing, so the wait for the
        // capture ends by disconnection.
        run.harness.End().Disconnect(0);
        return std::nullopt;
      }
      // Answers with a success for a checkpoint request instead of the capture.
      if (row.otherAnswer) return FakeHarness::Success(MessageData(REQUEST_CHECKPOINT));
      // withImage is false in every row, so this sends a capture answer that carries no image.
      return CaptureAnswer(request, row.withImage ? SmallPicture() : wxImage());
    });
    ASSERT_TRUE(run.Start()) << row.name;
    ASSERT_TRUE(run.RunToEnd()) << row.name;
    EXPECT_EQ(run.controller->GetStateId(), STATE_DONE) << row.name;
    EXPECT_EQ(run.Results().GetErrorCode(), 1009) << row.name;
    EXPECT_EQ(run.Results().GetErrorMessage(), "integrity") << row.name;
    // Neither the picture nor a leftover .part file may remain in any of these cases.
    EXPECT_FALSE(Exists(ErrorFile(run, "error.jpg"))) << row.name;
    EXPECT_FALSE(Exists(ErrorFile(run, "error.jpg.part"))) << row.name;
    // The save-failure line is expected only when a capture answer arrived without an image.
    if (!row.otherAnswer && !row.lostConnection) {
      EXPECT_TRUE(log.Contains("ErrorState::ProcessMessage: failed to save error image")) << row.name;
    }
    EXPECT_EQ(run.sink.doneEvents, 1) << row.name;
  }
}

// Follows a checkpoint or a prefetch step so the plan has a scenario for the responder to fail.
const char kScenarioStep[] = "<scenario section=\"scripts\">%BENCHMARK_DIR%/Scenarios/Alpha.xml</scenario>";

// Fails the scenario with a script error until `failures` of its answers have
// failed, answers everything else (the capture with a picture).
FakeHarness::Responder FailingScenario(ControllerRun& run, int failures) {
  // run is captured by reference, so the responder must not outlive it. harness.Count includes the
  // request being answered, so with failures 1 the first scenario request fails and the second
  // succeeds.
  return [&run, failures](const MessageData& request) -> std::optional<MessageData> {
    if (request.GetType() == REQUEST_SCREEN_CAPTURE) return CaptureAnswer(request, SmallPicture());
    if (request.GetType() == REQUEST_SCENARIO && run.harness.Count(REQUEST_SCENARIO) <= failures)
      return FakeHarness::Failure(request, 3001, "Scenario Alpha timed out");
    return FakeHarness::Success(request);
  };
}

// answers are what the fake offer returns, one per offer shown; offers and scenarioRequests are
// the counts expected at the end.
struct RetryCase {
  const char* name;
  int retryCount;
  bool checkpoint;
  std::vector<int> answers;
  int failures;  // scenario answers that fail before one succeeds
  int expectedCode;
  const char* expectedText;
  size_t offers;
  int scenarioRequests;
};

TEST(ErrorStateTest, ScriptErrorsAreOfferedARetryFromTheLastCheckpoint) {
  // With a retry maximum of 5, a preset count of 5 leaves no retry and no offer, and a plan
  // without a checkpoint gets no offer either. Abort turns the result into the user-cancelled
  // code, while cancel keeps the script error. In the last row the retried scenario fails again,
  // so a second offer opens and its cancel ends the run.
  const std::vector<RetryCase> cases = {
      {"retry, then success", 0, true, {DIALOG_RESULT_RETRY}, 1, 0, "", 1, 2},
      {"no retries left", 5, true, {}, 1, 3001, "Scenario Alpha timed out", 0, 1},
      {"cancel", 0, true, {DIALOG_RESULT_CANCEL}, 1, 3001, "Scenario Alpha timed out", 1, 1},
      {"abort while offered", 0, true, {DIALOG_RESULT_ABORT}, 1, ERROR_USER_CANCELLED,
       "The benchmark run was cancelled by the user", 1, 1},
      {"no checkpoint to return to: no offer", 0, false, {}, 1, 3001, "Scenario Alpha timed out", 0, 1},
      {"retry, then cancel", 0, true, {DIALOG_RESULT_RETRY, DIALOG_RESULT_CANCEL}, 2, 3001,
       "Scenario Alpha timed out", 2, 2},
  };
  for (const auto& row : cases) {
    ControllerRun run(std::string(row.checkpoint ? "<checkpoint/>" : "<prefetchfolder/>") + kScenarioStep);
    run.WriteScenario("Alpha");
    testing_support::CapturingLog log;
    run.State().SetRetryMax(5);
    // Each offer must show this value as its seconds.
    run.State().SetRetryWait(120);
    run.State().SetScriptCount(7);
    run.State().SetRebootScriptCount(3);
    run.retries->answers = row.answers;
    // The count of retries already spent, as a resumed run past its
    // checkpoint holds it: the checkpoint itself starts the count again.
    run.harness.SetResponder([&run, &row, failing = FailingScenario(run, row.failures)](const MessageData& request) {
      if (request.GetType() == REQUEST_SCENARIO && run.harness.Count(REQUEST_SCENARIO) == 1)
        run.State().SetRetryCount(row.retryCount);
      return failing(request);
    });
    ASSERT_TRUE(run.Start()) << row.name;
    ASSERT_TRUE(run.RunToEnd()) << row.name;

    EXPECT_EQ(run.State().GetErrorCode(), row.expectedCode) << row.name;
    EXPECT_EQ(run.Results().GetErrorCode(), row.expectedCode) << row.name;
    EXPECT_EQ(run.Results().GetErrorMessage(), row.expectedText) << row.name;
    ASSERT_EQ(run.retries->titles.size(), row.offers) << row.name;
    for (size_t i = 0; i < row.offers; ++i) {
      EXPECT_EQ(run.retries->titles[i], "Vantora 2012") << row.name;
      EXPECT_EQ(run.retries->messages[i], "Scenario Alpha timed out") << row.name;
      EXPECT_EQ(run.retries->seconds[i], 120) << row.name;
    }
    EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), row.scenarioRequests) << row.name;
    EXPECT_EQ(run.sink.doneEvents, 1) << row.name;
    // A retry happens only when the first answer is Retry and a checkpoint exists. It raises the
    // count by one and leaves a copy of the state file, with retrycount 1, in the error folder.
    const bool retried = !row.answers.empty() && row.answers[0] == DIALOG_RESULT_RETRY && row.checkpoint;
    EXPECT_EQ(run.State().GetRetryCount(), row.retryCount + (retried ? 1 : 0)) << row.name;
    EXPECT_EQ(Exists(ErrorFile(run, "ctrstate.xml")), retried) << row.name;
    if (retried) {
      // After a retry the results hold one entry when the retried scenario succeeded and none when
      // it failed again.
      EXPECT_EQ(run.Results().GetResults().size(), row.expectedCode == 0 ? 1u : 0u) << row.name;
      EXPECT_NE(ReadAll(ErrorFile(run, "ctrstate.xml")).find("<retrycount>1</retrycount>"),
                std::string::npos)
          << row.name;
    }
    if (row.failures == 2) {
      // The second error of the minute gets a folder of its own; the first
      // keeps the state copy of its retry.
      EXPECT_TRUE(wxDirExists(wxString::FromUTF8(ErrorFile(run, "../2012-03-04 05.06-2")))) << row.name;
      EXPECT_FALSE(Exists(ErrorFile(run, "../2012-03-04 05.06-2/ctrstate.xml"))) << row.name;
    }
  }
}

TEST(ErrorStateTest, RetryStartsAgainWithTheScriptCountOfTheCheckpoint) {
  ControllerRun run(std::string("<checkpoint/>") + kScenarioStep);
  // The second argument is passed to the scenario writer; the counts checked below come from the
  // requests, not from it.
  run.WriteScenario("Alpha", 4);
  run.State().SetRetryMax(1);
  // 2 is the script count the retry is expected to send below.
  run.State().SetRebootScriptCount(2);
  run.retries->answers = {DIALOG_RESULT_RETRY};
  std::vector<long> sentCounts;
  auto failing = FailingScenario(run, 1);
  run.harness.SetResponder([&](const MessageData& request) {
    long count = -1;
    // Records the scriptcount field of each scenario request; a request without it adds nothing.
    if (request.GetType() == REQUEST_SCENARIO && request.GetLong("scriptcount", count)) sentCounts.push_back(count);
    return failing(request);
  });
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.State().GetErrorCode(), 0);
  // The first try counted from 0; the retry from the count saved at the checkpoint.
  EXPECT_EQ(sentCounts, (std::vector<long>{0, 2}));
  EXPECT_EQ(run.State().GetMeasureItemIndex(), 1);
}

TEST(ErrorStateTest, UserStopWhileTheOfferIsOpenEndsItAsCancelled) {
  ControllerRun run(std::string("<checkpoint/>") + kScenarioStep);
  run.WriteScenario("Alpha");
  run.State().SetRetryMax(5);
  run.retries->answers = {DIALOG_RESULT_RETRY};  // never reached: the stop ends the offer first
  // Called by the fake while the offer is shown. Abort must succeed there, and the run must then
  // send one halt interrupt and close the offer.
  run.retries->whileShown = [&] { EXPECT_TRUE(run.controller->Abort()); };
  run.harness.SetResponder(FailingScenario(run, 1));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  EXPECT_EQ(run.retries->ended, 1);
  EXPECT_EQ(run.harness.Count(INTERRUPT_HALT), 1);
  EXPECT_EQ(run.Results().GetErrorCode(), ERROR_USER_CANCELLED);
  EXPECT_EQ(run.Results().GetErrorMessage(), "The benchmark run was cancelled by the user");
  // The scenario is never sent again.
  EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), 1);
}

TEST(ErrorStateTest, ConnectionLostWhileTheOfferIsOpenEndsTheRunOnce) {
  ControllerRun run(std::string("<checkpoint/>") + kScenarioStep);
  run.WriteScenario("Alpha");
  run.State().SetRetryMax(5);
  // The offer answers Retry after the run has already ended meanwhile.
  run.retries->answers = {DIALOG_RESULT_RETRY};
  // Disconnects and spins the event loop until the controller is done, all inside the offer, so
  // the Retry answer arrives after the run has ended.
  run.retries->whileShown = [&] {
    run.harness.End().Disconnect(0);
    RunLoopUntil([&] { return run.controller->GetStateId() == STATE_DONE; });
  };
  run.harness.SetResponder(FailingScenario(run, 1));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  // Drains what is queued after the offer returns, so any late reaction to Retry would show in the
  // counts below.
  testing_support::DrainEvents();
  EXPECT_EQ(run.controller->GetStateId(), STATE_DONE);
  EXPECT_EQ(run.retries->ended, 1) << "leaving the state ends the offer";
  EXPECT_EQ(run.sink.doneEvents, 1);
  // STATE_DONE is entered once; the late Retry neither restarts the scenario nor raises the retry
  // count.
  EXPECT_EQ(std::count(run.sink.states.begin(), run.sink.states.end(), STATE_DONE), 1);
  EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), 1);
  EXPECT_EQ(run.State().GetRetryCount(), 0);
  EXPECT_EQ(run.Results().GetErrorCode(), 3001);
  EXPECT_EQ(run.Results().GetErrorMessage(), "Scenario Alpha timed out");
  EXPECT_NE(run.ResultsText().find("<errorcode>3001</errorcode>"), std::string::npos);
}

// The program must end while the offer is open (a shutdown): the offer
// ends and the controller acts on nothing after it: no retry, no end of the
// run, nothing saved over the state file that the next start resumes from.
TEST(ErrorStateTest, SuspendWhileTheOfferIsOpenEndsItAndActsOnNothing) {
  ControllerRun run(std::string("<checkpoint/>") + kScenarioStep);
  run.WriteScenario("Alpha");
  run.State().SetRetryMax(5);
  run.retries->answers = {DIALOG_RESULT_RETRY};  // never reached: the suspension ends the offer first
  std::string stateWhileShown;
  run.retries->whileShown = [&] {
    // Snapshot taken before suspending, compared at the end to show that nothing overwrote the
    // state file.
    stateWhileShown = run.StateFileText();
    run.controller->Suspend();
  };
  run.harness.SetResponder(FailingScenario(run, 1));
  ASSERT_TRUE(run.Start());
  // RunToEnd is not used because a suspended run does not reach the end; the test waits for the
  // offer to close instead.
  ASSERT_TRUE(RunLoopUntil([&] { return run.retries->ended == 1; }));
  testing_support::DrainEvents();
  // GetStateId returns 0 once suspended. The sink saw the running state once, so no retry started.
  EXPECT_EQ(run.controller->GetStateId(), 0u);
  EXPECT_EQ(run.sink.doneEvents, 0);
  EXPECT_EQ(std::count(run.sink.states.begin(), run.sink.states.end(), STATE_DONE), 0);
  EXPECT_EQ(std::count(run.sink.states.begin(), run.sink.states.end(), STATE_RUNNING), 1) << "no retry";
  EXPECT_EQ(run.harness.Count(REQUEST_SCENARIO), 1);
  EXPECT_EQ(run.StateFileText(), stateWhileShown);
}

TEST(ErrorStateTest, SecondCaptureAnswerWhileTheOfferIsOpenOpensNoOtherOffer) {
  ControllerRun run(std::string("<checkpoint/>") + kScenarioStep);
  run.WriteScenario("Alpha");
  run.State().SetRetryMax(5);
  run.retries->answers = {DIALOG_RESULT_CANCEL, DIALOG_RESULT_CANCEL};
  run.retries->whileShown = [&] {
    // Sends an extra capture answer straight to the controller while the offer is open. It then
    // drains events so the answer is handled before the offer returns.
    run.harness.SendToController(CaptureAnswer(MessageData(REQUEST_SCREEN_CAPTURE), SmallPicture()));
    testing_support::DrainEvents();
  };
  run.harness.SetResponder(FailingScenario(run, 1));
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.RunToEnd());
  // Only one offer is shown, although two Cancel answers were queued for the fake.
  EXPECT_EQ(run.retries->titles.size(), 1u);
  EXPECT_EQ(run.Runner().programs.size(), 0u) << "no batch file in this folder";
  EXPECT_EQ(run.Results().GetErrorCode(), 3001);
  EXPECT_EQ(run.sink.doneEvents, 1);
}

TEST(ErrorStateTest, EnteredWithoutACodeTheRunStillEndsAsAFailure) {
  ControllerRun run("<checkpoint/>");
  ASSERT_TRUE(run.controller->Initialize());
  // Forces the error transition right after Initialize with no error code set, instead of starting
  // a run.
  run.controller->Transition(TRANSITION_ERROR);
  testing_support::DrainEvents();
  EXPECT_EQ(run.controller->GetStateId(), STATE_DONE);
  // The run falls back to the controller's unknown-error code and its table text.
  EXPECT_EQ(run.Results().GetErrorCode(), ERROR_CONTROLLER_UNKNOWN);
  EXPECT_EQ(run.Results().GetErrorMessage(), "Unknown Controller Error");
  EXPECT_EQ(run.sink.doneEvents, 1);
}

TEST(ErrorStateTest, BatchFileRunsFromAnArgumentVectorAndItsExitCodeComesBack) {
  testing_support::TempBenchmarkDir folder;
  // A blank in the path would split a shell command line.
  const std::string script = "Automation dir/Process Error.bat";
  // The script writes its argument count to ran.txt in the folder named by BENCHMARK_DIR and exits
  // with 3, so both the argument vector and the exit status can be checked.
  ASSERT_TRUE(folder.WriteFile(script, "#!/bin/sh\necho \"$#\" > \"$BENCHMARK_DIR/ran.txt\"\nexit 3\n"));
  // The runner starts the file itself, so it needs the execute bit.
  ASSERT_EQ(chmod(folder.File(script).c_str(), 0755), 0);
  // Uses the process runner from the default services, not the recording fake.
  ControllerServices services = ControllerServices::Defaults();
  EXPECT_EQ(services.processRunner->Run(wxString::FromUTF8(folder.File(script))), 3);
  EXPECT_EQ(folder.ReadFile("ran.txt"), "0\n") << "run without arguments";
  // A file that does not exist gives -1 instead of an exit code.
  EXPECT_EQ(services.processRunner->Run(wxString::FromUTF8(folder.File("missing"))), -1);
}

// The batch file that runs on a harness or script error is the one the signed
// plan names, and only inside the benchmark folder: a replaced file at the
// old fixed place runs no more, and a plan that names none runs none.
TEST(ErrorStateTest, OnlyTheAutomationFileThePlanNamesRunsAndOnlyInsideTheBenchmarkFolder) {
  testing_support::TempBenchmarkDir outside;
  ASSERT_TRUE(outside.WriteFile("evil.sh", "#!/bin/sh\n"));
  struct Case {
    const char* name;
    std::string automation;  // as the plan writes it
    std::string expectedRun;  // relative to BENCHMARK_DIR; "" for none
    bool refused;
  };
  // Only the plan's Automation entry counts; ProcessError.bat is written in every run but never
  // expected to run. Blanks and line breaks around the entry are trimmed. A named file that is
  // missing runs nothing and is not logged as outside. An absolute path outside, a path that
  // climbs out with "..", and a link inside that points outside are each refused with the log
  // line.
  const std::vector<Case> cases = {
      {"named in the plan", "%BENCHMARK_DIR%/Automation/OnError.sh", "Automation/OnError.sh", false},
      {"with blanks around it", "\n  %BENCHMARK_DIR%/Automation/OnError.sh \n", "Automation/OnError.sh", false},
      {"none named", "", "", false},
      {"named file missing", "%BENCHMARK_DIR%/Automation/Missing.sh", "", false},
      {"outside the benchmark folder", outside.File("evil.sh"), "", true},
      {"parent steps out of it", "%BENCHMARK_DIR%/../" +
                                     std::filesystem::path(outside.Path()).filename().string() + "/evil.sh",
       "", true},
      {"a link to a file outside", "%BENCHMARK_DIR%/Automation/Linked.sh", "", true},
  };
  for (const auto& row : cases) {
    // The fourth argument is the plan's Automation entry exactly as the plan writes it.
    ControllerRun run("<prefetchfolder/>", 1, true, row.automation);
    ASSERT_TRUE(run.folder.WriteFile("Automation/ProcessError.bat", "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(run.folder.WriteFile("Automation/OnError.sh", "#!/bin/sh\nexit 0\n"));
    // Created in every run so the link case has a target outside the folder; the other rows do not
    // name it.
    std::filesystem::create_symlink(outside.File("evil.sh"), run.folder.File("Automation/Linked.sh"));
    testing_support::CapturingLog log;
    run.harness.SetResponder([&](const MessageData& request) -> std::optional<MessageData> {
      if (request.GetType() == REQUEST_SCREEN_CAPTURE) return CaptureAnswer(request, SmallPicture());
      if (request.GetType() == REQUEST_SET_OPTIONS) return FakeHarness::Success(request);
      return FakeHarness::Failure(request, 1009, "hash mismatch");
    });
    ASSERT_TRUE(run.Start()) << row.name;
    ASSERT_TRUE(run.RunToEnd()) << row.name;
    EXPECT_EQ(run.Results().GetErrorCode(), 1009) << row.name;
    if (row.expectedRun.empty()) {
      EXPECT_TRUE(run.Runner().programs.empty()) << row.name;
    } else {
      ASSERT_EQ(run.Runner().programs.size(), 1u) << row.name;
      // The runner receives an absolute path under the benchmark folder, with %BENCHMARK_DIR%
      // resolved and the surrounding blanks gone.
      EXPECT_EQ(run.Runner().programs[0], run.folder.PathText() + "/" + wxString::FromUTF8(row.expectedRun))
          << row.name;
    }
    EXPECT_EQ(log.Contains("does not lie inside BENCHMARK_DIR; it is not run"), row.refused)
        << row.name << "\n" << log.Dump();
  }
}

}  // namespace
