#include "common/BenchmarkFolderClaim.h"

#include <vector>

#include <wx/log.h>

#include "common/ProductInfo.h"
#include "platform/FolderClaim.h"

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
