/*
 * Packs conditions into five words and derives a character's current set in two stages.
 * ai_compute_world_state chains them: the gather functions copy records, hook answers and
 * timestamp ages into ai_npc_facts, then ai_world_state_from_facts decides bits from those facts
 * alone, without touching the character again. Within the second stage the order matters, because
 * later steps read bits that earlier ones set in the same state. The set operations work word by
 * word, and the single-bit helpers check the range before they index. The name table serves
 * lookups in both directions, and ai_inventory_weapon_conditions answers a separate question about
 * a weapon that is not yet in hand.
 */
#include "ai/planner/world_state.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "ai/planner/ai_questions.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state_hooks.h"
#include "ai/records/npc_ai_fields.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/level_objects/action_node.h"
#include "world/object.h"
#include "world/world.h"

namespace {

struct condition_name {
  int bit;
  const char* name;
};

// Row n must describe bit n: ai_condition_name indexes the table by bit number, while
// ai_condition_from_name returns the row's own bit field, so a row out of place would make the two
// lookups disagree. Every row also needs a name, since a missing one would be left null by the
// array's fixed size and then be passed to strcmp.
constexpr condition_name CONDITION_NAMES[AI_WORLD_STATE_BITS] = {
    {0, "ws_weapon_has_ammo"},
    {1, "ws_weapon_loaded"},
    {2, "ws_firearm_drawn"},
    {3, "ws_melee_weapon_drawn"},
    {4, "ws_weapon_effective"},
    {5, "ws_ally_near"},
    {6, "ws_unarmed"},
    {7, "ws_weapon_holstered"},
    {8, "ws_prone"},
    {9, "ws_standing"},
    {10, "ws_fetal_position_done"},
    {11, "ws_unstuck"},
    {12, "ws_spare_12"},
    {13, "ws_inside_building"},
    {14, "ws_outside_building"},
    {15, "ws_at_defensive_cover"},
    {16, "ws_in_defensive_cover"},
    {17, "ws_at_safe_building"},
    {18, "ws_looked_at_disturbance"},
    {19, "ws_disturbance_location_found"},
    {20, "ws_spare_20"},
    {21, "ws_target_flushed_out"},
    {22, "ws_in_stairwell_cover"},
    {23, "ws_target_acquired"},
    {24, "ws_defensive_combat_done"},
    {25, "ws_in_melee_range"},
    {26, "ws_in_vehicle_melee_range"},
    {27, "ws_guarding_last_location"},
    {28, "ws_at_civilian_check_position"},
    {29, "ws_civilian_ordered"},
    {30, "ws_spare_30"},
    {31, "ws_guarding_object"},
    {32, "ws_roadblock_manned"},
    {33, "ws_moving_with_human"},
    {34, "ws_fallen_back_to_human"},
    {35, "ws_escort_ready"},
    {36, "ws_at_guard_post"},
    {37, "ws_default_guard_done"},
    {38, "ws_patrolling"},
    {39, "ws_following_leader"},
    {40, "ws_waited_for_squad"},
    {41, "ws_reinforcement_done"},
    {42, "ws_fodder_done"},
    {43, "ws_returned_to_orders"},
    {44, "ws_passengers_picked_up"},
    {45, "ws_passengers_dropped_off"},
    {46, "ws_manning_vehicle_turret"},
    {47, "ws_on_foot"},
    {48, "ws_at_vehicle"},
    {49, "ws_in_vehicle"},
    {50, "ws_at_vehicle_destination"},
    {51, "ws_chasing_target"},
    {52, "ws_accompanying_chase"},
    {53, "ws_building_smashed"},
    {54, "ws_following_squadmate_vehicle"},
    {55, "ws_manning_flyer"},
    {56, "ws_pulled_off_road"},
    {57, "ws_passengers_clear"},
    {58, "ws_out_of_cover"},
    {59, "ws_at_cover"},
    {60, "ws_in_cover"},
    {61, "ws_behind_cover"},
    {62, "ws_stepped_out_of_cover"},
    {63, "ws_cover_stance_adjusted"},
    {64, "ws_cover_search_ready"},
    {65, "ws_spare_65"},
    {66, "ws_back_on_navmesh"},
    {67, "ws_idle"},
    {68, "ws_caught_breath"},
    {69, "ws_reacted"},
    {70, "ws_despawned"},
    {71, "ws_raid_reaction_done"},
    {72, "ws_taunt_answered"},
    {73, "ws_salute_answered"},
    {74, "ws_at_raid_area"},
    {75, "ws_moved_out_of_way"},
    {76, "ws_waited"},
    {77, "ws_saluted"},
    {78, "ws_no_enemy"},
    {79, "ws_melee_done"},
    {80, "ws_vehicle_melee_done"},
    {81, "ws_melee_safe"},
    {82, "ws_dodged"},
    {83, "ws_advanced"},
    {84, "ws_fallen_back"},
    {85, "ws_grenade_thrown"},
    {86, "ws_bomb_placed"},
    {87, "ws_at_bomb_position"},
    {88, "ws_combat_supported"},
    {89, "ws_spare_89"},
    {90, "ws_spare_90"},
    {91, "ws_disturbance_investigated"},
    {92, "ws_searched"},
    {93, "ws_area_watched"},
    {94, "ws_investigation_accompanied"},
    {95, "ws_search_accompanied"},
    {96, "ws_at_corpse"},
    {97, "ws_corpse_examined"},
    {98, "ws_away_from_mine"},
    {99, "ws_mine_examined"},
    {100, "ws_ambient_viz_done"},
    {101, "ws_civilian_confronted"},
    {102, "ws_confront_waited"},
    {103, "ws_at_confront_position"},
    {104, "ws_civilian_threatened"},
    {105, "ws_threat_watched"},
    {106, "ws_civilian_oppressed"},
    {107, "ws_restricted_area_resolved"},
    {108, "ws_fled_heavy_vehicle"},
    {109, "ws_hiding_in_safe_building"},
    {110, "ws_player_taunted"},
    {111, "ws_civilian_taunted"},
    {112, "ws_enemy_taunted"},
    {113, "ws_special_orders_done"},
    {114, "ws_projectile_shaken_off"},
    {115, "ws_fire_handled"},
    {116, "ws_projectile_evaded"},
    {117, "ws_projectile_dodged"},
    {118, "ws_vehicle_evaded"},
    {119, "ws_fled_debris"},
    {120, "ws_safe"},
    {121, "ws_fled_building"},
    {122, "ws_fled_unsafe_building"},
    {123, "ws_fled_bomb"},
    {124, "ws_cowered"},
    {125, "ws_surrendered"},
    {126, "ws_left_demolition_area"},
    {127, "ws_custom_civ_action_done"},
    {128, "ws_ped_action_done"},
    {129, "ws_spare_129"},
    {130, "ws_ped_wandered"},
    {131, "ws_ped_panicked"},
    {132, "ws_ambient_action_done"},
    {133, "ws_action_node_used"},
    {134, "ws_in_action_node"},
    {135, "ws_at_action_node"},
    {136, "ws_not_in_action_node"},
    {137, "ws_no_ambient_prop"},
    {138, "ws_gawked"},
    {139, "ws_looked_for_trouble"},
    {140, "ws_honk_answered"},
    {141, "ws_driving_on_rail"},
    {142, "ws_escaped_player"},
    {143, "ws_at_turret"},
    {144, "ws_on_turret"},
    {145, "ws_off_turret"},
    {146, "ws_tied_up"},
    {147, "ws_leading_convoy"},
    {148, "ws_following_convoy"},
    {149, "ws_escorting_convoy"},
    {150, "ws_waited_for_bodyguards"},
    {151, "ws_in_safehouse"},
    {152, "ws_at_defensive_perimeter"},
    {153, "ws_not_in_convoy"},
    {154, "ws_at_move_target"},
    {155, "ws_custom_animation_done"},
    {156, "ws_custom_behavior_done"},
    {157, "ws_at_saboteur_target"},
    {158, "ws_terrorized"},
    {159, "ws_at_terrorize_position"},
};

constexpr float TURRET_SPOT_RADIUS = 1.0f;
// Compared with the plain dot product of two forward vectors, so the angle it stands for holds
// only while both have unit length.
constexpr float TURRET_FACING_MIN_DOT = 0.9659258f;  // within 15 degrees
constexpr int POSTURE_LYING = 2;
// Sub-states 16 and 18 count as hidden, and 20 to 23 as stepped out. Others, such as 17 or 19,
// match neither group.
constexpr int COVER_HIDDEN_A = 16;
constexpr int COVER_HIDDEN_B = 18;
constexpr int COVER_STEPPED_OUT_FIRST = 20;
constexpr int COVER_STEPPED_OUT_LAST = 23;
constexpr int32_t COVER_TARGET_HOLD_MS = 1000;
constexpr int32_t STEP_OUT_HOLD_MS = 500;
constexpr int WEAPON_CATEGORY_MELEE = 3;

void set(ai_world_state& s, int n) { ai_world_state_set(s, n); }

// Step 11: cover bits, and the target kept as acquired for a short while after sight was lost.
void cover_step(const ai_npc_facts& f, ai_world_state& s) {
  // Without a cover node the character is out of cover whatever its action state says, and the
  // hold on the target below is not considered.
  if (!f.has_cover_node) {
    set(s, WS_OUT_OF_COVER);
    return;
  }
  // A character that has a cover node but is not in the cover action state gets no cover bit at
  // all, not even WS_OUT_OF_COVER. The same goes for one in the cover state with an unlisted
  // sub-state such as 19.
  if (f.action_state == HUMAN_ACTION_STATE_COVER) {
    if (f.cover_sub_state == COVER_HIDDEN_A || f.cover_sub_state == COVER_HIDDEN_B) {
      set(s, WS_AT_COVER);
      set(s, WS_IN_COVER);
      set(s, WS_BEHIND_COVER);
    } else if (f.cover_sub_state >= COVER_STEPPED_OUT_FIRST && f.cover_sub_state <= COVER_STEPPED_OUT_LAST) {
      set(s, WS_AT_COVER);
      set(s, WS_IN_COVER);
      set(s, WS_STEPPED_OUT_OF_COVER);
    }
  }
  // Reads WS_IN_COVER as set just above and WS_TARGET_ACQUIRED as set by step 6, so this function
  // has to run after the target step. A target that is already acquired needs no hold.
  if (!ai_world_state_has(s, WS_IN_COVER) || !f.cover_offers_firing_position ||
      ai_world_state_has(s, WS_TARGET_ACQUIRED))
    return;
  // An age of -1 means the time was never set. Without this test, -1 + 1000 would still form a
  // usable limit of 999 ms in the next comparison.
  const bool settled = f.since_cover_settle >= 0;
  // Both values are ages counted back from now, so the contact may predate the settling by less
  // than 1000 ms. With settling 3000 ms ago, a contact 3500 ms ago passes (3500 < 4000) and one
  // 4200 ms ago does not.
  const bool recent_contact =
      f.since_first_last_contact >= 0 && f.since_first_last_contact < f.since_cover_settle + COVER_TARGET_HOLD_MS;
  // A character that has no step-out time yet passes; otherwise the hold ends once 500 ms have
  // gone by since the step out.
  const bool stepped_out_recently = f.since_step_out < 0 || f.since_step_out < STEP_OUT_HOLD_MS;
  if (settled && recent_contact && stepped_out_recently) set(s, WS_TARGET_ACQUIRED);
}

}  // namespace

