/*
 * Turns vehicle contacts into sounds, effects and material events, and starts the camera shakes of
 * driving. A contact enters through `vehicle_contact_sound`, which applies the speed thresholds
 * and fills a free impact or scrape slot on the automobile. `vehicle_contact_slots_update` must
 * then run regularly: it moves running sounds with the car and frees scrape slots whose contact
 * ended. Slots keep position and normal in the car's local frame so that they follow it. Material
 * events go through a replaceable hook table, and the shakes act just when the local player is
 * inside.
 */
#include "vehicles/vehicle_contact_sounds.h"

#include <algorithm>
#include <cmath>

#include "base/hook_table.h"
#include "base/timestamp.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "effects/object_effect.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_MOVER = 2;
constexpr uint8_t OBJECT_TYPE_EFFECT = 4;
// At or under this length, what is left of `right` is too short to give a direction.
constexpr float PARALLEL_LIMIT = 0.0001f;

vehicle_contact_notes g_notes;

// The game installs the destruction's material events of vehicle contacts; these count them.
void material_impact(int, object*, object*, int strength, const vector3&, bool) {
  ++g_notes.impact_events;
  g_notes.last_impact_strength = strength;
}
void material_scrape(int, object*, object*, int, const vector3&) { ++g_notes.scrape_events; }

constexpr vehicle_contact_hooks DEFAULTS{material_impact, material_scrape};
vehicle_contact_hooks g_hooks = DEFAULTS;

