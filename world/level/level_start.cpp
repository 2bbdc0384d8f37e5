#include "world/level/level_start.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "app/calendar.h"
#include "app/console_on_play.h"
#include "app/entry.h"
#include "app/game_state.h"
#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/input_script.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/render_glue.h"
#include "app/save.h"
#include "app/save_flow.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "app/tweak.h"
#include "base/cfile.h"
#include "base/command_line.h"
#include "base/console.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/path.h"
#include "base/say_once.h"
#include "base/step_times.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "services/script_services.h"
#include "world/camera_hooks.h"
#include "world/camera_position.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level/zone_streamer.h"
#include "world/level_objects/sky_layers.h"
#include "world/level_objects/start_nodes.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"
#include "world/spatial_index.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_update.h"
#include "world/zone_files.h"
#include "world/zone_grid.h"
#include "world/zone_left_out.h"
#include "world/zone_objects.h"
#include "world/zone_placed.h"
#include "world/zone_state.h"

namespace {

level_info g_level;
level_release_observer g_release_observer = nullptr;
step_times g_phases;

// Adds the wall-clock time of its scope to the level start's phase of that name.
class phase_timer {
 public:
  explicit phase_timer(const char* name) : name_(name), start_(step_clock_us()) {}
  ~phase_timer() { step_times_add(&g_phases, name_, step_clock_us() - start_); }
  phase_timer(const phase_timer&) = delete;
  phase_timer& operator=(const phase_timer&) = delete;

 private:
  const char* name_;
  int64_t start_;
};
void no_start(const vector3&, const matrix33&) {}
void no_player() {}
const level_player_hooks DEFAULT_HOOKS{no_start, no_player};
level_player_hooks g_player = DEFAULT_HOOKS;
// A saved game read by name, or the active slot's body, while the start reads it.
std::vector<uint8_t> g_save_body;
constexpr int PERSISTENT_INDEX = 15;
constexpr size_t LAST_LEVEL_FILE_LIMIT = 4096;

bool ends_with(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && strcasecmp(text + n - m, tail) == 0;
}

void lower_copy(char* out64, const char* in) {
  size_t i = 0;
  for (; in[i] && i < 63; ++i) out64[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(in[i])));
  out64[i] = '\0';
}

// The hour a level started from its zone name begins at (a saved game keeps its own clock).
float g_start_hour = 11.0f;
const tweak_variable TWEAKS[] = {tweak_of("Clock_start_hour", &g_start_hour)};

void clock_start_at_tweak_hour() {
  if (!(g_start_hour >= 0.0f && g_start_hour < 24.0f)) return;
  const int minutes = static_cast<int>(g_start_hour * 60.0f);
  clock_set_time(minutes / 60, minutes % 60);
}

bool in_match() { return multi_match_active() || game_is_multiplayer() || game_is_party_mode(); }

bool request_refused(const world* w) {
  if (w->unload_state != WORLD_UNLOAD_IDLE) return msg_set("level request: the unload sequence runs"), true;
  if (level_flags() & (LEVEL_FLAG_CHECKPOINT_PENDING | LEVEL_FLAG_SAVE_IN_PROGRESS))
    return msg_set("level request: a checkpoint or a save is under way"), true;
  if (w->save_file) return msg_set("level request: a save file is open"), true;
  return false;
}

void close_save(world* w) {
  if (w->save_file) cf_close(w->save_file);
  w->save_file = nullptr;
}

// The loading screen's pump between long steps; false when an abort was asked for.
bool pump() { return pump_and_rendezvous(); }

bool load_for_flow(const char* name, bool from_zone, bool without_scripts, int package_id) {
  return world_request_level_load(name, &world_main(), from_zone, without_scripts, package_id);
}

void post_load_flush() { world_hooks_get().physics_flush(); }

