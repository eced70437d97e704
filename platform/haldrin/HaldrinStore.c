#define _GNU_SOURCE
#include "HaldrinStore.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static const char kRecordsName[] = "records";

static void Complain(const char* what, const char* detail, int error) {
  if (error != 0)
    fprintf(stderr, "Haldrin: %s %s: %s\n", what, detail, strerror(error));
  else
    fprintf(stderr, "Haldrin: %s %s\n", what, detail);
}

/* The folder named by the environment, or 0 with a complaint. */
static int ResolveFolder(char* folder, size_t size) {
  const char* explicitFolder = getenv("HALDRIN_DIR");
  const char* benchmark = getenv("BENCHMARK_DIR");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  int written;
  if (explicitFolder != NULL && explicitFolder[0] != '\0')
    written = snprintf(folder, size, "%s", explicitFolder);
  else if (benchmark != NULL && benchmark[0] != '\0')
    written = snprintf(folder, size, "%s/bin/haldrin", benchmark);
  else if (runtime != NULL && runtime[0] != '\0')
    written = snprintf(folder, size, "%s/haldrin", runtime);
  else {
    Complain("no store folder:", "set HALDRIN_DIR, BENCHMARK_DIR or XDG_RUNTIME_DIR", 0);
    return 0;
  }
  if (written < 0 || (size_t)written >= size) {
    Complain("store folder name too long:", folder, 0);
    return 0;
  }
  /* A relative name would mean another folder for a script that changed
   * its working folder. */
  if (folder[0] != '/') {
    Complain("store folder is not an absolute path:", folder, 0);
    return 0;
  }
  return 1;
}

/* Splits `folder` (absolute) into the folder that holds the store folder
 * (`parent`) and the store folder's own name (`name`), dropping empty and "."
 * parts: however the store folder is spelt ("/a/b/", "/a/./b/."), `name` is
 * its last real part, which is then opened without following a link. False
 * when no such part is left or it is "..", which names no folder of its own. */
static int SplitFolderName(const char* folder, char* parent, char* name, size_t size) {
  size_t length = 0;
  parent[0] = '\0';
  name[0] = '\0';
  const char* part = folder;
  while (*part != '\0') {
    while (*part == '/') ++part;
    const char* end = part;
    while (*end != '\0' && *end != '/') ++end;
    size_t partLength = (size_t)(end - part);
    part = end;
    if (partLength == 0 || (partLength == 1 && end[-1] == '.')) continue;
    /* The part seen before this one joins the parent. */
    if (name[0] != '\0') {
      size_t nameLength = strlen(name);
      if (length + 1 + nameLength >= size) return 0;
      parent[length++] = '/';
      memcpy(parent + length, name, nameLength + 1);
      length += nameLength;
    }
    if (partLength >= size) return 0;
    memcpy(name, end - partLength, partLength);
    name[partLength] = '\0';
  }
  if (length == 0) strcpy(parent, "/");
  return name[0] != '\0' && strcmp(name, "..") != 0;
}

/* The store folder, made when missing, as a descriptor; -1 on failure. The
 * harness may run as root: a folder that is a symbolic link, belongs to
 * someone else or that others may write to (and so swap the record file in)
 * is refused. The folder itself is opened without following a link and
 * checked by its descriptor, whatever way its name is written. */
