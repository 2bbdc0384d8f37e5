// The AI's shared checks: melee reach up close, the engagement range, counted corpses, ignoring
// the player, and the small ring and angle helpers.
#include "ai/perception/ai_checks.h"

#include <gtest/gtest.h>

#include <numbers>

#include "ai/perception/ai_helpers.h"
#include "base/math_scalar.h"
#include "base/xtbl.h"
#include "characters/player.h"
#include "characters/world_state_services.h"
#include "tests/ai/awareness_fixture.h"
#include "world/alert_notes.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace ai_checks_cases {
namespace {

using awareness_testing::awareness_test;

// A plain global, because the alert service is given a function pointer, which cannot carry a
// captured value.
int g_alert = 0;
int alert_now() { return g_alert; }

// Puts one guard at the origin and feeds the AI an alert level that each test can set through
// g_alert.
class ai_checks_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    g_alert = 0;
    character_world_state_services_get().alert_level_get = alert_now;
    world_alert_notes_clear();
    n_ = thinker({0, 0, 0}, "guard");
    ASSERT_NE(n_, nullptr);
  }
  void TearDown() override {
    // The switch is global, so a test that stops halfway must not leave it on for the next one.
    ai_ignore_player_switch = false;
    awareness_test::TearDown();
  }
  // A squad of the NPC with orders of the kind, aimed at a target object.
  object_squad* give_orders(int kind, object* target) {
    squad_tables_clear();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>guards</Name><team_name>Korid</team_name><member_count>2</member_count></Squads>"
        "</Table></root>");
    if (!t) return nullptr;
    squad_definitions_load_from(t);
    xtbl_close(t);
    prop_block block;
    const vector3 at = n_->position;
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const int32_t index = squad_definition_index_of("guards");
    prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
    object_squad* s =
        squad_from_object(object_create(w_, object_type_id("object_squad"), &block, zone_, OBJECT_HANDLE_NONE));
    if (!s) return nullptr;
    // Without a target the orders are placed at the guard's own position. The squad keeps them as
    // an id, and the caller frees them by it.
    orders_info o;
    o.kind = kind;
    o.team = 0;
    o.target = target ? target->handle : OBJECT_HANDLE_NONE;
    o.position = target ? target->position : n_->position;
    s->orders = orders_create(o);
    // The guard joins through its AI record, which is how a check given only the guard's awareness
    // can reach the squad's orders.
    n_->ai_info->squad = s->handle;
    return s;
  }
  npc* n_ = nullptr;
};

TEST_F(ai_checks_test, melee_reach_up_close_asks_no_navigation) {
  npc* target = thinker({1.2f, 0.5f, 0}, "ally");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(ai_see_enemy(aw(n_), target, 1.0f, true), nullptr);
  ASSERT_NE(ai_engage_enemy(aw(n_), target), nullptr);
  // The target is 1.2 m away along x and 0.5 m higher, about 1.3 m in all: inside a range of 3.0
  // but outside 1.0. An unchanged query count shows that the first answer came without navigation.
  const int queries = ai_melee_nav_queries();
  EXPECT_TRUE(ai_melee_reach(aw(n_), target, 3.0f, 1.0f));
  EXPECT_EQ(ai_melee_nav_queries(), queries);
  EXPECT_FALSE(ai_melee_reach(aw(n_), target, 1.0f, 1.0f)) << "beyond the range";
}

TEST_F(ai_checks_test, engagement_range_at_alert_2_on_foot) {
  npc* target = thinker({0, 0, 61}, "ally");
  npc* escorted = thinker({3, 0, 61}, "ally");
  ASSERT_TRUE(target && escorted);
  g_alert = 2;
  EXPECT_EQ(ai_engage_block_reason(aw(n_), target), 0) << "no squad orders: free";
  object_squad* s = give_orders(ORDERS_KIND_DEFAULT, nullptr);
  ASSERT_NE(s, nullptr) << thread_scratch_text();
  EXPECT_EQ(ai_engage_block_reason(aw(n_), target), 3) << "61 m beyond 60";
  target->position = n_->position + vector3{0, 0, 59};
  EXPECT_EQ(ai_engage_block_reason(aw(n_), target), 0) << "within 60";
  target->position = n_->position + vector3{0, 0, 61};
  // Frees the first orders while their id is still at hand, since the next call replaces the
  // squad.
  orders_free_by_id(s->orders);
  s = give_orders(ORDERS_KIND_DEFEND, escorted);
  ASSERT_NE(s, nullptr);
  // The escorted character stands 3 m from the target, so the same 61 m no longer gives reason 3.
  // Any other reason would still pass here.
  EXPECT_NE(ai_engage_block_reason(aw(n_), target), 3) << "a kind-1 squad's target keeps it close";
  orders_free_by_id(s->orders);
  squad_tables_clear();
}

TEST_F(ai_checks_test, two_friendly_corpses_raise_the_alert) {
  npc* first = thinker({4, 0, 0}, "ally");
  npc* second = thinker({6, 0, 0}, "ally");
  ASSERT_TRUE(first && second);
  // Nothing here kills the allies: the corpse facts in the guard's awareness are what is counted,
  // and the second one sets the alert.
  ai_awareness_note_object(aw(n_), first, AI_AW_CORPSE, 1.0f, 0, AI_AW_WRITE);
  ai_count_friendly_corpses(n_->ai_info);
  EXPECT_EQ(world_alert_notes_get().alert_value_sets, 0) << "one corpse";
  ai_awareness_note_object(aw(n_), second, AI_AW_CORPSE, 1.0f, 0, AI_AW_WRITE);
  ai_count_friendly_corpses(n_->ai_info);
  EXPECT_EQ(world_alert_notes_get().alert_value_sets, 1);
  EXPECT_EQ(world_alert_notes_get().last_alert_value, alert_table_first_value());
}

