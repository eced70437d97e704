#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/ConfigFile.h"
#include "common/Xml2Node.h"
#include "controller/GroupItem.h"
#include "controller/ResultItem.h"
#include "platform/FileNames.h"

class Xml2Document;

// Everything a run produces: a header of run facts, the system description of
// the tested machine, one record per scored scenario pass grouped by
// iteration, the scenario scores and the overall score. Written as the
// results file, signed over "/results/data", and rebuilt on every save, the
// elements of unchanged results carried over from the save before.
// Main thread only.
class ResultsFile : public ConfigFile {
 public:
  ResultsFile();
  ~ResultsFile() override;
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Reads a results file back; its signature is checked when `verify` is set.
  bool Read(const wxString& path, bool verify);
  // Any second argument but the flag does not compile (see ConfigFile).
  template <typename T>
  bool Read(const wxString&, T) = delete;
  // Builds, signs and writes the file.
  bool Save(const wxString& path) override;
  bool Parse() override;
  bool Serialize() override;
  bool ParseSysInfo();
  bool SerializeSysInfo();
  bool ParseMeasurements();
  bool SerializeMeasurements();
  // Writes one record under `parent`; records of steps other than
  // "scenario" are passed over (true).
  bool Item2Node(Xml2Node& parent, const ResultItem* item);
  // A new record from a result element, or nullptr for an invalid element.
  std::unique_ptr<ResultItem> Node2Item(const Xml2Node& element);

  // Takes the record over. A record with the name and iteration of one
  // already held only updates that one's score (a retried pass).
  bool AddResultItem(std::unique_ptr<ResultItem> item);

  // Averages each scenario's scores over its iterations into the scenario
  // score list. `groups` is not used. False for a results file that is not
  // valid or an empty record.
  bool GenerateScenarioScores(const GroupItemList& groups);
  // The geometric mean of the scenario scores of the groups marked
  // "overall"; -1.0 (and true) when one of them is missing or invalid.
  bool GenerateOverallScore(const GroupItemList& groups);

  void SetBenchmark(const wxString& value) { benchmark_ = value; }
  const wxString& GetBenchmark() const { return benchmark_; }
  void SetVersion(const wxString& value) { version_ = value; }
  const wxString& GetVersion() const { return version_; }
  void SetProjectName(const wxString& value) { projectName_ = value; }
  const wxString& GetProjectName() const { return projectName_; }
  void SetDebug(bool value) { debug_ = value; }
  bool GetDebug() const { return debug_; }
  void SetValid(bool value) { valid_ = value; }
  bool GetValid() const { return valid_; }
  void SetIterationCount(int32_t value) { iterationCount_ = value; }
  int32_t GetIterationCount() const { return iterationCount_; }
  void SetSystemConditioning(bool value) { systemConditioning_ = value; }
  bool GetSystemConditioning() const { return systemConditioning_; }
  void SetErrorCode(int32_t value) { errorCode_ = value; }
  int32_t GetErrorCode() const { return errorCode_; }
  void SetErrorMessage(const wxString& value) { errorMessage_ = value; }
  const wxString& GetErrorMessage() const { return errorMessage_; }
  void SetCompletionDate(const wxDateTime& value) { completionDate_ = value; }
  const wxDateTime& GetCompletionDate() const { return completionDate_; }
  void SetCommandLine(const wxString& value) { commandLine_ = value; }
  const wxString& GetCommandLine() const { return commandLine_; }
  // The system description document as text; empty for none.
  void SetSysInfo(const wxString& value);
  const wxString& GetSysInfo() const { return sysInfo_; }
  double GetOverallScore() const { return overallScore_; }

  const ResultItemList& GetResults() const { return results_; }
  const ResultItemList& GetScenarioScores() const { return scenarioScores_; }

 private:
  // The root element is fixed: callers use the overloads above.
  using ConfigFile::Read;
  struct HeaderField {
    const char* element;
    wxString text;
  };
  // The header elements under /results/data, in order, as Save writes them.
  std::vector<HeaderField> HeaderFields() const;
  // Everything Serialize writes, as text, the description and the lists by
  // their versions: a save whose fingerprint, file and document are those of
  // the last save would write the same bytes again.
  wxString Fingerprint() const;
  bool IsSavedUnchanged(const wxString& path, const wxString& fingerprint) const;

  // A result's element as the last build wrote it, with what it was written
  // from: a later build moves the element over from the document it
  // replaces while the result is unchanged, instead of writing it again.
  struct BuiltElement {
    const ResultItem* item = nullptr;
    xmlNode* node = nullptr;
    wxString argument;
    wxString name;
    wxString version;
    wxString section;
    wxString group;
    double score = -1.0;
    int32_t measureTime = 0;
    int32_t waitTime = 0;
    // The element as a save writes it: its content is text, so it reads the
    // same at any depth.
    std::string text;
    static BuiltElement Of(const ResultItem& item, xmlNode* node);
    bool Writes(const ResultItem& item) const;
  };
  // Under `parent`, the element of results_[index]: moved over from the
  // replaced document when `previous` holds it unchanged and `live` holds
  // its node, else written by Item2Node. Notes it in builtElements_.
  void PlaceResult(Xml2Node& parent, size_t index, std::vector<BuiltElement>& previous,
                   const std::vector<const xmlNode*>& live);

  wxString benchmark_;
  wxString version_;
  wxString projectName_;
  wxString sysInfo_;
  // The parse of sysInfo_ that every save copies from, made at the first save
  // after it changed: a large description is not parsed again for each step.
  std::unique_ptr<Xml2Document> sysInfoParsed_;
  bool sysInfoReads_ = false;
  // While Serialize rebuilds the document: the one it replaces, and in it
  // the copy of that parse which the last save placed there. The copy moves
  // over to the new document rather than being copied and freed again.
  std::unique_ptr<Xml2Document> previousDocument_;
  xmlNode* sysInfoMoving_ = nullptr;
  // The result elements of the last build, in the order of results_ then.
  std::vector<BuiltElement> builtElements_;
  class KeptResultTexts;
  // Count changes of the description and of the two lists, for the
  // fingerprint: a list is not written out as text at every save to be
  // compared.
  unsigned long sysInfoVersion_ = 0;
  unsigned long listsVersion_ = 0;
  // The last save: its file as written and what it held. Cleared whenever
  // the document is built anew outside Save.
  wxString savedPath_;
  wxString savedFingerprint_;
  platform::FileIdentity savedFile_;
  wxDateTime completionDate_;
  bool debug_ = false;
  bool valid_ = false;
  bool systemConditioning_ = false;
  int32_t errorCode_ = 0;
  wxString errorMessage_;
  int32_t iterationCount_ = 0;
  ResultItemList results_;
  ResultItemList scenarioScores_;
  double overallScore_ = -1.0;
  wxString commandLine_;
};
