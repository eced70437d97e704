// The controller's own time per step over a whole run against an in-process
// harness that answers at once: 50 checkpoint and 50 settings steps and 10
// one-script scenarios per iteration over 3 iterations, after a system
// description of about 1 MB. A step's own time runs from the answer to the
// step before to the request of this one; printed as the mean wall-clock and
// thread CPU milliseconds of the first and the last 30 steps, then the steps.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/filename.h>

#include "Measures.h"
#include "common/LocalMessage.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/Controller.h"
#include "controller/ControllerIds.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Plan() {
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

std::string Scenario(int i) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scenario><name>S" + std::to_string(i) +
         "</name><version>1.0</version><timeout>60</timeout><miniters>1</miniters><opcount>1</opcount>"
         "<calibration>100</calibration><initialize/><scripts><script>/bin/true</script></scripts>"
         "<verify/></scenario>";
}

wxString SystemDescription() {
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

class DoneSink : public wxEvtHandler {};

}  // namespace

int MeasureController(int, char**) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantora-measure-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path root(pattern);
  setenv("BENCHMARK_DIR", pattern.c_str(), 1);
  WriteText(root / "Config/Vantora2012.agt", Plan());
  for (int i = 0; i < 10; ++i) WriteText(root / ("Scenarios/S" + std::to_string(i) + ".xml"), Scenario(i));
  std::filesystem::create_directories(root / "bin");

  // The console loop of the application's traits: a GUI loop would need a
  // display.
  wxAppTraits* traits = wxTheApp != nullptr ? wxTheApp->GetTraits() : nullptr;
  if (traits == nullptr) return 1;
  std::unique_ptr<wxEventLoopBase> loop(traits->CreateEventLoop());
  wxEventLoopActivator activator(loop.get());
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<uint32_t> types;  // of the request whose answer each step follows
  {
    DoneSink sink;
    InstantHarness harness;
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
    for (size_t k = 1; k < harness.arrived.size(); ++k) {
      wall.push_back(std::chrono::duration<double, std::milli>(harness.arrived[k] - harness.answered[k - 1]).count());
      cpu.push_back((harness.arrivedCpu[k] - harness.answeredCpu[k - 1]) * 1000.0);
      types.push_back(harness.types[k - 1]);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(root, error);
  // The first two are the options and the system description step, each
  // once per run; the first window starts with the step after them.
  const size_t window = std::min<size_t>(30, (wall.size() - 2) / 2);
  if (wall.size() < 4) return 1;
  auto mean = [window](const std::vector<double>& values, size_t from) {
    double sum = 0;
    for (size_t k = from; k < from + window; ++k) sum += values[k];
    return sum / static_cast<double>(window);
  };
  if (std::getenv("VANTORA_MEASURE_STEPS") != nullptr)
    for (size_t k = 0; k < wall.size(); ++k) std::fprintf(stderr, "%zu %.3f %.3f after %#x\n", k, wall[k], cpu[k], types[k]);
  std::printf("%.3f %.3f %.3f %.3f %zu\n", mean(wall, 2), mean(wall, wall.size() - window), mean(cpu, 2),
              mean(cpu, cpu.size() - window), wall.size() + 1);
  return 0;
}
