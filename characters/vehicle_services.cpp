#include "characters/vehicle_services.h"

#include "base/hook_table.h"
#include "world/body_handle.h"

namespace {

// Seat 0 is a valid index, so having no seat has to be -1.
int no_seat_index(const object*, const human*) { return -1; }
human* no_occupant(const object*, int) { return nullptr; }
human* no_driver(const object*) { return nullptr; }
bool not_left_side(const human*) { return false; }
// Serves both the seat kind and the seat type, which share a signature; giving one of them another
// default needs a function of its own.
int seat_zero(const object*, int) { return 0; }
bool not_active(const object*) { return false; }
void no_seat(human*) {}
int one_seat(object*) { return 1; }
bool no_real_seat(const human*) { return false; }
bool rider_hidden(const human*) { return false; }
vector3 no_velocity(object*) { return {}; }
bool no_wheel(object*, int) { return false; }
// One refusal for three separate questions: whether the vehicle has wheels, is armoured, or has
// its no-push flag set.
bool no_vehicle(object*) { return false; }
int class_zero(object*) { return 0; }
uint32_t no_main_body(const object*) { return BODY_NONE; }
// Neither speed is written, so the caller must check the result before reading them.
bool no_wheels(const object*, float*, float*) { return false; }
uint32_t no_shape_property(const object*, uint32_t) { return 0; }
bool no_escape(human*, object*) { return false; }
int no_vehicle_team(object*) { return -1; }
// object_get_team passes this on for vehicles, so by default a vehicle has no team and its
// attitude to any other object is neutral. It is separate from the row's team above, whose hook
// takes a non-const object.
int no_object_team(const object*) { return -1; }
object* no_walker(human*) { return nullptr; }
void no_vehicle_damage(object*, object*, const weapon_info*, int, const vector3&, const vector3&, float, int32_t) {}
bool not_a_vehicle(const object*, player_aim_vehicle*) { return false; }
// Writes the flag without a null check, so the caller must pass a valid pointer. Clearing it keeps
// a stale true from being read together with the empty handle.
object_handle none_near(player*, bool* may_enter) {
  *may_enter = false;
  return OBJECT_HANDLE_NONE;
}
bool refuse_vehicle(player*, object_handle, bool, bool) { return false; }
bool no_switch(player*, interaction_candidate*) { return false; }
// The output is left as the caller set it up; a freshly made human_vehicle_fade then still reads
// as not running, with value 1.0.
bool no_vehicle_fade(object_handle, human_vehicle_fade*) { return false; }

// Listed in the order of the struct's fields, as designated initializers require. A new hook needs
// an entry here too, or its default is a null pointer.
constexpr character_vehicle_services DEFAULTS{.vehicle_get_seat_index = no_seat_index,
                                              .vehicle_get_occupant = no_occupant,
                                              .vehicle_get_driver = no_driver,
                                              .human_vehicle_seat_is_left_side = not_left_side,
                                              .vehicle_seat_kind = seat_zero,
                                              .vehicle_seat_type = seat_zero,
                                              .vehicle_is_active = not_active,
                                              .human_vehicle_knock_down = human_vehicle_stand_in_knock_down,
                                              .human_release_vehicle_seat = no_seat,
                                              .vehicle_seat_count = one_seat,
                                              .rides_real_seat = no_real_seat,
                                              .seat_shows_rider = rider_hidden,
                                              .exit_vehicle = human_vehicle_stand_in_exit,
                                              .vehicle_velocity = no_velocity,
                                              .vehicle_wheel_contact_low = no_wheel,
                                              .vehicle_has_wheels = no_vehicle,
                                              .vehicle_last_driver = human_vehicle_stand_in_last_driver,
                                              .vehicle_class = class_zero,
                                              .vehicle_armored = no_vehicle,
                                              .vehicle_no_push = no_vehicle,
                                              .vehicle_main_body = no_main_body,
                                              .vehicle_wheel_speeds = no_wheels,
                                              .vehicle_shape_property = no_shape_property,
                                              .escape_from_under_vehicle = no_escape,
                                              .vehicle_team = no_vehicle_team,
                                              .vehicle_object_team = no_object_team,
                                              .walker_piloted = no_walker,
                                              .vehicle_queue_damage = no_vehicle_damage,
                                              .vehicle_state = not_a_vehicle,
                                              .vehicle_near = none_near,
                                              .vehicle_enter = refuse_vehicle,
                                              .vehicle_switch_candidate = no_switch,
                                              .vehicle_fade = no_vehicle_fade};
// Initialized from a constant, so the hooks can already be called while other files' static
// objects are being constructed.
character_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_vehicle_services, g_services, DEFAULTS);

// Hands out the live table itself, not a copy: writing a field through this reference changes the
// answer for every later caller.
character_vehicle_services& character_vehicle_services_get() { return g_services; }
void character_vehicle_services_reset() { g_services = DEFAULTS; }
