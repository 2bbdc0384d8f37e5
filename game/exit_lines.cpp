#include "game/exit_lines.h"

#include <cstdio>
#include <cstring>

#include "activities/activity_exit_line.h"
#include "ai/ai_exit_lines.h"
#include "app/tweak.h"
#include "audio/audio_exit_line.h"
#include "camera/camera_controller.h"
#include "characters/anim/anim_jobs.h"
#include "characters/human_controller_pass.h"
#include "characters/human_pose_schedule.h"
#include "characters/player.h"
#include "destruction/destruction_census.h"
#include "destruction/destruction_counts.h"
#include "effects/effect_counts.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "effects/vfx/particle_manager.h"
#include "game/activity_nodes_wiring.h"
#include "game/ambient_population_wiring.h"
#include "game/flyer_wiring.h"
#include "game/player_exit.h"
#include "game/population_wiring.h"
#include "game/world_census.h"
#include "game/world_state_services_wiring.h"
#include "physics/physics_world.h"
#include "script/script_exit_line.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "ui/objective_table.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_damage.h"
#include "weapons/weapon_counts.h"
#include "world/level/level_start.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/restricted_area.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// The observer that was there before the exit lines' own (the destruction census).
level_release_observer g_census_observer = nullptr;

// The camera's mode as the level went (-1: no level ran).
int g_camera_mode_at_exit = -1;
// The debris pieces still in the world as the level went.
int g_debris_at_exit = 0;
// The run's frames and mean frame time, for the first line after it.
app_run_summary g_summary;

// The vehicles as the level went.
struct vehicles_at_exit {
  bool seen = false;
  int live = 0, occupants = 0, wrecks = 0;
  int64_t player_vehicle = -1;  // the local player's vehicle handle, -1 on foot
};
vehicles_at_exit g_vehicles;

// The player's entries into and exits from restricted areas, heard on the scripts' listener pool.
int g_restricted_entered = 0;
int g_restricted_left = 0;
int count_restricted(const script_event_record* record, script_listener*) {
  ++(record->id == SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA ? g_restricted_entered : g_restricted_left);
  return 0;
}
bool listen_to_restricted_areas() {
  script_listener filled;
  filled.callback = count_restricted;
  filled.event_id = SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA;
  const bool entered = script_add_listener(filled) != nullptr;
  filled.event_id = SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA;
  return entered && script_add_listener(filled) != nullptr;
}

void vehicles_take(const world* w) {
  g_vehicles = vehicles_at_exit{};
  g_vehicles.seen = true;
  for (int i = 0; w && i < w->object_count; ++i) {
    vehicle* v = vehicle_from_object(w->objects[i]);
    if (!v) continue;
    ++g_vehicles.live;
    g_vehicles.occupants += v->interaction.occupant_count;
    if (v->is_dead()) ++g_vehicles.wrecks;
  }
  const player* p = local_player_get();
  if (p && p->vehicle_handle != OBJECT_HANDLE_NONE) g_vehicles.player_vehicle = p->vehicle_handle;
}

// The level just before its release: its live objects, what destruction did, what the debris
// cleanup took out of the world and the effects still running (live objects too).
void territory_exit_line() {
  const level_info& level = level_state();
  const destruction_counts& d = destruction_counts_get();
  printf(
      "zvk: territory %s: %d objects at its release; destruction: %u requests handled, %u pieces broken off, %u "
      "building parts, %u piece movers, %u pieces removed; debris cleanup: %u runs took %u piece movers and %u "
      "building parts with %u pieces; %d effect objects\n",
      level.territory[0] ? level.territory : level.level_name, level.objects_at_release, d.requests_handled,
      d.pieces_broken_off, d.parts_created, d.piece_movers, d.pieces_removed, d.debris_cleanups,
      d.debris_movers_removed, d.debris_parts_removed, d.debris_pieces_removed, effect_object_count());
}

void frames_exit_line() {
  printf("zvk: %u frames run, mean frame time %.3f ms, %d tweak variables set from tables\n", g_summary.frames,
         g_summary.mean_frame_ms, tweak_tables_set_count());
}

void combat_exit_line() {
  // What the weapons and their effects did over the run.
  if (g_camera_mode_at_exit >= 0) {
    const weapon_counts& weapons = weapon_counts_get();
    const effect_counts& effects = effect_counts_get();
    const int32_t* made = effects.created;
    printf(
        "zvk: combat: %d rounds fired, %d projectiles created, %d detonated; effect objects created: %d muzzle, %d "
        "projectile, %d explosion, %d debris, %d impact; peak of %d live particles; %d decals placed; camera mode %d "
        "at exit\n",
        weapons.rounds_fired, weapons.projectiles_created, weapons.projectiles_detonated, made[EFFECT_ORIGIN_MUZZLE],
        made[EFFECT_ORIGIN_PROJECTILE], made[EFFECT_ORIGIN_EXPLOSION], made[EFFECT_ORIGIN_DEBRIS],
        made[EFFECT_ORIGIN_IMPACT], vfx_particles_live_peak(), effects.decals_placed, g_camera_mode_at_exit);
  }
}

void spawn_types_exit_line() {
  if (const spawn_types_exit_counts& types = spawn_types_exit_get(); types.seen)
    printf(
        "zvk: spawn types at exit: characters %d held, %d pending (at most %d loaded); vehicles %d held, %d pending "
        "(at most %d loaded); %d container references left after the release\n",
        types.held[0], types.pending[0], types.most[0], types.held[1], types.pending[1], types.most[1],
        types.references_left);
}

