#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai_run_counts.h"
#include "ai/behaviour_counts.h"
#include "ai/behaviours/captives.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/terrorize.h"
#include "ai/civilian/amb_viz_events.h"
#include "ai/combat/cover_search.h"
#include "ai/los_table.h"
#include "ai/nav_detour_groups.h"
#include "ai/nav_obstacles.h"
#include "ai/population/ambient_manager.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"
#include "ai/search/search_groups.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/crew_state.h"
#include "ai/vehicle_actions/hidden_targets.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "app/entry.h"
#include "app/help.h"
#include "app/startup.h"
#include "app/tweak.h"
#include "app/version.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/anim/anim_jobs.h"
#include "characters/human_controller_pass.h"
#include "characters/human_pose_schedule.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "destruction/destruction_census.h"
#include "destruction/destruction_counts.h"
#include "destruction/explosion_requests.h"
#include "effects/effect_counts.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "effects/vfx/particle_manager.h"
#include "game/activity_nodes_wiring.h"
#include "game/ambient_population_wiring.h"
#include "game/flyer_wiring.h"
#include "game/game_registry.h"
#include "game/game_wiring.h"
#include "game/player_exit.h"
#include "game/population_wiring.h"
#include "game/world_census.h"
#include "game/world_state_services_wiring.h"
#include "physics/physics_world.h"
#include "script/script_events.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_damage.h"
#include "weapons/weapon_counts.h"
#include "world/level/level_start.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/restricted_area.h"
#include "world/world.h"

