// The weapon's own animation: its fire and reload actions on its controller, in their groups and
// at the rate asked; nothing without a controller or when the set lacks the action.
#include <gtest/gtest.h>

#include "characters/anim/anim_controller.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "weapons/weapon.h"

namespace {

using weapon_actions_test = anim_controller_test;

// The paths must match those in weapon_groups, which refers to the clips by name.
const std::vector<controller_clip> CLIPS = {{"w\\idle.anim", 60}, {"w\\fire.anim", 30}, {"w\\reload.anim", 90}};

// Without reload the set lacks the action although the reload clip is still loaded, so a refusal
// comes from the set and not from a missing animation.
std::string weapon_groups(bool with_reload) {
  std::string actions = set_id("Action", "stand fire", "w\\fire.anim");
  if (with_reload) actions += set_id("Action", "reload", "w\\reload.anim");
  return default_group(set_id("State", "stand", "w\\idle.anim"), actions);
}

// The two actions use different groups and rates, so a mixed-up group or a dropped rate shows.
TEST_F(weapon_actions_test, fire_and_reload_play_in_their_groups_at_the_rate_asked) {
  load(CLIPS, weapon_groups(true));
  const struct {
    int action;
    float rate;
    int group;
    const char* clip;
  } cases[] = {{WEAPON_ACTION_FIRE, 1.0f, WEAPON_GROUP_FIRE, "w\\fire.anim"},
               {WEAPON_ACTION_RELOAD, 1.5f, WEAPON_GROUP_RELOAD, "w\\reload.anim"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(weapon_controller_play(c_, c.action, c.rate)) << thread_scratch_text();
    // The controller runs one frame before its groups are asked what they play.
    frame();
    EXPECT_EQ(anim_controller_get_action(c.group, c_), c.action);
    const int play = anim_controller_get_play(c.action, c_);
    // A negative play means there is none, and it must not go on to the player as an index.
    ASSERT_GE(play, 0);
    EXPECT_FLOAT_EQ(anim_player_get_speed(player_, play), c.rate);
    EXPECT_NE(entry(lib(c.clip)), nullptr);
  }
}

TEST_F(weapon_actions_test, no_controller_or_an_action_the_set_lacks_plays_nothing) {
  load(CLIPS, weapon_groups(false));
  EXPECT_FALSE(weapon_controller_play(nullptr, WEAPON_ACTION_FIRE, 1.0f));
  EXPECT_FALSE(weapon_controller_play(c_, WEAPON_ACTION_RELOAD, 1.0f));
  // A frame is run first, so a request that was refused but still queued would show up in the
  // group.
  frame();
  EXPECT_EQ(anim_controller_get_action(WEAPON_GROUP_RELOAD, c_), -1);
}

}  // namespace
