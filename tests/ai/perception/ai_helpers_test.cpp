// The AI helper library: the attitude rules, the attack-slot table under a driven clock, the guard
// position of a kind-1 squad and the guard spots it may take, a guard node's claim, and the weapon
// and random helpers.
#include "ai/perception/ai_helpers.h"

#include <gtest/gtest.h>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "app/match_state.h"
#include "base/clock.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/human_classes.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/squad.h"
#include "world/object_classes.h"

namespace {

void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

class ai_helpers_test : public world_test {
 protected:
  void SetUp() override {
    // The characters' pools go in before the first world start-up of this program, so the tests
    // after these still make real npc objects.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    world_test::SetUp();
    game_clock_reset();
    ai_attack_slots_clear();
    team_attitudes_reset();
    zone_ = zone("terr_07_07");
    player_ = probe({0, 0, 0}, zone_);
    ASSERT_NE(player_, nullptr) << message();
    local_player_set_handle(player_->handle);
    for (int i = 0; i < 3; ++i) {
      npc& n = npcs_[i];
      n.type = OBJECT_TYPE_HUMAN;
      n.subtype = OBJECT_SUBTYPE_NPC;
      n.handle = 0x7401 + i;
      n.team = 1;
      n.position = {0.0f, 0.0f, 10.0f * static_cast<float>(i + 1)};
      npc_ai_info_reset_fields(&infos_[i]);
      infos_[i].owner = &n;
      n.ai_info = &infos_[i];
    }
  }
  void TearDown() override {
    for (npc& n : npcs_) n.ai_info = nullptr;
    local_player_set_handle(OBJECT_HANDLE_NONE);
    ai_attack_slots_clear();
    ai_tweaks_get().max_npcs_attacking_player_green = 0;
    g_multi_match.network_mode = 0;
    world_test::TearDown();
  }

  bool ask(int i) { return ai_request_attack_slot(&npcs_[i]); }
  // A squad object of the loaded definition at the point; null when it cannot be made.
  object_squad* squad_at(const char* definition, vector3 at) {
    prop_block block;
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const int32_t index = squad_definition_index_of(definition);
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    return squad_from_object(object_create(w_, class_id("object_squad"), &block, zone_, OBJECT_HANDLE_NONE));
  }

