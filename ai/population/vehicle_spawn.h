#pragma once
// Vehicle spawn requests and the relocation of blocked vehicles. A request makes one vehicle of a
// type near a point: at the point (snapped to the ground, lifted into the air, or exactly as
// given), back along the nearest road, or directly; a clearance test lists what stands in the way
// and may sweep small removable objects (debris, items, loose movers, vehicles when allowed).
// Answers: 0 created, 1 not possible yet, 2 failed. The same machinery moves a vehicle that
// streams in onto an occupied place: a flyer to a free ring point, a car along its road or to the
// nearest clear navigation cell; an unblocked vehicle sweeps the loose objects out of its place.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct vehicle_info;
class vehicle;

// Request flags.
constexpr uint32_t VEHICLE_SPAWN_DESPAWNABLE = 1u << 0;
constexpr uint32_t VEHICLE_SPAWN_AS_GIVEN = 1u << 2;  // lift by the box instead of snapping
constexpr uint32_t VEHICLE_SPAWN_ROAD = 1u << 3;
constexpr uint32_t VEHICLE_SPAWN_SWEEP_VEHICLES = 1u << 4;
constexpr uint32_t VEHICLE_SPAWN_GROUND = 1u << 6;  // with bit 7: a ground vehicle anyway
constexpr uint32_t VEHICLE_SPAWN_AIR = 1u << 7;
constexpr uint32_t VEHICLE_SPAWN_EXACT = 1u << 8;
constexpr uint32_t VEHICLE_SPAWN_FORCE = 1u << 9;
constexpr uint32_t VEHICLE_SPAWN_ROAD_OR_DIRECT = 1u << 10;
constexpr uint32_t VEHICLE_SPAWN_SET_SPAWN_FLAG = 1u << 11;
constexpr uint32_t VEHICLE_SPAWN_CAR_BOMB = 1u << 12;

// "move_at_stream_flags": what the vehicle remembers of its request for its stream-in placement
// (the vehicle's relocation state). Bit 5 is set by scripts to keep a vehicle where it stands.
constexpr uint32_t MOVE_AT_STREAM_SWEEP = 0x01;
constexpr uint32_t MOVE_AT_STREAM_LOOSE = 0x02;  // placed by road or directly
constexpr uint32_t MOVE_AT_STREAM_AS_GIVEN = 0x04;
constexpr uint32_t MOVE_AT_STREAM_GROUND = 0x08;
constexpr uint32_t MOVE_AT_STREAM_ROAD = 0x10;
constexpr uint32_t MOVE_AT_STREAM_OFF = 0x20;
// veh_flags word 0, bit 3: vehicles may be swept for this one.
constexpr uint32_t VEH_FLAGS0_SWEEP = 0x8;
// The vehicle's spawn flag (its spawn_flags bit 2) that request bit 11 sets.
constexpr uint8_t VEH_SPAWN_BY_REQUEST = 0x4;

constexpr float VEHICLE_SPAWN_AIR_HEIGHT = 35.0f;
constexpr float VEHICLE_SPAWN_ROAD_REACH_SQ = 2500.0f;
constexpr float VEHICLE_SPAWN_ROAD_MIN_SQ = 225.0f;
constexpr float VEHICLE_SPAWN_ROAD_MAX_SQ = 625.0f;
constexpr int VEHICLE_SPOT_VEHICLES_MAX = 40;
constexpr int VEHICLE_SPOT_OBJECTS_MAX = 256;
constexpr int VEHICLE_SPOT_SCAN_MAX = 100;
constexpr float VEHICLE_UNTYPED_RADIUS = 5.0f;
constexpr int VEHICLE_REMOVABLE_MAX = 256;
constexpr int FLYER_RELOCATE_RINGS = 8;
constexpr float VEHICLE_RELOCATE_ROAD_REACH_SQ = 900.0f;
constexpr float VEHICLE_RELOCATE_NAV_REACH_SQ = 1600.0f;
constexpr int VEHICLE_RELOCATE_NAV_QUEUE = 256;

struct vehicle_spawn_request {
  const vehicle_info* vehicle_type = nullptr;
  vector3 position;
  int32_t position_optional = 0;
  int16_t zone_cell = 0;
  matrix33 orientation;
  float initial_speed = 0.0f;
  int32_t zone = -1;
  int32_t reserved = 0;
  uint32_t veh_flags[2] = {};
  uint32_t flags = 0;
  object_handle vehicle = OBJECT_HANDLE_NONE;
};

// The objects a clearance test may sweep away.
struct vehicle_removable_list {
  object_handle items[VEHICLE_REMOVABLE_MAX];
  int32_t count = 0;
};

void vehicle_spawn_request_init(vehicle_spawn_request* request);
int vehicle_spawn_request_run(vehicle_spawn_request* request);
bool vehicle_spawn_request_spawn(vehicle_spawn_request* request);
// The "move_at_stream_flags" value of a request.
uint32_t vehicle_spawn_move_at_stream_flags(const vehicle_spawn_request& request);

// True when nothing but removable objects stands in the type's box at the spot; those are listed.
bool vehicle_spot_clear(const vehicle_info* type, vehicle_removable_list* out, const vector3& position,
                        const matrix33& orientation, bool vehicles_removable);
bool vehicle_place_blocked(vehicle* v);
void vehicle_clear_place(vehicle* v);
void flyer_relocate(vehicle* v);
bool vehicle_relocate_on_road(vehicle* v);
void vehicle_relocate_on_nav(vehicle* v);

// Type boxes refused by the clearance test (each type reported once).
int vehicle_spawn_bad_box_reports();
