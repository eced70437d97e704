/*
 * Gives the real clock and the toolkit's waiting program launcher that Defaults puts in a
 * ControllerServices bundle, with no retry prompt and the default timings.
 */
#include "controller/ControllerServices.h"

#include "platform/ProgramRun.h"

namespace {

class SystemClock : public IClock {
 public:
  wxDateTime Now() const override { return wxDateTime::Now(); }
};

class ToolkitSyncProcessRunner : public ISyncProcessRunner {
 public:
  long Run(const wxString& program) override { return platform::RunProgramAndWait(program); }
};

}  // namespace

ControllerServices ControllerServices::Defaults() {
  ControllerServices services;
  services.clock = std::make_shared<SystemClock>();
  services.processRunner = std::make_shared<ToolkitSyncProcessRunner>();
  return services;
}
