#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/string.h>

#include "common/Message.h"
#include "common/MessageData.h"
#include "harness/Action.h"
#include "platform/ISuspendNotices.h"

class StatusEvent;

// The harness server's switch that lets its controller turn debug mode on.
constexpr char HARNESS_ALLOW_DEBUG_SWITCH[] = "--allow-debug";

// The process groups of the workload scripts the harness started
// (platform::WorkloadGroups). The benchmark program and the harness server
// keep the same record: they claim the folder in turn, and whichever starts
// next in it ends what a killed one left running.
constexpr char WORKLOAD_GROUPS_FILE[] = "%BENCHMARK_DIR%/bin/workload-groups.txt";

// Suspend notices handed to Harness::OnPowerBroadcast.
constexpr unsigned PBT_APMSUSPEND = 4;
constexpr unsigned PBT_APMSTANDBY = 5;

// The receiving end of the controller-harness protocol. It takes one record
// from its channel end per input event, answers the settings request itself,
// builds one action per other request and runs one at a time, answering each
// when it completes. It also handles the two interrupts, the battery status
// request and suspend notices, and relays the status that actions raise.
//
// Main thread only: a worker-thread action reaches the harness through
// events alone (status, log lines, its end), so the harness holds no lock.
// The creator hands in the channel end (SetMessage), whose events must carry
// HARNESS_CHANNEL_ID and this harness as owner.
class Harness : public wxEvtHandler {
 public:
  Harness();
  ~Harness() override;
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Takes ownership; the end attached before is deleted.
  void SetMessage(std::unique_ptr<Message> channel);
  void SetVersion(const wxString& version) { version_ = version; }

  void OnServerEvent(wxSocketEvent& event);
  bool ProcessMessage(const MessageData& record);
  bool ProcessRequestMessage(const MessageData& record);
  bool ProcessInterruptMessage(const MessageData& record);
  bool ProcessBatteryMessage(const MessageData& record);
  void SetOptions(const MessageData& record);

  // Makes `action` current and starts it; refuses (and drops it) while
  // another runs.
  bool Start(std::unique_ptr<Action> action);
  void Halt();
  // Reboots the machine now, whatever debug or noreboot say.
  void Reboot();

  void OnActionDone(wxCommandEvent& event);
  bool ProcessResponseMsg(MessageData& record);
  void Finish();

  void OnStatusEvent(StatusEvent& event);
  void SendBatteryStatus(const MessageData& record);

  // The system is about to suspend (PBT_APMSUSPEND or PBT_APMSTANDBY; other
  // values are ignored). Called on the main thread for each suspend notice
  // of the installed platform::ISuspendNotices, which the harness subscribes
  // to for its lifetime (the notices must outlive the harness).
  void OnPowerBroadcast(unsigned powerEvent);

  bool IsBusy() const { return busy_; }
  bool IsDebug() const { return debug_; }
  // Whether a settings request may switch debug mode on (true unless set
  // otherwise). While false such a request is answered with a failure and
  // every signature and hash check stays on.
  void SetDebugAllowed(bool allowed) { debugAllowed_ = allowed; }
  bool IsVerbose() const { return verbose_; }
  bool IsShuttingDown() const { return shuttingDown_; }

 private:
  // Sets an error status on the running action, if any.
  void FailCurrentAction(int errorCode);
  bool Send(const MessageData& record, bool post);
  // The controller went: the running request is halted, and its answer,
  // which no one is left to take, is not sent.
  void DropRunningRequest();
  // Once no request of the lost controller runs: the files its decrypt step
  // left readable go back to their encrypted form, and the records that
  // the next controller sent meanwhile are heard.
  void PutBackLostRunsState();
  void HearDeferredInput();
  void OnSuspendNotice(platform::SuspendNotice notice);

  std::unique_ptr<Action> currentAction_;
  uint32_t runningRequestId_ = 0;
  bool busy_ = false;
  bool orphaned_ = false;  // the running request's controller went
  int deferredInputs_ = 0;  // input events that came while orphaned
  std::unique_ptr<Message> channel_;
  // Every status report is written over this one record and sent from it:
  // its entries keep their storage from one report to the next.
  MessageData statusRecord_;
  bool debug_ = false;
  bool debugAllowed_ = true;
  bool verbose_ = false;
  bool shuttingDown_ = false;
  wxString version_;
  // Where the harness hears suspend notices, and its subscription there.
  platform::ISuspendNotices* suspendNotices_ = nullptr;
  int suspendSubscription_ = 0;
};