namespace {

// The observer that was there before the exit lines' own (the destruction census).
level_release_observer g_census_observer = nullptr;

// The camera's mode as the level went (-1: no level ran).
int g_camera_mode_at_exit = -1;
// The debris pieces still in the world as the level went.
int g_debris_at_exit = 0;

// The vehicles as the level went.
struct vehicles_at_exit {
  bool seen = false;
  int live = 0, occupants = 0, wrecks = 0;
  int64_t player_vehicle = -1;  // the local player's vehicle handle, -1 on foot
};
vehicles_at_exit g_vehicles;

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

// What the planning AI and the navigation did over the level, and the characters as it went: those
// with an AI record and those in cover.
void ai_exit_line() {
  struct tally {
    int with_record = 0, in_cover = 0;
  } t;
  npcs_for_each(
      [](npc* n, void* user) {
        auto* out = static_cast<tally*>(user);
        if (!n->ai_info) return;
        ++out->with_record;
        if (human_is_in_cover(n)) ++out->in_cover;
      },
      &t);
  const ai_run_counts c = ai_run_counts_get();
  const search_stats& search = search_stats_get();
  char plans[512] = "";
  size_t used = 0;
  for (int i = 0; i < c.goal_count && used < sizeof plans; ++i) {
    const int n =
        snprintf(plans + used, sizeof plans - used, "%s%s %d", i ? ", " : "", c.goals[i].name, c.goals[i].plans);
    if (n < 0) break;
    used += static_cast<size_t>(n);
  }
  printf(
      "zvk: ai: %d characters with an AI record, %d in cover at exit; %lld replans granted, at most %d in a frame; "
      "plans adopted: %s; %lld path requests granted, %lld paths found, %lld failed; %lld awareness facts written, "
      "%lld line-of-sight rays cast; %d obstacles and %d detour groups live; %d searches started, %d points "
      "searched, at most %d searchers at once; %d investigations started, %d finished\n",
      t.with_record, t.in_cover, static_cast<long long>(c.replans_granted), c.replans_most_in_frame,
      c.goal_count ? plans : "none", static_cast<long long>(c.path_requests), static_cast<long long>(c.paths_found),
      static_cast<long long>(c.paths_failed), static_cast<long long>(c.facts_written),
      static_cast<long long>(ai_los_rays_cast()), NAV_OBSTACLES_MAX - nav_obstacles().free_count(),
      nav_detour_groups_in_use(), search.searches_started, search.points_searched, search.most_participants,
      investigations_started(), investigations_finished());
}

// The mean distance of the civilians that fled (and still live) from the last blast; -1 without a
// blast or such a civilian.
float fled_mean_distance_from_blast(const ai_behaviour_counts& b) {
  vector3 blast;
  if (!explosion_last_applied_position(&blast)) return -1.0f;
  float sum = 0.0f;
  int count = 0;
  for (int i = 0; i < b.fled_listed; ++i)
    if (const npc* n = npc_from_handle(b.fled[i])) {
      sum += vector3_distance(n->position, blast);
      ++count;
    }
  return count ? sum / static_cast<float>(count) : -1.0f;
}

// What the combat and civilian behaviours did, when any of them did something.
void combat_behaviour_exit_line() {
  const ai_behaviour_counts b = ai_behaviour_counts_get();
  const weapon_counts& w = weapon_counts_get();
  if (b.bursts_started + b.civilians_fled + b.shouts_posted + b.ambient_cars + b.director_scenes + b.army_events +
          w.grenades_thrown ==
      0)
    return;
  printf(
      "zvk: combat behaviour: %d bursts started by NPCs, %d rounds fired by them; %d grenades thrown, %d "
      "detonated; %d civilians fled, %.2f m from the last blast at exit on average; %d ambient cars drove %.2f m; "
      "%d shouts posted, %d heard; %d director scenes and %d army events started\n",
      b.bursts_started, w.npc_rounds_fired, w.grenades_thrown, w.grenades_detonated, b.civilians_fled,
      static_cast<double>(fled_mean_distance_from_blast(b)), b.ambient_cars, static_cast<double>(b.ambient_distance),
      b.shouts_posted, b.shouts_heard, b.director_scenes, b.army_events);
}

// The level just before its release (its live objects), what destruction did, what the debris
// cleanup took out of the world and the effects still running (live objects too), then where every
// piece of each broken building went. Printed as the level goes, before the line that reports its
// release.
void exit_lines_level(world* w) {
  if (g_census_observer) g_census_observer(w);
  if (const player* p = local_player_get()) player_exit_take(p);
  g_camera_mode_at_exit = camera_record().mode;
  g_debris_at_exit = debris_count();
  vehicles_take(w);
  const level_info& level = level_state();
  if (!level.level_name[0] || level.objects_at_release < 0) return;
  const destruction_counts& d = destruction_counts_get();
  printf(
      "zvk: territory %s: %d objects at its release; destruction: %u requests handled, %u pieces broken off, %u "
      "building parts, %u piece movers, %u pieces removed; debris cleanup: %u runs took %u piece movers and %u "
      "building parts with %u pieces; %d effect objects\n",
      level.territory[0] ? level.territory : level.level_name, level.objects_at_release, d.requests_handled,
      d.pieces_broken_off, d.parts_created, d.piece_movers, d.pieces_removed, d.debris_cleanups,
      d.debris_movers_removed, d.debris_parts_removed, d.debris_pieces_removed, effect_object_count());
  int count = 0;
  const building_census* census = destruction_census_kept(&count);
  for (int i = 0; i < count; ++i) {
    const building_census& c = census[i];
    printf(
        "zvk: building %s: %u pieces = %u intact + %u in %u parts + %u on piece movers + %u removed; %u unaccounted\n",
        c.name, c.pieces, c.intact, c.in_parts, c.parts, c.on_movers, c.removed, c.unaccounted);
  }
  world_state_exit_line();
  ambient_population_exit_line();
  ai_exit_line();
  const ai_cover_search_stats& cover = ai_cover_search_stats_get();
  if (cover.searches > 0)
    printf("zvk: cover searches: %lld searches, at most %d in a frame, %lld frames at the limit of %d\n",
           static_cast<long long>(cover.searches), cover.most_in_frame, static_cast<long long>(cover.frames_at_limit),
           COVER_SEARCHES_PER_FRAME);
  combat_behaviour_exit_line();
  const vehicle_step_stats& steps = vehicle_step_stats_get();
  if (steps.boardings_walked + steps.boardings_instant + steps.exits + steps.drives_finished + steps.drives_failed > 0)
    printf("zvk: ai vehicle steps: %d boardings walked, %d at once, %d exits, %d drives finished, %d failed\n",
           steps.boardings_walked, steps.boardings_instant, steps.exits, steps.drives_finished, steps.drives_failed);
  const int32_t* reacted = reaction_counts_get().started;
  int32_t reactions = 0;
  for (int k = 0; k < REACTION_KINDS; ++k) reactions += reacted[k];
  if (reactions > 0)
    printf(
        "zvk: ai reactions: %d caught their breath, %d to enemies, %d watched, %d pointed out, %d battle cries, %d to "
        "kills, %d to vehicles, %d to taunts, %d at raids' end\n",
        reacted[REACTION_CATCH_BREATH], reacted[REACTION_ENEMY], reacted[REACTION_WATCH], reacted[REACTION_POINT_OUT],
        reacted[REACTION_BATTLE_CRY], reacted[REACTION_KILL], reacted[REACTION_VEHICLE], reacted[REACTION_TAUNT],
        reacted[REACTION_RAID_END]);
  const chase_stats& chases = chase_stats_get();
  const int32_t chase_runs = chases.runs[0] + chases.runs[1] + chases.runs[2] + chases.runs[3] + chases.runs[4];
  if (chase_runs + chases.speaker_lines + pwn_buildings_shelled() > 0)
    printf(
        "zvk: ai chases: %d in vehicle, %d holding position, %d fixed gun, %d manned gun, %d flying; %d "
        "loudspeaker lines; %d buildings shelled\n",
        chases.runs[0], chases.runs[1], chases.runs[2], chases.runs[3], chases.runs[4], chases.speaker_lines,
        pwn_buildings_shelled());
  const vehicle_crew_stats& crews = vehicle_crew_stats_get();
  if (crews.turret_shifts + crews.flyer_takeoffs + crews.drop_offs + crews.recoveries > 0)
    printf("zvk: ai vehicle crews: %d turret shifts, %d flyer take-offs, %d drop-offs, %d recoveries\n",
           crews.turret_shifts, crews.flyer_takeoffs, crews.drop_offs, crews.recoveries);
  if (despawns_on_foot() + despawns_by_vehicle() + custom_behaviour_assignments_made() > 0)
    printf("zvk: scripted behaviour: %d despawned on foot, %d despawned by vehicle, %d custom assignments run\n",
           despawns_on_foot(), despawns_by_vehicle(), custom_behaviour_assignments_made());
  if (captives_freed() + captives_killed() + terrorize_runs() + terrorize_attack_orders() > 0)
    printf("zvk: captives and terrorizers: %d captives freed, %d killed, %d terrorize runs, %d turned to attack\n",
           captives_freed(), captives_killed(), terrorize_runs(), terrorize_attack_orders());
}

// The last start-up step: the exit lines follow the destruction census (start-up installs it).
bool exit_lines_install() {
  g_census_observer = level_release_observer_get();
  level_release_observer_set(exit_lines_level);
  player_exit_follow();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Every folder's registrations first: the help lists the controls section.
  if (!game_register()) {
    app_message_box("Error", thread_scratch_text());
    return APP_FATAL_EXIT_CODE;
  }
  if (app_answer_help(argc, argv)) return 0;
  printf("%s\n", app_version_line());
  app_options options;
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) display = getenv("WAYLAND_DISPLAY");
  const char* frame_time = getenv("ZVK_FRAME_TIME");
  if (!app_options_read(getenv("ZVK_QUIT_AFTER_FRAMES"), getenv("ZVK_VIDEO"), display, &options) ||
      (frame_time && frame_time[0] && !app_frame_time_read(frame_time, "ZVK_FRAME_TIME", &options.frame_time_us))) {
    fprintf(stderr, "zvk: %s\n", thread_scratch_text());
    return APP_USAGE_EXIT_CODE;
  }
  // "ZVK_AMBIENT=off": no ambient pedestrians, traffic or army events, for runs that count the level's
  // own objects.
  const char* ambient = getenv("ZVK_AMBIENT");
  if (ambient && ambient[0] && strcmp(ambient, "on") != 0 && strcmp(ambient, "off") != 0) {
    fprintf(stderr, "zvk: ZVK_AMBIENT must be \"on\" or \"off\", not \"%s\"\n", ambient);
    return APP_USAGE_EXIT_CODE;
  }
  ambient_population_set_enabled(!ambient || strcmp(ambient, "off") != 0);
  amb_viz_set_enabled(ambient_population_enabled());
  if (!game_wiring_install()) {
    app_message_box("Error", thread_scratch_text());
    return APP_FATAL_EXIT_CODE;
  }
  if (!startup_hook_add(STARTUP_SECOND_INIT, "exit lines", exit_lines_install)) {
    app_message_box("Error", "Too many start-up steps");
    return APP_FATAL_EXIT_CODE;
  }
  // The pools of the world state, the population and the behaviours as the world load left them,
  // for the exit line that says whether leaving the world gave them all back.
  if (!world_census_watch()) {
    app_message_box("Error", "Too many world-load hooks");
    return APP_FATAL_EXIT_CODE;
  }
  app_run_summary summary;
  int code = app_run(argc, argv, options, &summary);
  if (code == APP_USAGE_EXIT_CODE) return code;
  printf("zvk: %u frames run, mean frame time %.3f ms, %d tweak variables set from tables\n", summary.frames,
         summary.mean_frame_ms, tweak_tables_set_count());
  // The explosion requests are applied every frame and dropped when the level goes.
  if (level_state().objects_at_release >= 0)
    printf("zvk: explosions: %d run, %d waiting after the level's release\n", explosion_applied_count(),
           explosion_requests_waiting());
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
  if (const spawn_types_exit_counts& types = spawn_types_exit_get(); types.seen)
    printf(
        "zvk: spawn types at exit: characters %d held, %d pending (at most %d loaded); vehicles %d held, %d pending "
        "(at most %d loaded); %d container references left after the release\n",
        types.held[0], types.pending[0], types.most[0], types.held[1], types.pending[1], types.most[1],
        types.references_left);
  if (level_state().objects_at_release >= 0) {
    char differences[512];
    const int differ =
        world_census_differences(world_census_at_world_load(), world_census_take(), differences, sizeof differences);
    printf("zvk: world pools: %d of %d back at their world-load counts after the release%s%s\n",
           WORLD_CENSUS_POOLS - differ, WORLD_CENSUS_POOLS, differ ? "; not back: " : "", differences);
  }
  if (physics_world_was_created()) printf("zvk: physics world created, stepped %u times\n", physics_world_step_count());
  // The automobile the console drove, as the level went.
  const automobile_drive_report& drive = automobile_drive_report_get();
  if (drive.driven)
    printf(
        "zvk: drive: %s at (%.3f, %.3f, %.3f), %.2f m from its start (farthest %.2f m), top speed %.2f m/s, speed "
        "%.2f m/s at the end, %d of %d wheels on the ground (at least %d while driven), up %.3f, turned %.1f "
        "degrees\n",
        drive.name, drive.last.x, drive.last.y, drive.last.z,
        std::sqrt(vector3_dot(drive.last - drive.start, drive.last - drive.start)), drive.farthest, drive.top_speed,
        drive.speed, drive.wheels_touching, drive.wheel_count, drive.fewest_touching, drive.up_y, drive.turned);
  // The vehicles as the level went; the driven car's path and top speed are the drive report's (0
  // when no car was driven).
  if (g_vehicles.seen)
    printf(
        "zvk: vehicles: %d live, the local player's vehicle %lld, the driven car %.2f m at up to %.2f m/s, %d "
        "occupants, %d wrecks, %d debris pieces; restricted areas: entered %d times, left %d times\n",
        g_vehicles.live, static_cast<long long>(g_vehicles.player_vehicle), drive.distance, drive.top_speed,
        g_vehicles.occupants, g_vehicles.wrecks, g_debris_at_exit,
        script_event_count_of(EVENT_PLAYER_ENTER_RESTRICTED_AREA),
        script_event_count_of(EVENT_PLAYER_EXIT_RESTRICTED_AREA));
  activity_nodes_exit_line();
  flyer_exit_line();
  // What vehicle damage did, named only when a vehicle was hit or set on fire.
  const vehicle_damage_counts& damage = vehicle_damage_counts_get();
  if (damage.hits > 0 || damage.fires > 0)
    printf("zvk: vehicle damage: %d hits, %d started smoking, %d caught fire, %d exploded, %d wrecks removed\n",
           damage.hits, damage.smoking, damage.fires, damage.explosions, damage.wrecks_removed);
  // What broke off the vehicles, and how many of those pieces are still in the world.
  const vehicle_part_counts& parts = vehicle_part_counts_get();
  if (parts.detached > 0 || parts.shattered > 0)
    printf(
        "zvk: vehicle parts: %d detached, %d shattered, %d debris pieces made, %d tread chunks, %d debris pieces "
        "left\n",
        parts.detached, parts.shattered, parts.debris_made, parts.tread_chunks, g_debris_at_exit);
  // The character controllers' limits, named only when a frame met them.
  const human_controller_counters& controllers = human_controller_counters_get();
  if (controllers.frames_over_capacity > 0 || controllers.frames_at_round_cap > 0)
    printf("zvk: character controllers: %d frames left humans beyond %d unmoved, %d frames needed all %d rounds\n",
           controllers.frames_over_capacity, HUMAN_CONTROLLERS_MAX, controllers.frames_at_round_cap,
           HUMAN_CONTROLLER_ROUNDS_MAX);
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
  fflush(stdout);
  return code;
}
