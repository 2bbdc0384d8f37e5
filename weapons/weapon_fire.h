#pragma once
// Firing: the trigger and refire model, the charged volley of rocket weapons, one round with its
// spread, pellets and auto-aim, the ray of a shot (`weapon_fire`), the multi-hit trace of
// penetrating weapons (at most 50 hits), the single-hit shot with shoot-through, fly-bys, the
// bullet-strike stimulus, tracers and the multiplayer shot message. Every hit goes to
// weapon_process_hit, nearest first.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "physics/collision_filter.h"
#include "weapons/shot_record.h"
#include "world/object_handle.h"

class object;
class weapon;
struct weapon_info;

// The shot layers of a ray: plain, and for penetrating tests.
constexpr collision_filter_info SHOT_RAY_INFO = 2;
constexpr collision_filter_info SHOT_RAY_PENETRATING_INFO = 18;
constexpr float SHOT_BACK_OFFSET = 0.4f;
constexpr int SHOT_CANDIDATES_MAX = 116;
constexpr int32_t BULLET_STRIKE_INTERVAL_MS = 333;
constexpr float FLYBY_MIN_LENGTH = 3.0f;
constexpr float AUTOAIM_SNAP_COS = 0.99619f;  // 5 degrees
constexpr float AUTOAIM_CONE_COS = 0.9f;
// The tracer kinds.
enum tracer_kind : int { TRACER_PLAIN, TRACER_RAIL, TRACER_NANO, TRACER_SNIPER, TRACER_CURVED };

// Trigger: pulled (hook 0, the prefire delay taken off the credit) or released (hook 1).
void weapon_set_trigger(weapon* w, bool pressed);
// The held trigger of rocket weapons, each frame while the fire control is down; true when a
// round was fired. `volley_size` is the player's rocket volley, `control_down` the fire control.
bool weapon_update_charged_trigger(weapon* w, int volley_size, bool control_down);
// One round; a zero auto-aim direction means none.
void weapon_fire_round(weapon* w, const vector3& autoaim_direction);
// One round towards `aim_point` (a zero point: along the weapon, with no aim of its own): the
// direction from the muzzle (the weapon's place when it has none) to the point is the round's aim,
// and a weapon that no rig poses (not drawn) is turned to face along it.
void weapon_fire_round_at(weapon* w, const vector3& aim_point);
void weapon_get_fire_ray(weapon* w, vector3* start, vector3* direction, vector3* muzzle);
// The nearest hit of one ray into the record; true when anything was hit.
bool weapon_fire(object* shooter, shot_record* record, bool penetrating, float radius);
// Every hit of one ray into the list, nearest first; false when the list stayed empty.
bool weapon_trace_shot(shot_record* record, shot_hit_list* list, object* shooter, bool penetrating);
// The shot traced again from where it struck a human to its end: true when the trace meets
// something that is not a human (the shot went through and on into the world).
bool weapon_shot_passes_through(const vector3& start, const vector3& end, object* shooter);
void weapon_fire_shot(const vector3& start, weapon* w, const vector3& end, const vector3& tracer_start);
void weapon_fire_traced(weapon* w, int kind, object* shooter, const vector3& start, const vector3& end);
void weapon_flyby_check(const vector3& start, const vector3& end, object* shooter);
void weapon_apply_autoaim(weapon* w, object* shooter, bool* hit);
float weapon_autoaim_value(object* shooter);
// Where the segment from `from` (inside or in front of the box) towards `to` leaves a box given in
// the frame (position, orientation); false when the line misses it.
bool weapon_shot_box_exit(const vector3& from, const vector3& to, const vector3& box_min, const vector3& box_max,
                          const vector3& position, const matrix33& orientation, vector3* exit_point);
// A building piece whose chunk flags say it shatters (glass) lets bullets through: the shot goes on
// from where it leaves the piece's box. False for anything else (not a building, not a valid piece,
// a piece that does not shatter, a line that misses the box).
bool weapon_shot_through_building_piece(object* mover, int32_t piece, const vector3& from, const vector3& to,
                                        vector3* exit_point);
// The two inner points of a curved tracer from `start` to `end`: sideways by 0.3..0.5 and 0.2..0.5
// of the length, at 0.25..0.35 and 0.65..0.8 of the way, on one side.
void weapon_curved_tracer_points(const vector3& start, const vector3& end, vector3* first, vector3* second);
constexpr float SCOPE_TRACER_DROP = 0.15f;
// The tracer kind of a weapon row's single shots: curved trails, the nano rifle's, a scoped sniper
// rifle's, else plain.
int weapon_row_tracer_kind(const weapon_info* row);
// The row's tracer along a shot that no weapon fired (a script's), curved or straight by its kind.
void weapon_row_tracer_draw(const weapon_info* row, const vector3& start, const vector3& end, object_handle owner);
// Whether a shot of the local player goes to the other players as a shot message.
bool weapon_shot_should_send(const weapon_info* info, object* shooter, const shot_record& record);

// What firing asks of the subsystems above the weapons. Every entry has a default.
struct weapon_fire_services {
  // The characters' bone test (the game installs the posed hit shapes); by default a character's
  // world box is one bone (index 0), its materials none and it keeps no last-shot record.
  bool (*bone_test)(object* character, const vector3& from, const vector3& to, vector3* point, vector3* normal,
                    int32_t* bone, int32_t* bone_value);
  void (*character_materials)(object* character, uint8_t* surface, uint8_t* effect);
  void (*receive_shot)(object* character, const shot_record& shot);
  // Whether the target is hostile to the shooter (yes by default).
  bool (*is_hostile)(object* shooter, object* target);
  // The local player's last hit and its target (nothing by default).
  void (*set_last_hit)(object* player, object_handle hit, const vector3& point);
  void (*set_target)(object* player, object_handle target, int32_t ms);
  // A building piece that lets bullets through: the exit point of the shot on it (none by default).
  bool (*piece_shoot_through)(object* mover, int32_t piece_key, const vector3& from, const vector3& to,
                              vector3* exit_point);
  // The AI's bullet-strike stimulus and fly-by notice; dropped by default.
  void (*strike_stimulus)(object_handle shooter, const weapon_info* info, const vector3& point);
  void (*flyby_notice)(object* character, object_handle shooter);
  // The tracers (effects) draw the streak; nothing by default.
  void (*tracer_start)(int effect, const vector3& start, const vector3& end, object_handle owner, int kind);
  // The curved streak through two control points (effects); nothing by default.
  void (*tracer_start_curved)(int effect, const vector3& start, const vector3& first, const vector3& second,
                              const vector3& end, object_handle owner, int kind);
  // Whether a player looks through its scope (zoom mode 3); no by default.
  bool (*player_in_scope)(object* player);
};
weapon_fire_services& weapon_fire_services_get();
void weapon_fire_services_reset();

// Tunable values.
struct weapon_fire_tweaks {
  float flyby_sound_distance = 0.0f;
  float player_flight_radius = 4.0f;
  float npc_flight_radius = 4.0f;
  float autoaim_radius = 0.0f;
};
weapon_fire_tweaks& weapon_fire_tweaks_get();
