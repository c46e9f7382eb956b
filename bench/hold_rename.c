// A preload for bench/fault-campaign: stops the whole process (SIGSTOP) just before its Nth
// rename of a file whose name ends with a given mark, so that the campaign can act while the
// rename has not yet happened (and kill the process, or let it go on with SIGCONT).
//
//   VESSIK_HOLD_RENAME_AT=N          which matching rename holds (1 is the first)
//   VESSIK_HOLD_RENAME_FROM=MARK     the end of the source name that counts (".vessik-partial")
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

static atomic_int seen;

static void hold_before(const char* source) {
  const char* at = getenv("VESSIK_HOLD_RENAME_AT");
  const char* mark = getenv("VESSIK_HOLD_RENAME_FROM");
  if (!at || !source) return;
  if (mark && *mark) {
    size_t length = strlen(source), tail = strlen(mark);
    if (length < tail || strcmp(source + length - tail, mark) != 0) return;
  }
  if (atomic_fetch_add(&seen, 1) + 1 == atoi(at)) kill(getpid(), SIGSTOP);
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