  world_zone* zone_ = nullptr;
  probe_object* player_ = nullptr;
  npc npcs_[3];
  npc_ai_info infos_[3];
};

TEST_F(ai_helpers_test, two_slots_go_to_the_best_scores_and_the_third_waits_for_an_expiry) {
  ai_tweaks_get().max_npcs_attacking_player_green = 2;
  ai_attack_slots_new_frame();
  EXPECT_TRUE(ask(0));
  EXPECT_TRUE(ask(1));
  EXPECT_FALSE(ask(2)) << "third by distance";
  EXPECT_EQ(ai_attack_slot_capacity(), 2);
  EXPECT_FALSE(ask(2)) << "already scored this frame: the same answer";
  // Every entry is a holder the next frame; the nearest two keep their places.
  ai_attack_slots_new_frame();
  EXPECT_FALSE(ask(2));
  EXPECT_TRUE(ask(0));
  EXPECT_TRUE(ask(1));
  // The two stop asking: their entries expire 5000 ms after their last ask.
  advance_ms(4999);
  ai_attack_slots_new_frame();
  EXPECT_FALSE(ask(2));
  advance_ms(1);
  ai_attack_slots_new_frame();
  EXPECT_TRUE(ask(2));
  EXPECT_EQ(ai_attack_slot_count(), 1);
}

TEST_F(ai_helpers_test, a_human_with_itself_is_allied_and_teams_follow_rule_b) {
  human* h = &npcs_[0];
  EXPECT_TRUE(objects_are_allied(h, h));
  EXPECT_TRUE(objects_are_friendly(h, h));
  EXPECT_FALSE(objects_are_hostile(h, h));
  EXPECT_FALSE(objects_are_unfriendly(h, h));
  const struct {
    int a, b;
    bool allied, friendly, unfriendly;
  } cases[] = {
      {0, 0, true, true, false},  {0, 1, false, false, true},   {0, 2, false, true, false},
      {1, 2, false, false, true}, {-1, 1, false, false, false}, {4, 0, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(teams_are_allied(c.a, c.b), c.allied) << c.a << " " << c.b;
    EXPECT_EQ(teams_are_friendly(c.a, c.b), c.friendly) << c.a << " " << c.b;
    EXPECT_EQ(teams_are_unfriendly(c.a, c.b), c.unfriendly) << c.a << " " << c.b;
  }
  // A multiplayer match without teams: every team pair is hostile.
  g_multi_match.network_mode = 1;
  EXPECT_TRUE(teams_are_unfriendly(0, 0));
  EXPECT_FALSE(teams_are_friendly(0, 0));
  EXPECT_FALSE(teams_are_allied(2, 2));
  EXPECT_TRUE(human_team_attitude_is_unfriendly(h, 1));
}

TEST_F(ai_helpers_test, guard_position_of_a_defending_squad) {
  squad_tables_clear();
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>guards</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  probe_object* guarded = probe({50, 0, 0}, zone_);
  ASSERT_NE(guarded, nullptr);
  object_squad* s = squad_at("guards", {40, 0, 0});
  ASSERT_NE(s, nullptr) << thread_scratch_text();
  orders_info o;
  o.kind = ORDERS_KIND_DEFEND;
  o.team = 0;
  o.target = guarded->handle;
  o.position = guarded->position;
  s->orders = orders_create(o);
  ASSERT_NE(s->orders, -1);
  npc_ai_info* info = &infos_[0];
  info->squad = s->handle;
  const struct {
    const char* name;
    vector3 guard;
    bool has;
  } cases[] = {
      {"no guard position", {0, 0, 0}, false},
      {"beside the guarded object", {55, 0, 0}, true},
      {"far from it", {80, 0, 0}, false},
  };
  for (const auto& c : cases) {
    ai_set_guard_position(info, c.guard);
    EXPECT_EQ(ai_has_guard_position(info), c.has) << c.name;
  }
  EXPECT_EQ(ai_guard_facing_index(info), AI_GUARD_FACING_KEEP);
  EXPECT_EQ(ai_guard_time_at_post(info), -1) << "no guard node";
  // The guard spots a defender may take lie on the ground it holds; one of no squad takes any.
  const struct {
    const char* name;
    const npc_ai_info* who;
    vector3 spot;
    bool allowed;
  } spots[] = {
      {"a node beside the guarded object", info, {55, 0, 0}, true},
      {"a node 30 m from it", info, {80, 0, 0}, false},
      {"any node, without a squad", &infos_[1], {80, 0, 0}, true},
  };
  for (const auto& c : spots) EXPECT_EQ(ai_guard_spot_allowed(c.who, c.spot), c.allowed) << c.name;
  orders_free_by_id(s->orders);
  squad_tables_clear();
}

// The reinforcement spot: taken at the squad's anchor once the NPC's target is a first contact,
// kept while the orders move less than 40 m from it, dropped after that.
TEST_F(ai_helpers_test, the_reinforcement_spot_is_taken_at_the_anchor_with_contact_and_kept_within_40_m) {
  squad_tables_clear();
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>help</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "</Table></root>");
  ASSERT_NE(t, nullptr);
  squad_definitions_load_from(t);
  xtbl_close(t);
  object_squad* s = squad_at("help", {0, 0, 200});
  ASSERT_NE(s, nullptr) << thread_scratch_text();
  orders_info o;
  o.kind = ORDERS_KIND_ATTACK;
  o.team = 1;
  o.position = {0, 0, 100};
  s->orders = orders_create(o);
  ASSERT_NE(s->orders, -1);
  npc& n = npcs_[0];
  npc_ai_info* info = &infos_[0];
  info->squad = s->handle;
  info->awareness.npc = &n;
  ai_awareness_pool_init();
  // The player is a first contact; another target of the NPC's is none.
  ASSERT_NE(ai_awareness_new_entry(&info->awareness, player_->handle, AI_AW_FIRST_CONTACT, PROBE_TYPE,
                                   player_->position, 1.0f, 0),
            nullptr);
  // Without a leader the anchor reaches 20 m round the orders' position, 30 m with the margin.
  const struct {
    const char* what;
    vector3 npc, orders;
    bool contact, valid;
    float spot_z;
  } steps[] = {
      {"35 m off, in contact", {0, 0, 135}, {0, 0, 100}, true, false, 0},
      {"25 m off, its target no contact", {0, 0, 125}, {0, 0, 100}, false, false, 0},
      {"25 m off, in contact: the spot is taken", {0, 0, 125}, {0, 0, 100}, true, true, 100},
      {"the orders move 39 m: kept, even out of contact", {0, 0, 125}, {0, 0, 139}, false, true, 100},
      {"the orders move 41 m: dropped", {0, 0, 125}, {0, 0, 141}, false, false, 0},
  };
  for (const auto& c : steps) {
    n.position = c.npc;
    n.status.target = c.contact ? player_->handle : 0x7777;
    orders_set_position(orders_from_id(s->orders), c.orders);
    EXPECT_EQ(ai_reinforcement_spot_valid(info), c.valid) << c.what;
    EXPECT_EQ(info->reinforcement_spot.z, c.spot_z) << c.what;
  }
  EXPECT_FALSE(ai_reinforcement_spot_valid(&infos_[1])) << "no squad, no orders";
  ai_awareness_remove_handle(&info->awareness, AI_AW_FIRST_CONTACT, player_->handle);
  orders_free_by_id(s->orders);
  squad_tables_clear();
}

TEST_F(ai_helpers_test, a_guard_node_claim_answers_true_only_at_post_and_facing_its_way) {
  // Two NPCs of the world (the node asks the world who claims it), each with its AI record.
  const vector3 post{5, 0, 5};
  const object* made_guard = create("npc", post, zone_);
  const object* made_other = create("npc", post + vector3{3, 0, 0}, zone_);
  ASSERT_TRUE(made_guard && made_other) << thread_scratch_text();
  npc* guard = npc_from_handle(made_guard->handle);
  npc* other = npc_from_handle(made_other->handle);
  ASSERT_TRUE(guard && other);
  npc_ai_info guard_info, other_info;
  npc_ai_info_reset_fields(&other_info);
  other_info.owner = other;
  // A node at the post looking along +z; its arc is wide, so step 0 (straight on) is the facing a
  // first claim keeps.
  const auto make_node = [&] {
    prop_block block;
    prop_block_set_transform(&block, pk_op, post, matrix33());
    const float arc = 90.0f;
    prop_block_set_value(&block, pk_angle_left.hash, &arc, 4);
    prop_block_set_value(&block, pk_angle_right.hash, &arc, 4);
    return guard_node_from_object(object_create(w_, class_id("object_guard_node"), &block, zone_, OBJECT_HANDLE_NONE));
  };
  const struct {
    const char* name;
    vector3 offset;
    float turn_degrees;
    bool at_post, claimed;
  } cases[] = {
      {"on the node facing its way", {0, 0, 0}, 0.0f, true, true},
      {"0.9 m aside and 1.4 m up", {0.9f, 1.4f, 0}, 0.0f, true, true},
      {"1.1 m aside", {0, 0, 1.1f}, 0.0f, false, false},
      {"1.5 m up", {0, 1.5f, 0}, 0.0f, false, false},
      {"turned 25 degrees", {0, 0, 0}, 25.0f, true, true},
      {"turned 35 degrees", {0, 0, 0}, 35.0f, true, false},
  };
  for (const auto& c : cases) {
    guard_node* node = make_node();
    ASSERT_NE(node, nullptr) << thread_scratch_text();
    npc_ai_info_reset_fields(&guard_info);
    guard_info.owner = guard;
    guard->position = post + c.offset;
    guard->orientation = matrix33_make_euler(0.0f, 0.0f, c.turn_degrees * 0.01745329f);
    EXPECT_EQ(ai_claim_guard_node(node, &guard_info, AI_GUARD_FACING_KEEP), c.claimed) << c.name;
    // Claimed or not, the node is held for the NPC and is its guard position.
    EXPECT_EQ(node->holder, guard->handle) << c.name;
    EXPECT_EQ(ai_current_guard_node(&guard_info), node) << c.name;
    EXPECT_EQ(ai_at_guard_post(&guard_info), c.at_post) << c.name;
  }
  // A node another NPC holds is refused and the asker gets no claim.
  guard_node* held = make_node();
  ASSERT_NE(held, nullptr);
  guard->position = post;
  guard->orientation = matrix33();
  npc_ai_info_reset_fields(&guard_info);
  guard_info.owner = guard;
  ASSERT_TRUE(ai_claim_guard_node(held, &guard_info, AI_GUARD_FACING_KEEP));
  EXPECT_FALSE(ai_claim_guard_node(held, &other_info, AI_GUARD_FACING_KEEP));
  EXPECT_EQ(other_info.guard_node, OBJECT_HANDLE_NONE);
  EXPECT_EQ(held->holder, guard->handle);
  EXPECT_FALSE(ai_claim_guard_node(nullptr, &other_info, AI_GUARD_FACING_KEEP));
}

TEST(ai_helpers, weapon_categories_and_random_percent) {
  weapon_info info;
  for (int a : {0, 1, 4, 5, 6, 7}) {
    info.ammo_type = a;
    EXPECT_TRUE(weapon_info_ammo_is_attack_type(&info)) << a;
  }
  for (int a : {2, 3}) {
    info.ammo_type = a;
    EXPECT_FALSE(weapon_info_ammo_is_attack_type(&info)) << a;
  }
  EXPECT_FALSE(weapon_info_ammo_is_attack_type(nullptr));
  random_seed(3);
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(random_percent(100));
    EXPECT_FALSE(random_percent(-1));
  }
  EXPECT_TRUE(float_nearly_equal(1.0f, 1.05f, 0.1f));
  EXPECT_FALSE(float_nearly_equal(1.0f, 1.1f, 0.1f));
}

}  // namespace
