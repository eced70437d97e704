#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

// What every reader's fuzz target shares: the toolkit started once, a
// private benchmark folder holding the schemas (BENCHMARK_DIR points at it,
// removed at exit), the log silenced, and the input handed over as text or
// as a file.
namespace fuzz {

// Once per process, from LLVMFuzzerInitialize.
void Initialize();

// The input's bytes as text, decoded as the programs decode what they read.
wxString InputText(const uint8_t* data, size_t size);

// Writes the input to one file below the private folder and returns its path.
wxString WriteInputFile(const uint8_t* data, size_t size, const char* name = "input.xml");

// The private folder (the benchmark folder of this process).
const std::string& Folder();

}  // namespace fuzz
