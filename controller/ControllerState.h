#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

#include "common/ConfigFile.h"
#include "common/MessageData.h"
#include "controller/GroupItem.h"

// Where the controller keeps its state between the runs of the program.
inline constexpr char CONTROLLER_STATE_FILE[] = "%BENCHMARK_DIR%/bin/ctrstate.xml";

// Everything the run controller needs to carry a benchmark run across a
// reboot: switches, counters, retry data, the selected groups and the results
// file's name, saved signed as ctrstate.xml. It also names the run's results
// folder and creates it. Setters never save. Main thread only.
class ControllerState : public ConfigFile {
 public:
  // One stored field, in the order of the file. Tests walk the same table.
  // Texts start empty; the time stamp starts at the moment of construction.
  struct Field {
    enum class Kind { kBool, kInt, kText, kTimestamp };
    const char* element;
    Kind kind;
    bool ControllerState::*boolMember = nullptr;
    int32_t ControllerState::*intMember = nullptr;
    wxString ControllerState::*textMember = nullptr;
    bool boolDefault = false;
    int32_t intDefault = 0;
    bool keptOnReset = false;
  };
  static const std::vector<Field>& Fields();

  ControllerState();
  ~ControllerState() override;
  ControllerState(const ControllerState&) = delete;
  ControllerState& operator=(const ControllerState&) = delete;

  // Replaces the held document by the file and parses it; the signature is
  // checked when `checkSignature` is set.
  bool Read(const wxString& fileName, bool checkSignature);
  // Any second argument but the flag does not compile (see ConfigFile).
  template <typename T>
  bool Read(const wxString&, T) = delete;
  // Serialises, signs the whole document and writes it whole or not at all.
  bool Save(const wxString& fileName) override;
  bool Serialize() override;
  // A missing "selectedgroups" fails the parse; the fields read before it
  // keep their new values and the time stamp is not read.
  bool Parse() override;
  // Prepares the object for a new run; switches, the address, the retry
  // limits and `benchmark` stay.
  void Reset();

  bool GetDebug() const { return debug_; }
  void SetDebug(bool value) { debug_ = value; }
  bool GetInstrument() const { return instrument_; }
  void SetInstrument(bool value) { instrument_ = value; }
  bool GetVerbose() const { return verbose_; }
  void SetVerbose(bool value) { verbose_ = value; }
  // A reboot is expected: the next start resumes the run.
  bool GetResume() const { return resume_; }
  void SetResume(bool value) { resume_ = value; }
  bool GetNoReboot() const { return noReboot_; }
  void SetNoReboot(bool value) { noReboot_ = value; }
  bool GetExitApplication() const { return exitApplication_; }
  void SetExitApplication(bool value) { exitApplication_ = value; }
  bool GetFirstRun() const { return firstRun_; }
  void SetFirstRun(bool value) { firstRun_ = value; }
  bool GetNoSysInfo() const { return noSysInfo_; }
  void SetNoSysInfo(bool value) { noSysInfo_ = value; }
  bool GetStopBenchmark() const { return stopBenchmark_; }
  void SetStopBenchmark(bool value) { stopBenchmark_ = value; }
  bool GetConditioningRun() const { return conditioningRun_; }
  void SetConditioningRun(bool value) { conditioningRun_ = value; }
  bool GetCompletedRun() const { return completedRun_; }
  void SetCompletedRun(bool value) { completedRun_ = value; }
  bool GetExpectedDisconnect() const { return expectedDisconnect_; }
  void SetExpectedDisconnect(bool value) { expectedDisconnect_ = value; }
  const wxString& GetIpAddress() const { return ipAddress_; }
  void SetIpAddress(const wxString& value) { ipAddress_ = value; }
  bool GetLocal() const { return local_; }
  void SetLocal(bool value) { local_ = value; }
  int32_t GetIteration() const { return iteration_; }
  void SetIteration(int32_t value) { iteration_ = value; }
  int32_t GetCurrentIteration() const { return currentIteration_; }
  void SetCurrentIteration(int32_t value) { currentIteration_ = value; }
  const wxString& GetProjectName() const { return projectName_; }
  void SetProjectName(const wxString& value) { projectName_ = value; }
  const wxString& GetScreenResolution() const { return screenResolution_; }
  void SetScreenResolution(const wxString& value) { screenResolution_ = value; }
  wxFileName GetResultsFileName() const { return wxFileName(resultsFileName_); }
  void SetResultsFileName(const wxFileName& value) { resultsFileName_ = value.GetFullPath(); }
  int32_t GetTotalScripts() const { return totalScripts_; }
  void SetTotalScripts(int32_t value) { totalScripts_ = value; }
  int32_t GetScriptCount() const { return scriptCount_; }
  void SetScriptCount(int32_t value) { scriptCount_ = value; }
  int32_t GetRebootScriptCount() const { return rebootScriptCount_; }
  void SetRebootScriptCount(int32_t value) { rebootScriptCount_ = value; }
  int32_t GetRetryCount() const { return retryCount_; }
  void SetRetryCount(int32_t value) { retryCount_ = value; }
  int32_t GetRetryMax() const { return retryMax_; }
  void SetRetryMax(int32_t value) { retryMax_ = value; }
  int32_t GetRetryWait() const { return retryWait_; }
  void SetRetryWait(int32_t value) { retryWait_ = value; }
  int32_t GetErrorCode() const { return errorCode_; }
  void SetErrorCode(int32_t value) { errorCode_ = value; }
  int32_t GetTimerState() const { return timerState_; }
  void SetTimerState(int32_t value) { timerState_ = value; }
  int32_t GetMeasureItemIndex() const { return measureItemIndex_; }
  void SetMeasureItemIndex(int32_t value) { measureItemIndex_ = value; }
  // Start of the run in milliseconds since 1970-01-01 UTC.
  int64_t GetTimestamp() const { return timestampMs_; }
  // `seconds` since 1970-01-01 UTC.
  void SetTimestamp(int64_t seconds) { timestampMs_ = seconds * 1000; }

