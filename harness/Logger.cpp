#include "harness/Logger.h"

#include <cmath>
#include <cstdint>
#include <map>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "common/KeyTable.h"
#include "common/NumberText.h"
#include "common/Utils.h"

namespace {

using GetCountFunction = int (*)(const char*);
using GetLogFunction = const char* (*)(const char*, int);
using OpenSessionFunction = void* (*)(const char*);
using CloseSessionFunction = void (*)(void*);

// The key the library must accept, built afresh at every use.
std::string LoggerKey() {
  char key[KEY_TEXT_LENGTH + 1] = {};
  BuildKeyNarrow(KEY_LOGGER, key);
  return key;
}

// Records are narrow text that scripts wrote in whatever encoding they use:
// UTF-8 when it is valid, otherwise one byte per character, never the
// locale's conversion (which empties the whole text on one odd byte).
wxString RecordText(const char* bytes) {
  if (bytes == nullptr) return wxString();
  wxString text = wxString::FromUTF8(bytes);
  if (text.empty() && bytes[0] != '\0') text = wxString(bytes, wxConvISO8859_1);
  return text;
}

bool FieldNumber(const wxArrayString& fields, size_t index, int32_t& value) {
  return index < fields.size() && ParseLeadingInt32(fields[index], value);
}

}  // namespace

Logger::Logger() : Logger(DefaultLibraryPath()) {}

Logger::Logger(const wxString& libraryPath) {
  // A missing library is IsLoaded's verdict to report, not the toolkit's.
  library_.Load(libraryPath, wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET);
  if (!library_.IsLoaded()) return;
  auto open = reinterpret_cast<OpenSessionFunction>(Symbol("HaldrinOpenSession"));
  if (open != nullptr) session_ = open(LoggerKey().c_str());
}

Logger::~Logger() {
  if (session_ == nullptr) return;
  auto close = reinterpret_cast<CloseSessionFunction>(Symbol("HaldrinCloseSession"));
  if (close != nullptr) close(session_);
}

wxString Logger::DefaultLibraryPath() {
  wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  return wxFileName(program.GetPath(), "Haldrin.so").GetFullPath();
}

void* Logger::Symbol(const char* name) const {
  if (!library_.IsLoaded()) return nullptr;
  // The raw look-up: a missing symbol is a verdict here, not a toolkit error.
  return wxDynamicLibrary::RawGetSymbol(library_.GetLibHandle(), name);
}

bool Logger::IsLoaded() const {
  if (!library_.IsLoaded()) {
    wxLogVerbose("%s: failed to load Logger library", "Logger::IsLoaded");
    return false;
  }
  auto getCount = reinterpret_cast<GetCountFunction>(Symbol("GetCount"));
  if (getCount == nullptr) {
    wxLogVerbose("%s: could not find GetCount symbol in Logger library", "Logger::IsLoaded");
    return false;
  }
  if (getCount(LoggerKey().c_str()) == -1) {
    wxLogVerbose("%s: invalid Logger library key", "Logger::IsLoaded");
    return false;
  }
  return true;
}

wxArrayString Logger::GetLogArray(const wxString& filter) const {
  wxArrayString records;
  if (!IsLoaded()) {
    wxLogVerbose("%s: failed to load Logger library", "Logger::GetLogArray");
    return records;
  }
  auto getCount = reinterpret_cast<GetCountFunction>(Symbol("GetCount"));
  const std::string key = LoggerKey();
  const int count = getCount(key.c_str());
  if (count == -1) {
    wxLogVerbose("%s: logger library is not unlocked", "Logger::GetLogArray");
    return records;
  }
  auto getLog = reinterpret_cast<GetLogFunction>(Symbol("GetLog"));
  if (getLog == nullptr) {
    wxLogVerbose("%s: could not find GetLog symbol in Logger library", "Logger::GetLogArray");
    return records;
  }
  for (int index = 0; index < count; ++index) {
    wxString record = RecordText(getLog(key.c_str(), index));
    if (filter.empty() || record.BeforeFirst(',') == filter) records.Add(record);
  }
  return records;
}

double Logger::GenerateScore(int calibration, int operationCount, bool lenient) const {
  std::map<int32_t, int32_t> runtimes;
  for (const wxString& record : GetLogArray("MEASURE")) {
    const wxArrayString fields = SplitString(record, ",");
    int32_t operationId = 0;
    int32_t runtime = 0;
    if (!FieldNumber(fields, 3, operationId)) {
      wxLogVerbose("%s: failed to convert OPID to integer", "Logger::GenerateScore");
      return -1.0;
    }
    if (!FieldNumber(fields, 4, runtime)) {
      wxLogVerbose("%s: failed to convert runtime to integer", "Logger::GenerateScore");
      return -1.0;
    }
    if (runtimes.count(operationId) != 0) {
      if (!lenient) {
        wxLogVerbose("%s: duplicate OPID %d found", "Logger::GenerateScore", operationId);
        return -1.0;
      }
      wxLogWarning("%s: duplicate OPID %d found", "Logger::GenerateScore", operationId);
    }
    runtimes[operationId] = runtime;
  }

  const int measured = static_cast<int>(runtimes.size());
  if (operationCount > 0 && operationCount != measured) {
    if (!lenient) {
      wxLogVerbose("%s: incorrect number of measurements: got %d, expected %d", "Logger::GenerateScore",
                   measured, operationCount);
      return -1.0;
    }
    wxLogWarning("%s: incorrect number of measurements: got %d, expected %d", "Logger::GenerateScore", measured,
                 operationCount);
  }

  // 64 bits: runtimes of a long scenario in fine units would overflow 32.
  int64_t sum = 0;
  for (const auto& [operationId, runtime] : runtimes) sum += runtime;
  if (sum == 0) return 0.0;
  return std::trunc(calibration / static_cast<double>(sum) * 100 * 100 + 0.5) / 100.0;
}
