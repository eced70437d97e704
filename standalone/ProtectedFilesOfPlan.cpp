/*
 * Reads the signed plan, gathers the distinct scenario files its steps name, and reads each signed
 * scenario. The encrypted file names and hashes of all readable scenarios are merged and passed to
 * RestoreEncryptedFiles. PutBackEveryProtectedFile runs this plan-based pass after the
 * harness-state clean-up, whatever that clean-up returned.
 */
#include "standalone/ProtectedFilesOfPlan.h"

#include <wx/arrstr.h>
#include <wx/log.h>

#include "common/EncryptedFiles.h"
#include "common/HarnessState.h"
#include "controller/Aggregation.h"
#include "harness/Scenario.h"

bool RestoreProtectedFilesOfPlan(const wxString& planFile) {
  static const char kMethod[] = "RestoreProtectedFilesOfPlan";
  Aggregation plan;
  if (!plan.Read(planFile, true)) {
    wxLogError("%s: the plan %s cannot be read or fails its signature; no protected file is put back", kMethod,
               planFile);
    return false;
  }
  wxArrayString scenarioFiles;
  for (const auto& item : plan.GetMeasureItems()) {
    const wxString& step = item->GetStepName();
    // Steps of these four names count as naming a scenario file; an empty argument or a repeated
    // one is skipped, so each scenario is read once.
    const bool namesScenario = step == "scenario" || step == "security" || step == "decrypt" || step == "encrypt";
    if (namesScenario && !item->GetArgument().empty() && scenarioFiles.Index(item->GetArgument(), true) == wxNOT_FOUND)
      scenarioFiles.Add(item->GetArgument());
  }
  wxArrayString names;
  ListedHashes hashes;
  bool allRead = true;
  for (const wxString& scenarioFile : scenarioFiles) {
    Scenario scenario;
    if (!scenario.Read(scenarioFile, true)) {
      wxLogError("%s: the scenario %s cannot be read or fails its signature; its files are not put back", kMethod,
                 scenarioFile);
      // A scenario that fails is skipped and the others are still restored, but the result becomes
      // false.
      allRead = false;
      continue;
    }
    for (const wxString& name : scenario.GetEncryptedFiles()) {
      if (names.Index(name, true) == wxNOT_FOUND) names.Add(name);
    }
    // When two scenarios list one name, the later scenario's hash wins.
    for (const auto& [name, sha] : scenario.GetHashes()) hashes[name] = sha;
  }
  const bool restored = RestoreEncryptedFiles(names, hashes);
  return allRead && restored;
}

bool PutBackEveryProtectedFile(const wxString& harnessStateFile, const wxString& planFile, wxArrayString* notPutBack) {
  const bool stateUsed = CleanLeftoverHarnessState(harnessStateFile, notPutBack);
  // Its result is ignored: the return tells only whether the harness state was used.
  RestoreProtectedFilesOfPlan(planFile);
  return stateUsed;
}
