/*
 * Keeps the run's persistent state as a table of fields. Each field gives its XML element, kind,
 * holding member, default and whether Reset keeps it, and Reset, Serialize and Parse all walk that
 * one table. Save builds a fresh document from the members, signs it and writes it. Read loads a
 * file, checks its signature when asked and fills the members back from the document. The held
 * timestamp also names the run's results folder under the Results folder of BENCHMARK_DIR.
 */
#include "controller/ControllerState.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "platform/DurableFiles.h"

namespace {

const char kRootName[] = "controllerstate";
// Element names from the table are appended to this path, hence the trailing slash.
const char kConfigData[] = "/controllerstate/configdata/";
const char kSelectedGroups[] = "/controllerstate/configdata/selectedgroups";
// Serialize writes and Parse reads this same format; a stamp must match it in full.
const char kTimestampFormat[] = "%Y-%m-%d %H:%M:%S";
// Dots stand in for the colons of the stored stamp, so the stamp can be part of a folder name.
const char kFolderTimeFormat[] = "%Y-%m-%d %H.%M";
const char kResultsFolder[] = "%BENCHMARK_DIR%/Results/";

using Kind = ControllerState::Field::Kind;

// Milliseconds since the epoch, the unit timestampMs_ and wxDateTime's value share.
int64_t NowMs() { return wxDateTime::UNow().GetValue().GetValue(); }

// A project name becomes one folder below the results folder, never a path.
bool IsFolderName(const wxString& name) {
  for (wxUniChar c : name)
    if (c == '/' || c == '\\' || c == wxUniChar(0)) return false;
  return true;
}

}  // namespace

const std::vector<ControllerState::Field>& ControllerState::Fields() {
  using CS = ControllerState;
  // Columns: element, kind, bool member, int member, text member, bool default, int default, kept
  // on Reset. Only the member matching the kind is set, and the timestamp has none. Adding a row
  // makes a field saved, read and reset at once. For example, "local" defaults to true and
  // survives Reset, while "timerstate" resets to 2.
  static const std::vector<Field> kFields = {
      {"debug", Kind::kBool, &CS::debug_, nullptr, nullptr, false, 0, true},
      {"instrument", Kind::kBool, &CS::instrument_, nullptr, nullptr, false, 0, true},
      {"verbose", Kind::kBool, &CS::verbose_, nullptr, nullptr, false, 0, true},
      {"resume", Kind::kBool, &CS::resume_, nullptr, nullptr, false, 0, false},
      {"noreboot", Kind::kBool, &CS::noReboot_, nullptr, nullptr, false, 0, true},
      {"exitapplication", Kind::kBool, &CS::exitApplication_, nullptr, nullptr, false, 0, true},
      {"firstrun", Kind::kBool, &CS::firstRun_, nullptr, nullptr, false, 0, false},
      {"nosysinfo", Kind::kBool, &CS::noSysInfo_, nullptr, nullptr, false, 0, true},
      {"stopbenchmark", Kind::kBool, &CS::stopBenchmark_, nullptr, nullptr, false, 0, false},
      {"conditioningrun", Kind::kBool, &CS::conditioningRun_, nullptr, nullptr, false, 0, false},
      {"completedrun", Kind::kBool, &CS::completedRun_, nullptr, nullptr, false, 0, false},
      {"expecteddisconnect", Kind::kBool, &CS::expectedDisconnect_, nullptr, nullptr, false, 0, false},
      {"ipaddress", Kind::kText, nullptr, nullptr, &CS::ipAddress_, false, 0, true},
      {"local", Kind::kBool, &CS::local_, nullptr, nullptr, true, 0, true},
      {"iteration", Kind::kInt, nullptr, &CS::iteration_, nullptr, false, -1, false},
      {"currentiteration", Kind::kInt, nullptr, &CS::currentIteration_, nullptr, false, -1, false},
      {"projectname", Kind::kText, nullptr, nullptr, &CS::projectName_, false, 0, false},
      {"screenresolution", Kind::kText, nullptr, nullptr, &CS::screenResolution_, false, 0, false},
      {"resultsfilename", Kind::kText, nullptr, nullptr, &CS::resultsFileName_, false, 0, false},
      {"totalscripts", Kind::kInt, nullptr, &CS::totalScripts_, nullptr, false, 0, false},
      {"scriptcount", Kind::kInt, nullptr, &CS::scriptCount_, nullptr, false, 0, false},
      {"rebootscriptcount", Kind::kInt, nullptr, &CS::rebootScriptCount_, nullptr, false, 0, false},
      {"retrycount", Kind::kInt, nullptr, &CS::retryCount_, nullptr, false, 0, false},
      {"retrymax", Kind::kInt, nullptr, &CS::retryMax_, nullptr, false, 0, true},
      {"retrywait", Kind::kInt, nullptr, &CS::retryWait_, nullptr, false, 0, true},
      {"errorcode", Kind::kInt, nullptr, &CS::errorCode_, nullptr, false, 0, false},
      {"timerstate", Kind::kInt, nullptr, &CS::timerState_, nullptr, false, 2, false},
      {"measureitemindex", Kind::kInt, nullptr, &CS::measureItemIndex_, nullptr, false, 0, false},
      {"timestamp", Kind::kTimestamp, nullptr, nullptr, nullptr, false, 0, false},
      {"benchmark", Kind::kText, nullptr, nullptr, &CS::benchmark_, false, 0, true},
  };
  return kFields;
}

