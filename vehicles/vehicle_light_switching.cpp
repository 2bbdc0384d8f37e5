/*
 * Decides on each update which of a vehicle's lights should burn and starts, swaps or stops their
 * effects to match. The update first settles the state shared by the lights, namely the headlight
 * and blink flags, then compares each light's wanted state with its lit flag. Only a difference
 * restarts effects and marks the vehicle for the render side, so a steady light costs little more
 * than moving its glare. Broken lights take a separate path that runs once.
 */
#include "vehicles/vehicle_light_switching.h"

#include "app/calendar.h"
#include "base/random.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "render/scene/game_camera.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr uint8_t DIRTY_RENDER = 8;
constexpr float SECONDS_PER_HOUR = 3600.0f;

// What a light should show now, with -1 for no effect; the second effect is used for light meshes
// only.
struct wanted_light {
  bool lit = false;
  int effect = -1;
  int second = -1;
};

// A valid driver_left_time counts as no driver even while the handle is still set, and a handle
// that no longer resolves to a human does too.
bool driver_present(const vehicle* v) {
  if (v->driver_handle == OBJECT_HANDLE_NONE || timestamp_valid(v->driver_left_time)) return false;
  const object* driver = object_from_handle(v->driver_handle);
  return driver && driver->type == OBJECT_TYPE_HUMAN;
}

wanted_light wanted(vehicle* v, const vehicle_light& light) {
  const vehicle_info& row = *v->info;
  const bool running = (v->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  const bool night = running && (v->veh_flags & VEH_F_HEADLIGHTS_ON) != 0;
  switch (light.kind) {
    case VEHICLE_LIGHT_HEAD: return {night, row.head_light_primary, row.head_light_secondary};
    case VEHICLE_LIGHT_FOG: return {night, row.fog_light, -1};
    case VEHICLE_LIGHT_TAIL:
      // Braking wins over the night state, so a tail light shows the brake effect by day or with
      // the engine off; switch_light sees the changed effect index and swaps.
      if (vehicle_is_braking_for_lights(v)) return {true, row.brake_light, -1};
      return {night, row.tail_light, -1};
    case VEHICLE_LIGHT_BRAKE: return {vehicle_is_braking_for_lights(v), row.brake_light, -1};
    case VEHICLE_LIGHT_REVERSE: {
      automobile* car = automobile_from_object(v);
      return {car && driver_present(v) && automobile_reverse_engaged(car) && v->speed < VEHICLE_REVERSE_LIGHT_SPEED,
              row.reverse_light, -1};
    }
    case VEHICLE_LIGHT_EMERGENCY:
      return {running && (v->veh_flags & VEH_F_EMERGENCY_BLINK) != 0, row.emergency_light, -1};
    case VEHICLE_LIGHT_STROBE: return {running, row.strobe_light, -1};
    default: return {};
  }
}

// The light's own tag (kind 3 with its index) or its point glare's tag.
int32_t light_tag(const vehicle* v, const vehicle_light& light) {
  // The index comes from pointer distance, so the light must be an element of the model's own
  // array, never a copy.
  return light.tag != -1 ? light.tag
                         : vehicle_tag_make(VEHICLE_TAG_LIGHT, static_cast<int>(&light - v->model.lights), 0);
}

bool part_detached(const vehicle* v, const vehicle_light& light) {
  // A point glare finds its part through its tag, a light mesh through its part field; a negative
  // index means the vehicle itself, which cannot be detached.
  const int part = light.tag != -1 ? vehicle_part_index_of_tag(light.tag) : light.part;
  return part >= 0 && part < static_cast<int>(v->model.part_count) &&
         (v->model.parts[part].flags & VEHICLE_PART_DETACHED) != 0;
}

void mark_changed(vehicle* v, vehicle_light& light) {
  light.flags |= VEHICLE_LIGHT_CHANGED;
  object_mark_dirty(v, DIRTY_RENDER);
}

void show_broken(vehicle* v, vehicle_light& light) {
  vehicle_light_stop_effects(&light);
  const int32_t own = vehicle_tag_make(VEHICLE_TAG_LIGHT, static_cast<int>(&light - v->model.lights), 0);
  effect_create_on_object_by_index(v->handle, effect_find_index(VEHICLE_BROKEN_LIGHT_EFFECT), own, false,
                                   OBJECT_HANDLE_NONE, 1.0f);
  // The disabled flag makes the update skip this light from now on; without it the broken effect
  // would be created again on every update, since the broken flag stays set.
  light.flags = static_cast<uint8_t>((light.flags & ~VEHICLE_LIGHT_LIT) | VEHICLE_LIGHT_DISABLED);
  mark_changed(v, light);
}

// The light's effects for its kind: a point glare's glare effect, a light mesh's point effects.
void start_light(vehicle* v, vehicle_light& light, const wanted_light& w, const vector3& position,
                 const matrix33& orientation) {
  if (light.tag != -1) {
    // A living glare is kept, so a caller that wants another effect has to stop the old one first.
    if (!vehicle_effect_alive(light.glare_effect))
      light.glare_effect = effect_create_by_index(w.effect, position, orientation, true, OBJECT_HANDLE_NONE, -1,
                                                  v->handle, 1.0f, false, 0);
    light.effect_index = w.effect;
    return;
  }
  vehicle_light_start_effects(&light, w.effect, w.second, v);
}

void switch_light(vehicle* v, vehicle_light& light, bool in_view, const vector3& camera_forward) {
  if (light.flags & VEHICLE_LIGHT_BROKEN) {
    show_broken(v, light);
    return;
  }
  // Out of view, nothing is wanted, so a lit light falls through to the switch-off at the end.
  wanted_light w = in_view ? wanted(v, light) : wanted_light{};
  if (w.lit && part_detached(v, light)) w.lit = false;
  vector3 position;
  matrix33 orientation;
  const int32_t tag = light_tag(v, light);
  if (w.lit) {
    v->get_tag_transform(tag, &position, &orientation, nullptr, nullptr);
    // A light shows only when it faces against the camera's view direction: with the camera
    // looking along (0, 0, 1), a light facing (0, 0, -1) gives -1 and stays lit, while one seen
    // side-on gives 0 and goes out.
    if (vector3_dot(orientation.forward, camera_forward) >= 0.0f) {
      w.lit = false;
    } else {
      position = light_pull_toward_camera(position);
    }
  }
  const bool lit = (light.flags & VEHICLE_LIGHT_LIT) != 0;
  if (w.lit) {
    // A point glare whose effect has gone is started again.
    if (lit && light.tag != -1 && !vehicle_effect_alive(light.glare_effect)) light.flags &= ~VEHICLE_LIGHT_LIT;
    if (light.flags & VEHICLE_LIGHT_LIT) {
      if (light.effect_index != w.effect) {
        vehicle_light_stop_effects(&light);
        start_light(v, light, w, position, orientation);
        mark_changed(v, light);
      }
    } else {
      start_light(v, light, w, position, orientation);
      light.flags |= VEHICLE_LIGHT_LIT;
      mark_changed(v, light);
    }
    // The glare is moved on every update while lit, because both the vehicle and the pull toward
    // the camera change.
    if (object* glare = vehicle_effect_alive(light.glare_effect) ? object_from_handle(light.glare_effect) : nullptr)
      glare->set_transform(position, orientation, false);
    else
      light.glare_effect = OBJECT_HANDLE_NONE;
    return;
  }
  if (lit) {
    vehicle_light_stop_effects(&light);
    light.effect_index = -1;
    light.flags &= ~VEHICLE_LIGHT_LIT;
    mark_changed(v, light);
  }
}

}  // namespace

