#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "controller/IController.h"

class IState;
class MessageData;

// The run controller: owns the plan, the state file object, the results and
// its end of the channel, and runs the state machine. Records from the
// harness arrive as socket events with CONTROLLER_CHANNEL_ID; state timers as
// timer events with TIMER_STATE.
class Controller : public IController {
 public:
  explicit Controller(wxEvtHandler* sink,
                      ControllerServices services = ControllerServices::Defaults());
  ~Controller() override;

  bool Initialize() override;
  bool Abort() override;
  bool Disconnect() override;
  bool Reconnect() override;
  bool Run() override;
  // A run that could not start (no harness to connect to) ends as any
  // failed run does: the Error state documents `errorCode` with `message`
  // (the code's own text when empty) in the run's folder and the Done state
  // writes its results file. False, with nothing done, outside the Ready
  // state.
  bool EndUnstartedRun(int errorCode, const wxString& message);
  // The program ends while the run is under way (a shutdown, a log-out):
  // the controller stops where it stands and leaves its state, so that
  // nothing of it saves over the state file the next start resumes from,
  // and a retry offer that is open ends. A state that waited in a loop of
  // its own returns without acting on what it waited for. From then on the
  // controller is in no state and ignores records and timers.
  void Suspend();
  void SetConnection(std::unique_ptr<Message> channel) override;
  void SetControllerState(std::unique_ptr<ControllerState> state) override;
  void FlushLog() override;
  Message* GetConnection() override { return channel_.get(); }
  wxString GetStateName() override;
  Aggregation* GetAggregation() override { return plan_.get(); }
  ControllerState* GetControllerState() override { return state_.get(); }
  ResultsFile* GetResultsFile() override { return results_.get(); }
  void SetAggregation(std::unique_ptr<Aggregation> plan) override;
  void OnResponseData(wxSocketEvent& event) override;
  void OnStateTimer(wxTimerEvent& event) override;
  void Transition(uint32_t transition) override;
  uint64_t GetTransitionCount() const override { return transitions_; }

  // The states stay invalid until the next Initialize; the controller is
  // then in no state and ignores records and timers.
  virtual void DeleteStates();
  // 0 when the controller is in no state.
  virtual uint32_t GetStateId();

  void ProcessResponseMessage(const MessageData& record);
  void StatusMessage(const MessageData& record);
  void ResetResultsFile();

 private:
  IState* FindState(uint32_t transition) const;
  // The state to enter for `transition`; for an id that names no state, the
  // run fails with ERROR_INVALID_TRANSITION (null when it already failed).
  IState* ResolveTarget(uint32_t transition);
  void HandleLostConnection();
  void SendStateChanged(uint32_t stateId);
  bool IsConnected();

  std::unordered_map<uint32_t, std::unique_ptr<IState>> states_;
  IState* current_ = nullptr;
  std::unique_ptr<Aggregation> plan_;
  std::unique_ptr<Message> channel_;
  std::unique_ptr<ControllerState> state_;
  std::unique_ptr<ResultsFile> results_;
  uint64_t transitions_ = 0;
  // The first error line the harness sent since its last answer or status:
  // a server that refuses a controller (another one is being served) says
  // why in such a line and closes the connection, and the lost connection
  // then carries that reason into the results.
  wxString harnessErrorLine_;
};