// State 56 hands over a saved game: its body goes into slot 0 and the level starts from it.
bool load_saved_game(const std::vector<uint8_t>& body, const save_slot_info& record) {
  world_save_slot& slot = saved_world().slots[0];
  if (body.size() > static_cast<size_t>(slot.capacity) || !slot.buffer)
    return msg_set("saved game of %zu bytes does not fit its slot", body.size()), false;
  std::memcpy(slot.buffer, body.data(), body.size());
  slot.used = static_cast<int32_t>(body.size());
  saved_world().active_slot = 0;
  return world_request_level_load("", &world_main(), false, false, record.content_package_id);
}

// Each line of the "-script" script with its answer; a failed line again with its file and line.
void script_reply(const console_script_line& line) {
  console_print_answer("script", line.text, line.answer);
  if (!line.failed) return;
  char origin[CONSOLE_MAX_LINE];
  std::snprintf(origin, sizeof origin, "%s:%d", line.file, line.number);
  console_print_failed(origin, line.answer);
}

// The "-script NAME" switch's script, or null when none was given.
const char* start_script_name() {
  const command_line_option* option = command_line_option_find("-script");
  return option && option->found ? option->argument : nullptr;
}

// The "-script NAME" switch: its console script runs once, after the first level start. A line that
// fails (an unknown command, refused arguments) ends the run with the failure code once every line
// has run: the scene it was to set up would not be the one asked for.
void run_start_script() {
  static bool ran = false;
  const char* name = start_script_name();
  if (ran || !name) return;
  ran = true;
  int failed = 0;
  if (!console_run_script(name, script_reply, &failed)) {
    std::printf("zvk: the script \"%s\" could not be read: %s\n", name, thread_scratch_text());
    app_exit_request(APP_FATAL_EXIT_CODE);
  } else if (failed > 0) {
    std::printf("zvk: the script \"%s\" has %d failed line%s\n", name, failed, failed == 1 ? "" : "s");
    app_exit_request(APP_FATAL_EXIT_CODE);
  }
}

}  // namespace

bool level_start_script_check() {
  const char* name = start_script_name();
  if (!name) return true;
  if (!path_is_safe_relative(name)) {
    msg_set("The script \"%s\" given to -script is not a name inside the data folder", name);
    return false;
  }
  if (console_script_check(name)) return true;
  char reason[THREAD_MESSAGE_SIZE];
  str_ncopy(reason, thread_scratch_text(), sizeof reason);
  msg_set("The script \"%s\" given to -script cannot be run: %s", name, reason);
  return false;
}

