// Reading a received system description back (parse, copy, choose the
// report's parser, resolution, graphics from the report) with many video
// adapters. The time must grow with the adapters, not with their square: a
// pass that rescans the document per adapter shows as a complexity of N^2.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "common/Xml2Document.h"
#include "sysdesc/SysDesController.h"
#include "sysdesc/parsers/SysDesParseSIW.h"

namespace {

std::string Adapters(int count) {
  std::string items;
  for (int i = 0; i < count; ++i)
    items += "<item Property=\"Video Adapter\" Value=\"adapter " + std::to_string(i) +
             "\"><item Property=\"Memory\">"
             "<item Property=\"Dedicated Video Memory\" Value=\"512 MB (536870912 bytes)\"/>"
             "<item Property=\"Dedicated System Memory\" Value=\"0 MB (0 bytes)\"/>"
             "<item Property=\"Shared System Memory\" Value=\"1024 MB (1073741824 bytes)\"/>"
             "</item></item>";
  return items;
}

void BM_ReadBackAdapters(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const wxString text = wxString::FromUTF8(
      "<sysinfo><report Title=\"SIW 1.1.20120323\"><hardware><page Title=\"Video\">" + Adapters(count) +
      "<item Property=\"Monitor\" Value=\"X screen :0.0\"><item Property=\"Current Resolution\" "
      "Value=\"1920 x 1080\"/></item></page></hardware></report><additional/></sysinfo>");
  for (auto _ : state) {
    Xml2Document received;
    if (!received.LoadString(text, false)) {
      state.SkipWithError("the description does not parse");
      return;
    }
    std::unique_ptr<SysDesController> controller = SysDesController::CreateFromDocument(received.GetRoot());
    Xml2Document copy;
    if (!copy.LoadString(controller->GetDocumentText(), false)) {
      state.SkipWithError("the copy does not parse");
      return;
    }
    SysDesParseSIW_2012_03_23(copy).AddGraphicsFromReport();
    benchmark::DoNotOptimize(copy.SelectDocumentNodes("/sysinfo/additional/graphics/item").size());
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_ReadBackAdapters)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
