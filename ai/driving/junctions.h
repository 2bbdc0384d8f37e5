#pragma once
// Right of way at road junctions: a program-wide pool of junction records, each listing the
// vehicles that approach one junction nearest first. A vehicle that is not first and conflicts
// with one ahead of it plans to stop before the crossing road. Membership is updated by the
// vehicles' pre-physics housekeeping; the speed rule runs inside the drive step.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;
class object_path_road;

constexpr int ROAD_JUNCTIONS = 20;
constexpr int ROAD_JUNCTION_VEHICLES = 10;
constexpr uint16_t ROAD_JUNCTION_NONE = 0xffff;
constexpr float ROAD_JUNCTION_NEAR = 25.0f;             // a junction counts within 25 m of the front point
constexpr float ROAD_JUNCTION_INCUMBENT_BONUS = 25.0f;  // square metres a later vehicle must gain
constexpr float ROAD_JUNCTION_STAY = 5.0f;              // the first stays in its record this close
constexpr float ROAD_JUNCTION_STOP_MARGIN = 8.0f;       // added to the crossing node's half-width
// Word 0 of a character's flags: it drives with no right of way (no junction turns, no waiting for
// the cars in its way).
constexpr uint32_t NPC_F0_NO_RIGHT_OF_WAY = 1u << 31;
// Route-request bits read here: stop where the road is blocked, and the two junction bits beside
// the one that makes a vehicle take part.
constexpr uint16_t ROUTE_STOPS_WHERE_BLOCKED = 0x0010;
constexpr uint16_t ROUTE_JUNCTION_BIT_1 = 0x0200;
constexpr uint16_t ROUTE_JUNCTION_BIT_2 = 0x0400;
// How far off its road a road-following vehicle may stray before the road under it is looked up
// again.
constexpr float ROAD_TRACK_SLACK = 2.0f;
constexpr float ROAD_TRACK_SEARCH = 10.0f;

struct road_junction {
  uint16_t next = ROAD_JUNCTION_NONE, prev = ROAD_JUNCTION_NONE;
  object_handle road_a = OBJECT_HANDLE_NONE, road_b = OBJECT_HANDLE_NONE;
  uint8_t node_a = 0, node_b = 0;
  uint8_t count = 0;
  object_handle vehicles[ROAD_JUNCTION_VEHICLES] = {};
};

// World load: every record free.
void road_junction_reset();
// Pre-physics, every frame: keeps the vehicle's road current, then leaves or joins a record.
void road_junction_update_vehicle(vehicle* v);
// Inside the drive step: may lower the speed limit and raise the braking deceleration.
void road_junction_speed_rule(vehicle* v, float* limit, float* decel);
bool road_junction_is_first(const vehicle* v);
void road_junction_leave(vehicle* v);
bool road_junction_takes_part(const vehicle* v);
// The next junction node on the vehicle's road in its direction of travel, 0xff when none.
uint8_t road_junction_next_node(const vehicle* v);
// Whether node `a` of the road is a junction for a vehicle whose front point is `front` (within
// 25 m; an end-to-end continuation is not one); the other road and its node when it is.
bool road_junction_is_real(const object_path_road* road, int a, const vector3& front, object_handle* other_road,
                           int* other_node);

// ---- the pool ----
// Where a member vehicle's front point is; false when the vehicle no longer exists. Tests may
// replace the view (null puts the game's back).
using road_junction_front_view = bool (*)(object_handle vehicle, vector3* front);
void road_junction_set_front_view(road_junction_front_view view);
// The vehicle joins the record of the junction (found or taken from the free list): its index, or
// -1 when the pool is full, the record holds 10 vehicles or the vehicle is in it already.
int road_junction_enter(object_handle road, int node, object_handle other_road, int other_node, object_handle vehicle);
// Removes the vehicle from the record (the record goes back when it empties).
void road_junction_exit(int index, object_handle vehicle);
// Drops the vehicles that are gone and sorts the rest nearest first, with the incumbent's bonus;
// a record whose road no longer exists is dropped and its vehicles leave it. False when dropped.
bool road_junction_refresh(int index);
// The record at an index (null when out of range or free) and the number in use.
const road_junction* road_junction_get(int index);
int road_junction_used_count();

// ---- the rules ----
// Whether a vehicle on road `road_v` with route flags `flags_v` must let one ahead of it on `road_w`
// with `flags_w` pass first.
bool road_junction_conflict(object_handle road_v, uint16_t flags_v, object_handle road_w, uint16_t flags_w);
// The stop before the crossing road, `distance` past the margin: lowers the limit and raises the
// deceleration when the comfortable deceleration no longer suffices.
void road_junction_stop_rule(float distance, float speed, float brake_decel, float* limit, float* decel);
// The vehicle's front point: its position plus forward x the front of its local box.
vector3 road_junction_front_point(const vehicle* v);
