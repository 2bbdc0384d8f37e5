// Every script event id against its raiser in the running demo: a table row per id (two for the
// ids whose raisers differ in a way the record shows) names the function that raises it and the
// scene that makes it happen, and gives the record's words in order and type. A listener on the
// scripts' pool, registered by the scene's observer, checks the scene's rows as their raises come:
// handles that resolve to the right class (or name the demo object the scene acts on), indices,
// integers, floats by their bits, and the record's pointer for ids 5, 26, 49 and 61. Words the row
// does not name stay at 0xffffffff. Ids 6 and 37 must never be raised; the ids of the activities,
// the radio, the objectives, the mission rail and the continuous attack come with those.
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/goals/goal_console.h"
#include "ai/navigation/nav_repair_queue.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "base/hash.h"
#include "characters/action_node_claims.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/general_mover.h"
#include "destruction/object_mover.h"
#include "script/script_atoms.h"
#include "script/script_exit_line.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "script/script_timers.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_patrol.h"
#include "tools/script_writer.h"
#include "vehicles/vehicle.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_controls.h"
#include "weapons/salvage.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/trigger_region.h"
#include "world/mover_rules.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// ---- the demo objects the scenes act on ----
constexpr object_handle TOWER = 0x88000011;
constexpr object_handle CAR = 0x88000034;
constexpr object_handle FLYER = 0x880000e0;
constexpr object_handle WALKER = 0x880000e8;
constexpr object_handle TURRET = 0x88000031;
constexpr object_handle TOWER_AREA = 0x88000070;
constexpr object_handle TOWER_TRIGGER = 0x88000103;
constexpr object_handle AMBUSH_REGION = 0x88000074;
constexpr object_handle GUARD_NODE = 0x88000061;  // the "look around" action node by the house
constexpr const char* USER_TEXT = "Open_Gate";
constexpr const char* FAILURE_TEXT = "MISS_TEST";

// ---- the scenes ----
enum scene : uint8_t {
  NO_SCENE,  // raised by nothing: the row holds in every scene
  LATER,     // its raiser comes with a later subsystem
  TOWER_SHOT,
  KIT,
  AREAS,
  TRIGGER,
  DRIVE,
  MISSION,
  SCENES
};
const char* const SCENE_NAMES[SCENES] = {"", "", "tower shot", "kit", "areas", "trigger", "drive", "mission"};

// ---- the words ----
enum word : uint8_t {
  NONE,                // 0xffffffff
  ZERO,                // 0
  BYTE_0,              // the byte 0 (used)
  BYTE_1,              // the byte 1 (started)
  BUILDING,            // a mover of the building class
  MOVER,               // a mover of either class
  HUMAN,               // a human
  PLAYER,              // the local player
  VEHICLE,             // a vehicle
  THE_CAR,             // the demo car
  THE_FLYER,           // the demo flyer
  THE_WALKER,          // the demo walker
  THE_TURRET,          // the demo machine gun (gone when its death is raised)
  THE_TOWER,           // the demo tower
  SQUAD,               // a squad, or the one the scene killed (gone when its death is raised)
  TRIGGER_REGION,      // the sphere region by the tower
  AMBUSH_REGION_WORD,  // the demo's ambush region
  RESTRICTED_AREA,     // the tower's restricted area
  ACTION_NODE,
  OBJECT,           // any object
  TIMER,            // a script timer's handle
  TEAM,             // a team index, -1 for none
  ALERT_LEVEL,      // 0..3
  FRACTION,         // a float in 0..1
  EXPLOSION_INDEX,  // an explosion table row's index, -1 when unknown
  SHOTGUN_INDEX,    // the shotgun row's index
  COUNT,            // a whole number above 0
};
enum pointer : uint8_t { NO_POINTER, RIFLE_ROW, NODE_OF_WORD_2, USER_EVENT_TEXT, FAILURE_EVENT_TEXT };
// Between the first two words (both floats or integers).
enum relation : uint8_t { ANY, FIRST_ABOVE, FIRST_BELOW };

struct raiser_row {
  int id;
  const char* raiser;  // the function that raises it, or why nothing does
  scene where;
  word words[SCRIPT_EVENT_WORDS];
  pointer points_at = NO_POINTER;
  relation between = ANY;
  int nth = 0;  // the raise of the id in the scene that is checked (0: the first)
};

