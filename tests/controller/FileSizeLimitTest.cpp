// Every file kind the programs read is refused above its size limit, by its
// size and before parsing, with a warning that names the file, its size, the
// limit and the kind.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/Crypto.h"
#include "common/FileSizeLimits.h"
#include "common/HarnessState.h"
#include "common/Xml2Document.h"
#include "controller/Aggregation.h"
#include "controller/ControllerState.h"
#include "controller/ResultsFile.h"
#include "harness/Scenario.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* kind;
  uint64_t limit;
  // Reads the file at the path the way the programs do.
  std::function<bool(const wxString&)> read;
};

const Case kCases[] = {
    {"plan file", MAX_PLAN_FILE_BYTES, [](const wxString& path) { return Aggregation().Read(path, false); }},
    {"scenario file", MAX_SCENARIO_FILE_BYTES, [](const wxString& path) { return Scenario().Read(path, false); }},
    {"results file", MAX_RESULTS_FILE_BYTES, [](const wxString& path) { return ResultsFile().Read(path, false); }},
    {"controller state file", MAX_CONTROLLER_STATE_FILE_BYTES,
     [](const wxString& path) { return ControllerState().Read(path, false); }},
    {"harness state file", MAX_HARNESS_STATE_FILE_BYTES,
     [](const wxString& path) { return HarnessState().Read(path, false); }},
    {"XML file", MAX_XML_FILE_BYTES, [](const wxString& path) { return Xml2Document().LoadFile(path, false); }},
    {"workload file", MAX_WORKLOAD_FILE_BYTES,
     [](const wxString& path) {
       wxString hex;
       return Sha1HexOfFile(path, hex);
     }},
};

wxString RefusalText(uint64_t size, uint64_t limit, const char* kind) {
  return wxString::Format("is %llu bytes, more than the %llu a %s may have", static_cast<unsigned long long>(size),
                          static_cast<unsigned long long>(limit), kind);
}

TEST(FileSizeLimitTest, RefusesEveryKindAboveItsLimitBeforeReadingIt) {
  testing_support::TempBenchmarkDir folder;
  const std::string path = folder.File("file.xml");
  // Sparse files: the size is what the check sees; a terabyte that were read
  // would not end within the test's time.
  for (const uint64_t extra : {uint64_t{1}, uint64_t{1} << 40}) {
    for (const Case& c : kCases) {
      std::ofstream(path, std::ios::trunc).close();
      fs::resize_file(path, c.limit + extra);
      testing_support::CapturingLog log;
      EXPECT_FALSE(c.read(wxString::FromUTF8(path))) << c.kind;
      EXPECT_TRUE(log.Contains(wxString::FromUTF8(path) + " " + RefusalText(c.limit + extra, c.limit, c.kind)))
          << c.kind << "\n" << log.Dump();
    }
  }
}

// A pipe nobody writes to would block the reader for good; a device never
// ends.
TEST(FileSizeLimitTest, RefusesWhatIsNoRegularFile) {
  testing_support::TempBenchmarkDir folder;
  const std::string pipe = folder.File("pipe.xml");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero"), std::string("/proc/self")}) {
    for (const Case& c : kCases) {
      testing_support::CapturingLog log;
      EXPECT_FALSE(c.read(wxString::FromUTF8(path))) << c.kind << " " << path;
      // The typed files' own readers already look for a regular file first.
      EXPECT_TRUE(log.Contains(wxString::FromUTF8(path) + " is not a regular file") ||
                  log.Contains(wxString::FromUTF8(path) + " does not exist"))
          << c.kind << "\n" << log.Dump();
    }
  }
}

