/*
 * Reads the benchmark program's command line into a ControllerState. Switches set flags, an
 * address makes the run remote, and project, iterations, retries and retry wait must pass the main
 * window's checks. Parse comes first and keeps the parser, which Usage and SelectGroups reuse;
 * SelectGroups then marks the plan's groups from the scenarios option. A refused value is logged,
 * shown in a message box and reported to the caller as false.
 */
#include "standalone/CommandLine.h"

#include <climits>
#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "common/Utils.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "standalone/AppConstants.h"
#include "standalone/MessageBoxSink.h"
#include "standalone/RunInputRules.h"

namespace {

// The help texts carry tabs and line breaks so that continuation lines line
// up in the usage listing.
const wxCmdLineEntryDesc kEntries[] = {
    {wxCMD_LINE_OPTION, "p", "project", "Specify project name", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "i", "iterations", "Specify number of iterations", wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, "r", "retries",
     "Specify number of retries.  If the\n\t\t\tnoreboot option was selected, retry will\n\t\t\tbe disabled",
     wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, "w", "retrywait", "Specify how long to wait before retry", wxCMD_LINE_VAL_NUMBER, 0},
    {wxCMD_LINE_OPTION, "s", "scenarios",
     "Specify which scenario(s) to run\n\t\t\t(3D, FA, MC, OP, SM, WD).\n\t\t\tWhen specifing multiple scenarios "
     "each\n\t\t\titem is separated by a comma with no\n\t\t\tspaces.",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, "d", "debug", "\tTurn on debug mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "m", "instrument", "Turn on instrument mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "c", "conditioning", "System conditioning", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", "help", "\tDisplays this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "v", "verbose", "\tTurn on verbose log messages", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "n", "noreboot", "\tDisable rebooting, no retires if noreboot\n\t\t\twas selected",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "f", "nosysinfo", "\tTurn off system information", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "a", "ipaddress", "Specify ip address for a remote\n\t\t\tconnection", wxCMD_LINE_VAL_STRING,
     0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// Logged under `method`, its caller's name, and shown to the person who
// started the program.
void ShowError(const char* method, const wxString& message) {
  wxLogError("%s: %s", method, message);
  app::ShowMessageBox(message, app::kProductName, wxOK | wxICON_ERROR);
}

// The toolkit reads numbers as long; the state keeps 32-bit counts. A value
// that breaks `rule` is refused with a message box. False only then.
bool ReadCount(const char* method, wxCmdLineParser& parser, const char* name, wxString (*rule)(long long),
               int32_t* value, bool* found) {
  // The toolkit stores numbers as long, so a count wider than 32 bits still arrives intact and is
  // caught by the range test below.
  long number = 0;
  *found = parser.Found(name, &number);
  // An absent option is not an error; *value is left alone and the caller acts only on *found.
  if (!*found) return true;
  const wxString problem = rule(number);
  // The rule's own message wins; only a value the rule accepts but int32 cannot hold gets the
  // range message, e.g. "The value 3000000000 of iterations is out of range".
  if (!problem.empty() || number < INT32_MIN || number > INT32_MAX) {
    ShowError(method,
                   problem.empty() ? wxString::Format("The value %ld of %s is out of range", number, name) : problem);
    return false;
  }
  *value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

CommandLine::CommandLine() = default;
CommandLine::~CommandLine() = default;

bool CommandLine::Parse(ControllerState* state, int argc, char** argv) {
  constexpr char kParse[] = "CommandLine::Parse";
  std::vector<wxString> arguments;
  for (int index = 0; index < argc; ++index) arguments.push_back(wxString::FromUTF8(argv[index]));
  // Each argument after the program name is followed by one space, so "-i 3 -v" adds "-i 3 -v " to
  // joined_.
  for (size_t index = 1; index < arguments.size(); ++index) joined_ += arguments[index] + " ";

  // Made once and kept, so that Usage and SelectGroups can work with the same options after Parse.
  if (!parser_) parser_ = std::make_unique<wxCmdLineParser>(kEntries);
  std::vector<wxChar*> pointers;
  // The pointers point into the strings in `arguments`, which must outlive the parse; the list
  // ends with a null, as argv does.
  for (wxString& argument : arguments) pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
  pointers.push_back(nullptr);
  parser_->SetCmdLine(static_cast<int>(arguments.size()), pointers.data());
  // Both "-v" and "/v" name the same switch.
  parser_->SetSwitchChars("-/");
  // A help request or a syntax error leaves the state untouched. A null state is refused only
  // after parsing, so the parser still answers later calls.
  if (parser_->Parse(false) != 0) return false;
  if (state == nullptr) return false;

  if (parser_->Found("verbose")) state->SetVerbose(true);
  if (parser_->Found("conditioning")) state->SetConditioningRun(true);
  // No reboot means no retries; they are cleared again after the counts are read, so a later "-r"
  // cannot bring them back.
  if (parser_->Found("noreboot")) {
    state->SetNoReboot(true);
    state->SetRetryMax(0);
    state->SetRetryWait(0);
  }
  if (parser_->Found("debug")) state->SetDebug(true);
  if (parser_->Found("instrument")) state->SetInstrument(true);
  if (parser_->Found("nosysinfo")) state->SetNoSysInfo(true);
  wxString text;
  if (parser_->Found("ipaddress", &text)) {
    // An empty or blank address names no machine to connect to.
    if (text.find_first_not_of(" \t") == wxString::npos) {
      ShowError(kParse, wxString::Format("Invalid ip address '%s'", text));
      return false;
    }
    state->SetLocal(false);
    state->SetIpAddress(text);
  } else {
    state->SetLocal(true);
  }
  // A run from the command line starts without the main window, so its
  // values pass the window's checks here.
  if (parser_->Found("project", &text)) {
    const wxString problem = run_inputs::CheckProjectName(text);
    if (!problem.empty()) {
      ShowError(kParse, problem);
      return false;
    }
    projectGiven_ = true;
    state->SetProjectName(text);
  }
  int32_t number = 0;
  bool found = false;
  // The same number and found serve each count in turn; every call sets found afresh.
  if (!ReadCount(kParse, *parser_, "iterations", run_inputs::CheckIterations, &number, &found)) return false;
  if (found) state->SetIteration(number);
  if (!ReadCount(kParse, *parser_, "retries", run_inputs::CheckRetries, &number, &found)) return false;
  const bool retriesFound = found;
  if (found) state->SetRetryMax(number);
  // The wait counts only beside a number of retries, but a bad one is
  // refused in any case: whoever gave it expected it to count.
  if (!ReadCount(kParse, *parser_, "retrywait", run_inputs::CheckRetryWait, &number, &found)) return false;
  // "-r 2 -w 30" sets both values; "-w 30" alone is checked and then ignored.
  if (found && retriesFound) state->SetRetryWait(number);
  // "-n -r 3" still ends with no retries and no wait.
  if (state->GetNoReboot()) {
    state->SetRetryMax(0);
    state->SetRetryWait(0);
  }
  return true;
}

void CommandLine::Usage() {
  if (!parser_) parser_ = std::make_unique<wxCmdLineParser>(kEntries);
  parser_->Usage();
}

bool CommandLine::SelectGroups(Aggregation& plan, bool debug) {
  constexpr char kSelectGroups[] = "CommandLine::SelectGroups";
  wxString value;
  // Without a parse, or without the option, the groups keep the selection they have.
  if (!parser_ || !parser_->Found("scenarios", &value)) return true;
  wxArrayString names = SplitString(value, ",");
  const GroupItemList groups = plan.GetGroupItemList();
  wxString ids;
  for (const GroupItem* group : groups) ids += (ids.empty() ? "" : ", ") + group->GetId();

  if (names.empty())
    ShowError(kSelectGroups, "Invalid scenario specified: '" + value + "'\n\nValid options are: " + ids);

  wxString unknown;
  for (const wxString& name : names) {
    bool known = false;
    // Ids are compared with case, so "fa" does not match "FA".
    for (const GroupItem* group : groups) known = known || group->GetId() == name;
    // An empty name is passed over rather than reported.
    if (known || name.empty()) continue;
    unknown += (unknown.empty() ? "" : ", ") + name;
  }
  // Every unknown name is listed in one message, and no group has been changed yet.
  if (!unknown.empty()) {
    ShowError(kSelectGroups, "Invalid scenario specified: " + unknown + "\n\nValid options are: " + ids);
    return false;
  }

  for (GroupItem* group : groups) {
    // Outside debug mode a required group is selected whatever was named; in debug mode it is
    // treated like any other group.
    if (group->IsRequired() && !debug) {
      group->SetSelected(true);
      wxLogVerbose("%s: selecting required group '%s'", kSelectGroups, group->GetDisplayName());
    } else if (plan.IsGroupAvailable(group)) {
      // An available group is selected exactly when it was named, so groups left out are cleared.
      group->SetSelected(names.Index(group->GetId(), true) != wxNOT_FOUND);
    } else {
      // An unavailable group stays unselected even when named.
      group->SetSelected(false);
      wxLogVerbose("%s: group '%s' not available", kSelectGroups, group->GetDisplayName());
    }
  }
  return true;
}
