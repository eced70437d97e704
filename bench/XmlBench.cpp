// Parse, validate, serialise and path selection on documents shaped like a
// results file with a large system description, from 50 KB to 5 MB. Bytes
// per second must stay roughly flat (the 5 MB case at no less than a fifth
// of the 50 KB case): every operation is linear in the document's size.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <benchmark/benchmark.h>

#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"
#include "common/Xml2Schema.h"

namespace {

// Schema written as Results.xsd: results holds one data element with benchmark, version, a
// measurement of numbered iterations of name and xs:double score results, a sysinfo whose children
// xs:any matches laxly, and a signature. Elements are qualified, so validation needs the
// document's default namespace to equal targetNamespace.
const char kResultsSchema[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:tovix:vantora2012\""
    " xmlns=\"urn:tovix:vantora2012\" elementFormDefault=\"qualified\">"
    "<xs:element name=\"results\"><xs:complexType><xs:sequence><xs:element name=\"data\">"
    "<xs:complexType><xs:sequence>"
    "<xs:element name=\"benchmark\" type=\"xs:string\"/><xs:element name=\"version\" type=\"xs:string\"/>"
    "<xs:element name=\"measurement\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"iteration\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"result\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"name\" type=\"xs:string\"/><xs:element name=\"score\" type=\"xs:double\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence><xs:attribute name=\"number\" type=\"xs:int\"/></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name=\"sysinfo\"><xs:complexType><xs:sequence>"
    "<xs:any processContents=\"lax\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name=\"signature\" type=\"xs:string\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType></xs:element></xs:schema>";

// A results document of about `bytes` characters, most of them in the
// system description, as in real results files.
wxString MakeResultsText(size_t bytes) {
  wxString text;
  // The loop below stops only once the length reaches bytes, overshooting by at most one section
  // and the closing lines, about 2.3 KB, which the extra 4096 covers.
  text.reserve(bytes + 4096);
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results xmlns=\"" << kSystemNamespaceUri
       << "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" << kSystemNamespaceUri
       << " Results.xsd\">\n  <data>\n    <benchmark>Vantora 2012</benchmark>\n    <version>1.0.2.128</version>\n"
       << "    <measurement>\n";
  // The measured part is fixed at 3 iterations of 6 results, with scores such as 103.25, so only
  // the system description grows with bytes.
  for (int iteration = 1; iteration <= 3; ++iteration) {
    text << "      <iteration number=\"" << iteration << "\">\n";
    for (int scenario = 0; scenario < 6; ++scenario)
      text << "        <result>\n          <name>scenario" << scenario << "</name>\n          <score>"
           << 100 + scenario << ".25</score>\n        </result>\n";
    text << "      </iteration>\n";
  }
  text << "    </measurement>\n    <sysinfo>\n      <report Title=\"2012-03-23\">\n";
  // Whole sections of 20 items are appended until the length reaches bytes; every item carries an
  // &amp; entity for the parser and serialiser to handle.
  for (int section = 0; text.length() < bytes; ++section) {
    text << "        <section name=\"Section " << section << "\">\n";
    for (int item = 0; item < 20; ++item)
      text << "          <item name=\"Property " << item << "\">Value of property " << item << " in section "
           << section << " with some detail &amp; more</item>\n";
    text << "        </section>\n";
  }
  text << "      </report>\n    </sysinfo>\n"
       << "    <signature>0123456789abcdef0123456789abcdef01234567</signature>\n  </data>\n</results>\n";
  return text;
}

const wxString& ResultsText(size_t bytes) {
  // Each size is built once and kept, so the four benchmarks share one text per size and building
  // it stays out of the timings; returned references stay valid because map insertion moves no
  // element.
  static std::map<size_t, wxString> texts;
  auto it = texts.find(bytes);
  if (it == texts.end()) it = texts.emplace(bytes, MakeResultsText(bytes)).first;
  return it->second;
}

// A private benchmark folder holding the schema, made once.
void UseSchemaFolder() {
  // made turns true only after mkdtemp succeeds, so a failed attempt leaves it false and the next
  // call tries again.
  static bool made = false;
  if (made) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "vantora-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  std::filesystem::create_directories(pattern + "/Config/Schema");
  std::ofstream(pattern + "/Config/Schema/Results.xsd") << kResultsSchema;
  setenv("BENCHMARK_DIR", pattern.c_str(), 1);
  Xml2Schema::FreeSearchPath();
  // A captureless lambda cannot hold pattern, so the exit handler reads the folder back from
  // BENCHMARK_DIR; the error code keeps a failed removal from throwing.
  std::atexit([] {
    std::error_code error;
    if (const char* dir = std::getenv("BENCHMARK_DIR")) std::filesystem::remove_all(dir, error);
  });
  made = true;
}

void BM_XmlParse(benchmark::State& state) {
  const wxString& text = ResultsText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A new document each iteration, so every parse starts from an empty tree and its destruction
    // is timed too.
    Xml2Document document;
    benchmark::DoNotOptimize(document.LoadString(text, false));
  }
  // Counting the whole text each iteration gives bytes per second: 5242880 bytes in 100 ms is
  // about 52 MB/s.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

void BM_XmlValidate(benchmark::State& state) {
  UseSchemaFolder();
  const wxString& text = ResultsText(static_cast<size_t>(state.range(0)));
  Xml2Document document;
  // Parsed once outside the timed loop, so only Validate is measured.
  document.LoadString(text, false);
  for (auto _ : state) {
    // SkipWithError marks the run failed and the loop ends at its next check, so an invalid
    // document reports no time.
    if (!document.Validate()) state.SkipWithError("the document does not validate");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

void BM_XmlSerialise(benchmark::State& state) {
  const wxString& text = ResultsText(static_cast<size_t>(state.range(0)));
  Xml2Document document;
  document.LoadString(text, false);
  for (auto _ : state) benchmark::DoNotOptimize(document.ToString(true));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

void BM_XmlSelect(benchmark::State& state) {
  const wxString& text = ResultsText(static_cast<size_t>(state.range(0)));
  Xml2Document document;
  document.LoadString(text, false);
  for (auto _ : state) {
    // Both queries select every item element, one by searching all depths and one by the full
    // path; FindNode then looks up the single signature element.
    benchmark::DoNotOptimize(document.SelectDocumentNodes("//item"));
    benchmark::DoNotOptimize(document.SelectDocumentNodes("/results/data/sysinfo/report/section/item"));
    benchmark::DoNotOptimize(document.FindNode("/results/data/signature"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

}  // namespace

// 50 << 10 is 51200 bytes and 5 << 20 is 5242880, 102.4 times as many, so flat throughput means
// time grows about a hundredfold.
BENCHMARK(BM_XmlParse)->Arg(50 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlValidate)->Arg(50 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSerialise)->Arg(50 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSelect)->Arg(50 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
