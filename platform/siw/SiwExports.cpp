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
unsigned int softwareOptions = ~0u;
unsigned int hardwareOptions = ~0u;
unsigned int networkOptions = ~0u;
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
  const siw::Machine machine(SIW_ROOT);
  siw::Section software{"software", {}};
  if (softwareOptions & 0x1) software.pages.push_back(machine.OperatingSystem());
  siw::Section hardware{"hardware", {}};
  if (hardwareOptions & 0x1) hardware.pages.push_back(machine.SystemSummary());
  if (hardwareOptions & 0x2) hardware.pages.push_back(machine.Processor());
  if (hardwareOptions & 0x4) hardware.pages.push_back(machine.Memory());
  if (hardwareOptions & 0x8) hardware.pages.push_back(machine.Disks());
  if (hardwareOptions & 0x10) hardware.pages.push_back(machine.Video());
  siw::Section network{"network", {}};
  if (networkOptions & 0x1) network.pages.push_back(machine.NetworkAdapters());
  report = siw::WriteReport(kReportTitle, {software, hardware, network});
  return report.c_str();
}
