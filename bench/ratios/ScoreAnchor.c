/* The anchor of reading back and scoring: a plain C reader of the logging
 * library's store that shares no code with it or with the harness. It does
 * the harness's work on the store's own file: reads "records" in 1 MiB
 * pieces, keeps the MEASURE records, converts their operation id and
 * runtime (fields 4 and 5, each a whole 32-bit number), counts each
 * operation once (open addressing on the operation id, the last runtime
 * kept) and sums the runtimes into the score of a calibration of 1000.
 *
 * score-anchor N: empties the store in HALDRIN_DIR, appends N MEASURE
 * records to it as the harness's side does, then reads and scores them.
 * Prints the CPU seconds and the wall seconds of the reading and scoring,
 * the peak memory it added in bytes, the store's size in bytes and the
 * score (-1.00 when a record does not convert). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "ScoreStore.h"

enum { kPieceBytes = 1 << 20 };

typedef struct {
  int32_t id;
  int32_t runtime;
} Slot;

typedef struct {
  Slot* slots;
  unsigned char* taken;
  size_t capacity; /* a power of two */
  size_t used;
} Operations;

static size_t Home(int32_t id, size_t capacity) {
  return (size_t)(((uint64_t)(uint32_t)id * 0x9E3779B97F4A7C15ull) >> 32) & (capacity - 1);
}

static int Reserve(Operations* table, size_t capacity) {
  table->slots = malloc(capacity * sizeof *table->slots);
  table->taken = calloc(capacity, 1);
  table->capacity = capacity;
  table->used = 0;
  return table->slots != NULL && table->taken != NULL;
}

static int Put(Operations* table, int32_t id, int32_t runtime);

static int Grow(Operations* table) {
  Operations bigger;
  if (!Reserve(&bigger, table->capacity * 2)) return 0;
  for (size_t at = 0; at < table->capacity; ++at)
    if (table->taken[at]) Put(&bigger, table->slots[at].id, table->slots[at].runtime);
  free(table->slots);
  free(table->taken);
  *table = bigger;
  return 1;
}

static int Put(Operations* table, int32_t id, int32_t runtime) {
  if ((table->used + 1) * 2 > table->capacity && !Grow(table)) return 0;
  size_t at = Home(id, table->capacity);
  while (table->taken[at] && table->slots[at].id != id) at = (at + 1) & (table->capacity - 1);
  if (!table->taken[at]) {
    table->taken[at] = 1;
    table->slots[at].id = id;
    ++table->used;
  }
  table->slots[at].runtime = runtime;
  return 1;
}

/* [begin, end) as a whole number: blanks, a sign, digits, nothing else. */
static int WholeNumber(const char* begin, const char* end, int32_t* value) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  int negative = 0;
  if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  if (begin == end || end - begin > 10) return 0;
  int64_t number = 0;
  for (; begin < end; ++begin) {
    if (*begin < '0' || *begin > '9') return 0;
    number = number * 10 + (*begin - '0');
  }
  if (negative) number = -number;
  if (number > INT32_MAX || number < INT32_MIN) return 0;
  *value = (int32_t)number;
  return 1;
}

/* One line without its end: 1 scored or passed over, 0 when it does not
 * convert. */
static int ScoreLine(Operations* table, const char* line, const char* end) {
  if (end - line < 7 || memcmp(line, "MEASURE", 7) != 0 || (end - line > 7 && line[7] != ',')) return 1;
  const char* fields[6] = {line};
  int found = 1;
  for (const char* at = line; found < 6 && (at = memchr(at, ',', (size_t)(end - at))) != NULL; ++at)
    fields[found++] = at + 1;
  /* Fields 4 and 5, counted from one; an empty one does not convert. */
  if (found < 5) return 0;
  int32_t id, runtime;
  const char* idEnd = fields[4] - 1;
  const char* runtimeEnd = found > 5 ? fields[5] - 1 : end;
  if (!WholeNumber(fields[3], idEnd, &id) || !WholeNumber(fields[4], runtimeEnd, &runtime)) return 0;
  return Put(table, id, runtime);
}

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 1000000;
  const char* folder = getenv("HALDRIN_DIR");
  char path[4096];
  if (folder == NULL || snprintf(path, sizeof path, "%s/records", folder) >= (int)sizeof path) return 1;
  if (truncate(path, 0) != 0 && errno != ENOENT) return 1;
  const long long storeBytes = WriteStore(count);
  if (storeBytes < 0) return 1;

  const long long before = StartPeak();
  struct timespec cpu0, cpu1, wall0, wall1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  clock_gettime(CLOCK_MONOTONIC, &wall0);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  size_t capacity = kPieceBytes;
  char* buffer = malloc(capacity);
  Operations table;
  if (fd < 0 || buffer == NULL || !Reserve(&table, 1024)) return 1;
  size_t held = 0; /* bytes of an unfinished line at the buffer's start */
  int failed = 0;
  for (;;) {
    if (held == capacity) {
      char* bigger = realloc(buffer, capacity * 2);
      if (bigger == NULL) return 1;
      buffer = bigger;
      capacity *= 2;
    }
    const ssize_t got = read(fd, buffer + held, capacity - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 1;
    const char* end = buffer + held + got;
    const char* line = buffer;
    const char* newline;
    while (!failed && (newline = memchr(line, '\n', (size_t)(end - line))) != NULL) {
      const char* lineEnd = newline > line && newline[-1] == '\r' ? newline - 1 : newline;
      failed = !ScoreLine(&table, line, lineEnd);
      line = newline + 1;
    }
    held = (size_t)(end - line);
    if (got == 0 || failed) break;
    memmove(buffer, line, held);
  }
  close(fd);
  int64_t sum = 0;
  for (size_t at = 0; at < table.capacity; ++at)
    if (table.taken[at]) sum += table.slots[at].runtime;
  const double score =
      failed || sum == 0 ? -1.0 : (double)(int64_t)(1000.0 / (double)sum * 100 * 100 + 0.5) / 100.0;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  clock_gettime(CLOCK_MONOTONIC, &wall1);
  const long long added = PeakNow() - before;
  free(buffer);
  free(table.slots);
  free(table.taken);
  printf("%.9f %.9f %lld %lld %.2f\n", Seconds(&cpu0, &cpu1), Seconds(&wall0, &wall1), added, storeBytes, score);
  return 0;
}
