#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "controller/ControllerServices.h"

class Aggregation;
class ControllerState;
class Message;
class ResultsFile;

// What the application and the states program against: the run controller.
// Everything it does is reported to one event sink (the application), and
// every call happens on the main thread.
class IController : public wxEvtHandler {
 public:
  // `sink` is not owned and may be null: then nothing is reported.
  explicit IController(wxEvtHandler* sink,
                       ControllerServices services = ControllerServices::Defaults());
  ~IController() override = default;
  IController(const IController&) = delete;
  IController& operator=(const IController&) = delete;

  // Builds the states and enters the Ready state.
  virtual bool Initialize() = 0;
  // The user's stop.
  virtual bool Abort() = 0;
  virtual bool Disconnect() = 0;
  // One attempt to connect again; only while reconnecting.
  virtual bool Reconnect() = 0;
  // Connects and enters the Connected state; only from the Ready state.
  virtual bool Run() = 0;
  // The ownership of each object passes to the controller; the one it
  // replaces is deleted.
  virtual void SetConnection(std::unique_ptr<Message> channel) = 0;
  virtual void SetControllerState(std::unique_ptr<ControllerState> state) = 0;
  virtual void FlushLog() = 0;
  // The getters keep ownership; the channel is null before SetConnection.
  virtual Message* GetConnection() = 0;
  virtual wxString GetStateName() = 0;
  virtual Aggregation* GetAggregation() = 0;
  virtual ControllerState* GetControllerState() = 0;
  virtual ResultsFile* GetResultsFile() = 0;
  virtual void SetAggregation(std::unique_ptr<Aggregation> plan) = 0;
  virtual void OnResponseData(wxSocketEvent& event) = 0;
  virtual void OnStateTimer(wxTimerEvent& event) = 0;

  wxEvtHandler* GetEventSink() const { return sink_; }
  void SetVersion(const wxString& version) { version_ = version; }
  void SetBenchmarkName(const wxString& name) { benchmarkName_ = name; }
  wxString GetVersion() const { return version_; }
  wxString GetBenchmarkName() const { return benchmarkName_; }

  virtual void Transition(uint32_t transition) = 0;

  // Counts the states entered so far. An operation that runs a nested event
  // loop compares it before and after: a change means the controller moved
  // on meanwhile and the operation's own outcome no longer applies.
  virtual uint64_t GetTransitionCount() const = 0;

  const ControllerServices& GetServices() const { return services_; }

  // Counts the harness connections that took a run's settings. Each may be
  // a harness that has just started, or has lost its controller, and so has
  // put the files that the run's steps decrypted back in encrypted form.
  void CountHarnessSession() { ++harnessSessions_; }
  uint64_t GetHarnessSessions() const { return harnessSessions_; }

 private:
  wxEvtHandler* sink_;
  wxString version_;
  wxString benchmarkName_;
  ControllerServices services_;
  uint64_t harnessSessions_ = 0;
};
