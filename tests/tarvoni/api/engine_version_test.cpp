#include <gtest/gtest.h>

#include "tarvoni/api/engine_version.h"
#include "tarvoni/api/pdf_flat.h"

namespace engine_version_test {

// The version text is published once; the flat entry hands out the same
// text without an engine object.
TEST(EngineVersion, OneVersionTextForEngineAndFlatEntry) {
  EXPECT_STREQ(Tarvoni::EngineVersion(), "4.0.1.3");
  EXPECT_STREQ(Tarvoni::GetTarvoniVersion(), Tarvoni::EngineVersion());
}

}  // namespace engine_version_test
