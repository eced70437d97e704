/*
 * Builds the Sensors, Video, Sound, USB, PCI and Batteries pages by reading kernel files through
 * files_, with paths that carry no leading slash. Each method returns a Page of Items, each with a
 * property, a value and nested parts. An item is added only for a device whose key file could be
 * read and parsed, so a missing file drops one device or one part rather than failing the page.
 * Most lists are bounded by kMaxDevices, either as the count given to List or by stopping once
 * that many items exist.
 */
#include <algorithm>
#include <cctype>
#include <sstream>

#include "SiwMachine.h"
#include "SiwSources.h"

namespace siw {

namespace {

// Lists of devices stay short: the description is copied into every save
// of a results file.
constexpr size_t kMaxDevices = 64;

// Each byte goes through unsigned char, since toupper on a negative char value is undefined.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "0x1af4" of a PCI attribute as "1AF4".
std::string PciId(const std::string& text) { return Upper(text.compare(0, 2, "0x") == 0 ? text.substr(2) : text); }

// Thousandths (millidegrees, microwatt hours) as "<whole>.<tenth>".
std::string Thousandths(long long value) {
  // The result is truncated, not rounded: 45678 gives "45.6", and -1500 gives "-1.5".
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the smallest long long from overflowing.
  const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
  return std::string(negative ? "-" : "") + std::to_string(magnitude / 1000) + "." +
         std::to_string(magnitude % 1000 / 100);
}

bool ParseSigned(const std::string& text, long long& value) {
  unsigned long long magnitude = 0;
  const bool negative = !text.empty() && text[0] == '-';
  // A leading minus is stripped before ParseNumber sees the text, and the magnitude must fit a
  // long long, so the most negative long long is rejected.
  if (!ParseNumber(negative ? text.substr(1) : text, magnitude) || magnitude > (~0ull >> 1)) return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

// "1366x768" (a connector's mode) as "1366 x 768".
std::string ModeText(const std::string& mode) {
  // Only the first "x" splits; text without one gives an empty string, which callers take as no
  // mode.
  const size_t x = mode.find('x');
  if (x == std::string::npos) return std::string();
  return mode.substr(0, x) + " x " + mode.substr(x + 1);
}

}  // namespace

// Collects the hwmon temperature and fan inputs, then the thermal zones, into one page; a sensor
// whose reading cannot be read or parsed is skipped.
Page Machine::Sensors() const {
  Page page{"Sensors", {}};
  for (const std::string& hwmon : files_.List("sys/class/hwmon", kMaxDevices)) {
    const std::string folder = "sys/class/hwmon/" + hwmon + "/";
    std::string chip;
    // A chip without a name file is shown by its folder name, such as hwmon0.
    if (!files_.ReadLine(folder + "name", chip)) chip = hwmon;
    for (const std::string& entry : files_.List("sys/class/hwmon/" + hwmon, 256)) {
      const bool temperature = entry.compare(0, 4, "temp") == 0;
      const bool fan = entry.compare(0, 3, "fan") == 0;
      const size_t suffix = entry.rfind("_input");
      // Only names ending exactly in _input count. For "temp1_input" the suffix is at 5, and 5 + 6
      // equals its length of 11, giving sensor "temp1".
      if ((!temperature && !fan) || suffix == std::string::npos || suffix + 6 != entry.size()) continue;
      std::string reading, label;
      long long value = 0;
      if (!files_.ReadLine(folder + entry, reading) || !ParseSigned(reading, value)) continue;
      const std::string sensor = entry.substr(0, suffix);
      if (!files_.ReadLine(folder + sensor + "_label", label)) label = sensor;
      // Temperatures are millidegrees, so 45000 shows as "45.0 C"; fan readings are shown as they
      // are, in RPM.
      page.items.push_back(
          {chip + " " + label, temperature ? Thousandths(value) + " C" : std::to_string(value) + " RPM", {}});
    }
  }
  for (const std::string& zone : files_.List("sys/class/thermal", kMaxDevices)) {
    // Skips other thermal entries, such as cooling devices.
    if (zone.compare(0, 12, "thermal_zone") != 0) continue;
    std::string type, reading;
    long long value = 0;
    if (!files_.ReadLine("sys/class/thermal/" + zone + "/temp", reading) || !ParseSigned(reading, value)) continue;
    if (!files_.ReadLine("sys/class/thermal/" + zone + "/type", type)) type = zone;
    page.items.push_back({type, Thousandths(value) + " C", {}});
  }
  return page;
}

Page Machine::Video() const {
  Page page{"Video", {}};
  const std::vector<std::string> entries = files_.List("sys/class/drm");
  // Cards (not their connectors or render nodes), the one the firmware
  // booted on first, as the primary adapter is listed first elsewhere.
  std::vector<std::string> cards;
  // "card0" passes, while "card0-HDMI-A-1" and a bare "card" do not.
  for (const std::string& name : entries)
    if (name.size() > 4 && name.compare(0, 4, "card") == 0 &&
        name.find_first_not_of("0123456789", 4) == std::string::npos)
      cards.push_back(name);
  // stable_partition moves the firmware's boot card to the front and keeps the rest in their
  // listed order; a missing boot_vga file counts as not booted.
  std::stable_partition(cards.begin(), cards.end(), [this](const std::string& card) {
    std::string bootVga;
    return files_.ReadLine("sys/class/drm/" + card + "/device/boot_vga", bootVga) && bootVga == "1";
  });
  for (const std::string& card : cards) {
    const auto uevent = files_.ReadPairs("sys/class/drm/" + card + "/device/uevent", '=');
    // A key absent from uevent gives an empty string.
    auto field = [&uevent](const char* key) {
      auto found = uevent.find(key);
      return found == uevent.end() ? std::string() : found->second;
    };
    std::string description = field("DRIVER");
    // With DRIVER "d" and PCI_ID "1234:5678", the value is "d (1234:5678)"; Trim drops the leading
    // space when DRIVER is empty.
    if (!field("PCI_ID").empty()) description = Trim(description + " (" + field("PCI_ID") + ")");
    if (description.empty()) description = card;
    Item adapter{"Video Adapter", description, {}};
    // Sizes only where the driver states them (video memory and the system
    // memory it may map); an adapter without them lists no memory.
    std::string vram, gtt;
    unsigned long long vramBytes = 0, gttBytes = 0;
    // All four reads must succeed, so a card that reports only one of the two totals gets no
    // memory part.
    if (files_.ReadLine("sys/class/drm/" + card + "/device/mem_info_vram_total", vram) &&
        ParseNumber(vram, vramBytes) && files_.ReadLine("sys/class/drm/" + card + "/device/mem_info_gtt_total", gtt) &&
        ParseNumber(gtt, gttBytes)) {
      adapter.parts.push_back({"Memory",
                               "",
                               {{"Dedicated Video Memory", Megabytes(vramBytes), {}},
                                {"Dedicated System Memory", Megabytes(0), {}},
                                {"Shared System Memory", Megabytes(gttBytes), {}}}});
    }
    page.items.push_back(adapter);
  }
  // Without a kernel display driver (virtual machines, many servers) the
  // display controllers on the PCI bus still say what the adapter is.
  if (cards.empty()) {
    for (const std::string& slot : files_.List("sys/bus/pci/devices", kMaxDevices)) {
      const std::string folder = "sys/bus/pci/devices/" + slot + "/";
      std::string deviceClass, vendor, device;
      // PCI class 03 is the display controller class, so only those devices are listed.
      if (!files_.ReadLine(folder + "class", deviceClass) || deviceClass.compare(0, 4, "0x03") != 0) continue;
      files_.ReadLine(folder + "vendor", vendor);
      files_.ReadLine(folder + "device", device);
      const std::string driver = files_.LinkName(folder + "driver");
      // An empty driver name leaves "(vendor:device)" after Trim.
      page.items.push_back({"Video Adapter", Trim(driver + " (" + PciId(vendor) + ":" + PciId(device) + ")"), {}});
    }
  }
  // The current resolution is the X screen's, which is also what the
  // harness compares against before every run; a connector's first mode is
  // only what the display prefers.
  ScreenFacts screen;
  // Added only when ReadScreen succeeds; without an X screen, only the connector monitors are
  // listed.
  if (ReadScreen(files_, screen))
    page.items.push_back(
        {"Monitor",
         "X screen " + screen.name,
         {{"Current Resolution", std::to_string(screen.width) + " x " + std::to_string(screen.height), {}}}});
  for (const std::string& connector : entries) {
    // Connector names have a dash after the card name; plain cards and entries not starting with
    // "card" are skipped.
    if (connector.compare(0, 4, "card") != 0 || connector.find('-') == std::string::npos) continue;
    std::string status, mode;
    if (!files_.ReadLine("sys/class/drm/" + connector + "/status", status) || status != "connected") continue;
    // The monitor is named by the text after the first dash: "card0-HDMI-A-1" gives "HDMI-A-1".
    Item monitor{"Monitor", connector.substr(connector.find('-') + 1), {}};
    if (files_.ReadLine("sys/class/drm/" + connector + "/modes", mode) && !ModeText(mode).empty())
      monitor.parts.push_back({"Preferred Resolution", ModeText(mode), {}});
    page.items.push_back(monitor);
  }
  return page;
}

// Parses the kernel's sound card list into one item per card, up to kMaxDevices; empty text yields
// an empty page.
Page Machine::Sound() const {
  Page page{"Sound", {}};
  // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH", then an indented
  // line with the card's long name.
  std::string text;
  files_.Read("proc/asound/cards", text);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && page.items.size() < kMaxDevices) {
    const std::string trimmed = Trim(line);
    const size_t colon = trimmed.find("]: ");
    // The indented long-name line fails these tests and is skipped; only lines that start with a
    // card number and hold "]: " become items.
    if (trimmed.empty() || !std::isdigit(static_cast<unsigned char>(trimmed[0])) || colon == std::string::npos)
      continue;
    const std::string rest = trimmed.substr(colon + 3);
    const size_t dash = rest.find(" - ");
    // From "HDA-Intel - HDA Intel PCH", the value is "HDA Intel PCH" and the driver part is
    // "HDA-Intel"; without " - ", the whole rest is the value and no driver part is added.
    Item card{"Sound Device", dash == std::string::npos ? rest : Trim(rest.substr(dash + 3)), {}};
    if (dash != std::string::npos) card.parts.push_back({"Driver", Trim(rest.substr(0, dash)), {}});
    page.items.push_back(card);
  }
  return page;
}

// Lists USB devices; the product string becomes the value when present, and otherwise
// "VENDOR:PRODUCT" in upper case.
Page Machine::Usb() const {
  Page page{"USB", {}};
  for (const std::string& name : files_.List("sys/bus/usb/devices")) {
    const std::string folder = "sys/bus/usb/devices/" + name + "/";
    std::string vendor, product, manufacturer, description, speed;
    // Interfaces ("1-1:1.0") have no identifiers of their own.
    if (!files_.ReadLine(folder + "idVendor", vendor) || !files_.ReadLine(folder + "idProduct", product)) continue;
    // The cap is checked after the identifier test, so skipped interfaces do not count toward the
    // limit.
    if (page.items.size() == kMaxDevices) break;
    const std::string ids = Upper(vendor) + ":" + Upper(product);
    Item device{"USB Device", files_.ReadLine(folder + "product", description) ? description : ids, {}};
    if (files_.ReadLine(folder + "manufacturer", manufacturer))
      device.parts.push_back({"Manufacturer", manufacturer, {}});
    device.parts.push_back({"Vendor ID", Upper(vendor), {}});
    device.parts.push_back({"Product ID", Upper(product), {}});
    // The speed file holds megabits per second, so 480 shows as "480 Mbps".
    if (files_.ReadLine(folder + "speed", speed)) device.parts.push_back({"Speed", speed + " Mbps", {}});
    page.items.push_back(device);
  }
  return page;
}

// Makes one item per PCI slot with a readable vendor and device, named by the slot; the class and
// driver are added only when found.
Page Machine::Pci() const {
  Page page{"PCI", {}};
  for (const std::string& slot : files_.List("sys/bus/pci/devices", kMaxDevices)) {
    const std::string folder = "sys/bus/pci/devices/" + slot + "/";
    std::string vendor, device, deviceClass;
    if (!files_.ReadLine(folder + "vendor", vendor) || !files_.ReadLine(folder + "device", device)) continue;
    Item entry{"PCI Device", slot, {}};
    entry.parts.push_back({"Vendor ID", PciId(vendor), {}});
    entry.parts.push_back({"Device ID", PciId(device), {}});
    // A class of "0x030000" is shown as "030000".
    if (files_.ReadLine(folder + "class", deviceClass)) entry.parts.push_back({"Class", PciId(deviceClass), {}});
    const std::string driver = files_.LinkName(folder + "driver");
    if (!driver.empty()) entry.parts.push_back({"Driver", driver, {}});
    page.items.push_back(entry);
  }
  return page;
}

// Makes one item per power supply of type exactly "Battery", so mains adapters are skipped; each
// property appears only when its file could be read.
Page Machine::Batteries() const {
  Page page{"Batteries", {}};
  for (const std::string& supply : files_.List("sys/class/power_supply", kMaxDevices)) {
    const std::string folder = "sys/class/power_supply/" + supply + "/";
    std::string type;
    if (!files_.ReadLine(folder + "type", type) || type != "Battery") continue;
    Item battery{"Battery", supply, {}};
    const struct {
      const char* file;
      const char* property;
    } texts[] = {{"manufacturer", "Manufacturer"},
                 {"model_name", "Model"},
                 {"technology", "Technology"},
                 {"status", "Status"},
                 {"cycle_count", "Cycle Count"}};
    for (const auto& text : texts) {
      std::string value;
      if (files_.ReadLine(folder + text.file, value)) battery.parts.push_back({text.property, value, {}});
    }
    // Energy in microwatt hours, or charge in microampere hours.
    const struct {
      const char* file;
      const char* property;
      const char* unit;
    } sizes[] = {{"energy_full", "Full Capacity", " Wh"},
                 {"energy_full_design", "Design Capacity", " Wh"},
                 {"charge_full", "Full Capacity", " Ah"},
                 {"charge_full_design", "Design Capacity", " Ah"}};
    // A value of 50000000 microwatt hours becomes 50000 after the division, then "50.0 Wh". A
    // supply that reports both energy and charge gets both pairs of capacities.
    for (const auto& size : sizes) {
      std::string reading;
      long long value = 0;
      if (files_.ReadLine(folder + size.file, reading) && ParseSigned(reading, value))
        battery.parts.push_back({size.property, Thousandths(value / 1000) + size.unit, {}});
    }
    std::string capacity;
    // The capacity file is shown as read, followed by a percent sign.
    if (files_.ReadLine(folder + "capacity", capacity)) battery.parts.push_back({"Charge", capacity + " %", {}});
    page.items.push_back(battery);
  }
  return page;
}

}  // namespace siw