namespace {

// The territory's name for the player: the name its zones start with, else the level's.
const char* territory_name() { return g_level.territory[0] ? g_level.territory : g_level.level_name; }

// "zvk: territory T started in zone Z: N zones (Z1, Z2, ...), M objects".
void print_level_started() {
  const world& w = world_main();
  std::printf("zvk: territory %s started in zone %s: %d zones (", territory_name(), g_level.level_name,
              w.loaded_zone_count);
  for (int i = 0; i < w.loaded_zone_count; ++i) std::printf("%s%s", i > 0 ? ", " : "", w.loaded_zones[i]->name);
  std::printf("), %d objects\n", w.object_count);
  if (app_verbose()) {
    step_times_print(g_phases, "level start phase");
    step_times_print(gameplay_hook_times(GAMEPLAY_HOOK_GAME_START), "game-start hook");
    step_times_print(gameplay_hook_times(GAMEPLAY_HOOK_WORLD_LOAD), "world-load hook");
    step_times_print(gameplay_hook_times(GAMEPLAY_HOOK_LEVEL_START), "level-start hook");
  }
  // Written out at once: a launcher or harness reading the game's output through a pipe (fully
  // buffered) would otherwise only see the line when the game exits.
  std::fflush(stdout);
}

// A hub step that refuses is reported; the level goes on without it.
void hub_step(bool ran, const char* step) {
  if (!ran) debug_printf("%s: %s\n", step, thread_scratch_text());
}

void level_load_enter(int) {
  loading_abort_requested = 0;
  // A bad "-leave_out" or "-object_at" ends the run: the scene it was to stage would not be the one asked for.
  if (!zone_left_out_from_command_line() || !zone_placed_from_command_line()) {
    std::printf("zvk: %s\n", thread_scratch_text());
    app_exit_request(APP_FATAL_EXIT_CODE);
  }
  step_times_clear(&g_phases);
  {
    phase_timer timer("game-start hooks");
    hub_step(game_start(), "game start");
  }
  if (level_start()) {
    {
      phase_timer timer("first world update");
      level_start_finish();
    }
    {
      phase_timer timer("level-start hooks");
      hub_step(level_play_start(), "level start");
    }
    print_level_started();
    if (!sky_territory_load(g_level.level_name))
      debug_printf("level start: the time of day keeps its built-in values: %s\n", thread_scratch_text());
    run_start_script();
    // A refused input script ends the run: what it was to drive would not happen.
    if (!input_script_start()) {
      std::printf("zvk: %s\n", thread_scratch_text());
      app_exit_request(APP_FATAL_EXIT_CODE);
    }
    camera_hooks_get().demo_apply();
    game_state_switch(GAME_STATE_GAMEPLAY);
  } else {
    debug_printf("level start failed: %s\n", thread_scratch_text());
    hub_step(game_end(), "game end");
    game_state_switch(GAME_STATE_FRONT_END);
  }
}

world_zone* zone_named(world* w, const char* name) {
  for (int i = 0; i < w->loaded_zone_count; ++i)
    if (strcasecmp(w->loaded_zones[i]->name, name) == 0) return w->loaded_zones[i];
  return nullptr;
}

// The zone names of the level: its zone files, then the persistent zone.
int level_zone_names(const char* level_name, char (*zones)[64]) {
  static char files[ZONE_FILE_NAMES_MAX][CF_NAME_SIZE];
  int count = zone_file_names_collect(level_name, files, ZONE_EXTENSION);
  for (int i = 0; i < count; ++i) {
    str_ncopy(zones[i], files[i], 64);
    if (char* dot = std::strrchr(zones[i], '.')) *dot = '\0';
  }
  char persistent[CF_NAME_SIZE];
  if (count < ZONE_FILE_NAMES_MAX && zone_persistent_name(level_name, persistent, sizeof persistent)) {
    if (char* dot = std::strrchr(persistent, '.')) *dot = '\0';
    str_ncopy(zones[count++], persistent, 64);
  }
  return count;
}

}  // namespace

HOOK_TABLE_DEFINE(level_player_hooks, g_player, DEFAULT_HOOKS);

level_info& level_state() { return g_level; }

bool last_level_parse(const char* text, size_t size, char* name64, bool* single) {
  char lines[2][80] = {};
  size_t at = 0;
  for (int line = 0; line < 2; ++line) {
    size_t n = 0;
    while (at < size && text[at] != '\n') {
      if (text[at] != '\r' && n < sizeof lines[line] - 1) lines[line][n++] = text[at];
      ++at;
    }
    ++at;
    while (n > 0 && std::isspace(static_cast<unsigned char>(lines[line][n - 1]))) lines[line][--n] = '\0';
  }
  if (!level_name_is_safe(lines[0])) return false;
  str_ncopy(name64, lines[0], 64);
  *single = strcasecmp(lines[1], "single") == 0;
  return true;
}

bool last_level_read() {
  std::vector<uint8_t> bytes;
  if (!cf_file_exists(LAST_LEVEL_FILE) || !read_whole_file(LAST_LEVEL_FILE, bytes, LAST_LEVEL_FILE_LIMIT)) return false;
  bool single = false;
  if (!last_level_parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), g_level.level_name, &single)) {
    g_level.level_name[0] = '\0';
    return false;
  }
  if (single)
    level_flags() |= LEVEL_FLAG_WITHOUT_SCRIPTS;
  else
    level_flags() &= ~LEVEL_FLAG_WITHOUT_SCRIPTS;
  return true;
}

