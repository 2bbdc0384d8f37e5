// The gameplay frame of the running demo game, recorded pass by pass: it runs every pass of the
// game's list (game/frame_passes.cpp) once, in the list's order and at the list's places, and
// nothing else; and that order is the one the world update calls the subsystems in. The hub's
// frame hooks and the world state's update steps are the game's rows and run in their order, the
// world state's inside the "alert" hook. The human passes of the list run their entries of the
// characters' pass table. The world state's and the population's calls, told by their profile
// zones, run in their order from start-up to world exit.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ai/campaign/world_state.h"
#include "app/gameplay_tables.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "characters/human_passes.h"
#include "game/frame_passes.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 12, WATCHED_FRAME = 6;

// Every pass of one frame, in the order the world update calls the subsystems. The subsystems
// not built yet (navigation, ladders, multiplayer destruction, human poses, air strikes, scripts
// and radio, zones, activities) have no pass.
const char* const EXPECTED[] = {
    // Before the physics step. The frame's start: the control context, the console lines kept for
    // play.
    "control context", "console on play",
    // Weapons.
    "weapon refire timers", "weapon class steps",
    // The explosion queue.
    "explosion requests",
    // Among the others: the camera while a cinematic plays.
    "cinematic camera", "ai frame update", "navigation frame update", "navigation repair", "ai sight pairs",
    // Convoys and the spawn nodes (the squads are cared for in the hub's world-state step).
    "convoys", "spawn nodes",
    // Destruction, with the movers' fades and events.
    "general mover states", "destruction manager", "mover fades and events",
    // The camera.
    "camera look input",
    // The gameplay-table hub's hook.
    "gameplay hub",
    // The animation library.
    "animation library",
    // Turrets.
    "turrets before physics",
    // The vehicles' doors and door uses.
    "vehicle interaction",
    // Players.
    "players' update", "player aim", "player hold",
    // The non-player characters' thinking.
    "npcs' think",
    // Hazards to humans.
    "humans burning",
    // Items.
    "salvage pieces", "items before physics",
    // Debris (the voice lines run with the audio, after the physics step).
    "destruction debris", "debris objects",
    // Character rigs.
    "players' rigs", "npcs' rigs",
    // Vehicles before physics: the AI's vehicle pass, then every living vehicle.
    "vehicles before physics",
    // Human locomotion and the animation of every human rig.
    "humans' locomotion", "humans' root motion", "animation jobs",
    // The physics step.
    "physics step",
    // After it: ragdolls and character controllers.
    "character controllers",
    // Vehicles after physics.
    "vehicles after physics", "automobile drive report", "flyer flight report",
    // Destruction's work after the step.
    "general mover anchors", "rubble and links", "destruction effects",
    // Safehouses.
    "safehouses",
    // Humans after physics.
    "humans after physics", "cloth jobs", "player distance",
    // Projectiles.
    "projectiles",
    // Turrets.
    "turrets after physics",
    // The camera.
    "gameplay camera",
    // The players' weapon use.
    "held weapon triggers", "weapon upkeep",
    // Attachments.
    "human bone attachments", "cloth poses", "object attachments",
    // Items.
    "carried object contacts", "items after physics",
    // Trigger regions.
    "trigger regions",
    // The mission flow, the mission scripts and the radio, the mission result screen.
    "mission flow", "mission scripts", "mission result screen",
    // Destruction and explosions again.
    "shape cutters",
    // Highlights: the humans' render updates, the highlight table's upkeep, the corner brackets.
    "humans' render updates", "highlights", "bracket highlights",
    // Effects.
    "wind", "ambient weather", "backpacks", "effect objects", "tracers", "sight blockers", "glass",
    // Audio: the voices, then the listener, probes, wind and filter with the audio thread's passes.
    "voice lines", "game audio",
    // Restricted areas and ambush regions.
    "restricted areas", "ambush regions",
    // The activities' passes.
    "activity result popup", "critical area",
    // The render glue.
    "camera publish", "moved objects", "radial blur", "audio device",
    // Then the gameplay state's own calls: the world update and the checkpoint.
    "spatial index flush", "world update", "time of day", "checkpoint"};
constexpr int EXPECTED_COUNT = sizeof EXPECTED / sizeof EXPECTED[0];

