/*
 * Maps run error codes to fixed one-line texts through a constant table sorted by code and
 * searched by binary search. GetMessage and HasCode both call FindEntry, so they always agree on
 * which codes are known. A compile-time check makes an out-of-order row fail the build instead of
 * silently making lookups miss.
 */
#include "common/ErrorTable.h"

#include <algorithm>
#include <array>

namespace {

// One row: a code from ErrorTable.h and its text, a string literal with static storage, so
// FindEntry can return pointers into the table.
struct ErrorEntry {
  int code;
  const char* text;
};

// Sorted by code. Texts are shown to users and stored in results files:
// their spelling is part of the record, mistakes included.
constexpr std::array<ErrorEntry, 43> kErrors = {{
    {ERROR_HARNESS_UNKNOWN, "Unknown Harness Error"},
    {ERROR_LAUNCH_SCRIPT, "Unable to launch script"},
    {ERROR_LOAD_SCENARIO, "Failed to load scenario file"},
    {ERROR_LOAD_LOGGER, "Failed to load logger library"},
    {ERROR_UNUSED, "Unused"},
    {ERROR_GENERATE_SCORE, "Failed to generate score"},
    {ERROR_MISSING_SCRIPT, "Unknown or missing script"},
    {ERROR_CALL_IDLE_TASKS, "Failed to call process idle tasks"},
    {ERROR_IDLE_TASKS, "Error during process idle tasks"},
    {ERROR_INTEGRITY_CHECK, "Error during integrity check"},
    {ERROR_INTEGRITY_DECRYPT, "Error during integrity check"},
    {ERROR_INTEGRITY_ENCRYPT, "Error during integrity check"},
    {ERROR_SAVE_HARNESS_STATE, "Failed to save Harness state file"},
    {ERROR_REMOVE_HARNESS_STATE, "Failed to remove Harness state file"},
    {ERROR_RESOLUTION_MISMATCH, "Screen resolution mismatch"},
    {ERROR_BATTERY_STATUS, "Error while obtaining the battery status"},
    {ERROR_AC_POWER, "Error - detected AC power during battery run"},
    {ERROR_SYSTEM_SLEPT, "Error - system went to sleep during battery run"},
    {ERROR_EXECUTION_STATE, "Error - Unable to set thread execution state"},
    {ERROR_IDLE_TASKS_ALT, "Error during process idle tasks"},
    {ERROR_WIRELESS_NOT_FOUND, "Wireless network adapter not found"},
    {ERROR_WIRELESS_NOT_CONNECTED, "Wireless network not connected"},
    {ERROR_WIRELESS_BAD_GATEWAY, "Wireless network adapter has bad gateway"},
    {ERROR_WIRELESS_PING, "Wireless network cannot ping gateway (%s)"},
    {ERROR_VOLUME_NOT_FOUND, "unable to locate volume"},
    {ERROR_CONTROLLER_UNKNOWN, "Unknown Controller Error"},
    {ERROR_READ_SCENARIO, "Failed to read sceanrio file"},
    {ERROR_INVALID_MESSAGE_ID, "Invalid message id"},
    {ERROR_CONNECTION_LOST, "Lost connection to the harness"},
    {ERROR_INVALID_RESPONSE, "Invalid response message"},
    {ERROR_UNEXPECTED_RESPONSE, "Unexpected response message"},
    {ERROR_SEND_MESSAGE, "Failed to send message data"},
    {ERROR_SAVE_CONTROLLER_STATE, "Failed to save Controller state file"},
    {ERROR_SAVE_RESULTS, "Failed to save results file"},
    {ERROR_CREATE_PROJECT_FOLDER, "Failed to create project folder"},
    {ERROR_RECONNECT, "Unable to reconnect to Harness"},
    {ERROR_INVALID_TRANSITION, "Invalid transition on the current state"},
    {ERROR_USER_CANCELLED, "The benchmark run was cancelled by the user"},
    {ERROR_NO_BATTERY, "Attempting to run in battery mode without a battery"},
    {ERROR_ITERATIONS_INCOMPLETE, "Did not complete required iterations."},
    {ERROR_SCRIPT_UNKNOWN, "Unknown script error"},
    {ERROR_SCENARIO_TIMEOUT, "Scenario exceeded timeout"},
    {ERROR_SCRIPT_EXITED, "Script exited unexpectedly"},
}};

// lower_bound in FindEntry needs ascending codes. This checks only that order, not uniqueness, so
// a repeated code would compile and lookups would return its first row.
static_assert(std::is_sorted(kErrors.begin(), kErrors.end(),
                             [](const ErrorEntry& a, const ErrorEntry& b) { return a.code < b.code; }),
              "the error table must stay sorted by code");

// Binary search for an exact match. For 2014, which falls between the rows for 2013 and 2015,
// lower_bound stops at 2015; the code differs, so the result is null. For 999 it stops at 1000,
// and for 4000 it reaches end(); both give null.
const ErrorEntry* FindEntry(int code) {
  auto it = std::lower_bound(kErrors.begin(), kErrors.end(), code,
                             [](const ErrorEntry& entry, int wanted) { return entry.code < wanted; });
  if (it == kErrors.end() || it->code != code) return nullptr;
  return &*it;
}

}  // namespace

wxString ErrorTable::GetMessage(int code) const {
  const ErrorEntry* entry = FindEntry(code);
  // An unknown code, such as a script's own exit status, gives an empty wxString rather than an
  // error. FromAscii suits the texts because every one in the table is plain ASCII.
  return entry ? wxString::FromAscii(entry->text) : wxString();
}

// True exactly when GetMessage would find a row, since both use FindEntry.
bool ErrorTable::HasCode(int code) const { return FindEntry(code) != nullptr; }
