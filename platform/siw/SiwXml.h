#pragma once

#include <string>
#include <vector>

namespace siw {

// One "item" of a report page: what it is, its value, and its parts.
struct Item {
  std::string property;
  std::string value;
  std::vector<Item> parts;
};

struct Page {
  std::string title;
  std::vector<Item> items;
};

struct Section {
  std::string name;
  std::vector<Page> pages;
};

// The report's XML text. Values are taken as UTF-8; bytes that are not
// become "?", control characters are left out, a run of "%" becomes one,
// and a value ends after its first 1024 bytes.
std::string WriteReport(const std::string& title, const std::vector<Section>& sections);

}  // namespace siw