// The vehicles' and level objects' passes at the places of the world update they belong to:
// the doors and door uses after the turrets and before the players, the vehicles around the
// physics step, the convoys and spawn nodes with the AI's early work, the debris objects beside
// destruction's debris, the restricted areas and ambushes late in the frame.
const struct {
  const char* name;
  world_pass_slot slot;
} PLACES[] = {
    {"convoys", WORLD_PASS_CONVOYS},
    {"spawn nodes", WORLD_PASS_CONVOYS},
    {"gameplay hub", WORLD_PASS_HUB},
    {"vehicle interaction", WORLD_PASS_VEHICLE_INTERACTION},
    {"destruction debris", WORLD_PASS_DEBRIS},
    {"debris objects", WORLD_PASS_DEBRIS},
    {"vehicles before physics", WORLD_PASS_VEHICLES_BEFORE},
    {"vehicles after physics", WORLD_PASS_VEHICLES_AFTER},
    {"automobile drive report", WORLD_PASS_VEHICLES_AFTER},
    {"flyer flight report", WORLD_PASS_VEHICLES_AFTER},
    {"restricted areas", WORLD_PASS_RESTRICTED_AREAS},
    {"ambush regions", WORLD_PASS_RESTRICTED_AREAS},
    {"activity result popup", WORLD_PASS_ACTIVITIES},
    {"critical area", WORLD_PASS_ACTIVITIES},
    {"safehouses", WORLD_PASS_HUMANS_AFTER},
    {"trigger regions", WORLD_PASS_MOVERS_TRIGGERS},
    {"mission flow", WORLD_PASS_SCRIPTS_RADIO},
    {"mission scripts", WORLD_PASS_SCRIPTS_RADIO},
    {"mission result screen", WORLD_PASS_SCRIPTS_RADIO},
};

// The hub's per-frame hooks, the game's rows in their order: the civilians' assist check before
// the alert and the world state, the action nodes and the mission start nodes just before the
// roadblocks, the activity manager after the spawn policies, the ambient army events last of all.
const char* const HUB_HOOKS[] = {"script points",
                                 "civilians joining",
                                 "alert",
                                 "action nodes",
                                 "mission start nodes",
                                 "roadblocks",
                                 "placed lights",
                                 "held item textures",
                                 "ambient props and population",
                                 "spawn type policies",
                                 "activities",
                                 "machine movers",
                                 "ambient vehicle director",
                                 "ambient army events"};
constexpr int HUB_HOOK_COUNT = sizeof HUB_HOOKS / sizeof HUB_HOOKS[0];

// Notes: the passes of the recorded frame, those of them that are not in the game's list at its
// place, the hub's frame hooks, then each hook's place in HUB_HOOKS plus one (0 for one not in
// it), then each pass's place in the game's list plus one, a byte each.
constexpr int NOTE_PASSES = 0, NOTE_STRANGERS = 1, NOTE_HUB_COUNT = 2, NOTE_HUB = 3, HUB_NOTES = 4;
constexpr int HUB_MAX = HUB_NOTES * 4;
constexpr int NOTE_ORDER = NOTE_HUB + HUB_NOTES;
constexpr int ORDER_MAX = (DEMO_NOTES - NOTE_ORDER) * 4;
constexpr char OBSERVER[] = "test observer";

int g_last_slot = WORLD_PASS_DESTRUCTION_AFTER_STEP;  // the observer's place, where the watch begins
int g_frames_begun = 0;
uint8_t g_order[ORDER_MAX];

int list_index(world_pass_slot slot, const char* name) {
  int count = 0;
  const world_pass* list = frame_passes(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, name) == 0) return list[i].slot == slot ? i : -1;
  return -1;
}

// A slot lower than the last begins a frame: the first such frame is recorded, the next ends it.
void watch(world_pass_slot slot, const char* name) {
  if (slot < g_last_slot && ++g_frames_begun == 2) {
    world_pass_watch_set(nullptr);
    std::memcpy(&g_demo.notes[NOTE_ORDER], g_order, sizeof g_order);
    return;
  }
  g_last_slot = slot;
  if (g_frames_begun != 1 || std::strcmp(name, OBSERVER) == 0) return;
  const int index = list_index(slot, name);
  if (index < 0) ++g_demo.notes[NOTE_STRANGERS];
  const int at = g_demo.notes[NOTE_PASSES]++;
  if (at < ORDER_MAX) g_order[at] = static_cast<uint8_t>(index + 1);
}

