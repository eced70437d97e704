/*
 * Checks the wireless link in four steps, and any of them may stop with its verdict. The interface
 * name comes from the iw listing; the adapter's connection state, then its gateway and address,
 * come from two management queries; last, the gateway is pinged. RunCommand and the Query helper
 * both turn a missing service or a failed call into empty results, so those read as the first
 * check failing.
 */
#include "harness/actions/ActionWirelessAdapterStatus.h"

#include <string>

#include <wx/log.h>
#include <wx/regex.h>

#include "common/ErrorTable.h"
#include "common/Utils.h"
#include "platform/ICommandRunner.h"
#include "platform/IManagementQuery.h"
#include "platform/Platform.h"

namespace {

const char* const kInterfaceList = "/usr/sbin/iw";
const char* const kPing = "/usr/bin/ping";

// Empty list when no management service is registered or the query finds nothing.
std::vector<platform::ManagementObject> Query(const wxString& query) {
  std::vector<platform::ManagementObject> objects;
  platform::IManagementQuery* service = platform::Get<platform::IManagementQuery>();
  if (service != nullptr) service->ExecQuery(query, objects);
  return objects;
}

}  // namespace

ActionWirelessAdapterStatus::ActionWirelessAdapterStatus(wxEvtHandler* owner, int completionEventId)
    : ActionNormal(owner, completionEventId) {
  requestId_ = REQUEST_WIRELESS_ADAPTER_STATUS;
}

void ActionWirelessAdapterStatus::WriteResponse(MessageData& response) {
  Action::WriteResponse(response);
  response.SetInt("wirelssadaptertatus", verdict_);
  response.SetString("ipaddress", ipAddress_);
  response.SetString("gateway", gateway_);
}

wxString ActionWirelessAdapterStatus::RunCommand(const std::vector<wxString>& arguments) {
  platform::ICommandRunner* runner = platform::Get<platform::ICommandRunner>();
  std::string output;
  if (runner == nullptr || !runner->Run(arguments, output)) return wxString();
  wxString text = wxString::FromUTF8(output.data(), output.size());
  // Output that does not decode as UTF-8 is read byte for character instead, so it is not dropped.
  if (text.empty() && !output.empty()) text = wxString(output.data(), wxConvISO8859_1, output.size());
  return text;
}

void ActionWirelessAdapterStatus::DoWork() {
  SetStatusText("Verification");
  // The request itself always succeeds; the outcome travels in verdict_, reset here on each run.
  SetStatus(0);
  verdict_ = 0;

  const wxString interfaces = RunCommand({kInterfaceList, "dev"});
  wxRegEx interfaceLine("Interface[[:space:]]+([^[:space:]]+)", wxRE_EXTENDED);
  if (!interfaceLine.IsValid() || !interfaceLine.Matches(interfaces)) {
    verdict_ = ERROR_WIRELESS_NOT_FOUND;
    return;
  }
  // The first capture group of the first match: from "Interface wlp2s0" it takes "wlp2s0".
  const wxString adapter = interfaceLine.GetMatch(interfaces, 1);

  const auto adapters = Query("SELECT * FROM Win32_NetworkAdapter WHERE NetConnectionID=" +
                              platform::QuoteQueryText(adapter));
  if (platform::GetProperty(adapters, "NetConnectionStatus") == "7" ||
      platform::GetProperty(adapters, "NetEnabled") == "false") {
    verdict_ = ERROR_WIRELESS_NOT_CONNECTED;
    return;
  }

  const auto configurations = Query("SELECT * FROM Win32_NetworkAdapterConfiguration WHERE SettingID=" +
                                    platform::QuoteQueryText(adapter));
  const wxString gateway = platform::GetProperty(configurations, "DefaultIPGateway");
  const wxString address = platform::GetProperty(configurations, "IPAddress");
  // No gateway, or one equal to the adapter's own address, counts as a bad gateway before any ping
  // is tried.
  if (gateway.empty() || gateway == address) {
    verdict_ = ERROR_WIRELESS_BAD_GATEWAY;
    return;
  }
  // Our routing reader writes gateways as dotted quads; anything else is not
  // handed to ping as an argument.
  if (!IsDottedIpv4Address(gateway)) {
    wxLogWarning("%s: gateway %s is no IPv4 address", "ActionWirelessAdapterStatus::DoWork", gateway);
    verdict_ = ERROR_WIRELESS_BAD_GATEWAY;
    return;
  }

  const wxString reply = RunCommand({kPing, "-n", "-c", "4", "-w", "20", gateway});
  if (!reply.Contains(wxString::Format("bytes from %s: icmp_seq=", gateway))) {
    verdict_ = ERROR_WIRELESS_PING;
    return;
  }
  // Reached only when every check passed.
  ipAddress_ = address;
  gateway_ = gateway;
}
