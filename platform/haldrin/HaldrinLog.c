/* haldrin-log: how workload scripts record into the logging library.
 *
 *   haldrin-log FIELD [FIELD...]
 *       Appends one record: the fields joined by commas. A comma, CR or LF
 *       inside a field becomes a blank, since records have no escaping.
 *       Example: haldrin-log MEASURE compress gzip 3 1250
 *
 *   haldrin-log --measure OPID SCRIPT OPERATION -- COMMAND [ARGUMENT...]
 *       Runs COMMAND (looked up on PATH, no shell), times it with a monotonic
 *       clock and, when it exits with 0, appends
 *       MEASURE,SCRIPT,OPERATION,OPID,MILLISECONDS. A failed command records
 *       nothing: its time is no measurement.
 *
 * Exit status: 0 when the record was appended, 1 when it could not be, 2 for
 * a wrong command line. With --measure: the command's own status, 128 plus
 * the signal number when a signal ended it, 127 when it could not be started,
 * and 1 when it succeeded but its record could not be appended. */
#define _GNU_SOURCE
#include <errno.h>
#include <limits.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

#include "Haldrin.h"

extern char** environ;

static int Usage(void) {
  fprintf(stderr,
          "usage: haldrin-log FIELD [FIELD...]\n"
          "       haldrin-log --measure OPID SCRIPT OPERATION -- COMMAND [ARGUMENT...]\n");
  return 2;
}

/* The fields joined by commas, each with its commas and line ends blanked;
 * NULL when out of memory. */
static char* JoinFields(char* const* fields, int count) {
  size_t size = 1;
  for (int i = 0; i < count; ++i) size += strlen(fields[i]) + 1;
  char* record = malloc(size);
  if (record == NULL) return NULL;
  char* out = record;
  for (int i = 0; i < count; ++i) {
    if (i > 0) *out++ = ',';
    for (const char* in = fields[i]; *in != '\0'; ++in)
      *out++ = (*in == ',' || *in == '\r' || *in == '\n') ? ' ' : *in;
  }
  *out = '\0';
  return record;
}

static int AppendFields(char* const* fields, int count) {
  char* record = JoinFields(fields, count);
  if (record == NULL) {
    fprintf(stderr, "haldrin-log: out of memory\n");
    return 1;
  }
  int result = HaldrinAppend(record) == 0 ? 0 : 1;
  free(record);
  return result;
}

/* Only a decimal number in the 32-bit range is an operation id that the
 * harness will accept. */
static int IsOperationId(const char* text) {
  char* end = NULL;
  errno = 0;
  long long value = strtoll(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

static int64_t MonotonicNanoseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static int Measure(int argc, char** argv) {
  /* argv: --measure OPID SCRIPT OPERATION -- COMMAND ... */
  if (argc < 7 || strcmp(argv[5], "--") != 0 || !IsOperationId(argv[2])) return Usage();
  int64_t started = MonotonicNanoseconds();
  pid_t child = 0;
  int error = posix_spawnp(&child, argv[6], NULL, NULL, argv + 6, environ);
  if (error != 0) {
    fprintf(stderr, "haldrin-log: cannot start %s: %s\n", argv[6], strerror(error));
    return 127;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      fprintf(stderr, "haldrin-log: cannot wait for %s: %s\n", argv[6], strerror(errno));
      return 1;
    }
  }
  int64_t elapsed = (MonotonicNanoseconds() - started + 500000) / 1000000;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  int code = WEXITSTATUS(status);
  if (code != 0) return code;
  char milliseconds[32];
  snprintf(milliseconds, sizeof milliseconds, "%lld", (long long)(elapsed > INT32_MAX ? INT32_MAX : elapsed));
  char* fields[] = {"MEASURE", argv[3], argv[4], argv[2], milliseconds};
  return AppendFields(fields, 5);
}

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "--measure") == 0) return Measure(argc, argv);
  if (argc < 2 || strncmp(argv[1], "--", 2) == 0) return Usage();
  return AppendFields(argv + 1, argc - 1);
}
