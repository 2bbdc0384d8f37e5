// The characters' pick-up scan in a player's update: every candidate item is tested, an item out
// of reach loses its touched mark, an item in reach is touched, and the nearest item whose touch
// asked for the button becomes the player's prompted pick-up. The items' own touches are stood in
// by the hooks: reach is 2 m and items right of the player ask for the button.
#include <gtest/gtest.h>

#include <set>

#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/player.h"
#include "characters/player_pickups.h"
#include "tests/world/world_fixture.h"
#include "world/object_classes.h"

namespace {

std::set<object_handle> g_touched, g_untouched;
object_handle g_refused = OBJECT_HANDLE_NONE;

class player_pickups_test : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    world_test::SetUp();
    g_touched.clear();
    g_untouched.clear();
    g_refused = OBJECT_HANDLE_NONE;
    player_pickup_hooks& h = player_pickup_hooks_get();
    h.candidate = [](object* o) { return o->type == 1 && o->handle != g_refused; };
    h.touch_test = [](object* c, object* o) { return vector3_distance(c->position, o->position) <= 2.0f; };
    h.touch = [](object*, object* o) {
      g_touched.insert(o->handle);
      return o->position.x > 0.0f;
    };
    h.untouched = [](object* o) { g_untouched.insert(o->handle); };
    p_.handle = 0x7002;
    p_.position = {};
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    player_pickup_hooks_reset();
    world_test::TearDown();
  }
  object_handle item_at(vector3 at) {
    object* o = create("item", at, zone_);
    EXPECT_NE(o, nullptr) << message();
    return o ? o->handle : OBJECT_HANDLE_NONE;
  }

  player p_;
  world_zone* zone_ = nullptr;
};

TEST_F(player_pickups_test, items_in_reach_are_touched_the_rest_unmarked_and_the_nearest_asking_one_prompts) {
  const object_handle near_asking = item_at({1.0f, 0.0f, 0.0f});
  const object_handle far_asking = item_at({1.5f, 0.0f, 1.0f});
  const object_handle silent = item_at({-0.5f, 0.0f, 0.0f});
  const object_handle out_of_reach = item_at({5.0f, 0.0f, 0.0f});
  g_refused = item_at({0.2f, 0.0f, 0.0f});  // owned or hidden: not a candidate
  EXPECT_EQ(player_pickup_scan(&p_), 3);
  EXPECT_EQ(g_touched, (std::set<object_handle>{near_asking, far_asking, silent}));
  EXPECT_EQ(g_untouched, std::set<object_handle>{out_of_reach});
  EXPECT_EQ(player_pickup_prompt(&p_), near_asking);

  // Nothing asks once the player stands on the left: the prompt of the last frame goes.
  p_.position = {-2.0f, 0.0f, 0.0f};
  g_touched.clear();
  EXPECT_EQ(player_pickup_scan(&p_), 1);
  EXPECT_EQ(g_touched, std::set<object_handle>{silent});
  EXPECT_EQ(player_pickup_prompt(&p_), OBJECT_HANDLE_NONE);
}

}  // namespace