TEST(FileSizeLimitTest, AFileAtTheLimitIsParsed) {
  testing_support::TempBenchmarkDir folder;
  const std::string path = folder.File("file.xml");
  for (const Case& c : kCases) {
    // The large kinds cost seconds and hundreds of megabytes: the small ones
    // show the same check.
    if (c.limit > MAX_PLAN_FILE_BYTES) continue;
    const std::string head = "<?xml version=\"1.0\"?>\n<state>";
    const std::string tail = "</state>\n";
    // Small elements: libxml2 refuses a single text node above 10 MB.
    const size_t room = c.limit - head.size() - tail.size();
    std::string body;
    body.reserve(room);
    while (body.size() + 5 <= room) body += "<p/>\n";
    body.append(room - body.size(), ' ');
    std::ofstream(path, std::ios::trunc) << head << body << tail;
    ASSERT_EQ(fs::file_size(path), c.limit) << c.kind;
    testing_support::CapturingLog log;
    c.read(wxString::FromUTF8(path));
    EXPECT_FALSE(log.Contains("more than the")) << c.kind << "\n" << log.Dump();
    EXPECT_FALSE(log.Contains("unable to parse")) << c.kind << "\n" << log.Dump();
  }
}

TEST(FileSizeLimitTest, TextsAndSchemasHaveLimitsToo) {
  testing_support::TempBenchmarkDir folder;
  {
    testing_support::CapturingLog log;
    Scenario scenario;
    const wxString text = "<scenario>" + wxString(' ', MAX_SCENARIO_FILE_BYTES) + "</scenario>";
    EXPECT_FALSE(scenario.Load(text, false));
    EXPECT_TRUE(log.Contains(RefusalText(MAX_SCENARIO_FILE_BYTES + 21, MAX_SCENARIO_FILE_BYTES, "scenario file")))
        << log.Dump();
  }
  const std::string schema = folder.File("Config/Schema/Big.xsd");
  std::ofstream(schema).close();
  fs::resize_file(schema, MAX_SCHEMA_FILE_BYTES + 1);
  testing_support::CapturingLog log;
  Xml2Document document;
  document.LoadString(
      "<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x Big.xsd\"/>", true);
  EXPECT_FALSE(document.IsValid());
  EXPECT_TRUE(log.Contains(RefusalText(MAX_SCHEMA_FILE_BYTES + 1, MAX_SCHEMA_FILE_BYTES, "schema"))) << log.Dump();
}

}  // namespace

namespace {

std::string PngHeader(uint32_t width, uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xff);
  return bytes + std::string("\x08\x06\0\0\0", 5) + std::string(64, '\0');
}

std::string JpegHeader(uint16_t width, uint16_t height) {
  // Start of image, an application segment to walk past, then the frame.
  std::string bytes("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xc0\0\x11\x08", 25);
  for (const uint16_t value : {height, width}) {
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xff);
  }
  return bytes + std::string(32, '\0');
}

// A small file may announce a picture whose decoding would take gigabytes:
// the header is read, and such a picture refused, before anything is decoded.
TEST(FileSizeLimitTest, PicturesAnnouncingTooManyPixelsAreRefusedBeforeDecoding) {
  testing_support::TempBenchmarkDir folder;
  const std::string path = folder.File("picture");
  const struct {
    const char* name;
    std::string bytes;
    bool passes;
  } cases[] = {
      {"PNG of 660 x 560", PngHeader(660, 560), true},
      {"PNG at the limit", PngHeader(4096, 4096), true},
      {"PNG of 100000 x 100000", PngHeader(100000, 100000), false},
      {"PNG of 4294967295 x 2", PngHeader(0xffffffffu, 2), false},
      {"PNG of 0 x 10", PngHeader(0, 10), false},
      {"JPEG of 1280 x 1024", JpegHeader(1280, 1024), true},
      {"JPEG of 65535 x 65535", JpegHeader(65535, 65535), false},
      {"neither PNG nor JPEG", std::string("BM") + std::string(60, 'x'), true},
      {"PNG header cut short", PngHeader(100000, 100000).substr(0, 20), true},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    testing_support::CapturingLog log;
    EXPECT_EQ(CheckPictureFile("Test", wxString::FromUTF8(path)), c.passes) << c.name << "\n" << log.Dump();
    EXPECT_EQ(log.Contains("announces a picture of"), !c.passes) << c.name << "\n" << log.Dump();
  }
}

}  // namespace
