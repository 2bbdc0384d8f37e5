// The frame of the world state, the population and the squad, guard, search and vehicle behaviours
// in the demo level as the game runs it (headless, its clock driven 1/30 s a frame). The scene: 24
// civilians strolling as ambient pedestrians west of the demo house, 8 demo cars on the western
// road with a civilian at each wheel as ambient traffic, two VIZ soldiers of the car squad's type
// with defend orders on the tower, the VIZ patrol squad with patrol orders on the patrol round the
// house, and one wave of two squads sent at the player: the alert set to orange (and held there)
// brings the orange manager's wave, its car squad by road and a patrol squad on foot (the bench's
// own on-foot profile, the content's with a second squad). At orange every squad hunts the player.
// From frame 240 he walks round the house and the tower at 6 m/s (out of the soldiers' sight behind
// the house and back into it); after a warm-up of 300 frames, 600 frames are timed on the monotonic
// clock: the hub's per-frame calls of these subsystems (the alert and the world state's steps, the
// civilians' assist, the ambient props and the population manager, the spawn type policies), the
// vehicles' pass before physics (the planning turn queue, every automobile's and flyer's driving
// record) and their drive steps, the AI frame update's search and follow group steps, and every
// phase the planner runs of these subsystems' actions (vehicle, custom, despawn, squad, guard,
// investigation, idle, patrol, reaction, reinforcement and search actions). Budget (one core): 2.5
// ms a frame (mean), the 99th percentile within 5 ms.
//
// The anchor, timed in the same frames (each frame one round of both, so that the machine's load
// falls on both alike): the behaviour frame of ai_behaviour_frame_bench.cpp for the same
// characters, the passes of the AI and the navigation (the planner, sensing, navigation and the
// combat and civilian behaviours) with the work above that runs inside them taken out. The ratio
// is this frame's work over the anchor's.
//
// Measured (default preset, 15 cores shared, load 3 to 8, three runs): 0.212, 0.208 and 0.223 ms
// a frame (99th percentile 0.56, 0.46 and 0.56 ms) against the anchor's 0.93, 0.92 and 1.00 ms,
// 0.23, 0.23 and 0.22 times its time. The actions' phases take half of it (the chase in a vehicle,
// the drive to a place by car and the followers' steps most), then the population manager, the
// alert and world state, the searches and follow groups and the vehicles' pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai/ai_npc.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_manager.h"
#include "ai/search/search_groups.h"
#include "ai/squads/follow_groups.h"
#include "app/gameplay.h"
#include "app/gameplay_tables.h"
#include "base/console.h"
#include "base/xtbl.h"
#include "bench/bench_demo_scene.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "vehicles/vehicle_hooks.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"