ai_world_state ai_world_state_from_bit(int n) {
  ai_world_state s;
  ai_world_state_set(s, n);
  return s;
}

ai_world_state ai_world_state_union(const ai_world_state& a, const ai_world_state& b) {
  ai_world_state r = a;
  ai_world_state_or_in_place(r, b);
  return r;
}

// Each word is read and written on its own, so passing the same state as both arguments is
// harmless.
void ai_world_state_or_in_place(ai_world_state& a, const ai_world_state& b) {
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i) a.w[i] |= b.w[i];
}

ai_world_state ai_world_state_and(const ai_world_state& a, const ai_world_state& b) {
  ai_world_state r = a;
  ai_world_state_and_in_place(r, b);
  return r;
}

void ai_world_state_and_in_place(ai_world_state& a, const ai_world_state& b) {
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i) a.w[i] &= b.w[i];
}

// The 160 bits fill the five words exactly, so no padding bits get set by the inversion. The spare
// conditions do become set, however, which makes the result suitable as a mask rather than as a
// description of a character.
ai_world_state ai_world_state_complement(const ai_world_state& a) {
  ai_world_state r;
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i) r.w[i] = ~a.w[i];
  return r;
}

bool ai_world_state_intersects(const ai_world_state& a, const ai_world_state& b) {
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i)
    if (a.w[i] & b.w[i]) return true;
  return false;
}