// A timer that was never set counts as ready, so a car's first contact is not held back.
bool repeat_ready(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// Forgets a handle that no longer names a live effect. Without this an impact slot would stay
// taken, since a free slot needs `OBJECT_HANDLE_NONE`.
void effect_check(object_handle& handle) {
  if (handle != OBJECT_HANDLE_NONE && !vehicle_effect_alive(handle)) handle = OBJECT_HANDLE_NONE;
}

// An impact slot keeps its sound id after the sound has ended, so the audio service is asked
// whether it still plays.
bool impact_slot_free(const automobile_contact_slot& s) {
  return !audio_services_get().vehicle_foley_playing(s.sound) && s.effect == OBJECT_HANDLE_NONE;
}
// A scrape whose sound has ended still holds its slot until `vehicle_contact_slots_update` sets
// the id to -1.
bool scrape_slot_free(const automobile_contact_slot& s) { return s.sound == -1 && s.effect == OBJECT_HANDLE_NONE; }

// An orientation whose forward axis is `forward` and whose right axis is `right` (made
// perpendicular); forward alone when the two are parallel.
matrix33 frame_from(const vector3& forward, const vector3* right) {
  matrix33 m;
  const vector3 f = vector3_normalized_safe(forward);
  // Takes away the share of `right` that lies along the unit vector f: f (0, 0, 1) and right (3,
  // 0, 4) leave (3, 0, 0).
  vector3 r = right ? *right - f * vector3_dot(*right, f) : vector3{};
  if (!right || vector3_length(r) <= PARALLEL_LIMIT) {
    // World up is the helper axis unless forward is almost vertical. There the cross product would
    // shrink towards zero, so the x axis takes over.
    const vector3 up = std::fabs(f.y) < 0.99f ? vector3{0.0f, 1.0f, 0.0f} : vector3{1.0f, 0.0f, 0.0f};
    r = vector3_cross(up, f);
  }
  r = vector3_normalized_safe(r);
  m.forward = f;
  m.right = r;
  // f and r are perpendicular unit vectors, so this needs no normalizing: forward (0, 0, 1) and
  // right (1, 0, 0) give up (0, 1, 0).
  m.up = vector3_cross(f, r);
  return m;
}

body_handle body_of(object* o) { return o ? o->get_body(0) : BODY_NONE; }

// Parameter 0 carries the sliding speed, here and in the slot update. A handle that gives no
// effect is ignored.
void set_effect_param(object_handle handle, float value) {
  if (object_effect* e = object_effect_from_handle(handle)) object_effect_set_param(e, 0, value);
}

// True means a slot was taken. The caller raises the material event on that alone, so an impact
// held back by the repeat timer or by full slots raises none.
bool play_impact(automobile* car, int part, object* other, const vector3& position, const vector3& normal,
                 float speed) {
  if (!repeat_ready(car->impact_repeat_time)) return false;
  automobile_contact_slot* slot = nullptr;
  for (automobile_contact_slot& s : car->impact_slots)
    if (impact_slot_free(s)) {
      slot = &s;
      break;
    }
  if (!slot) return false;
  const vehicle_info& row = *car->info;
  const bool high = speed >= VEHICLE_IMPACT_HIGH_SPEED;
  // A hit on a part wins over the car's state, even on a destroyed car. The speed chooses between
  // the high and low sounds just for the main body (a negative part) of a car that is not
  // destroyed.
  const int sound = part >= 0                                 ? row.component_impact
                    : (car->veh_flags & VEH_F_DESTROYED) != 0 ? row.corpse_impact
                    : high                                    ? row.high_impact
                                                              : row.low_impact;
  slot->sound = audio_services_get().vehicle_foley_play(sound, &position);
  // With an unrotated car at (10, 0, 0), a contact at (11, 0, 2) is stored as (1, 0, 2).
  slot->position = vector3_unrotated(position - car->position, car->orientation);
  slot->normal = vector3_unrotated(normal, car->orientation);
  slot->other = other ? other->handle : OBJECT_HANDLE_NONE;
  // The timer belongs to the car and not to the slot, so a second impact within the repeat time is
  // dropped even when slots are free.
  timestamp_set(car->impact_repeat_time, VEHICLE_IMPACT_REPEAT_MS);
  // The slot was free, so its effect is already `OBJECT_HANDLE_NONE` and stays so for a row
  // without a collision effect.
  if (row.collision_effect >= 0) {
    slot->effect = effect_create_by_index(row.collision_effect, position, frame_from(normal, nullptr), false,
                                          OBJECT_HANDLE_NONE, -1, car->handle, 1.0f, false, 0);
  }
  return true;
}

// The strength is 2 from `VEHICLE_IMPACT_HIGH_SPEED` up and 1 below it. A mover gets no event, and
// the false result tells the caller so.
bool raise_impact_event(automobile* car, object* other, const vector3& position, float speed) {
  if (other && other->type == OBJECT_TYPE_MOVER) return false;
  g_hooks.material_impact(VEHICLE_MATERIAL_EVENT_IMPACT, car, other, speed >= VEHICLE_IMPACT_HIGH_SPEED ? 2 : 1,
                          position, vehicle_contains_local_player(car));
  return true;
}

// Nothing on the car changes until a free slot and a positive sliding speed are found, so a
// rejected contact does not start the repeat timer.
void play_scrape(automobile* car, int part, object* other, const vector3& position, const vector3& normal,
                 bool impact_event) {
  if (!repeat_ready(car->scrape_repeat_time) || car->is_dead()) return;
  // A negative part is the main body, which has no attachment to test. A part that has come off no
  // longer scrapes for the car.
  if (part >= 0 && !vehicle_part_is_attached(car, part)) return;
  int index = -1;
  for (int i = 0; i < AUTOMOBILE_CONTACT_SLOTS; ++i)
    if (scrape_slot_free(car->scrape_slots[i])) {
      index = i;
      break;
    }
  if (index < 0) return;
  // The speed is measured afresh from the two bodies, apart from the scrape speed the caller has
  // already compared with its threshold.
  const float sliding = vehicle_contact_sliding_speed(car, other, position, normal);
  if (sliding <= 0.0f) return;
  automobile_contact_slot& slot = car->scrape_slots[index];
  const vehicle_info& row = *car->info;
  slot.sound = audio_services_get().vehicle_foley_play(row.scraping, &position);
  if (row.scrape_effect >= 0) {
    const vector3 a = body_of(car) != BODY_NONE ? physkit_body_get_point_velocity(body_of(car), position) : vector3{};
    const vector3 b =
        body_of(other) != BODY_NONE ? physkit_body_get_point_velocity(body_of(other), position) : vector3{};
    // `sliding` is just a length; the effect needs the direction too, so that its right axis lines
    // up with the movement along the surface.
    const vector3 slide = (a - b) - normal * vector3_dot(a - b, normal);
    slot.effect = effect_create_by_index(row.scrape_effect, position, frame_from(normal, &slide), true,
                                         OBJECT_HANDLE_NONE, -1, car->handle, 1.0f, false, 0);
    set_effect_param(slot.effect, sliding);
  }
  slot.position = vector3_unrotated(position - car->position, car->orientation);
  slot.normal = vector3_unrotated(normal, car->orientation);
  slot.other = other ? other->handle : OBJECT_HANDLE_NONE;
  // The physics layer empties this slot's contact when the touch ends; the scrape stops with it.
  car->contact.contact_slots[index] = slot.other;
  timestamp_set(car->scrape_repeat_time, VEHICLE_SCRAPE_REPEAT_MS);
  // A contact that has just raised an impact event raises no scrape event on top, so one call
  // reports at most one material event.
  if (!impact_event && !(other && other->type == OBJECT_TYPE_MOVER))
    g_hooks.material_scrape(VEHICLE_MATERIAL_EVENT_SCRAPE, car, other, 2, position);
}

// A name with no shake defined is skipped.
void shake(const char* name, float intensity) {
  if (const camera_shake* s = camera_shake_find(name)) camera_shake_start(s, intensity);
}

bool local_player_inside(vehicle* v) { return v && vehicle_contains_local_player(v); }

// Splits the strength x between two shakes by the vehicle's mass: a factor of 0.25 with x = 2
// starts the small one at 1.5 and the large one at 0.5. A share of zero is not started.
void shake_pair(vehicle* v, const char* small, const char* large, float x) {
  const float t = vehicle_shake_mass_factor(v);
  if (1.0f - t > 0.0f) camera_shake_start_by_name(small, (1.0f - t) * x);
  if (t > 0.0f) camera_shake_start_by_name(large, t * x);
}

}  // namespace

