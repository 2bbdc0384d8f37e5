#pragma once
// What the vehicle object asks of the subsystems above it and of the vehicle pieces the game
// wires in. `vehicle_ai_hooks` holds the AI layer's driving record operations and the navigation
// obstacles; `vehicle_object_hooks` the mounted turrets, the occupants, damage and wrecks, cover
// nodes and debris, tyre tracks, engine sounds and camera shakes. Each slot has a default that
// does nothing; the game installs the real ones.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;
struct ai_drive_record;
using vehicle_ai_drive = ai_drive_record;

struct vehicle_ai_hooks {
  // Fills the driving record from the vehicle's row (the copies made here by default).
  void (*drive_init)(vehicle* v, vehicle_ai_drive* drive);
  // Gives back the claims the record holds (roads, spots, lanes).
  void (*drive_release)(vehicle* v, vehicle_ai_drive* drive);
  // Releases the AI layer's path record of the vehicle.
  void (*path_release)(vehicle* v);
  // The AI layer's vehicle pass and the world-load reset of its lists.
  void (*vehicles_pass)();
  void (*vehicle_lists_reset)();
  // A navigation obstacle of the chassis (part -1) or of a part; -1 when none was made.
  int32_t (*nav_obstacle_register)(object_handle vehicle, int part);
  void (*nav_obstacle_unregister)(int32_t obstacle);
  // Whether the character follows the player (its AI leader is the player).
  bool (*ai_follows_player)(object_handle human);
  // The AI driving layer's steps for one vehicle, in the order vehicle_ai_drive_step runs them;
  // the claims update answers whether the vehicle holds its claims.
  void (*drive_follow_path)(vehicle* v);
  void (*drive_check_blocked)(vehicle* v);
  void (*drive_update_road_position)(vehicle* v);
  bool (*drive_update_claims)(vehicle* v);
  // The navigation cells a moved vehicle covers are refreshed.
  void (*nav_refresh_moved)(vehicle* v);
  // A hit makes the driven vehicle swerve aside for a moment (when its driving record lets it).
  void (*drive_swerve)(vehicle* v);
};
vehicle_ai_hooks& vehicle_ai_hooks_get();
void vehicle_ai_hooks_reset();

struct vehicle_object_hooks {
  // Mounted turrets: created at stream-in (not for walkers), destroyed at stream-out, placed on
  // their mounts when the vehicle moves.
  void (*turrets_create)(vehicle* v);
  void (*turrets_destroy)(vehicle* v);
  void (*turrets_place)(vehicle* v);
  // The interaction record: reset at creation, part names resolved at stream-in, released at
  // removal (the occupants leave) and destruction, occupants re-seated when the vehicle moves.
  void (*interaction_reset)(vehicle* v);
  void (*interaction_resolve_parts)(vehicle* v);
  void (*interaction_release)(vehicle* v);
  void (*occupants_reseat)(vehicle* v);
  // Whether a human sits in the vehicle (a wreck with one survives streaming out).
  bool (*has_occupants)(vehicle* v);
  // Cover nodes and debris objects the vehicle owns.
  void (*cover_nodes_destroy)(vehicle* v);
  void (*debris_destroy)(vehicle* v);
  // Tyre track records, released at stream-out.
  void (*tire_tracks_release)(vehicle* v);
  // Engine sounds: the start foley and the loop (its handle, -1 none; restarted when asked), the
  // stop (at once, else fading, with the "engine off" foley unless silent), whether the loop plays.
  int32_t (*engine_sounds_start)(vehicle* v, bool restart);
  void (*engine_sounds_stop)(vehicle* v, bool immediate, bool silent);
  bool (*engine_sound_playing)(int32_t sound);
  // The engine-start camera shakes.
  void (*shake_engine_start)(vehicle* v);
  // Dead characters attached to the vehicle despawn; radio lines keyed to it are cancelled.
  void (*dead_riders_despawn)(vehicle* v);
  // The occupants are brought to their seats at once when the vehicle is set somewhere (a teleport).
  void (*occupants_reseat_teleport)(vehicle* v);
};
vehicle_object_hooks& vehicle_object_hooks_get();
void vehicle_object_hooks_reset();
