#define _GNU_SOURCE
#include "HaldrinReader.h"

#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HaldrinStore.h"

/* Sessions held by this process, and how many were ever opened: a window
 * read while a session was held stays true while that session (or one that
 * joined it) is still held, since no one else may empty the store. */
static atomic_long g_sessions;
static atomic_ulong g_epoch;

typedef struct {
  char* data;
  size_t length;   /* complete lines only */
  size_t capacity;
  off_t offset;    /* file offset of data[0] */
  long first;      /* index of the record at data[0] */
  long count;      /* records in data */
  long cursorLine; /* the record last found, relative to `first`, */
  size_t cursorAt; /* where it starts and where the one after it starts: */
  size_t nextAt;   /* records are mostly read in order */
  int valid;
  int underSession;
  unsigned long epoch;
  struct stat identity; /* the file as the window last saw it */
  char* answer;         /* GetLog's last answer */
  size_t answerCapacity;
} Window;

static _Thread_local Window t_window;

static const size_t kUnknown = (size_t)-1;

void HaldrinReaderSessionOpened(void) {
  atomic_fetch_add(&g_epoch, 1);
  atomic_fetch_add(&g_sessions, 1);
}

void HaldrinReaderSessionClosed(void) { atomic_fetch_sub(&g_sessions, 1); }

void HaldrinReaderRelease(void) {
  free(t_window.data);
  free(t_window.answer);
  memset(&t_window, 0, sizeof t_window);
}

static int Trusted(const Window* window) {
  return window->valid && window->underSession && atomic_load(&g_sessions) > 0 &&
         window->epoch == atomic_load(&g_epoch);
}

static int SameFile(const struct stat* a, const struct stat* b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino && a->st_size == b->st_size &&
         a->st_mtim.tv_sec == b->st_mtim.tv_sec && a->st_mtim.tv_nsec == b->st_mtim.tv_nsec &&
         a->st_ctim.tv_sec == b->st_ctim.tv_sec && a->st_ctim.tv_nsec == b->st_ctim.tv_nsec;
}

static void Restart(Window* window, off_t offset, long first) {
  window->length = 0;
  window->offset = offset;
  window->first = first;
  window->count = 0;
  window->cursorLine = 0;
  window->cursorAt = 0;
  window->nextAt = kUnknown;
}

static int Grow(Window* window, size_t capacity) {
  char* bigger = realloc(window->data, capacity);
  if (bigger == NULL) {
    fprintf(stderr, "Haldrin: out of memory reading the record file\n");
    return -1;
  }
  window->data = bigger;
  window->capacity = capacity;
  return 0;
}

/* Adds the complete records that follow the window, moving the window on
 * first when it has little room left. The number of records added, 0 at the
 * end of the file, -1 on failure. */
static long Extend(Window* window, int fd) {
  if (window->length > 0 && window->capacity - window->length < kHaldrinWindowBytes / 4)
    Restart(window, window->offset + (off_t)window->length, window->first + window->count);
  if (window->capacity < kHaldrinWindowBytes && Grow(window, kHaldrinWindowBytes) != 0) return -1;
  size_t filled = window->length;
  for (;;) {
    ssize_t got = pread(fd, window->data + filled, window->capacity - filled,
                        window->offset + (off_t)filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      fprintf(stderr, "Haldrin: cannot read the record file: %s\n", strerror(errno));
      return -1;
    }
    const size_t searched = filled;
    filled += (size_t)got;
    const char* lastEnd = memrchr(window->data + searched, '\n', filled - searched);
    if (lastEnd != NULL) {
      long added = 0;
      const char* end = lastEnd + 1;
      /* A plain count: records are short, a call per record would cost more. */
      for (const char* cursor = window->data + window->length; cursor < end; ++cursor) added += *cursor == '\n';
      window->length = (size_t)(end - window->data);
      window->count += added;
      return added;
    }
    /* No line end yet: an unfinished last record, or one longer than the
     * room left. */
    if (got == 0 || filled < window->capacity) return 0;
    if (window->length > 0) {
      /* Start the window at that record, so it needs room for itself only. */
      memmove(window->data, window->data + window->length, filled - window->length);
      filled -= window->length;
      window->offset += (off_t)window->length;
      window->first += window->count;
      window->length = 0;
      window->count = 0;
      window->cursorLine = 0;
      window->cursorAt = 0;
      window->nextAt = kUnknown;
      continue;
    }
    if (Grow(window, window->capacity * 2) != 0) return -1;
  }
}

