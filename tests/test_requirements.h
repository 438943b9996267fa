#pragma once
// What tests need from outside the source tree, and how its absence is
// reported.
//
// The corpus of outside test files lies beside the source tree
// (TARVONI_CORPUS_DIR) and may be missing from a developer's partial
// checkout: corpus tests skip there. Builds configured with
// TARVONI_REQUIRE_CORPUS=ON, as continuous integration is, fail instead,
// so that a run without the corpus cannot pass without checking.
//
// Fonts, data packages and tools that scripts/install-deps installs are no
// reason to skip: a test that finds one missing or failing fails.

#include <gtest/gtest.h>

#ifndef TARVONI_REQUIRE_CORPUS
#define TARVONI_REQUIRE_CORPUS 0
#endif

// Leaves the test when `present` (a check of corpus files) is false: a
// failure where the corpus is required, a skip otherwise. Usable in test
// bodies, fixtures' SetUp and helpers returning void.
#define NEED_CORPUS(present)                                                              \
  do {                                                                                    \
    if (!(present)) {                                                                     \
      if (TARVONI_REQUIRE_CORPUS)                                                         \
        GTEST_FAIL() << "corpus files missing below " TARVONI_CORPUS_DIR " (" #present ")" \
                     << "; this build requires the corpus (TARVONI_REQUIRE_CORPUS)";     \
      GTEST_SKIP() << "corpus files missing below " TARVONI_CORPUS_DIR;                  \
    }                                                                                     \
  } while (0)

// Stops the test with a failure when `present` is false: `package`, which
// scripts/install-deps installs, is missing or did not work.
#define ASSERT_INSTALLED(present, package) \
  ASSERT_TRUE(present) << package " is missing or failed (" #present "); scripts/install-deps installs it. "
