#pragma once
// The cases of this folder cannot run under the sanitizers: they take every file handle the
// process may open, and the sanitizers check memory through a pipe of their own, which a process
// with no handle left cannot open (they then report caught errors as bad objects). The folder's
// program is built only without them, also in the test build that leaves the engine's other
// cases to the sanitizer build (tests/CMakeLists.txt). A case that skips under the sanitizers
// belongs here, or it runs nowhere.

#include <gtest/gtest.h>

// For a build given the sanitizers by hand (through its compiler flags).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESSIK_SKIP_UNDER_SANITIZERS() \
  GTEST_SKIP() << "needs file handles the sanitizers' own checks take"
#else
#define VESSIK_SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif
