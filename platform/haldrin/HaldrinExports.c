#include "Haldrin.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HaldrinKey.h"
#include "HaldrinStore.h"

struct HaldrinSession {
  int folder;
};

/* GetLog's answer for the calling thread, kept until its next call. */
static _Thread_local char* t_record;
static _Thread_local size_t t_capacity;

static int KeyAccepted(const char* key) {
  return key != NULL && strcmp(key, HALDRIN_KEY) == 0;
}

/* Where the line at `index` starts in the snapshot, and its length without
 * the line end; 0 when there is no such line. */
static int FindLine(const HaldrinSnapshot* snapshot, int index, const char** start, size_t* length) {
  const char* cursor = snapshot->data;
  const char* end = snapshot->data + snapshot->length;
  for (int line = 0; cursor < end; ++line) {
    const char* lineEnd = memchr(cursor, '\n', (size_t)(end - cursor));
    if (lineEnd == NULL) return 0;
    if (line == index) {
      size_t size = (size_t)(lineEnd - cursor);
      /* A line written by some other tool may end in CR LF. */
      if (size > 0 && cursor[size - 1] == '\r') --size;
      *start = cursor;
      *length = size;
      return 1;
    }
    cursor = lineEnd + 1;
  }
  return 0;
}

static const char* KeepRecord(const char* text, size_t length) {
  if (length + 1 > t_capacity) {
    char* bigger = realloc(t_record, length + 1);
    if (bigger == NULL) return "";
    t_record = bigger;
    t_capacity = length + 1;
  }
  memcpy(t_record, text, length);
  t_record[length] = '\0';
  return t_record;
}

int GetCount(const char* key) {
  if (!KeyAccepted(key)) return -1;
  HaldrinSnapshot snapshot;
  if (HaldrinStoreRead(&snapshot) != 0) return -1;
  size_t count = 0;
  for (size_t i = 0; i < snapshot.length; ++i) {
    if (snapshot.data[i] == '\n') ++count;
  }
  HaldrinSnapshotRelease(&snapshot);
  return count > INT_MAX ? INT_MAX : (int)count;
}

const char* GetLog(const char* key, int index) {
  if (!KeyAccepted(key) || index < 0) return "";
  HaldrinSnapshot snapshot;
  if (HaldrinStoreRead(&snapshot) != 0) return "";
  const char* start = NULL;
  size_t length = 0;
  const char* record = FindLine(&snapshot, index, &start, &length) ? KeepRecord(start, length) : "";
  HaldrinSnapshotRelease(&snapshot);
  return record;
}

int HaldrinAppend(const char* record) { return HaldrinStoreAppend(record); }

HaldrinSession* HaldrinOpenSession(const char* key) {
  if (!KeyAccepted(key)) return NULL;
  HaldrinSession* session = malloc(sizeof *session);
  if (session == NULL) return NULL;
  session->folder = HaldrinStoreOpenSession();
  if (session->folder < 0) {
    free(session);
    return NULL;
  }
  return session;
}

void HaldrinCloseSession(HaldrinSession* session) {
  if (session == NULL) return;
  close(session->folder);
  free(session);
}

/* The harness unloads the library after every scenario; the buffer of the
 * thread that unloads it goes with it. */
__attribute__((destructor)) static void ReleaseRecordBuffer(void) {
  free(t_record);
  t_record = NULL;
  t_capacity = 0;
}