HOOK_TABLE_DEFINE(vehicle_contact_hooks, g_hooks, DEFAULTS);

vehicle_contact_hooks& vehicle_contact_hooks_get() { return g_hooks; }
// The counts are cleared together with the hooks, so nothing counted earlier carries over.
void vehicle_contact_hooks_reset() {
  g_hooks = DEFAULTS;
  g_notes = vehicle_contact_notes{};
}
vehicle_contact_notes& vehicle_contact_notes_get() { return g_notes; }

// The type test turns down a handle that resolves to an object of another type.
bool vehicle_effect_alive(object_handle handle) {
  const object* o = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  return o && o->type == OBJECT_TYPE_EFFECT;
}

// Contacts of a vehicle that is no automobile, or has no table row, end here, as the slots belong
// to the automobile. The impact is handled before the scrape because its result decides whether
// the scrape may raise an event; one contact can start both sounds.
void vehicle_contact_sound(vehicle* v, int part, object* other, const vector3& position, const vector3& normal,
                           uint32_t other_key, float impact_speed, float scrape_speed, bool scraping) {
  (void)other_key;  // 0 is taken as -1; the slots keep the object, not the body
  automobile* car = automobile_from_object(v);
  if (!car || !car->info) return;
  // An unset mute time mutes nothing; a set one drops contacts until it has elapsed.
  if (timestamp_valid(car->contact_mute_time) && !timestamp_elapsed(car->contact_mute_time)) return;
  bool impact_event = false;
  if (impact_speed >= VEHICLE_IMPACT_MIN_SPEED && play_impact(car, part, other, position, normal, impact_speed))
    impact_event = raise_impact_event(car, other, position, impact_speed);
  if (scraping && scrape_speed >= VEHICLE_SCRAPE_MIN_SPEED)
    play_scrape(car, part, other, position, normal, impact_event);
}

// Entry for callers that hold a plain object: `approach` becomes the impact speed, `tangent` the
// scrape speed and `touching` the scraping flag.
void vehicle_collision_response(object* v, int part, object* other, const vector3& position, const vector3& normal,
                                uint32_t second_body, float approach, float tangent, bool touching) {
  vehicle_contact_sound(vehicle_from_object(v), part, other, position, normal, second_body, approach, tangent,
                        touching);
}

