#include "common/BenchmarkFolderClaim.h"

#include <cstdlib>
#include <vector>

#include <wx/log.h>

#include "common/ProductInfo.h"
#include "platform/FolderClaim.h"

wxString BenchmarkFolderFromEnvironment() {
  // Read as bytes: the toolkit's reading decodes with the locale, and a
  // value that is not UTF-8 must be refused, not read as something else.
  const char* raw = std::getenv("BENCHMARK_DIR");
  if (raw == nullptr || *raw == '\0') return wxString();
  const wxString folder = wxString::FromUTF8(raw);
  if (folder.empty() || !folder.StartsWith("/")) return wxString();
  return folder;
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
