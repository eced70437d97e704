// HashFile on a 200 MB file against SHA-1 of the same bytes read in one
// buffer. HashFile reads in 64 KB pieces; its time must stay within 1.3 times
// the one-buffer time (compare the two bytes-per-second figures).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <cryptopp/sha.h>

#include "common/Crypto.h"

namespace {

// 200u << 20 is 200 × 1,048,576 = 209,715,200 bytes, exactly 200 of the 1 MB blocks written below,
// so the byte counters match what is hashed.
constexpr size_t kFileBytes = 200u << 20;

// One temporary file for the whole run, removed at exit.
class BenchFile {
 public:
  // On any failure Path() stays empty, which each benchmark turns into a skip; the folder is still
  // removed at exit if mkdtemp made it.
  BenchFile() {
    char folder[] = "/tmp/vantora-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    path_ = folder_ + "/data.bin";
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return;
    std::vector<char> block(1 << 20);
    // A fixed pattern of i*31 mod 253 rather than one repeated byte; for example i = 9 gives 279
    // mod 253 = 26.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 253);
    bool ok = true;
    for (size_t written = 0; written < kFileBytes && ok; written += block.size())
      ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // fclose runs even after a failed write, and a failed close also clears the path, since
    // buffered data may fail only when flushed.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) path_.clear();
  }
  ~BenchFile() {
    if (!folder_.empty()) {
      ::unlink((folder_ + "/data.bin").c_str());
      ::rmdir(folder_.c_str());
    }
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// A function-local static: the file is written once, when a benchmark first asks for it, and
// removed by the destructor at exit.
const BenchFile& File() {
  static BenchFile file;
  return file;
}

void BM_HashFile(benchmark::State& state) {
  if (File().Path().empty()) {
    state.SkipWithError("cannot write the 200 MB file");
    return;
  }
  const wxString path = wxString::FromUTF8(File().Path());
  for (auto _ : state) benchmark::DoNotOptimize(HashFile(path));
  // Each iteration counts the whole file, so the bytes-per-second figure compares directly with
  // the one-buffer benchmark.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}

void BM_Sha1OfOneBuffer(benchmark::State& state) {
  if (File().Path().empty()) {
    state.SkipWithError("cannot write the 200 MB file");
    return;
  }
  // The 200 MB buffer is allocated once, outside the timed loop, so each iteration times only the
  // open, one fread and the digest.
  std::vector<CryptoPP::byte> buffer(kFileBytes);
  CryptoPP::byte digest[CryptoPP::SHA1::DIGESTSIZE];
  for (auto _ : state) {
    std::FILE* file = std::fopen(File().Path().c_str(), "rb");
    // If the open fails, read is 0 and the digest is taken over no bytes.
    size_t read = file != nullptr ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
    if (file != nullptr) std::fclose(file);
    CryptoPP::SHA1().CalculateDigest(digest, buffer.data(), read);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}

}  // namespace

// MinTime(2.0) repeats each benchmark for at least two seconds, so several full passes over the
// file are averaged.
BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha1OfOneBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