bool ai_world_state_any(const ai_world_state& a) {
  for (uint32_t word : a.w)
    if (word) return true;
  return false;
}

bool ai_world_state_equal(const ai_world_state& a, const ai_world_state& b) {
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i)
    if (a.w[i] != b.w[i]) return false;
  return true;
}

int ai_world_state_bit_count(const ai_world_state& a) {
  int count = 0;
  for (uint32_t word : a.w) count += std::popcount(word);
  return count;
}

// An empty desired set is satisfied by any state, and extra bits in the state do not matter. For
// example, desired bits {2, 9} against state {2, 9, 47} leave nothing over, while against {2, 47}
// bit 9 remains and the answer is false.
bool ai_world_state_satisfies(const ai_world_state& state, const ai_world_state& desired) {
  for (int i = 0; i < AI_WORLD_STATE_WORDS; ++i)
    if (desired.w[i] & ~state.w[i]) return false;
  return true;
}

// The range test comes first and short-circuits, so a bad number never indexes the array. Bit 67,
// for instance, lives in word 2 (67 / 32) at position 3 (67 % 32).
bool ai_world_state_has(const ai_world_state& a, int n) {
  return n >= 0 && n < AI_WORLD_STATE_BITS && (a.w[n / 32] & (1u << (n % 32))) != 0;
}

