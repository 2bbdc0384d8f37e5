#pragma once
// The planner's language of conditions: a set of 160 named condition bits in five 32-bit words.
// The same value says what holds for a non-player character now, what a goal wants, what an action
// needs and what it makes true. Conditions are positive facts only: a clear bit means "not known
// to hold"; negative facts have bits of their own (ws_on_foot beside ws_in_vehicle).
//
// The world-state computation reads a character's records into plain facts first
// (ai_npc_facts_gather) and turns the facts into bits in fifteen steps (ai_world_state_from_facts),
// so each step can be checked over a table of set-ups.

#include <cstdint>
#include <initializer_list>

class human;
class npc;

constexpr int AI_WORLD_STATE_WORDS = 5;
constexpr int AI_WORLD_STATE_BITS = 160;

struct ai_world_state {
  uint32_t w[AI_WORLD_STATE_WORDS] = {};
};

// The condition bits by name. Bits 12, 20, 30, 65, 89, 90 and 129 are spare: no step sets them,
// no goal desires them and no action needs or produces them.
enum ai_condition : int {
  ws_weapon_has_ammo = 0,
  ws_weapon_loaded = 1,
  ws_firearm_drawn = 2,
  ws_melee_weapon_drawn = 3,
  ws_weapon_effective = 4,
  ws_ally_near = 5,
  ws_unarmed = 6,
  ws_weapon_holstered = 7,
  ws_prone = 8,
  ws_standing = 9,
  ws_fetal_position_done = 10,
  ws_unstuck = 11,
  ws_spare_12 = 12,
  ws_inside_building = 13,
  ws_outside_building = 14,
  ws_at_defensive_cover = 15,
  ws_in_defensive_cover = 16,
  ws_at_safe_building = 17,
  ws_looked_at_disturbance = 18,
  ws_disturbance_location_found = 19,
  ws_spare_20 = 20,
  ws_target_flushed_out = 21,
  ws_in_stairwell_cover = 22,
  ws_target_acquired = 23,
  ws_defensive_combat_done = 24,
  ws_in_melee_range = 25,
  ws_in_vehicle_melee_range = 26,
  ws_guarding_last_location = 27,
  ws_at_civilian_check_position = 28,
  ws_civilian_ordered = 29,
  ws_spare_30 = 30,
  ws_guarding_object = 31,
  ws_roadblock_manned = 32,
  ws_moving_with_human = 33,
  ws_fallen_back_to_human = 34,
  ws_escort_ready = 35,
  ws_at_guard_post = 36,
  ws_default_guard_done = 37,
  ws_patrolling = 38,
  ws_following_leader = 39,
  ws_waited_for_squad = 40,
  ws_reinforcement_done = 41,
  ws_fodder_done = 42,
  ws_returned_to_orders = 43,
  ws_passengers_picked_up = 44,
  ws_passengers_dropped_off = 45,
  ws_manning_vehicle_turret = 46,
  ws_on_foot = 47,
  ws_at_vehicle = 48,
  ws_in_vehicle = 49,
  ws_at_vehicle_destination = 50,
  ws_chasing_target = 51,
  ws_accompanying_chase = 52,
  ws_building_smashed = 53,
  ws_following_squadmate_vehicle = 54,
  ws_manning_flyer = 55,
  ws_pulled_off_road = 56,
  ws_passengers_clear = 57,
  ws_out_of_cover = 58,
  ws_at_cover = 59,
  ws_in_cover = 60,
  ws_behind_cover = 61,
  ws_stepped_out_of_cover = 62,
  ws_cover_stance_adjusted = 63,
  ws_cover_search_ready = 64,
  ws_spare_65 = 65,
  ws_back_on_navmesh = 66,
  ws_idle = 67,
  ws_caught_breath = 68,
  ws_reacted = 69,
  ws_despawned = 70,
  ws_raid_reaction_done = 71,
  ws_taunt_answered = 72,
  ws_salute_answered = 73,
  ws_at_raid_area = 74,
  ws_moved_out_of_way = 75,
  ws_waited = 76,
  ws_saluted = 77,
  ws_no_enemy = 78,
  ws_melee_done = 79,
  ws_vehicle_melee_done = 80,
  ws_melee_safe = 81,
  ws_dodged = 82,
  ws_advanced = 83,
  ws_fallen_back = 84,
  ws_grenade_thrown = 85,
  ws_bomb_placed = 86,
  ws_at_bomb_position = 87,
  ws_combat_supported = 88,
  ws_spare_89 = 89,
  ws_spare_90 = 90,
  ws_disturbance_investigated = 91,
  ws_searched = 92,
  ws_area_watched = 93,
  ws_investigation_accompanied = 94,
  ws_search_accompanied = 95,
  ws_at_corpse = 96,
  ws_corpse_examined = 97,
  ws_away_from_mine = 98,
  ws_mine_examined = 99,
  ws_ambient_viz_done = 100,
  ws_civilian_confronted = 101,
  ws_confront_waited = 102,
  ws_at_confront_position = 103,
  ws_civilian_threatened = 104,
  ws_threat_watched = 105,
  ws_civilian_oppressed = 106,
  ws_restricted_area_resolved = 107,
  ws_fled_heavy_vehicle = 108,
  ws_hiding_in_safe_building = 109,
  ws_player_taunted = 110,
  ws_civilian_taunted = 111,
  ws_enemy_taunted = 112,
  ws_special_orders_done = 113,
  ws_projectile_shaken_off = 114,
  ws_fire_handled = 115,
  ws_projectile_evaded = 116,
  ws_projectile_dodged = 117,
  ws_vehicle_evaded = 118,
  ws_fled_debris = 119,
  ws_safe = 120,
  ws_fled_building = 121,
  ws_fled_unsafe_building = 122,
  ws_fled_bomb = 123,
  ws_cowered = 124,
  ws_surrendered = 125,
  ws_left_demolition_area = 126,
  ws_custom_civ_action_done = 127,
  ws_ped_action_done = 128,
  ws_spare_129 = 129,
  ws_ped_wandered = 130,
  ws_ped_panicked = 131,
  ws_ambient_action_done = 132,
  ws_action_node_used = 133,
  ws_in_action_node = 134,
  ws_at_action_node = 135,
  ws_not_in_action_node = 136,
  ws_no_ambient_prop = 137,
  ws_gawked = 138,
  ws_looked_for_trouble = 139,
  ws_honk_answered = 140,
  ws_driving_on_rail = 141,
  ws_escaped_player = 142,
  ws_at_turret = 143,
  ws_on_turret = 144,
  ws_off_turret = 145,
  ws_tied_up = 146,
  ws_leading_convoy = 147,
  ws_following_convoy = 148,
  ws_escorting_convoy = 149,
  ws_waited_for_bodyguards = 150,
  ws_in_safehouse = 151,
  ws_at_defensive_perimeter = 152,
  ws_not_in_convoy = 153,
  ws_at_move_target = 154,
  ws_custom_animation_done = 155,
  ws_custom_behavior_done = 156,
  ws_at_saboteur_target = 157,
  ws_terrorized = 158,
  ws_at_terrorize_position = 159,
};