  // Empties the selected ids, then takes the id of every selected group.
  void SetSelectedGroups(const GroupItemList& groups);
  // Selects exactly the groups whose ids are stored, required ones included.
  bool GetSelectedGroups(const GroupItemList& groups) const;
  const std::vector<wxString>& GetSelectedGroupIds() const { return selectedGroups_; }

  // In memory only: the text that goes with the error code, on one line.
  // It often holds a harness's or a script's text, and goes on into the
  // log, the boxes and the results file: its control characters are kept
  // shown escaped, so that none of them can forge a line there.
  const wxString& GetErrorMessage() const { return errorMessage_; }
  void SetErrorMessage(const wxString& value);
  // In memory only: the state or results file that the run could not save,
  // mid-run or at its end; empty while every save succeeded. The run then
  // stops where it is and writes nothing more: the files stay as its last
  // good save left them, for a later start to resume from.
  const wxString& GetSaveFailure() const { return saveFailure_; }
  void SetSaveFailure(const wxString& file) { saveFailure_ = file; }
  // In memory only: a copy of the last response of the harness, or nullptr.
  const MessageData* GetResponseMessage() const { return response_.get(); }
  void SetResponseMessage(const MessageData* response);
  double GetIdleMult() const { return 1.0; }
  wxString GetWirelessIpAddress() const { return wxString(); }

  // "<project>-<start as %Y-%m-%d %H.%M>" in local time.
  wxString GetProjectFolderName() const;
  // The expanded results folder of the run, ending in "/": the folder of
  // the results file once the run has one, else the one named by the
  // project and the start.
  wxString GetResultsDir() const;
  // The results folder for a new run: the one named by the project and the
  // start, or, when that is taken (a run of the same project in the same
  // minute), the first free one of that name followed by "-2", "-3", ...
  wxString NewResultsDir() const;
  bool CreateTopResultsDir();
  // Creates the run's folder below the results folder. A project name that
  // would lead out of it ("/", "\" or NUL) is refused.
  bool CreateProjectDir();

 private:
  // The root element is fixed: callers use the overloads above.
  using ConfigFile::Read;
  wxString FormatTimestamp(const char* format) const;

  bool debug_ = false;
  bool instrument_ = false;
  bool verbose_ = false;
  bool resume_ = false;
  bool noReboot_ = false;
  bool exitApplication_ = false;
  bool firstRun_ = false;
  bool noSysInfo_ = false;
  bool stopBenchmark_ = false;
  bool conditioningRun_ = false;
  bool completedRun_ = false;
  bool expectedDisconnect_ = false;
  wxString ipAddress_;
  bool local_ = true;
  int32_t iteration_ = -1;
  int32_t currentIteration_ = -1;
  wxString projectName_;
  wxString screenResolution_;
  wxString resultsFileName_;
  wxString saveFailure_;
  int32_t totalScripts_ = 0;
  int32_t scriptCount_ = 0;
  int32_t rebootScriptCount_ = 0;
  int32_t retryCount_ = 0;
  int32_t retryMax_ = 0;
  int32_t retryWait_ = 0;
  int32_t errorCode_ = 0;
  int32_t timerState_ = 2;
  int32_t measureItemIndex_ = 0;
  int64_t timestampMs_ = 0;
  wxString benchmark_;
  std::vector<wxString> selectedGroups_;

  wxString errorMessage_;
  std::unique_ptr<MessageData> response_;
};