// Numbers outside the range are ignored silently. The shifted constant is unsigned because
// position 31, used by bits such as 31 and 63, would not fit a signed int.
void ai_world_state_set(ai_world_state& a, int n) {
  if (n >= 0 && n < AI_WORLD_STATE_BITS) a.w[n / 32] |= 1u << (n % 32);
}

void ai_world_state_clear_bit(ai_world_state& a, int n) {
  if (n >= 0 && n < AI_WORLD_STATE_BITS) a.w[n / 32] &= ~(1u << (n % 32));
}

ai_world_state ai_world_state_of(std::initializer_list<int> bits) {
  ai_world_state s;
  for (int n : bits) {
    // Any negative number ends the list, whereas a number of 160 or more is merely skipped by the
    // setter and the bits after it still count.
    if (n < 0) break;
    ai_world_state_set(s, n);
  }
  return s;
}

const char* ai_condition_name(int n) { return n >= 0 && n < AI_WORLD_STATE_BITS ? CONDITION_NAMES[n].name : nullptr; }

// Exact, case-sensitive match by linear scan over the table.
int ai_condition_from_name(const char* name) {
  if (!name) return -1;
  for (const condition_name& c : CONDITION_NAMES)
    if (strcmp(c.name, name) == 0) return c.bit;
  return -1;
}

// Types 2 and 3 are left out, and so is -1, the value a fact keeps when no weapon view could be
// read.
bool ai_category_is_firearm(int category) {
  return category == 0 || category == 1 || category == 4 || category == 5 || category == 6 || category == 7;
}

