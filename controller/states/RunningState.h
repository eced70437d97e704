#pragma once

#include <optional>

#include "common/MessageData.h"
#include "controller/states/IState.h"

class MeasureItem;

// Walks the run plan: sends one step at a time to the harness, records what
// each answer brings and goes on with the next step until the plan is done.
class RunningState : public IState {
 public:
  explicit RunningState(IController& controller);
  uint32_t Enter() override;
  uint32_t ProcessMessage() override;
  uint32_t ProcessTimer() override;

  uint32_t NextMeasureItem();
  uint32_t SendMeasureItem(const MeasureItem& step);
  bool CreateMessageData(const MeasureItem& step, MessageData& record);

 private:
  bool AddScenarioKeys(const MeasureItem& step, MessageData& record);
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
};
