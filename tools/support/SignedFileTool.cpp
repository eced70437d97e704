#include "tools/support/SignedFileTool.h"

#include <wx/filefn.h>

#include "common/BenchmarkFolderClaim.h"
#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "common/ResultsDocumentRules.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "common/Xml2Schema.h"
#include "platform/EnvironmentText.h"

namespace {

FileCheck Refused(const wxString& reason) { return {FileCheck::Verdict::kRefused, reason}; }

wxString SearchPathText() {
  wxString text;
  for (const wxString& folder : Xml2Schema::GetSearchPath()) text << (text.empty() ? "" : ":") << folder;
  return text;
}

// Why the file does not load as the programs load it.
wxString WhyNotLoaded(const wxString& path) {
  if (!wxFileExists(path)) return "the file does not exist";
  Xml2Document parsed;
  if (!parsed.LoadFile(path, false)) return "it is not a well-formed XML document or cannot be read";
  Xml2Schema schema(parsed);
  if (schema.HasSchema() && Xml2Schema::FindSchemaFile(schema.GetSchemaFile()).empty())
    return wxString::Format("the schema %s it names is not found on the schema search path %s (is BENCHMARK_DIR "
                            "set to the benchmark folder?)",
                            schema.GetSchemaFile(), SearchPathText());
  return wxString::Format("it does not satisfy the schema %s it names", schema.GetSchemaFile());
}

// For one check, the schema search path is the benchmark folder's
// Config/Schema alone: a schema lying in the current folder or near it
// could be anyone's, and a lenient one would pass a file the folder's own
// schema refuses. Empty when BENCHMARK_DIR names no folder, or names it in
// a way the programs refuse (`problem` then says why): a relative value
// would be the current folder or near it again.
class BenchmarkSchemasOnly {
 public:
  BenchmarkSchemasOnly() {
    wxString folder;
    if (!platform::GetEnvironmentText("BENCHMARK_DIR", folder) || folder.empty()) return;
    problem_ = BenchmarkFolderProblem();
    if (!problem_.empty()) return;
    Xml2Schema::UseSearchPath({ExpandPath("%BENCHMARK_DIR%/Config/Schema")});
    active_ = true;
  }
  ~BenchmarkSchemasOnly() {
    if (active_) Xml2Schema::FreeSearchPath();
  }
  BenchmarkSchemasOnly(const BenchmarkSchemasOnly&) = delete;
  BenchmarkSchemasOnly& operator=(const BenchmarkSchemasOnly&) = delete;

  bool Active() const { return active_; }
  // Why the programs refuse the value BENCHMARK_DIR holds; empty when it is
  // unset or taken.
  const wxString& Problem() const { return problem_; }

 private:
  bool active_ = false;
  wxString problem_;
};

}  // namespace

bool SignFileWithRole(const wxString& fileName, const wxString& signedPath, int role) {
  const wxString key = GetKey(role);
  ConfigFile file;
  return !key.empty() && file.Read(fileName, "") && file.Sign(key, signedPath) && file.Save(fileName);
}

FileCheck CheckFileWithRole(const wxString& fileName, const wxString& signedPath, int role, bool roleGiven) {
  wxString key = GetKey(role);
  if (key.empty()) return Refused("no key can be built for the role");
  const BenchmarkSchemasOnly schemas;
  if (!schemas.Problem().empty()) return Refused(schemas.Problem());
  if (!schemas.Active())
    return Refused("BENCHMARK_DIR is not set: a file is checked only against the schemas of the benchmark folder "
                   "(BENCHMARK_DIR/Config/Schema)");
  ConfigFile file;
  if (!file.Read(fileName, "")) return Refused(WhyNotLoaded(ExpandFileName(fileName)));
  Xml2Document& document = *file.GetDocument();
  const bool results = signedPath == RESULTS_SIGNED_PATH || document.GetRoot().GetName() == "results";
  if (results) {
    if (signedPath != RESULTS_SIGNED_PATH)
      return Refused(wxString::Format("a results file is signed at %s, not at '%s'", RESULTS_SIGNED_PATH, signedPath));
    wxString reason;
    if (!CheckResultsDocumentRules(document, reason)) {
      if (reason.Contains("not found on the schema search path"))
        reason << wxString::Format(" %s (is BENCHMARK_DIR set to the benchmark folder?)", SearchPathText());
      return Refused(reason);
    }
    if (!roleGiven) key = ResultsKeyForVersion(document.GetNodeContent("/results/data/version"));
  }
  if (!file.CheckSig(key, signedPath)) return {FileCheck::Verdict::kSignatureNotValid, wxString()};
  return {FileCheck::Verdict::kValid, wxString()};
}
