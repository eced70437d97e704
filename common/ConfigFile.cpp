/*
 * Holds one XML document and loads, checks, signs and saves it for subclasses. The constructor
 * starts with an empty "config" root, so a new object can be filled and saved without loading.
 * Load and Read each replace the document with a fresh one carrying the limit from SetSizeLimit;
 * AcceptLoaded then drops it on any failure, leaving document_ null so the other methods fail
 * until the next successful load. Parse and Serialize here have no fields and report success.
 */
#include "common/ConfigFile.h"

#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"

// "XML file" at MAX_XML_FILE_BYTES holds until a subclass calls SetSizeLimit.
ConfigFile::ConfigFile()
    : document_(std::make_unique<Xml2Document>()), sizeLimit_(MAX_XML_FILE_BYTES), sizeKind_("XML file") {
  document_->SetVersion("1.0");
  document_->SetEncoding("UTF-8");
  document_->SetRoot(Xml2Node::CreateElement(*document_, "config"));
}

ConfigFile::~ConfigFile() = default;

bool ConfigFile::CheckSig(const wxString& keyText, const wxString& path) {
  // A null document, left by a failed load, fails the same way as a bad signature.
  if (document_ == nullptr || !document_->CheckSignature(keyText, path)) {
    wxLogVerbose("%s: config file signature failed for element %s", "ConfigFile::CheckSig", path);
    return false;
  }
  return true;
}

bool ConfigFile::Sign(const wxString& keyText, const wxString& path) {
  if (document_ == nullptr || !document_->Sign(keyText, path)) {
    wxLogVerbose("%s: failed to sign config file", "ConfigFile::Sign");
    return false;
  }
  return true;
}

namespace {

// The checks every freshly loaded document passes; the method name and the
// "not valid" text differ between Load and Read.
bool AcceptLoaded(std::unique_ptr<Xml2Document>& document, const wxString& rootName, const char* method,
                  const wxString& invalidText) {
  if (!document->IsValid()) {
    wxLogVerbose("%s", invalidText);
    // Resetting through the reference is what empties the caller's document_ after a failure.
    document.reset();
    return false;
  }
  Xml2Node root = document->GetRoot();
  if (!root.IsValid()) {
    wxLogVerbose("%s: invalid config file root node", method);
    document.reset();
    return false;
  }
  // An empty rootName accepts any root.
  if (!rootName.empty() && root.GetName() != rootName) {
    wxLogVerbose("%s: invalid config file type", method);
    document.reset();
    return false;
  }
  return true;
}

}  // namespace

void ConfigFile::SetSizeLimit(uint64_t bytes, const wxString& kind) {
  // Only documents made later by NewDocument get the new limit, so this must come before Load or
  // Read.
  sizeLimit_ = bytes;
  sizeKind_ = kind;
}

std::unique_ptr<Xml2Document> ConfigFile::NewDocument() const {
  auto document = std::make_unique<Xml2Document>();
  document->SetSizeLimit(sizeLimit_, sizeKind_);
  return document;
}

bool ConfigFile::Load(const wxString& text, const wxString& rootName) {
  document_ = NewDocument();
  document_->LoadString(text, true);
  return AcceptLoaded(document_, rootName, "ConfigFile::Load",
                      wxString::Format("%s: invalid config file document", "ConfigFile::Load"));
}

bool ConfigFile::Read(const wxString& fileName, const wxString& rootName) {
  document_ = NewDocument();
  // The expanded name is opened, while the messages below show the name as given.
  document_->LoadFile(ExpandFileName(fileName), true);
  return AcceptLoaded(document_, rootName, "ConfigFile::Read",
                      wxString::Format("%s: invalid config file %s", "ConfigFile::Read", fileName));
}

bool ConfigFile::Save(const wxString& fileName) {
  // The document replaces the file whole: written beside it, flushed, renamed.
  if (document_ == nullptr || document_->Save(ExpandFileName(fileName)) < 0) {
    wxLogVerbose("%s: failed to save config file %s", "ConfigFile::Save", fileName);
    return false;
  }
  return true;
}

Xml2Document* ConfigFile::GetDocument() { return document_.get(); }

bool ConfigFile::Parse() { return true; }

bool ConfigFile::Serialize() { return true; }
