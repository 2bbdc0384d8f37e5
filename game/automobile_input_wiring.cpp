/*
 * Routes the player's driving controls, the characters' questions of a vehicle and the horn's
 * sound to the automobile code by filling three services tables. Each control first tries the
 * object as an automobile and otherwise calls through g_previous, a copy of the controls table
 * taken at install. Whatever drives the other vehicles must therefore be in that table before the
 * install runs. The characters' questions have no such fallback and simply take over their slots.
 */
#include "game/automobile_input_wiring.h"

#include <cmath>

#include "audio/foley_loops.h"
#include "camera/vehicle_services.h"
#include "characters/vehicle_services.h"
#include "physics/rigid_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float HORN_VOLUME = 1.0f;

// ---- the player's controls (other vehicles keep what was installed before) ----
camera_vehicle_services g_previous;

void steer(object* v, float steer_value, float drive) {
  if (automobile* car = automobile_from_object(v)) return automobile_steer_signed_square(car, steer_value, drive);
  // Reached only when the object is no automobile; the saved slot is called untested, so it must
  // hold a function by then.
  g_previous.steer(v, steer_value, drive);
}
void set_throttle(object* v, float throttle) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_throttle(car->handle, throttle);
  g_previous.set_throttle(v, throttle);
}
void set_brake(object* v, float brake) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_brake(car->handle, brake);
  g_previous.set_brake(v, brake);
}
void set_handbrake(object* v, bool on) {
  if (automobile* car = automobile_from_object(v)) return automobile_set_handbrake(car, on);
  g_previous.set_handbrake(v, on);
}
void release_throttle(object* v) {
  if (automobile* car = automobile_from_object(v)) return automobile_release_throttle(car);
  g_previous.release_throttle(v);
}

// ---- what the characters ask of a vehicle ----
vector3 vehicle_velocity(object* v) {
  vector3 out;
  vehicle* veh = vehicle_from_object(v);
  if (veh) vehicle_get_chassis_velocity(veh, &out);
  return out;
}

// Gives null both for an object that is no automobile and for one whose physics is not built yet,
// so callers test one pointer before touching any wheel.
const hk_custom_vehicle_instance* instance_of(const object* v) {
  const automobile* car = automobile_from_object(const_cast<object*>(v));
  return car && car->physics_built ? car->physics.instance : nullptr;
}

bool has_wheels(object* v) { return instance_of(v) != nullptr; }

// The wheel touches something below its centre (along the car's up axis).
bool wheel_contact_low(object* v, int wheel) {
  const hk_custom_vehicle_instance* i = instance_of(v);
  if (!i || wheel < 0 || wheel >= i->wheel_count()) return false;
  const kit_vehicle_wheel_info& w = i->wheel(wheel);
  // Without a touching body the contact point is not read, and the wheel counts as having no low
  // contact.
  if (w.contact_body == KIT_NO_OBJECT) return false;
  const kit_vec3 up = i->world_up();
  // Dot product of the centre-to-contact offset with the up axis. With up (0, 1, 0), a centre at y
  // 0.5 and a contact at y 0.1 it is -0.4, so true; a contact level with the centre gives 0, so
  // false.
  return (w.contact_point.x - w.position.x) * up.x + (w.contact_point.y - w.position.y) * up.y +
             (w.contact_point.z - w.position.z) * up.z <
         0.0f;
}

// The rolling speeds of the first two wheels (spin x radius).
bool wheel_speeds(const object* v, float* first, float* second) {
  const hk_custom_vehicle_instance* i = instance_of(v);
  // On false neither output is written, so the caller must check the result before reading them.
  if (!i || i->wheel_count() < 2) return false;
  *first = i->wheel(0).spin_velocity * i->data().wheels[0].radius;
  *second = i->wheel(1).spin_velocity * i->data().wheels[1].radius;
  return true;
}

// ---- the horn ----
int horn_play(int sound, const vector3& position, const vector3&) {
  // A negative sound index never reaches the audio and yields the handle -1.
  return sound < 0 ? -1 : audio_alr_play(sound, position, HORN_VOLUME);
}
void horn_set_position(int handle, const vector3& position) { audio_sound_set_position(handle, position); }
void horn_release(int handle, int32_t ms) { audio_sound_stop(handle, ms); }

}  // namespace

bool automobile_input_wiring_install() {
  camera_vehicle_services& controls = camera_vehicle_services_get();
  // A second install in one process keeps the first's fallbacks rather than calling itself.
  if (controls.steer != steer) g_previous = controls;
  // The slots are overwritten only after the copy is taken; the other way round, g_previous would
  // hold these same functions and a non-automobile would recurse without end. The steer slot alone
  // stands for all five in the test above.
  controls.steer = steer;
  controls.set_throttle = set_throttle;
  controls.set_brake = set_brake;
  controls.set_handbrake = set_handbrake;
  controls.release_throttle = release_throttle;
  character_vehicle_services& characters = character_vehicle_services_get();
  characters.vehicle_velocity = vehicle_velocity;
  characters.vehicle_has_wheels = has_wheels;
  characters.vehicle_wheel_contact_low = wheel_contact_low;
  characters.vehicle_wheel_speeds = wheel_speeds;
  automobile_input_hooks& hooks = automobile_input_hooks_get();
  hooks.horn_play = horn_play;
  hooks.horn_set_position = horn_set_position;
  hooks.horn_release = horn_release;
  return true;
}
