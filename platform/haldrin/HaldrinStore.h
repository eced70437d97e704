/* The record file behind the exported functions. Internal to Haldrin.so. */
#ifndef HALDRIN_STORE_H
#define HALDRIN_STORE_H

#include <stddef.h>
#include <sys/stat.h>

#include "Haldrin.h"

/* Each returns -1 (and has written one line on stderr) on failure. */
int HaldrinStoreAppend(const char* record);
/* The record file open for reading under a shared lock, so that no record
 * is added or removed until the descriptor is closed; `info` describes it as
 * locked. */
int HaldrinStoreOpenForReading(struct stat* info);

/* The store folder, open and holding a shared session lock; the store was
 * emptied first when no other session held it. Close the descriptor to end
 * the session. */
int HaldrinStoreOpenSession(void);

#endif
