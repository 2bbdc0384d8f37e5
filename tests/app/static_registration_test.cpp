#include <gtest/gtest.h>

#include "app/tweak.h"

namespace {

// tests/link_probe holds a registration in a file with no referenced symbol, in a static
// library linked the way the game's libraries are.
TEST(static_registration, a_file_with_nothing_referenced_still_registers) {
  EXPECT_GE(tweak_find("Link_probe_registered"), 0);
}

}  // namespace
