#include "tests/support/SignedTestFiles.h"

#include <map>

#include <wx/string.h>

#include "common/ConfigFile.h"
#include "common/KeyTable.h"

namespace testing_support {

std::string ShortPlanText(const std::string& measure, const std::vector<std::string>& groups) {
  // The sample's names for its groups; another id is shown as itself.
  static const std::map<std::string, std::string> kDisplayNames = {
      {"CP", "Compression"}, {"DV", "Development"}, {"DA", "Data handling"}};
  std::string groupList;
  for (const std::string& id : groups) {
    const auto known = kDisplayNames.find(id);
    groupList += "<group id=\"" + id + "\" displayname=\"" + (known == kDisplayNames.end() ? id : known->second) +
                 "\" type=\"workload\" required=\"true\" selected=\"true\" overall=\"true\"/>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>short</name><version>1.0</version>"
         "<automation/><groups>" +
         groupList + "</groups><measure>" + measure + "</measure></aggregation>\n";
}

bool WriteSignedFile(const std::string& text, const std::string& root, const std::string& file) {
  ConfigFile signedFile;
  return signedFile.Load(wxString::FromUTF8(text), wxString::FromUTF8(root)) &&
         signedFile.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) && signedFile.Save(wxString::FromUTF8(file));
}

bool WriteShortPlan(const std::string& measure, const std::vector<std::string>& groups) {
  return WriteSignedFile(ShortPlanText(measure, groups), "aggregation", kPlanFile);
}

}  // namespace testing_support
