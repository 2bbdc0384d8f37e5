/*
 * Holds the AI's tweak variables and the fixed data other AI code looks up by reference, pointer
 * or index. The variables live in one struct: registration gives the tweak table their addresses,
 * and ai_tweaks_apply_personality later copies a subset into the personality chances, so it has to
 * run after the variables have their values. The derived constants, tables, formation slots and
 * masks are file-level storage that ai_startup_data_build fills; before that call the constants,
 * cosines and formation slots read as zeros. The same call refreshes the used counts of the pool
 * list and compares each capacity with a second list kept in the same order.
 */
#include "ai/perception/ai_tweaks.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "ai/navigation/ai_queue.h"
#include "ai/records/npc_ai_record.h"
#include "ai/records/npc_personality.h"
#include "app/tweak.h"
#include "base/message.h"

namespace {

ai_tweaks g_tweaks;

// Uses the shortened conversion constant, so results differ slightly from those of an exact pi: 45
// degrees becomes 0.785385 radians, not 0.785398.
float cos_deg(float degrees) { return std::cos(degrees * AI_DEGREES_TO_RADIANS); }

// Zero until build_derived runs; a cosine limit read too early would be 0, which equals a 90
// degree limit.
ai_derived_constants g_derived{};
ai_cosine_record g_cosines[AI_COSINE_RECORDS] = {};
// Keys -1, 5, 4, 3, 2, 1 and 0.5; start-up fills the values of the first six.
ai_key_value g_key_values[AI_KEY_VALUE_PAIRS] = {{-1.0f, 0.0f}, {5.0f, 0.0f}, {4.0f, 0.0f}, {3.0f, 0.0f},
                                                 {2.0f, 0.0f},  {1.0f, 0.0f}, {0.5f, 0.0f}};
ai_world_state g_danger_mask;
ai_world_state g_civilian_mask;

// Also the sine of 60 degrees: an offset of (S, -0.5) has length 1 and points 30 degrees behind
// straight sideways.
constexpr float S = 0.8660254f;  // cos 30 degrees
// Used for both parts of a diagonal, so (H, -H) has length 1 as well.
constexpr float H = 0.7071068f;  // cos 45 degrees

// clang-format off
// Per slot: {parent, x, z} of types 0 to 5.
struct formation_cell { int32_t parent; float x, z; };
// Rows are slots and columns are types. Slot 0 names itself as parent, and each later slot names a
// lower-numbered one, so positions can be resolved in one pass from slot 0 up; keep that order
// when editing. Type 0, slot 4 for example hangs off slot 2 by (S, -0.5), and slot 2 hangs off
// slot 0 by the same step, so with aligned frames slot 4 sits at about (1.73, -1) from slot 0. In
// types 4 and 5 each slot hangs directly off slot 0, so their offsets grow with the slot number
// instead of chaining.
const formation_cell FORMATIONS[AI_FORMATION_SLOTS][AI_FORMATION_TYPES] = {
    {{0, 0, 0},      {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, -1}},
    {{0, -S, -0.5f}, {0, -1, 0},  {0, 0, -1},  {0, -H, -H}, {0, -1, 0},  {0, -0.5f, -1}},
    {{0, S, -0.5f},  {0, 0, -1},  {0, -1, 0},  {0, H, -H},  {0, 1, 0},   {0, 0.5f, -1}},
    {{0, 0, -1},     {1, 0, -1},  {1, -1, 0},  {2, -H, -H}, {0, -1, -1}, {0, -1, -2}},
    {{2, S, -0.5f},  {2, 0, -1},  {1, 0, -1},  {2, H, -H},  {0, 1, -1},  {0, 1, -2}},
    {{1, -S, -0.5f}, {3, 0, -1},  {4, -1, 0},  {1, -H, -H}, {0, -2, 0},  {0, -1, -1}},
    {{2, 0, -1},     {0, 1, 0},   {4, 0, -1},  {3, H, -H},  {0, 2, 0},   {0, 1, -1}},
    {{1, 0, -1},     {6, 0, -1},  {6, -1, 0},  {3, -H, -H}, {0, -2, -1}, {0, -1.5f, -2}},
    {{4, S, -0.5f},  {7, 0, -1},  {6, 0, -1},  {4, H, -H},  {0, 2, -1},  {0, 1.5f, -2}},
    {{5, -S, -0.5f}, {6, 1, 0},   {8, -1, 0},  {5, -H, -H}, {0, -3, 0},  {0, -1.5f, -1}},
    {{3, 0, -1},     {9, 0, -1},  {0, 1, 0},   {6, -H, -H}, {0, 3, 0},   {0, 1.5f, -1}},
    {{4, 0, -1},     {10, 0, -1}, {1, 1, 0},   {6, H, -H},  {0, -3, -1}, {0, -2, -2}},
    {{5, 0, -1},     {1, -1, 0},  {4, 1, 0},   {7, -H, -H}, {0, 3, -1},  {0, 2, -2}},
    {{8, S, -0.5f},  {12, 0, -1}, {6, 1, 0},   {8, H, -H},  {0, -4, 0},  {0, -2, -1}},
    {{9, -S, -0.5f}, {13, 0, -1}, {8, 1, 0},   {9, -H, -H}, {0, 4, 0},   {0, 2, -1}},
};
// clang-format on
ai_formation_slot g_formations[AI_FORMATION_TYPES][AI_FORMATION_SLOTS];

// Record pools of behaviours not built yet: a static buffer and one state byte a record (255 free).
template <int capacity, int size>
struct record_pool {
  // Raw bytes: the pool knows only the size of a record, not its type or alignment needs.
  uint8_t records[capacity][size] = {};
  uint8_t state[capacity];
  // The state bytes need this fill because zero would mean a record in use; without it a new pool
  // of 24 would count as 24 used.
  record_pool() { memset(state, 0xff, sizeof state); }
};
record_pool<24, 352> g_squad_records;
record_pool<180, 364> g_escort_records;
record_pool<100, 36> g_search_points;
record_pool<12, 88> g_search_groups;
record_pool<25, 176> g_investigations;
record_pool<350, 40> g_turret_uses;
// The value -1 marks an empty handle, so these arrays need explicit initialisers; zeroed storage
// would look occupied to the checks in ai_startup_data_build.
int32_t g_guard_handles[4][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
int32_t g_taunt_handles[4] = {-1, -1, -1, -1};

// Counts the state bytes that differ from 255 by adding the comparison result as 0 or 1. It scans
// the whole pool, so the cost follows the capacity and not the number in use.
template <int capacity, int size>
int32_t pool_used(const record_pool<capacity, size>& p) {
  int32_t used = 0;
  for (uint8_t s : p.state) used += s != 0xff;
  return used;
}

// The position in this list matters: ai_startup_data_build writes the used counts by fixed index,
// and EXPECTED_CAPACITIES is matched by index. The literal capacities and sizes repeat the
// template arguments of the pools above, so both places must change together. The guard handle
// entry, for example, is 4 records of 12 bytes, the three int32 handles of one row.
ai_startup_pool g_pools[] = {
    {"replan queue entries", AI_QUEUE_POOL_SIZE, static_cast<int32_t>(sizeof(ai_queue_entry)), 0},
    {"path request queue entries", AI_QUEUE_POOL_SIZE, static_cast<int32_t>(sizeof(ai_queue_entry)), 0},
    {"npc ai records", NPC_AI_INFOS_MAX, static_cast<int32_t>(sizeof(npc_ai_info)), 0},
    {"squad records", 24, 352, 0},
    {"escort records", 180, 364, 0},
    {"search points", 100, 36, 0},
    {"search groups", 12, 88, 0},
    {"investigations", 25, 176, 0},
    {"turret use records", 350, 40, 0},
    {"guard handle records", 4, 12, 0},
    {"taunt handles", 4, 4, 0},
};
// The capacities the start-up data is built for, in the order of g_pools.
constexpr int32_t EXPECTED_CAPACITIES[] = {100, 100, 100, 24, 180, 100, 12, 25, 350, 4, 4};
// Catches a pool added to one list but not the other at compile time. It compares lengths only, so
// two swapped entries would still compile.
static_assert(std::size(EXPECTED_CAPACITIES) == std::size(g_pools));

// Turns angles into cosines once, so that later tests can compare a dot product of unit vectors
// with a limit without calling trigonometric functions. A larger angle gives a smaller cosine, so
// a wider cone has the lower limit.
void build_derived() {
  ai_derived_constants& d = g_derived;
  // The factors are squares, because the distances are compared squared: 1.44 is 1.2 x 1.2, so 49
  // x 1.44 = 70.56 is the square of 8.4 m. The next two work out as 10.5 m and 35 m.
  d.follow_near_squared = AI_BASE_DISTANCE_SQUARED * 1.44f;
  d.follow_mid_squared = AI_BASE_DISTANCE_SQUARED * 2.25f;
  d.follow_far_squared = AI_BASE_DISTANCE_SQUARED * 25.0f;
  // Kept apart from cos_45: this angle is slightly below a quarter of pi, giving about 0.707116
  // where H gives 0.707107. Merging the two would shift one of the limits.
  d.guard_cos_45 = std::cos(0.785385f);
  d.cos_45 = H;
  d.cos_12 = cos_deg(12.0f);
  d.cos_18 = cos_deg(18.0f);
  d.cos_20 = cos_deg(20.0f);
  // Tangent as sine over cosine, with both taken from the same rounded angle.
  d.tan_20 = std::sin(20.0f * AI_DEGREES_TO_RADIANS) / cos_deg(20.0f);
  d.cos_60 = cos_deg(60.0f);
  d.cos_5 = cos_deg(5.0f);
  // The order fixes the meaning of each index in combat_cos. Angles above 90 degrees give negative
  // limits: entry 2, 120 degrees, becomes about -0.5 and so also admits directions somewhat
  // behind.
  const float combat[] = {100.0f, 80.0f, 120.0f, 60.0f, 110.0f, 70.0f, 110.0f};
  for (size_t i = 0; i < std::size(combat); ++i) d.combat_cos[i] = cos_deg(combat[i]);
  const float weapon[] = {75.0f, 80.0f, 70.0f, 30.0f, 30.0f, 100.0f};
  for (size_t i = 0; i < std::size(weapon); ++i) d.weapon_cos[i] = cos_deg(weapon[i]);
  // The product is 6.84.
  d.camera_product = 3.8f * 1.8f;
  // One angle for each record, in index order; 7.5 degrees gives about 0.9914. Only the cosine
  // member is written, so the two words of each record stay zero.
  const float cosines[AI_COSINE_RECORDS] = {7.5f, 5.0f, 5.0f, 5.0f, 3.0f, 3.0f, 3.0f, 3.0f, 7.5f, 5.0f, 5.0f, 3.0f};
  for (int i = 0; i < AI_COSINE_RECORDS; ++i) g_cosines[i].cosine = cos_deg(cosines[i]);
  const float values[] = {1.0f, 3.0f, 5.0f, 10.0f, 15.0f, 20.0f};
  // The bound is the six values, not the seven pairs, so the pair with key 0.5 keeps its value of
  // 0. Pairing is by position: key -1 gets 1, key 5 gets 3, key 4 gets 5, and so on to key 1 with
  // 20.
  for (size_t i = 0; i < std::size(values); ++i) g_key_values[i].value = values[i];
}

// Swaps the index order from slot first, which suits the written table, to type first, so that the
// 15 slots of one formation lie next to each other.
void build_formations() {
  for (int slot = 0; slot < AI_FORMATION_SLOTS; ++slot)
    for (int type = 0; type < AI_FORMATION_TYPES; ++type) {
      const formation_cell& c = FORMATIONS[slot][type];
      // The table's two numbers become x and z with a height of 0. The braces fill the members by
      // position, so they depend on offset being declared before parent.
      g_formations[type][slot] = {vector3{c.x, 0.0f, c.z}, c.parent};
    }
}

// Builds both masks from lists of condition names, so renumbering the conditions needs no change
// here.
void build_masks() {
  g_danger_mask = ai_world_state_of({WS_PROJECTILE_EVADED, WS_PROJECTILE_DODGED, WS_VEHICLE_EVADED, WS_FLED_DEBRIS,
                                     WS_SAFE, WS_FLED_UNSAFE_BUILDING});
  g_civilian_mask = ai_world_state_of({WS_CIVILIAN_THREATENED, WS_CIVILIAN_OPPRESSED});
}

}  // namespace

// Hands out a mutable reference to the single instance; a write through it changes the very
// storage whose addresses were registered.
ai_tweaks& ai_tweaks_get() { return g_tweaks; }

// Can be called again: names that are already present are refused by the table but found by
// tweak_find, so they don't count as failures.
bool ai_tweaks_register() {
  // The table below is static, so the entry addresses passed to the registry stay valid after this
  // function returns. Each type tag has to match its field, because int and float fields are given
  // alike by address. The array size is fixed at AI_TWEAK_COUNT: too many entries fail to compile,
  // but too few would leave empty ones at the end.
  ai_tweaks& t = g_tweaks;
  // clang-format off
  static const tweak_variable variables[AI_TWEAK_COUNT] = {
      {"Sniper_attack_player_chance", &t.sniper_attack_player_chance, TWEAK_INT},
      {"Ai_fame_num_missions_completed", &t.ai_fame_num_missions_completed, TWEAK_INT},
      {"Ai_no_fall_back_chance", &t.ai_no_fall_back_chance, TWEAK_INT},
      {"Ai_heavy_vehicle_always_cower_chance", &t.ai_heavy_vehicle_always_cower_chance, TWEAK_INT},
      {"Ai_flee_to_defensive_cover_chance", &t.ai_flee_to_defensive_cover_chance, TWEAK_INT},
      {"Ai_flee_to_safe_building_chance", &t.ai_flee_to_safe_building_chance, TWEAK_INT},
      {"Ai_remote_charge_panic_chance", &t.ai_remote_charge_panic_chance, TWEAK_INT},
      {"Vururedo_follow_player_chance", &t.vururedo_follow_player_chance, TWEAK_INT},
      {"Civilian_stand_up_to_viz_chance", &t.civilian_stand_up_to_viz_chance, TWEAK_INT},
      {"Civilian_freeze_cower_chance", &t.civilian_freeze_cower_chance, TWEAK_INT},
      {"Civilian_always_flee_viz_chance", &t.civilian_always_flee_viz_chance, TWEAK_INT},
      {"Ai_viz_on_fire_panic_chance", &t.ai_viz_on_fire_panic_chance, TWEAK_INT},
      {"Ai_krx_on_fire_panic_chance", &t.ai_krx_on_fire_panic_chance, TWEAK_INT},
      {"Ai_civ_on_fire_panic_chance", &t.ai_civ_on_fire_panic_chance, TWEAK_INT},
      {"Ai_mar_on_fire_panic_chance", &t.ai_mar_on_fire_panic_chance, TWEAK_INT},
      {"Ai_default_on_fire_panic_chance", &t.ai_default_on_fire_panic_chance, TWEAK_INT},
      {"Ai_cycle_flee_behavior_flee_time", &t.ai_cycle_flee_behavior_flee_time, TWEAK_INT},
      {"Ai_cycle_flee_behavior_hide_time", &t.ai_cycle_flee_behavior_hide_time, TWEAK_INT},
      {"Civilian_max_wounded_hp_pct", &t.civilian_max_wounded_hp_pct, TWEAK_FLOAT},
      {"Sniper_prefer_enemy_y_dist", &t.sniper_prefer_enemy_y_dist, TWEAK_FLOAT},
      {"Sniper_prefer_enemy_xz_dist", &t.sniper_prefer_enemy_xz_dist, TWEAK_FLOAT},
      {"Advance_flanking_spread", &t.advance_flanking_spread, TWEAK_FLOAT},
      {"Civilian_avoid_player_thrown_weapon_dist", &t.civilian_avoid_player_thrown_weapon_dist, TWEAK_FLOAT},
      {"Viz_notice_player_with_obvious_weapon_dist", &t.viz_notice_player_with_obvious_weapon_dist, TWEAK_FLOAT},
      {"Ai_fov_length_low", &t.ai_fov_length_low, TWEAK_FLOAT},
      {"Ai_fov_length_low_spotted", &t.ai_fov_length_low_spotted, TWEAK_FLOAT},
      {"Ai_fov_length_high", &t.ai_fov_length_high, TWEAK_FLOAT},
      {"Ai_fov_length_high_spotted", &t.ai_fov_length_high_spotted, TWEAK_FLOAT},
      {"Ai_fov_width", &t.ai_fov_width, TWEAK_FLOAT},
      {"Ai_fov_width_spotted", &t.ai_fov_width_spotted, TWEAK_FLOAT},
      {"Ai_fov_height", &t.ai_fov_height, TWEAK_FLOAT},
      {"Ai_fov_height_spotted", &t.ai_fov_height_spotted, TWEAK_FLOAT},
      {"Vururedo_kill_taunt_chance", &t.vururedo_kill_taunt_chance, TWEAK_INT},
      {"Ai_target_player_in_walker_dist", &t.ai_target_player_in_walker_dist, TWEAK_FLOAT},
      {"Player_friendly_fire_threshold", &t.player_friendly_fire_threshold, TWEAK_FLOAT},
      {"Player_friendly_fire_expire_time", &t.player_friendly_fire_expire_time, TWEAK_INT},
      {"max_npcs_attacking_player_green", &t.max_npcs_attacking_player_green, TWEAK_INT},
      {"max_npcs_attacking_player_yellow", &t.max_npcs_attacking_player_yellow, TWEAK_INT},
      {"max_npcs_attacking_player_orange", &t.max_npcs_attacking_player_orange, TWEAK_INT},
      {"max_npcs_attacking_player_red", &t.max_npcs_attacking_player_red, TWEAK_INT},
      {"Ai_removes_attached_projectile_time", &t.ai_removes_attached_projectile_time, TWEAK_INT},
      {"Ai_cover_dist_acquire_visual", &t.ai_cover_dist_acquire_visual, TWEAK_FLOAT},
      {"Ai_voice_morale_boost_chance", &t.ai_voice_morale_boost_chance, TWEAK_INT},
      {"Ai_voice_team_specific_chance", &t.ai_voice_team_specific_chance, TWEAK_INT},
      {"Ai_cover_dist_combat", &t.ai_cover_dist_combat, TWEAK_FLOAT},
      {"Ai_cover_dist_dodge_reload", &t.ai_cover_dist_dodge_reload, TWEAK_FLOAT},
      {"Vururedo_walk_advance_min_chance", &t.vururedo_walk_advance_min_chance, TWEAK_FLOAT},
      {"Vururedo_walk_advance_max_chance", &t.vururedo_walk_advance_max_chance, TWEAK_FLOAT},
      {"Vururedo_walk_advance_min_dist", &t.vururedo_walk_advance_min_dist, TWEAK_FLOAT},
      {"Vururedo_walk_advance_max_dist", &t.vururedo_walk_advance_max_dist, TWEAK_FLOAT},
      {"Advance_flanking_min_dist", &t.advance_flanking_min_dist, TWEAK_FLOAT},
      {"Ai_cover_dist_melee", &t.ai_cover_dist_melee, TWEAK_FLOAT},
      {"Ai_cover_dist_melee_no_npc_damage", &t.ai_cover_dist_melee_no_npc_damage, TWEAK_FLOAT},
      {"Ai_cover_dist_combat_support", &t.ai_cover_dist_combat_support, TWEAK_FLOAT},
      {"Ai_cover_dist_hold_position", &t.ai_cover_dist_hold_position, TWEAK_FLOAT},
      {"Horn_honk_prob", &t.horn_honk_prob, TWEAK_FLOAT},
      {"Horn_honk_period_min_ms", &t.horn_honk_period_min_ms, TWEAK_INT},
      {"Horn_honk_period_max_ms", &t.horn_honk_period_max_ms, TWEAK_INT},
      {"Horn_cooldown_period_min_ms", &t.horn_cooldown_period_min_ms, TWEAK_INT},
      {"Horn_cooldown_period_max_ms", &t.horn_cooldown_period_max_ms, TWEAK_INT},
      {"Tank_turret_smooth", &t.tank_turret_smooth, TWEAK_FLOAT},
      {"Ai_reuse_turret_after_ineffective_time", &t.ai_reuse_turret_after_ineffective_time, TWEAK_INT},
  };
  // clang-format on
  bool ok = true;
  // Carries on after a refusal, so one bad variable does not keep the rest from being registered.
  for (const tweak_variable& v : variables)
    if (!tweak_table_register(tweak_registry(), &v) && tweak_find(v.name) < 0) ok = false;
  // One message covers any number of refusals and does not name the variables.
  if (!ok) msg_set("the tweak table refused AI variables");
  return ok;
}

// Copies values instead of sharing them, so a tweak variable changed later has no effect on the
// personality chances until this runs again.
void ai_tweaks_apply_personality() {
  const ai_tweaks& t = g_tweaks;
  ai_personality_chances& c = ai_personality_chances_get();
  c.flee_to_defensive_cover = t.ai_flee_to_defensive_cover_chance;
  c.flee_to_safe_building = t.ai_flee_to_safe_building_chance;
  c.vururedo_follow_player = t.vururedo_follow_player_chance;
  c.remote_charge_panic = t.ai_remote_charge_panic_chance;
  // By team: 0 korid, 1 viz, 2 civilians; the last team rolls against the default chance (the
  // variable of its own is registered but read by nothing).
  c.on_fire_panic[0] = t.ai_krx_on_fire_panic_chance;
  c.on_fire_panic[1] = t.ai_viz_on_fire_panic_chance;
  c.on_fire_panic[2] = t.ai_civ_on_fire_panic_chance;
  c.on_fire_panic[3] = t.ai_default_on_fire_panic_chance;
  c.heavy_vehicle_always_cower = t.ai_heavy_vehicle_always_cower_chance;
  c.no_fall_back = t.ai_no_fall_back_chance;
  c.civilian_stand_up_to_viz = t.civilian_stand_up_to_viz_chance;
  c.civilian_freeze_cower = t.civilian_freeze_cower_chance;
  c.civilian_always_flee_viz = t.civilian_always_flee_viz_chance;
  // The times are converted from int to float without scaling: a variable set to 8 becomes 8.0
  // seconds.
  c.cycle_flee_flee_seconds = static_cast<float>(t.ai_cycle_flee_behavior_flee_time);
  c.cycle_flee_hide_seconds = static_cast<float>(t.ai_cycle_flee_behavior_hide_time);
}

const ai_derived_constants& ai_derived() { return g_derived; }
const ai_cosine_record* ai_cosine_table() { return g_cosines; }
const ai_key_value* ai_key_value_table() { return g_key_values; }

// Both indices are checked, and null is returned outside the 6 types and 15 slots. Types 7 and 8
// get null here too, since they have no table; only formation_slot_parent knows them.
const ai_formation_slot* ai_formation_slot_at(int type, int slot) {
  if (type < 0 || type >= AI_FORMATION_TYPES || slot < 0 || slot >= AI_FORMATION_SLOTS) return nullptr;
  return &g_formations[type][slot];
}

int formation_slot_parent(int type, int slot) {
  // A column needs no table: slot 5 follows slot 4. This comes before the range check, so slot 0
  // yields -1, which callers must not use as an index.
  if (type == 7 || type == 8) return slot - 1;
  const ai_formation_slot* s = ai_formation_slot_at(type, slot);
  // An unknown type or a slot out of range falls back to parent 0.
  return s ? s->parent : 0;
}

const ai_world_state& ai_danger_goal_mask() { return g_danger_mask; }
const ai_world_state& ai_civilian_pressure_mask() { return g_civilian_mask; }

int ai_startup_pool_count() { return static_cast<int>(std::size(g_pools)); }
// The index is the position in g_pools; negative or too large values give null.
const ai_startup_pool* ai_startup_pool_at(int index) {
  return index >= 0 && index < ai_startup_pool_count() ? &g_pools[index] : nullptr;
}

// Repeated calls give the same tables because each step overwrites its results instead of adding
// to them.
bool ai_startup_data_build() {
  build_derived();
  build_formations();
  build_masks();
  // The indices 3 to 10 are the positions of these pools in g_pools, so inserting an entry higher
  // up in the list means renumbering them. Entries 0 to 2 are not updated here and keep their
  // initial count of 0.
  g_pools[3].used = pool_used(g_squad_records);
  g_pools[4].used = pool_used(g_escort_records);
  g_pools[5].used = pool_used(g_search_points);
  g_pools[6].used = pool_used(g_search_groups);
  g_pools[7].used = pool_used(g_investigations);
  g_pools[8].used = pool_used(g_turret_uses);
  g_pools[9].used = g_guard_handles[0][0] == -1 ? 0 : 1;
  g_pools[10].used = g_taunt_handles[0] == -1 ? 0 : 1;
  bool ok = true;
  // Goes through the whole list even after a mismatch, so the log gets one line for each pool that
  // differs. The data is already built by then; a false result reports a difference but undoes
  // nothing.
  for (int i = 0; i < ai_startup_pool_count(); ++i) {
    const ai_startup_pool& p = g_pools[i];
    if (p.capacity != EXPECTED_CAPACITIES[i]) {
      debug_printf("*** Warning: the ai pool \"%s\" holds %d records of %d bytes, not %d ***\n", p.name, p.capacity,
                   p.record_size, EXPECTED_CAPACITIES[i]);
      msg_set("the ai pool \"%s\" holds %d records, not %d", p.name, p.capacity, EXPECTED_CAPACITIES[i]);
      ok = false;
    }
  }
  return ok;
}
