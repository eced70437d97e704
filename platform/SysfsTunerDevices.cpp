/*
 * Finds the digital TV tuner frontends under the root's sys/class/dvb and gives each a readable
 * name. ListTuners parses the folder names into adapter and frontend numbers, sorts them, and asks
 * NameOf for each name. NameOf follows the frontend's device link and looks for a video4linux node
 * on the same hardware, then a product file. Read errors give empty names rather than failures.
 */
#include "platform/SysfsTunerDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/LimitedFileRead.h"

namespace platform {

namespace {

// The first line of a sysfs attribute; "" when it cannot be read.
std::string FirstLine(const std::filesystem::path& path) {
  std::string content;
  if (!ReadSystemFile(path.string(), content)) return std::string();
  std::istringstream in(content);
  std::string line;
  if (!std::getline(in, line)) return std::string();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

bool ParseNumber(const std::string& text, int& number) {
  // At most six digits keeps the value below 1000000, so int cannot overflow; signs, blanks and
  // empty text are refused.
  if (text.empty() || text.size() > 6) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// "dvb<A>.frontend<F>" as (A, F); false for the other nodes of an adapter.
bool ParseFrontend(const std::string& name, int& adapter, int& frontend) {
  const std::string marker = ".frontend";
  const size_t dot = name.find(marker);
  // For "dvb0.frontend1" the adapter text is name.substr(3, 1) = "0" and the frontend text is "1";
  // a node such as "dvb0.demux0" has no marker and fails.
  return name.rfind("dvb", 0) == 0 && dot != std::string::npos &&
         ParseNumber(name.substr(3, dot - 3), adapter) && ParseNumber(name.substr(dot + marker.size()), frontend);
}

}  // namespace

std::string SysfsTunerDevices::NameOf(const std::string& frontend) const {
  std::error_code error;
  const std::filesystem::path device =
      std::filesystem::canonical(root_ + "/sys/class/dvb/" + frontend + "/device", error);
  if (error) return std::string();
  const std::string video = root_ + "/sys/class/video4linux";
  std::vector<std::filesystem::path> videoDevices;
  for (std::filesystem::directory_iterator entry(video, error), end; !error && entry != end; entry.increment(error))
    videoDevices.push_back(entry->path());
  // Sorted so that, when several video nodes share the hardware, the first by path names it,
  // whatever order the folder lists them in.
  std::sort(videoDevices.begin(), videoDevices.end());
  for (const std::filesystem::path& entry : videoDevices) {
    std::error_code linkError;
    const std::filesystem::path shared = std::filesystem::canonical(entry / "device", linkError);
    if (linkError || shared != device) continue;
    const std::string name = FirstLine(entry / "name");
    if (!name.empty()) return name;
  }
  for (const std::filesystem::path& holder : {device, device.parent_path()}) {
    const std::string product = FirstLine(holder / "product");
    if (!product.empty()) return product;
  }
  return std::string();
}

bool SysfsTunerDevices::ListTuners(std::vector<wxString>& names) {
  names.clear();
  std::vector<std::tuple<int, int, std::string>> frontends;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(root_ + "/sys/class/dvb", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    int adapter = 0;
    int frontend = 0;
    if (ParseFrontend(name, adapter, frontend)) frontends.emplace_back(adapter, frontend, name);
  }
  // A missing or unreadable dvb folder, an error partway through listing, or no frontend at all
  // gives false with names empty.
  if (error || frontends.empty()) return false;
  // Tuples compare numerically by adapter, then frontend, so dvb10 follows dvb2.
  std::sort(frontends.begin(), frontends.end());
  for (const auto& frontend : frontends) {
    const std::string name = NameOf(std::get<2>(frontend));
    // A frontend with no name found still gets an empty entry, so the names stay in the same order
    // as the sorted frontends.
    names.push_back(wxString::FromUTF8(name.data(), name.size()));
  }
  return true;
}

}  // namespace platform
