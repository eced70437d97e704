#include "server/ServerApp.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sckaddr.h>
#include <wx/utils.h>

#include "common/BenchmarkFolderClaim.h"
#include "common/ClientMessage.h"
#include "common/HarnessState.h"
#include "common/MachineRefusal.h"
#include "common/NetLog.h"
#include "common/OpenDialogs.h"
#include "common/OutermostLoopEnding.h"
#include "common/ServerMessage.h"
#include "common/UnattendedBoxes.h"
#include "common/Utils.h"
#include "common/WriterLeftovers.h"
#include "harness/Harness.h"
#include "platform/EnvironmentText.h"
#include "platform/IDisplayLoss.h"
#include "platform/IWindowActivator.h"
#include "platform/Platform.h"
#include "platform/WorkloadGroups.h"
#include "server/MessageBoxSink.h"
#include "server/ProgramFolder.h"
#include "server/ServerFrame.h"
#include "server/ServerProduct.h"

namespace {

// The console's lines carry the time as the benchmark program's log does;
// the window's bracketed stamp is the window's own.
constexpr char kConsoleTimestamp[] = "%Y-%m-%d %H:%M:%S";

}  // namespace

ServerApp::ServerApp() : listenHost_(SERVER_LISTEN_ADDRESS), listenPort_(HARNESS_SERVER_PORT) {
  Bind(EVENT_TYPE_MACHINE_REFUSED, &ServerApp::OnMachineRefused, this);
}

ServerApp::~ServerApp() = default;

void ServerApp::SetListenAddress(const wxString& host, unsigned short port) {
  listenHost_ = host;
  listenPort_ = port;
}

void ServerApp::ReadArguments() {
  for (int index = 1; index < argc; ++index) {
    const wxString argument = argv[index];
    if (argument == HARNESS_ALLOW_DEBUG_SWITCH)
      allowDebug_ = true;
    else
      wxLogWarning("%s: argument \"%s\" ignored; the only switch is %s", "ServerApp::ReadArguments", argument,
                   HARNESS_ALLOW_DEBUG_SWITCH);
  }
}

wxString ServerApp::MakeAppTitle() const {
  return wxString::Format("%s %s %s", SERVER_MAKER, SERVER_PRODUCT, SERVER_VERSION);
}