static int OpenFolder(void) {
  char folder[PATH_MAX];
  char parent[PATH_MAX];
  char name[PATH_MAX];
  if (!ResolveFolder(folder, sizeof folder)) return -1;
  if (!SplitFolderName(folder, parent, name, sizeof parent)) {
    Complain("store folder does not name a folder of its own:", folder, 0);
    return -1;
  }
  int above = open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (above < 0) {
    Complain("cannot open the folder of the store folder", folder, errno);
    return -1;
  }
  if (mkdirat(above, name, 0700) != 0 && errno != EEXIST) {
    Complain("cannot create store folder", folder, errno);
    close(above);
    return -1;
  }
  int fd = openat(above, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int openError = errno;
  close(above);
  if (fd < 0) {
    Complain("cannot open store folder", folder, openError);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
    Complain("store folder belongs to another user:", folder, 0);
    close(fd);
    return -1;
  }
  /* Never loosened or tightened here: HALDRIN_DIR may name a shared folder
   * whose mode is not ours to change. */
  if ((info.st_mode & 022) != 0) {
    Complain("store folder is writable by other users:", folder, 0);
    close(fd);
    return -1;
  }
  return fd;
}

/* The record file below `folder`, made when missing; -1 on failure. */
static int OpenRecords(int folder, int flags) {
  int fd = openat(folder, kRecordsName, flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Complain("cannot open the record file", kRecordsName, errno);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    Complain("the record file is not a regular file:", kRecordsName, 0);
    close(fd);
    return -1;
  }
  return fd;
}

static int OpenStore(int flags) {
  int folder = OpenFolder();
  if (folder < 0) return -1;
  int fd = OpenRecords(folder, flags);
  close(folder);
  return fd;
}

static int Lock(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

/* The record with its line end dropped or blanked and one LF added. */
static char* FormatLine(const char* record, size_t* length) {
  size_t size = strlen(record);
  while (size > 0 && (record[size - 1] == '\r' || record[size - 1] == '\n')) --size;
  if (size == 0) return NULL;
  char* line = malloc(size + 1);
  if (line == NULL) return NULL;
  for (size_t i = 0; i < size; ++i)
    line[i] = (record[i] == '\r' || record[i] == '\n') ? ' ' : record[i];
  line[size] = '\n';
  *length = size + 1;
  return line;
}

int HaldrinStoreAppend(const char* record) {
  size_t length = 0;
  char* line = record != NULL ? FormatLine(record, &length) : NULL;
  if (line == NULL) {
    Complain("refused to append", "an empty record", 0);
    return -1;
  }
  int fd = OpenStore(O_WRONLY | O_APPEND);
  if (fd < 0) {
    free(line);
    return -1;
  }
  int result = -1;
  struct stat before;
  if (Lock(fd, LOCK_EX) != 0 || fstat(fd, &before) != 0) {
    Complain("cannot lock", kRecordsName, errno);
  } else if ((unsigned long long)before.st_size + length > HALDRIN_MAX_RECORDS_BYTES) {
    Complain("refused to append: the store would pass its size limit,", kRecordsName, EFBIG);
  } else {
    ssize_t written;
    do {
      written = write(fd, line, length);
    } while (written < 0 && errno == EINTR);
    if (written == (ssize_t)length) {
      result = 0;
    } else {
      int error = written < 0 ? errno : ENOSPC;
      /* A torn record would fuse with the next one: cut it off again. */
      if (written > 0 && ftruncate(fd, before.st_size) != 0)
        Complain("cannot remove a partly written record from", kRecordsName, errno);
      Complain("cannot append to", kRecordsName, error);
    }
  }
  close(fd); /* releases the lock */
  free(line);
  return result;
}

int HaldrinStoreOpenForReading(struct stat* info) {
  int fd = OpenStore(O_RDONLY);
  if (fd < 0) return -1;
  if (Lock(fd, LOCK_SH) != 0 || fstat(fd, info) != 0) {
    Complain("cannot lock", kRecordsName, errno);
    close(fd);
    return -1;
  }
  /* Appends wait for our shared lock, so the size stays as checked. */
  if ((unsigned long long)info->st_size > HALDRIN_MAX_RECORDS_BYTES) {
    Complain("refused to read: larger than its size limit,", kRecordsName, EFBIG);
    close(fd);
    return -1;
  }
  return fd;
}

int HaldrinStoreOpenSession(void) {
  int folder = OpenFolder();
  if (folder < 0) return -1;
  if (flock(folder, LOCK_EX | LOCK_NB) == 0) {
    int fd = OpenRecords(folder, O_WRONLY);
    int emptied = fd >= 0 && Lock(fd, LOCK_EX) == 0 && ftruncate(fd, 0) == 0;
    if (!emptied) Complain("cannot empty", kRecordsName, errno);
    if (fd >= 0) close(fd);
    if (!emptied) {
      close(folder);
      return -1;
    }
  } else if (errno != EWOULDBLOCK) {
    Complain("cannot lock the store folder for", "a session", errno);
    close(folder);
    return -1;
  }
  if (Lock(folder, LOCK_SH) != 0) {
    Complain("cannot lock the store folder for", "a session", errno);
    close(folder);
    return -1;
  }
  return folder;
}
