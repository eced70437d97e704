// Serialize, Parse and an in-process round trip of records of growing size.
// Bytes per second must stay roughly flat from 10 KB to 1 MB: the text form
// is walked once, never rescanned.
#include <benchmark/benchmark.h>

#include "common/LocalMessage.h"
#include "common/MessageData.h"

namespace {

// Ten string entries of bytes/10 'x' characters each; for example 100 gives ten 10-character
// values, and 1,048,576 gives ten of 104,857, losing 6 to the division.
MessageData MakeRecord(size_t bytes) {
  MessageData record(REQUEST_SCENARIO);
  const size_t entries = 10;
  for (size_t i = 0; i < entries; ++i)
    record.SetString(wxString::Format("key%zu", i), wxString(wxUniChar('x'), bytes / entries));
  return record;
}

void BM_Serialize(benchmark::State& state) {
  MessageData record = MakeRecord(static_cast<size_t>(state.range(0)));
  wxString text;
  for (auto _ : state) {
    record.Serialize(text);
    benchmark::DoNotOptimize(text);
  }
  // The rate uses the serialised text's length, keys and framing included, not the requested size.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

void BM_Parse(benchmark::State& state) {
  wxString text;
  // The text is made once; each iteration parses the same text into one reused record.
  MakeRecord(static_cast<size_t>(state.range(0))).Serialize(text);
  MessageData record;
  for (auto _ : state) {
    record.Parse(text);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.length()));
}

void BM_LocalRoundTrip(benchmark::State& state) {
  MessageData record = MakeRecord(static_cast<size_t>(state.range(0)));
  // The harness channel is created pointing at the controller channel and both are connected
  // before the first send; each pass sends one record and receives it at the other end.
  LocalMessage controller(nullptr, CONTROLLER_CHANNEL_ID, nullptr);
  LocalMessage harness(nullptr, HARNESS_CHANNEL_ID, &controller);
  controller.Connect();
  harness.Connect();
  MessageData received;
  for (auto _ : state) {
    controller.Send(record, true, 0);
    harness.Receive(received, 0);
    benchmark::DoNotOptimize(received);
  }
  // Unlike the other two, this rate uses the requested size, not the serialised length.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Arguments are 100 bytes, 10 KB (10,240) and 1 MB (1,048,576).
BENCHMARK(BM_Serialize)->Arg(100)->Arg(10 << 10)->Arg(1 << 20);
BENCHMARK(BM_Parse)->Arg(100)->Arg(10 << 10)->Arg(1 << 20);
BENCHMARK(BM_LocalRoundTrip)->Arg(100)->Arg(10 << 10)->Arg(1 << 20);
