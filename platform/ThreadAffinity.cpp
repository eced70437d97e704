/*
 * Reads and sets the calling thread's processor set through sched_getaffinity and
 * sched_setaffinity, converting between cpu_set_t and a list of processor numbers.
 */
#include "platform/ThreadAffinity.h"

#include <sched.h>

namespace platform {

bool ThreadAffinity::Get(std::vector<int>& processors) {
  processors.clear();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return true;
}

bool ThreadAffinity::Set(const std::vector<int>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : processors)
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  if (CPU_COUNT(&set) == 0) return false;
  return sched_setaffinity(0, sizeof(set), &set) == 0;
}

}  // namespace platform