void vehicle_lights_update(vehicle* v) {
  if (!v || !v->model_present || !v->info) return;
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  // 1. Each vehicle follows dusk and dawn after its own random delay.
  const bool night = vehicle_headlights_on(clock_hour);
  if (night != ((v->veh_flags & VEH_F_HEADLIGHTS_ON) != 0)) {
    // A small chance per update stands in for a stored delay; a larger maximum delay lowers it,
    // and a faster clock raises it.
    const float p =
        (clock_time_scale / VEHICLE_LIGHT_RATE_DIVISOR) / (SECONDS_PER_HOUR * t.vehicle_headlights_max_delay);
    // Toggling is enough, since this is reached only when the flag disagrees with the hour.
    if (random_chance(p)) v->veh_flags ^= VEH_F_HEADLIGHTS_ON;
  }
  // 2. The emergency lights' blink.
  if (!timestamp_valid(v->blink_time) || timestamp_elapsed(v->blink_time)) {
    v->veh_flags ^= VEH_F_EMERGENCY_BLINK;
    timestamp_set(v->blink_time, static_cast<int32_t>(t.vehicle_emergency_lights_blink_time * 1000.0f));
  }
  // 3. Every light.
  const bool in_view = v->visible && !object_is_off_screen(v);
  const vector3 camera_forward = game_camera().orientation.forward;
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    vehicle_light& light = v->model.lights[i];
    // Disabled lights are passed over before the broken test, so show_broken is not repeated.
    if (light.kind == VEHICLE_LIGHT_NONE || (light.flags & VEHICLE_LIGHT_DISABLED)) continue;
    switch_light(v, light, in_view, camera_forward);
  }
}

bool vehicle_is_braking_for_lights(vehicle* v) {
  automobile* car = automobile_from_object(v);
  // Vehicles that are not automobiles, and those without a driver, never count as braking, even
  // with the handbrake on.
  if (!car || !driver_present(car)) return false;
  return automobile_brake_input(car->handle) >= VEHICLE_BRAKING_LIGHT_INPUT || timestamp_valid(car->brake_light_time) ||
         automobile_handbrake_on(car->handle);
}

vector3 light_pull_toward_camera(const vector3& position) {
  // The shift runs along the line of sight, so the glare comes nearer without moving sideways on
  // the screen.
  return position + vector3_normalized_safe(game_camera().position - position) * VEHICLE_LIGHT_PULL;
}
