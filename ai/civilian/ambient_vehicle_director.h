#pragma once
// The ambient vehicle director: small scenes of car life near a calm player, one at a time. A
// pedestrian takes a parked car, the occupants of a car park it, a driver picks pedestrians up, or
// a driver lets passengers out. The director only picks the members and writes each one's task
// (ambient_vehicle_task in the AI record); the ambient vehicle actions carry the scene out
// (ai/civilian/ambient_vehicle_actions.h). It then watches the members, drops those that are done
// or broken and ends the scene when it cannot go on. Released civilians may despawn 30 s later.

#include <cstdint>

#include "ai/records/ambient_vehicle_task.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object;
class vehicle;
struct npc_ai_info;

constexpr int32_t AMBIENT_TICK_MIN_MS = 250;
constexpr int32_t AMBIENT_TICK_MAX_MS = 500;
constexpr int32_t AMBIENT_COOLDOWN_PASS_MIN_MS = 1000;
constexpr int32_t AMBIENT_COOLDOWN_PASS_MAX_MS = 3000;
constexpr int32_t AMBIENT_NEXT_EVENT_MS = 4000;
constexpr int32_t AMBIENT_ROLE_TIMER_FIRST_MS = 6000;
constexpr int32_t AMBIENT_ROLE_TIMER_MS = 20000;
constexpr int32_t AMBIENT_RELEASE_COOLDOWN_MS = 30000;
constexpr float AMBIENT_NEAR_PLAYER_SQUARED = 1600.0f;  // 40 m
constexpr float AMBIENT_DROP_OFF_SQUARED = 900.0f;      // 30 m
constexpr float AMBIENT_TAKER_SQUARED = 100.0f;         // 10 m
constexpr float AMBIENT_PARKED_SQUARED = 16.0f;         // 4 m
constexpr float AMBIENT_RIDER_SQUARED = 225.0f;         // 15 m
constexpr float AMBIENT_RIDER_HEIGHT = 4.0f;
constexpr float AMBIENT_JUNCTION_RADIUS = 15.0f;
constexpr float AMBIENT_FREE_NAVPOINT_RADIUS = 50.0f;
constexpr float AMBIENT_DROP_NAVPOINT_RADIUS = 20.0f;
constexpr int AMBIENT_CANDIDATE_CARS = 32;
constexpr int AMBIENT_PARKING_NODES = 64;
constexpr int AMBIENT_RIDERS_MAX = 100;
// The spawn-node state bits that keep a node out of the scenes: disabled (both), no parking and
// delivery parent.
constexpr uint32_t AMBIENT_NODE_EXCLUDED_BITS = 0x63;

struct ambient_participant {
  object_handle npc = OBJECT_HANDLE_NONE;
  int32_t state = AMBIENT_ROLE_NONE;  // the role assigned, or 1 once dropped
};

struct ambient_vehicle_director_state {
  int32_t event_kind = -1;  // 2, 4, 5 or 7 while a scene runs
  int32_t second_role = -1;
  bool second_required = false;
  ambient_participant participants[AMBIENT_GROUP_MAX];
  int32_t participant_count = 0;
  timestamp tick_timer;
  timestamp cooldown_pass_timer;
  timestamp next_event_timer;
};

ambient_vehicle_director_state& ambient_vehicle_director();

// Level start: the timers armed (the first scene 4 s on at the earliest), no scene.
void ambient_vehicle_director_reset();
// Each frame from the gameplay hub: on the tick, the update and the cool-down pass.
void ambient_vehicle_director_frame();
void ambient_vehicle_director_update();
void ambient_vehicle_cooldown_pass();
bool ambient_vehicle_event_running();
// The actions arm it when a scene ends.
void ambient_vehicle_next_event_arm();

// Tries one kind of scene now (2, 4, 5 or 7); false when it found nobody or nothing.
bool ambient_vehicle_event_try(int kind);

// The searches of the scenes: the pedestrian who takes the car (the nearest within 10 m facing
// away from it), and the car whose occupants park (the nearest to the player within 40 m).
npc* ambient_vehicle_find_taker(const vehicle* car);
vehicle* ambient_vehicle_park_car(const vector3& player);

// ---- the task ----
ambient_vehicle_task* ambient_vehicle_task_of(npc* n);
void ambient_vehicle_task_release(npc* n);
void ambient_vehicle_task_start_timer(ambient_vehicle_task* task);
float ambient_vehicle_task_drive_speed(const ambient_vehicle_task* task, const object* car);
void ambient_vehicle_task_set_companions(ambient_vehicle_task* task, object_handle self, const object_handle* group,
                                         int count);

// ---- the NPC's marks ----
bool ambient_npc_is_pedestrian(const npc* n);
bool ambient_npc_is_rider(const npc* n);

// ---- lookups ----
bool point_near_road_junction(const vector3& point);
bool point_near_free_navpoint(const vector3& point);
// The object as a non-player character (type 0, subtype 2), else null.
npc* object_as_npc(object* o);
// Navpoints whose world boxes meet the sphere and that the filter accepts; their count.
int navpoint_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                          bool (*filter)(object* navpoint, int32_t reserved, void* user), void* user);
