// Records and serialising, each timed in a fresh process: the
// figures include the fresh pages a large text needs, as a real program's
// first large record would.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Measures.h"
#include "common/MessageData.h"
#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"

namespace {

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// A record of ten values of BYTES / 10 characters each, taken apart and put
// together again until TOTAL characters have passed; prints characters per
// CPU second.
int MeasureMessage(int argc, char** argv) {
  if (argc < 2) return 2;
  const size_t bytes = std::strtoul(argv[0], nullptr, 10);
  const size_t total = std::strtoul(argv[1], nullptr, 10);
  MessageData record(REQUEST_SCENARIO);
  for (size_t i = 0; i < 10; ++i)
    record.SetString(wxString::Format("key%zu", i), wxString(wxUniChar('x'), bytes / 10));
  wxString text;
  record.Serialize(text);
  size_t passed = 0;
  // CPU time: on a shared machine the wall clock mostly measures the others.
  const double start = CpuSeconds();
  while (passed < total) {
    MessageData parsed;
    parsed.Parse(text);
    wxString again;
    parsed.Serialize(again);
    passed += again.length();
  }
  std::printf("%.3f\n", static_cast<double>(passed) / (CpuSeconds() - start));
  return 0;
}

// A results file of about BYTES: a header and a large system description
// under /results/data, as the controller writes one.
int WriteResultsFile(int argc, char** argv) {
  if (argc < 2) return 2;
  const size_t bytes = std::strtoul(argv[0], nullptr, 10);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results xmlns=\"" +
                     std::string(wxString(kSystemNamespaceUri).utf8_str()) +
                     "\">\n  <data>\n    <benchmark>Vantora 2012</benchmark>\n    <version>1.0.2.128</version>\n"
                     "    <sysinfo>\n      <report Title=\"2012-03-23\">\n";
  for (int section = 0; text.size() < bytes; ++section) {
    text += "        <section name=\"Section " + std::to_string(section) + "\">\n";
    for (int item = 0; item < 20; ++item)
      text += "          <item name=\"Property " + std::to_string(item) + "\">Value of property " +
              std::to_string(item) + " in section " + std::to_string(section) + " \xC3\xA9t\xC3\xA9</item>\n";
    text += "        </section>\n";
  }
  text += "      </report>\n    </sysinfo>\n  </data>\n</results>\n";
  std::ofstream(argv[1], std::ios::binary) << text;
  return 0;
}

// Prints the CPU seconds of ToString(true) and of the load before it.
int MeasureToString(int argc, char** argv) {
  if (argc < 1) return 2;
  const double start = CpuSeconds();
  Xml2Document document;
  if (!document.LoadFile(wxString::FromUTF8(argv[0]), false)) return 1;
  const double loaded = CpuSeconds();
  const wxString text = document.ToString(true);
  const double done = CpuSeconds();
  if (text.empty()) return 1;
  std::printf("%.9f %.9f\n", done - loaded, loaded - start);
  return 0;
}
