// Sign plus check of a 5 MB results-like document, signed at /results/data
// where the system description lies. Reports the time of the pair and the
// share of it spent serialising the signed element (both operations
// serialise it once; the rest is hashing and key derivation).
#include <chrono>

#include <benchmark/benchmark.h>

#include "common/KeyTable.h"
#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"

namespace {

// Appends sections of 20 items until the text reaches `bytes`; the length is tested only between
// sections, so the result overshoots by up to one section plus the closing tags, which the extra
// 4096 reserved covers.
wxString MakeResultsText(size_t bytes) {
  wxString text;
  text.reserve(bytes + 4096);
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results xmlns=\"" << kSystemNamespaceUri
       << "\">\n  <data>\n    <benchmark>Vantora 2012</benchmark>\n    <version>1.0.2.128</version>\n"
       << "    <sysinfo>\n      <report Title=\"2012-03-23\">\n";
  for (int section = 0; text.length() < bytes; ++section) {
    text << "        <section name=\"Section " << section << "\">\n";
    for (int item = 0; item < 20; ++item)
      text << "          <item name=\"Property " << item << "\">Value of property " << item << " in section "
           << section << "</item>\n";
    text << "        </section>\n";
  }
  text << "      </report>\n    </sysinfo>\n  </data>\n</results>\n";
  return text;
}

void BM_SignAndCheckResults(benchmark::State& state) {
  Xml2Document document;
  // A document that does not parse skips the benchmark rather than timing an empty signature.
  if (!document.LoadString(MakeResultsText(static_cast<size_t>(state.range(0))), false)) {
    state.SkipWithError("the document did not parse");
    return;
  }
  const wxString key = GetKey(KEY_DOCUMENT_SIGNING);
  // The node is looked up once, outside the loop, and reused for the untimed serialisation below.
  const Xml2Node data = document.FindNode("/results/data");
  double pairSeconds = 0;
  double serialiseSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // CheckSignature runs only when Sign succeeded; the pair is also timed by hand so the
    // serialising share can be computed from two totals.
    bool ok = document.Sign(key, "/results/data") && document.CheckSignature(key, "/results/data");
    pairSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("sign or check failed");
      return;
    }
    // Timing is paused so the two serialisations, one standing for Sign's and one for
    // CheckSignature's, stay out of the reported time.
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) benchmark::DoNotOptimize(document.NodeToString(data));
    serialiseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  // Ratio of the two hand-timed totals; for example 0.04 s of serialising over 0.2 s of signing
  // and checking gives 0.2.
  state.counters["serialise_share"] = pairSeconds > 0 ? serialiseSeconds / pairSeconds : 0;
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Runs on documents of 50 KB (51,200 bytes) and 5 MB (5,242,880 bytes).
BENCHMARK(BM_SignAndCheckResults)->Arg(50 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
