/* The record file behind the exported functions. Internal to Haldrin.so. */
#ifndef HALDRIN_STORE_H
#define HALDRIN_STORE_H

#include <stddef.h>

#include "Haldrin.h"

/* Complete records as read at one moment: `data` holds `length` bytes that
 * end with the last LF of the file (an unfinished last line is left out). */
typedef struct {
  char* data;
  size_t length;
} HaldrinSnapshot;

/* Each returns -1 (and has written one line on stderr) on failure. */
int HaldrinStoreAppend(const char* record);
int HaldrinStoreRead(HaldrinSnapshot* snapshot);
void HaldrinSnapshotRelease(HaldrinSnapshot* snapshot);

/* The store folder, open and holding a shared session lock; the store was
 * emptied first when no other session held it. Close the descriptor to end
 * the session. */
int HaldrinStoreOpenSession(void);

#endif
