#pragma once
// Every question the characters ask of the vehicles: seats and their riders, a vehicle's body and
// wheels when it hits or carries a human, entering and leaving, and the damage a human passes on
// to a vehicle. The game installs the vehicles subsystem's answers in one place; the defaults are
// the neutral answers of a world without vehicles (no seat, no driver, no velocity, nothing near).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class player;
struct interaction_candidate;
struct player_aim_vehicle;
struct weapon_info;

// A vehicle's fade as the rig update copies it.
struct human_vehicle_fade {
  bool running = false;
  float value = 1.0f;
  bool fading_in = false;
  bool keep = false;  // a fade-out that keeps its riders
  int32_t time_left_ms = 0;
};

// The exit mode of a rider taken out at once where he sits (immediate and in place): a teleport or a
// respawn.
constexpr int VEHICLE_EXIT_NOW = 3;

struct character_vehicle_services {
  // ---- seats ----
  // By default no vehicle has a seat for the human (-1), an occupant (null) or a driver (null), and
  // no seat is on the left side.
  int (*vehicle_get_seat_index)(const object* vehicle, const human* h);
  human* (*vehicle_get_occupant)(const object* vehicle, int seat);
  human* (*vehicle_get_driver)(const object* vehicle);
  bool (*human_vehicle_seat_is_left_side)(const human* h);
  // No vehicle row or seat record carries a seat kind or a seat type (the interaction table's
  // waypoints name only a seat key): every seat is of kind 0 and type 0. By default no vehicle is
  // active.
  int (*vehicle_seat_kind)(const object* vehicle, int seat);
  int (*vehicle_seat_type)(const object* vehicle, int seat);
  bool (*vehicle_is_active)(const object* vehicle);
  // By default knocking a human out of its seat gives the seat back and clears the human's vehicle.
  void (*human_vehicle_knock_down)(human* h, int cause);
  // Gives back the seat the human holds (nothing to give back by default).
  void (*human_release_vehicle_seat)(human* h);
  // A vehicle's seat count (1 by default).
  int (*vehicle_seat_count)(object* vehicle);
  // Whether the human rides in a real seat (no by default).
  bool (*rides_real_seat)(const human* h);
  // Whether the seat shows its rider (seat flag 0x80); no by default.
  bool (*seat_shows_rider)(const human* h);
  // By default getting out (exit mode VEHICLE_EXIT_NOW) only forgets the vehicle.
  void (*exit_vehicle)(human* h, int mode);
  // ---- a vehicle that hits or carries a human ----
  // By default the vehicle's body velocity is none, the wheel's contact below its frame never, it
  // has no wheels, its last driver is the current one and its no-push flag is off.
  // The class is the vehicle row's special type (0 by default; the game installs the rows'); no
  // row carries an armour flag, so no vehicle is armoured.
  vector3 (*vehicle_velocity)(object* vehicle);
  bool (*vehicle_wheel_contact_low)(object* vehicle, int wheel);
  bool (*vehicle_has_wheels)(object* vehicle);
  object_handle (*vehicle_last_driver)(object* vehicle);
  int (*vehicle_class)(object* vehicle);
  bool (*vehicle_armored)(object* vehicle);
  bool (*vehicle_no_push)(object* vehicle);
  // A vehicle a human stands on (its driver and velocity are the physics layer's contact state):
  // the main body, the two wheel speeds and the property of a shape key for a contact; none by
  // default.
  uint32_t (*vehicle_main_body)(const object* vehicle);
  bool (*vehicle_wheel_speeds)(const object* vehicle, float* first, float* second);
  uint32_t (*vehicle_shape_property)(const object* vehicle, uint32_t shape_key);
  // A human caught under a vehicle is let out into one of its seats; by default it stays (false).
  bool (*escape_from_under_vehicle)(human* h, object* vehicle);
  // The team of a vehicle's table row, what a damage stimulus compares (-1 by default).
  int (*vehicle_team)(object* vehicle);
  // The vehicle's own team as `object_get_team` answers it: its last driver's, else its row's
  // (-1 by default).
  int (*vehicle_object_team)(const object* vehicle);
  // ---- damage ----
  // The walker the human pilots whose pilot timer is not set, else null.
  object* (*walker_piloted)(human* h);
  // Damage a human passes on to a vehicle, and a wrecked vehicle's map icon; nothing by default.
  void (*vehicle_queue_damage)(object* vehicle, object* attacker, const weapon_info* weapon, int kind,
                               const vector3& position, const vector3& up, float value, int32_t amount);
  // ---- the player ----
  // The vehicle's seats, state and occupants for the aim (false: not a vehicle).
  bool (*vehicle_state)(const object* vehicle, player_aim_vehicle* out);
  // By default no vehicle is near (none); entering, pushing and switching seats are refused.
  object_handle (*vehicle_near)(player* p, bool* may_enter);
  bool (*vehicle_enter)(player* p, object_handle vehicle, bool push, bool execute);
  bool (*vehicle_switch_candidate)(player* p, interaction_candidate* out);
  // By default no vehicle fades its riders (false).
  bool (*vehicle_fade)(object_handle vehicle, human_vehicle_fade* out);
};
character_vehicle_services& character_vehicle_services_get();
void character_vehicle_services_reset();

// The characters' own stand-ins for the vehicles, kept with the human's seat code: the knock-down
// gives the seat back and forgets the vehicle, getting out forgets it, and a vehicle's last driver
// is its current one.
void human_vehicle_stand_in_knock_down(human* h, int cause);
void human_vehicle_stand_in_exit(human* h, int mode);
object_handle human_vehicle_stand_in_last_driver(object* vehicle);
