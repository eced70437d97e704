/*
 * Exposes C entry points that build a system report from pages the caller picks with three
 * bitmasks: one for software pages, one for hardware pages and one for network pages. The setters
 * only store a mask. GetInfoA reads each page whose bit is set from a Machine rooted at SIW_ROOT,
 * groups the pages into the three sections and writes them with WriteReport. One mutex guards the
 * masks and the report buffer, so a setter never changes a mask while a report is being built.
 */
#include "Siw.h"

#include <mutex>
#include <string>

#include "SiwMachine.h"

#ifndef SIW_ROOT
#define SIW_ROOT "/"
#endif

namespace {

// The newest report release the system's parsers know.
constexpr const char* kReportTitle = "SIW 1.1.20120323";

std::mutex lock;
// ~0u sets every bit, so every page in the GetInfoA table is read until a setter narrows its mask.
unsigned int softwareOptions = ~0u;
unsigned int hardwareOptions = ~0u;
unsigned int networkOptions = ~0u;
// Holds the last report; the pointer GetInfoA returns points into it and stays valid only until
// the next call replaces it.
std::string report;

}  // namespace

extern "C" void SetSoftwareOptions(unsigned int mask) {
  std::lock_guard<std::mutex> guard(lock);
  softwareOptions = mask;
}

extern "C" void SetHardwareOptions(unsigned int mask) {
  std::lock_guard<std::mutex> guard(lock);
  hardwareOptions = mask;
}

extern "C" void SetNetworkOptions(unsigned int mask) {
  std::lock_guard<std::mutex> guard(lock);
  networkOptions = mask;
}

extern "C" const char* GetInfoA(void) {
  std::lock_guard<std::mutex> guard(lock);
  // A new Machine on each call, so every report reads the files again.
  const siw::Machine machine(SIW_ROOT);
  siw::Section software{"software", {}};
  siw::Section hardware{"hardware", {}};
  siw::Section network{"network", {}};
  using Reader = siw::Page (siw::Machine::*)() const;
  // Each row ties one bit of one mask to a Machine reader and the section its page joins; the row
  // order is the page order within a section.
  const struct {
    unsigned int* mask;
    unsigned int bit;
    siw::Section* section;
    Reader read;
  } pages[] = {
      {&softwareOptions, 0x1, &software, &siw::Machine::OperatingSystem},
      {&softwareOptions, 0x2, &software, &siw::Machine::Locale},
      {&hardwareOptions, 0x1, &hardware, &siw::Machine::SystemSummary},
      {&hardwareOptions, 0x2, &hardware, &siw::Machine::Motherboard},
      {&hardwareOptions, 0x4, &hardware, &siw::Machine::Processor},
      {&hardwareOptions, 0x8, &hardware, &siw::Machine::Memory},
      {&hardwareOptions, 0x10, &hardware, &siw::Machine::Sensors},
      {&hardwareOptions, 0x20, &hardware, &siw::Machine::Disks},
      {&hardwareOptions, 0x40, &hardware, &siw::Machine::Volumes},
      {&hardwareOptions, 0x80, &hardware, &siw::Machine::Video},
      {&hardwareOptions, 0x100, &hardware, &siw::Machine::Sound},
      {&hardwareOptions, 0x200, &hardware, &siw::Machine::Usb},
      {&hardwareOptions, 0x400, &hardware, &siw::Machine::Pci},
      {&hardwareOptions, 0x4000, &hardware, &siw::Machine::Batteries},
      {&networkOptions, 0x1, &network, &siw::Machine::NetworkAdapters},
      {&networkOptions, 0x2, &network, &siw::Machine::Routes},
      {&networkOptions, 0x4, &network, &siw::Machine::NameServers},
  };
  // For example, hardwareOptions 0x9 adds System Summary and then Memory, and softwareOptions 0x2
  // adds only Locale.
  for (const auto& page : pages)
    if (*page.mask & page.bit) page.section->pages.push_back((machine.*page.read)());
  // All three sections are passed in this order even when a mask left a section with no pages.
  report = siw::WriteReport(kReportTitle, {software, hardware, network});
  return report.c_str();
}