// Velocities are taken at the contact point, so spin counts as well as travel, and an object
// without a body counts as still. `normal` must have unit length for the subtraction to remove
// just the part along it: a relative velocity of (3, 4, 0) on normal (0, 1, 0) gives 3.
float vehicle_contact_sliding_speed(object* v, object* other, const vector3& position, const vector3& normal) {
  const body_handle a = body_of(v), b = body_of(other);
  const vector3 va = a != BODY_NONE ? physkit_body_get_point_velocity(a, position) : vector3{};
  const vector3 vb = b != BODY_NONE ? physkit_body_get_point_velocity(b, position) : vector3{};
  const vector3 d = va - vb;
  return vector3_length(d - normal * vector3_dot(d, normal));
}

// Can be called on a slot that is already empty, since the sound and the effect are each tested
// first. It does not touch the car's `contact.contact_slots` entry.
void vehicle_contact_slot_stop(automobile_contact_slot* slot) {
  if (!slot) return;
  if (slot->sound != -1 && audio_services_get().vehicle_foley_playing(slot->sound))
    audio_services_get().vehicle_foley_stop(slot->sound, VEHICLE_CONTACT_STOP_FADE_MS);
  if (object_effect* e = vehicle_effect_alive(slot->effect) ? object_effect_from_handle(slot->effect) : nullptr)
    object_effect_stop(e, 1);
  *slot = automobile_contact_slot{};
}

void vehicle_contact_slots_update(automobile* car) {
  if (!car) return;
  // Impact sounds are left to end by themselves: here they just follow the car, and the effect
  // handle is dropped once its effect is gone.
  for (automobile_contact_slot& s : car->impact_slots) {
    if (s.sound != -1 && audio_services_get().vehicle_foley_playing(s.sound))
      audio_services_get().sound_set_position(s.sound, vector3_to_world(s.position, car->position, car->orientation));
    effect_check(s.effect);
  }
  for (int i = 0; i < AUTOMOBILE_CONTACT_SLOTS; ++i) {
    automobile_contact_slot& s = car->scrape_slots[i];
    if (scrape_slot_free(s)) continue;
    // The slot stays in use after its sound has ended, for as long as its effect lives and the
    // contact holds.
    if (s.sound != -1 && !audio_services_get().vehicle_foley_playing(s.sound)) s.sound = -1;
    effect_check(s.effect);
    object* other = s.other == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(s.other);
    // The contact ended (the physics layer emptied its slot) or the other has gone.
    if (!other || body_of(other) == BODY_NONE || car->contact.contact_slots[i] != s.other) {
      vehicle_contact_slot_stop(&s);
      continue;
    }
    const vector3 position = vector3_to_world(s.position, car->position, car->orientation);
    const vector3 normal = vector3_rotated(s.normal, car->orientation);
    const float speed = vehicle_contact_sliding_speed(car, other, position, normal);
    // A speed that passes this test but lies under `VEHICLE_SCRAPE_MIN_SPEED` keeps the slot at
    // volume 0, so the scrape can swell again without a new start.
    if (speed < VEHICLE_SCRAPE_STOP_SPEED) {
      vehicle_contact_slot_stop(&s);
      continue;
    }
    // Linear from 0 at the minimum speed to 1 at the full speed: if those were 2 and 10, a speed
    // of 4 would give 0.25.
    const float volume =
        speed >= VEHICLE_SCRAPE_MIN_SPEED
            ? std::clamp((speed - VEHICLE_SCRAPE_MIN_SPEED) / (VEHICLE_SCRAPE_FULL_SPEED - VEHICLE_SCRAPE_MIN_SPEED),
                         0.0f, 1.0f)
            : 0.0f;
    if (s.sound != -1) {
      audio_services_get().sound_set_position(s.sound, position);
      audio_services_get().foley_set_volume(s.sound, volume, VEHICLE_CONTACT_VOLUME_RAMP_MS);
    }
    // The effect is turned by the normal alone here; the slide direction is used when it is
    // created.
    if (object_effect* e = object_effect_from_handle(s.effect)) {
      object_effect_set_param(e, 0, speed);
      if (object* o = object_from_handle(s.effect)) o->set_transform(position, frame_from(normal, nullptr), false);
    }
  }
}

