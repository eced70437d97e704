/*
 * Builds the system description. QuerySysDesc loads the outside library, sets its options, takes
 * its XML report and copies it under a fresh "sysinfo" root, then chooses the report's parser and
 * runs the probes that fill "additional". CreateFromDocument is the other way in: it clones a
 * received "sysinfo" element and only chooses the parser. ChooseParser must run once the document
 * holds the report, since the title that selects the parser is read from it, and the probes need
 * that parser for the graphics fallback. The calling thread's processor affinity is read before
 * the library runs and restored afterwards if it changed.
 */
#include "sysdesc/SysDesController.h"

#include <vector>

#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "common/XmlText.h"
#include "common/Xml2Document.h"
#include "platform/LibraryLoadError.h"
#include "platform/ThreadAffinity.h"
#include "sysdesc/HardDiskInfo.h"
#include "sysdesc/SystemProbes.h"
#include "sysdesc/parsers/SysDesReportReleases.h"
#include "sysdesc/parsers/SysDesParseSIW_NULL.h"

namespace {

constexpr const char* kQuery = "SysDesController::QuerySysDesc";
constexpr const char* SYSINFO_LIBRARY = "siw.so";
constexpr unsigned SIW_SOFTWARE_OPTIONS = 0xFFF;
constexpr unsigned SIW_HARDWARE_OPTIONS = 0x147FF;
constexpr unsigned SIW_NETWORK_OPTIONS = 7;

using GetInfoFunction = const char* (*)();
using SetOptionsFunction = void (*)(unsigned);

}  // namespace

SysDesController::SysDesController() : SysDesController(DefaultLibraryPath()) {}

SysDesController::SysDesController(const wxString& libraryPath) : libraryPath_(libraryPath) {}

SysDesController::~SysDesController() = default;

wxString SysDesController::DefaultLibraryPath() {
  wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  return wxFileName(program.GetPath(), SYSINFO_LIBRARY).GetFullPath();
}

std::unique_ptr<SysDesController> SysDesController::CreateFromDocument(const Xml2Node& sysinfo) {
  // The library path is empty; nothing on this path loads the library.
  auto controller = std::make_unique<SysDesController>(wxString());
  controller->document_ = std::make_unique<Xml2Document>();
  controller->document_->SetVersion("1.0");
  controller->document_->SetRoot(Xml2Node::CloneFrom(sysinfo));
  controller->ChooseParser();
  return controller;
}

bool SysDesController::QuerySysDesc(bool full) {
  // Everything from a previous query is dropped first, so a failed full query leaves no document,
  // parser or title behind.
  parser_.reset();
  reportTitle_.clear();
  document_.reset();
  failureText_.clear();
  if (!full) {
    CreateEmptyDocument();
    wxLogVerbose("%s: system description complete (empty)", kQuery);
    return true;
  }

  std::vector<int> processors;
  // The affinity is read before the library runs so it can be compared afterwards; if it cannot be
  // read, nothing is restored.
  const bool haveAffinity = platform::ThreadAffinity::Get(processors);
  bool libraryCalled = false;
  const bool described = QueryLibrary(libraryCalled);
  if (described) {
    AddAdditionalInfo();
    wxLogVerbose("%s: system description complete", kQuery);
  }
  // Once the library ran it may have narrowed the processors, and a report
  // it then spoilt must not leave every later workload pinned.
  std::vector<int> processorsNow;
  // A restore needs all of these: the library was called, both reads succeeded and they differ. A
  // failed Set is only logged and does not change the result.
  if (libraryCalled && haveAffinity && platform::ThreadAffinity::Get(processorsNow) && processorsNow != processors &&
      !platform::ThreadAffinity::Set(processors))
    wxLogVerbose("%s: unable to restore the processor affinity", kQuery);
  return described;
}

bool SysDesController::QueryLibrary(bool& called) {
  wxDynamicLibrary library;
  // Taken once before loading, with its result dropped, so that the reason read after a failed
  // Load belongs to this attempt.
  platform::TakeLibraryLoadError();
  // wxDL_VERBATIM uses the path exactly as given, wxDL_NOW resolves all symbols at load time, and
  // wxDL_QUIET keeps wx from logging its own error.
  library.Load(libraryPath_, wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET);
  if (!library.IsLoaded()) {
    wxLogVerbose("%s: failed to load system description library", kQuery);
    // The loader's reason usually starts with the file's name, which the
    // text names already.
    wxString reason = platform::TakeLibraryLoadError();
    // StartsWith moves the rest into `reason` only when the prefix matches, so "/opt/app/siw.so:
    // cannot open" becomes "cannot open"; any other text stays whole.
    reason.StartsWith(libraryPath_ + ": ", &reason);
    failureText_ = wxString::Format("Failed to load the system description library %s: %s", libraryPath_,
                                    reason.empty() ? wxString("reason unknown") : reason);
    wxLogVerbose("%s: %s", kQuery, failureText_);
    return false;
  }
  const struct {
    const char* name;
    const char* missing;
  } symbols[] = {
      {"GetInfoA", "%s: failed to get the main symbol from the system description library"},
      {"SetSoftwareOptions", "%s: failed to get the software symbol from the system description library"},
      {"SetHardwareOptions", "%s: failed to get the hardware symbol from the system description library"},
      {"SetNetworkOptions", "%s: failed to get the network symbol from the system description library"},
  };
  // All four symbols are resolved before any is called, so a library that lacks one is never
  // called and `called` stays false.
  void* found[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    found[i] = wxDynamicLibrary::RawGetSymbol(library.GetLibHandle(), symbols[i].name);
    if (found[i] == nullptr) {
      wxLogVerbose(symbols[i].missing, kQuery);
      failureText_ = wxString::Format("The system description library %s has no function %s", libraryPath_,
                                      symbols[i].name);
      return false;
    }
  }
  called = true;
  // All three option calls are made before the report is taken.
  reinterpret_cast<SetOptionsFunction>(found[1])(SIW_SOFTWARE_OPTIONS);
  reinterpret_cast<SetOptionsFunction>(found[2])(SIW_HARDWARE_OPTIONS);
  reinterpret_cast<SetOptionsFunction>(found[3])(SIW_NETWORK_OPTIONS);
  const char* report = reinterpret_cast<GetInfoFunction>(found[0])();

  Xml2Document reportDocument;
  // A null return counts as an invalid report. The document is built only after the report parses,
  // so a bad report leaves `document_` null and GetDocumentText returns "".
  if (report == nullptr || !reportDocument.LoadString(FromCString(report), true) ||
      !reportDocument.GetRoot().IsValid()) {
    wxLogVerbose("%s: system description returned invalid results", kQuery);
    failureText_ =
        wxString::Format("The system description library %s returned a report that is not a valid document",
                         libraryPath_);
    return false;
  }
  CreateEmptyDocument();
  // The report's root becomes the only child of the new "sysinfo" root. Only a root named "report"
  // matches `reportPath_`; any other name gets the NULL parser.
  document_->GetRoot().AppendCopy(reportDocument.GetRoot());
  // The parser is chosen before AddAdditionalInfo, because the graphics probe falls back on it.
  ChooseParser();
  return true;
}