bool ServerApp::OnInit() {
  SetVendorName(SERVER_MAKER);
  SetAppName(SERVER_PRODUCT);
  wxInitAllImageHandlers();
  const wxString title = MakeAppTitle();

  instance_ = std::make_unique<platform::InstanceLock>(SERVER_INSTANCE_NAME);
  if (instance_->IsAnotherRunning()) {
    platform::IWindowActivator* activator = platform::Get<platform::IWindowActivator>();
    if (activator != nullptr) activator->BringWindowToFront(title);
    // A script that starts the server sees the status alone otherwise,
    // which also stands for every other refused start; a box would wait
    // for a click on a screen nobody may watch.
    unattended::ReportBox(wxString::Format("%s is already running in this session: its window is brought to the "
                                           "front, and this start ends",
                                           SERVER_PRODUCT),
                          SERVER_PRODUCT);
    return false;
  }

  // An empty, undecodable or relative folder would have the claim below
  // guard one folder while the work, once the current folder changes,
  // happens in another: refused like a missing one.
  const wxString folderProblem = BenchmarkFolderProblem();
  if (!folderProblem.empty()) {
    ShowMessageBox(folderProblem, wxString::Format("%s Error", SERVER_PRODUCT), wxOK | wxICON_ERROR);
    return false;
  }
  const wxString benchmarkDir = BenchmarkFolderFromEnvironment();

  // Until the window shows the log, lines go to the console. The toolkit's
  // own default would hold them for a modal box that waits for a click,
  // and the server starts unattended after every reboot of a run.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // The benchmark program in the same folder shares its harness state file
  // and workloads: one of the two at a time.
  wxString refusal;
  folderClaim_ = ClaimBenchmarkFolder(benchmarkDir, SERVER_PRODUCT, &refusal);
  if (!folderClaim_) {
    ShowMessageBox(refusal, wxString::Format("%s Error", SERVER_PRODUCT), wxOK | wxICON_ERROR);
    return false;
  }
  wxLogMessage("%s %s (%s) started", SERVER_PRODUCT, SERVER_VERSION, SERVER_BITNESS);
  // Workload scripts of a server that was killed still write into the
  // measurement store, and would into the next run's: the folder is ours
  // now, so they are its leftovers.
  const int leftovers = platform::WorkloadGroups::EndLeftovers(ExpandPath(WORKLOAD_GROUPS_FILE));
  if (leftovers > 0) wxLogWarning("%s: ended %d leftover workload processes", "ServerApp::OnInit", leftovers);
  ReadArguments();

  const wxString appPath = GetAppPath();
  if (!appPath.empty()) wxSetWorkingDirectory(appPath);

  RemoveBenchmarkWriterLeftovers(ExpandPath("%BENCHMARK_DIR%"));
  if (!CleanHarnessState(HARNESS_STATE_FILE)) {
    wxLogMessage("%s: problem with harness state file: %s", "ServerApp::OnInit", HARNESS_STATE_FILE);
    return false;
  }

  platform::WorkloadGroups::Begin(ExpandPath(WORKLOAD_GROUPS_FILE));

  auto* frame = new ServerFrame(nullptr, wxID_ANY);
  SetTopWindow(frame);
  frame->SetTitle(title);
  frame->Show(true);

  wxIPV4address address;
  address.Hostname(listenHost_);
  address.Service(listenPort_);

  harness_ = std::make_unique<Harness>();
  harness_->SetVersion(SERVER_VERSION);
  harness_->SetDebugAllowed(allowDebug_);
  auto channel = std::make_unique<ServerMessage>(harness_.get(), HARNESS_CHANNEL_ID, address);
  channel_ = channel.get();
  harness_->SetMessage(std::move(channel));

  if (!channel_->Connect()) {
    wxLogMessage("%s: server connection failed", "ServerApp::OnInit");
    // Started after a reboot, nobody reads the window's log before it goes:
    // the person is told where it could not listen and why.
    ShowMessageBox(wxString::Format("Unable to listen on %s port %u: %s", address.IPAddress(),
                                    static_cast<unsigned>(address.Service()), channel_->GetListenFailure()),
                   wxString::Format("%s Error", SERVER_PRODUCT), wxOK | wxICON_ERROR, frame);
    // The toolkit does not call OnExit after a failed start: release here.
    harness_.reset();
    channel_ = nullptr;
    // The toolkit deletes the active log target before the windows left at
    // its clean-up: the window's target leaves the chain now, and the line
    // reaches the console as well as the closing window.
    frame->DetachLogTarget();
    wxLogMessage("%s: server connection failed", "ServerApp::OnInit");
    frame->Destroy();
    return false;
  }

  wxIPV4address bound;
  if (!channel_->GetListenAddress(bound)) bound = address;
  frame->ShowListenAddress(bound);
  if (allowDebug_)
    wxLogMessage("%s: started with %s: the controller may switch signature and hash checks off",
                 "ServerApp::OnInit", HARNESS_ALLOW_DEBUG_SWITCH);
  netLog_ = new NetLog(channel_);
  wxLog::SetTimestamp(SERVER_LOG_TIMESTAMP);
  openDialogs_ = std::make_unique<OpenDialogs>();
  terminationSignals_ =
      std::make_unique<platform::TerminationSignals>([this](int signal) { OnTerminationSignal(signal); });
  if (auto* display = platform::Get<platform::IDisplayLoss>())
    display->SetLastWords([this] { return OnDisplayLost(); });
  return true;
}

void ServerApp::OnTerminationSignal(int signal) {
  constexpr char kMethod[] = "ServerApp::OnTerminationSignal";
  if (terminationSignal_ == 0) {
    terminationSignal_ = signal;
    wxLogMessage("%s: ended by signal %d", kMethod, signal);
  } else {
    wxLogVerbose("%s: signal %d while the server ends", kMethod, signal);
  }
  // Nobody is left to answer a box the ending would show.
  AnswerBoxesAtOnce();
  if (!ending_)
    ending_ = std::make_unique<OutermostLoopEnding>(
        openDialogs_.get(), [this] { FinishTermination(); }, [this] { PutRunBack(); });
  ending_->Start(128 + terminationSignal_);
}

