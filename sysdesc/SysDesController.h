#pragma once

#include <memory>

#include <wx/string.h>

#include "common/Xml2Node.h"

class SysDesParse;
class Xml2Document;

// Builds and holds the system description: a document whose root "sysinfo"
// holds the outside system-information library's report ("report", its
// release in the attribute "Title") and, after it, "additional" with the
// system's own probes. The report is read back through the parser of its
// release.
//
// Used by one thread at a time; each controller is queried at most once.
class SysDesController {
 public:
  // Uses siw.so from the running program's own folder.
  SysDesController();
  // Uses the library at `libraryPath` (absolute).
  explicit SysDesController(const wxString& libraryPath);
  ~SysDesController();
  SysDesController(const SysDesController&) = delete;
  SysDesController& operator=(const SysDesController&) = delete;

  // A controller over a copy of the "sysinfo" element of a description
  // received from a harness, with the parser of its report chosen. Calls no
  // library and runs no probe.
  static std::unique_ptr<SysDesController> CreateFromDocument(const Xml2Node& sysinfo);

  // "<folder of the running program>/siw.so".
  static wxString DefaultLibraryPath();

  // `full` false builds the bare "sysinfo" root without touching the
  // library. `full` true loads the library, takes its report and runs the
  // probes; false, with no document kept, when the library or one of its
  // functions is missing or the report is not a valid document. Once the
  // library was called, the calling thread's processor affinity is the same
  // afterwards as before, whether its report was valid or not.
  bool QuerySysDesc(bool full);
  // Why the last full query failed, naming the library and the reason (the
  // loader's own words when it could not be loaded); "" after a success.
  const wxString& GetFailureText() const { return failureText_; }
  // The document as formatted XML text; "" without a valid document.
  wxString GetDocumentText() const;
  // The monitor's current resolution from the report; "" without a
  // document or a parser, "Unknown" when the document holds no report.
  wxString GetCurrentResolution() const;

  // The report's release, "" until a parser was chosen or when the report
  // names none, and the parser chosen for it (null until chosen).
  const wxString& GetReportTitle() const { return reportTitle_; }
  const SysDesParse* GetParser() const { return parser_.get(); }
  // 0 to 8, by the report title; 0 for an empty or unknown title.
  int GetReportVersion() const;

 private:
  // `called` becomes true once the library's functions were called.
  bool QueryLibrary(bool& called);
  void CreateEmptyDocument();
  void ChooseParser();
  void AddAdditionalInfo();
  Xml2Node FindAdditional() const;

  void AddGraphics();
  void AddHDVideoCapture();
  void AddKeyboard();
  void AddDirectX();
  void AddDotNet();
  void AddVisualEffects();
  void AddProcessorScheduling();
  void AddDiskDrivePolicies();
  void AddInternetProxy();

  wxString libraryPath_;
  std::unique_ptr<Xml2Document> document_;
  const wxString additionalPath_ = "/sysinfo/additional";
  const wxString reportPath_ = "/sysinfo/report";
  wxString reportTitle_;
  std::unique_ptr<SysDesParse> parser_;
  wxString failureText_;
};
