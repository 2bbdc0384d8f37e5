#pragma once
// The life of a squad: travel while virtual, spawning its vehicle and members near the player,
// despawning back to the virtual state with the vehicle's hit points kept, following the leader
// while spawned, and the clean-ups around missions. The population's squad passes drive them
// (population.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object_squad;

constexpr float SQUAD_ROAD_SPEED = 40.2336f;  // 90 mph
constexpr float SQUAD_WALK_SPEED = 4.5f;      // the gait table's middle value
constexpr float SQUAD_PATROL_SPEED = 1.3f;
constexpr float SQUAD_IDLE_SPEED = 3.0f;  // without orders
constexpr int SQUAD_NPC_LIMIT = 90;
constexpr int SQUAD_AUTOMOBILE_LIMIT = 32;
constexpr int SQUAD_FLYER_LIMIT = 8;
constexpr int SQUAD_WALKER_LIMIT = 4;
constexpr int32_t SQUAD_FODDER_RETRY_MS = 5000;
constexpr float SQUAD_STAY_NEAR_PLAYER_RANGE = 60.0f;
constexpr float SQUAD_RELOCATE_SPACING = 1.5f;         // members side by side at a new place
constexpr float SQUAD_RELOCATE_BEHIND_VEHICLE = 5.0f;  // walkers' line behind the vehicle

// squad_move_toward's answers.
constexpr int SQUAD_MOVE_FAILED = -1;
constexpr int SQUAD_MOVE_MOVING = 0;
constexpr int SQUAD_MOVE_ARRIVED = 1;

// Metres per second for a squad `distance` from its point: by orders and vehicle, with the
// distance scaling (1.0 at 2 m rising to 1.5 at 10 m) when asked.
float squad_move_speed(const object_squad* s, float distance, bool scaling, float speed_override);
// One step toward the point for a frame of `frame_seconds`.
int squad_move_toward(object_squad* s, const vector3& point, float arrival_radius, bool scaling, float speed_override,
                      float frame_seconds);
void squad_virtual_update(object_squad* s, float frame_seconds);
void squad_place_ahead_of_player(object_squad* s, float frame_seconds);

bool squad_should_spawn(object_squad* s);
bool squad_spawn(object_squad* s, bool forced, int32_t reason);
object_handle squad_spawn_vehicle(object_squad* s, int32_t reason);
bool squad_spawn_members(object_squad* s, int32_t reason);
bool squad_should_despawn(object_squad* s);
bool squad_despawn_members(object_squad* s);
void squad_despawn_vehicle(object_squad* s);
void squad_destroy_with_members(object_squad* s);
void squad_sync_to_leader(object_squad* s);
// Gives the squad object a new place; the members follow at the next relocation (the squad upkeep
// paces it).
void squad_place_at(object_squad* s, const vector3& position, const matrix33& orientation);
// Whether the squad was given a new place its members have not been moved to.
bool squad_wants_relocation(const object_squad* s);
// Moves the squad's vehicle to the squad object's transform and its living members on foot side by
// side across it (behind the vehicle when there is one); riders go with their vehicle. Members of
// a virtual squad do not exist: only the request is cleared.
void squad_relocate(object_squad* s);

void squads_spawn_near_player();
void squads_clear_for_mission();
void squads_clear_after_mission();

// Whether the spawn-pass marker is raised (only while squads_spawn_near_player runs).
bool squad_spawn_pass_marker();
