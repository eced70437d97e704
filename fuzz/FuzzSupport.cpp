/*
 * Sets up one private temporary folder per process and hands fuzz inputs over as text or as files
 * in it. Initialize must run first: it creates the folder, schedules its removal at exit, lays out
 * bin/haldrin and Config/Schema, and points BENCHMARK_DIR and HALDRIN_DIR at it. WriteInputFile
 * and Folder use the folder it set.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/init.h>
#include <wx/log.h>

#include "common/Utf8Text.h"
#include "common/WireFrame.h"

namespace fuzz {

namespace {

std::string g_folder;

void RemoveFolder() {
  std::error_code error;
  if (!g_folder.empty()) std::filesystem::remove_all(g_folder, error);
}

}  // namespace

void Initialize() {
  static std::unique_ptr<wxInitializer> initializer;
  // The static initializer outlives every call, so a repeated call returns here without making a
  // second folder.
  if (initializer != nullptr) return;
  initializer = std::make_unique<wxInitializer>();
  wxLog::EnableLogging(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "vantora-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_folder = pattern;
  std::atexit(RemoveFolder);
  namespace fs = std::filesystem;
  fs::create_directories(g_folder + "/bin/haldrin");
  fs::create_directories(g_folder + "/Config");
  fs::copy(VANTORA_SCHEMA_DIR, g_folder + "/Config/Schema", fs::copy_options::recursive);
  setenv("BENCHMARK_DIR", g_folder.c_str(), 1);
  setenv("HALDRIN_DIR", (g_folder + "/bin/haldrin").c_str(), 1);
}

wxString InputText(const uint8_t* data, size_t size) {
  return DecodeUtf8Leniently(reinterpret_cast<const char*>(data), size);
}

wxString WriteInputFile(const uint8_t* data, size_t size, const char* name) {
  const std::string path = g_folder + "/" + name;
  // Truncating keeps no tail of a longer earlier input written under the same name.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return wxString::FromUTF8(path);
}

const std::string& Folder() { return g_folder; }

}  // namespace fuzz
