/*
 * Tests how Xml2Schema finds and applies the schema named in a document's xsi:schemaLocation. The
 * search path is four directories: %BENCHMARK_DIR%/Config/Schema, then ../Config/Schema,
 * ../../Config/Schema and the working folder. It is built once from the environment and the
 * current folder and kept until FreeSearchPath, so the fixture must set both before freeing it.
 * Other tests cover the bare-file-name rule, logging of schemas that do not parse, refusal to
 * fetch network imports, freeing the path while other threads validate, and the format checks of
 * SplitSchemaLocation.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"
#include "common/Xml2Schema.h"
#include "common/XmlText.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using testing_support::CapturingLog;
using testing_support::TempBenchmarkDir;

// Declares config in the system namespace with exactly one string child name. Any other body fails
// validation against it.
const std::string kSchema = std::string(
                                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"") +
                            kSystemNamespaceUri + "\" elementFormDefault=\"qualified\">"
                            "<xs:element name=\"config\"><xs:complexType><xs:sequence>"
                            "<xs:element name=\"name\" type=\"xs:string\"/>"
                            "</xs:sequence></xs:complexType></xs:element></xs:schema>";

// Builds a config document whose schemaLocation attribute is exactly the given text, so malformed
// values can be tried.
wxString Document(const wxString& schemaLocation, const wxString& body = "<name>x</name>") {
  return wxString("<config xmlns=\"") + kSystemNamespaceUri +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + schemaLocation +
         "\">" + body + "</config>";
}

// Joins namespace and file with one blank, the form SplitSchemaLocation accepts.
wxString Location(const wxString& file) { return wxString(kSystemNamespaceUri) + " " + file; }

// A benchmark folder apart from the working folder, so that each directory
// of the search path is a different place:
//   root/bench/Config/Schema   %BENCHMARK_DIR%/Config/Schema
//   root/a/Config/Schema       ../Config/Schema
//   root/Config/Schema         ../../Config/Schema
//   root/a/b                   .  (the working folder)
class SchemaSearch : public testing::Test {
 protected:
  // Freeing the path comes last, after BENCHMARK_DIR and the working folder are set. The next
  // lookup then rebuilds it from this test's layout instead of reusing the path an earlier test
  // cached.
  void SetUp() override {
    std::filesystem::create_directories(dir_.File("a/b"));
    setenv("BENCHMARK_DIR", dir_.File("bench").c_str(), 1);
    std::filesystem::current_path(dir_.File("a/b"));
    Xml2Schema::FreeSearchPath();
  }

  // Paths passed to File and WriteFile are taken from its root.
  TempBenchmarkDir dir_;
};

struct PlaceCase {
  const char* folder;
};

// Each step adds one schema in one folder. The index comes from the pointer difference, so the
// third place writes S2.xsd to Config/Schema. Each name then exists in one directory only.
TEST_F(SchemaSearch, EachDirectoryOfThePathIsSearchedInOrder) {
  const PlaceCase places[] = {{"bench/Config/Schema"}, {"a/Config/Schema"}, {"Config/Schema"}, {"a/b"}};
  for (const PlaceCase& place : places) {
    std::string name = std::string("S") + std::to_string(&place - places) + ".xsd";
    ASSERT_TRUE(dir_.WriteFile(std::string(place.folder) + "/" + name, kSchema));
    Xml2Document document;
    EXPECT_TRUE(document.LoadString(Document(Location(name)), true)) << place.folder;
    // A body the schema forbids must fail, which shows the found schema was really applied.
    EXPECT_FALSE(document.LoadString(Document(Location(name), "<other/>"), true)) << place.folder;
    EXPECT_EQ(Xml2Schema::FindSchemaFile(name), wxString::FromUTF8(dir_.File(place.folder) + "/" + name))
        << place.folder;
  }
}

TEST_F(SchemaSearch, TheFirstDirectoryThatHasTheFileWins) {
  // ../Config/Schema is searched before ../../Config/Schema, so the valid copy is found and the
  // broken one never read.
  ASSERT_TRUE(dir_.WriteFile("a/Config/Schema/Scenario.xsd", kSchema));
  ASSERT_TRUE(dir_.WriteFile("Config/Schema/Scenario.xsd", "not a schema"));
  Xml2Document document;
  EXPECT_TRUE(document.LoadString(Document(Location("Scenario.xsd")), true));
}

TEST_F(SchemaSearch, AMissingSchemaMakesTheDocumentInvalid) {
  CapturingLog log;
  Xml2Document document;
  EXPECT_FALSE(document.LoadString(Document(Location("Scenario.xsd")), true));
  EXPECT_TRUE(log.Contains("Xml2Schema::Validate: schema Scenario.xsd not found")) << log.Dump();
  EXPECT_FALSE(document.IsValid());
  // A document that fails validation gives no nodes.
  EXPECT_FALSE(document.FindNode("/config/name").IsValid());
}

TEST_F(SchemaSearch, ANameWithAFolderPartIsNeverLookedUp) {
  // Every one of these would name a readable schema if it were joined to a
  // search directory.
  ASSERT_TRUE(dir_.WriteFile("bench/Config/Schema/sub/S.xsd", kSchema));
  ASSERT_TRUE(dir_.WriteFile("bench/Config/S.xsd", kSchema));
  // The names include a relative folder, a parent step, an absolute path, a backslash separator,
  // and ".." and ".".
  const wxString names[] = {"sub/S.xsd", "../S.xsd", wxString::FromUTF8(dir_.File("bench/Config/S.xsd")),
                            "sub\\S.xsd", "..", "."};
  for (const wxString& name : names) {
    CapturingLog log;
    Xml2Document document;
    EXPECT_FALSE(document.LoadString(Document(Location(name)), true)) << name;
    EXPECT_TRUE(log.Contains("is not a bare file name")) << name << "\n" << log.Dump();
  }
}

TEST_F(SchemaSearch, WithoutBenchmarkDirTheRelativeDirectoriesAreStillSearched) {
  unsetenv("BENCHMARK_DIR");
  Xml2Schema::FreeSearchPath();
  std::vector<wxString> path = Xml2Schema::GetSearchPath();
  ASSERT_EQ(path.size(), 4u);
  // With BENCHMARK_DIR unset, the first entry keeps its placeholder text, while the relative
  // entries still work.
  EXPECT_EQ(path[0], "%BENCHMARK_DIR%/Config/Schema");
  ASSERT_TRUE(dir_.WriteFile("Config/Schema/S.xsd", kSchema));
  Xml2Document document;
  EXPECT_TRUE(document.LoadString(Document(Location("S.xsd")), true));
}

TEST_F(SchemaSearch, TheSearchPathIsKeptUntilFreed) {
  std::vector<wxString> before = Xml2Schema::GetSearchPath();
  EXPECT_EQ(before.front(), wxString::FromUTF8(dir_.File("bench")) + "/Config/Schema");
  // Changing the environment has no effect until the path is freed and rebuilt.
  setenv("BENCHMARK_DIR", "/elsewhere", 1);
  EXPECT_EQ(Xml2Schema::GetSearchPath(), before);
  Xml2Schema::FreeSearchPath();
  EXPECT_EQ(Xml2Schema::GetSearchPath().front(), "/elsewhere/Config/Schema");
}

TEST_F(SchemaSearch, ASchemaThatDoesNotParseMakesTheDocumentInvalidWithLibxml2sLines) {
  ASSERT_TRUE(dir_.WriteFile("bench/Config/Schema/Broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:bogus/></xs:schema>"));
  CapturingLog log;
  Xml2Document document;
  EXPECT_FALSE(document.LoadString(Document(Location("Broken.xsd")), true));
  EXPECT_TRUE(log.Contains("does not parse")) << log.Dump();
  // The schema parser's own error lines are expected in the log, not only the wrapper's message.
  EXPECT_TRUE(log.Contains("XMLSchema}schema")) << "libxml2's own explanation reaches the log\n" << log.Dump();
}

// Our own schemas import nothing, but one that did must not reach out: a
// listener on the named port sees no connection.
TEST_F(SchemaSearch, ASchemaImportingFromTheNetworkIsNotFetched) {
  // The socket is non-blocking, so accept below returns at once with an error if nobody has
  // connected.
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  // Port zero asks the system for a free port, which getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/far.xsd";
  ASSERT_TRUE(dir_.WriteFile("bench/Config/Schema/Net.xsd",
                             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                             "<xs:import namespace=\"urn:far\" schemaLocation=\"" + url + "\"/>"
                             "<xs:element name=\"config\"/></xs:schema>"));
  Xml2Document document;
  CapturingLog log;
  // Whether the load succeeds does not matter here, only that the import is not fetched.
  document.LoadString("<config xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsi:schemaLocation=\"urn:x Net.xsd\"/>",
                      true);
  int connection = accept(listener, nullptr, nullptr);
  EXPECT_LT(connection, 0) << "the schema's import was fetched";
  // libxml2 ends this message without a line feed; it must still be logged
  // with the load that raised it, not glued to some later message.
  EXPECT_EQ(log.Count("Attempt to load network entity " + wxString(url)), 1) << log.Dump();
  log.Clear();
  // Calling the handler directly with a later message shows that the earlier unterminated line is
  // not carried over into it.
  XmlGenericErrorHandler(nullptr, "%s\n", "next message");
  EXPECT_EQ(log.Count("next message"), 1);
  EXPECT_FALSE(log.Contains("Attempt to load")) << log.Dump();
  if (connection >= 0) close(connection);
  close(listener);
}

// The system-description worker validates while the main thread may free
// the search path (a harness going away): each validation works on its own
// copy.
TEST_F(SchemaSearch, ValidationRacesWithFreeingTheSearchPath) {
  ASSERT_TRUE(dir_.WriteFile("bench/Config/Schema/S.xsd", kSchema));
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  // Three workers run 100 validations each while the main thread frees the path 300 times. Any
  // failed load counts as a failure.
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&failures] {
      for (int i = 0; i < 100; ++i) {
        Xml2Document document;
        if (!document.LoadString(Document(Location("S.xsd")), true)) ++failures;
      }
    });
  }
  for (int i = 0; i < 300; ++i) Xml2Schema::FreeSearchPath();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
}

struct LocationCase {
  const char* name;
  const char* value;
  bool splits;
  const char* file;
};

TEST(Xml2SchemaTest, SplitSchemaLocationWantsExactlyOneBlankOrTab) {
  // Only one blank or tab between namespace and file splits. A trailing separator still splits,
  // with an empty file part. The file is checked only for cases that split.
  const LocationCase cases[] = {
      {"blank", "urn:x Results.xsd", true, "Results.xsd"},
      {"tab", "urn:x\tResults.xsd", true, "Results.xsd"},
      {"empty file part", "urn:x ", true, ""},
      {"two blanks", "urn:x  Results.xsd", false, ""},
      {"three parts", "urn:x a.xsd b.xsd", false, ""},
      {"no separator", "Results.xsd", false, ""},
      {"empty", "", false, ""},
  };
  for (const LocationCase& c : cases) {
    wxString ns, file;
    EXPECT_EQ(SplitSchemaLocation(c.value, ns, file), c.splits) << c.name;
    if (c.splits) {
      EXPECT_EQ(file, c.file) << c.name;
    }
  }
}

struct NoSchemaCase {
  const char* name;
  wxString document;
  const char* logged;  // nullptr: nothing logged
};

// A document that names no usable schema is valid; a malformed or empty
// name says so at error level.
TEST(Xml2SchemaTest, DocumentsWithoutAUsableSchemaAreValid) {
  TempBenchmarkDir dir;
  // Every case must load as valid. The malformed or empty values must give exactly one HasSchema
  // line, logged at error level.
  const NoSchemaCase cases[] = {
      {"no attribute", "<config><name>x</name></config>", nullptr},
      {"two blanks", Document(wxString(kSystemNamespaceUri) + "  S.xsd"), "has invalid format: '"},
      {"no file part", Document(kSystemNamespaceUri), "has invalid format: '"},
      {"empty attribute", Document(""), "Xml2Schema::HasSchema attribute schemaLocation in config is empty"},
  };
  for (const NoSchemaCase& c : cases) {
    CapturingLog log;
    Xml2Document document;
    EXPECT_TRUE(document.LoadString(c.document, true)) << c.name;
    if (c.logged == nullptr) {
      EXPECT_TRUE(log.Lines().empty()) << c.name << "\n" << log.Dump();
    } else {
      ASSERT_EQ(log.Count("Xml2Schema::HasSchema attribute"), 1) << c.name << "\n" << log.Dump();
      EXPECT_TRUE(log.Contains(c.logged)) << c.name << "\n" << log.Dump();
      EXPECT_EQ(log.Lines()[0].level, wxLOG_Error) << c.name;
    }
  }
}

TEST(Xml2SchemaTest, ValidateWithoutDocumentFails) {
  Xml2Document document;
  // The text does not parse, so there is no document to validate.
  document.LoadString("<broken", true);
  EXPECT_FALSE(document.Validate());
  EXPECT_FALSE(document.IsValid());
}

}  // namespace
