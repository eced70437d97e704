#include "harness/actions/ActionVolumeCheck.h"

#include <vector>

#include "common/ErrorTable.h"
#include "platform/IManagementQuery.h"
#include "platform/Platform.h"

ActionVolumeCheck::ActionVolumeCheck(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_VOLUME_CHECK;
}

void ActionVolumeCheck::ReadRequest(const MessageData& request) { request.GetString("label", label_); }

void ActionVolumeCheck::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetInt("volumestatus", verdict_);
}

void ActionVolumeCheck::DoWork() {
  SetStatusText("Verifcation");
  // The label is quoted, so one holding a quote is looked up as it stands
  // instead of changing what the query asks.
  std::vector<platform::ManagementObject> volumes;
  platform::IManagementQuery* query = platform::Get<platform::IManagementQuery>();
  if (query != nullptr)
    query->ExecQuery("SELECT * FROM Win32_Volume WHERE Label=" + platform::QuoteQueryText(label_), volumes);
  verdict_ = platform::GetProperty(volumes, "Label").empty() ? ERROR_VOLUME_NOT_FOUND : 0;
  SetStatus(0);
}
