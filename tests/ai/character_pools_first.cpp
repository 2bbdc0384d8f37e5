// The world fixes each class's object pool when it registers its classes, so the characters', the
// weapons' and the buildings' pools must be installed before the first case of this binary registers them (the
// road and navigation cases do, and the cases after them would make plain objects for "npc",
// "projectile", "turret" or "zvk_mover").
#include <gtest/gtest.h>

#include "base/message.h"
#include "characters/human_classes.h"
#include "destruction/destruction_classes.h"
#include "weapons/item.h"
#include "weapons/projectile.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"

namespace {

class character_pools_first : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(human_classes_install()) << thread_scratch_text();
    ASSERT_TRUE(item_class_install() && weapon_class_install() && projectile_class_install() && turret_class_install())
        << thread_scratch_text();
    ASSERT_TRUE(destruction_classes_install()) << thread_scratch_text();
  }
};

::testing::Environment* const CHARACTER_POOLS_FIRST = ::testing::AddGlobalTestEnvironment(new character_pools_first);

}  // namespace