// Keep the order of the steps: the weapon step tests WS_ON_TURRET from the turret step, and the
// cover step tests WS_TARGET_ACQUIRED from the target step. Default facts do not give an empty
// state, because many conditions are set when a fact is false: such a character is on foot,
// unarmed, outside, off any turret and without an enemy.
ai_world_state ai_world_state_from_facts(const ai_npc_facts& f) {
  ai_world_state s;
  // 1. Hands.
  if (!f.has_weapon) {
    set(s, WS_WEAPON_HOLSTERED);
    // Holstered covers both cases of empty hands; unarmed is added only when the inventory has
    // nothing to draw either.
    if (!f.inventory_has_drawable_weapon) set(s, WS_UNARMED);
  }
  // 2. Posture: not while lying, nor while the plan gets the character up.
  if (f.posture != POSTURE_LYING && !f.plan_starts_scrambling) set(s, WS_STANDING);
  // 3. Guard post.
  if (f.at_guard_post) set(s, WS_AT_GUARD_POST);
  // 4. Turret.
  if (!f.has_turret_to_use || f.turret_vehicle_mounted) {
    set(s, WS_OFF_TURRET);
  } else if (f.operates_turret) {
    set(s, WS_AT_TURRET);
    set(s, WS_ON_TURRET);
  } else if (f.at_turret_operator_spot) {
    set(s, WS_AT_TURRET);
  }
  // 5. Building: exactly one of the two.
  set(s, f.inside_target_building ? WS_INSIDE_BUILDING : WS_OUTSIDE_BUILDING);
  // 6. Target.
  if (f.target_first_contact) set(s, WS_TARGET_ACQUIRED);
  // 7. Vehicle: exactly one of the two.
  set(s, f.in_vehicle ? WS_IN_VEHICLE : WS_ON_FOOT);
  // 8. Weapon, unless the turret's weapon is in use.
  if (!ai_world_state_has(s, WS_ON_TURRET) && f.has_weapon && f.weapon_hand_held) {
    // A category that is neither a firearm nor melee, such as 2 or the unread -1, sets no drawn
    // bit, yet the ammunition and loaded bits below can still be set for it.
    if (ai_category_is_firearm(f.weapon_category))
      set(s, WS_FIREARM_DRAWN);
    else if (f.weapon_category == WEAPON_CATEGORY_MELEE)
      set(s, WS_MELEE_WEAPON_DRAWN);
    if (f.weapon_has_ammo) set(s, WS_WEAPON_HAS_AMMO);
    if (f.weapon_needs_no_reload) set(s, WS_WEAPON_LOADED);
  }
  // 9. Enemy.
  if (!f.enemy_location_known) set(s, WS_NO_ENEMY);
  // 10. Ally.
  if (f.ally_near) set(s, WS_ALLY_NEAR);
  // 11. Cover.
  cover_step(f, s);
  // 12 and 13. Action nodes.
  if (f.in_claimed_action_node) set(s, WS_IN_ACTION_NODE);
  // Not the plain opposite of the bit above. A dead character gets it even while its node is still
  // recorded, so both can be set together, and a living one whose current node exists but is not
  // first in its list gets neither.
  if (f.dead || !f.current_action_node_is_node) set(s, WS_NOT_IN_ACTION_NODE);
  // 14. Prop.
  if (!f.holds_ambient_prop) set(s, WS_NO_AMBIENT_PROP);
  // 15. Convoy.
  if (!f.in_convoy) set(s, WS_NOT_IN_CONVOY);
  // 16. Disturbances: looked at unless one made by a human waits to be, so that the investigation
  // plans its look first and the search steps, which need the bit, plan without a disturbance.
  if (!f.disturbance_to_look_at) set(s, WS_LOOKED_AT_DISTURBANCE);
  return s;
}

namespace {

void gather_weapon(npc* n, ai_npc_facts& f) {
  object* w = human_get_weapon(n);
  f.has_weapon = w != nullptr;
  // Looked up before the early return, because the hands step needs it precisely when no weapon is
  // held.
  f.inventory_has_drawable_weapon = human_inventory_find_best_weapon(n, false) != nullptr;
  if (!w) return;
  weapon* held = weapon_from_object(w);
  human_weapon_view view;
  // Has to be filled before the reload test at the end, which reads the category. If no view is
  // available it stays -1.
  if (human_weapon_view_of(n, &view)) f.weapon_category = view.ammo_type;
  f.weapon_hand_held = held && held->turret == OBJECT_HANDLE_NONE;
  if (!held) return;
  f.weapon_has_ammo = weapon_has_ammo(held);
  // The magazine must match its full size: 29 rounds of 30 count as needing a reload. Melee
  // weapons pass whatever their counts are.
  f.weapon_needs_no_reload =
      held->magazine_rounds == weapon_get_magazine_size(held) || f.weapon_category == WEAPON_CATEGORY_MELEE;
}

void gather_turret(npc* n, ai_npc_facts& f) {
  turret* t = turret_from_object(human_get_turret_to_use(n));
  f.has_turret_to_use = t != nullptr;
  if (!t) return;
  f.turret_vehicle_mounted = (t->flags & TURRET_F_ON_VEHICLE) != 0;
  // Operating some other turret does not count; it must be the very one the character is to use.
  f.operates_turret = human_get_operated_turret(n) == t;
  vector3 spot;
  matrix33 facing;
  turret_get_operator_position(t, &spot);
  turret_get_operator_orientation(t, &facing);
  // The offset includes height, so standing directly above or below the spot can fail as well.
  // Comparing squared lengths avoids a square root: an offset of (0.6, 0, 0.6) gives 0.72 and
  // passes, (0.8, 0, 0.8) gives 1.28 and fails.
  const vector3 d = n->position - spot;
  const float dot = vector3_dot(n->orientation.forward, facing.forward);
  f.at_turret_operator_spot =
      vector3_dot(d, d) <= TURRET_SPOT_RADIUS * TURRET_SPOT_RADIUS && dot >= TURRET_FACING_MIN_DOT;
}

void gather_cover(npc* n, const npc_ai_info* info, ai_npc_facts& f) {
  const object* node = human_get_cover_node(n);
  // The object must exist and also be of the cover node type; the firing position question below
  // is asked only once both hold.
  f.has_cover_node = node && node->type == OBJECT_TYPE_COVER_NODE;
  f.action_state = n->movement_state;
  f.cover_sub_state = n->move_kind;
  f.cover_offers_firing_position = f.has_cover_node && ai_cover_offers_firing_position(node);
  // With no AI record the three ages keep their -1, which is enough for cover_step to refuse the
  // hold on the target.
  if (!info) return;
  // Unset times become -1 so that they stay distinct from 0, which means just now.
  f.since_cover_settle = timestamp_valid(info->cover_settle_time) ? timestamp_time_since(info->cover_settle_time) : -1;
  f.since_step_out = timestamp_valid(info->step_out_time) ? timestamp_time_since(info->step_out_time) : -1;
  f.since_first_last_contact = world_state_hooks_get().last_contact_age(info);
}

}  // namespace

