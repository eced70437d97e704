// login_manager_stand_in BUS_ADDRESS own|pretend
// Stands in for the login manager on a private message bus: with "own" it
// takes the login manager's well-known name and answers Inhibit with one end
// of a pipe, as the real one does. It prints "ready" once on the bus; for
// each line "suspend" or "resume" read from its standard input it sends
// PrepareForSleep(true) or (false) and prints "sent". It prints "inhibit
// MODE" for each lock taken and "released" when a lock's holder lets go.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

namespace {

const char kPath[] = "/org/freedesktop/login1";
const char kInterface[] = "org.freedesktop.login1.Manager";

std::vector<int> g_locks;  // our ends of the pipes handed out

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Inhibit(sd_bus_message* call, void* /*data*/, sd_bus_error* /*error*/) {
  const char* what = nullptr;
  const char* who = nullptr;
  const char* why = nullptr;
  const char* mode = nullptr;
  int r = sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
  if (r < 0) return r;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  r = sd_bus_reply_method_return(call, "h", ends[1]);
  ::close(ends[1]);
  g_locks.push_back(ends[0]);
  Say(std::string("inhibit ") + what + " " + mode);
  return r;
}

const sd_bus_vtable kManager[] = {SD_BUS_VTABLE_START(0),
                                  SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
                                  SD_BUS_SIGNAL("PrepareForSleep", "b", 0), SD_BUS_VTABLE_END};

}  // namespace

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
  if (std::string(argv[2]) == "own") {
    if (sd_bus_add_object_vtable(bus, nullptr, kPath, kInterface, kManager, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
      std::fprintf(stderr, "cannot stand in for the login manager\n");
      return 1;
    }
  }
  Say("ready");
  std::string input;
  for (;;) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    std::vector<pollfd> fds = {{STDIN_FILENO, POLLIN, 0},
                               {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    for (int lock : g_locks) fds.push_back({lock, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      ::close(fds[i].fd);
      for (auto it = g_locks.begin(); it != g_locks.end(); ++it)
        if (*it == fds[i].fd) {
          g_locks.erase(it);
          break;
        }
      Say("released");
    }
    if (fds[0].revents == 0) continue;
    char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1) break;
    if (c != '\n') {
      input += c;
      continue;
    }
    const std::string line = input;
    input.clear();
    if (line != "suspend" && line != "resume") continue;
    if (sd_bus_emit_signal(bus, kPath, kInterface, "PrepareForSleep", "b", line == "suspend" ? 1 : 0) < 0 ||
        sd_bus_flush(bus) < 0) {
      std::fprintf(stderr, "cannot send PrepareForSleep\n");
      return 1;
    }
    Say("sent");
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}
