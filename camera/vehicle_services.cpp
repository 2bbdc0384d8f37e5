/*
 * Gives the controls and the camera one shared table of vehicle callbacks. It begins as a copy of
 * inert defaults: queries answer false and operations return without touching the vehicle.
 * Replacing entries through the accessor changes what later callers reach, and reset restores all
 * of them together.
 */
#include "camera/vehicle_services.h"

#include "base/hook_table.h"

namespace {

// Blanks the view even though it returns false, so a reused `out` cannot keep an earlier vehicle
// pointer or kind. `out` is written unconditionally and must not be null.
bool no_seat(const player*, dispatch_vehicle_view* out) {
  *out = dispatch_vehicle_view{};
  return false;
}
// Serves both `steer` and `walk`, which take their two floats in opposite order; the shared
// signature means the compiler cannot catch a swap.
void no_steer(object*, float, float) {}
void no_value(object*, float) {}
void no_handbrake(object*, bool) {}
void no_release(object*) {}
void no_move(object*, int) {}
void no_player_op(player*) {}
// Unlike no_seat, this leaves the state unwritten, so the result must be tested before the state
// is read.
bool not_a_vehicle(const object*, camera_vehicle_state*) { return false; }
void no_speed_shake(const object*, float) {}
bool no_vehicle_target(const player*, object_handle*) { return false; }

constexpr camera_vehicle_services DEFAULTS{.vehicle_view = no_seat,
                                           .steer = no_steer,
                                           .walk = no_steer,
                                           .set_throttle = no_value,
                                           .set_brake = no_value,
                                           .set_handbrake = no_handbrake,
                                           .release_throttle = no_release,
                                           .walker_move = no_move,
                                           .leave = no_player_op,
                                           .change_seat = no_player_op,
                                           .vehicle_state = not_a_vehicle,
                                           .vehicle_speed_shake = no_speed_shake,
                                           .vehicle_target = no_vehicle_target};
camera_vehicle_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_vehicle_services, g_services, DEFAULTS);

camera_vehicle_services& camera_vehicle_services_get() { return g_services; }
void camera_vehicle_services_reset() { g_services = DEFAULTS; }