bool world_request_level_load(const char* name, world* w, bool from_zone_name, bool without_scripts, int package_id) {
  if (request_refused(w)) return false;
  if (!name) name = "";
  // An empty name starts from the active slot; any other must be safe to put into a path.
  if ((name[0] || from_zone_name) && !level_name_is_safe(name)) return false;
  lower_copy(g_level.requested, name);
  g_level.start_result = LEVEL_START_OK;
  g_level.start_failure[0] = '\0';
  level_second_flags() &= ~LEVEL_FLAG2_RESPAWN_AT_PLAYER;
  uint32_t& flags = level_flags();
  flags = from_zone_name ? flags | LEVEL_FLAG_FROM_ZONE_NAME : flags & ~LEVEL_FLAG_FROM_ZONE_NAME;
  flags = without_scripts ? flags | LEVEL_FLAG_WITHOUT_SCRIPTS : flags & ~LEVEL_FLAG_WITHOUT_SCRIPTS;
  g_level.package_id = package_id;
  return game_state_switch(GAME_STATE_LEVEL_LOAD);
}

bool world_request_level_reload(world* w) {
  if (request_refused(w) || !g_level.level_name[0]) return false;
  return world_request_level_load(g_level.level_name, w, true, (level_flags() & LEVEL_FLAG_WITHOUT_SCRIPTS) != 0,
                                  g_level.package_id);
}

bool world_zones_create(world* w, int count, const char (*names)[64], cfile* save) {
  if (in_match()) {
    if (count > LEVEL_MP_ZONES_MAX) return msg_set("a multiplayer map holds %d zones (at most 10)", count), false;
    for (int i = 0; i < count; ++i) {
      int column = 0, row = 0, sub = 0;
      const bool parsed = zone_name_parse(names[i], nullptr, 0, &column, &row, &sub);
      const bool persistent = parsed && column == 15 && row == 0;
      if (!parsed || (!persistent && (column < 7 || column > 9 || row < 7 || row > 9)))
        return msg_set("multiplayer zone \"%s\" lies outside columns and rows 7..9", names[i]), false;
    }
  }
  for (int i = 0; i < count; ++i)
    if (!world_zone_add(w, names[i])) return false;
  if (!save) return true;
  if (saved_world_read_zones(save, w, count)) return true;
  close_save(w);
  return false;
}

world_zone* world_open_level(world* w, const char* name, bool from_zone_name) {
  w->credited_movers.clear();
  char zone_name[64] = {};
  if (from_zone_name) {
    str_ncopy(zone_name, name, sizeof zone_name);
    saved_world().active_slot = 0;
    world_set_progression_level(0.0f);
    clock_start_at_tweak_hour();
  } else {
    g_save_body.clear();
    if (name[0] && ends_with(name, SAVED_GAME_LEVEL_EXTENSION)) {
      if (!save_read_named(name, g_save_body)) return nullptr;
    } else {
      const world_save_slot& slot = saved_world().slots[saved_world().active_slot];
      if (slot.used <= 0) return msg_set("level start: the save slot is empty"), nullptr;
      g_save_body.assign(slot.buffer, slot.buffer + slot.used);
    }
    w->save_file = cf_open_memory(g_save_body.data(), g_save_body.size(), "rb");
    if (!w->save_file || !saved_world_read_header(w->save_file, zone_name)) return close_save(w), nullptr;
  }
  // The zone name of a save is outside input too.
  if (!level_name_is_safe(zone_name)) return close_save(w), nullptr;
  int column = 0, row = 0, sub = 0;
  zone_name_parse(zone_name, g_level.territory, sizeof g_level.territory, &column, &row, &sub);
  if (!territory_mount(zone_name, g_level.package_id, !in_match())) {
    std::printf("Could not find territory %s\n", zone_name);
    return close_save(w), nullptr;
  }
  // The territory's districts stand before its zones load: their objects name them.
  if (!districts_level_start(g_level.territory))
    debug_printf("level start: the districts are not the territory table's: %s\n", thread_scratch_text());
  if (from_zone_name && !in_match() && !(level_flags() & LEVEL_FLAG_WITHOUT_SCRIPTS) &&
      !script_services_get().load_file(g_level.territory))
    return close_save(w), nullptr;
  static char zones[ZONE_FILE_NAMES_MAX][64];
  const int count = level_zone_names(zone_name, zones);
  str_ncopy(g_level.level_name, zone_name, sizeof g_level.level_name);
  if (!world_zones_create(w, count, zones, w->save_file)) return nullptr;
  if (!zone_file_register_persistent(zone_name) || !world_streaming_init(w)) return close_save(w), nullptr;
  world_zone* start = zone_named(w, zone_name);
  if (!start) msg_set("the start zone's file %s%s does not exist", zone_name, ZONE_EXTENSION);
  return start;
}