// clang-format off
const raiser_row ROWS[] = {
    {0, "object_mover_events_pass (a building's damage; word 3 its damage fraction)", TOWER_SHOT, {THE_TOWER, NONE, FRACTION}},
    {1, "object_mover_apply_explosion (an explosion on a building)", TOWER_SHOT, {THE_TOWER, EXPLOSION_INDEX, NONE}},
    {2, "object_mover_events_pass (a building's destruction)", TOWER_SHOT, {THE_TOWER, NONE, NONE}},
    {3, "salvage_spawn_piece", KIT, {NONE, NONE, NONE}},
    {4, "inventory_add_weapon (a picked-up shotgun)", KIT, {SHOTGUN_INDEX, NONE, NONE}},
    {5, "inventory add_to_held (rifle rounds for the held rifle)", KIT, {NONE, NONE, NONE}, RIFLE_ROW},
    {6, "nothing raises it", NO_SCENE, {}},
    {7, "the raids' end (activities)", LATER, {}},
    {8, "an activity's state change (activities)", LATER, {}},
    {9, "a raid's stance change (activities)", LATER, {}},
    {10, "the house arrest's defender count (activities)", LATER, {}},
    {11, "turret_kill", KIT, {THE_TURRET, NONE, NONE}},
    {12, "vehicle_explode", KIT, {THE_FLYER, NONE, NONE}},
    {13, "death_tell_others (a squad member the player kills)", KIT, {HUMAN, NONE, NONE}},
    {14, "the radio voice-line queue (audio)", LATER, {}},
    {15, "viz_control_change", KIT, {FRACTION, FRACTION, NONE}, NO_POINTER, FIRST_BELOW},
    {16, "morale_change (a fall)", KIT, {FRACTION, FRACTION, NONE}, NO_POINTER, FIRST_ABOVE},
    {17, "morale_change (a rise)", KIT, {FRACTION, FRACTION, NONE}, NO_POINTER, FIRST_BELOW},
    {20, "trigger_region update (the player runs into the tower's sphere)", TRIGGER, {PLAYER, TRIGGER_REGION, NONE}},
    {20, "ambush_region update (the drive crosses the ambush box)", DRIVE, {PLAYER, AMBUSH_REGION_WORD, NONE}},
    {21, "trigger_region update (the player runs out of the sphere)", TRIGGER, {PLAYER, TRIGGER_REGION, NONE}},
    {21, "ambush_region update (the drive leaves the ambush box)", DRIVE, {PLAYER, AMBUSH_REGION_WORD, NONE}},
    {23, "restricted_area update_for_player (the player in the tower's area)", AREAS, {RESTRICTED_AREA, NONE, NONE}},
    {24, "restricted_area update_for_player (the player out of it)", AREAS, {RESTRICTED_AREA, NONE, NONE}},
    {25, "the action mission_success", MISSION, {NONE, NONE, NONE}},
    {26, "the action mission_set_failed", MISSION, {ZERO, NONE, NONE}, FAILURE_EVENT_TEXT},
    {27, "raise_timer_elapsed (a timer runs out)", MISSION, {TIMER, NONE, NONE}},
    {28, "the action complete_objective (objectives)", LATER, {}},
    {29, "the action complete_mission_objective (objectives)", LATER, {}},
    {30, "general_streamed_in (the crate the scene drops)", AREAS, {MOVER, NONE, NONE}},
    {31, "player_ally_squad_add", KIT, {HUMAN, NONE, NONE}},
    {32, "alert_level_set (green to yellow)", KIT, {ALERT_LEVEL, ALERT_LEVEL, NONE}, NO_POINTER, FIRST_ABOVE},
    {33, "squad_member_lost (the last member)", KIT, {SQUAD, NONE, NONE}},
    {34, "squad_member_lost", KIT, {SQUAD, NONE, NONE}},
    {35, "vehicle_explode (killed by the player)", KIT, {THE_FLYER, TEAM, NONE}},
    {36, "human_on_killed (killed by the player)", KIT, {HUMAN, NONE, NONE}},
    {37, "nothing raises it", NO_SCENE, {}},
    {38, "nav_block_roads (rubble closes a road by the listed building)", AREAS, {BUILDING, NONE, NONE}},
    {39, "vehicle_explode (killed by the player in a vehicle)", KIT, {THE_CAR, TEAM, NONE}},
    {40, "vehicle_reduce_hit_points", KIT, {THE_FLYER, PLAYER, FRACTION}},
    {41, "player_starts_boarding", KIT, {THE_CAR, NONE, NONE}},
    {42, "report_player_left", KIT, {THE_CAR, NONE, NONE}},
    {43, "riding seat_character (a character gets in)", AREAS, {HUMAN, VEHICLE, NONE}},
    {44, "the mission vehicle rail (vehicle rails)", LATER, {}},
    {45, "combat_raise_target_event (the guard targets the player)", KIT, {HUMAN, NONE, NONE}},
    {46, "combat_raise_target_event (the guard targets the player's car)", KIT, {HUMAN, THE_CAR, NONE}},
    {47, "human_take_explosion_hit (the player in a blast)", TOWER_SHOT, {EXPLOSION_INDEX, NONE, NONE}},
    {48, "the continuous attack (activities)", LATER, {}},
    {49, "squad_raise_patrol_node_reached", KIT, {SQUAD, OBJECT, NONE}, NODE_OF_WORD_2},
    {50, "walker_mount", KIT, {THE_WALKER, NONE, NONE}},
    {51, "enter_action_node_action begin_use (started)", KIT, {ACTION_NODE, HUMAN, BYTE_1}},
    {51, "action_node_on_user_exit (used)", KIT, {ACTION_NODE, HUMAN, BYTE_0}, NO_POINTER, ANY, 1},
    {52, "squad_spawn_members", KIT, {SQUAD, NONE, NONE}},
    {53, "give_salvage (the player picks it up)", KIT, {COUNT, NONE, NONE}},
    {54, "update_motion (the satellite view's scripted seek arrives)", TRIGGER, {THE_TOWER, NONE, NONE}},
    {55, "character_listener object_interaction (the player runs into a crate)", AREAS, {MOVER, PLAYER, NONE}},
    {56, "critical_area entered (the player inside the mission's area)", MISSION, {NONE, NONE, NONE}},
    {57, "squad_despawn_members", DRIVE, {SQUAD, NONE, NONE}},
    {58, "human_on_destroy", DRIVE, {HUMAN, NONE, NONE}},
    {59, "weapon_fire round_events (the player's rocket)", TOWER_SHOT, {NONE, NONE, NONE}},
    {60, "human_update_render (a human no longer drawn)", AREAS, {HUMAN, NONE, NONE}},
    {61, "script_user_event (the console)", KIT, {NONE, NONE, NONE}, USER_EVENT_TEXT},
    {61, "the action post_event", MISSION, {NONE, NONE, NONE}, USER_EVENT_TEXT},
};
// clang-format on
constexpr int ROW_COUNT = static_cast<int>(std::size(ROWS));

