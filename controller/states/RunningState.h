#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "common/MessageData.h"
#include "controller/MeasureItem.h"
#include "controller/states/IState.h"

// Walks the run plan: sends one step at a time to the harness, records what
// each answer brings and goes on with the next step until the plan is done.
class RunningState : public IState {
 public:
  explicit RunningState(IController& controller);
  // Takes the next step; first, with a harness met for the first time in
  // the middle of the run, the steps that decrypt again what the run's
  // steps so far left decrypted (PlanProtectionSteps).
  uint32_t Enter() override;
  uint32_t ProcessMessage() override;
  uint32_t ProcessTimer() override;

  uint32_t NextMeasureItem();
  uint32_t SendMeasureItem(const MeasureItem& step);
  bool CreateMessageData(const MeasureItem& step, MessageData& record);

 private:
  // A harness puts the files of its decrypt steps back when it starts or
  // loses its controller, so a run that goes on with a new one (resumed
  // after a reboot or an end from outside, reconnected after a reboot step)
  // would have its later steps read the encrypted form. For each scenario
  // whose last decrypt or encrypt step taken was a decrypt, the harness is
  // asked to encrypt (whatever state it left them in), to check (when the
  // run checked that scenario) and to decrypt again, in the order taken.
  void PlanProtectionSteps();
  // After a security, decrypt or encrypt answer: the next of those steps,
  // or else the plan's next step.
  uint32_t TakeNextStep();
  bool AddScenarioDocument(const MeasureItem& step, MessageData& record, const wxString& label);
  bool SaveStateFile();
  bool SaveCheckpoint();
  void AppendScriptLog(const MessageData& response, const MeasureItem* step);
  void LogScenarioFailure(const MessageData& response, const MeasureItem* step);
  uint32_t ProcessSuccess(const MessageData& response, uint32_t requestId);
  // Both false only when the results file cannot be saved; the state then
  // holds the error code.
  bool RecordScenarioResult(const MessageData& response, const MeasureItem* step);
  bool StoreSystemInformation(const MessageData& response);
  bool SaveResults();

  std::optional<MessageData> pendingRequest_;
  bool skipSave_ = false;
  // Steps not of the plan, sent before its next one; the first is the one
  // the harness is working on.
  std::deque<MeasureItem> protectionSteps_;
  // The harness session whose files PlanProtectionSteps last looked at.
  uint64_t preparedSession_ = 0;
};
