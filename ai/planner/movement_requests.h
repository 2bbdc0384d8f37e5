#pragma once
// Movement requests: how an action moves its non-player character. A request never moves anything
// itself; it writes the human's movement target, speed and states, and for a walk to a position
// asks the human for a path move, rationed through the path-request queue (one grant a frame).
// Every request answers a result code; actions turn it into a phase status with one mapping.

#include <cstdint>

#include "base/vector.h"

class object;
struct nav_cell_handle;
struct npc_ai_info;

enum ai_move_result : int {
  AI_MOVE_IN_PLACE = 0,    // heads there already, stands there, or the move was started
  AI_MOVE_PENDING = 1,     // the retry timer runs, the request is queued, or a take-off plays
  AI_MOVE_BUSY = 2,        // ragdolled, or a forced reaction plays
  AI_MOVE_IN_VEHICLE = 4,  // requests on foot do not apply
  AI_MOVE_REFUSED = 5,     // the destination is refused
  AI_MOVE_NO_PATH = 6,     // 6 to 8: the path planning failed (8 also for a null object)
  AI_MOVE_NO_OBJECT = 8,
};

constexpr int AI_MOVE_RETRY_MIN_MS = 900;
constexpr int AI_MOVE_RETRY_MAX_MS = 1100;
constexpr float AI_MOVE_SAME_DESTINATION_SQUARED = 0.01f;  // horizontally, with 1.0 m vertically
constexpr float AI_MOVE_ARRIVED_SQUARED = 0.09f;
constexpr int AI_ANIM_TAKE_OFF_A = 992;
constexpr int AI_ANIM_TAKE_OFF_B = 993;
constexpr int AI_ANIM_MOVE_STOPPABLE = 1013;  // stopped by a request for a move state of 3 or more
constexpr int AI_ANIM_TURN_ON_SPOT = 1031;

// 0 -> 1 (phase complete), 1 or 2 -> 2 (running), anything else -> 0 (failed).
int ai_move_result_to_status(int code);

// Walk to a position along a path. `move_state` is the human's locomotion request (1 walk, 2 run,
// -1 keeps the current one); `posture` is set unless -1; `priority` 0 to 2 is the queue priority;
// `cell` (or null) saves the path its own lookup.
int ai_move_to(npc_ai_info* info, const vector3& destination, int move_state, int posture, int priority,
               const nav_cell_handle* cell);
// ai_move_to toward the object (or `destination` when given), its navigation obstacle taken away
// for the request and registered again after it. A null object answers 8.
int ai_move_to_object(object* target, npc_ai_info* info, int move_state, int posture, int priority,
                      const vector3* destination);
// Move in a direction without a path (flattened and normalised when it has a vertical part).
int ai_move_direct(const vector3& direction, npc_ai_info* info, int move_state, int posture, float speed);
int ai_move_toward(const vector3& point, npc_ai_info* info, int move_state, int posture, float speed);
// An explicit path move to `destination` (in `cell` when given): a destination closer than 0.3 m
// only stops the character.
int ai_move_by_path(npc_ai_info* info, const vector3& destination, const nav_cell_handle* cell, int move_state,
                    int posture);
// Ends any movement on foot (nothing while the human uses a vehicle seat).
void ai_stop_moving(npc_ai_info* info);
// Whether the human follows a path whose destination lies within the horizontal squared radius
// of the point and less than `height` above or below it.
bool ai_move_destination_near(const npc_ai_info* info, const vector3& point, float radius_squared, float height);
// Whether the destination is refused (a restricted area the character is not in, an unsafe
// building's reach); never for a character whose squad guards a human.
bool ai_destination_refused(const npc_ai_info* info, const vector3& destination);

// The questions the requests ask of behaviours not built yet (neutral answers by default).
struct ai_move_hooks {
  // Whether the character's squad guards a human (none does by default).
  bool (*squad_guards_human)(const npc_ai_info* info);
  // The unsafe building the character knows: false without one (the default); else its box and
  // radius flag.
  bool (*unsafe_building)(const npc_ai_info* info, vector3* bbox_min, vector3* bbox_max, bool* wide);
  // Whether a restricted area (its restricted polygon) holds the point; until the game installs the
  // level objects' answer none does.
  bool (*in_restricted_area)(const vector3& point);
  // The navigation obstacle of the target (a human's) taken away for the request and registered
  // again after it; by default nothing is.
  void (*obstacle_unregister)(object* target);
  void (*obstacle_register)(object* target);
};
ai_move_hooks& ai_move_hooks_get();
void ai_move_hooks_reset();