// ---- what a run finds (in g_demo's notes) ----
// One byte per row: 0 not raised, 1 as the row says, 2 + w when word w is not, 5 for the pointer, 6
// for the relation; then the first failures' rows and words.
enum verdict : uint8_t { UNHEARD = 0, GOOD = 1, BAD_WORD = 2, BAD_POINTER = 5, BAD_RELATION = 6 };
constexpr int NOTE_FAILURES = (ROW_COUNT + 3) / 4, FAILURES_KEPT = 5, FAILURE_NOTES = 4;
static_assert(NOTE_FAILURES + FAILURES_KEPT * FAILURE_NOTES <= DEMO_NOTES);

uint8_t* verdicts() { return reinterpret_cast<uint8_t*>(g_demo.notes); }

scene g_scene = NO_SCENE;
uint32_t g_frame = 0;
int g_raised[SCRIPT_EVENT_IDS] = {};
object_handle g_squad_killed = OBJECT_HANDLE_NONE;

int32_t as_int(uint32_t w) { return static_cast<int32_t>(w); }
float as_float(const script_event_record& r, int i) { return script_event_float(r, i); }

bool is_class(uint32_t handle, const char* name) {
  object* o = object_from_handle(handle);
  return o && std::strcmp(o->get_class_name(), name) == 0;
}

