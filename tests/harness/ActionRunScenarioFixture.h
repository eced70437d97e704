#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/ProcessLauncher.h"
#include "platform/SteadyClock.h"
#include "platform/fake/FakeSteadyClock.h"
#include "tests/haldrin/HaldrinStoreFolder.h"
#include "tests/harness/HarnessFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProcessProbe.h"

namespace harness_testing {

using testing_support::IsAlive;

// One script element of a scenario section.
struct Script {
  std::string arguments;        // fake_workload's options
  std::string attributes = "";  // e.g. background="true"
  int idle = -1;                // an idle element after it when >= 0
  std::string program = VANTORA_FAKE_WORKLOAD;
};

// A harness whose scenario requests run real fake_workload processes through
// the real launcher; the scripts record through the real haldrin-log into a
// store below the test's benchmark folder, which the harness reads back
// through the real logging library. A sentinel process, started first, must
// survive every kill the harness makes.
class ActionRunScenarioFixture : public HarnessFixture {
 protected:
  ActionRunScenarioFixture() : launcherGuard_(launcher_) {
    sentinel_.Start({{VANTORA_FAKE_WORKLOAD, "--sleep-ms", "600000"}, {}, {}});
  }

  ~ActionRunScenarioFixture() override {
    // A run a failed test left behind is halted while the launcher and the
    // clocks it uses still exist.
    harness_.reset();
    EXPECT_TRUE(IsAlive(sentinel_.Pid())) << "the sentinel process was killed";
    sentinel_.Kill();
  }

  void SetUp() override {
    ASSERT_GT(sentinel_.Pid(), 1);
    MessageData settings(REQUEST_SET_OPTIONS);
    settings.SetBool("debug", debug_);
    settings.SetBool("verbose", true);
    SendToHarness(settings);
    ASSERT_TRUE(WaitForRecord(GetResponseId(REQUEST_SET_OPTIONS)));
  }

  // The steady clock the action reads; the real one unless a test installs
  // the fake.
  void UseFakeClock() { clockGuard_ = std::make_unique<platform::ScopedPlatform<platform::ISteadyClock>>(fakeClock_); }

  static std::string ScenarioText(const std::map<std::string, std::vector<Script>>& sections, int timeoutSeconds = 30,
                                  int opCount = 0, int calibration = 1000) {
    std::string text = "<?xml version=\"1.0\"?>\n<scenario><name>Fake Scenario</name><version>1.2</version>";
    text += "<timeout>" + std::to_string(timeoutSeconds) + "</timeout><miniters>1</miniters>";
    text += "<opcount>" + std::to_string(opCount) + "</opcount>";
    text += "<calibration>" + std::to_string(calibration) + "</calibration>";
    for (const auto& [section, scripts] : sections) {
      text += "<" + section + ">";
      for (const Script& script : scripts) {
        text += "<script " + script.attributes + ">\"" + script.program + "\" " + script.arguments + "</script>";
        if (script.idle >= 0) text += "<idle time=\"" + std::to_string(script.idle) + "\"/>";
      }
      text += "</" + section + ">";
    }
    return text + "</scenario>\n";
  }

  MessageData Request(const std::string& scenario, const std::string& section = "scripts", long scriptCount = 0,
                      long totalScripts = 10) {
    MessageData request(REQUEST_SCENARIO);
    request.SetString("scenario", wxString::FromUTF8(scenario));
    request.SetString("section", wxString::FromUTF8(section));
    request.SetLong("scriptcount", scriptCount);
    request.SetLong("totalscripts", totalScripts);
    request.SetDouble("idlemult", 1.0);
    request.SetString("wirelessipaddress", "127.0.0.1");
    return request;
  }

  // Sends the request and waits for its answer.
  const MessageData* Run(const MessageData& request, int timeoutMs = 20000) {
    SendToHarness(request);
    if (!WaitForRecord(GetResponseId(REQUEST_SCENARIO), timeoutMs)) return nullptr;
    return Find(GetResponseId(REQUEST_SCENARIO));
  }

  std::string File(const std::string& name) const { return benchmarkDir_.File(name); }
  std::string Read(const std::string& name) const { return benchmarkDir_.ReadFile(name); }
  long PidIn(const std::string& name) const { return std::atol(Read(name).c_str()); }
  // The steady-clock milliseconds fake_workload stamped as "start" or "end".
  long long Stamp(const std::string& name, const std::string& kind) const {
    const std::string text = Read(name);
    const size_t at = text.find(kind + " ");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + kind.size() + 1);
  }
  bool WaitUntilDead(long pid) {
    return testing_support::RunLoopUntil([pid] { return !IsAlive(pid); }, std::chrono::seconds(10));
  }
  // The values of `key` that status updates to the controller carried, in
  // order.
  std::vector<std::string> StatusTexts(const std::string& key) const {
    std::vector<std::string> texts;
    for (const MessageData& record : received_) {
      bool valid = false;
      if (record.GetType() == MESSAGE_TYPE_STATUS && record.GetBool(wxString::FromUTF8(key + "Valid"), valid) &&
          valid)
        texts.push_back(Text(&record, key.c_str()));
    }
    return texts;
  }

  bool debug_ = true;
  haldrin_test::ScopedEnv haldrinDir_{"HALDRIN_DIR", nullptr};
  haldrin_test::ScopedEnv haldrinLog_{"VANTORA_HALDRIN_LOG", HALDRIN_LOG_PATH};
  haldrin_test::ScopedEnv timeoutMultiplier_{"BENCHMARK_TIMEOUT_MULT", nullptr};
  platform::ProcessLauncher launcher_;
  platform::SteadyClock clock_;
  platform::FakeSteadyClock fakeClock_;
  platform::ScopedPlatform<platform::IProcessLauncher> launcherGuard_;
  platform::ScopedPlatform<platform::ISteadyClock> realClockGuard_{clock_};
  std::unique_ptr<platform::ScopedPlatform<platform::ISteadyClock>> clockGuard_;
  testing_support::ChildProgram sentinel_;
};

}  // namespace harness_testing