namespace {

constexpr uint32_t PLACE_FRAME = 5, SEAT_FRAME = 8, WAVE_FRAME = 12, WALK_FRAME = 240, FIRST_TIMED = 300;
constexpr uint32_t TIMED = 600, FRAMES = FIRST_TIMED + TIMED + 30;  // a margin for the start-up frames
constexpr int64_t FRAME_US = 33333;
constexpr int CIVILIANS = 24, CARS = 8;
constexpr double BUDGET_MS = 2.5, BUDGET_P99_MS = 5.0;
const vector3 STROLL{42.0f, 10.0f, -50.0f};  // the pedestrian ring's middle, west of the house
constexpr float STROLL_RING = 5.0f;
// The player's lap: an ellipse round the house (x 55..65, z -54..-46) and past the tower (x 95,
// z -85), 10 m and more from the house's walls and 5 m from the tower's, a lap in 30 s.
const vector3 LAP_CENTRE{75.0f, 10.0f, -60.0f};
constexpr float LAP_X = 32.0f, LAP_Z = 24.0f, LAP_FRAMES = 900.0f;
constexpr object_handle TOWER = 0x88000011, HOUSE_PATROL = 0x88000058;
const vector3 TOWER_FRONT{95.0f, 10.0f, -77.0f};   // where the guards' squad is made, 8 m north of the tower
const vector3 PATROL_START{48.0f, 10.0f, -50.0f};  // the patrol's first node, west of the house

// The scene's squads: the guards, the patrol and the wave's squad on foot.
constexpr int SQUAD_GUARDS = 0, SQUAD_PATROL = 1, SQUAD_ON_FOOT = 2, SQUADS = 3;
// The actions that took the most time, named in the report.
constexpr int TOP_ACTIONS = 6;

// What this benchmark times, each a share of the frame.
// The hub's hooks come first, in the order of HUB_HOOKS.
enum part : int {
  PART_HUB_ALERT,
  PART_HUB_ASSIST,
  PART_HUB_POPULATION,
  PART_HUB_SPAWN_TYPES,
  PART_VEHICLES_PASS,
  PART_DRIVE_STEPS,
  PART_COORDINATION,
  PART_ACTIONS,
  PARTS
};
constexpr const char* PART_NAMES[PARTS] = {"hub_alert_ms",       "hub_assist_ms",    "hub_population_ms",
                                           "hub_spawn_types_ms", "vehicles_pass_ms", "drive_steps_ms",
                                           "search_follow_ms",   "actions_ms"};

struct findings {
  bool ok = false;
  bool wave_profile = false;  // the bench's on-foot profile was read
  int32_t frames = 0;
  double ours_ms[TIMED] = {};
  double anchor_ms[TIMED] = {};
  double part_ms[PARTS] = {};                             // totals over the timed frames
  int32_t hub_hooks_timed = 0, actions_timed = 0;         // what was found to time, by name
  int64_t drive_steps = 0, action_phases = 0, spans = 0;  // spans: the timed stretches
  double clock_pair_us = 0.0;  // what reading the clock twice costs, the timing's own share of a span
  int32_t civilians = 0, drivers = 0, squad_members[SQUADS] = {};
  int32_t top_rows[TOP_ACTIONS] = {};  // registry rows, -1 none
  double top_ms[TOP_ACTIONS] = {};     // their time a frame
  int32_t peds_live = 0, cars_live = 0, npcs_live = 0, ambient_cars_driving = 0;
  int32_t waves_sent = 0, wave_squads = 0, wave_members = 0;
  int32_t highest_alert = 0, alert_at_end = 0;
  int32_t searches = 0, most_searchers = 0, follow_groups = 0;
};
findings g_found;
uint32_t g_frame = 0;

// ---- the timing of this frame's work, nested calls counted once ----

// The monotonic clock (read in user space, some 20 ns; the thread's CPU clock costs a system call
// of about a microsecond, a third of what it would time here). The stretches timed are short, so
// the machine's other work seldom falls into one.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double g_ours_start = 0.0;
int g_depth = 0;
part g_outer = PART_ACTIONS;
double g_ours_frame = 0.0, g_ours_total = 0.0;
double g_part_frame[PARTS] = {};

void ours_begin(part p) {
  if (g_depth++ > 0) return;
  ++g_found.spans;
  g_outer = p;
  g_ours_start = now_seconds();
}
void ours_end() {
  if (g_depth <= 0 || --g_depth > 0) return;
  const double spent = now_seconds() - g_ours_start;
  g_ours_frame += spent;
  g_ours_total += spent;
  g_part_frame[g_outer] += spent;
}

// The hub's per-frame hooks of these subsystems, each wrapped by a timed one.
constexpr const char* HUB_HOOKS[] = {"alert", "civilians joining", "ambient props and population",
                                     "spawn type policies"};
constexpr int HUB_HOOK_COUNT = static_cast<int>(sizeof HUB_HOOKS / sizeof HUB_HOOKS[0]);
gameplay_hook_fn g_hub_saved[HUB_HOOK_COUNT] = {};

static_assert(HUB_HOOK_COUNT == PART_HUB_SPAWN_TYPES + 1);

template <int I>
bool timed_hub_hook(int argument) {
  ours_begin(static_cast<part>(PART_HUB_ALERT + I));
  const bool ok = g_hub_saved[I](argument);
  ours_end();
  return ok;
}
// The number of the hooks found and wrapped.
template <int... I>
int wrap_hub_hooks(std::integer_sequence<int, I...>) {
  constexpr gameplay_hook_fn WRAPPERS[] = {timed_hub_hook<I>...};
  gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);
  int wrapped = 0;
  for (int i = 0; i < hooks.count; ++i)
    for (int k = 0; k < HUB_HOOK_COUNT; ++k)
      if (std::strcmp(hooks.hooks[i].name, HUB_HOOKS[k]) == 0 && !g_hub_saved[k]) {
        g_hub_saved[k] = hooks.hooks[i].hook;
        hooks.hooks[i].hook = WRAPPERS[k];
        ++wrapped;
      }
  return wrapped;
}
void unwrap_hub_hooks() {
  gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);
  for (int i = 0; i < hooks.count; ++i)
    for (int k = 0; k < HUB_HOOK_COUNT; ++k)
      if (std::strcmp(hooks.hooks[i].name, HUB_HOOKS[k]) == 0 && g_hub_saved[k]) {
        hooks.hooks[i].hook = g_hub_saved[k];
        g_hub_saved[k] = nullptr;
      }
}