void record_hub_hooks() {
  const gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);
  g_demo.notes[NOTE_HUB_COUNT] = hooks.count;
  uint8_t places[HUB_MAX] = {};
  for (int i = 0; i < hooks.count && i < HUB_MAX; ++i)
    for (int k = 0; k < HUB_HOOK_COUNT; ++k)
      if (std::strcmp(hooks.hooks[i].name, HUB_HOOKS[k]) == 0) places[i] = static_cast<uint8_t>(k + 1);
  std::memcpy(&g_demo.notes[NOTE_HUB], places, sizeof places);
}

void observe(float) {
  static uint32_t frame = 0;
  if (++frame != WATCHED_FRAME) return;
  world_pass_watch_set(watch);
  record_hub_hooks();
}

class frame_order : public demo_game {};

TEST_F(frame_order, a_gameplay_frame_runs_the_games_list_in_the_order_of_the_world_update) {
  int count = 0;
  const world_pass* list = frame_passes(&count);
  static_assert(EXPECTED_COUNT <= ORDER_MAX);
  ASSERT_LT(count, 255) << "a pass's place in the list fits a byte";
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) listed.push_back(list[i].name);
  EXPECT_EQ(listed, std::vector<std::string>(EXPECTED, EXPECTED + EXPECTED_COUNT));
  for (const auto& place : PLACES) {
    const world_pass* pass = frame_pass_find(place.name);
    ASSERT_NE(pass, nullptr) << place.name;
    EXPECT_EQ(pass->slot, place.slot) << place.name << " runs at another place of the world update";
  }

  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_STRANGERS], 0) << "every pass that ran is the game's list's, at its place";
  ASSERT_LE(r.notes[NOTE_PASSES], ORDER_MAX);
  uint8_t order[ORDER_MAX];
  std::memcpy(order, &r.notes[NOTE_ORDER], sizeof order);
  std::vector<std::string> ran;
  for (int i = 0; i < r.notes[NOTE_PASSES]; ++i)
    ran.push_back(order[i] > 0 && order[i] <= count ? list[order[i] - 1].name : "?");
  EXPECT_EQ(ran, std::vector<std::string>(EXPECTED, EXPECTED + EXPECTED_COUNT));

  ASSERT_LE(r.notes[NOTE_HUB_COUNT], HUB_MAX);
  uint8_t hub[HUB_MAX];
  std::memcpy(hub, &r.notes[NOTE_HUB], sizeof hub);
  std::vector<std::string> hooks;
  for (int i = 0; i < r.notes[NOTE_HUB_COUNT]; ++i) hooks.push_back(hub[i] > 0 ? HUB_HOOKS[hub[i] - 1] : "?");
  EXPECT_EQ(hooks, std::vector<std::string>(HUB_HOOKS, HUB_HOOKS + HUB_HOOK_COUNT));
}

// The world state's update steps, the game's rows in their order (world_state_update_step's).
const char* const WORLD_STATE_UPDATE[] = {"alert buildings",    "reinforcements", "reinforcement markers",
                                          "continuous support", "orders",         "activity squad watch",
                                          "squad upkeep",       "tank orders"};
static_assert(std::size(WORLD_STATE_UPDATE) == WORLD_STATE_STEPS);

// One frame of the hub as it runs: every frame hook, and inside the alert's the world state's steps
// (the demo's frames have no tank orders pending, so the tank step does not run).
const char* const HUB_RAN[] = {"script points",
                               "civilians joining",
                               "alert",
                               "alert buildings",
                               "reinforcements",
                               "reinforcement markers",
                               "continuous support",
                               "orders",
                               "activity squad watch",
                               "squad upkeep",
                               "action nodes",
                               "mission start nodes",
                               "roadblocks",
                               "placed lights",
                               "held item textures",
                               "ambient props and population",
                               "spawn type policies",
                               "activities",
                               "machine movers",
                               "ambient vehicle director",
                               "ambient army events"};

