#pragma once

// The run both controller benchmarks measure: a plan of 50 checkpoint and 50
// settings steps and 10 one-script scenarios per iteration after a system
// description of about 1 MB, and an in-process harness that answers every
// request at once, noting when requests arrive and answers leave.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/filename.h>

#include "common/LocalMessage.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/Controller.h"
#include "controller/ControllerIds.h"
#include "controller/ControllerState.h"

namespace controller_bench {

using Clock = std::chrono::steady_clock;

inline double ThreadCpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string Plan() {
  std::string iteration;
  for (int i = 0; i < 10; ++i) {
    iteration += "<scenario section=\"scripts\">%BENCHMARK_DIR%/Scenarios/S" + std::to_string(i) +
                 ".xml</scenario>";
    for (int c = 0; c < 5; ++c) iteration += "<checkpoint/><verifysettings/>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><aggregation><name>bench</name><version>1</version>"
         "<automation/><groups/><measure><systeminfo/><iteration>" +
         iteration + "</iteration></measure></aggregation>";
}

inline std::string Scenario(int i) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scenario><name>S" + std::to_string(i) +
         "</name><version>1.0</version><timeout>60</timeout><miniters>1</miniters><opcount>1</opcount>"
         "<calibration>100</calibration><initialize/><scripts><script>/bin/true</script></scripts>"
         "<verify/></scenario>";
}

inline wxString SystemDescription() {
  wxString items;
  for (int i = 0; items.length() < 1024 * 1024; ++i)
    items += wxString::Format("<item Property=\"Property %d\" Value=\"value of property number %d\"/>", i, i);
  return "<sysinfo><report Title=\"bench\"><page Title=\"Video\">" + items +
         "</page></report><additional/></sysinfo>";
}

// Answers every request at once and notes when requests arrive and answers
// leave.
class InstantHarness : public wxEvtHandler {
 public:
  InstantHarness() : end_(std::make_unique<LocalMessage>(this, HARNESS_CHANNEL_ID, nullptr)), sysinfo_(SystemDescription()) {
    Bind(wxEVT_SOCKET, &InstantHarness::OnSocket, this, HARNESS_CHANNEL_ID);
  }
  std::unique_ptr<LocalMessage> MakeControllerEnd(wxEvtHandler* owner) {
    auto end = std::make_unique<LocalMessage>(owner, CONTROLLER_CHANNEL_ID, end_.get());
    end_->Connect();
    return end;
  }
  std::vector<Clock::time_point> arrived;
  std::vector<Clock::time_point> answered;
  std::vector<uint32_t> types;
  std::vector<double> arrivedCpu;
  std::vector<double> answeredCpu;

 private:
  void OnSocket(wxSocketEvent& event) {
    MessageData request;
    if (event.GetSocketEvent() != wxSOCKET_INPUT || !end_->Receive(request, 0)) return;
    arrived.push_back(Clock::now());
    types.push_back(request.GetType());
    arrivedCpu.push_back(ThreadCpu());
    MessageData answer(GetResponseId(request.GetType()));
    answer.SetLong("status", 0);
    if (request.GetType() == REQUEST_SYSTEM_INFO) answer.SetString("doc", sysinfo_);
    if (request.GetType() == REQUEST_SCENARIO) {
      wxString document;
      request.GetString("scenario", document);
      answer.SetString("name", document.AfterFirst('>').AfterFirst('>').BeforeFirst('<'));
      answer.SetString("version", "1.0");
      answer.SetDouble("score", 100.0);
    }
    answered.push_back(Clock::now());
    answeredCpu.push_back(ThreadCpu());
    end_->Send(answer, true, 0);
  }

  std::unique_ptr<LocalMessage> end_;
  wxString sysinfo_;
};

// A fresh temporary benchmark folder named from `pattern` (ending in
// "XXXXXX") holding the plan and its scenarios, made BENCHMARK_DIR; empty
// when it cannot be made.
inline std::filesystem::path MakeBenchmarkFolder(std::string pattern) {
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path root(pattern);
  setenv("BENCHMARK_DIR", pattern.c_str(), 1);
  WriteText(root / "Config/Vantora2012.agt", Plan());
  for (int i = 0; i < 10; ++i) WriteText(root / ("Scenarios/S" + std::to_string(i) + ".xml"), Scenario(i));
  std::filesystem::create_directories(root / "bin");
  return root;
}

// Runs the whole plan, three iterations in debug mode, through a fresh
// controller against `harness` until the controller is done. An event loop
// must be active.
inline void RunThePlan(InstantHarness& harness) {
  wxEvtHandler sink;
  Controller controller(&sink);
  Aggregation& plan = *controller.GetAggregation();
  plan.Read(ExpandPath("%BENCHMARK_DIR%/Config/Vantora2012.agt"), false);
  plan.ResetCursor();
  plan.SetIterationCount(3);
  plan.SetCurrentIteration(1);
  ControllerState& run = *controller.GetControllerState();
  run.SetProjectName("Bench");
  run.SetIteration(3);
  run.SetDebug(true);
  run.SetFirstRun(true);
  run.SetTotalScripts(30);
  run.SetResultsFileName(wxFileName(run.GetResultsDir() + "Bench.fdr"));
  controller.SetConnection(harness.MakeControllerEnd(&controller));
  controller.Initialize();
  controller.Run();
  while (controller.GetStateId() != STATE_DONE && wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
  if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
}

}  // namespace controller_bench
