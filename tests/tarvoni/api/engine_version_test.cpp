#include <gtest/gtest.h>

#include <cstring>

#include "tarvoni/api/engine_version.h"

TEST(EngineVersion, MatchesPublishedVersionString) {
  EXPECT_STREQ(Tarvoni::EngineVersion(), "4.0.1.3");
}
