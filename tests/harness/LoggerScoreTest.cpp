// A scenario's score from the MEASURE records that scripts wrote through the
// real logging library.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/Logger.h"
#include "tests/haldrin/HaldrinCommand.h"
#include "tests/haldrin/HaldrinStoreFolder.h"
#include "tests/support/CapturingLog.h"

namespace {

// One row of the score table: the records written before scoring, the arguments passed to
// GenerateScore, the score it must return and the single log line it must write.
struct ScoreCase {
  const char* name;
  // Each string is split into fields and written as one record through the log command, in order;
  // in "only exact MEASURE records count" just one of the five is taken, giving 1000 × 100 / 100 =
  // 1000.00.
  std::vector<std::string> records;
  // Multiplied by 100 and divided by the sum of the counted runtimes: in "sum beyond 32 bits"
  // 40000000 × 100 / 4000000000 = 1.00, which needs that sum held past the 32-bit range.
  int calibration;
  // Number of distinct operations the records must hold; 0 turns the count check off, as "no
  // records" and "operation count 0 is not checked" show.
  int operationCount;
  // Lenient scoring logs a wrong count or a repeated operation as a warning and still scores, but
  // a field that fails to convert refuses the score either way.
  bool lenient;
  double score;
  const char* line;  // the one line it must log, nullptr for none
  // Level the line must carry; it is read only when line is set, so rows without a line fill it
  // with 0.
  wxLogLevel level;
};

// Scores round to hundredths: "two operations" gives 1000 × 100 / (300 + 200) = 200.00, "a third"
// 100 / 3 = 33.33, and "half rounds up" 100 / 32 = 3.125, which becomes 3.13. In "negative
// calibration" -1000 × 100 / 500 is -20000 hundredths; adding one half gives -19999.5, truncated
// to -19999, so -199.99. A repeated operation keeps its last runtime: 50 alone gives 2000.00.
const ScoreCase kCases[] = {
    {"two operations", {"MEASURE,s,a,1,300", "MEASURE,s,b,2,200"}, 1000, 2, false, 200.00, nullptr, 0},
    {"a third", {"MEASURE,s,a,1,3"}, 1, 1, false, 33.33, nullptr, 0},
    {"multiplication before rounding", {"MEASURE,s,a,1,600", "MEASURE,s,b,2,400"}, 1234, 2, false, 123.40, nullptr, 0},
    {"half rounds up", {"MEASURE,s,a,1,32"}, 1, 1, false, 3.13, nullptr, 0},
    {"too few operations, strict",
     {"MEASURE,s,a,1,300", "MEASURE,s,b,2,200"}, 1000, 3, false, -1.0,
     "Logger::GenerateScore: incorrect number of measurements: got 2, expected 3", wxLOG_Info},
    {"too few operations, lenient",
     {"MEASURE,s,a,1,300", "MEASURE,s,b,2,200"}, 1000, 3, true, 200.00,
     "Logger::GenerateScore: incorrect number of measurements: got 2, expected 3", wxLOG_Warning},
    {"operation count 0 is not checked", {"MEASURE,s,a,1,300", "MEASURE,s,b,2,200"}, 1000, 0, false, 200.00,
     nullptr, 0},
    {"repeated operation, strict", {"MEASURE,s,a,7,100", "MEASURE,s,a,7,50"}, 1000, 0, false, -1.0,
     "Logger::GenerateScore: duplicate OPID 7 found", wxLOG_Info},
    {"repeated operation, lenient: the last one counts", {"MEASURE,s,a,7,100", "MEASURE,s,a,7,50"}, 1000, 1, true,
     2000.00, "Logger::GenerateScore: duplicate OPID 7 found", wxLOG_Warning},
    {"runtime with a unit, strict", {"MEASURE,s,a,1,12ms"}, 1000, 1, false, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"runtime with a unit, lenient", {"MEASURE,s,a,1,12ms"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"four fields", {"MEASURE,s,a,1"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"empty last field is no runtime", {"MEASURE,s,a,1,"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"operation id not a number", {"MEASURE,s,a,one,100"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert OPID to integer", wxLOG_Info},
    {"empty operation id", {"MEASURE,s,a,,100"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert OPID to integer", wxLOG_Info},
    {"runtime beyond 32 bits", {"MEASURE,s,a,1,2147483648"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"blanks and signs before digits", {"MEASURE,s,a, +1,\t-0400", "MEASURE,s,b,-2,+600"}, -1000, 2, false, -499.99,
     nullptr, 0},
    {"blank after digits", {"MEASURE,s,a,1,100 "}, 1000, 1, false, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"sum beyond 32 bits", {"MEASURE,s,a,1,2000000000", "MEASURE,s,b,2,2000000000"}, 40000000, 2, false, 1.00,
     nullptr, 0},
    {"only exact MEASURE records count",
     {" MEASURE,s,a,1,100", "measure,s,a,2,100", "MEASURES,s,a,3,100", "ERROR,s,E1,x,y", "MEASURE,s,a,4,100,extra"},
     1000, 1, false, 1000.00, nullptr, 0},
    {"the kind alone", {"MEASURE"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert OPID to integer", wxLOG_Info},
    // A script's own bytes that are no UTF-8 stand beside the numbers.
    {"other bytes in the unread fields", {"MEASURE,caf\xe9,\xff\xfe,1,300"}, 1000, 1, false, 333.33, nullptr, 0},
    {"other bytes after the runtime", {"MEASURE,s,a,1,300\xe9"}, 1000, 1, false, -1.0,
     "Logger::GenerateScore: failed to convert runtime to integer", wxLOG_Info},
    {"leading zeros beyond 19 digits", {"MEASURE,s,a,00000000000000000000001,0000000000000000000000300"}, 1000, 1,
     false, 333.33, nullptr, 0},
    {"no records", {}, 1000, 0, false, 0.0, nullptr, 0},
    {"runtimes summing to 0", {"MEASURE,s,a,1,0"}, 1000, 1, false, 0.0, nullptr, 0},
    // Rounding adds one half and truncates toward zero, also below zero.
    {"negative calibration", {"MEASURE,s,a,1,500"}, -1000, 1, false, -199.99, nullptr, 0},
    {"the extreme operation ids count like others",
     {"MEASURE,s,a,-2147483648,100", "MEASURE,s,b,2147483647,300", "MEASURE,s,c,0,100"}, 1000, 3, false, 200.00,
     nullptr, 0},
    {"the lowest operation id repeated, strict", {"MEASURE,s,a,-2147483648,100", "MEASURE,s,a,-2147483648,50"}, 1000,
     0, false, -1.0, "Logger::GenerateScore: duplicate OPID -2147483648 found", wxLOG_Info},
    {"the lowest operation id repeated, lenient", {"MEASURE,s,a,-2147483648,100", "MEASURE,s,a,-2147483648,50"},
     1000, 1, true, 2000.00, "Logger::GenerateScore: duplicate OPID -2147483648 found", wxLOG_Warning},
    {"an operation id below 32 bits", {"MEASURE,s,a,-2147483649,100"}, 1000, 1, true, -1.0,
     "Logger::GenerateScore: failed to convert OPID to integer", wxLOG_Info},
};

// Each row gets its own store folder and Logger, so no row sees another's records.
TEST(LoggerScoreTest, ScoresTheMeasurementsAsTheTableSays) {
  for (const ScoreCase& c : kCases) {
    haldrin_test::StoreFolder store;
    Logger logger(HALDRIN_LIBRARY_PATH);
    // A failed write stops the whole table, since later rows would be scored against missing
    // records.
    for (const std::string& record : c.records)
      ASSERT_EQ(0, haldrin_test::RunHaldrinLog(haldrin_test::RecordFields(record))) << c.name << ": " << record;
    // The capture starts after the records are written, so it holds only what GenerateScore logs.
    testing_support::CapturingLog log;
    EXPECT_DOUBLE_EQ(c.score, logger.GenerateScore(c.calibration, c.operationCount, c.lenient)) << c.name;
    int warnings = 0;
    // In wx a lower level is more severe, so this counts warnings and errors; a row with no
    // expected line must log none of them.
    for (const auto& line : log.Lines())
      if (line.level <= wxLOG_Warning) ++warnings;
    if (c.line == nullptr) {
      EXPECT_EQ(0, warnings) << c.name << "\n" << log.Dump();
      continue;
    }
    // The line appears exactly once, and it is the only warning when its level is wxLOG_Warning;
    // info-level refusals leave no warning at all.
    EXPECT_EQ(1, log.Count(c.line)) << c.name << "\n" << log.Dump();
    EXPECT_EQ(c.level == wxLOG_Warning ? 1 : 0, warnings) << c.name << "\n" << log.Dump();
    for (const auto& line : log.Lines()) {
      if (line.text.Contains(c.line)) {
        EXPECT_EQ(c.level, line.level) << c.name;
      }
    }
  }
}

// Many operations, a block of them repeated, written straight into the
// library's store: each counts once, with its last runtime, whatever the
// number of operations held.
TEST(LoggerScoreTest, ManyOperationsCountOnceWithTheirLastRuntime) {
  haldrin_test::StoreFolder store;
  Logger logger(HALDRIN_LIBRARY_PATH);
  // The records are appended to the store's file as one block in binary mode, without going
  // through the log command.
  std::string records;
  constexpr int kOperations = 20000;
  constexpr int kRepeated = 300;
  // Ids alternate in sign, 0, -1, 2, -3 and so on, each with runtime 1.
  for (int id = 0; id < kOperations; ++id)
    records += "MEASURE,s,op," + std::to_string(id % 2 == 0 ? id : -id) + ",1\n";
  // The first 300 ids again, now with runtime 3; the last of them is -299.
  for (int id = 0; id < kRepeated; ++id) records += "MEASURE,s,op," + std::to_string(id % 2 == 0 ? id : -id) + ",3\n";
  ASSERT_TRUE(std::ofstream(store.Records(), std::ios::binary | std::ios::app) << records);
  // Each id counts once with its last runtime: 19700 × 1 + 300 × 3 = 20600, so calibrating with
  // that sum scores exactly 100.
  const int sum = kOperations + 2 * kRepeated;
  testing_support::CapturingLog log;
  EXPECT_DOUBLE_EQ(100.0, logger.GenerateScore(sum, kOperations, true));
  EXPECT_EQ(kRepeated, log.Count("Logger::GenerateScore: duplicate OPID")) << log.Dump().substr(0, 2000);
  EXPECT_EQ(1, log.Count("Logger::GenerateScore: duplicate OPID -299 found"));
  EXPECT_DOUBLE_EQ(-1.0, logger.GenerateScore(sum, kOperations, false));
}

// More operations than the table makes room for at the start: it grows
// while the records are read and still counts each once.
TEST(LoggerScoreTest, MoreOperationsThanTheFirstTableHolds) {
  haldrin_test::StoreFolder store;
  Logger logger(HALDRIN_LIBRARY_PATH);
  constexpr int kOperations = 1100000;
  std::string records;
  records.reserve(static_cast<size_t>(kOperations) * 24);
  // id × 7 − 1100000 keeps the ids distinct while spreading them from -1100000 to 6599993, on both
  // sides of zero.
  for (int id = 0; id < kOperations; ++id) records += "MEASURE,s,o," + std::to_string(id * 7 - kOperations) + ",2\n";
  records += "MEASURE,s,o,-2147483648,2\n";
  ASSERT_TRUE(std::ofstream(store.Records(), std::ios::binary | std::ios::app) << records);
  // All 1100001 records have runtime 2, so the sum 2 × 1100001 equals the calibration, and the
  // score is 100 only if each record is counted exactly once.
  EXPECT_DOUBLE_EQ(100.0, logger.GenerateScore(2 * (kOperations + 1), kOperations + 1, false));
}

}  // namespace