bool world_streaming_init(world* w) {
  // missing: the pregame split pool and the package archives of the territory's streaming;
  // territories are streamed from loose files through the system allocator.
  std::unique_ptr<zone_streamer> s =
      zone_streamer_init(g_level.level_name, false, stream2_system_allocator_get(), zone_streamer_default_ops());
  if (!s) return false;
  zone_streamer* streamer = s.get();
  zone_streamer_set_main(std::move(s));
  zone_streamer_install_hooks();
  const zone_stream_layer& coarse = streamer->layers[1];
  for (int i = 0; i < w->loaded_zone_count; ++i) {
    world_zone* zone = w->loaded_zones[i];
    if (w->zone_table[PERSISTENT_INDEX] == zone) {
      zone->bounds_min = coarse.grid_min;
      zone->bounds_max = coarse.grid_max;
      continue;
    }
    const vector3 centre{(zone->bounds_min.x + zone->bounds_max.x) * 0.5f, 0,
                         (zone->bounds_min.z + zone->bounds_max.z) * 0.5f};
    int index[1];
    if (zone_cells_in_box(&coarse, centre, centre + vector3{0.02f, 0, 0.02f}, nullptr, index, 1) == 1 &&
        coarse.cells[index[0]])
      zone->container = coarse.cells[index[0]]->main;
  }
  g_level.streamer_ready = true;
  spatial_index_flush_all();
  return true;
}

// Each round lets every read in flight come back before the world takes what arrived, so the
// zones' objects and terrain join the physics world in the same order on every start.
void world_update_until_settled(world* w) {
  stream2_pump_until_idle();
  while (world_update(w, true) && !loading_abort_requested) stream2_pump_until_idle();
  stream2_pump_until_idle();
  world_update(w, true);
}

bool world_level_objects_load(world* w, world_zone* start_zone) {
  if (world_zone* persistent = w->zone_table[PERSISTENT_INDEX]) {
    persistent->zone_object = nullptr;
    const zone_file* file = zone_file_for_zone(persistent);
    if (!file || !zone_load_objects(w, persistent, file, false)) return false;
    persistent->state = ZONE_STATE_OBJECTS_CREATED;
  }
  const bool from_zone = (level_flags() & LEVEL_FLAG_FROM_ZONE_NAME) != 0;
  vector3 start{};
  matrix33 facing{};
  if (from_zone) {
    start = (start_zone->bounds_min + start_zone->bounds_max) * 0.5f;
  } else {
    const world_save_slot& slot = saved_world().slots[saved_world().active_slot];
    start = (level_second_flags() & LEVEL_FLAG2_RESPAWN_AT_PLAYER) ? slot.player.position : slot.respawn.position;
  }
  camera_set_world_position(start);
  w->stream_position = start;
  world_zone* zone_here = zone_from_position(w, start);
  if (zone_here) start_zone = zone_here;
  world_update_until_settled(w);
  if (!pump()) return false;
  // A start zone whose files were refused would start an empty level without a player.
  if (from_zone && start_zone && start_zone->state != ZONE_STATE_OBJECTS_CREATED)
    return msg_set("its start zone \"%s\" did not load: its zone or terrain file is damaged (see the warning above)",
                   start_zone->name),
           false;
  if (from_zone && start_zone) {
    object_handle starts[12];
    const int n = player_starts_in_box(w, start_zone->bounds_min, start_zone->bounds_max, starts, 12);
    for (int i = 0; i < n; ++i) {
      object* found = player_start_from_handle(w, starts[i]);
      if (!found) continue;
      start = found->position;
      facing = found->orientation;
      if (const player_start* ps = player_start_from_object(found); ps && ps->initial_spawn) break;
    }
  }
  g_player.set_start(start, facing);
  if (start_zone && start_zone->state == ZONE_STATE_OBJECTS_CREATED && !level_post_load()) return false;
  if (w->save_file) {
    const bool ok = saved_world_read_section(w->save_file, 23);
    close_save(w);
    if (!ok) return false;
  }
  world_update_until_settled(w);
  return true;
}