// The vehicles' pass before physics and the four drive steps of each vehicle.
vehicle_ai_hooks g_vehicle_saved;

void timed_vehicles_pass() {
  ours_begin(PART_VEHICLES_PASS);
  g_vehicle_saved.vehicles_pass();
  ours_end();
}
// A vehicle's drive step runs its four steps in a row: it is timed from the first one's start to
// the last one's end.
void timed_follow_path(vehicle* v) {
  ++g_found.drive_steps;
  ours_begin(PART_DRIVE_STEPS);
  g_vehicle_saved.drive_follow_path(v);
}
bool timed_claims(vehicle* v) {
  const bool held = g_vehicle_saved.drive_update_claims(v);
  ours_end();
  return held;
}

void wrap_vehicle_hooks() {
  vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
  g_vehicle_saved = hooks;
  hooks.vehicles_pass = timed_vehicles_pass;
  hooks.drive_follow_path = timed_follow_path;
  hooks.drive_update_claims = timed_claims;
}

void unwrap_vehicle_hooks() {
  vehicle_ai_hooks& hooks = vehicle_ai_hooks_get();
  hooks.vehicles_pass = g_vehicle_saved.vehicles_pass;
  hooks.drive_follow_path = g_vehicle_saved.drive_follow_path;
  hooks.drive_update_claims = g_vehicle_saved.drive_update_claims;
}

// The AI frame update's search and follow group steps.
void step_watch(const char*, bool begun) {
  if (begun)
    ours_begin(PART_COORDINATION);
  else
    ours_end();
}

// These subsystems' actions: the vehicle actions (the drive to a location and the registry's last
// rows from "goto vehicle" on) and the scripted, despawn, squad, guard, investigation, idle,
// patrol, reaction, reinforcement and search actions (the rows after the move actions up to the
// search actions); the flee, civilian, combat and ambient rows between them are the anchor's.
const std::pair<const char*, const char*> OUR_ROWS[] = {{"drive_to_location_action", "search_cover_stepout_action"},
                                                        {"goto_vehicle_action", nullptr}};
std::unordered_map<const ai_action*, int> g_our_actions;  // each one's registry row
double g_row_seconds[AI_ACTION_ROWS] = {};                // the time of each row's phases

void collect_our_actions() {
  for (const auto& [first, last] : OUR_ROWS) {
    const int from = ai_action_row_find(first);
    const int to = last ? ai_action_row_find(last) : AI_ACTION_ROWS - 1;
    for (int i = from; from >= 0 && i <= to; ++i)
      if (const ai_action_row* row = ai_action_row_at(i))
        if (const ai_action* a = ai_row_action(row->class_name)) g_our_actions.emplace(a, i);
  }
}

// The phases begun and not yet ended (an update may end its plan, which runs an exit inside it):
// whether each one is ours.
// whether each one is ours (its row, -1 not) and when it began.
constexpr int PHASE_DEPTH = 16;
struct phase_record {
  int row;
  double start;
};
phase_record g_phases[PHASE_DEPTH] = {};
int g_phase_depth = 0;

void phase_started(const npc*, const ai_action* action, int) {
  const auto found = g_our_actions.find(action);
  const int row = found != g_our_actions.end() ? found->second : -1;
  if (g_phase_depth < PHASE_DEPTH) g_phases[g_phase_depth] = {row, now_seconds()};
  ++g_phase_depth;
  if (row >= 0) {
    ++g_found.action_phases;
    ours_begin(PART_ACTIONS);
  }
}
void phase_ended(const npc*, const ai_action*, int, int) {
  if (g_phase_depth <= 0) return;
  --g_phase_depth;
  if (g_phase_depth >= PHASE_DEPTH || g_phases[g_phase_depth].row < 0) return;
  ours_end();
  if (g_frame > FIRST_TIMED)
    g_row_seconds[g_phases[g_phase_depth].row] += now_seconds() - g_phases[g_phase_depth].start;
}