bool word_holds(word kind, const script_event_record& r, int i) {
  const uint32_t w = r.words[i];
  object* o = object_from_handle(w);
  switch (kind) {
    case NONE: return w == 0xffffffffu;
    case ZERO: return w == 0;
    case BYTE_0: return w == 0;
    case BYTE_1: return w == 1;
    case BUILDING: return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_ZVK_MOVER;
    case MOVER: return o && o->type == OBJECT_TYPE_MOVER;
    case HUMAN: return human_from_handle(w) != nullptr;
    case PLAYER: return w == local_player_handle();
    case VEHICLE: return vehicle_from_handle(w) != nullptr;
    case THE_CAR: return w == CAR;
    case THE_FLYER: return w == FLYER;
    case THE_WALKER: return w == WALKER && walker_from_handle(w) != nullptr;
    case THE_TURRET: return w == TURRET;
    case THE_TOWER: return w == TOWER;
    case SQUAD: return squad_from_handle(w) != nullptr || w == g_squad_killed;
    case TRIGGER_REGION: return w == TOWER_TRIGGER && trigger_region_from_handle(w) != nullptr;
    case AMBUSH_REGION_WORD: return w == AMBUSH_REGION && is_class(w, "vururedo_ambush_region");
    case RESTRICTED_AREA: return w == TOWER_AREA && restricted_area_from_handle(w) != nullptr;
    case ACTION_NODE: return action_node_from_object(o) != nullptr;
    case OBJECT: return o != nullptr;
    case TIMER: return as_int(w) >= 0 && as_int(w) < SCRIPT_TIMER_COUNT;
    case TEAM: return as_int(w) >= -1 && as_int(w) < TEAM_COUNT;
    case ALERT_LEVEL: return w <= 3;
    case FRACTION: return as_float(r, i) >= 0.0f && as_float(r, i) <= 1.0f;
    case EXPLOSION_INDEX: return as_int(w) >= -1 && as_int(w) < 255;
    case SHOTGUN_INDEX: return weapon_info_find("shotgun") && as_int(w) == weapon_info_find("shotgun")->index;
    case COUNT: return as_int(w) > 0 && as_int(w) < 1000;
  }
  return false;
}

bool pointer_holds(pointer kind, const script_event_record& r) {
  switch (kind) {
    case NO_POINTER: return r.pointer == nullptr;
    case RIFLE_ROW: return r.pointer == weapon_info_find("rifle");
    case NODE_OF_WORD_2: return r.pointer && r.pointer == object_from_handle(r.words[1]);
    case USER_EVENT_TEXT: return r.pointer && std::strcmp(static_cast<const char*>(r.pointer), USER_TEXT) == 0;
    case FAILURE_EVENT_TEXT: return r.pointer && std::strcmp(static_cast<const char*>(r.pointer), FAILURE_TEXT) == 0;
  }
  return false;
}

bool relation_holds(const raiser_row& row, const script_event_record& r) {
  const bool floats = row.words[0] == FRACTION;
  const float a = floats ? as_float(r, 0) : static_cast<float>(as_int(r.words[0]));
  const float b = floats ? as_float(r, 1) : static_cast<float>(as_int(r.words[1]));
  if (row.between == FIRST_ABOVE) return a > b;
  if (row.between == FIRST_BELOW) return a < b;
  return true;
}

uint8_t verdict_of(const raiser_row& row, const script_event_record& r) {
  for (int i = 0; i < SCRIPT_EVENT_WORDS; ++i)
    if (!word_holds(row.words[i], r, i)) return static_cast<uint8_t>(BAD_WORD + i);
  if (!pointer_holds(row.points_at, r)) return BAD_POINTER;
  return relation_holds(row, r) ? GOOD : BAD_RELATION;
}

void keep_failure(int row, const script_event_record& r) {
  int32_t* n = g_demo.notes + NOTE_FAILURES;
  for (int k = 0; k < FAILURES_KEPT; ++k, n += FAILURE_NOTES) {
    if (n[0] != 0) continue;
    n[0] = row + 1;
    for (int i = 0; i < SCRIPT_EVENT_WORDS; ++i) n[1 + i] = as_int(r.words[i]);
    return;
  }
}

// The scripts' pool calls this for every raise of every id.
int heard(const script_event_record* record, script_listener*) {
  const int nth = g_raised[record->id]++;
  for (int i = 0; i < ROW_COUNT; ++i) {
    const raiser_row& row = ROWS[i];
    if (row.id != record->id) continue;
    uint8_t& v = verdicts()[i];
    if (row.where == NO_SCENE) {
      v = BAD_WORD;
      keep_failure(i, *record);
    } else if (row.where == g_scene && row.nth == nth) {
      v = verdict_of(row, *record);
      if (v != GOOD) keep_failure(i, *record);
    }
  }
  return 0;
}