TEST_F(ai_checks_test, ignoring_the_player_twice_forgets_once) {
  player* p = local_player({0, 0, 20});
  ASSERT_NE(p, nullptr);
  ASSERT_NE(ai_see_enemy(aw(n_), p, 1.0f, true), nullptr);
  ai_set_player_ignored(true);
  EXPECT_EQ(ai_awareness_find_entry(aw(n_), p->handle, AI_AW_ENEMY_EXISTS), nullptr);
  // A fact written past the switch (the awareness itself refuses new ones while it is on).
  ai_ignore_player_switch = false;
  // With the switch lifted by hand this fact can be written, and putting it back by hand skips the
  // forgetting that the function does. The second call then finds the switch already on and must
  // leave the fact alone: forgetting belongs to the change from off to on.
  ai_awareness_note_object(aw(n_), p, AI_AW_MISC_SOUND, 1.0f, 0, AI_AW_WRITE);
  ai_ignore_player_switch = true;
  ai_set_player_ignored(true);
  EXPECT_NE(ai_awareness_find_entry(aw(n_), p->handle, AI_AW_MISC_SOUND), nullptr) << "already ignored";
  ai_set_player_ignored(false);
}

TEST_F(ai_checks_test, a_known_enemy_is_perceived_where_it_is_believed_to_stand) {
  npc* h = thinker({0, 0, 20}, "ally");
  ASSERT_NE(h, nullptr);
  // The enemy really stands at z = 20 in every row; only the guard's beliefs differ. That is why
  // the last row is not perceived: the belief puts it behind, at z = -20. A first contact is
  // enough without any believed place.
  struct row {
    const char* name;
    bool exists;
    bool contact;
    bool located;
    vector3 believed;  // from the NPC
    bool perceived;
  } rows[] = {
      {"nothing known", false, false, false, {}, false},
      {"a first contact", false, true, false, {}, true},
      {"known to exist, no place believed", true, false, false, {}, false},
      {"believed ahead", true, false, true, {2, 0, 20}, true},
      {"believed behind", true, false, true, {0, 0, -20}, false},
  };
  for (const row& r : rows) {
    // Each row starts with no facts about the enemy, so nothing carries over from the one before.
    ai_awareness_forget_handle(aw(n_), h->handle);
    if (r.exists) ai_awareness_note_object(aw(n_), h, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
    if (r.contact) ai_awareness_note_object(aw(n_), h, AI_AW_FIRST_CONTACT, 1.0f, 0, AI_AW_WRITE);
    if (r.located)
      ai_awareness_note_object_at(aw(n_), h, n_->position + r.believed, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
    EXPECT_EQ(ai_perceives_enemy(aw(n_), h), r.perceived) << r.name;
  }
  ai_awareness_forget_handle(aw(n_), h->handle);
}

// A building mover without a chunk, standing at the offset from the NPC.
object* building_at(const vector3& at) {
  prop_block block;
  object* made = nullptr;
  if (prop_block_make_transform(at, &block, matrix33{}, nullptr))
    made = object_create(&world_main(), object_type_id("zvk_mover"), &block, nullptr, OBJECT_HANDLE_NONE);
  // Freed on both paths, also when the transform could not be set and null is returned.
  prop_block_free(&block);
  return made;
}

bool refuse_all(object*, int32_t, void*) { return false; }

TEST_F(ai_checks_test, collection_scans_up_to_100_building_movers_and_asks_physics_beyond) {
  object* near = building_at(n_->position + vector3{2, 0, 0});
  ASSERT_NE(near, nullptr) << thread_scratch_text();
  // Starts at 1 because the near mover is already on the list: 1 + 99 makes 100. These stand at x
  // offsets 51 to 149 and z 100, far outside the 5 m sphere.
  for (int i = 1; i < AI_COLLECT_LIST_MAX; ++i)
    ASSERT_NE(building_at(n_->position + vector3{50.0f + i, 0, 100}), nullptr) << i;
  object_handle out[4] = {};
  EXPECT_EQ(ai_collect_objects_in_sphere(n_->position, 5.0f, out, 4, nullptr, nullptr), 1);
  EXPECT_FALSE(ai_collect_used_physics()) << "100 listed: the list scan";
  EXPECT_EQ(out[0], near->handle);
  EXPECT_EQ(ai_collect_objects_in_sphere(n_->position, 5.0f, out, 4, refuse_all, nullptr), 0) << "the filter decides";
  // The 101st mover is out of reach too, so the change of method depends on the number listed and
  // not on how many are near.
  ASSERT_NE(building_at(n_->position + vector3{150, 0, -150}), nullptr);
  ai_collect_objects_in_sphere(n_->position, 5.0f, out, 4, nullptr, nullptr);
  EXPECT_TRUE(ai_collect_used_physics()) << "101 listed: the physics query, though one is near";
}

TEST(ai_checks, rings_angles_and_division) {
  EXPECT_FLOAT_EQ(float_atan2(1.0f, 0.0f), std::numbers::pi_v<float> / 2.0f);
  ai_pair_ring ring;
  // The slots alternate, so the values 10 to 14 land in 0, 1, 0, 1, 0 and the two newest, 14 and
  // 13, remain.
  const int expected[] = {0, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pair_ring_push(&ring, 10 + i), expected[i]) << i;
  EXPECT_EQ(ring.slots[0], 14);
  EXPECT_EQ(ring.slots[1], 13);
  const vector3 v = vector3_divided_by({2, 4, 8}, 2.0f);
  EXPECT_FLOAT_EQ(v.z, 4.0f);
}

}  // namespace
}  // namespace ai_checks_cases
