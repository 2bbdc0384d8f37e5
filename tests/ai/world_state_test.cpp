// The condition set's operations and names, and the world-state computation as a table of
// character set-ups.
#include "ai/world_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ai/npc_ai_info.h"
#include "ai/planner_types.h"
#include "characters/npc.h"

namespace world_state_cases {

TEST(world_state, word_by_word_operations) {
  // The set is 160 bits in five 32-bit words. These members sit at word edges: 31 ends word 0, 32
  // begins word 1, and 159 = 4 * 32 + 31 is the top bit of word 4, where a wrong shift or index
  // would show.
  const ai_world_state a = ai_world_state_of({0, 31, 32, 159});
  const ai_world_state b = ai_world_state_of({31, 64});
  EXPECT_EQ(ai_world_state_bit_count(a), 4);
  EXPECT_EQ(ai_world_state_from_bit(159).w[4], 0x80000000u);
  EXPECT_EQ(ai_world_state_from_bit(32).w[1], 1u);
  // One past the last bit gives the empty set, so an index out of range neither wraps round to bit
  // 0 nor writes beyond the last word.
  EXPECT_FALSE(ai_world_state_any(ai_world_state_from_bit(160)));
  EXPECT_TRUE(ai_world_state_equal(ai_world_state_and(a, b), ai_world_state_of({31})));
  EXPECT_TRUE(ai_world_state_equal(ai_world_state_union(a, b), ai_world_state_of({0, 31, 32, 64, 159})));
  // Intersecting with a complement is set difference: b's 31 leaves a, and b's 64 has no effect
  // because a never held it.
  EXPECT_TRUE(ai_world_state_equal(ai_world_state_and(a, ai_world_state_complement(b)), ai_world_state_of({0, 32, 159})));
  EXPECT_EQ(ai_world_state_bit_count(ai_world_state_complement(ai_world_state{})), 160);
  EXPECT_TRUE(ai_world_state_intersects(a, b));
  EXPECT_FALSE(ai_world_state_intersects(a, ai_world_state_of({1, 65})));
  // Satisfying asks for all of the second set's bits, while intersecting is content with one. {0,
  // 1} fails here because a holds 0 but not 1.
  EXPECT_TRUE(ai_world_state_satisfies(a, ai_world_state_of({0, 159})));
  EXPECT_FALSE(ai_world_state_satisfies(a, ai_world_state_of({0, 1})));
  ai_world_state c = a;
  // The in-place forms change their first argument: c shrinks from a to {31}, the one bit shared
  // with b, and then gains 7.
  ai_world_state_and_in_place(c, b);
  ai_world_state_or_in_place(c, ai_world_state_from_bit(7));
  EXPECT_TRUE(ai_world_state_equal(c, ai_world_state_of({7, 31})));
}

TEST(world_state, every_bit_has_one_name_and_the_spare_bits_are_kept) {
  for (int n = 0; n < AI_WORLD_STATE_BITS; ++n) {
    ASSERT_NE(ai_condition_name(n), nullptr) << n;
    // The round trip also proves the names unique. If two bits shared a name, the lookup could
    // answer just one of them, and the other would fail here.
    EXPECT_EQ(ai_condition_from_name(ai_condition_name(n)), n);
  }
  for (int spare : {12, 20, 30, 65, 89, 90, 129}) EXPECT_NE(strstr(ai_condition_name(spare), "ws_spare_"), nullptr);
  EXPECT_STREQ(ai_condition_name(ws_idle), "ws_idle");
  // The position of the last condition is pinned to the last of the 160 bits, so adding or
  // removing an enumerator before it without using a spare bit shows up here.
  EXPECT_EQ(ws_at_terrorize_position, 159);
  EXPECT_EQ(ai_condition_from_name("ws_nothing"), -1);
}

// One row: the facts to compute from, the conditions that must hold and those that must not. A
// condition in neither list is not checked. The lists do not own their numbers; the arrays behind
// them live as long as the table because the type is an aggregate initialised in place. With a
// constructor they would be gone before the loop reads them.
struct setup {
  const char* name;
  ai_npc_facts facts;
  std::initializer_list<int> present;
  std::initializer_list<int> absent;
};

// Starts from the default facts and applies the row's edit, so a row states just what differs from
// a quiet character. The parameter is a plain function pointer, which means the lambdas cannot
// capture anything.
ai_npc_facts facts(void (*edit)(ai_npc_facts&)) {
  ai_npc_facts f;
  edit(f);
  return f;
}

TEST(world_state, the_computation_over_a_table_of_set_ups) {
  const setup cases[] = {
      {"no weapon at all", facts([](ai_npc_facts&) {}), {ws_weapon_holstered, ws_unarmed},
       {ws_firearm_drawn, ws_melee_weapon_drawn}},
      {"a melee weapon in the inventory only", facts([](ai_npc_facts& f) { f.inventory_has_drawable_weapon = true; }),
       {ws_weapon_holstered},
       {ws_unarmed}},
      {"a full firearm in hand", facts([](ai_npc_facts& f) {
         f.has_weapon = f.weapon_hand_held = f.weapon_has_ammo = f.weapon_needs_no_reload = true;
         // The category tells the two kinds of drawn weapon apart: 0 counts as a firearm here and
         // 3 as a melee weapon in the next row. The ammunition and reload facts feed conditions of
         // their own.
         f.weapon_category = 0;
       }),
       {ws_firearm_drawn, ws_weapon_has_ammo, ws_weapon_loaded},
       {ws_weapon_holstered, ws_unarmed, ws_melee_weapon_drawn}},
      {"a melee weapon in hand", facts([](ai_npc_facts& f) {
         f.has_weapon = f.weapon_hand_held = true;
         f.weapon_category = 3;
       }),
       {ws_melee_weapon_drawn},
       {ws_firearm_drawn, ws_weapon_holstered}},
      {"operating a turret", facts([](ai_npc_facts& f) {
         // The weapon has ammunition and needs no reload, but it is not marked as hand-held. All
         // the drawn and loaded conditions must stay out while the character works the turret.
         f.has_weapon = f.weapon_has_ammo = f.weapon_needs_no_reload = true;
         f.weapon_category = 0;
         f.has_turret_to_use = f.operates_turret = true;
       }),
       {ws_at_turret, ws_on_turret},
       {ws_weapon_has_ammo, ws_weapon_loaded, ws_firearm_drawn, ws_melee_weapon_drawn, ws_off_turret}},
      {"a vehicle-mounted turret", facts([](ai_npc_facts& f) {
         // Operating a turret mounted on a vehicle counts as being off the turret. The same
         // operating fact gave ws_at_turret and ws_on_turret in the row above, so the mounted flag
         // overrides it.
         f.has_turret_to_use = f.turret_vehicle_mounted = f.operates_turret = true;
       }),
       {ws_off_turret},
       {ws_at_turret, ws_on_turret}},
      {"standing at a turret", facts([](ai_npc_facts& f) { f.has_turret_to_use = f.at_turret_operator_spot = true; }),
       {ws_at_turret},
       {ws_on_turret, ws_off_turret}},
      {"lying down", facts([](ai_npc_facts& f) { f.posture = 2; }), {}, {ws_standing}},
      {"a plan headed by scramble to feet", facts([](ai_npc_facts& f) { f.plan_starts_scrambling = true; }), {},
       {ws_standing}},
      {"a cover node on the way to cover", facts([](ai_npc_facts& f) {
         f.has_cover_node = true;
         // Holding a cover node while the action state is still 0 is a state in between: neither
         // ws_out_of_cover nor any of the at-cover conditions holds. Code must not treat the
         // absence of one as proof of the other.
         f.action_state = 0;
         f.cover_sub_state = 16;
       }),
       {},
       {ws_out_of_cover, ws_at_cover, ws_in_cover, ws_behind_cover, ws_stepped_out_of_cover}},
      {"hidden in cover", facts([](ai_npc_facts& f) {
         f.has_cover_node = true;
         f.action_state = 12;
         f.cover_sub_state = 18;
       }),
       {ws_at_cover, ws_in_cover, ws_behind_cover},
       {ws_out_of_cover, ws_stepped_out_of_cover, ws_target_acquired}},
      {"stepped out of cover", facts([](ai_npc_facts& f) {
         // Compared with the hidden row only the sub-state changes, from 18 to 22. That swaps
         // ws_behind_cover for ws_stepped_out_of_cover, while ws_at_cover and ws_in_cover hold in
         // both.
         f.has_cover_node = true;
         f.action_state = 12;
         f.cover_sub_state = 22;
       }),
       {ws_at_cover, ws_in_cover, ws_stepped_out_of_cover},
       {ws_behind_cover}},
      {"the target kept in view from cover", facts([](ai_npc_facts& f) {
         f.has_cover_node = f.cover_offers_firing_position = true;
         f.action_state = 12;
         f.cover_sub_state = 16;
         f.since_cover_settle = 200;
         // A last contact 1100 ms old still counts as acquired after 200 ms of settling. The next
         // row raises it to 1200, leaves the step-out time at its default and loses the condition.
         f.since_first_last_contact = 1100;
         f.since_step_out = -1;
       }),
       {ws_target_acquired},
       {}},
      {"the target lost too long ago", facts([](ai_npc_facts& f) {
         f.has_cover_node = f.cover_offers_firing_position = true;
         f.action_state = 12;
         f.cover_sub_state = 16;
         f.since_cover_settle = 200;
         f.since_first_last_contact = 1200;
       }),
       {},
       {ws_target_acquired}},
      {"dead in an action node", facts([](ai_npc_facts& f) {
         // These two conditions are not opposites, despite their names. The claimed node gives
         // ws_in_action_node, and death gives ws_not_in_action_node even with a node present; the
         // living character in the next row does not get the latter.
         f.dead = f.current_action_node_is_node = f.in_claimed_action_node = true;
       }),
       {ws_not_in_action_node, ws_in_action_node},
       {}},
      {"alive in an action node", facts([](ai_npc_facts& f) { f.current_action_node_is_node = true; }), {},
       {ws_not_in_action_node}},
      {"the quiet defaults", facts([](ai_npc_facts&) {}),
       {ws_standing, ws_no_enemy, ws_no_ambient_prop, ws_not_in_convoy, ws_out_of_cover},
       {ws_target_acquired, ws_ally_near, ws_at_guard_post}},
      {"an enemy, an ally, a prop and a convoy", facts([](ai_npc_facts& f) {
         f.enemy_location_known = f.ally_near = f.holds_ambient_prop = f.in_convoy = f.at_guard_post = true;
         // First contact is enough for ws_target_acquired without any cover, unlike the two cover
         // rows above, which reach it through the contact and settling times.
         f.target_first_contact = true;
       }),
       {ws_ally_near, ws_at_guard_post, ws_target_acquired},
       {ws_no_enemy, ws_no_ambient_prop, ws_not_in_convoy}},
  };
  for (const setup& c : cases) {
    SCOPED_TRACE(c.name);
    const ai_world_state s = ai_world_state_from_facts(c.facts);
    for (int bit : c.present) EXPECT_TRUE(ai_world_state_has(s, bit)) << ai_condition_name(bit);
    for (int bit : c.absent) EXPECT_FALSE(ai_world_state_has(s, bit)) << ai_condition_name(bit);
    // The pairs of opposites: exactly one of each, whatever the set-up.
    EXPECT_NE(ai_world_state_has(s, ws_inside_building), ai_world_state_has(s, ws_outside_building));
    EXPECT_NE(ai_world_state_has(s, ws_in_vehicle), ai_world_state_has(s, ws_on_foot));
  }
  // Building and vehicle are crossed in all four combinations, so each pair of opposites is shown
  // to follow its own fact and not the other.
  for (bool inside : {false, true}) {
    for (bool riding : {false, true}) {
      ai_npc_facts f;
      f.inside_target_building = inside;
      f.in_vehicle = riding;
      const ai_world_state s = ai_world_state_from_facts(f);
      EXPECT_EQ(ai_world_state_has(s, ws_inside_building), inside);
      EXPECT_EQ(ai_world_state_has(s, ws_outside_building), !inside);
      EXPECT_EQ(ai_world_state_has(s, ws_in_vehicle), riding);
      EXPECT_EQ(ai_world_state_has(s, ws_on_foot), !riding);
    }
  }
}

// The smallest action that can stand in a plan: it has an empty first condition set, names
// ws_standing in the second and reports itself done on its first update. The name is a parameter
// so a test can pose as a particular action.
class plain_action : public ai_action {
 public:
  explicit plain_action(const char* name) : ai_action(name, {}, ai_world_state_from_bit(ws_standing)) {}
  int update(npc*) override { return AI_STATUS_DONE; }
};

TEST(world_state, a_character_gathered_from_its_records) {
  npc n;
  n.hit_points = 100.0f;
  npc_ai_info info;
  // The record and the character point at each other, and the planner is given its owner as well.
  // All three links are made before the world state is computed, since it is gathered from the
  // character.
  info.owner = &n;
  n.ai_info = &info;
  ai_planner_init(&info.planner, &n);
  ai_world_state s = ai_compute_world_state(&n);
  EXPECT_TRUE(ai_world_state_has(s, ws_weapon_holstered));
  EXPECT_TRUE(ai_world_state_has(s, ws_unarmed));
  EXPECT_TRUE(ai_world_state_has(s, ws_standing));
  EXPECT_TRUE(ai_world_state_has(s, ws_on_foot));
  EXPECT_TRUE(ai_world_state_has(s, ws_not_in_action_node));
  EXPECT_FALSE(ai_world_state_any(ai_inventory_weapon_conditions(&n)));
  // A plan headed by "scramble to feet" keeps the character from counting as standing.
  plain_action scramble("scramble to feet");
  ASSERT_TRUE(ai_plan_append(&info.planner, &scramble));
  s = ai_compute_world_state(&n);
  EXPECT_FALSE(ai_world_state_has(s, ws_standing));
  // The plan was given the address of a local action, so it is emptied before that action goes out
  // of scope.
  ai_plan_clear(&info.planner);
  // The AI record was declared after the character and is destroyed first. Detaching it keeps the
  // character from holding a pointer to a dead record during its own destruction.
  n.ai_info = nullptr;
}

}  // namespace world_state_cases