void listen() {
  for (int i = 0; i < ROW_COUNT; ++i)
    if (ROWS[i].where == NO_SCENE) verdicts()[i] = GOOD;
  script_listener filled;
  filled.callback = heard;
  for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) {
    filled.event_id = id;
    script_add_listener(filled);
  }
}

// ---- what the scenes do ----
human* player_now() { return human_from_handle(local_player_handle()); }

vector3 at_feet() { return player_now()->position + vector3{0.0f, 0.3f, 0.0f}; }

void shotgun_at_feet() {
  prop_block block;
  const vector3 at = at_feet();
  world& w = world_main();
  if (weapon_create_props_init(&block, at, matrix33(), weapon_info_find("shotgun")))
    object_create(&w, object_type_id("weapon"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE);
}

void salvage_at_feet() { salvage_spawn_piece(SALVAGE_BUILDING_MATERIAL, at_feet(), matrix33()); }

// The player blows up the flyer (it burns down a few seconds later, while he sits in the car).
void player_blasts_flyer() {
  const object* flyer = object_from_handle(FLYER);
  if (!flyer) return;
  char line[128];
  std::snprintf(line, sizeof line, "explode_at %.1f %.1f %.1f demo_charge 1 player", flyer->position.x,
                flyer->position.y, flyer->position.z);
  console_execute(line);
}

// The player kills the demo patrol squad's spawned members.
void player_kills_squad() {
  object_squad* s = demo_patrol_squad();
  if (!s) return;
  g_squad_killed = s->handle;
  object_handle members[SQUAD_MEMBERS_MAX];
  const int count = s->member_count;
  for (int i = 0; i < count; ++i) members[i] = s->members[i];
  for (int i = 0; i < count; ++i)
    if (human* h = human_from_handle(members[i]))
      human_apply_damage(h, player_now(), -1.0f, 3, nullptr, nullptr, false, false);
}

// The guard claims the node and starts on it; later he leaves it.
void guard_starts_on_node() {
  npc* guard = demo_guard();
  const object_handle node = GUARD_NODE;
  if (!guard || !human_claim_action_node(guard, &node, 1)) return;
  ai_actions().actions[ai_action_row_find("enter_action_node_action")]->enter(guard, nullptr);
}
void guard_leaves_node() {
  npc* guard = demo_guard();
  if (guard) action_node_on_user_exit(action_node_from_object(object_from_handle(GUARD_NODE)), guard->handle);
}

void friend_joins() {
  npc* c = ai_npc_find_by_name("friend");
  if (c) player_ally_squad_add_second(local_player_get(), c);
}

void walker_mounts_car() {
  walker* w = walker_from_handle(WALKER);
  vehicle* car = vehicle_from_handle(CAR);
  if (w && car) walker_mount(w, car);
}

// A loose crate 2.5 m ahead of the running player; its rules raise the touch event.
void crate_ahead() {
  human* p = player_now();
  const vector3 at = p->position + p->orientation.forward * 2.5f + vector3{0.0f, 0.6f, 0.0f};
  prop_block block;
  const uint32_t key = 0x100;
  const uint8_t dynamic = 1;
  bool ok = prop_block_set_transform(&block, pk_op, at, matrix33{});
  ok = ok && prop_block_add_string("demo_crate", &block, pk_chunk_name);
  ok = ok && prop_block_set_value(&block, pk_uid.hash, &key, sizeof key);
  ok = ok && prop_block_add_string("crate_wood", &block, pk_props);
  ok = ok && prop_block_set_value(&block, pk_dynamic_object.hash, &dynamic, sizeof dynamic);
  world& w = world_main();
  object* o =
      ok ? object_create(&w, object_type_id("general_mover"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE)
         : nullptr;
  prop_block_free(&block);
  if (!o) return;
  static_cast<general_mover*>(o)->gm_flags |= GM_DISLODGE;
  if (mover_rules* rules = mover_rules_get(o)) rules->contact_event = true;
}

// Rubble over the whole width of the road nearest the player; the tower stands listed where the
// road search looks for the blocked bridge (the demo has no bridge).
void rubble_on_road() {
  building_type_list_add(1, TOWER);
  const vector3 from = player_now()->position;
  object_path_road* road = path_road_find_nearest(from, false, 400.0f);
  if (!road) return;
  destroyed_volume v;
  path_road_find_nearest_param(road, from, &v.position, true);
  v.local_min = {-8.0f, -1.0f, -8.0f};
  v.local_max = {8.0f, 2.0f, 8.0f};
  v.flags = DESTROYED_VOLUME_RUBBLE;
  nav_block_roads(v);
}

struct step {
  uint32_t frame;
  const char* line;  // a console line, or null for the call
  void (*call)();
};

// clang-format off
const step KIT_STEPS[] = {
    {2, nullptr, shotgun_at_feet},
    {4, "give_weapon rifle 30", nullptr},
    {6, "script_user_event Open_Gate", nullptr},
    {8, "alert_level 1", nullptr},
    {10, "morale_change 30", nullptr},
    {12, "morale_change -30", nullptr},
    {14, "viz_control_change 10", nullptr},
    {16, "vehicle_enter demo_car 0 immediate", nullptr},
    {18, nullptr, player_blasts_flyer},
    {30, nullptr, salvage_at_feet},
    {40, "explode_at 30 10 -50 demo_charge 1 player", nullptr},  // the machine gun
    {100, nullptr, player_kills_squad},
    {120, nullptr, guard_starts_on_node},
    {180, nullptr, guard_leaves_node},
    {190, "npc_place zvk_demo_civilian 72 10 -128 0 friend", nullptr},
    {200, nullptr, friend_joins},
    {240, "vehicle_exit", nullptr},
    {280, nullptr, walker_mounts_car},
};
const step AREAS_STEPS[] = {{10, nullptr, rubble_on_road}, {160, nullptr, crate_ahead}};
const step TRIGGER_STEPS[] = {{210, "satellite_camera_start", nullptr}, {220, "satellite_camera_set_target 0x88000011", nullptr}};
const step MISSION_STEPS[] = {{2, "mission_start demo_mission", nullptr}, {150, "mission_start demo_mission", nullptr}};
// clang-format on

struct scene_run {
  scene which;
  const char* script;  // the console script of the data folder, or null
  const char* input;   // the input script, or null
  uint32_t frames;
  const step* steps;
  int step_count;
};
template <size_t N>
constexpr scene_run with_steps(scene which, const char* script, const char* input, uint32_t frames,
                               const step (&steps)[N]) {
  return {which, script, input, frames, steps, static_cast<int>(N)};
}
const scene_run RUNS[] = {
    {TOWER_SHOT, "demo_shot.txt", "demo_shot_input.txt", 260, nullptr, 0},
    with_steps(KIT, nullptr, nullptr, 300, KIT_STEPS),
    with_steps(AREAS, "demo_areas.txt", "demo_areas_input.txt", 300, AREAS_STEPS),
    with_steps(TRIGGER, "demo_trigger.txt", "demo_trigger_input.txt", 300, TRIGGER_STEPS),
    {DRIVE, nullptr, "demo_drive.txt", 560, nullptr, 0},
    with_steps(MISSION, nullptr, nullptr, 240, MISSION_STEPS),
};

const scene_run* g_run = nullptr;

void observe(float) {
  if (++g_frame == 1) listen();
  for (int i = 0; i < g_run->step_count; ++i) {
    const step& s = g_run->steps[i];
    if (s.frame != g_frame) continue;
    if (s.line) console_execute(s.line);
    if (s.call) s.call();
  }
}

// The mission scene's territory script: once the mission runs, the critical area about the car (the
// player stands inside it), a timer of a second and the user event; the mission's success; then,
// in the second start, its failure.
std::string mission_script() {
  script_writer w;
  w.var("timer");
  w.begin_script(script_writer::arg("flag", "true").c_str());
  w.begin_delay(1, 1);
  w.action("enable_mission_critical_area",
           script_writer::arg("object", "88000034") + script_writer::arg("number", "40"));
  w.action("spawn_timer", script_writer::arg("number", "1"), "timer");
  w.action("post_event", script_writer::arg("string", USER_TEXT));
  w.end_delay();
  w.begin_delay(3, 3);
  w.action("mission_success");
  w.end_delay();
  w.begin_delay(7, 7);
  w.action("mission_set_failed", script_writer::arg("string", FAILURE_TEXT));
  w.end_delay();
  w.end_script();
  return w.text();
}
std::string g_mission_text;
void load_mission_script() {
  if (g_scene == MISSION) script_load_set_extra(g_mission_text.c_str(), "fixture.scriptx");
}

class script_event_raisers_game : public demo_game {
 protected:
  demo_result run_scene(const scene_run& s) {
    g_scene = s.which;
    g_run = &s;
    g_frame = 0;
    g_squad_killed = OBJECT_HANDLE_NONE;
    for (int& n : g_raised) n = 0;
    frame_time_us_ = 33333;
    input_ = s.input;
    before_run_ = load_mission_script;
    return run(s.script, s.frames, observe);
  }
};

std::string what_differs(uint8_t v) {
  if (v == BAD_POINTER) return "pointer";
  if (v == BAD_RELATION) return "order of its two values";
  return "word " + std::to_string(v - BAD_WORD + 1);
}

std::string failures_text(const demo_result& r) {
  std::string text;
  const int32_t* n = r.notes + NOTE_FAILURES;
  for (int k = 0; k < FAILURES_KEPT; ++k, n += FAILURE_NOTES) {
    if (n[0] == 0) continue;
    char line[160];
    std::snprintf(line, sizeof line, "\n  id %d (%s) raised with %08x %08x %08x", ROWS[n[0] - 1].id,
                  ROWS[n[0] - 1].raiser, static_cast<uint32_t>(n[1]), static_cast<uint32_t>(n[2]),
                  static_cast<uint32_t>(n[3]));
    text += line;
  }
  return text;
}

TEST_F(script_event_raisers_game, every_landed_raiser_sends_the_words_its_id_gives_in_order_and_type) {
  g_mission_text = mission_script();
  bool checked[ROW_COUNT] = {};
  for (const scene_run& s : RUNS) {
    SCOPED_TRACE(SCENE_NAMES[s.which]);
    const demo_result r = run_scene(s);
    ASSERT_EQ(r.exit_code, 0);
    const uint8_t* v = reinterpret_cast<const uint8_t*>(r.notes);
    const std::string failures = failures_text(r);
    for (int i = 0; i < ROW_COUNT; ++i) {
      const raiser_row& row = ROWS[i];
      if (row.where == NO_SCENE) {
        EXPECT_EQ(v[i], GOOD) << "id " << row.id << " is raised" << failures;
      } else if (row.where == s.which) {
        checked[i] = true;
        EXPECT_NE(v[i], UNHEARD) << "id " << row.id << " (" << row.raiser << ") is not raised";
        if (v[i] != UNHEARD) {
          EXPECT_EQ(v[i], GOOD) << "id " << row.id << " (" << row.raiser << ") sends another " << what_differs(v[i])
                                << failures;
        }
      }
    }
  }
  // Every id of 0..61 has its row (18, 19 and 22 are not used), and every scene row was looked at.
  for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) {
    bool listed = false;
    for (const raiser_row& row : ROWS) listed = listed || row.id == id;
    EXPECT_EQ(listed, id != 18 && id != 19 && id != 22) << "id " << id;
  }
  for (int i = 0; i < ROW_COUNT; ++i)
    if (ROWS[i].where != NO_SCENE && ROWS[i].where != LATER) {
      EXPECT_TRUE(checked[i]) << "row of id " << ROWS[i].id;
    }
}

// ---- the event atoms in the running game ----
// Two territory scripts waiting on events: "building_destroyed" of the tower and
// "player_enter_restricted_area" of the tower's area, each starting a timer. The observer notes the
// frame of the tower's first destruction record, of the area's first entry record, and the frames
// the scripts' starts were counted in.
constexpr int NOTE_ATOMS_KNOWN = 0, NOTE_DESTROYED_FRAME = 1, NOTE_ENTERED_FRAME = 2, NOTE_FIRST_START_FRAME = 3,
              NOTE_STARTS = 4, NOTE_ACTIONS = 5, NOTE_LINE_DIGEST = 6, NOTE_LINE_SEEN = 7;

std::string atom_scripts() {
  script_writer w;
  w.var("tower_timer");
  w.var("area_timer");
  w.begin_script(script_writer::event("building_destroyed", script_writer::arg("object", "88000011")).c_str());
  w.action("spawn_timer", script_writer::arg("number", "60"), "tower_timer");
  w.end_script();
  w.begin_script(
      script_writer::event("player_enter_restricted_area", script_writer::arg("object", "88000070")).c_str());
  w.action("spawn_timer", script_writer::arg("number", "60"), "area_timer");
  w.end_script();
  return w.text();
}
std::string g_atom_text;

int heard_for_atoms(const script_event_record* record, script_listener*) {
  int32_t* n = g_demo.notes;
  const bool tower = record->id == SCRIPT_EVENT_BUILDING_DESTROYED && record->words[0] == TOWER;
  const bool area = record->id == SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA && record->words[0] == TOWER_AREA;
  if (tower && n[NOTE_DESTROYED_FRAME] == 0) n[NOTE_DESTROYED_FRAME] = static_cast<int32_t>(g_frame);
  if (area && n[NOTE_ENTERED_FRAME] == 0) n[NOTE_ENTERED_FRAME] = static_cast<int32_t>(g_frame);
  return 0;
}

void observe_atoms(float) {
  int32_t* n = g_demo.notes;
  if (++g_frame == 1) {
    n[NOTE_ATOMS_KNOWN] = script_find_event("building_destroyed") && script_find_event("player_enter_restricted_area");
    script_listener filled;
    filled.callback = heard_for_atoms;
    for (const int id : {SCRIPT_EVENT_BUILDING_DESTROYED, SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA}) {
      filled.event_id = id;
      script_add_listener(filled);
    }
  }
  // The observer runs before the frame's script pass: a start it counts first came in the frame before.
  const int starts = script_runtime_totals().scripts_started;
  if (starts > 0 && n[NOTE_FIRST_START_FRAME] == 0) n[NOTE_FIRST_START_FRAME] = static_cast<int32_t>(g_frame - 1);
}

void load_atom_scripts() { script_load_set_extra(g_atom_text.c_str(), "fixture.scriptx"); }

void note_exit_line() {
  int32_t* n = g_demo.notes;
  n[NOTE_STARTS] = script_runtime_totals().scripts_started;
  n[NOTE_ACTIONS] = script_runtime_totals().actions_run;
  char line[512];
  n[NOTE_LINE_SEEN] = script_exit_line_text(line, sizeof line);
  n[NOTE_LINE_DIGEST] = static_cast<int32_t>(name_crc(line));
}

class event_atoms_in_play : public demo_game {
 protected:
  void SetUp() override {
    g_atom_text = atom_scripts();
    frame_time_us_ = 33333;
    before_run_ = load_atom_scripts;
    after_run_ = note_exit_line;
  }
  demo_result run_atoms(const char* script, uint32_t frames) {
    g_frame = 0;
    return run(script, frames, observe_atoms);
  }
};

TEST_F(event_atoms_in_play,
       the_tower_script_runs_once_in_the_frame_after_the_tower_breaks_and_the_area_script_on_the_drive) {
  demo_result explosions[2];
  for (demo_result& r : explosions) r = run_atoms("demo_explosion.txt", 150);
  ASSERT_EQ(explosions[0].notes[NOTE_ATOMS_KNOWN], 1)
      << "the event atoms building_destroyed and player_enter_restricted_area are registered";
  for (const demo_result& r : explosions) {
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    ASSERT_GT(n[NOTE_DESTROYED_FRAME], 0) << "the tower's destruction is raised";
    EXPECT_EQ(n[NOTE_FIRST_START_FRAME], n[NOTE_DESTROYED_FRAME] + 1) << "the script starts in the next frame";
    EXPECT_EQ(n[NOTE_FIRST_START_FRAME], explosions[0].notes[NOTE_FIRST_START_FRAME]) << "at the first run's frame";
    EXPECT_EQ(n[NOTE_STARTS], 1) << "once, the area script waiting";
    EXPECT_EQ(n[NOTE_ACTIONS], 1);
    EXPECT_EQ(n[NOTE_LINE_SEEN], 1);
  }
  EXPECT_EQ(explosions[0].notes[NOTE_LINE_DIGEST], explosions[1].notes[NOTE_LINE_DIGEST]) << "the same exit line";

  input_ = "demo_drive.txt";
  const demo_result drive = run_atoms("demo_drive_peace.txt", 480);
  ASSERT_EQ(drive.exit_code, 0);
  const int32_t* n = drive.notes;
  ASSERT_GT(n[NOTE_ENTERED_FRAME], 0) << "the drive enters the tower's area";
  EXPECT_EQ(n[NOTE_FIRST_START_FRAME], n[NOTE_ENTERED_FRAME] + 1) << "the script starts in the frame after the entry";
  EXPECT_EQ(n[NOTE_STARTS], 1) << "once, the tower standing";
}

}  // namespace