/* Opens the file under its lock and decides whether the window still holds;
 * the descriptor, or -1. */
static int Begin(Window* window) {
  struct stat info;
  const unsigned long epoch = atomic_load(&g_epoch);
  const int underSession = atomic_load(&g_sessions) > 0;
  const int trusted = Trusted(window);
  int fd = HaldrinStoreOpenForReading(&info);
  if (fd < 0) return -1;
  /* Without a session, another process may empty the store and write it
   * anew; a session opened here empties it too. */
  if (!window->valid || (!trusted && (window->epoch != epoch || !SameFile(&window->identity, &info))))
    Restart(window, 0, 0);
  window->valid = 1;
  window->identity = info;
  window->epoch = epoch;
  window->underSession = underSession;
  return fd;
}

long HaldrinReaderCount(void) {
  Window* window = &t_window;
  int fd = Begin(window);
  if (fd < 0) return -1;
  long added = 0;
  if (window->identity.st_size != window->offset + (off_t)window->length) {
    while ((added = Extend(window, fd)) > 0) {
    }
  }
  close(fd);
  if (added < 0) {
    window->valid = 0;
    return -1;
  }
  return window->first + window->count;
}

static void Locate(Window* window, long index, const char** start, size_t* length) {
  long line = index - window->first;
  const char* end = window->data + window->length;
  const char* cursor;
  if (line == window->cursorLine + 1 && window->nextAt != kUnknown) {
    cursor = window->data + window->nextAt;
  } else {
    if (line < window->cursorLine) {
      window->cursorLine = 0;
      window->cursorAt = 0;
    }
    cursor = window->data + window->cursorAt;
    for (long at = window->cursorLine; at < line; ++at)
      cursor = (const char*)memchr(cursor, '\n', (size_t)(end - cursor)) + 1;
  }
  const char* lineEnd = memchr(cursor, '\n', (size_t)(end - cursor));
  window->cursorLine = line;
  window->cursorAt = (size_t)(cursor - window->data);
  window->nextAt = (size_t)(lineEnd + 1 - window->data);
  size_t size = (size_t)(lineEnd - cursor);
  /* A line written by some other tool may end in CR LF. */
  if (size > 0 && cursor[size - 1] == '\r') --size;
  *start = cursor;
  *length = size;
}

/* The record as a text of its own, in the thread's answer buffer. */
static const char* Keep(Window* window, const char* text, size_t length) {
  if (length + 1 > window->answerCapacity) {
    char* bigger = realloc(window->answer, length + 1);
    if (bigger == NULL) return "";
    window->answer = bigger;
    window->answerCapacity = length + 1;
  }
  memcpy(window->answer, text, length);
  window->answer[length] = '\0';
  return window->answer;
}

const char* HaldrinReaderAnswer(long index) {
  Window* window = &t_window;
  const char* start = NULL;
  size_t length = 0;
  if (index < 0) return "";
  if (Trusted(window) && index >= window->first && index < window->first + window->count) {
    Locate(window, index, &start, &length);
    return Keep(window, start, length);
  }
  return HaldrinReaderRecord(index, &start, &length) == 1 ? Keep(window, start, length) : "";
}

int HaldrinReaderRecord(long index, const char** start, size_t* length) {
  Window* window = &t_window;
  if (index < 0) return 0;
  if (Trusted(window) && index >= window->first && index < window->first + window->count) {
    Locate(window, index, start, length);
    return 1;
  }
  int fd = Begin(window);
  if (fd < 0) return -1;
  if (index < window->first) Restart(window, 0, 0);
  long added = 1;
  while (index >= window->first + window->count && (added = Extend(window, fd)) > 0) {
  }
  close(fd);
  if (added < 0) {
    window->valid = 0;
    return -1;
  }
  if (index >= window->first + window->count) return 0;
  Locate(window, index, start, length);
  return 1;
}