// The rows that took the most time over the timed frames, with their time a frame.
void take_top_actions() {
  bool taken[AI_ACTION_ROWS] = {};
  for (int k = 0; k < TOP_ACTIONS; ++k) {
    int best = -1;
    for (int i = 0; i < AI_ACTION_ROWS; ++i)
      if (!taken[i] && g_row_seconds[i] > 0.0 && (best < 0 || g_row_seconds[i] > g_row_seconds[best])) best = i;
    g_found.top_rows[k] = best;
    if (best < 0) continue;
    taken[best] = true;
    g_found.top_ms[k] = 1000.0 * g_row_seconds[best] / TIMED;
  }
}

// ---- the anchor: the AI's and the navigation's passes, less the work above inside them ----

double g_pass_start = 0.0, g_ours_at_pass_start = 0.0, g_anchor_frame = 0.0;
bool g_in_ai_pass = false;

void pass_watch(world_pass_slot, const char* name) {
  const double now = now_seconds();
  if (g_in_ai_pass) g_anchor_frame += (now - g_pass_start) - (g_ours_total - g_ours_at_pass_start);
  g_in_ai_pass = bench_is_ai_pass(name);
  g_ours_at_pass_start = g_ours_total;
  g_pass_start = now_seconds();
}

bool g_timing = false;

void install_timers() {
  g_timing = true;
  g_found.hub_hooks_timed = wrap_hub_hooks(std::make_integer_sequence<int, HUB_HOOK_COUNT>{});
  wrap_vehicle_hooks();
  collect_our_actions();
  g_found.actions_timed = static_cast<int32_t>(g_our_actions.size());
  ai_frame_step_watch_set(step_watch);
  ai_phase_start_listener_set(phase_started);
  ai_phase_listener_set(phase_ended);
  world_pass_watch_set(pass_watch);
}

void remove_timers() {
  if (!g_timing) return;
  g_timing = false;
  unwrap_hub_hooks();
  unwrap_vehicle_hooks();
  world_pass_watch_set(nullptr);
  ai_phase_listener_set(nullptr);
  ai_phase_start_listener_set(nullptr);
  ai_frame_step_watch_set(nullptr);
}

// ---- the scene ----

vehicle* g_cars[CARS] = {};

object_handle g_squads[SQUADS] = {};

// A squad of the definition made virtual at the point with orders of the kind on the anchor (it
// spawns its members once the player comes near); none when it could not be made.
object_handle spawn_squad(const char* definition, object_handle anchor, const vector3& at, int kind) {
  const object* a = object_from_handle(anchor);
  squad_spawn_info request;
  request.definition = squad_definition_from_name(definition);
  if (!a || !request.definition) return OBJECT_HANDLE_NONE;
  request.position = at;
  request.orientation = a->orientation;
  request.orders.kind = kind;
  request.orders.team = request.definition->team;
  request.orders.position = a->position;
  request.orders.target = anchor;
  return squad_spawn_request_run(&request) == 0 ? request.squad : OBJECT_HANDLE_NONE;
}

void place_squads_and_cars() {
  g_squads[SQUAD_GUARDS] = spawn_squad("demo_viz_car_squad", TOWER, TOWER_FRONT, ORDERS_KIND_DEFEND);
  g_squads[SQUAD_PATROL] = spawn_squad("demo_viz_patrol", HOUSE_PATROL, PATROL_START, ORDERS_KIND_PATROL);
  bench_place_road_cars(g_cars, CARS);
}

void seat_and_stroll() {
  g_found.drivers = bench_seat_ambient_drivers(g_cars, CARS);
  g_found.civilians = bench_stroll_civilians(STROLL, STROLL_RING, CIVILIANS);
}

// The orange profile for a player on foot: the content's car squad and a patrol squad on foot.
const char* const WAVE_PROFILE =
    "<root><Table><ReinforcementProfile><Name>bench_orange_on_foot</Name><alert_level>orange</alert_level>"
    "<progression_level>0</progression_level><reinforcement_type><Flag>On Foot</Flag></reinforcement_type>"
    "<vehicle_reservation>Default VIZ</vehicle_reservation><spawn_delay>60</spawn_delay><squad_list>"
    "<squad_info><squad_def>demo_viz_car_squad</squad_def><destroy_partial>no</destroy_partial>"
    "<vehicle_group>Default VIZ</vehicle_group></squad_info>"
    "<squad_info><squad_def>demo_viz_patrol</squad_def><destroy_partial>no</destroy_partial></squad_info>"
    "</squad_list></ReinforcementProfile></Table></root>";

