/*
 * Answers Win32-style management queries from files below root_. ExecQuery parses the query and
 * sends the class to one reader, which builds every object. It then keeps only the objects that
 * match the query's single condition. The helpers here resolve paths below the root, list the
 * network interfaces and read a file's first line for the readers.
 */
#include "platform/SysfsManagementQuery.h"

#include <fstream>
#include <sstream>

#include <wx/log.h>

#include "platform/FolderEntries.h"
#include "platform/LimitedFileRead.h"
#include "platform/ManagementQueryText.h"

namespace platform {

// Trailing slashes are removed so that Path never doubles them. "/" becomes "", which makes Path
// give "/sys/...".
SysfsManagementQuery::SysfsManagementQuery(std::string root, InterfaceAddressReader addresses)
    : root_(std::move(root)), addresses_(std::move(addresses)) {
  while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

bool SysfsManagementQuery::ExecQuery(const wxString& query, std::vector<ManagementObject>& objects) {
  // The output is emptied first, so a failed query always leaves no objects.
  objects.clear();
  ManagementQueryText parsed;
  if (!ManagementQueryText::Parse(query, parsed)) {
    wxLogWarning("%s: not a query this layer answers: %s", "SysfsManagementQuery::ExecQuery", query);
    return false;
  }
  std::vector<ManagementObject> all;
  bool read = false;
  // Class names match without regard to case.
  if (parsed.className.IsSameAs("Win32_Volume", false)) {
    read = ReadVolumes(all);
  } else if (parsed.className.IsSameAs("Win32_NetworkAdapter", false)) {
    read = ReadNetworkAdapters(all);
  } else if (parsed.className.IsSameAs("Win32_NetworkAdapterConfiguration", false)) {
    read = ReadAdapterConfigurations(all);
  } else if (parsed.className.IsSameAs("Win32_DiskDrive", false)) {
    read = ReadDiskDrives(all);
  } else {
    wxLogWarning("%s: unknown class %s", "SysfsManagementQuery::ExecQuery", parsed.className);
    return false;
  }
  if (!read) {
    wxLogWarning("%s: unable to read %s below %s", "SysfsManagementQuery::ExecQuery", parsed.className,
                 wxString::FromUTF8(root_.empty() ? "/" : root_));
    return false;
  }
  // A query without a condition keeps every object. Otherwise an object lacking the property is
  // dropped, and its text must equal the condition without regard to case.
  for (ManagementObject& object : all) {
    if (parsed.conditionProperty.empty() ||
        (object.Has(parsed.conditionProperty) &&
         object.GetPropertyText(parsed.conditionProperty).IsSameAs(parsed.conditionText, false)))
      objects.push_back(std::move(object));
  }
  return true;
}

bool SysfsManagementQuery::ListInterfaces(std::vector<std::string>& names) const {
  return ListFolderEntries(Path("sys/class/net"), names);
}

bool SysfsManagementQuery::ReadLine(const std::string& relative, std::string& line) const {
  std::string content;
  if (!ReadSystemFile(Path(relative), content)) return false;
  std::istringstream file(content);
  line.clear();
  // Fails only on an unreadable or empty file. A file holding just a line break gives true with an
  // empty line.
  if (!std::getline(file, line) && line.empty()) return false;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return true;
}

}  // namespace platform
