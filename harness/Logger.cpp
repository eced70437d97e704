#include "harness/Logger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "common/KeyTable.h"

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

// The field of `record` at zero-based `index` (fields split at commas), as
// bytes; false when the record has fewer fields.
bool FindField(const char* record, size_t index, const char*& begin, const char*& end) {
  const char* cursor = record;
  for (size_t skipped = 0; skipped < index; ++skipped) {
    cursor = std::strchr(cursor, ',');
    if (cursor == nullptr) return false;
    ++cursor;
  }
  begin = cursor;
  end = std::strchr(cursor, ',');
  if (end == nullptr) end = cursor + std::strlen(cursor);
  // A trailing empty field does not count.
  return end != begin || *end == ',';
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The whole of [begin, end) as a 32-bit number: optional white space and
// sign, then digits and nothing after them. Digits and signs are ASCII in
// every encoding a script may write, so the bytes are read as they stand.
bool WholeInt32(const char* begin, const char* end, int32_t& value) {
  const char* cursor = begin;
  while (cursor != end && IsAsciiSpace(*cursor)) ++cursor;
  bool negative = false;
  if (cursor != end && (*cursor == '+' || *cursor == '-')) negative = *cursor++ == '-';
  if (cursor == end) return false;
  // One past the largest magnitude: leading zeros may make the text long,
  // never the number large.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 2;
  int64_t magnitude = 0;
  for (; cursor != end; ++cursor) {
    const unsigned digit = static_cast<unsigned char>(*cursor) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = std::min(magnitude * 10 + digit, kLimit);
  }
  const int64_t wide = negative ? -magnitude : magnitude;
  if (wide > std::numeric_limits<int32_t>::max() || wide < std::numeric_limits<int32_t>::min()) return false;
  value = static_cast<int32_t>(wide);
  return true;
}

// Operation id to runtime, open addressing over one array of pairs: a
// record costs one probe into one cache line, and a scenario of very many
// operations takes 8 bytes a slot rather than a node each. The one id that
// marks a free slot is kept beside the array.
class RuntimeTable {
 public:
  // Room for `operations` ids without growing, up to a million: a store
  // of many short records of other kinds must not claim a table for each.
  void Reserve(size_t operations) {
    operations = std::min<size_t>(operations, 1000000);
    if ((operations + 1) * 2 > slots_.size()) Rehash(Capacity(operations));
  }
  // The runtime slot of `operationId`, and whether it was there before.
  int32_t& Find(int32_t operationId, bool& existed) {
    if (operationId == kFree) {
      existed = hasFreeId_;
      if (!hasFreeId_) freeIdRuntime_ = 0;
      hasFreeId_ = true;
      return freeIdRuntime_;
    }
    if ((count_ + 1) * 2 > slots_.size()) Rehash(Capacity(count_ + 1));
    Slot* slot = &slots_[SlotOf(operationId)];
    while (slot->id != operationId && slot->id != kFree)
      slot = slot + 1 == slots_.data() + slots_.size() ? slots_.data() : slot + 1;
    existed = slot->id == operationId;
    if (!existed) {
      slot->id = operationId;
      slot->runtime = 0;
      ++count_;
    }
    return slot->runtime;
  }
  size_t Size() const { return count_ + (hasFreeId_ ? 1 : 0); }
  int64_t Sum() const {
    int64_t sum = hasFreeId_ ? freeIdRuntime_ : 0;
    for (const Slot& slot : slots_)
      if (slot.id != kFree) sum += slot.runtime;
    return sum;
  }

 private:
  static constexpr int32_t kFree = std::numeric_limits<int32_t>::min();
  struct Slot {
    int32_t id;
    int32_t runtime;
  };
  // A power of two at least twice `operations`.
  static size_t Capacity(size_t operations) {
    size_t capacity = 64;
    while (capacity < (operations + 1) * 2) capacity *= 2;
    return capacity;
  }
  size_t SlotOf(int32_t operationId) const {
    const uint64_t mixed = static_cast<uint64_t>(static_cast<uint32_t>(operationId)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 29) & (slots_.size() - 1);
  }
  void Rehash(size_t capacity) {
    std::vector<Slot> old(capacity, Slot{kFree, 0});
    old.swap(slots_);
    count_ = 0;
    bool existed = false;
    for (const Slot& slot : old)
      if (slot.id != kFree) Find(slot.id, existed) = slot.runtime;
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  bool hasFreeId_ = false;
  int32_t freeIdRuntime_ = 0;
};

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

void Logger::GetLogArray(const CountVisitor& counted, const RecordVisitor& visit) const {
  if (!IsLoaded()) {
    wxLogVerbose("%s: failed to load Logger library", "Logger::GetLogArray");
    return;
  }
  auto getCount = reinterpret_cast<GetCountFunction>(Symbol("GetCount"));
  const std::string key = LoggerKey();
  const int count = getCount(key.c_str());
  if (count == -1) {
    wxLogVerbose("%s: logger library is not unlocked", "Logger::GetLogArray");
    return;
  }
  auto getLog = reinterpret_cast<GetLogFunction>(Symbol("GetLog"));
  if (getLog == nullptr) {
    wxLogVerbose("%s: could not find GetLog symbol in Logger library", "Logger::GetLogArray");
    return;
  }
  counted(count);
  for (int index = 0; index < count; ++index)
    if (!visit(getLog(key.c_str(), index))) return;
}

wxArrayString Logger::GetLogArray(const wxString& filter) const {
  wxArrayString records;
  GetLogArray([](int) {}, [&](const char* bytes) {
    wxString record = RecordText(bytes);
    if (filter.empty() || record.compare(0, record.find(','), filter) == 0) records.Add(record);
    return true;
  });
  return records;
}

double Logger::GenerateScore(int calibration, int operationCount, bool lenient) const {
  // The "MEASURE" records are taken as the library holds them: their kind,
  // operation id and runtime are ASCII in any encoding, so no record is
  // turned into text, copied or split to be scored.
  static const char kMeasure[] = "MEASURE";
  constexpr size_t kMeasureLength = sizeof(kMeasure) - 1;
  RuntimeTable runtimes;
  bool failed = false;
  const auto reserve = [&runtimes](int count) { runtimes.Reserve(static_cast<size_t>(count)); };
  GetLogArray(reserve, [&](const char* record) {
    if (record == nullptr || std::strncmp(record, kMeasure, kMeasureLength) != 0 ||
        (record[kMeasureLength] != ',' && record[kMeasureLength] != '\0'))
      return true;
    const char* begin = nullptr;
    const char* end = nullptr;
    int32_t operationId = 0;
    int32_t runtime = 0;
    const bool hasId = FindField(record, 3, begin, end);
    const char* afterId = end;
    if (!hasId || !WholeInt32(begin, end, operationId)) {
      wxLogVerbose("%s: failed to convert OPID to integer", "Logger::GenerateScore");
      failed = true;
      return false;
    }
    // The runtime is the field after the operation id's.
    if (*afterId != ',' || !FindField(afterId + 1, 0, begin, end) || !WholeInt32(begin, end, runtime)) {
      wxLogVerbose("%s: failed to convert runtime to integer", "Logger::GenerateScore");
      failed = true;
      return false;
    }
    bool existed = false;
    int32_t& held = runtimes.Find(operationId, existed);
    if (existed) {
      if (!lenient) {
        wxLogVerbose("%s: duplicate OPID %d found", "Logger::GenerateScore", operationId);
        failed = true;
        return false;
      }
      wxLogWarning("%s: duplicate OPID %d found", "Logger::GenerateScore", operationId);
    }
    held = runtime;
    return true;
  });
  if (failed) return -1.0;

  const int measured = static_cast<int>(runtimes.Size());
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
  const int64_t sum = runtimes.Sum();
  if (sum == 0) return 0.0;
  return std::trunc(calibration / static_cast<double>(sum) * 100 * 100 + 0.5) / 100.0;
}
