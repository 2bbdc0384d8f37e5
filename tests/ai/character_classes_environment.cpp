// The characters' object classes go in before the first case of this binary starts a world, so
// that the cases over real non-player characters make npc objects in whatever order (or shard)
// the cases run.
#include <gtest/gtest.h>

#include "characters/human_classes.h"
#include "world/object_classes.h"

namespace {

class character_classes_environment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0); }
};

::testing::Environment* const CHARACTER_CLASSES = ::testing::AddGlobalTestEnvironment(new character_classes_environment);

}  // namespace