// A new object is stamped with the time it was made, which names its results folder until a read
// state replaces the stamp.
ControllerState::ControllerState() : timestampMs_(NowMs()) {
  SetSizeLimit(MAX_CONTROLLER_STATE_FILE_BYTES, "controller state file");
  if (Xml2Document* document = GetDocument()) document->GetRoot().SetName(kRootName);
}

ControllerState::~ControllerState() = default;

// The message is kept escaped as one line.
void ControllerState::SetErrorMessage(const wxString& value) { errorMessage_ = ShownInLog(value, SHOWN_WHOLE); }

void ControllerState::Reset() {
  for (const Field& field : Fields()) {
    // Configuration (debug, address, retry limits, benchmark and the like) survives; run progress
    // returns to its defaults.
    if (field.keptOnReset) continue;
    switch (field.kind) {
      case Kind::kBool:
        this->*field.boolMember = field.boolDefault;
        break;
      case Kind::kInt:
        this->*field.intMember = field.intDefault;
        break;
      case Kind::kText:
        (this->*field.textMember).clear();
        break;
      case Kind::kTimestamp:
        // A reset run gets a new stamp and so a new folder name.
        timestampMs_ = NowMs();
        break;
    }
  }
  // The members outside the table are cleared as well.
  selectedGroups_.clear();
  errorMessage_.clear();
  saveFailure_.clear();
  response_.reset();
}

void ControllerState::SetResponseMessage(const MessageData* response) {
  // A copy is held so the caller's record may go away; null drops the held one.
  response_ = response != nullptr ? std::make_unique<MessageData>(*response) : nullptr;
}

wxString ControllerState::FormatTimestamp(const char* format) const {
  return wxDateTime(wxLongLong(timestampMs_)).Format(format, wxDateTime::Local);
}

bool ControllerState::Serialize() {
  static const char kMethod[] = "ControllerState::Serialize";
  // Any held document is replaced whole; elements follow the table's order.
  document_ = std::make_unique<Xml2Document>();
  document_->SetVersion("1.0");
  document_->SetEncoding("UTF-8");
  if (!document_->IsValid()) {
    wxLogVerbose("%s: invalid controller state document", kMethod);
    document_.reset();
    return false;
  }
  Xml2Document* document = document_.get();
  document->SetRoot(Xml2Node::CreateElement(*document, kRootName));
  if (!document->GetRoot().IsValid()) {
    wxLogVerbose("%s: invalid controller state root node", kMethod);
    document_.reset();
    return false;
  }
  document->SetSchemaLocation("CtrState.xsd");
  // Built child by child rather than by path: the document is new, so each
  // path would only be searched for, not found, and created the same way.
  Xml2Node configData = document->GetRoot().NewChild("configdata");
  for (const Field& field : Fields()) {
    wxString text;
    switch (field.kind) {
      case Kind::kBool:
        text = this->*field.boolMember ? "true" : "false";
        break;
      case Kind::kInt:
        text = wxString::Format("%d", this->*field.intMember);
        break;
      case Kind::kText:
        text = this->*field.textMember;
        break;
      case Kind::kTimestamp:
        text = FormatTimestamp(kTimestampFormat);
        break;
    }
    configData.NewChild(field.element).SetContent(text);
  }
  Xml2Node groups = configData.NewChild("selectedgroups");
  if (!groups.IsValid()) {
    wxLogVerbose("%s: failed to create selectedgroups node in state file", kMethod);
    return false;
  }
  // Group ids are written in the order held, one group element each.
  for (const wxString& id : selectedGroups_) groups.NewChild("group", id);
  return true;
}

bool ControllerState::Save(const wxString& fileName) {
  static const char kMethod[] = "ControllerState::Save";
  const wxString fullPath = ExpandFileName(fileName);
  // The steps run in order: build, sign the new document, then write; a failure at any step stops
  // the save.
  if (!Serialize()) {
    wxLogError("%s: failed to serailize state file %s", kMethod, fullPath);
    return false;
  }
  if (!Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogError("%s: failed to sign state file %s", kMethod, fullPath);
    return false;
  }
  if (!ConfigFile::Save(fileName)) {
    wxLogError("%s: failed to save state file %s", kMethod, fullPath);
    return false;
  }
  return true;
}

