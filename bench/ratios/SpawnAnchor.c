/* The anchor of a script's start: N runs of /bin/true by posix_spawn and
 * waitpid from a small program of its own. Prints the seconds per run.
 * With "session" as its second argument each child is started as the
 * harness starts a script: leading a session of its own, with no signal
 * blocked and only the standard descriptors, which the kernel charges for
 * at the start and at the end of every child. */
#define _GNU_SOURCE
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 200;
  const int asScripts = argc > 2 && strcmp(argv[2], "session") == 0;
  char* child[] = {"/bin/true", NULL};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (asScripts) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < runs; ++i) {
    pid_t pid;
    if (posix_spawn(&pid, child[0], &actions, &attributes, child, environ) != 0) return 1;
    int status;
    if (waitpid(pid, &status, 0) != pid) return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.9f\n", seconds / runs);
  return 0;
}