// Notes: how many hooks and steps ran in the recorded frame, the installed hooks and steps that are
// not the game's row at their place, whether tank orders were pending, then each one that ran as
// its name's place in HUB_HOOKS plus one (a hook) or STEP_PLACE plus its name's place in
// WORLD_STATE_UPDATE plus one (a step), a byte each (0: a name in neither).
constexpr int NOTE_RAN_COUNT = 0, NOTE_HOOKS_NOT_ROWS = 1, NOTE_STEPS_NOT_ROWS = 2, NOTE_TANKS_PENDING = 3,
              NOTE_RAN = 4;
constexpr int RAN_MAX = (DEMO_NOTES - NOTE_RAN) * 4;
constexpr int STEP_PLACE = 100;

gameplay_hook_fn g_hooks_saved[HUB_HOOK_COUNT] = {};
void (*g_steps_saved[WORLD_STATE_STEPS])() = {};
// What each installed hook and step records, told by its name.
uint8_t g_hook_place[HUB_HOOK_COUNT] = {};
uint8_t g_step_place[WORLD_STATE_STEPS] = {};
bool g_recording = false;
uint8_t g_hub_ran[RAN_MAX];

void ran(int place) {
  if (!g_recording) return;
  const int at = g_demo.notes[NOTE_RAN_COUNT]++;
  if (at < RAN_MAX) g_hub_ran[at] = static_cast<uint8_t>(place);
}
template <int I>
bool hook_recorder(int argument) {
  ran(g_hook_place[I]);
  return g_hooks_saved[I](argument);
}
template <int I>
void step_recorder() {
  ran(g_step_place[I]);
  g_steps_saved[I]();
}

// A name's place in the list plus one, `base` added (0 for a name not in it).
template <size_t N>
uint8_t place_of(const char* name, const char* const (&names)[N], int base) {
  for (size_t k = 0; k < N; ++k)
    if (std::strcmp(name, names[k]) == 0) return static_cast<uint8_t>(base + static_cast<int>(k) + 1);
  return 0;
}

// Counts the installed hooks and steps that are not the game's rows, then wraps each in a recorder.
template <int... H, int... S>
void wrap_hub(std::integer_sequence<int, H...>, std::integer_sequence<int, S...>) {
  constexpr gameplay_hook_fn HOOK_RECORDERS[] = {hook_recorder<H>...};
  constexpr void (*STEP_RECORDERS[])() = {step_recorder<S>...};
  int rows = 0;
  const gameplay_hook* hub_rows = frame_hub_hooks(&rows);
  gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);
  g_demo.notes[NOTE_HOOKS_NOT_ROWS] = hooks.count == rows ? 0 : 1;
  for (int i = 0; i < hooks.count && i < rows && i < HUB_HOOK_COUNT; ++i) {
    if (hooks.hooks[i].hook != hub_rows[i].hook || std::strcmp(hooks.hooks[i].name, hub_rows[i].name) != 0)
      ++g_demo.notes[NOTE_HOOKS_NOT_ROWS];
    g_hook_place[i] = place_of(hooks.hooks[i].name, HUB_HOOKS, 0);
    g_hooks_saved[i] = hooks.hooks[i].hook;
    hooks.hooks[i].hook = HOOK_RECORDERS[i];
  }
  const world_state_step* step_rows = frame_world_state_steps(&rows);
  world_state_steps& steps = world_state_steps_get();
  g_demo.notes[NOTE_STEPS_NOT_ROWS] = rows == WORLD_STATE_STEPS ? 0 : 1;
  for (int i = 0; i < WORLD_STATE_STEPS && i < rows; ++i) {
    if (steps.update[i].run != step_rows[i].run || std::strcmp(steps.update[i].name, step_rows[i].name) != 0)
      ++g_demo.notes[NOTE_STEPS_NOT_ROWS];
    g_step_place[i] = place_of(steps.update[i].name, WORLD_STATE_UPDATE, STEP_PLACE);
    g_steps_saved[i] = steps.update[i].run;
    steps.update[i].run = STEP_RECORDERS[i];
  }
  g_demo.notes[NOTE_TANKS_PENDING] = steps.tank_orders_pending && steps.tank_orders_pending() ? 1 : 0;
}

