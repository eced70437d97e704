/* Reading records back, for GetCount and GetLog. Internal to Haldrin.so.
 *
 * Each thread keeps a window over the record file: complete lines read in
 * one go, at most kHaldrinWindowBytes (or twice the longest record when that
 * is larger). Reading every record in order reads the file about once, not
 * once per record. While this process holds a session, nobody can empty the
 * store, so records already in the window are answered without touching the
 * file; without one, the window serves only while the file is unchanged. */
#ifndef HALDRIN_READER_H
#define HALDRIN_READER_H

#include <stddef.h>

enum { kHaldrinWindowBytes = 16 << 20 };

/* The number of complete records, or -1 (with a line on stderr). */
long HaldrinReaderCount(void);

/* Points `start` at record `index` inside the window, `length` without its
 * line end; valid until this thread's next reader call. 1 when found, 0 when
 * there is no such record, -1 on failure. */
int HaldrinReaderRecord(long index, const char** start, size_t* length);

/* Record `index` as a text of its own that stays valid until this thread's
 * next call here; "" when there is none or on failure. */
const char* HaldrinReaderAnswer(long index);

/* Sessions opened and closed in this process. */
void HaldrinReaderSessionOpened(void);
void HaldrinReaderSessionClosed(void);

/* Frees the calling thread's window and answer. */
void HaldrinReaderRelease(void);

#endif
