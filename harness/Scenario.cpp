/*
 * Reads a scenario document from text or from a file, optionally checks its signature with the
 * document-signing key, and parses it into header values, three script sections and a security
 * list. Load and Read keep the same order: they load the XML, then check the signature, then call
 * Parse. Parse clears every field before it reads the fixed paths. GetNextScript and
 * GetScriptCount turn a section name into its index in kSectionNames, which picks the matching
 * ScriptList in sections_. CheckHashes compares each listed file's hash with the text the document
 * gives for it.
 */
#include "harness/Scenario.h"

#include <cstdint>
#include <iterator>
#include <memory>

#include <wx/filefn.h>
#include <wx/log.h>

#include "common/Crypto.h"
#include "common/FileSizeLimits.h"
#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"

namespace {

// Wide texts: every script element is read with them and every start of a
// script looks its section up, and a narrow text would pass through the
// locale's conversion each time.
const wchar_t kRootName[] = L"scenario";
// Parse reads sections_[i] from the path built with kSectionNames[i], so this array and sections_
// must both stay three long and in the same order.
const wchar_t* const kSectionNames[] = {L"initialize", L"scripts", L"verify"};

// Only the exact text "true" counts, so "True", "1" or a missing attribute all read as false.
bool IsTrue(const Xml2Node& node, const wchar_t* attribute) { return node.GetProp(attribute) == L"true"; }

}  // namespace

Scenario::Scenario() {
  // The limit is set here, so it is already in place when Load or Read is first called.
  SetSizeLimit(MAX_SCENARIO_FILE_BYTES, "scenario file");
  // The root is named only when a document exists.
  if (Xml2Document* document = GetDocument()) document->GetRoot().SetName(kRootName);
}

Scenario::~Scenario() = default;

bool Scenario::Load(const wxString& text, bool checkSignature) {
  if (!ConfigFile::Load(text, kRootName)) {
    wxLogVerbose("%s: failed to load scenario XML", "Scenario::Load");
    return false;
  }
  // A failed check returns before Parse, so the fields keep whatever an earlier parse left in
  // them.
  if (checkSignature && !CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogVerbose("%s: failed to validate scenario signature", "Scenario::Load");
    return false;
  }
  if (!Parse()) {
    wxLogVerbose("%s: failed to parse scenario XML", "Scenario::Load");
    return false;
  }
  return true;
}

bool Scenario::Read(const wxString& fileName, bool checkSignature) {
  // The expanded path is used for the existence check and for the log lines, while
  // ConfigFile::Read is given the name as it was passed in.
  const wxString path = ExpandFileName(fileName);
  if (!wxFileExists(path)) {
    wxLogVerbose("%s: scenario file %s does not exist", "Scenario::Read", path);
    return false;
  }
  if (!ConfigFile::Read(fileName, kRootName)) {
    wxLogVerbose("%s: unable to read scenario file %s", "Scenario::Read", path);
    return false;
  }
  if (checkSignature && !CheckSig(GetKey(KEY_DOCUMENT_SIGNING), wxString())) {
    wxLogVerbose("%s: failed to validate scenario file signature", "Scenario::Read");
    return false;
  }
  if (!Parse()) {
    wxLogVerbose("%s: failed to parse scenario file %s", "Scenario::Read", path);
    return false;
  }
  return true;
}

bool Scenario::Parse() {
  Clear();
  const Xml2Document* document = GetDocument();
  if (document == nullptr) return false;
  name_ = document->GetNodeContent("/scenario/name");
  version_ = document->GetNodeContent("/scenario/version");
  timeout_ = LeadingInt32(document->GetNodeContent("/scenario/timeout"));
  minIters_ = LeadingInt32(document->GetNodeContent("/scenario/miniters"));
  opCount_ = LeadingInt32(document->GetNodeContent("/scenario/opcount"));
  calibration_ = LeadingInt32(document->GetNodeContent("/scenario/calibration"));
  ParseSecurity();
  // For example, sections_[1] is filled from "/scenario/scripts".
  for (size_t i = 0; i < sections_.size(); ++i) {
    ParseSection(wxString(L"/scenario/") + kSectionNames[i], sections_[i]);
  }
  return true;
}

void Scenario::ParseSecurity() {
  const Xml2Node security = GetDocument()->FindNode("/scenario/security");
  // Children that are not elements, such as text or comments, are skipped, and element names other
  // than the two below are ignored.
  for (Xml2Node child = security.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (!child.IsElement()) continue;
    const wxString kind = child.GetName();
    if (kind == "hash") {
      // The map is keyed by the element's content, so when a file name appears twice, the later
      // sha wins.
      hashes_[child.GetContent()] = child.GetProp("sha");
    } else if (kind == "encrypt") {
      encryptedFiles_.Add(child.GetContent());
    }
  }
}

void Scenario::ParseSection(const wxString& path, ScriptList& list) {
  const Xml2Node section = GetDocument()->FindNode(path);
  for (Xml2Node child = section.GetFirstChild(); child.IsValid(); child = child.GetNext()) {
    if (!child.IsElement()) continue;
    const wxString kind = child.GetName();
    if (kind == L"script") {
      list.Append(std::make_unique<ScriptItem>(child.GetContent(), IsTrue(child, L"concurrent"),
                                               IsTrue(child, L"background")));
    } else if (kind == L"idle") {
      // A pause belongs to the script before it; one before any script has
      // nothing to follow.
      if (ScriptItem* last = list.GetLast()) last->SetIdleTime(LeadingInt32(child.GetProp(L"time")));
    }
  }
  // Leaves the cursor on the first script, since Append never moves it.
  list.Restart();
}

void Scenario::Clear() {
  name_.clear();
  version_.clear();
  calibration_ = timeout_ = opCount_ = -1;
  minIters_ = 1;
  for (ScriptList& list : sections_) list.Clear();
  hashes_.clear();
  encryptedFiles_.clear();
}

// Static, so that the const GetScriptCount can use it too. The comparison is exact: "Scripts"
// gives -1 and a log line.
int Scenario::SectionIndex(const char* method, const wxString& section) {
  for (size_t i = 0; i < std::size(kSectionNames); ++i) {
    if (section == kSectionNames[i]) return static_cast<int>(i);
  }
  wxLogVerbose("%s: invalid script section %s", method, ShownInLog(section));
  return -1;
}

ScriptItem* Scenario::GetNextScript(const wxString& section, bool restart) {
  const int index = SectionIndex("Scenario::GetNextScript", section);
  if (index < 0) return nullptr;
  // For example, with two scripts: a restart returns the first, an advance returns the second, and
  // every further advance returns null because the cursor stops at the size.
  return restart ? sections_[index].Restart() : sections_[index].Advance();
}

int Scenario::GetScriptCount(const wxString& section) const {
  const int index = SectionIndex("Scenario::GetScriptCount", section);
  return index < 0 ? -1 : static_cast<int>(sections_[index].GetCount());
}

bool Scenario::CheckHashes() const {
  for (const auto& [fileName, expected] : hashes_) {
    // A file whose expected hash is empty is skipped entirely, so it need not exist.
    if (expected.empty()) continue;
    const wxString actual = HashFile(ExpandFileName(fileName));
    // An unreadable file hashes to "", which never equals a non-empty text.
    if (actual != expected) return false;
  }
  return true;
}
