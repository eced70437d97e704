/*
 * Checks ErrorTable against a list of code and text pairs kept in this file. Every listed code
 * must be present with exactly its text, no unlisted code may turn up in a wide sweep, and codes
 * outside the list must report absence with empty text. Each test builds its own table and reads
 * only kExpected.
 */
#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

#include "common/ErrorTable.h"

namespace {

// One expected row. Its text is compared as a wxString against GetMessage, so case and punctuation
// must match exactly.
struct ErrorText {
  int code;
  const char* text;
};

// Written out independently of the table under test.
const ErrorText kExpected[] = {
    {1000, "Unknown Harness Error"},
    {1001, "Unable to launch script"},
    {1002, "Failed to load scenario file"},
    {1003, "Failed to load logger library"},
    {1004, "Unused"},
    {1005, "Failed to generate score"},
    {1006, "Unknown or missing script"},
    {1007, "Failed to call process idle tasks"},
    {1008, "Error during process idle tasks"},
    {1009, "Error during integrity check"},
    {1010, "Error during integrity check"},
    {1011, "Error during integrity check"},
    {1012, "Failed to save Harness state file"},
    {1013, "Failed to remove Harness state file"},
    {1014, "Screen resolution mismatch"},
    {1015, "Error while obtaining the battery status"},
    {1016, "Error - detected AC power during battery run"},
    {1017, "Error - system went to sleep during battery run"},
    {1018, "Error - Unable to set thread execution state"},
    {1019, "Error during process idle tasks"},
    {1020, "Wireless network adapter not found"},
    {1021, "Wireless network not connected"},
    {1022, "Wireless network adapter has bad gateway"},
    {1023, "Wireless network cannot ping gateway (%s)"},
    {1024, "unable to locate volume"},
    {2000, "Unknown Controller Error"},
    {2001, "Failed to read sceanrio file"},
    {2002, "Invalid message id"},
    {2003, "Lost connection to the harness"},
    {2004, "Invalid response message"},
    {2005, "Unexpected response message"},
    {2006, "Failed to send message data"},
    {2007, "Failed to save Controller state file"},
    {2008, "Failed to save results file"},
    {2009, "Failed to create project folder"},
    {2010, "Unable to reconnect to Harness"},
    {2011, "Invalid transition on the current state"},
    {2012, "The benchmark run was cancelled by the user"},
    {2013, "Attempting to run in battery mode without a battery"},
    {2015, "Did not complete required iterations."},
    {3000, "Unknown script error"},
    {3001, "Scenario exceeded timeout"},
    {3002, "Script exited unexpectedly"},
};

// HasCode and GetMessage are both checked for each row, and the streamed code names the failing
// row. Rows with equal text, such as 1009 to 1011, are still checked under each of their codes.
TEST(ErrorTableTest, EveryCodeHasItsText) {
  const ErrorTable table;
  for (const ErrorText& row : kExpected) {
    EXPECT_TRUE(table.HasCode(row.code)) << row.code;
    EXPECT_EQ(table.GetMessage(row.code), wxString(row.text)) << row.code;
  }
}

// There are 43 rows, each with a distinct code, so the sweep from -10000 to 10000 must find
// exactly 43. The test above shows that all listed codes are present, so any extra code in that
// span would raise the count.
TEST(ErrorTableTest, HoldsNoOtherCode) {
  const ErrorTable table;
  int found = 0;
  for (int code = -10000; code <= 10000; ++code) {
    if (table.HasCode(code)) ++found;
  }
  EXPECT_EQ(found, static_cast<int>(std::size(kExpected)));
}

// Probes the gaps and edges: 2014 between 2013 and 2015, 999 and 1025 beside the first block, 2016
// and 3003 past the others, and the int32 extremes beyond the sweep above. An unknown code must
// give empty text, not a placeholder.
TEST(ErrorTableTest, UnknownCodesGiveEmptyText) {
  const ErrorTable table;
  for (int code : {2014, 0, 1, -5, 999, 1025, 2016, 3003, INT32_MIN, INT32_MAX}) {
    EXPECT_FALSE(table.HasCode(code)) << code;
    EXPECT_TRUE(table.GetMessage(code).empty()) << code;
  }
}

}  // namespace
