// login_manager_stand_in BUS_ADDRESS own|pretend
// Stands in for the login manager on a private message bus: with "own" it
// takes the login manager's well-known name. It prints "ready" once on the
// bus, then for each line "suspend" or "resume" read from its standard input
// sends PrepareForSleep(true) or (false) and prints "sent".
#include <cstdio>
#include <iostream>
#include <string>

#include <sys/prctl.h>
#include <signal.h>

#include <systemd/sd-bus.h>

int main(int argc, char** argv) {
  // Never outlive the test that started us.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BUS_ADDRESS own|pretend\n", argv[0]);
    return 2;
  }
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    std::fprintf(stderr, "cannot reach the bus at %s\n", argv[1]);
    return 1;
  }
  if (std::string(argv[2]) == "own" && sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
    std::fprintf(stderr, "cannot own the login manager's name\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line != "suspend" && line != "resume") continue;
    const int suspending = line == "suspend" ? 1 : 0;
    if (sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                           suspending) < 0 ||
        sd_bus_flush(bus) < 0) {
      std::fprintf(stderr, "cannot send PrepareForSleep\n");
      return 1;
    }
    std::printf("sent\n");
    std::fflush(stdout);
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}