namespace {

// Keeps the reason of a failed start beside its kind; the release that follows may write others.
void start_failed(level_start_result result) {
  g_level.start_result = result;
  str_ncopy(g_level.start_failure, thread_scratch_text(), sizeof g_level.start_failure);
}

level_start_result level_start_steps(world* w) {
  w->stream_position = camera_world_position();
  say_once_summary(nullptr);  // the last level's repeats are counted out; a new level says its warnings afresh
  {
    phase_timer timer("level reload");
    level_reload();
  }
  {
    phase_timer timer("world-load hooks");
    hub_step(level_world_load(), "world load");
  }
  w->streamed_object_count = 0;
  w->defer_stream = 0;
  const bool from_zone = (level_flags() & LEVEL_FLAG_FROM_ZONE_NAME) != 0;
  if (!pump()) return msg_set("level start: aborted"), LEVEL_START_ABORTED;
  world_zone* start_zone = nullptr;
  {
    phase_timer timer("open level");
    start_zone = world_open_level(w, g_level.requested, from_zone);
  }
  if (!start_zone) {
    std::printf("Could not find territory %s\n", g_level.requested);
    return LEVEL_START_DATA_FAULT;
  }
  if (!pump()) return msg_set("level start: aborted"), LEVEL_START_ABORTED;
  if (w->save_file) {
    // The mission state (the running mission and its start) is known before the objects load.
    if (!saved_world_read_section(w->save_file, 19) || !saved_world_read_section(w->save_file, 20))
      return close_save(w), LEVEL_START_DATA_FAULT;
  }
  phase_timer objects_timer("level objects");
  if (!world_level_objects_load(w, start_zone)) {
    // An abort stops the loading at a pump, which leaves no reason of its own.
    if (!loading_abort_requested) return LEVEL_START_DATA_FAULT;
    msg_set("level start: aborted");
    return LEVEL_START_ABORTED;
  }
  if (!pump()) return msg_set("level start: aborted"), LEVEL_START_ABORTED;
  if (in_match() && g_level.start_cancel)
    return msg_set("level start: the match start was called off"), LEVEL_START_ABORTED;
  level_flags() &= ~LEVEL_FLAG_FROM_ZONE_NAME;
  return LEVEL_START_OK;
}

}  // namespace

bool level_start() {
  world* w = &world_main();
  g_level.start_result = LEVEL_START_OK;
  g_level.start_failure[0] = '\0';
  if (request_refused(w)) return start_failed(LEVEL_START_REFUSED), false;
  // A checkpoint's reload starts while its level runs: that level goes first.
  level_shutdown();
  const level_start_result result = level_start_steps(w);
  if (result == LEVEL_START_OK) return true;
  start_failed(result);
  // Nothing of a failed start stays: its zones, objects, streamer and mounted territory go, and
  // the level's state ends with them.
  level_world_left();
  world_release();
  level_end();
  msg_set("%s", g_level.start_failure);
  return false;
}

