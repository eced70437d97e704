/* The anchor of a script's start: N runs of /bin/true by posix_spawn and
 * waitpid from a small program of its own. Prints the seconds per run. */
#define _POSIX_C_SOURCE 200809L
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 200;
  char* child[] = {"/bin/true", NULL};
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < runs; ++i) {
    pid_t pid;
    if (posix_spawn(&pid, child[0], NULL, NULL, child, environ) != 0) return 1;
    int status;
    if (waitpid(pid, &status, 0) != pid) return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.9f\n", seconds / runs);
  return 0;
}
