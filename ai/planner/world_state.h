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
  WS_WEAPON_HAS_AMMO = 0,
  WS_WEAPON_LOADED = 1,
  WS_FIREARM_DRAWN = 2,
  WS_MELEE_WEAPON_DRAWN = 3,
  WS_WEAPON_EFFECTIVE = 4,
  WS_ALLY_NEAR = 5,
  WS_UNARMED = 6,
  WS_WEAPON_HOLSTERED = 7,
  WS_PRONE = 8,
  WS_STANDING = 9,
  WS_FETAL_POSITION_DONE = 10,
  WS_UNSTUCK = 11,
  WS_SPARE_12 = 12,
  WS_INSIDE_BUILDING = 13,
  WS_OUTSIDE_BUILDING = 14,
  WS_AT_DEFENSIVE_COVER = 15,
  WS_IN_DEFENSIVE_COVER = 16,
  WS_AT_SAFE_BUILDING = 17,
  WS_LOOKED_AT_DISTURBANCE = 18,
  WS_DISTURBANCE_LOCATION_FOUND = 19,
  WS_SPARE_20 = 20,
  WS_TARGET_FLUSHED_OUT = 21,
  WS_IN_STAIRWELL_COVER = 22,
  WS_TARGET_ACQUIRED = 23,
  WS_DEFENSIVE_COMBAT_DONE = 24,
  WS_IN_MELEE_RANGE = 25,
  WS_IN_VEHICLE_MELEE_RANGE = 26,
  WS_GUARDING_LAST_LOCATION = 27,
  WS_AT_CIVILIAN_CHECK_POSITION = 28,
  WS_CIVILIAN_ORDERED = 29,
  WS_SPARE_30 = 30,
  WS_GUARDING_OBJECT = 31,
  WS_ROADBLOCK_MANNED = 32,
  WS_MOVING_WITH_HUMAN = 33,
  WS_FALLEN_BACK_TO_HUMAN = 34,
  WS_ESCORT_READY = 35,
  WS_AT_GUARD_POST = 36,
  WS_DEFAULT_GUARD_DONE = 37,
  WS_PATROLLING = 38,
  WS_FOLLOWING_LEADER = 39,
  WS_WAITED_FOR_SQUAD = 40,
  WS_REINFORCEMENT_DONE = 41,
  WS_FODDER_DONE = 42,
  WS_RETURNED_TO_ORDERS = 43,
  WS_PASSENGERS_PICKED_UP = 44,
  WS_PASSENGERS_DROPPED_OFF = 45,
  WS_MANNING_VEHICLE_TURRET = 46,
  WS_ON_FOOT = 47,
  WS_AT_VEHICLE = 48,
  WS_IN_VEHICLE = 49,
  WS_AT_VEHICLE_DESTINATION = 50,
  WS_CHASING_TARGET = 51,
  WS_ACCOMPANYING_CHASE = 52,
  WS_BUILDING_SMASHED = 53,
  WS_FOLLOWING_SQUADMATE_VEHICLE = 54,
  WS_MANNING_FLYER = 55,
  WS_PULLED_OFF_ROAD = 56,
  WS_PASSENGERS_CLEAR = 57,
  WS_OUT_OF_COVER = 58,
  WS_AT_COVER = 59,
  WS_IN_COVER = 60,
  WS_BEHIND_COVER = 61,
  WS_STEPPED_OUT_OF_COVER = 62,
  WS_COVER_STANCE_ADJUSTED = 63,
  WS_COVER_SEARCH_READY = 64,
  WS_SPARE_65 = 65,
  WS_BACK_ON_NAVMESH = 66,
  WS_IDLE = 67,
  WS_CAUGHT_BREATH = 68,
  WS_REACTED = 69,
  WS_DESPAWNED = 70,
  WS_RAID_REACTION_DONE = 71,
  WS_TAUNT_ANSWERED = 72,
  WS_SALUTE_ANSWERED = 73,
  WS_AT_RAID_AREA = 74,
  WS_MOVED_OUT_OF_WAY = 75,
  WS_WAITED = 76,
  WS_SALUTED = 77,
  WS_NO_ENEMY = 78,
  WS_MELEE_DONE = 79,
  WS_VEHICLE_MELEE_DONE = 80,
  WS_MELEE_SAFE = 81,
  WS_DODGED = 82,
  WS_ADVANCED = 83,
  WS_FALLEN_BACK = 84,
  WS_GRENADE_THROWN = 85,
  WS_BOMB_PLACED = 86,
  WS_AT_BOMB_POSITION = 87,
  WS_COMBAT_SUPPORTED = 88,
  WS_SPARE_89 = 89,
  WS_SPARE_90 = 90,
  WS_DISTURBANCE_INVESTIGATED = 91,
  WS_SEARCHED = 92,
  WS_AREA_WATCHED = 93,
  WS_INVESTIGATION_ACCOMPANIED = 94,
  WS_SEARCH_ACCOMPANIED = 95,
  WS_AT_CORPSE = 96,
  WS_CORPSE_EXAMINED = 97,
  WS_AWAY_FROM_MINE = 98,
  WS_MINE_EXAMINED = 99,
  WS_AMBIENT_VIZ_DONE = 100,
  WS_CIVILIAN_CONFRONTED = 101,
  WS_CONFRONT_WAITED = 102,
  WS_AT_CONFRONT_POSITION = 103,
  WS_CIVILIAN_THREATENED = 104,
  WS_THREAT_WATCHED = 105,
  WS_CIVILIAN_OPPRESSED = 106,
  WS_RESTRICTED_AREA_RESOLVED = 107,
  WS_FLED_HEAVY_VEHICLE = 108,
  WS_HIDING_IN_SAFE_BUILDING = 109,
  WS_PLAYER_TAUNTED = 110,
  WS_CIVILIAN_TAUNTED = 111,
  WS_ENEMY_TAUNTED = 112,
  WS_SPECIAL_ORDERS_DONE = 113,
  WS_PROJECTILE_SHAKEN_OFF = 114,
  WS_FIRE_HANDLED = 115,
  WS_PROJECTILE_EVADED = 116,
  WS_PROJECTILE_DODGED = 117,
  WS_VEHICLE_EVADED = 118,
  WS_FLED_DEBRIS = 119,
  WS_SAFE = 120,
  WS_FLED_BUILDING = 121,
  WS_FLED_UNSAFE_BUILDING = 122,
  WS_FLED_BOMB = 123,
  WS_COWERED = 124,
  WS_SURRENDERED = 125,
  WS_LEFT_DEMOLITION_AREA = 126,
  WS_CUSTOM_CIV_ACTION_DONE = 127,
  WS_PED_ACTION_DONE = 128,
  WS_SPARE_129 = 129,
  WS_PED_WANDERED = 130,
  WS_PED_PANICKED = 131,
  WS_AMBIENT_ACTION_DONE = 132,
  WS_ACTION_NODE_USED = 133,
  WS_IN_ACTION_NODE = 134,
  WS_AT_ACTION_NODE = 135,
  WS_NOT_IN_ACTION_NODE = 136,
  WS_NO_AMBIENT_PROP = 137,
  WS_GAWKED = 138,
  WS_LOOKED_FOR_TROUBLE = 139,
  WS_HONK_ANSWERED = 140,
  WS_DRIVING_ON_RAIL = 141,
  WS_ESCAPED_PLAYER = 142,
  WS_AT_TURRET = 143,
  WS_ON_TURRET = 144,
  WS_OFF_TURRET = 145,
  WS_TIED_UP = 146,
  WS_LEADING_CONVOY = 147,
  WS_FOLLOWING_CONVOY = 148,
  WS_ESCORTING_CONVOY = 149,
  WS_WAITED_FOR_BODYGUARDS = 150,
  WS_IN_SAFEHOUSE = 151,
  WS_AT_DEFENSIVE_PERIMETER = 152,
  WS_NOT_IN_CONVOY = 153,
  WS_AT_MOVE_TARGET = 154,
  WS_CUSTOM_ANIMATION_DONE = 155,
  WS_CUSTOM_BEHAVIOR_DONE = 156,
  WS_AT_SABOTEUR_TARGET = 157,
  WS_TERRORIZED = 158,
  WS_AT_TERRORIZE_POSITION = 159,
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
  // The current disturbance was made by a human and is not looked at yet.
  bool disturbance_to_look_at = false;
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
