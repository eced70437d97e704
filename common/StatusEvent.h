#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/string.h>

#include "common/EventTypes.h"

// What the running step is doing. Every field comes with a flag that says it
// was set and should be shown; a field whose flag is false carries no news.
// Battery percent and plugged state are always set together.
class StatusEvent : public wxEvent {
 public:
  explicit StatusEvent(int id = 0) : wxEvent(id, EVENT_TYPE_STATUS) {}

  void SetProject(const wxString& project);
  void SetStatusMessage(const wxString& message);
  void SetScenario(const wxString& scenario);
  void SetProgress(int32_t progress);
  void SetBatteryPercent(double percent, bool plugged);

  const wxString& GetProject() const { return project_; }
  const wxString& GetStatusMessage() const { return statusMessage_; }
  const wxString& GetScenario() const { return scenario_; }
  int32_t GetProgress() const { return progress_; }
  double GetBatteryPercent() const { return batteryPercent_; }
  bool IsPlugged() const { return plugged_; }

  bool IsProjectValid() const { return projectValid_; }
  bool IsStatusMessageValid() const { return statusMessageValid_; }
  bool IsScenarioValid() const { return scenarioValid_; }
  bool IsProgressValid() const { return progressValid_; }
  bool IsBatteryPercentValid() const { return batteryPercentValid_; }
  bool IsPluggedValid() const { return pluggedValid_; }

  wxEvent* Clone() const override { return new StatusEvent(*this); }

 private:
  wxString project_;
  wxString statusMessage_;
  wxString scenario_;
  int32_t progress_ = 0;
  double batteryPercent_ = 0.0;
  bool plugged_ = false;

  bool projectValid_ = false;
  bool statusMessageValid_ = false;
  bool scenarioValid_ = false;
  bool progressValid_ = false;
  bool batteryPercentValid_ = false;
  bool pluggedValid_ = false;
};
