#pragma once

#include <cstdint>

// The AC-power time-outs of the active power scheme, in seconds (0: never).
// A plain value, made on the stack for one action's work: Get reads the
// scheme, the setters change the values, Set writes them back. Battery
// values are never touched.
//
// Which reader and writer serve depends on the system generation. Version 6
// (6.0 and 6.1, which this system reports) reads and writes the settings of
// the installed power-settings platform interface. The earlier generation
// kept its schemes as indexed registry policies, rewrote them through
// powercfg in whole minutes (truncated: 90 s became 1 minute, 59 s never) on
// 32-bit systems, and also carried a scheme name and description; later
// generations read 0 for every time-out and write nothing. Neither path is
// built here, since the version reported never selects them.
//
// Set writes only the time-outs that Get could read or a setter changed:
// a value that could not be read is left as it is in the scheme, never
// overwritten with 0.
class PowerScheme {
 public:
  // Resets every value, then reads the active scheme.
  void Get();
  // Writes the sleep, monitor and disk time-outs into the active scheme and
  // activates it again; the hibernate time-out is never written.
  void Set();

  int32_t GetSleepTimeout() const { return sleep_.seconds; }
  int32_t GetMonitorTimeout() const { return monitor_.seconds; }
  int32_t GetDiskTimeout() const { return disk_.seconds; }
  int32_t GetHibernateTimeout() const { return hibernate_.seconds; }
  void SetSleepTimeout(int32_t seconds) { sleep_ = {seconds, true}; }
  void SetMonitorTimeout(int32_t seconds) { monitor_ = {seconds, true}; }
  void SetDiskTimeout(int32_t seconds) { disk_ = {seconds, true}; }

 private:
  struct Timeout {
    int32_t seconds = 0;
    // Read from the scheme or set since: a value Set may write.
    bool known = false;
  };

  void Vista_Get();
  void Vista_Set();

  Timeout sleep_;
  Timeout monitor_;
  Timeout disk_;
  Timeout hibernate_;
};
