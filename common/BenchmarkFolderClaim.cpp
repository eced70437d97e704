#include "common/BenchmarkFolderClaim.h"

#include <cstdlib>
#include <vector>

#include <wx/log.h>

#include "common/ProductInfo.h"
#include "common/Utils.h"
#include "platform/ControlCharacters.h"
#include "platform/FolderClaim.h"

wxString BenchmarkFolderProblem() {
  // Read as bytes: the toolkit's reading decodes with the locale, and a
  // value that is not UTF-8 must be refused, not read as something else.
  const char* raw = std::getenv("BENCHMARK_DIR");
  if (raw == nullptr || *raw == '\0')
    return wxString::Format("Environment variable %s not defined, please reinstall benchmark", "BENCHMARK_DIR");
  const wxString folder = wxString::FromUTF8(raw);
  if (folder.empty())
    return wxString::Format("Environment variable %s is not valid UTF-8: it must name the benchmark folder in UTF-8",
                            "BENCHMARK_DIR");
  // Paths of the run are logged and written into the log-on entry, where a
  // line break would begin lines of its own and no entry could be written:
  // the run could then never resume.
  if (platform::HoldsControlCharacter(folder))
    return wxString::Format("Environment variable %s is \"%s\", which holds a line break or another control "
                            "character: it must name the benchmark folder without one",
                            "BENCHMARK_DIR", ShownInLog(folder, SHOWN_WHOLE));
  if (!folder.StartsWith("/"))
    return wxString::Format("Environment variable %s is the relative path \"%s\": it must name the benchmark folder "
                            "by its absolute path, starting with /",
                            "BENCHMARK_DIR", folder);
  return wxString();
}

wxString BenchmarkFolderFromEnvironment() {
  return BenchmarkFolderProblem().empty() ? wxString::FromUTF8(std::getenv("BENCHMARK_DIR")) : wxString();
}

std::unique_ptr<platform::FolderClaim> ClaimBenchmarkFolder(const wxString& folder, const wxString& program,
                                                            wxString* refusal) {
  std::vector<wxString> programs;
  for (const char* name : product::kFolderPrograms) programs.emplace_back(name);
  auto claim = std::make_unique<platform::FolderClaim>(folder, program, programs);
  if (!claim->IsHeldElsewhere()) return claim;
  const wxString holder = claim->GetHolder().empty() ? wxString("another program") : claim->GetHolder();
  *refusal = wxString::Format("The benchmark folder %s is in use by %s.", folder, holder);
  wxLogError("%s: %s", "ClaimBenchmarkFolder", *refusal);
  return nullptr;
}
