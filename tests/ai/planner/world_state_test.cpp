// The condition set's operations and names, and the world-state computation as a table of
// character set-ups.
#include "ai/planner/world_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ai/npc_ai_info.h"
#include "ai/planner/planner_types.h"
#include "characters/npc.h"

namespace world_state_cases {
namespace {

// The sets are chosen around word edges: conditions lie in 32-bit words, so 31 ends the first
// word, 32 begins the second, and 159 = 4 * 32 + 31 is the top bit of the fifth and last.
TEST(world_state, word_by_word_operations) {
  const ai_world_state a = ai_world_state_of({0, 31, 32, 159});
  const ai_world_state b = ai_world_state_of({31, 64});
  EXPECT_EQ(ai_world_state_bit_count(a), 4);
  EXPECT_EQ(ai_world_state_from_bit(159).w[4], 0x80000000u);
  EXPECT_EQ(ai_world_state_from_bit(32).w[1], 1u);
  // Bit 160 is one past the end and gives an empty set instead of touching memory beyond the
  // words.
  EXPECT_FALSE(ai_world_state_any(ai_world_state_from_bit(160)));
  EXPECT_TRUE(ai_world_state_equal(ai_world_state_and(a, b), ai_world_state_of({31})));
  // Bit 31 is in both sets and appears once in the union.
  EXPECT_TRUE(ai_world_state_equal(ai_world_state_union(a, b), ai_world_state_of({0, 31, 32, 64, 159})));
  // Intersecting with a complement is set difference: {0, 31, 32, 159} without {31, 64} leaves {0,
  // 32, 159}.
  EXPECT_TRUE(
      ai_world_state_equal(ai_world_state_and(a, ai_world_state_complement(b)), ai_world_state_of({0, 32, 159})));
  // The complement of the empty set holds exactly the 160 conditions, five full words.
  EXPECT_EQ(ai_world_state_bit_count(ai_world_state_complement(ai_world_state{})), 160);
  EXPECT_TRUE(ai_world_state_intersects(a, b));
  // Bit 1 shares a word with bits 0 and 31 of the first set, so this fails if only the words in
  // use are compared and not their bits.
  EXPECT_FALSE(ai_world_state_intersects(a, ai_world_state_of({1, 65})));
  EXPECT_TRUE(ai_world_state_satisfies(a, ai_world_state_of({0, 159})));
  // Every required bit must be there: 0 is present but 1 is not, so the answer is false.
  EXPECT_FALSE(ai_world_state_satisfies(a, ai_world_state_of({0, 1})));
  ai_world_state c = a;
  // The first operation leaves {31}, the only bit common to both sets, and the second adds 7.
  ai_world_state_and_in_place(c, b);
  ai_world_state_or_in_place(c, ai_world_state_from_bit(7));
  EXPECT_TRUE(ai_world_state_equal(c, ai_world_state_of({7, 31})));
}

// Looking a name up must lead back to its own number, which also proves the names unique: if two
// bits shared one, the lookup could return only one of the numbers and the other would fail.
TEST(world_state, every_bit_has_one_name_and_the_spare_bits_are_kept) {
  for (int n = 0; n < AI_WORLD_STATE_BITS; ++n) {
    // A null name stops the test here, before it is passed to the lookup or to strstr.
    ASSERT_NE(ai_condition_name(n), nullptr) << n;
    EXPECT_EQ(ai_condition_from_name(ai_condition_name(n)), n);
  }
  for (int spare : {12, 20, 30, 65, 89, 90, 129}) EXPECT_NE(strstr(ai_condition_name(spare), "ws_spare_"), nullptr);
  EXPECT_STREQ(ai_condition_name(WS_IDLE), "ws_idle");
  // The last named condition sits on the last bit, so adding or removing an entry before it shifts
  // the numbering and fails here.
  EXPECT_EQ(WS_AT_TERRORIZE_POSITION, 159);
  EXPECT_EQ(ai_condition_from_name("ws_nothing"), -1);
}

// One row of the table. Conditions in neither list are not checked. The two lists only refer to
// arrays that live as long as the table they are written in, so a row must not be kept beyond it.
struct setup {
  const char* name;
  ai_npc_facts facts;
  std::initializer_list<int> present;
  std::initializer_list<int> absent;
};

// Starts from default facts and lets the row change only what matters to it, so the defaults are
// part of what each row tests. A plain function pointer is enough because the lambdas capture
// nothing.
ai_npc_facts facts(void (*edit)(ai_npc_facts&)) {
  ai_npc_facts f;
  edit(f);
  return f;
}

TEST(world_state, the_computation_over_a_table_of_set_ups) {
  const setup cases[] = {
      {"no weapon at all",
       facts([](ai_npc_facts&) {}),
       {WS_WEAPON_HOLSTERED, WS_UNARMED},
       {WS_FIREARM_DRAWN, WS_MELEE_WEAPON_DRAWN}},
      {"a melee weapon in the inventory only",
       facts([](ai_npc_facts& f) { f.inventory_has_drawable_weapon = true; }),
       {WS_WEAPON_HOLSTERED},
       {WS_UNARMED}},
      {"a full firearm in hand",
       facts([](ai_npc_facts& f) {
         f.has_weapon = f.weapon_hand_held = f.weapon_has_ammo = f.weapon_needs_no_reload = true;
         // Category 0 is expected to count as a firearm, and 3, in the next row, as a melee
         // weapon.
         f.weapon_category = 0;
       }),
       {WS_FIREARM_DRAWN, WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED},
       {WS_WEAPON_HOLSTERED, WS_UNARMED, WS_MELEE_WEAPON_DRAWN}},
      {"a melee weapon in hand",
       facts([](ai_npc_facts& f) {
         f.has_weapon = f.weapon_hand_held = true;
         f.weapon_category = 3;
       }),
       {WS_MELEE_WEAPON_DRAWN},
       {WS_FIREARM_DRAWN, WS_WEAPON_HOLSTERED}},
      {"operating a turret",
       facts([](ai_npc_facts& f) {
         // weapon_hand_held is left at its default here, and the ammo and loaded conditions must
         // be absent although the facts report both.
         f.has_weapon = f.weapon_has_ammo = f.weapon_needs_no_reload = true;
         f.weapon_category = 0;
         f.has_turret_to_use = f.operates_turret = true;
       }),
       {WS_AT_TURRET, WS_ON_TURRET},
       {WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED, WS_FIREARM_DRAWN, WS_MELEE_WEAPON_DRAWN, WS_OFF_TURRET}},
      {"a vehicle-mounted turret",
       facts([](ai_npc_facts& f) { f.has_turret_to_use = f.turret_vehicle_mounted = f.operates_turret = true; }),
       {WS_OFF_TURRET},
       {WS_AT_TURRET, WS_ON_TURRET}},
      {"standing at a turret",
       facts([](ai_npc_facts& f) { f.has_turret_to_use = f.at_turret_operator_spot = true; }),
       {WS_AT_TURRET},
       {WS_ON_TURRET, WS_OFF_TURRET}},
      {"lying down", facts([](ai_npc_facts& f) { f.posture = 2; }), {}, {WS_STANDING}},
      {"a plan headed by scramble to feet",
       facts([](ai_npc_facts& f) { f.plan_starts_scrambling = true; }),
       {},
       {WS_STANDING}},
      {"a cover node on the way to cover",
       facts([](ai_npc_facts& f) {
         // A claimed cover node alone is enough to end "out of cover", while being at cover also
         // depends on the action state: with state 0 none of the five cover conditions holds.
         f.has_cover_node = true;
         f.action_state = 0;
         f.cover_sub_state = 16;
       }),
       {},
       {WS_OUT_OF_COVER, WS_AT_COVER, WS_IN_COVER, WS_BEHIND_COVER, WS_STEPPED_OUT_OF_COVER}},
      {"hidden in cover",
       facts([](ai_npc_facts& f) {
         f.has_cover_node = true;
         f.action_state = 12;
         f.cover_sub_state = 18;
       }),
       {WS_AT_COVER, WS_IN_COVER, WS_BEHIND_COVER},
       {WS_OUT_OF_COVER, WS_STEPPED_OUT_OF_COVER, WS_TARGET_ACQUIRED}},
      {"stepped out of cover",
       facts([](ai_npc_facts& f) {
         // Only the sub-state differs from the row above: 22 in place of 18 exchanges "behind
         // cover" for "stepped out" and leaves the other two cover conditions set.
         f.has_cover_node = true;
         f.action_state = 12;
         f.cover_sub_state = 22;
       }),
       {WS_AT_COVER, WS_IN_COVER, WS_STEPPED_OUT_OF_COVER},
       {WS_BEHIND_COVER}},
      {"the target kept in view from cover",
       facts([](ai_npc_facts& f) {
         f.has_cover_node = f.cover_offers_firing_position = true;
         f.action_state = 12;
         f.cover_sub_state = 16;
         f.since_cover_settle = 200;
         f.since_first_last_contact = 1100;
         f.since_step_out = -1;
       }),
       {WS_TARGET_ACQUIRED},
       {}},
      {"the target lost too long ago",
       facts([](ai_npc_facts& f) {
         f.has_cover_node = f.cover_offers_firing_position = true;
         f.action_state = 12;
         f.cover_sub_state = 16;
         f.since_cover_settle = 200;
         // The contact time is 1200 where the row above has 1100, and that is too long for the
         // target to count as acquired.
         f.since_first_last_contact = 1200;
       }),
       {},
       {WS_TARGET_ACQUIRED}},
      {"dead in an action node",
       facts([](ai_npc_facts& f) { f.dead = f.current_action_node_is_node = f.in_claimed_action_node = true; }),
       {WS_NOT_IN_ACTION_NODE, WS_IN_ACTION_NODE},
       {}},
      {"alive in an action node",
       facts([](ai_npc_facts& f) { f.current_action_node_is_node = true; }),
       {},
       {WS_NOT_IN_ACTION_NODE}},
      {"the quiet defaults",
       facts([](ai_npc_facts&) {}),
       {WS_STANDING, WS_NO_ENEMY, WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY, WS_OUT_OF_COVER, WS_LOOKED_AT_DISTURBANCE},
       {WS_TARGET_ACQUIRED, WS_ALLY_NEAR, WS_AT_GUARD_POST}},
      {"a human's disturbance not looked at yet",
       facts([](ai_npc_facts& f) { f.disturbance_to_look_at = true; }),
       {WS_STANDING},
       {WS_LOOKED_AT_DISTURBANCE}},
      {"an enemy, an ally, a prop and a convoy",
       facts([](ai_npc_facts& f) {
         f.enemy_location_known = f.ally_near = f.holds_ambient_prop = f.in_convoy = f.at_guard_post = true;
         // A first contact is enough to acquire the target without any cover node.
         f.target_first_contact = true;
       }),
       {WS_ALLY_NEAR, WS_AT_GUARD_POST, WS_TARGET_ACQUIRED},
       {WS_NO_ENEMY, WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}},
  };
  for (const setup& c : cases) {
    SCOPED_TRACE(c.name);
    const ai_world_state s = ai_world_state_from_facts(c.facts);
    for (int bit : c.present) EXPECT_TRUE(ai_world_state_has(s, bit)) << ai_condition_name(bit);
    for (int bit : c.absent) EXPECT_FALSE(ai_world_state_has(s, bit)) << ai_condition_name(bit);
    // The pairs of opposites: exactly one of each, whatever the set-up.
    EXPECT_NE(ai_world_state_has(s, WS_INSIDE_BUILDING), ai_world_state_has(s, WS_OUTSIDE_BUILDING));
    EXPECT_NE(ai_world_state_has(s, WS_IN_VEHICLE), ai_world_state_has(s, WS_ON_FOOT));
  }
  // No row of the table sets these two facts, so their four combinations are run here to see both
  // sides of each pair.
  for (bool inside : {false, true}) {
    for (bool riding : {false, true}) {
      ai_npc_facts f;
      f.inside_target_building = inside;
      f.in_vehicle = riding;
      const ai_world_state s = ai_world_state_from_facts(f);
      EXPECT_EQ(ai_world_state_has(s, WS_INSIDE_BUILDING), inside);
      EXPECT_EQ(ai_world_state_has(s, WS_OUTSIDE_BUILDING), !inside);
      EXPECT_EQ(ai_world_state_has(s, WS_IN_VEHICLE), riding);
      EXPECT_EQ(ai_world_state_has(s, WS_ON_FOOT), !riding);
    }
  }
}

// The smallest action that can head a plan: no preconditions, one effect and an update that is
// done at once. Its name is all that marks it out.
class plain_action : public ai_action {
 public:
  explicit plain_action(const char* name) : ai_action(name, {}, ai_world_state_from_bit(WS_STANDING)) {}
  int update(npc*) override { return AI_STATUS_DONE; }
};

TEST(world_state, a_character_gathered_from_its_records) {
  npc n;
  n.hit_points = 100.0f;
  npc_ai_info info;
  // The character and its AI record point at each other, and both links are set before the world
  // state is gathered from them.
  info.owner = &n;
  n.ai_info = &info;
  ai_planner_init(&info.planner, &n);
  ai_world_state s = ai_compute_world_state(&n);
  EXPECT_TRUE(ai_world_state_has(s, WS_WEAPON_HOLSTERED));
  EXPECT_TRUE(ai_world_state_has(s, WS_UNARMED));
  EXPECT_TRUE(ai_world_state_has(s, WS_STANDING));
  EXPECT_TRUE(ai_world_state_has(s, WS_ON_FOOT));
  EXPECT_TRUE(ai_world_state_has(s, WS_NOT_IN_ACTION_NODE));
  EXPECT_FALSE(ai_world_state_any(ai_inventory_weapon_conditions(&n)));
  // A plan headed by "scramble to feet" keeps the character from counting as standing.
  plain_action scramble("scramble to feet");
  // The step is put into the plan directly, without a search, so the action's name is what the
  // computation has to go by.
  ASSERT_TRUE(ai_plan_append(&info.planner, &scramble));
  s = ai_compute_world_state(&n);
  EXPECT_FALSE(ai_world_state_has(s, WS_STANDING));
  // The action is destroyed before the record that holds the plan, so the plan must let go of it
  // first.
  ai_plan_clear(&info.planner);
  // The record was declared after the character and is destroyed before it, so the pointer is
  // cleared while both still exist.
  n.ai_info = nullptr;
}

}  // namespace
}  // namespace world_state_cases
