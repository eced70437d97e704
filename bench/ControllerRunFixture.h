#pragma once

// The run the controller benchmarks measure: per iteration 10 one-script
// scenarios, each followed by checkpoint and settings steps, after this
// machine's own system description, and an in-process harness that answers every
// request at once, under the scenario's own name, noting when requests
// arrive and answers leave. The harness is reached through the in-process
// channel or, as a remote harness is, over TCP on loopback.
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
#include <wx/evtloop.h>
#include <wx/filename.h>

#include "bench/MachineDescription.h"
#include "common/ClientMessage.h"
#include "common/LocalMessage.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/ServerMessage.h"
#include "common/StatusEvent.h"
#include "common/StatusEventRecord.h"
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

constexpr int kScenariosPerIteration = 10;

inline std::string Plan(int stepPairsPerScenario) {
  std::string iteration;
  for (int i = 0; i < kScenariosPerIteration; ++i) {
    iteration += "<scenario section=\"scripts\">%BENCHMARK_DIR%/Scenarios/S" + std::to_string(i) +
                 ".xml</scenario>";
    for (int c = 0; c < stepPairsPerScenario; ++c) iteration += "<checkpoint/><verifysettings/>";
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

// What the system-description step answers on this machine, taken once
// per process: a run carries the description of the machine it runs on.
inline const wxString& SystemDescription() {
  static const wxString description = machine_description::MachineSystemDescription(VANTORA_SIW_LIBRARY);
  return description;
}

// Answers every request at once and notes when requests arrive and answers
// leave.
class InstantHarness : public wxEvtHandler {
 public:
  // `overTcp`: the harness listens on 127.0.0.1 (a free port) and the
  // controller connects to it as to a harness server.
  explicit InstantHarness(bool overTcp = false) : sysinfo_(SystemDescription()) {
    if (overTcp) {
      wxIPV4address address;
      address.Hostname("127.0.0.1");
      address.Service(0);
      auto server = std::make_unique<ServerMessage>(this, HARNESS_CHANNEL_ID, address);
      if (server->Connect()) server->GetListenAddress(listening_);
      end_ = std::move(server);
    } else {
      end_ = std::make_unique<LocalMessage>(this, HARNESS_CHANNEL_ID, nullptr);
    }
    Bind(wxEVT_SOCKET, &InstantHarness::OnSocket, this, HARNESS_CHANNEL_ID);
  }
  // Null when the harness could not listen.
  std::unique_ptr<Message> MakeControllerEnd(wxEvtHandler* owner) {
    if (auto* local = dynamic_cast<LocalMessage*>(end_.get())) {
      auto end = std::make_unique<LocalMessage>(owner, CONTROLLER_CHANNEL_ID, local);
      local->Connect();
      return end;
    }
    if (listening_.Service() == 0) return nullptr;
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    address.Service(listening_.Service());
    return std::make_unique<ClientMessage>(owner, CONTROLLER_CHANNEL_ID, address, CLIENT_CONNECT_TIMEOUT);
  }
  // The scenario names answered, in order.
  std::vector<wxString> names;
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
      // The name as the scenario file states it, as a harness reports it:
      // each scenario's results stay its own.
      const int start = document.Find("<name>");
      const wxString name = start == wxNOT_FOUND ? wxString() : document.Mid(start + 6).BeforeFirst('<');
      answer.SetString("name", name);
      names.push_back(name);
      answer.SetString("version", "1.0");
      answer.SetDouble("score", 100.0);
      // A harness reports the scenario it runs before it answers: two
      // records back to back, as on the wire of a real run.
      StatusEvent status(0);
      status.SetScenario(name);
      status.SetStatusMessage("Running " + name);
      end_->Send(StatusEventToMessage(status), false, 0);
    }
    answered.push_back(Clock::now());
    answeredCpu.push_back(ThreadCpu());
    end_->Send(answer, true, 0);
  }

  std::unique_ptr<Message> end_;
  wxIPV4address listening_;
  wxString sysinfo_;
};

// A fresh temporary benchmark folder named from `pattern` (ending in
// "XXXXXX") holding the plan and its scenarios, made BENCHMARK_DIR; empty
// when it cannot be made.
inline std::filesystem::path MakeBenchmarkFolder(std::string pattern, int stepPairsPerScenario = 5) {
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path root(pattern);
  setenv("BENCHMARK_DIR", pattern.c_str(), 1);
  WriteText(root / "Config/Vantora2012.agt", Plan(stepPairsPerScenario));
  for (int i = 0; i < kScenariosPerIteration; ++i) WriteText(root / ("Scenarios/S" + std::to_string(i) + ".xml"), Scenario(i));
  std::filesystem::create_directories(root / "bin");
  return root;
}

// Runs the whole plan, `iterations` iterations in debug mode, through a
// fresh controller against `harness` until the controller is done; false
// when the controller could not reach the harness. An event loop must be
// active.
inline bool RunThePlan(InstantHarness& harness, int iterations = 3) {
  wxEvtHandler sink;
  Controller controller(&sink);
  Aggregation& plan = *controller.GetAggregation();
  plan.Read(ExpandPath("%BENCHMARK_DIR%/Config/Vantora2012.agt"), false);
  plan.ResetCursor();
  plan.SetIterationCount(iterations);
  plan.SetCurrentIteration(1);
  ControllerState& run = *controller.GetControllerState();
  run.SetProjectName("Bench");
  run.SetIteration(iterations);
  run.SetDebug(true);
  run.SetFirstRun(true);
  run.SetTotalScripts(iterations * kScenariosPerIteration);
  run.SetResultsFileName(wxFileName(run.GetResultsDir() + "Bench.fdr"));
  std::unique_ptr<Message> end = harness.MakeControllerEnd(&controller);
  if (!end) return false;
  controller.SetConnection(std::move(end));
  controller.Initialize();
  controller.Run();
  // Sockets report through the loop's descriptor watch, the in-process
  // channel through pending events: both are served.
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (app == nullptr) return false;
  while (controller.GetStateId() != STATE_DONE) {
    app->ProcessPendingEvents();
    if (loop != nullptr && !app->HasPendingEvents()) loop->DispatchTimeout(10);
  }
  app->ProcessPendingEvents();
  return true;
}

}  // namespace controller_bench
