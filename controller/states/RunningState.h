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
  // the middle of the run, the steps taken before the resume point that
  // the rest of the run relies on (PlanProtectionSteps).
  uint32_t Enter() override;
  uint32_t ProcessMessage() override;
  uint32_t ProcessTimer() override;

  uint32_t NextMeasureItem();
  uint32_t SendMeasureItem(const MeasureItem& step);
  bool CreateMessageData(const MeasureItem& step, MessageData& record);

 private:
  // A run that goes on with a new harness (resumed after a reboot or an end
  // from outside, reconnected after a reboot step) goes on from its last
  // save, while the files stand as the steps after it left them: the
  // harness put the files of its decrypt steps back, a verify section may
  // have removed its scenario's work files, and the benchmark folder may
  // have been edited while nothing ran. So the steps taken before the
  // resume point that the rest of the run relies on are taken again, in the
  // order taken: first an encrypt of each scenario whose last decrypt or
  // encrypt step taken was a decrypt (whatever state the harness left its
  // files in); then the security step of each scenario with a section
  // still to run or with files decrypted, its decrypt step, and the
  // initialize section of each scenario whose scripts still run.
  void PlanProtectionSteps();
  // The step whose answer is awaited: the first of the steps taken again,
  // or else the plan's current step.
  const MeasureItem* CurrentStep() const;
  // After the answer to a step taken again (or to a security, decrypt or
  // encrypt step): the next of those steps, or else the plan's next step.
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