// The watched frame's observer (after its hub) wraps the hooks and steps; the next frame's hub is
// recorded.
void observe_hub(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == WATCHED_FRAME) {
    wrap_hub(std::make_integer_sequence<int, HUB_HOOK_COUNT>{}, std::make_integer_sequence<int, WORLD_STATE_STEPS>{});
    g_recording = true;
  } else if (frame == WATCHED_FRAME + 1) {
    g_recording = false;
    std::memcpy(&g_demo.notes[NOTE_RAN], g_hub_ran, sizeof g_hub_ran);
  }
}

TEST_F(frame_order, the_hubs_frame_hooks_and_the_world_states_steps_are_the_games_rows_and_run_in_order) {
  int count = 0;
  const gameplay_hook* hub_rows = frame_hub_hooks(&count);
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) listed.push_back(hub_rows[i].name);
  EXPECT_EQ(listed, std::vector<std::string>(HUB_HOOKS, HUB_HOOKS + HUB_HOOK_COUNT));
  const world_state_step* step_rows = frame_world_state_steps(&count);
  listed.clear();
  for (int i = 0; i < count; ++i) listed.push_back(step_rows[i].name);
  EXPECT_EQ(listed, std::vector<std::string>(std::begin(WORLD_STATE_UPDATE), std::end(WORLD_STATE_UPDATE)));

  const demo_result r = run(nullptr, FRAMES, observe_hub);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_HOOKS_NOT_ROWS], 0) << "the hub runs the game's rows, and only them";
  EXPECT_EQ(r.notes[NOTE_STEPS_NOT_ROWS], 0) << "the world state runs the game's rows";
  EXPECT_EQ(r.notes[NOTE_TANKS_PENDING], 0);
  ASSERT_LE(r.notes[NOTE_RAN_COUNT], RAN_MAX);
  uint8_t places[RAN_MAX];
  std::memcpy(places, &r.notes[NOTE_RAN], sizeof places);
  std::vector<std::string> names;
  for (int i = 0; i < r.notes[NOTE_RAN_COUNT]; ++i) {
    const int place = places[i];
    if (place > 0 && place <= HUB_HOOK_COUNT)
      names.push_back(HUB_HOOKS[place - 1]);
    else if (place > STEP_PLACE && place <= STEP_PLACE + WORLD_STATE_STEPS)
      names.push_back(WORLD_STATE_UPDATE[place - STEP_PLACE - 1]);
    else
      names.push_back("?");
  }
  EXPECT_EQ(names, std::vector<std::string>(std::begin(HUB_RAN), std::end(HUB_RAN)));
}

// The calls of the world state, the population and the vehicle and squad behaviours, as their
// profile zones name them: the table readers and the route nodes at start-up, the resets at world
// load, the start of play, one gameplay frame (the hub's, the AI update's and the vehicles' pass
// before the physics step), and what leaving the world releases.
constexpr const char* CALLS[] = {
    // Start-up.
    "alert_level_table_load", "alert_value_table_load", "reinforcement_tables_load", "tech_level_table_load",
    "loadout_table_load", "squad_progression_load", "ambient_prop_table_load", "ambient_behavior_table_load",
    "ambient_spawn_info_load", "spawn_groups_load", "spawn_resources_load", "spawn_type_set_release_all",
    "route_node_pool_bind",
    // World load.
    "alert_world_reset", "world_state_reset", "ambient_population_reset", "ambient_spawn_types_collect",
    "spawn_types_world_reset", "follow_groups_reset", "search_level_reset", "road_junction_reset",
    "route_node_pool_reset",
    // Start of play.
    "ambient_population_start", "ambient_peds_initial_spawn", "spawn_types_level_start",
    // The frame.
    "korrid_assist_update", "alert_update", "world_state_update", "ambient_prop_effects_update",
    "ambient_population_update", "spawn_types_update", "follow_groups_update", "search_frame_update",
    "path_turn_queue_update", "ai_drive_housekeeping"};
constexpr int CALL_COUNT = sizeof CALLS / sizeof CALLS[0];
constexpr int FIRST_FRAME_CALL = 25;
static_assert(std::string_view(CALLS[FIRST_FRAME_CALL]) == "korrid_assist_update");