bool ControllerState::Read(const wxString& fileName, bool checkSignature) {
  static const char kMethod[] = "ControllerState::Read";
  const wxString fullPath = ExpandFileName(fileName);
  if (!ExpandedFileExists(fileName)) {
    wxLogError("%s: State file %s does not exist", kMethod, fullPath);
    return false;
  }
  // The file must have the controllerstate root.
  if (!ConfigFile::Read(fileName, kRootName)) {
    wxLogError("%s: unable to read state file %s", kMethod, fullPath);
    return false;
  }
  // The signature is checked before Parse, so content that fails it never reaches the members.
  if (checkSignature && !CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogError("%s: failed to validate state file signature", kMethod);
    return false;
  }
  if (!Parse()) {
    wxLogError("%s: failed to parse state file %s", kMethod, fullPath);
    return false;
  }
  return true;
}

bool ControllerState::Parse() {
  static const char kMethod[] = "ControllerState::Parse";
  Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  wxString timestampText;
  for (const Field& field : Fields()) {
    const wxString text = document->GetNodeContent(kConfigData + wxString(field.element));
    switch (field.kind) {
      case Kind::kBool:
        // Only the exact text "true" sets a flag, so "True" or a missing element reads as false.
        this->*field.boolMember = text == "true";
        break;
      case Kind::kInt:
        this->*field.intMember = LeadingInt32(text);
        break;
      case Kind::kText:
        this->*field.textMember = text;
        break;
      case Kind::kTimestamp:
        timestampText = text;
        break;
    }
  }
  selectedGroups_.clear();
  Xml2Node groups = document->FindNode(kSelectedGroups);
  // The selectedgroups element is required even when it lists no groups.
  if (!groups.IsValid()) {
    wxLogError("%s: Could not parse group list", kMethod);
    return false;
  }
  for (Xml2Node child = groups.GetFirstChild(); child.IsValid(); child = child.GetNext())
    if (child.IsElement()) selectedGroups_.push_back(child.GetContent());

  // A stamp that does not read keeps the one held: failing here would lose
  // the whole run at the next start.
  wxDateTime stamp;
  wxString::const_iterator end;
  // The whole text must match the format; trailing characters make the stamp unreadable.
  if (stamp.ParseFormat(timestampText, kTimestampFormat, &end) && end == timestampText.end()) {
    timestampMs_ = stamp.GetValue().GetValue();
  } else {
    wxLogWarning("%s: unreadable timestamp '%s' in state file, keeping the previous one", kMethod, timestampText);
  }
  return true;
}

void ControllerState::SetSelectedGroups(const GroupItemList& groups) {
  selectedGroups_.clear();
  for (const GroupItem* group : groups)
    if (group != nullptr && group->IsSelected()) selectedGroups_.push_back(group->GetId());
}

bool ControllerState::GetSelectedGroups(const GroupItemList& groups) const {
  // Each group's selection is rebuilt from the stored ids: a group not listed becomes unselected.
  // The result is always true.
  for (GroupItem* group : groups) {
    if (group == nullptr) continue;
    bool selected = false;
    for (const wxString& id : selectedGroups_) selected = selected || id == group->GetId();
    group->SetSelected(selected);
  }
  return true;
}

wxString ControllerState::GetProjectFolderName() const {
  // The project name, a dash and the stamp in the folder format.
  return wxString::Format("%s-%s", projectName_, FormatTimestamp(kFolderTimeFormat));
}

wxString ControllerState::GetResultsDir() const {
  // Once a results file is named, its folder wins over the derived one. Both forms end with a
  // slash.
  if (!resultsFileName_.empty()) {
    const wxString folder = wxFileName(resultsFileName_).GetPath();
    if (!folder.empty()) return folder + "/";
  }
  return wxString::Format("%s%s/", ExpandPath(kResultsFolder), GetProjectFolderName());
}

wxString ControllerState::NewResultsDir() const {
  const wxString base = wxString::Format("%s%s", ExpandPath(kResultsFolder), GetProjectFolderName());
  wxString folder = base;
  // The first free name wins. If base and base-2 exist but base-3 does not, the result is base-3
  // with a slash. Counting stops before 100000, and the last name tried is returned.
  for (int number = 2; wxFileName::Exists(folder) && number < 100000; ++number)
    folder = wxString::Format("%s-%d", base, number);
  return folder + "/";
}

bool ControllerState::CreateTopResultsDir() {
  const wxString path = ExpandPath(kResultsFolder);
  // The run's folder and its results file go below it: its entry must be on
  // disk before theirs.
  if (platform::MakeFolderDurably(path, "ControllerState::CreateTopResultsDir")) return true;
  wxLogError("%s: unable to create directory %s", "ControllerState::CreateTopResultsDir", path);
  return false;
}

bool ControllerState::CreateProjectDir() {
  static const char kMethod[] = "ControllerState::CreateProjectDir";
  if (!CreateTopResultsDir()) return false;
  // The trailing slash is dropped to get the folder path itself.
  const wxString path = GetResultsDir().BeforeLast('/');
  // The name is checked even when the path comes from the results file name.
  if (!IsFolderName(projectName_)) {
    wxLogError("%s: unable to create directory %s: the project name is not a folder name", kMethod, path);
    return false;
  }
  if (platform::MakeFolderDurably(path, kMethod)) return true;
  wxLogError("%s: unable to create directory %s", kMethod, path);
  return false;
}
