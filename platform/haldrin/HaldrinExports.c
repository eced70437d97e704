#include "Haldrin.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "HaldrinKey.h"
#include "HaldrinReader.h"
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
  long count = HaldrinReaderCount();
  if (count < 0) return -1;
  return count > INT_MAX ? INT_MAX : (int)count;
}

const char* GetLog(const char* key, int index) {
  if (!KeyAccepted(key) || index < 0) return "";
  const char* start = NULL;
  size_t length = 0;
  /* A copy: the window may move on at the next GetCount, the answer must
   * not. */
  return HaldrinReaderRecord(index, &start, &length) == 1 ? KeepRecord(start, length) : "";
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
  HaldrinReaderSessionOpened();
  return session;
}

void HaldrinCloseSession(HaldrinSession* session) {
  if (session == NULL) return;
  HaldrinReaderSessionClosed();
  close(session->folder);
  free(session);
}

/* The harness unloads the library after every scenario; the buffers of the
 * thread that unloads it go with it. */
__attribute__((destructor)) static void ReleaseRecordBuffer(void) {
  free(t_record);
  t_record = NULL;
  t_capacity = 0;
  HaldrinReaderRelease();
}