// Notes: the lengths of the three records (the run up to the first frame's call, the watched
// frame, the calls other than the frame's after it) and the zone entries dropped, then each
// record's calls as their place in CALLS plus one, a byte each; a call repeated at once (the
// housekeeping of each vehicle) is kept once.
constexpr int NOTE_START_COUNT = 0, NOTE_FRAME_COUNT = 1, NOTE_END_COUNT = 2, NOTE_DROPPED = 3;
constexpr int NOTE_START = 4, START_NOTES = 16, NOTE_FRAME = NOTE_START + START_NOTES, FRAME_NOTES = 8;
constexpr int NOTE_END = NOTE_FRAME + FRAME_NOTES, END_NOTES = DEMO_NOTES - NOTE_END;
static_assert(END_NOTES >= 4);

struct call_record {
  uint8_t calls[START_NOTES * 4];
  int count = 0;
  int capacity = 0;
};
call_record g_start, g_frame, g_end;
call_record* g_into = nullptr;  // where the ring's calls go; null: dropped

void calls_drain() {
  profile_entry entries[256];
  g_demo.notes[NOTE_DROPPED] += static_cast<int32_t>(profile_dropped());
  size_t n = 0;
  while ((n = profile_drain(entries, std::size(entries))) > 0)
    for (size_t i = 0; g_into && i < n; ++i)
      for (int k = 0; k < CALL_COUNT; ++k) {
        if (std::strcmp(entries[i].label, CALLS[k]) != 0) continue;
        if (k >= FIRST_FRAME_CALL && g_into == &g_start) g_into = nullptr;
        if (!g_into || (k >= FIRST_FRAME_CALL && g_into == &g_end)) break;
        call_record& r = *g_into;
        const auto place = static_cast<uint8_t>(k + 1);
        if (r.count > 0 && r.count <= r.capacity && r.calls[r.count - 1] == place) break;
        if (r.count < r.capacity) r.calls[r.count] = place;
        ++r.count;
        break;
      }
}

void calls_keep(const call_record& r, int count_note, int first_note) {
  g_demo.notes[count_note] = r.count;
  std::memcpy(&g_demo.notes[first_note], r.calls, static_cast<size_t>(r.capacity));
}

void calls_before_run() {
  g_start = {};
  g_start.capacity = START_NOTES * 4;
  g_frame = {};
  g_frame.capacity = FRAME_NOTES * 4;
  g_end = {};
  g_end.capacity = END_NOTES * 4;
  g_into = nullptr;
  calls_drain();  // what the test process left in the ring
  g_demo.notes[NOTE_DROPPED] = 0;
  g_into = &g_start;
}

// The frame's calls before the physics step fall between two observer runs.
void calls_observe(float) {
  static uint32_t frame = 0;
  ++frame;
  calls_drain();
  g_into = frame + 1 == WATCHED_FRAME ? &g_frame : frame >= WATCHED_FRAME ? &g_end : nullptr;
  if (frame == 1) calls_keep(g_start, NOTE_START_COUNT, NOTE_START);
  if (frame == WATCHED_FRAME) calls_keep(g_frame, NOTE_FRAME_COUNT, NOTE_FRAME);
}

void calls_after_run() {
  calls_drain();
  calls_keep(g_end, NOTE_END_COUNT, NOTE_END);
}

std::vector<std::string> calls_of(const demo_result& r, int count_note, int first_note, int capacity) {
  std::vector<std::string> names;
  uint8_t places[DEMO_NOTES * 4];
  std::memcpy(places, &r.notes[first_note], static_cast<size_t>(capacity));
  for (int i = 0; i < r.notes[count_note] && i < capacity; ++i)
    names.push_back(places[i] > 0 && places[i] <= CALL_COUNT ? CALLS[places[i] - 1] : "?");
  if (r.notes[count_note] > capacity) names.push_back("...");
  return names;
}