bool use_wave_profile() {
  reinforcement_tables_clear();
  xml_node* table = xtbl_open_text(WAVE_PROFILE);
  const bool read = table && reinforcement_profiles_read(table) == 1;
  if (table) xtbl_close(table);
  return korrid_reinforcement_load(-1) && read;
}

// The wave: the alert at orange sends the orange manager's two squads.
void send_wave() {
  g_found.wave_profile = use_wave_profile();
  console_execute("alert_bounds 0 2");
  console_execute("alert_level orange");
}

// The wave's squad on foot: the profile's second, as the manager tracks it now.
object_handle squad_on_foot() {
  for (const reinforcement_slot& slot : reinforcement_manager_get(REINFORCEMENT_ORANGE).slots)
    if (slot.squad_info == 1) return slot.tracker.squad;
  return OBJECT_HANDLE_NONE;
}

void move_player() {
  const float angle = 2.0f * 3.14159265f * static_cast<float>(g_frame - WALK_FRAME) / LAP_FRAMES;
  const vector3 at{LAP_CENTRE.x + LAP_X * std::cos(angle), LAP_CENTRE.y, LAP_CENTRE.z + LAP_Z * std::sin(angle)};
  // Facing along the lap (its tangent).
  bench_player_walk_to(at, std::atan2(-LAP_X * std::sin(angle), LAP_Z * std::cos(angle)));
}

int living_members(const object_squad* s) {
  int living = 0;
  for (int i = 0; s && i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (m && !m->is_dead()) ++living;
  }
  return living;
}

double clock_pair_cost_us() {
  constexpr int PAIRS = 10000;
  double sink = 0.0;
  const double start = now_seconds();
  for (int i = 0; i < PAIRS; ++i) sink += now_seconds() - now_seconds();
  benchmark::DoNotOptimize(sink);
  return 1e6 * (now_seconds() - start) / PAIRS;
}

void take_counts() {
  g_found.clock_pair_us = clock_pair_cost_us();
  g_squads[SQUAD_ON_FOOT] = squad_on_foot();
  for (int i = 0; i < SQUADS; ++i) g_found.squad_members[i] = living_members(squad_from_handle(g_squads[i]));
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  g_found.waves_sent = m.waves_sent;
  g_found.wave_squads = 0;
  g_found.wave_members = 0;
  for (const reinforcement_slot& slot : m.slots)
    if (const object_squad* s = squad_from_handle(slot.tracker.squad)) {
      ++g_found.wave_squads;
      g_found.wave_members += living_members(s);
    }
  g_found.peds_live = ambient_peds_live();
  g_found.cars_live = ambient_cars_live();
  g_found.ambient_cars_driving = ai_behaviour_counts_get().ambient_cars;
  int npcs = 0;
  npcs_for_each([](npc* n, void* count) { *static_cast<int*>(count) += !n->is_dead(); }, &npcs);
  g_found.npcs_live = npcs;
  g_found.alert_at_end = alert_level_get();
  g_found.searches = search_stats_get().searches_started;
  g_found.most_searchers = search_stats_get().most_participants;
  g_found.follow_groups = follow_groups_used();
}

// The checkpoint pass, the frame's last: the scene's steps, then the frame's sample.
void frame_pass(float) {
  ++g_frame;
  if (g_frame == 1) install_timers();
  if (g_frame == PLACE_FRAME) place_squads_and_cars();
  if (g_frame == SEAT_FRAME) seat_and_stroll();
  if (g_frame == WAVE_FRAME) send_wave();
  if (g_frame >= WALK_FRAME) move_player();
  g_found.highest_alert = std::max(g_found.highest_alert, static_cast<int32_t>(alert_level_get()));
  if (g_frame > FIRST_TIMED && g_found.frames < static_cast<int32_t>(TIMED)) {
    const int i = g_found.frames++;
    g_found.ours_ms[i] = 1000.0 * g_ours_frame;
    g_found.anchor_ms[i] = 1000.0 * g_anchor_frame;
    for (int p = 0; p < PARTS; ++p) g_found.part_ms[p] += 1000.0 * g_part_frame[p];
    if (g_found.frames == static_cast<int32_t>(TIMED)) {
      take_counts();
      take_top_actions();
      remove_timers();
    }
  } else if (g_frame == FIRST_TIMED) {
    g_found.drive_steps = g_found.action_phases = g_found.spans = 0;
  }
  g_ours_frame = g_anchor_frame = 0.0;
  std::fill(std::begin(g_part_frame), std::end(g_part_frame), 0.0);
}

