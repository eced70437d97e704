#pragma once

#include <wx/string.h>

// Error codes of a run. The harness reports 1000-1024, the controller
// 2000-2015 and workload scripts 3000-3002; a script's own exit code is passed
// on as a status too, so codes outside the table do occur.
constexpr int ERROR_HARNESS_UNKNOWN = 1000;
constexpr int ERROR_LAUNCH_SCRIPT = 1001;
constexpr int ERROR_LOAD_SCENARIO = 1002;
constexpr int ERROR_LOAD_LOGGER = 1003;
constexpr int ERROR_UNUSED = 1004;
constexpr int ERROR_GENERATE_SCORE = 1005;
constexpr int ERROR_MISSING_SCRIPT = 1006;
constexpr int ERROR_CALL_IDLE_TASKS = 1007;
constexpr int ERROR_IDLE_TASKS = 1008;
constexpr int ERROR_INTEGRITY_CHECK = 1009;
constexpr int ERROR_INTEGRITY_DECRYPT = 1010;
constexpr int ERROR_INTEGRITY_ENCRYPT = 1011;
constexpr int ERROR_SAVE_HARNESS_STATE = 1012;
constexpr int ERROR_REMOVE_HARNESS_STATE = 1013;
constexpr int ERROR_RESOLUTION_MISMATCH = 1014;
constexpr int ERROR_BATTERY_STATUS = 1015;
constexpr int ERROR_AC_POWER = 1016;
constexpr int ERROR_SYSTEM_SLEPT = 1017;
constexpr int ERROR_EXECUTION_STATE = 1018;
constexpr int ERROR_IDLE_TASKS_ALT = 1019;
constexpr int ERROR_WIRELESS_NOT_FOUND = 1020;
constexpr int ERROR_WIRELESS_NOT_CONNECTED = 1021;
constexpr int ERROR_WIRELESS_BAD_GATEWAY = 1022;
constexpr int ERROR_WIRELESS_PING = 1023;
constexpr int ERROR_VOLUME_NOT_FOUND = 1024;
constexpr int ERROR_CONTROLLER_UNKNOWN = 2000;
constexpr int ERROR_READ_SCENARIO = 2001;
constexpr int ERROR_INVALID_MESSAGE_ID = 2002;
constexpr int ERROR_CONNECTION_LOST = 2003;
constexpr int ERROR_INVALID_RESPONSE = 2004;
constexpr int ERROR_UNEXPECTED_RESPONSE = 2005;
constexpr int ERROR_SEND_MESSAGE = 2006;
constexpr int ERROR_SAVE_CONTROLLER_STATE = 2007;
constexpr int ERROR_SAVE_RESULTS = 2008;
constexpr int ERROR_CREATE_PROJECT_FOLDER = 2009;
constexpr int ERROR_RECONNECT = 2010;
constexpr int ERROR_INVALID_TRANSITION = 2011;
constexpr int ERROR_USER_CANCELLED = 2012;
constexpr int ERROR_NO_BATTERY = 2013;
constexpr int ERROR_ITERATIONS_INCOMPLETE = 2015;
constexpr int ERROR_SCRIPT_UNKNOWN = 3000;
constexpr int ERROR_SCENARIO_TIMEOUT = 3001;
constexpr int ERROR_SCRIPT_EXITED = 3002;

// The one-line text of every error code.
//
// A text is shown and logged as it stands: pass it as an argument
// (wxLogError("%s", text)), never as a format. The text of
// ERROR_WIRELESS_PING holds a "%s" that only its caller fills in.
class ErrorTable {
 public:
  ErrorTable() = default;

  // The code's text; empty for a code not in the table.
  wxString GetMessage(int code) const;
  bool HasCode(int code) const;
};