void SysDesController::CreateEmptyDocument() {
  document_ = std::make_unique<Xml2Document>();
  document_->SetRoot(Xml2Node::CreateElement(*document_, "sysinfo"));
}

void SysDesController::ChooseParser() {
  reportTitle_.clear();
  parser_.reset();
  if (document_ == nullptr) return;
  Xml2Node report;
  // A document without a valid root is not searched, so it gets the NULL parser.
  if (document_->GetRoot().IsValid()) report = document_->FindNode(reportPath_);
  if (report.IsValid() && report.HasProp("Title")) reportTitle_ = report.GetProp("Title");
  // A found report selects its parser by the release number of its title, which is 0 for a missing
  // or unknown title. Either branch sets a parser, so `parser_` is non-null whenever a document
  // exists.
  if (report.IsValid())
    parser_ = SysDesMakeParser(GetReportVersion(), *document_);
  else
    parser_ = std::make_unique<SysDesParseSIW_NULL>(*document_);
}

int SysDesController::GetReportVersion() const { return SysDesReportVersion(reportTitle_); }

wxString SysDesController::GetDocumentText() const {
  if (document_ == nullptr || !document_->IsValid() || !document_->GetRoot().IsValid()) return wxString();
  return document_->ToString(true);
}

wxString SysDesController::GetCurrentResolution() const {
  if (document_ == nullptr || !document_->IsValid() || parser_ == nullptr) return wxString();
  return parser_->GetCurrentResolution();
}

// Dereferences `document_` without a check, so it may only be called while a document exists, as
// it is during AddAdditionalInfo.
Xml2Node SysDesController::FindAdditional() const { return document_->FindNode(additionalPath_); }

void SysDesController::AddAdditionalInfo() {
  // "additional" is created first so that FindAdditional finds it; each probe appends as the last
  // child, so the children follow this call order.
  document_->GetRoot().NewChild("additional");
  AddGraphics();
  AddHDVideoCapture();
  AddKeyboard();
  AddDirectX();
  AddDotNet();
  AddVisualEffects();
  AddProcessorScheduling();
  AddDiskDrivePolicies();
  AddInternetProxy();
}

void SysDesController::AddGraphics() {
  // When the platform could read no adapter, the parser builds "graphics" from the report instead.
  if (!sysdesc::AddGraphics(FindAdditional()) && parser_ != nullptr) parser_->AddGraphicsFromReport();
}

void SysDesController::AddHDVideoCapture() { sysdesc::AddHDVideoCapture(FindAdditional()); }
void SysDesController::AddKeyboard() { sysdesc::AddKeyboard(FindAdditional()); }
void SysDesController::AddDirectX() { sysdesc::AddDirectX(FindAdditional()); }
void SysDesController::AddDotNet() { sysdesc::AddDotNet(FindAdditional()); }
void SysDesController::AddVisualEffects() { sysdesc::AddVisualEffects(FindAdditional()); }
void SysDesController::AddProcessorScheduling() { sysdesc::AddProcessorScheduling(FindAdditional()); }

void SysDesController::AddDiskDrivePolicies() {
  HardDiskInfo disks;
  disks.Collect();
  // A failed disk query adds no DiskDrivePolicies element; a query that finds no disks adds an
  // empty one.
  if (!disks.IsFound()) return;
  std::vector<sysdesc::DiskDriveEntry> entries;
  for (int i = 0; i < disks.GetDiskCount(); ++i) {
    // Disks without a PnP device ID are left out; the others keep the query's order.
    if (disks.GetPNPDeviceID(i).empty()) continue;
    entries.push_back({disks.GetName(i), disks.GetIndex(i), disks.GetModel(i), disks.GetPNPDeviceID(i)});
  }
  sysdesc::AddDiskDrivePolicies(FindAdditional(), entries);
}

void SysDesController::AddInternetProxy() { sysdesc::AddInternetProxy(FindAdditional()); }
