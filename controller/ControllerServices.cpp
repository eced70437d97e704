#include "controller/ControllerServices.h"

#include <wx/utils.h>

namespace {

class SystemClock : public IClock {
 public:
  wxDateTime Now() const override { return wxDateTime::Now(); }
};

class ToolkitSyncProcessRunner : public ISyncProcessRunner {
 public:
  long Run(const wxString& program) override {
    // Started from an argument vector so that blanks in the path never split
    // it and no shell sees it.
    const wxScopedCharBuffer path = program.utf8_str();
    const char* argv[] = {path.data(), nullptr};
    return wxExecute(argv, wxEXEC_SYNC);
  }
};

}  // namespace

ControllerServices ControllerServices::Defaults() {
  ControllerServices services;
  services.clock = std::make_shared<SystemClock>();
  services.processRunner = std::make_shared<ToolkitSyncProcessRunner>();
  return services;
}