// `OBJECT_HANDLE_NONE` matches the scrapes that were begun against no object.
void vehicle_scrapes_stop_for(automobile* car, object_handle other) {
  if (!car) return;
  for (automobile_contact_slot& s : car->scrape_slots)
    if (s.other == other) vehicle_contact_slot_stop(&s);
}

void vehicle_scrapes_stop_all(automobile* car) {
  if (!car) return;
  for (automobile_contact_slot& s : car->scrape_slots) vehicle_contact_slot_stop(&s);
}

// Keeps one effect behind a handle the caller owns. Repeated calls with `start` create it once and
// then move it; `start` wins when both flags are set, and with neither nothing changes.
void vehicle_effect_slot_update(object_handle* slot, int effect, const vector3& position, const matrix33& orientation,
                                bool start, bool stop) {
  if (!slot) return;
  if (start) {
    // Clearing an ended effect first makes the next test create a new one instead of moving
    // something that is gone.
    effect_check(*slot);
    if (*slot == OBJECT_HANDLE_NONE) {
      *slot = effect_create_by_index(effect, position, orientation, true, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE,
                                     1.0f, false, 0);
    } else if (object* o = object_from_handle(*slot)) {
      o->set_transform(position, orientation, false);
    }
    return;
  }
  if (!stop || *slot == OBJECT_HANDLE_NONE) return;
  // The handle is dropped even when the effect has already ended, so the next start creates a
  // fresh one.
  if (vehicle_effect_alive(*slot)) object_effect_stop(object_effect_from_handle(*slot), 1);
  *slot = OBJECT_HANDLE_NONE;
}

// Gives 0 up to the small mass, 1 from the large mass on and a straight line between: limits of
// 1000 and 3000 put a mass of 1500 at 0.25. A null vehicle, or one without a row, counts as mass
// 0.
float vehicle_shake_mass_factor(const vehicle* v) {
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  const float mass = v && v->info ? v->info->mass : 0.0f;
  const float span = t.vehicle_camera_shake_mass_large - t.vehicle_camera_shake_mass_small;
  // Equal limits would divide by zero, so the ramp becomes a step at the large mass. The negated
  // comparison sends a NaN span this way too.
  if (!(std::fabs(span) > 0.0f)) return mass >= t.vehicle_camera_shake_mass_large ? 1.0f : 0.0f;
  return std::clamp((mass - t.vehicle_camera_shake_mass_small) / span, 0.0f, 1.0f);
}

void vehicle_shake_engine_start(vehicle* v) {
  const human* h = human_from_handle(local_player_handle());
  if (!h || !v || !local_player_inside(v)) return;
  // Being inside is not enough here: the player's human must also use this vehicle or hold its
  // handle.
  if (!human_uses_vehicle(h, v) && h->vehicle_handle != v->handle) return;
  const float t = vehicle_shake_mass_factor(v);
  if (1.0f - t > 0.0f) shake("vehicle_start_small", 1.0f - t);
  if (t > 0.0f) shake("vehicle_start_large", t);
}
void vehicle_shake_gear_shift(vehicle* v) {
  if (local_player_inside(v)) shake_pair(v, "vehicle_shift_small", "vehicle_shift_large", 1.0f);
}
void vehicle_shake_speed(vehicle* v, float x) {
  if (local_player_inside(v)) shake_pair(v, "vehicle_fast_small", "vehicle_fast_large", x);
}
// The landing and braking shakes ignore the vehicle's mass and pass x on unchanged as the
// strength.
void vehicle_shake_jump_land(vehicle* v, float x) {
  if (local_player_inside(v)) camera_shake_start_by_name("vehicle_jump_land", x);
}
void vehicle_shake_jump_land_soft(vehicle* v, float x) {
  if (local_player_inside(v)) camera_shake_start_by_name("vehicle_jump_land_soft", x);
}
void vehicle_shake_braking(vehicle* v, float x) {
  if (local_player_inside(v)) camera_shake_start_by_name("vehicle_braking", x);
}
void vehicle_shake_on_fire(vehicle* v) {
  if (local_player_inside(v)) shake("vehicle_onfire", 1.0f);
}
