#pragma once

#include <memory>

#include "common/Xml2Document.h"
#include "harness/ActionNormal.h"

// Captures the primary display and answers it as an image document
// ("image": a "bitmap" document with the JPEG bytes in base64).
class ActionScreenCapture : public ActionNormal {
 public:
  // Installs the toolkit's image handlers that are still missing.
  ActionScreenCapture(wxEvtHandler* owner, int completionEventId);

  // "image" is the empty text when no valid document came out.
  void WriteResponse(MessageData& response) override;
  // Status 0 when the image document is valid, else 1 with no error text.
  // Needs a display.
  void DoWork() override;

 private:
  Xml2Document image_;
};
