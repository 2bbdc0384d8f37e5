// Bomb tags as a script of events: three tags found in turn with their messages, the bomb spot
// enabled, the bomb left alone on foot and taken by a car within 5 m, refused by an armed car,
// and the carried bomb's spot saved as not collected.
#include <gtest/gtest.h>

#include <string>

#include "tests/weapons/item_rows.h"
#include "tests/world/level_objects/activity_fixture.h"
#include "world/level_objects/bomb_tag_node.h"

namespace {

constexpr object_handle PLAYER = 0x00450001u;
constexpr object_handle CAR = 0x00450002u;

activity_player_view g_view;
int32_t g_car_armed = 0;

bool view(activity_player_view* out) {
  *out = g_view;
  return true;
}
bool pick_up(object_handle player, object_handle bomb) { return bftp_node_on_bomb_picked_up(player, bomb); }
int32_t armed(object_handle) { return g_car_armed; }
void arm(object_handle) { g_car_armed = 1; }

class bomb_tag_test : public activity_world {
 protected:
  void SetUp() override {
    activity_world::SetUp();
    ASSERT_TRUE(item_rows_load({BFTP_BOMB_ITEM}));
    activity_hooks& hooks = activity_hooks_get();
    hooks.local_player = view;
    hooks.item_pick_up = pick_up;
    hooks.car_bomb_armed = armed;
    hooks.car_arm = arm;
    local_player_set_handle(PLAYER);
    g_view = activity_player_view{};
    g_view.player = PLAYER;
    g_view.position = centre_ + vector3{0, 0, -50};
    g_car_armed = 0;
    bftp_set_armed_pair(-1);
    for (int i = 0; i < 3; ++i) tags_[i] = node(true, {10.0f * static_cast<float>(i), 0, 0});
    spot_ = node(false, {0, 0, 30});
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    activity_world::TearDown();
  }
  object_bftp_node* node(bool tag, const vector3& p) {
    prop_block block;
    at(&block, p);
    flag(&block, pk_tag_node, tag);
    number(&block, pk_pair_number, 4);
    object_bftp_node* n = bftp_node_from_object(make("object_bftp_node", &block));
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    if (n) n->flags_b |= OBJECT_B_STREAMED_IN;
    return n;
  }
  void walk_to(const vector3& p) {
    g_view.position = p;
    bftp_nodes_update();
  }
  std::string message(int i) const { return activity_hooks_record_get().messages[i]; }
  // The three tags found on foot: the spot is enabled with its bomb.
  void find_all() {
    for (object_bftp_node* t : tags_) walk_to(t->position + vector3{1.0f, 0, 0.5f});
  }

  object_bftp_node* tags_[3] = {};
  object_bftp_node* spot_ = nullptr;
};

TEST_F(bomb_tag_test, three_tags_found_count_down_and_enable_their_pairs_bomb) {
  walk_to(tags_[0]->position + vector3{1.6f, 0, 0});  // just out of reach
  EXPECT_EQ(bftp_node_count_found_tags(), 0);
  find_all();
  const activity_hooks_record& r = activity_hooks_record_get();
  ASSERT_EQ(r.message_count, 3);
  EXPECT_EQ(message(0), "HM_BFTP_TAGS_FOUND 2");
  EXPECT_EQ(message(1), "HM_BFTP_TAG_FOUND");
  EXPECT_EQ(message(2), "HM_BFTP_SPAWN_BOMB");
  EXPECT_STREQ(r.tool_tips[2], "MOAB_Located");
  EXPECT_EQ(r.handbook_requests, 3);
  EXPECT_EQ(spot_->flags, BFTP_ENABLED_BOMB);
  EXPECT_NE(object_from_handle(spot_->bomb), nullptr);
  EXPECT_EQ(r.map_icons_added, 1);
}

TEST_F(bomb_tag_test, the_bomb_is_left_on_foot_taken_by_a_car_within_5_m_and_refused_by_an_armed_car) {
  find_all();
  const object_handle bomb = spot_->bomb;
  walk_to(spot_->position);  // on foot over the bomb: nothing
  EXPECT_EQ(spot_->bomb, bomb);
  g_view.car = CAR;
  g_view.car_position = spot_->position + vector3{0, 0, 5.5f};
  bftp_nodes_update();  // too far for the car
  EXPECT_EQ(g_car_armed, 0);

  g_car_armed = 1;  // a car already carrying a bomb
  g_view.car_position = spot_->position + vector3{0, 0, 4.5f};
  bftp_nodes_update();
  EXPECT_EQ(message(activity_hooks_record_get().message_count - 1), "HM_BFTP_CAR_ALREADY_ARMED");
  EXPECT_EQ(spot_->bomb, bomb);
  EXPECT_EQ(spot_->flags & BFTP_COLLECTED, 0);

  g_car_armed = 0;
  bftp_nodes_update();
  EXPECT_EQ(g_car_armed, 1);
  EXPECT_EQ(bftp_armed_pair(), 4);
  EXPECT_EQ(spot_->flags & BFTP_COLLECTED, BFTP_COLLECTED);
  EXPECT_EQ(spot_->bomb, OBJECT_HANDLE_NONE);
  EXPECT_STREQ(activity_hooks_record_get().tool_tips[activity_hooks_record_get().tool_tip_count - 1], "Blast");

  // Saved while the bomb is carried, the spot is written as not collected.
  prop_block saved;
  ASSERT_TRUE(spot_->serialize_prop_block(&saved, false));
  bool collected = true;
  ASSERT_TRUE(prop_block_get_value(pk_collected.hash, &saved, &collected, 1));
  EXPECT_FALSE(collected);
  prop_block tag_saved;
  ASSERT_TRUE(tags_[0]->serialize_prop_block(&tag_saved, false));
  ASSERT_TRUE(prop_block_get_value(pk_collected.hash, &tag_saved, &collected, 1));
  EXPECT_TRUE(collected);
}

TEST_F(bomb_tag_test, without_a_car_the_bomb_asks_for_one_and_stays) {
  find_all();
  EXPECT_FALSE(bftp_node_on_bomb_picked_up(PLAYER, spot_->bomb));
  EXPECT_EQ(message(activity_hooks_record_get().message_count - 1), "HM_BFTP_GET_A_CAR");
  EXPECT_NE(spot_->bomb, OBJECT_HANDLE_NONE);
  EXPECT_FALSE(bftp_node_on_bomb_picked_up(0x00460001u, spot_->bomb));  // not the local player
}

}  // namespace
