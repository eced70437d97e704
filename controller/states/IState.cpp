/*
 * Base for every controller state: it keeps the owning controller, a name and an id, and gives the
 * states two shared helpers. One sends the harness a halt/reboot interrupt over the controller's
 * channel; the other copies a file between folders and reports a failure with one verbose line.
 */
#include "controller/states/IState.h"

#include "common/CopyWhole.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "common/Message.h"
#include "common/MessageData.h"
#include "common/MessageTypes.h"
#include "common/Utils.h"
#include "controller/IController.h"

IState::IState(IController& controller, const wxString& name, uint32_t id)
    : controller_(controller), name_(name), id_(id) {}

bool IState::SendReboot(bool reboot) {
  if (!reboot) return false;
  Message* channel = controller_.GetConnection();
  MessageData record(INTERRUPT_HALT_REBOOT);
  // A missing channel and a failed send end the same way: the error is logged and the call returns
  // false.
  if (channel == nullptr || !channel->Send(record, true, 0)) {
    wxLogError("%s: failed to send a halt/reboot message", "IState::SendReboot");
    return false;
  }
  return true;
}

bool IState::SaveFile(const wxString& sourceFolder, const wxString& targetFolder,
                      const wxString& fileName) {
  const wxString source = ExpandPath(sourceFolder + "/" + fileName);
  const wxString target = targetFolder + "/" + fileName;
  bool copied = false;
  {
    // The one line below reports the failure; the toolkit's own stays quiet.
    wxLogNull quiet;
    // The && stops at a missing source, so CopyFileWhole is only reached for a file that exists.
    copied = wxFileExists(source) && CopyFileWhole(source, target);
  }
  if (!copied) {
    wxLogVerbose("%s: unable to save file: %s", "IState::SaveFile", fileName);
    return false;
  }
  return true;
}