void run_here() {
  g_found.ok = bench_game_run("bench world frame", frame_pass, FRAMES, FRAME_US);
  remove_timers();
}

void world_frame(benchmark::State& state) {
  const findings& f = bench_session_findings(g_found, "ZVK_BENCH_WORLD_FRAME_SESSION_FD", "^world_frame/", run_here);
  if (!f.ok || f.frames < static_cast<int32_t>(TIMED)) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  if (!f.wave_profile) {
    state.SkipWithError("the bench's reinforcement profile was not read");
    return;
  }
  if (f.hub_hooks_timed != HUB_HOOK_COUNT || f.actions_timed == 0) {
    state.SkipWithError("a hub hook or the actions to time were not found by their names");
    return;
  }
  const std::vector<double> ours(f.ours_ms, f.ours_ms + f.frames), anchor(f.anchor_ms, f.anchor_ms + f.frames);
  const double mean = bench_mean(ours), anchor_mean = bench_mean(anchor);
  const double p99 = bench_percentile(ours, 0.99);
  for (auto _ : state) state.SetIterationTime(mean / 1000.0);
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = p99;
  state.counters["max_ms"] = bench_percentile(ours, 1.0);
  state.counters["mean_vs_budget"] = mean / BUDGET_MS;
  state.counters["p99_vs_budget"] = p99 / BUDGET_P99_MS;
  state.counters["anchor_mean_ms"] = anchor_mean;
  state.counters["anchor_p99_ms"] = bench_percentile(anchor, 0.99);
  state.counters["ratio"] = anchor_mean > 0.0 ? mean / anchor_mean : 0.0;
  for (int p = 0; p < PARTS; ++p) state.counters[PART_NAMES[p]] = f.part_ms[p] / f.frames;
  state.counters["drive_steps_a_frame"] = static_cast<double>(f.drive_steps) / f.frames;
  state.counters["action_phases_a_frame"] = static_cast<double>(f.action_phases) / f.frames;
  state.counters["actions_timed"] = f.actions_timed;
  state.counters["spans_a_frame"] = static_cast<double>(f.spans) / f.frames;
  state.counters["clock_share_ms"] = 1e-3 * f.clock_pair_us * static_cast<double>(f.spans) / f.frames;
  state.counters["civilians"] = f.civilians;
  state.counters["drivers"] = f.drivers;
  state.counters["guards"] = f.squad_members[SQUAD_GUARDS];
  state.counters["patrol"] = f.squad_members[SQUAD_PATROL];
  state.counters["on_foot_squad"] = f.squad_members[SQUAD_ON_FOOT];
  state.counters["waves"] = f.waves_sent;
  state.counters["wave_squads"] = f.wave_squads;
  state.counters["wave_members"] = f.wave_members;
  state.counters["peds_live"] = f.peds_live;
  state.counters["cars_live"] = f.cars_live;
  state.counters["ambient_cars_driving"] = f.ambient_cars_driving;
  state.counters["npcs_live"] = f.npcs_live;
  state.counters["alert_highest"] = f.highest_alert;
  state.counters["alert_at_end"] = f.alert_at_end;
  state.counters["searches"] = f.searches;
  state.counters["most_searchers"] = f.most_searchers;
  state.counters["follow_groups"] = f.follow_groups;
  state.counters["load"] = bench_load_average();
  std::printf("world_frame: the actions that took the most time (ms a frame):");
  for (int k = 0; k < TOP_ACTIONS; ++k)
    if (const ai_action_row* row = f.top_rows[k] >= 0 ? ai_action_row_at(f.top_rows[k]) : nullptr)
      std::printf(" %s %.4f", row->class_name, f.top_ms[k]);
  std::printf("\n");
}

}  // namespace

BENCHMARK(world_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
