#pragma once

#include <string>

#include <wx/string.h>

namespace testing_support {

// A fresh benchmark folder for one test: BENCHMARK_DIR points at it, with
// bin/ and Config/Schema/ made. The previous BENCHMARK_DIR and current
// folder come back when it goes away, and the folder is removed.
class TempBenchmarkDir {
 public:
  TempBenchmarkDir();
  ~TempBenchmarkDir();
  TempBenchmarkDir(const TempBenchmarkDir&) = delete;
  TempBenchmarkDir& operator=(const TempBenchmarkDir&) = delete;

  const std::string& Path() const { return path_; }
  wxString PathText() const { return wxString::FromUTF8(path_); }
  // `relative` below the folder.
  std::string File(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes `content` to `relative`, making folders as needed.
  bool WriteFile(const std::string& relative, const std::string& content) const;
  std::string ReadFile(const std::string& relative) const;

 private:
  std::string path_;
  std::string previousBenchmarkDir_;
  bool hadBenchmarkDir_ = false;
  std::string previousWorkingDir_;
};

}  // namespace testing_support