// A null character yields the default facts. A character without an AI record still gets its
// weapon, turret, vehicle and posture facts, while those that depend on the record stay false
// because each test of info short-circuits before the record is used.
ai_npc_facts ai_npc_facts_gather(npc* n) {
  ai_npc_facts f;
  if (!n) return f;
  const npc_ai_info* info = n->ai_info;
  gather_weapon(n, f);
  f.posture = n->posture;
  f.plan_starts_scrambling = info && ai_plan_head_is_scramble(&info->planner);
  f.at_guard_post = info && world_state_hooks_get().at_guard_post(info);
  gather_turret(n, f);
  f.inside_target_building = info && ai_npc_inside_target_building(info);
  f.target_first_contact = info && world_state_hooks_get().first_contact_with_target(info);
  f.in_vehicle = human_get_vehicle(n) != nullptr;
  f.enemy_location_known = info && world_state_hooks_get().knows_enemy_location(info);
  f.ally_near = info && world_state_hooks_get().ally_near(info);
  gather_cover(n, info, f);
  // The current node is a handle kept in a signed word: the level's nodes have the top bit set.
  f.in_claimed_action_node = n->action_node_count > 0 && n->current_action_node != -1 &&
                             n->action_node_list[0] == static_cast<object_handle>(n->current_action_node);
  f.dead = n->is_dead();
  // Looked up separately from the claim test above: this asks only whether the handle leads to an
  // action node object, not whether that node heads the character's list.
  const object* node = object_from_handle(static_cast<object_handle>(n->current_action_node));
  f.current_action_node_is_node = node && node->type == ACTION_NODE_OBJECT_TYPE;
  f.holds_ambient_prop = world_state_hooks_get().holds_ambient_prop(n);
  f.in_convoy = info && world_state_hooks_get().in_convoy(info);
  f.disturbance_to_look_at = n->ai_info && world_state_hooks_get().disturbance_to_look_at(n->ai_info);
  return f;
}

ai_world_state ai_compute_world_state(npc* n) { return ai_world_state_from_facts(ai_npc_facts_gather(n)); }

ai_world_state ai_inventory_weapon_conditions(human* h) {
  ai_world_state s;
  if (!h) return s;
  object* held = human_get_weapon(h);
  weapon* w = weapon_from_object(held);
  human_weapon_view view;
  // All four tests must pass for the early return. A held melee weapon, a turret's weapon or an
  // unreadable view therefore goes on to the inventory search.
  if (w && w->turret == OBJECT_HANDLE_NONE && human_weapon_view_of(h, &view) && ai_category_is_firearm(view.ammo_type))
    return s;
  const inventory_entry* entry = human_inventory_find_firearm(h);
  // An inventory entry may exist without its handle leading to a weapon; the result is then empty,
  // just as it is with no entry.
  weapon* firearm = entry ? weapon_from_handle(entry->held) : nullptr;
  if (!firearm) return s;
  set(s, WS_FIREARM_DRAWN);
  if (firearm->reserve_rounds > 0) set(s, WS_WEAPON_HAS_AMMO);
  return s;
}
