#pragma once

#include <functional>
#include <string>

#include <wx/arrstr.h>
#include <wx/dynlib.h>
#include <wx/string.h>

// Binds the outside logging library that workload scripts record their
// measurements and errors into, reads the records back and turns the
// measurements into a scenario's score.
//
// One Logger lives as long as one scenario request. While it lives it holds a
// session on the library's store: the first session of a run empties the
// store, so a scenario never counts an earlier scenario's records, and a
// second Logger made while one is alive (a refused request) empties nothing.
// Main thread only.
class Logger {
 public:
  // Loads Haldrin.so from the program's own folder.
  Logger();
  // Loads the library at `libraryPath` (absolute). A library that cannot be
  // loaded leaves the Logger without one; IsLoaded then says so.
  explicit Logger(const wxString& libraryPath);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // "<folder of the running program>/Haldrin.so".
  static wxString DefaultLibraryPath();

  // The library is loaded, exports GetCount and accepts the harness's key.
  bool IsLoaded() const;

  // The records whose first comma-separated field equals `filter`, or every
  // record when `filter` is empty, in the library's order. Empty, with a
  // verbose line, when the library cannot be used.
  wxArrayString GetLogArray(const wxString& filter) const;

  // 100 x calibration / (sum of the runtimes of the MEASURE records), rounded
  // to two decimals; 0.0 without measurements or for a sum of 0; -1.0 for
  // a record that does not convert, a repeated operation id or a wrong
  // number of operations. `lenient` (debug mode) accepts the last two with a
  // warning. A negative calibration gives a negative score.
  double GenerateScore(int calibration, int operationCount, bool lenient) const;

 private:
  void* Symbol(const char* name) const;
  // The number of records the library holds, handed to `counted`, then
  // every record's bytes, as the library holds them, handed to `visit` in
  // index order while it returns true; the same lines as the public
  // GetLogArray when the library cannot be used.
  using CountVisitor = std::function<void(int)>;
  using RecordVisitor = std::function<bool(const char*)>;
  void GetLogArray(const CountVisitor& counted, const RecordVisitor& visit) const;

  wxDynamicLibrary library_;
  void* session_ = nullptr;
};
