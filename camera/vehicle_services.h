#pragma once
// Every question the camera and the player controls ask of the vehicles: the seat the local player
// holds with its vehicle's state, the vehicle operations of the controls, the followed vehicle's
// state and speed shake, and a seated player's target for the onlooker. The game installs the
// vehicles subsystem's answers in one place; the defaults are those of a world without vehicles (no
// seat, nothing is a vehicle, the operations do nothing).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class player;
struct camera_vehicle_state;

// Vehicle kinds as the dispatch tells them apart.
enum dispatch_vehicle_kind : int32_t {
  DISPATCH_VEHICLE_NONE,
  DISPATCH_VEHICLE_AUTOMOBILE,
  DISPATCH_VEHICLE_FLYER,
  DISPATCH_VEHICLE_WALKER,
  DISPATCH_VEHICLE_OTHER,
};

// The vehicle seat the local player holds, as the vehicles subsystem answers it.
struct dispatch_vehicle_view {
  object* vehicle = nullptr;
  int32_t kind = DISPATCH_VEHICLE_NONE;
  int32_t special_type = 0;  // 3 and 4: tanks
  bool driver = false;
  bool seat_ok = true;       // the seat test: the player may leave by the stick
  bool abort = false;        // the vehicle's abort flag
  bool rail = false;         // a rail vehicle (riding it is an activity)
  bool seat_turret = false;  // the seat has a turret
  bool turret_gunner_weapon = false;
  bool turret_secondary = false;  // the seat turret has a secondary weapon
  bool reversing = false;
  bool stopped = false;
  float own_brake = 0.0f;
  float speed = 0.0f;  // signed speed value: its sign is the direction of travel
  matrix33 orientation;
  vector3 velocity;
};

struct camera_vehicle_services {
  // ---- the player controls ----
  // By default the player holds no seat, so the vehicle groups stay masked, and the operations the
  // vehicle actions call do nothing.
  bool (*vehicle_view)(const player* p, dispatch_vehicle_view* out);
  void (*steer)(object* vehicle, float steer, float drive);
  void (*walk)(object* vehicle, float drive, float steer);
  void (*set_throttle)(object* vehicle, float throttle);
  void (*set_brake)(object* vehicle, float brake);
  void (*set_handbrake)(object* vehicle, bool on);
  void (*release_throttle)(object* vehicle);
  // Walker moves 0..3 and its charge (4).
  void (*walker_move)(object* vehicle, int move);
  void (*leave)(player* p);
  void (*change_seat)(player* p);
  // ---- the camera ----
  // The followed vehicle's state (by default nothing is a vehicle), and its speed shake (by default
  // not started).
  bool (*vehicle_state)(const object* target, camera_vehicle_state* out);
  void (*vehicle_speed_shake)(const object* vehicle, float amount);
  // The target the player's vehicle records for the onlooker (by default none).
  bool (*vehicle_target)(const player* p, object_handle* target);
};
camera_vehicle_services& camera_vehicle_services_get();
void camera_vehicle_services_reset();
