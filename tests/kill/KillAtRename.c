/* Loaded into the real benchmark program by a test (LD_PRELOAD): ends the
 * program with SIGKILL at the one moment the test is about, just before a
 * file is renamed into place, which is where the program's atomic writer
 * finishes a save. The rename that kills is the first whose final name ends
 * with $VANTORA_KILL_AT_RENAME and whose new content holds
 * $VANTORA_KILL_AT_RENAME_TEXT, or the save numbered
 * $VANTORA_KILL_AT_SAVE (1 for the first rename of a writer's temporary
 * file, "<name>.tmp.<pid>.<n>"). A rename whose final name ends with
 * $VANTORA_RENAME_FAILS (and whose new content holds
 * $VANTORA_RENAME_FAILS_TEXT, when set) fails as on a full disk (ENOSPC).
 * Every other rename goes through. A removal (unlink, unlinkat, remove) of a
 * name that ends with $VANTORA_KILL_AT_REMOVE is killed just before it; the
 * first $VANTORA_KILL_AT_REMOVE_SKIP such removals (tries included, of a
 * name that is not there) go through.
 * With $VANTORA_KILL_SIGNAL set to a signal's number, that signal is sent
 * instead of SIGKILL, once, and the rename or removal then goes on: a
 * shutdown's request to end that arrives at that very moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* SIGKILL, or once the signal $VANTORA_KILL_SIGNAL names; 0 when that one
 * was sent already. */
static int SignalToSend(void) {
  static int sent = 0;
  const char* chosen = getenv("VANTORA_KILL_SIGNAL");
  if (chosen == NULL || *chosen == '\0') return SIGKILL;
  if (sent) return 0;
  sent = 1;
  return (int)strtol(chosen, NULL, 10);
}

/* Ends the program, or sends it the chosen signal, saying where. */
static void Strike(const char* what, const char* from, const char* to) {
  const int signal = SignalToSend();
  if (signal == 0) return;
  if (signal == SIGKILL)
    fprintf(stderr, "KillAtRename: killed %s %s%s%s\n", what, from, to != NULL ? " to " : "", to != NULL ? to : "");
  else
    fprintf(stderr, "KillAtRename: signal %d %s %s%s%s\n", signal, what, from, to != NULL ? " to " : "",
            to != NULL ? to : "");
  fflush(stderr);
  raise(signal);
}

static int EndsWith(const char* text, const char* end) {
  const size_t length = strlen(text);
  const size_t endLength = strlen(end);
  return length >= endLength && strcmp(text + length - endLength, end) == 0;
}

static int Holds(const char* file, const char* wanted) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  static char buffer[4 * 1024 * 1024];
  size_t used = 0;
  ssize_t got;
  while (used + 1 < sizeof(buffer) && (got = read(fd, buffer + used, sizeof(buffer) - 1 - used)) > 0) used += (size_t)got;
  close(fd);
  buffer[used] = '\0';
  return strstr(buffer, wanted) != NULL;
}

int rename(const char* from, const char* to) {
  static unsigned long saves = 0;
  const char* save = getenv("VANTORA_KILL_AT_SAVE");
  if (strstr(from, ".tmp.") != NULL) ++saves;
  if (save != NULL && *save != '\0' && strstr(from, ".tmp.") != NULL && strtoul(save, NULL, 10) == saves) {
    char what[64];
    snprintf(what, sizeof(what), "at save %lu, before renaming", saves);
    Strike(what, from, to);
  }
  const char* suffix = getenv("VANTORA_KILL_AT_RENAME");
  const char* text = getenv("VANTORA_KILL_AT_RENAME_TEXT");
  if (suffix != NULL && *suffix != '\0' && EndsWith(to, suffix) && (text == NULL || Holds(from, text)))
    Strike("before renaming", from, to);
  const char* failing = getenv("VANTORA_RENAME_FAILS");
  const char* failingText = getenv("VANTORA_RENAME_FAILS_TEXT");
  if (failing != NULL && *failing != '\0' && EndsWith(to, failing) &&
      (failingText == NULL || *failingText == '\0' || Holds(from, failingText))) {
    errno = ENOSPC;
    return -1;
  }
  int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  return real(from, to);
}

static void KillAtRemove(const char* path) {
  const char* suffix = getenv("VANTORA_KILL_AT_REMOVE");
  if (suffix == NULL || *suffix == '\0' || !EndsWith(path, suffix)) return;
  static unsigned long seen = 0;
  const char* skip = getenv("VANTORA_KILL_AT_REMOVE_SKIP");
  if (skip != NULL && *skip != '\0' && seen++ < strtoul(skip, NULL, 10)) return;
  Strike("before removing", path, NULL);
}

int unlink(const char* path) {
  KillAtRemove(path);
  int (*real)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  return real(path);
}

int unlinkat(int folder, const char* path, int flags) {
  KillAtRemove(path);
  int (*real)(int, const char*, int) = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
  return real(folder, path, flags);
}

int remove(const char* path) {
  KillAtRemove(path);
  int (*real)(const char*) = (int (*)(const char*))dlsym(RTLD_NEXT, "remove");
  return real(path);
}