TEST_F(frame_order, start_up_world_load_start_of_play_and_a_frame_call_the_world_state_and_population_in_order) {
  before_run_ = calls_before_run;
  after_run_ = calls_after_run;
  ambient_population_ = true;
  const demo_result r = run(nullptr, FRAMES, calls_observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_DROPPED], 0) << "the profile ring was drained every frame";
  const std::vector<std::string> start = calls_of(r, NOTE_START_COUNT, NOTE_START, START_NOTES * 4);
  const std::vector<std::string> expected_start = {
      // The spawn groups follow the vehicle tables (the squads' tables and the ambient spawn info
      // name them); the other readers come after the squad definitions and their vehicle groups.
      "spawn_groups_load", "alert_level_table_load", "alert_value_table_load", "reinforcement_tables_load",
      "tech_level_table_load", "loadout_table_load", "squad_progression_load", "ambient_prop_table_load",
      "ambient_behavior_table_load", "ambient_spawn_info_load", "spawn_resources_load", "spawn_type_set_release_all",
      "route_node_pool_bind",
      // World load.
      "alert_world_reset", "world_state_reset", "ambient_population_reset", "ambient_spawn_types_collect",
      "spawn_types_world_reset", "spawn_type_set_release_all", "follow_groups_reset", "search_level_reset",
      "road_junction_reset", "route_node_pool_reset",
      // Start of play.
      "ambient_population_start", "ambient_peds_initial_spawn", "spawn_types_level_start"};
  EXPECT_EQ(start, expected_start);
  const std::vector<std::string> frame = calls_of(r, NOTE_FRAME_COUNT, NOTE_FRAME, FRAME_NOTES * 4);
  const std::vector<std::string> expected_frame = {
      // The AI update, early in the frame.
      "follow_groups_update", "search_frame_update",
      // The hub.
      "korrid_assist_update", "alert_update", "world_state_update", "ambient_prop_effects_update",
      "ambient_population_update", "spawn_types_update",
      // The vehicles before the physics step: the turn queue first, then each car and flyer.
      "path_turn_queue_update", "ai_drive_housekeeping"};
  EXPECT_EQ(frame, expected_frame);
  // Leaving the world releases both spawn type sets and frees the follow groups.
  const std::vector<std::string> end = calls_of(r, NOTE_END_COUNT, NOTE_END, END_NOTES * 4);
  EXPECT_EQ(end, (std::vector<std::string>{"spawn_type_set_release_all", "follow_groups_reset"}));
}

// The human passes of the game's list, each recording its entry of the characters' pass table,
// around a physics step that records itself.
std::vector<std::string> g_ran;

TEST(frame_order_humans, one_frame_runs_the_human_passes_in_their_order_once_each) {
  human_pass_table& t = human_pass_table_get();
  t.players_update = [](float) { g_ran.push_back("players think"); };
  t.npcs_think = [](float) { g_ran.push_back("npcs think"); };
  t.hazards = [](float) { g_ran.push_back("hazards"); };
  t.players_rig = [](float) { g_ran.push_back("players rig"); };
  t.npcs_rig = [](float) { g_ran.push_back("npcs rig"); };
  t.locomotion = [](float) { g_ran.push_back("locomotion"); };
  t.root_motion = [](float) { g_ran.push_back("root motion"); };
  t.controllers = [](float) { g_ran.push_back("controllers"); };
  t.post_physics = [](float) { g_ran.push_back("post physics"); };
  t.players_weapons = [](float) { g_ran.push_back("players weapons"); };
  t.attachments = [](float) { g_ran.push_back("attachments"); };
  const char* const human_passes[] = {
      "players' update",      "npcs' think",          "humans burning",        "players' rigs",
      "npcs' rigs",           "humans' locomotion",   "humans' root motion",   "character controllers",
      "humans after physics", "held weapon triggers", "human bone attachments"};
  std::vector<world_pass> humans;
  int count = 0;
  const world_pass* list = frame_passes(&count);
  for (int i = 0; i < count; ++i)
    for (const char* name : human_passes)
      if (std::strcmp(list[i].name, name) == 0) humans.push_back(list[i]);
  ASSERT_EQ(humans.size(), std::size(human_passes));
  ASSERT_TRUE(world_passes_install(humans.data(), static_cast<int>(humans.size()))) << thread_scratch_text();
  ASSERT_TRUE(world_pass_add(WORLD_PASS_PHYSICS_STEP, "physics step", [](float) { g_ran.push_back("physics"); }));
  g_ran.clear();
  gameplay_frame();
  const std::vector<std::string> expected = {"players think", "npcs think",   "hazards",         "players rig",
                                             "npcs rig",      "locomotion",   "root motion",     "physics",
                                             "controllers",   "post physics", "players weapons", "attachments"};
  EXPECT_EQ(g_ran, expected);
  world_passes_clear();
  human_pass_table_reset();
}

}  // namespace
