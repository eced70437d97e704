#include "controller/IController.h"

#include <utility>

IController::IController(wxEvtHandler* sink, ControllerServices services)
    : sink_(sink), services_(std::move(services)) {
  // A caller that fills only some services gets the real ones for the rest.
  ControllerServices defaults = ControllerServices::Defaults();
  if (!services_.clock) services_.clock = defaults.clock;
  if (!services_.processRunner) services_.processRunner = defaults.processRunner;
}
