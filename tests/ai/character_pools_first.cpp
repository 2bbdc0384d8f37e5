// The world fixes each class's object pool when it registers its classes, so the characters' pools
// must be installed before the first case of this binary registers them (the road and navigation
// cases do, and the characters' cases after them would make plain objects for "npc").
#include <gtest/gtest.h>

#include "base/message.h"
#include "characters/human_classes.h"

namespace {

class character_pools_first : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(human_classes_install()) << thread_scratch_text(); }
};

::testing::Environment* const CHARACTER_POOLS_FIRST = ::testing::AddGlobalTestEnvironment(new character_pools_first);

}  // namespace