bool level_start_failed_for_data() { return g_level.start_result == LEVEL_START_DATA_FAULT; }

void level_start_finish() {
  stream2_pump();
  checkpoint_step();
  world_update(&world_main(), true);
}

void world_release() {
  world* w = &world_main();
  world_release_zone_states();
  close_save(w);
  world_hooks_get().terrain_subzones_detach(w, nullptr, 0);
  for (int i = 0; i < w->loaded_zone_count; ++i) {
    world_zone* zone = w->loaded_zones[i];
    if (zone->state == ZONE_STATE_NOT_LOADED) continue;
    if (w->zone_table[PERSISTENT_INDEX] == zone) {
      zone->zone_object = nullptr;
      zone->state = ZONE_STATE_NOT_LOADED;
    } else {
      zone_release(w, zone);
    }
  }
  for (int i = w->object_count - 1; i >= 0; --i) object_destroy(w->objects[i], w, false);
  world_run_pending(w, PENDING_DELETE);
  zone_floor_phantoms_release();  // the zones' fall-through volumes leave with the world
  world_hooks_get().physics_flush();
  if (std::unique_ptr<zone_streamer> s = zone_streamer_take_main()) {
    zone_streamer_release(s.get());
    zone_maps_unload(s->territory, s->ops);
  }
  world_hooks_reset();
  saved_world_install();
  territory_unmount();
  zone_file_unregister_persistent(g_level.level_name);
  while (w->loaded_zone_count > 0) world_zone_remove(w, w->loaded_zones[w->loaded_zone_count - 1]);
  g_player.forget();
  g_level.streamer_ready = false;
}

void level_release_observer_set(level_release_observer observer) { g_release_observer = observer; }

level_release_observer level_release_observer_get() { return g_release_observer; }

void level_player_install(const level_player_hooks& hooks) {
  g_player.set_start = hooks.set_start ? hooks.set_start : no_start;
  g_player.forget = hooks.forget ? hooks.forget : no_player;
}

void level_shutdown() {
  if (!zone_streamer_main()) return;
  g_level.objects_at_release = world_main().object_count;
  if (g_release_observer) g_release_observer(&world_main());
  hub_step(level_world_left(), "world left");
  world_release();
  sky_world_unload();
  level_end();
  const world& w = world_main();
  std::printf("zvk: territory %s released: %d zones, %d objects, %d zone files left\n", territory_name(),
              w.loaded_zone_count, w.object_count, zone_files_registered());
}

bool mp_level_archive_exists(const char* name) {
  if (!level_name_is_safe(name)) return false;
  char path[CF_NAME_SIZE];
  str_snprintf(path, sizeof path, "%s/%s%s", TERRITORY_CACHE_FOLDER, name, TERRITORY_ARCHIVE_EXTENSION);
  return cf_file_exists(path);
}

void world_continue_from_autosave() {
  // MINIMAL: the mission scripts subsystem: the mission flow's start fields; the first autosave
  // starts.
  static save_slot_info list[SAVE_LIST_MAX];
  const int count = save_list_read(list);
  for (int i = 0; i < count; ++i) {
    if (!list[i].autosave) continue;
    std::vector<uint8_t> body;
    if (save_read(list[i], body) && load_saved_game(body, list[i])) return;
    break;
  }
  game_state_switch(GAME_STATE_FRONT_END);
}

bool level_start_register() {
  saved_world_install();
  level_world flow = level_world_get();
  flow.world_request_level_load = load_for_flow;
  flow.world_post_load_flush = post_load_flush;
  level_world_install(flow);
  save_set_level_load(load_saved_game);
  game_state_desc desc;
  desc.enter = level_load_enter;
  return game_state_register(GAME_STATE_LEVEL_LOAD, desc);
}

void level_start_tweaks_register() { tweaks_register(TWEAKS); }
