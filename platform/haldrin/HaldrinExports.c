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

static int KeyAccepted(const char* key) {
  return key != NULL && strcmp(key, HALDRIN_KEY) == 0;
}

int GetCount(const char* key) {
  if (!KeyAccepted(key)) return -1;
  long count = HaldrinReaderCount();
  if (count < 0) return -1;
  return count > INT_MAX ? INT_MAX : (int)count;
}

const char* GetLog(const char* key, int index) {
  if (!KeyAccepted(key) || index < 0) return "";
  /* A copy: the window may move on at the next GetCount, the answer must
   * not. */
  return HaldrinReaderAnswer(index);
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
  HaldrinReaderRelease();
}