// n outside 0..159 gives the empty state.
ai_world_state ai_world_state_from_bit(int n);
ai_world_state ai_world_state_union(const ai_world_state& a, const ai_world_state& b);
void ai_world_state_or_in_place(ai_world_state& a, const ai_world_state& b);
ai_world_state ai_world_state_and(const ai_world_state& a, const ai_world_state& b);
void ai_world_state_and_in_place(ai_world_state& a, const ai_world_state& b);
// All 160 bits inverted.
ai_world_state ai_world_state_complement(const ai_world_state& a);
bool ai_world_state_intersects(const ai_world_state& a, const ai_world_state& b);
bool ai_world_state_any(const ai_world_state& a);
bool ai_world_state_equal(const ai_world_state& a, const ai_world_state& b);
int ai_world_state_bit_count(const ai_world_state& a);
// Whether every bit of `desired` holds in `state`: (desired & ~state) is empty.
bool ai_world_state_satisfies(const ai_world_state& state, const ai_world_state& desired);
bool ai_world_state_has(const ai_world_state& a, int n);
void ai_world_state_set(ai_world_state& a, int n);
void ai_world_state_clear_bit(ai_world_state& a, int n);
// A state from a list of bits (-1 ends the list early), for tables and tests.
ai_world_state ai_world_state_of(std::initializer_list<int> bits);

// The bit's name ("ws_idle"), or null outside 0..159; the bit of a name, -1 when unknown.
const char* ai_condition_name(int n);
int ai_condition_from_name(const char* name);

// What the world-state computation reads of a character, gathered from its records.
struct ai_npc_facts {
  // Hands and weapon: the weapon in use (the operated turret's, else the equipped one).
  bool has_weapon = false;
  bool weapon_hand_held = false;  // the weapon is carried by no turret
  int weapon_category = -1;       // the weapon row's ammunition type
  bool weapon_has_ammo = false;
  bool weapon_needs_no_reload = false;  // full magazine, a weapon that never reloads, or melee
  bool inventory_has_drawable_weapon = false;
  // Posture (2 lying) and whether the plan's first step is "scramble to feet".
  int posture = 0;
  bool plan_starts_scrambling = false;
  bool at_guard_post = false;
  // The turret it is to use: none, mounted on a vehicle, operated, or stood at (operator spot and
  // facing).
  bool has_turret_to_use = false;
  bool turret_vehicle_mounted = false;
  bool operates_turret = false;
  bool at_turret_operator_spot = false;
  bool inside_target_building = false;
  bool target_first_contact = false;
  bool in_vehicle = false;
  bool enemy_location_known = false;
  bool ally_near = false;
  // Cover: a cover node (type 9) is named; the action state (12 in cover) and its sub-state; whether
  // the node offers a firing position.
  bool has_cover_node = false;
  int action_state = 0;
  int cover_sub_state = 0;
  bool cover_offers_firing_position = false;
  // Times for the target kept in view from cover, in milliseconds (-1: unset or no such fact).
  int32_t since_cover_settle = -1;
  int32_t since_first_last_contact = -1;
  int32_t since_step_out = -1;
  bool in_claimed_action_node = false;
  bool dead = false;
  bool current_action_node_is_node = false;
  bool holds_ambient_prop = false;
  bool in_convoy = false;
};

// The fifteen steps over the facts, in order.
ai_world_state ai_world_state_from_facts(const ai_npc_facts& facts);
// The facts of a non-player character from its records and its AI record.
ai_npc_facts ai_npc_facts_gather(npc* n);
// The state of a non-player character now (called by the replan, once per replan).
ai_world_state ai_compute_world_state(npc* n);
// What drawing a weapon from the inventory would give: empty while a hand-held firearm is held;
// otherwise ws_firearm_drawn when the inventory's first firearm is a weapon, with ws_weapon_has_ammo
// when it has reserve rounds.
ai_world_state ai_inventory_weapon_conditions(human* h);
// Whether an ammunition type is a firearm's (0, 1, 4, 5, 6, 7).
bool ai_category_is_firearm(int category);
