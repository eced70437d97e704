/*
 * Stands in for the head-up display. Public fields hold the last value each setter received. shown
 * is true after SlideIn and false after SlideOut or Close.
 */
#pragma once

#include "standalone/RunDisplay.h"

// Keeps what a run display would show and logs each change verbosely.
class RunDisplayLog : public IRunDisplay {
 public:
  void SetProject(const wxString& project) override;
  void SetScenario(const wxString& scenario) override;
  void SetStatus(const wxString& status) override;
  void SetProgress(int32_t progress) override;
  void SetIteration(int32_t current, int32_t total, bool debug) override;
  void Repaint() override {}
  void SlideIn() override { shown = true; }
  void SlideOut() override { shown = false; }
  // The force flag is ignored: either way the display only counts as hidden.
  void Close(bool) override { shown = false; }

  wxString project;
  wxString scenario;
  wxString status;
  int32_t progress = 0;
  int32_t currentIteration = 0;
  int32_t totalIterations = 0;
  bool debug = false;
  bool shown = false;
};
