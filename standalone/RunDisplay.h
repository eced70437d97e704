#pragma once

#include <cstdint>

#include <wx/string.h>

// What the application shows about a running benchmark: project, scenario,
// status, progress and iteration, slid in while a run goes on. The head-up
// display window implements it; until that window is part of the build the
// program uses RunDisplayLog, which keeps the values and logs each change.
class IRunDisplay {
 public:
  IRunDisplay() = default;
  virtual ~IRunDisplay() = default;
  IRunDisplay(const IRunDisplay&) = delete;
  IRunDisplay& operator=(const IRunDisplay&) = delete;

  virtual void SetProject(const wxString& project) = 0;
  virtual void SetScenario(const wxString& scenario) = 0;
  virtual void SetStatus(const wxString& status) = 0;
  virtual void SetProgress(int32_t progress) = 0;
  virtual void SetIteration(int32_t current, int32_t total, bool debug) = 0;
  virtual void Repaint() = 0;
  virtual void SlideIn() = 0;
  virtual void SlideOut() = 0;
  virtual void Close(bool force) = 0;
};
