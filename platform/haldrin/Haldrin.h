/* The logging library that workload scripts record their measurements and
 * errors into, and that the harness reads back.
 *
 * Records are lines of narrow text whose fields are separated by commas.
 * They are kept in one file, "records", in the store folder:
 *   $HALDRIN_DIR when set and not empty,
 *   else $BENCHMARK_DIR/bin/haldrin,
 *   else $XDG_RUNTIME_DIR/haldrin.
 * The folder must be an absolute path; it is created with mode 0700 (its
 * parent must exist), must belong to the effective user, must not be
 * writable by others and must not be a symbolic link. Scripts inherit the harness's environment, so both sides
 * find the same folder.
 *
 * Every function is safe to call from several threads and from several
 * processes at once: a record is appended with one write under an exclusive
 * lock, and readers see only complete records. */
#ifndef HALDRIN_H
#define HALDRIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define HALDRIN_EXPORT __attribute__((visibility("default")))

/* The most the record file may hold: far more than any scenario records,
 * a few records of tens of megabytes included (the reader keeps only a
 * window of the file in memory). An append that would pass it is refused,
 * and a larger file (written by something else) is refused before it is
 * read. */
#define HALDRIN_MAX_RECORDS_BYTES (256u * 1024u * 1024u)

/* The number of records in the store, or -1 when `key` is not the
 * library's key or the store cannot be opened (a line on stderr says why). */
HALDRIN_EXPORT int GetCount(const char* key);

/* The record at `index` (0 to GetCount - 1) without its line end. The text
 * belongs to the library and stays valid until the calling thread's next
 * GetLog. A refused key, an index out of range or an unreadable store gives
 * "", never NULL. */
HALDRIN_EXPORT const char* GetLog(const char* key, int index);

/* Appends one record. A trailing CR or LF is dropped, one inside the record
 * becomes a blank. Returns 0, or -1 with a line on stderr when the record is
 * empty or the store cannot be written; a failed append leaves no part of the
 * record behind. Needs no key: scripts only write. */
HALDRIN_EXPORT int HaldrinAppend(const char* record);

/* A scenario run's hold on the store. The first session opened on a store
 * while no other is open empties it, so a scenario never sees the records
 * of the one before; a session opened while another is open (in this
 * process or another) joins it and empties nothing. The session ends with
 * HaldrinCloseSession or with the process. */
typedef struct HaldrinSession HaldrinSession;

/* NULL when `key` is refused or the store cannot be opened. */
HALDRIN_EXPORT HaldrinSession* HaldrinOpenSession(const char* key);
/* Accepts NULL. */
HALDRIN_EXPORT void HaldrinCloseSession(HaldrinSession* session);

#ifdef __cplusplus
}
#endif

#endif