void world_pools_exit_line() {
  if (level_state().objects_at_release >= 0) {
    char differences[512];
    const int differ =
        world_census_differences(world_census_at_world_load(), world_census_take(), differences, sizeof differences);
    printf("zvk: world pools: %d of %d back at their world-load counts after the release%s%s\n",
           WORLD_CENSUS_POOLS - differ, WORLD_CENSUS_POOLS, differ ? "; not back: " : "", differences);
  }
}

void vehicles_exit_line() {
  const automobile_drive_report& drive = automobile_drive_report_get();
  // The vehicles as the level went; the driven car's path and top speed are the drive report's (0
  // when no car was driven).
  if (g_vehicles.seen)
    printf(
        "zvk: vehicles: %d live, the local player's vehicle %lld, the driven car %.2f m at up to %.2f m/s, %d "
        "occupants, %d wrecks, %d debris pieces; restricted areas: entered %d times, left %d times\n",
        g_vehicles.live, static_cast<long long>(g_vehicles.player_vehicle), drive.distance, drive.top_speed,
        g_vehicles.occupants, g_vehicles.wrecks, g_debris_at_exit, g_restricted_entered, g_restricted_left);
}

void vehicle_parts_at_exit_line() { vehicle_parts_exit_line(g_debris_at_exit); }

void local_player_exit_line() {
  const human_controller_counters& controllers = human_controller_counters_get();
  // The local player as the level went, and what the humans' animation did over the run.
  const player_exit& seen = player_exit_get();
  if (seen.seen) {
    const vector3& at = seen.position;
    const human_pose_counts& poses = human_pose_counts_get();
    printf(
        "zvk: local player at (%.3f, %.3f, %.3f), walked %.2f m, base state %d, sub-state %d; humans posed %lld "
        "times, skipped %lld times; %d frames at the controller limits, %d at the job batch limit\n",
        at.x, at.y, at.z, seen.walked, seen.base_state, seen.sub_state, static_cast<long long>(poses.posed),
        static_cast<long long>(poses.skipped), controllers.frames_over_capacity + controllers.frames_at_round_cap,
        anim_jobs_overflowed_batches());
  }
}

struct exit_line_row {
  const char* name;
  void (*print)();
};

// The lines printed as the level goes, in order, before the line that reports its release; each
// leaves itself out when it has nothing to say.
const exit_line_row LEVEL_LINES[] = {
    {"territory", territory_exit_line},
    {"buildings", destruction_census_exit_lines},
    {"world state", world_state_exit_line},
    {"population", ambient_population_exit_line},
    {"ai", ai_exit_line},
    {"cover searches", ai_cover_search_exit_line},
    {"combat behaviour", ai_combat_behaviour_exit_line},
    {"ai vehicle steps", ai_vehicle_steps_exit_line},
    {"ai reactions", ai_reactions_exit_line},
    {"ai chases", ai_chases_exit_line},
    {"ai vehicle crews", ai_vehicle_crews_exit_line},
    {"scripted behaviour", ai_scripted_behaviour_exit_line},
    {"captives and terrorizers", ai_captives_exit_line},
};

void scripts_exit_line() {
  char line[896];
  if (scripts_exit_line_text(line, sizeof line)) std::printf("%s\n", line);
}

// The lines printed after the run, in order.
const exit_line_row RUN_LINES[] = {
    {"frames", frames_exit_line},
    {"explosions", explosions_exit_line},
    {"combat", combat_exit_line},
    {"spawn types", spawn_types_exit_line},
    {"world pools", world_pools_exit_line},
    {"physics", physics_world_exit_line},
    {"drive", automobile_drive_exit_line},
    {"vehicles", vehicles_exit_line},
    {"scripts", scripts_exit_line},
    {"activities", activity_exit_line},
    {"audio", audio_exit_line},
    {"activity nodes", activity_nodes_exit_line},
    {"flyers", flyer_exit_line},
    {"vehicle damage", vehicle_damage_exit_line},
    {"vehicle parts", vehicle_parts_at_exit_line},
    {"character controllers", human_controllers_exit_line},
    {"local player", local_player_exit_line},
};

// As the level goes: what the run lines read of it is taken, then its own lines are printed.
void exit_lines_level(world* w) {
  if (g_census_observer) g_census_observer(w);
  if (const player* p = local_player_get()) player_exit_take(p);
  g_camera_mode_at_exit = camera_record().mode;
  activity_exit_take();
  audio_exit_take();
  g_debris_at_exit = debris_count();
  vehicles_take(w);
  const level_info& level = level_state();
  if (!level.level_name[0] || level.objects_at_release < 0) return;
  for (const exit_line_row& row : LEVEL_LINES) row.print();
}

}  // namespace

bool exit_lines_install() {
  g_census_observer = level_release_observer_get();
  level_release_observer_set(exit_lines_level);
  player_exit_follow();
  g_restricted_entered = g_restricted_left = 0;
  static bool listening = false;
  if (!listening) listening = listen_to_restricted_areas();
  return listening;
}

void exit_lines_print_run(const app_run_summary& summary) {
  g_summary = summary;
  for (const exit_line_row& row : RUN_LINES) row.print();
  fflush(stdout);
}

bool scripts_exit_line_text(char* out, size_t size) {
  if (!script_exit_line_text(out, size)) return false;
  const objective_figures& objectives = objective_figures_get();
  const size_t used = std::strlen(out);
  std::snprintf(out + used, size - used, "; objectives %d shown, %d completed", objectives.shown, objectives.completed);
  return true;
}
