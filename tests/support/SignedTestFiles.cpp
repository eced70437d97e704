/*
 * Builds signed plan and scenario files for tests. ShortPlanText, WriteQuickScenario and
 * ScenarioWithHashes produce XML. WriteSignedFile, or ConfigFile's Sign directly, turns that XML
 * into a document signed with the document-signing key before it is saved or returned. DigestOf
 * gives the SHA-1 text that ScenarioWithHashes puts into hash entries.
 */
#include "tests/support/SignedTestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <wx/string.h>

#include "common/ConfigFile.h"
#include "common/Crypto.h"
#include "common/KeyTable.h"
#include "common/Xml2Document.h"

namespace testing_support {

std::string ShortPlanText(const std::string& measure, const std::vector<std::string>& groups) {
  // The sample's names for its groups; another id is shown as itself.
  static const std::map<std::string, std::string> kDisplayNames = {
      {"CP", "Compression"}, {"DV", "Development"}, {"DA", "Data handling"}};
  std::string groupList;
  for (const std::string& id : groups) {
    const auto known = kDisplayNames.find(id);
    // Groups {"CP", "XY"} give displaynames "Compression" and then "XY", in the order given; ids
    // go in without escaping.
    groupList += "<group id=\"" + id + "\" displayname=\"" + (known == kDisplayNames.end() ? id : known->second) +
                 "\" type=\"workload\" required=\"true\" selected=\"true\" overall=\"true\"/>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>short</name><version>1.0</version>"
         "<automation/><groups>" +
         groupList + "</groups><measure>" + measure + "</measure></aggregation>\n";
}

bool WriteSignedFile(const std::string& text, const std::string& root, const std::string& file) {
  ConfigFile signedFile;
  // The chain stops at the first failing step, so nothing is saved unless the text loaded and was
  // signed.
  return signedFile.Load(wxString::FromUTF8(text), wxString::FromUTF8(root)) &&
         signedFile.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) && signedFile.Save(wxString::FromUTF8(file));
}

bool WriteShortPlan(const std::string& measure, const std::vector<std::string>& groups) {
  return WriteSignedFile(ShortPlanText(measure, groups), "aggregation", kPlanFile);
}

bool WriteQuickScenario(const std::string& benchmarkDir, const std::string& gate, const std::string& name) {
  // Names and gates go unquoted into shell commands and XML, so only letters, digits, hyphens and
  // dots pass.
  const auto plain = [](const std::string& word) {
    return word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.") ==
           std::string::npos;
  };
  // An empty gate passes plain, because find_first_not_of finds nothing in it; the quick script
  // then skips its wait because $1 is empty.
  if (name.empty() || !plain(name) || !plain(gate)) return false;
  const std::string folder = benchmarkDir + "/Scenarios/" + name;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  // The scripts source measure.sh from Scenarios/common, one level above their own folder, and set
  // WORK below $WORK_ROOT; the shell reads both when the script runs.
  const std::string start = "#!/bin/sh\n. \"$(dirname \"$0\")/../common/measure.sh\"\nWORK=\"$WORK_ROOT/" + name + "\"\n";
  const struct {
    const char* file;
    std::string text;
  } scripts[] = {
      {"prepare.sh", start + "rm -rf \"$WORK\" && mkdir -p \"$WORK\" || fail prepare setup \"cannot create $WORK\"\nexit 0\n"},
      {"quick.sh", start + "[ -z \"$1\" ] || while [ ! -e \"$BENCHMARK_DIR/$1\" ]; do sleep 0.05; done\n"
                           "cd \"$WORK\" || fail quick input \"cannot enter $WORK\"\n"
                           "measure quick 1 write sh -c \"echo done > result.txt\"\nexit 0\n"},
  };
  for (const auto& script : scripts) {
    std::ofstream file(folder + "/" + script.file, std::ios::binary | std::ios::trunc);
    file << script.text;
    if (!file.flush()) return false;
  }
  // $BENCHMARK_DIR stays literal here; the shell the scenario starts expands it, which is why the
  // scripts need not be executable.
  const std::string scriptFolder = "$BENCHMARK_DIR/Scenarios/" + name;
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>" + name +
      "</name><version>1.0</version><timeout>60</timeout><miniters>1</miniters><opcount>1</opcount>"
      "<calibration>100</calibration><initialize><script>/bin/sh -c 'exec /bin/sh \"" + scriptFolder +
      "/prepare.sh\"'</script></initialize><scripts><script>/bin/sh -c 'exec /bin/sh \"" + scriptFolder +
      "/quick.sh\" " + gate + "'</script></scripts><verify/></scenario>\n";
  return WriteSignedFile(scenario, "scenario", folder + "/" + name + ".xml");
}

std::string DigestOf(const std::string& bytes) {
  size_t offset = 0;
  // HashBytes pulls the data through this reader. Each call copies up to `size` of the bytes not
  // yet handed over and returns that count: 100 bytes read with a size of 64 give 64, then 36,
  // then 0.
  const wxString digest = HashBytes([&](uint8_t* data, size_t size) -> long {
    const size_t count = std::min(size, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, count, data);
    offset += count;
    return static_cast<long>(count);
  });
  return std::string(digest.utf8_str());
}

std::string ScenarioWithHashes(const std::string& text, const std::map<std::string, std::string>& digests) {
  std::string listed = text;
  std::string hashes;
  // std::map yields the entries in name order, so "a.sh" is listed before "b.sh" whatever order
  // they were added in.
  for (const auto& [name, digest] : digests) hashes += "<hash sha=\"" + digest + "\">" + name + "</hash>";
  const size_t encrypt = listed.find("<encrypt>");
  // Only the first "<encrypt>" counts; a text without one gives "" before anything is loaded.
  if (encrypt == std::string::npos) return std::string();
  listed.insert(encrypt, hashes);
  ConfigFile scenario;
  if (!scenario.Load(wxString::FromUTF8(listed), "scenario") ||
      !scenario.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()))
    return std::string();
  return std::string(scenario.GetDocument()->ToString(true).utf8_str());
}

}  // namespace testing_support
