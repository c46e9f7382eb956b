// A preload for bench/fault-campaign: stops the whole process (SIGSTOP) just before its Nth
// rename of a file whose name ends with (or holds) a given mark, or before its Nth removal of one,
// so that the campaign can act while the call has not yet happened (and kill the process, or let
// it go on with SIGCONT).
//
//   VESSIK_HOLD_RENAME_AT=N          which matching rename holds (1 is the first)
//   VESSIK_HOLD_RENAME_FROM=MARK     the end of the source name that counts (".vessik-partial")
//   VESSIK_HOLD_RENAME_HAS=TEXT      or a text the source name holds ("vessik-manifest.json.tmp-")
//   VESSIK_HOLD_UNLINK_AT=N          which matching removal holds (1 is the first)
//   VESSIK_HOLD_UNLINK_OF=MARK       the end of the removed name that counts
//   VESSIK_HOLD_ALSO_AT, VESSIK_HOLD_ALSO_FROM, VESSIK_HOLD_ALSO_HAS
//                                    a second rename hold with a count of its own, so that one
//                                    process can be held twice (at its first journal save, then
//                                    at its first move)
//
// Built by the campaign itself: cc -shared -fPIC -O2 -o hold_rename.so hold_rename.c -ldl

#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_int renames, also, unlinks;

static int ends_with(const char* name, const char* mark) {
  size_t length = strlen(name), tail = strlen(mark);
  return length >= tail && strcmp(name + length - tail, mark) == 0;
}

static void hold_at(atomic_int* seen, const char* at, const char* name, const char* end,
                    const char* has) {
  if (!at || !name) return;
  if (end && *end && !ends_with(name, end)) return;
  if (has && *has && !strstr(name, has)) return;
  // raise(), not kill(getpid()): a signal sent to the process may be taken by another thread,
  // and this one would make its call before the stop reached it.
  if (atomic_fetch_add(seen, 1) + 1 == atoi(at)) raise(SIGSTOP);
}

static void hold_before(const char* source) {
  hold_at(&renames, getenv("VESSIK_HOLD_RENAME_AT"), source, getenv("VESSIK_HOLD_RENAME_FROM"),
          getenv("VESSIK_HOLD_RENAME_HAS"));
  hold_at(&also, getenv("VESSIK_HOLD_ALSO_AT"), source, getenv("VESSIK_HOLD_ALSO_FROM"),
          getenv("VESSIK_HOLD_ALSO_HAS"));
}

static void hold_before_unlink(const char* path) {
  const char* mark = getenv("VESSIK_HOLD_UNLINK_OF");
  // Without a mark no removal counts: every removal would be too many to mean anything.
  if (mark && *mark) hold_at(&unlinks, getenv("VESSIK_HOLD_UNLINK_AT"), path, mark, NULL);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags) {
  static int (*next)(int, const char*, int, const char*, unsigned int);
  if (!next)
    next = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  hold_before(oldpath);
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static int (*next)(int, const char*, int, const char*);
  if (!next) next = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
  hold_before(oldpath);
  return next(olddirfd, oldpath, newdirfd, newpath);
}

int rename(const char* oldpath, const char* newpath) {
  static int (*next)(const char*, const char*);
  if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  hold_before(oldpath);
  return next(oldpath, newpath);
}

int unlinkat(int dirfd, const char* path, int flags) {
  static int (*next)(int, const char*, int);
  if (!next) next = (int (*)(int, const char*, int))dlsym(RTLD_NEXT, "unlinkat");
  hold_before_unlink(path);
  return next(dirfd, path, flags);
}

int unlink(const char* path) {
  static int (*next)(const char*);
  if (!next) next = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
  hold_before_unlink(path);
  return next(path);
}

int remove(const char* path) {
  static int (*next)(const char*);
  if (!next) next = (int (*)(const char*))dlsym(RTLD_NEXT, "remove");
  hold_before_unlink(path);
  return next(path);
}