void ServerApp::FinishTermination() {
  // Nothing more reaches the controller: its channel end goes with the
  // harness, whose destruction halts the request under way.
  if (netLog_ != nullptr) netLog_->SetChannel(nullptr);
  harness_.reset();
  channel_ = nullptr;
  PutRunBack();
  if (auto* frame = dynamic_cast<ServerFrame*>(GetTopWindow())) frame->Close(true);
  ExitMainLoop();
}

void ServerApp::PutRunBack() {
  constexpr char kMethod[] = "ServerApp::PutRunBack";
  if (runPutBack_) return;
  runPutBack_ = true;
  // The processes of the run's scripts are ended by their record, not by
  // halting the request: after a display loss the halt could wait for a
  // worker stuck on that display, or give back an input grab on it, and
  // the process would end before the files are put back.
  const int ended = platform::WorkloadGroups::EndLeftovers(ExpandPath(WORKLOAD_GROUPS_FILE));
  if (ended > 0) wxLogVerbose("%s: ended %d workload processes", kMethod, ended);
  if (!CleanHarnessState(HARNESS_STATE_FILE))
    wxLogMessage("%s: problem with harness state file: %s", kMethod, HARNESS_STATE_FILE);
}

int ServerApp::OnDisplayLost() {
  constexpr char kMethod[] = "ServerApp::OnDisplayLost";
  // The window's log target writes into a window of the lost display, and
  // the controller hears nothing more: lines go to the console from here on.
  // The old chain is left as it is; the process ends.
  if (netLog_ != nullptr) netLog_->SetChannel(nullptr);
  wxLog::SetActiveTarget(new wxLogStderr);
  wxLog::SetTimestamp(kConsoleTimestamp);
  // A log-out often ends the display and signals the server at once: a
  // signal not handed over yet still decides the status.
  if (terminationSignal_ == 0 && terminationSignals_) {
    terminationSignal_ = terminationSignals_->TakePending();
    if (terminationSignal_ != 0) wxLogMessage("%s: ended by signal %d", kMethod, terminationSignal_);
  }
  wxLogWarning("%s: the display closed; the run's scripts end and its files are put back", kMethod);
  PutRunBack();
  return terminationSignal_ != 0 ? 128 + terminationSignal_ : 1;
}

void ServerApp::OnMachineRefused(wxCommandEvent& event) {
  const wxString text = MachineRefusalText(event);
  wxLogError("%s: %s", "ServerApp::OnMachineRefused", text);
  ShowMessageBox(text, wxString::Format("%s Error", SERVER_PRODUCT), wxOK | wxICON_ERROR, GetTopWindow());
}

int ServerApp::OnRun() {
  const int status = wxApp::OnRun();
  if (terminationSignal_ == 0) return status;
  // The main loop may also have ended by itself after the signal (its
  // window went): the run is put back all the same.
  PutRunBack();
  return 128 + terminationSignal_;
}

int ServerApp::OnExit() {
  // From here on the objects the last words use go away.
  if (auto* display = platform::Get<platform::IDisplayLoss>()) display->SetLastWords(nullptr);
  ending_.reset();
  terminationSignals_.reset();
  // The forwarding target refers to the channel end, which goes with the
  // harness: it leaves the log chain first, so that lines an action logs
  // while the harness halts it reach neither.
  if (netLog_ != nullptr) {
    if (wxLog::GetActiveTarget() == netLog_) {
      wxLog::SetActiveTarget(nullptr);
      netLog_->SetChannel(nullptr);
      netLog_->DetachOldLog();
      delete netLog_;
    } else {
      netLog_->SetChannel(nullptr);
    }
    netLog_ = nullptr;
  }
  harness_.reset();
  channel_ = nullptr;
  folderClaim_.reset();
  instance_.reset();
  openDialogs_.reset();
  return wxApp::OnExit();
}

wxString ServerApp::GetAppPath() {
  wxString searchPath;
  platform::GetEnvironmentText("PATH", searchPath);
  const wxString folder = argc >= 1 ? FindProgramFolder(argv[0], wxGetCwd(), searchPath) : wxString();
  if (folder.empty()) wxLogVerbose("%s: application path not found.", "ServerApp::GetAppPath");
  return folder;
}

bool ServerApp::CleanHarnessState(const wxString& path) { return CleanLeftoverHarnessState(path); }
