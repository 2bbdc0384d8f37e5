/*
 * Turns the motion and state of vehicles into sound and effects: engine loops, landings, pass-bys,
 * tyre noise, wheel effects and tyre tracks. The handles of what is running live in the vehicle,
 * -1 being an empty sound slot, and each pass compares the present state with those slots to
 * start, adjust or stop. Starting an engine records its loop in `started_engine_sound`, while the
 * running update drives `engine_sound`. The tyre pass goes wheel by wheel and shares one track
 * cache among them.
 */
#include "vehicles/vehicle_sounds.h"

#include <algorithm>
#include <cmath>

#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "effects/object_effect.h"
#include "physics/rigid_body.h"
#include "render/scene/game_camera.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/tables/wheel_surface_effects.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint8_t NO_SURFACE = 255;
constexpr int32_t HORN_RELEASE_MS = 100;
constexpr int32_t PEEL_STOP_FADE_MS = 250;
constexpr int32_t TYRE_VOLUME_RAMP_MS = 250;
constexpr int32_t VOLUME_RAMP_MS = 100;
constexpr float LIMITER_MARGIN_MPH = 2.0f;
constexpr float LIMITER_THROTTLE = 0.9f;
constexpr float GEAR_1_RPM_SCALE = 0.88f;
constexpr float GEAR_2_RPM_SCALE = 0.76f;
constexpr float LOAD_SPEED_SHARE = 0.33f;
constexpr float LOAD_THROTTLE_SHARE = 0.67f;
constexpr float LOAD_AIRBORNE_SHARE = 0.2f;
constexpr float DAMAGE_FLOOR_HP = 750.0f;
constexpr float DAMAGE_MIN_SPAN_HP = 1750.0f;
constexpr float DAMAGE_MAX_SHARE = 0.3f;
constexpr float PASSBY_MIN_SPEED_SQ = 25.0f;
constexpr float FLYER_LISTENER_RISE = 40.0f;
constexpr float LAND_HIGH_MIN_VOLUME = 0.6f;
constexpr float LAND_LOW_MIN_VOLUME = 0.2f;
constexpr float TRACK_CACHE_MARGIN = 3.0f;
constexpr int WHEEL_EFFECT_SLOTS[] = {AUTOMOBILE_WHEEL_ROLLING_EFFECT, AUTOMOBILE_WHEEL_SKID_EFFECT,
                                      AUTOMOBILE_WHEEL_PEEL_EFFECT, AUTOMOBILE_WHEEL_BRAKE_EFFECT};
constexpr int WHEEL_SOUND_SLOTS[] = {AUTOMOBILE_WHEEL_SKID_SOUND, AUTOMOBILE_WHEEL_PEEL_SOUND,
                                     AUTOMOBILE_WHEEL_BRAKE_SOUND};

// Null for no car and for a car whose physics are not built yet, so callers need to test only this
// result.
hk_custom_vehicle_instance* instance_of(automobile* car) {
  return car && car->physics_built ? car->physics.instance : nullptr;
}

// A quotient whose divisor is a tweak that may still be 0: the bound for a positive numerator and 0
// otherwise, never an infinite or NaN volume.
float safe_ratio(float numerator, float divisor, float bound) {
  // The bound is not a cap on ordinary quotients: 3 / 2 with a bound of 1 still gives 1.5, so
  // callers clamp the result themselves.
  if (divisor != 0.0f) return numerator / divisor;
  return numerator > 0.0f ? bound : 0.0f;
}

bool local_inside(const vehicle* v) { return vehicle_contains_local_player(v); }

int play_at(int foley, const vehicle* v, bool positional) {
  return audio_services_get().vehicle_foley_play(foley, positional ? &v->position : nullptr);
}

bool trying_to_reverse(automobile* car) {
  const hk_custom_vehicle_instance* i = instance_of(car);
  return i && i->trying_to_reverse();
}

int32_t tyre_fade(automobile* car) {
  return trying_to_reverse(car) ? VEHICLE_TYRE_SOUND_REVERSE_FADE_MS : VEHICLE_TYRE_SOUND_FADE_MS;
}

// The looping tyre sound of a slot: started when empty, else its volume; stopped with a fade.
void tyre_sound(automobile* car, int32_t* slot, bool on, int foley, float volume, const vector3& position) {
  // Switching off an empty slot only writes -1 again, so callers can ask for it every frame.
  if (!on) {
    if (*slot != -1) audio_services_get().vehicle_foley_stop(*slot, tyre_fade(car));
    *slot = -1;
    return;
  }
  const bool positional = !local_inside(car);
  // The volume is not used on the call that starts the sound; later calls ramp towards it. The
  // foley is the reverse: it matters only at the start, so a running sound keeps its foley when
  // the argument changes.
  if (*slot == -1) {
    *slot = audio_services_get().vehicle_foley_play(foley, positional ? &position : nullptr);
  } else {
    audio_services_get().foley_set_volume(*slot, volume, TYRE_VOLUME_RAMP_MS);
  }
  if (*slot != -1 && positional) audio_services_get().sound_set_position(*slot, position);
}

// With `on` false the foley, volume and position are never read, so placeholders do.
void stop_sound(automobile* car, int32_t* slot) { tyre_sound(car, slot, false, -1, 0.0f, vector3{}); }

void effect_slot(int32_t* slot, int effect, const vector3& position, const matrix33& frame, bool on) {
  // The slots hold signed integers and the effect call works on a handle, so the value passes
  // through a local and is written back in case the call changed it.
  object_handle h = static_cast<object_handle>(*slot);
  vehicle_effect_slot_update(&h, effect, position, frame, on, !on);
  *slot = static_cast<int32_t>(h);
}

void tint_effect(int32_t slot, const float tint[4]) {
  // The effect may have ended since the slot was filled, so the handle is looked up each time and
  // a null result is skipped.
  if (object_effect* e = object_effect_from_handle(static_cast<object_handle>(slot))) object_effect_set_tint(e, tint);
}

void set_param(int32_t slot, float value) {
  if (object_effect* e = object_effect_from_handle(static_cast<object_handle>(slot)))
    object_effect_set_param(e, 0, value);
}

// ---- the running engine of an automobile ----

void automobile_engine_update(automobile* car, int32_t loop, float dmg) {
  // The caller has already checked the physics instance and the info row; both are used here
  // without a test. A `loop` of -1 skips only the engine loop, not the peel-out and gear sounds.
  hk_custom_vehicle_instance* i = instance_of(car);
  const vehicle_info& row = *car->info;
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  const bool local = local_inside(car);
  float rpm = automobile_engine_sound_rpm(car);
  const float load = automobile_engine_load(car);
  if (loop != -1) {
    audio_services_get().engine_set_position(loop, car->position);
    if (!i->trying_to_reverse()) {
      // The kit counts gears from 0: its gear 0 is the first.
      const int gear = i->transmission_output().current_gear;
      // Only the heard value changes: 5000 rpm becomes 4400 in the first gear and 3800 in the
      // second, and higher gears keep it.
      if (gear == 0) rpm *= GEAR_1_RPM_SCALE;
      if (gear == 1) rpm *= GEAR_2_RPM_SCALE;
    }
    // For listeners outside, the rpm is scaled but held above a floor. At exactly 0 mph it is left
    // as it is, so the floor does not lift an idling engine.
    if (!local && i->mph() != 0.0f) rpm = std::max(rpm * VEHICLE_OTHER_RPM_SCALE, VEHICLE_OTHER_RPM_MIN);
    vehicle_drive_state state;
    state.request = VEHICLE_DRIVE_SPEED;
    vehicle_get_drive_state(car->handle, &state);
    audio_services_get().engine_set_params(loop, state.speed, rpm, load, dmg);
  }
  // Peel-out.
  if (row.engine_peel != -1) {
    const float u = i->throttle;
    // Starting is stricter than going on: the sound starts at low rpm, low speed and enough
    // throttle, but once it runs only a throttle below the cutoff ends it.
    if (u >= t.automobile_engine_peel_accelerator_cutoff) {
      const vector3 v = physkit_body_get_linear_velocity(car->body);
      if (car->peel_sound == -1) {
        if (i->rpm() <= row.min_rpm + t.automobile_engine_peel_rpm_buffer &&
            u >= t.automobile_engine_peel_min_accelerator && vector3_dot(v, v) < t.automobile_engine_peel_max_speed_sq)
          car->peel_sound = play_at(row.engine_peel, car, !local);
      } else if (!local) {
        audio_services_get().sound_set_position(car->peel_sound, car->position);
      }
    } else if (car->peel_sound != -1) {
      audio_services_get().vehicle_foley_stop(car->peel_sound, PEEL_STOP_FADE_MS);
      car->peel_sound = -1;
    }
  }
  // The gear shift sound, one per up-shift.
  if (car->gear_sound == -1 || !audio_services_get().vehicle_foley_playing(car->gear_sound)) {
    if (car->upshift_pending) {
      // Cleared as the sound is started, so the same up-shift is not played again when the sound
      // ends.
      car->upshift_pending = 0;
      car->gear_sound = play_at(row.gear_shift, car, !local);
    } else {
      car->gear_sound = -1;
    }
  } else if (!local) {
    audio_services_get().sound_set_position(car->gear_sound, car->position);
    // An up-shift during a running shift sound is dropped when heard from outside. With the local
    // player inside it stays pending and plays once this sound has ended.
    car->upshift_pending = 0;
  }
}

// ---- the tyres ----

// The wheel's frame at its contact: up the contact normal, right the negated world spin axis
// (negated again for the wheels on the right side).
matrix33 wheel_frame(const automobile* car, const kit_vehicle_wheel_info& wheel, bool right_side) {
  const vector3 up =
      vector3_normalized_safe(vector3{wheel.contact_normal.x, wheel.contact_normal.y, wheel.contact_normal.z});
  // The spin axis is given in the car's frame and has to be turned into the world before it can be
  // combined with the contact normal.
  vector3 right = -vector3_rotated(vector3{wheel.spin_axis.x, wheel.spin_axis.y, wheel.spin_axis.z}, car->orientation);
  if (right_side) right = -right;
  // A tilted wheel's axis is not perpendicular to the ground normal. Taking out the part along
  // `up` makes it so, which the cross product below needs to give a forward axis of unit length.
  right = vector3_normalized_safe(right - up * vector3_dot(right, up));
  matrix33 m;
  m.up = up;
  m.right = right;
  m.forward = vector3_cross(right, up);
  return m;
}

void push_segment(automobile_wheel_state& s, const tire_track_segment& segment) {
  // A ring: the first segment goes to index 0, each later one to the next index, and once the ring
  // is full it overwrites the oldest.
  s.track_head = s.track_count == 0 ? 0 : (s.track_head + 1) % AUTOMOBILE_TRACK_POINTS;
  s.track[s.track_head] = segment;
  s.track_count = std::min(s.track_count + 1, AUTOMOBILE_TRACK_POINTS);
}

tire_track_segment* current_segment(automobile_wheel_state& s) {
  return s.track_count > 0 ? &s.track[s.track_head] : nullptr;
}

// The current segment's decal is finished (a cleared segment follows it), or the segment cleared.
void close_track(automobile_wheel_state& s) {
  tire_track_segment* current = current_segment(s);
  if (!current) return;
  if (current->decal != -1) {
    tire_track_finish(current->decal);
    // The blank entry becomes the current one, so the finished segment stays in the ring for
    // `track_covered` and the next track starts afresh. A second close finds the blank and does
    // nothing.
    push_segment(s, tire_track_segment{});
  } else if (current->ground != OBJECT_HANDLE_NONE) {
    *current = tire_track_segment{};
  }
}

float wheel_width(const automobile* car, int wheel) {
  // An axle index outside the table reads the width of the nearest axle instead of memory beyond
  // the array.
  const int axle = std::clamp(car->physics.wheel_axles[wheel], 0, AUTOMOBILE_MAX_AXLES - 1);
  return car->physics.axle_wheel_width[axle];
}

// Whether a decalled segment of a wheel of the same width already covers the point.
bool track_covered(const automobile* car, int wheel, const vector3& point, const vector3& rolling) {
  const float width = wheel_width(car, wheel);
  const float min_dot = g_vehicle_tweaks.automobile_tire_track_min_direction_dot_prod;
  // The wheel's own segments are tested too. A point ahead of its current segment lies beyond that
  // segment's length, so a wheel driving on does not block itself.
  for (uint32_t w = 0; w < car->physics.wheel_count; ++w) {
    // Exact comparison works because both widths are read from the axle table and not computed.
    if (wheel_width(car, static_cast<int>(w)) != width) continue;
    const automobile_wheel_state& s = car->wheel_states[w];
    for (int k = 0; k < s.track_count; ++k) {
      const tire_track_segment& seg = s.track[k];
      if (seg.decal == -1) continue;
      const vector3 rel = point - seg.start;
      // Splits the offset into a part along the segment and a remainder beside it. On a segment of
      // length 4 and width 0.5, a point 3 along and 0.2 aside is covered, and one 0.3 aside is
      // not.
      const float along = vector3_dot(rel, seg.direction);
      if (along < 0.0f || along > seg.length) continue;
      if (vector3_length(rel - seg.direction * along) > width * 0.5f) continue;
      // The absolute value makes driving back over a track count as the same direction; a crossing
      // track has a small product and may be laid over it.
      if (std::fabs(vector3_dot(seg.direction, rolling)) >= min_dot) return true;
    }
  }
  return false;
}

void lay_track(automobile* car, int wheel, bool may, const vector3& point, const vector3& normal, object_handle ground,
               const vector3& rolling) {
  automobile_wheel_state& s = car->wheel_states[wheel];
  if (!may || track_covered(car, wheel, point, rolling)) {
    close_track(s);
    return;
  }
  const float width = wheel_width(car, wheel);
  tire_track_segment* current = current_segment(s);
  tire_track_segment next;
  if (current && current->ground != OBJECT_HANDLE_NONE) {
    // On success the current segment has taken in the point and no new entry is needed.
    if (tire_track_extend(current, &car->track_scratch, point, ground, width)) return;
    // The new segment starts where the old one ends, so the track has no gap at the joint. The end
    // is worked out before the old segment may be cleared below.
    const vector3 end = current->start + current->direction * current->length;
    tire_track_begin(&next, end, point, normal, ground, &car->track_scratch, width);
    // A segment with a decal is finished and stays in the ring as laid track; one without is
    // blanked.
    if (current->decal != -1) {
      tire_track_finish(current->decal);
    } else {
      *current = tire_track_segment{};
    }
  } else {
    tire_track_begin(&next, point, point, normal, ground, &car->track_scratch, width);
  }
  push_segment(s, next);
}

}  // namespace

// ---- engine start and stop ----

int32_t vehicle_engine_sounds_start(vehicle* v, bool restart) {
  if (!v || !v->info) return -1;
  const vehicle_info& row = *v->info;
  int32_t loop = v->started_engine_sound;
  if (restart) {
    audio_services_get().vehicle_foley_play(row.engine_start, nullptr);
    // A loop that still plays is restarted under its handle, so no second loop runs beside it.
    if (loop != -1 && audio_services_get().engine_playing(loop)) {
      audio_services_get().engine_restart(loop);
    } else {
      loop = audio_services_get().engine_start(row.foley_engine, nullptr);
    }
  } else {
    audio_services_get().vehicle_foley_play(row.engine_start, &v->position);
    // Without `restart` a loop that is still playing is kept as it is; a new one gets a position
    // only when the local player is not inside.
    if (loop == -1 || !audio_services_get().engine_playing(loop))
      loop = audio_services_get().engine_start(row.foley_engine, local_inside(v) ? nullptr : &v->position);
  }
  v->started_engine_sound = loop;
  // This countdown also feeds `automobile_engine_load`, which raises the load while it runs.
  timestamp_set(v->engine_start_time, VEHICLE_ENGINE_START_MS);
  return loop;
}

void vehicle_engine_sounds_stop(vehicle* v, bool immediate, bool silent) {
  if (!v) return;
  // The started loop is the fallback for an engine stopped before `engine_sound` was set. Neither
  // handle is cleared here, which is why the start asks whether its loop still plays.
  const int32_t loop = v->engine_sound != -1 ? v->engine_sound : v->started_engine_sound;
  // The loop either fades out here or is cut off below; `silent` matters only for the cut, as a
  // fade plays no engine-off sound.
  if (!immediate) audio_services_get().engine_fade_out(loop);
  if (automobile* car = automobile_from_object(v)) {
    if (car->horn_sound != -1) audio_services_get().alr_release(car->horn_sound, HORN_RELEASE_MS);
    car->horn_sound = -1;
    if (car->peel_sound != -1) audio_services_get().foley_release(car->peel_sound, car->position);
    car->peel_sound = -1;
  }
  v->veh_flags &= ~VEH_F_HORN_PLAYING;
  if (immediate) {
    audio_services_get().engine_stop(loop);
    if (!silent && v->info) audio_services_get().vehicle_foley_play(v->info->engine_off, &v->position);
  }
  v->engine_start_time = timestamp{};
}

bool vehicle_engine_sound_playing(int32_t sound) { return sound != -1 && audio_services_get().engine_playing(sound); }

// ---- the running engine ----

float vehicle_engine_damage_value(const vehicle* v) {
  if (!v) return 0.0f;
  // With 10000 maximum hit points m is 3000, so 3000 hit points give 0, 1875 give 0.5 and 750 give
  // 1. The result is not clamped: more than 3000 gives a negative value and less than 750 a value
  // above 1. The minimum of 1750 keeps the divisor at 1000 or more.
  const float m = static_cast<float>(static_cast<int32_t>(DAMAGE_MAX_SHARE * v->max_hit_points));
  return 1.0f - (v->hit_points - DAMAGE_FLOOR_HP) / (std::max(m, DAMAGE_MIN_SPAN_HP) - DAMAGE_FLOOR_HP);
}

float automobile_engine_sound_rpm(automobile* car) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || !car->info) return 0.0f;
  float rpm = i->rpm();
  const float max_rpm = car->info->max_rpm;
  const float limit = i->trying_to_reverse() ? i->max_reverse_speed : i->max_speed;
  if (i->mph() >= limit - LIMITER_MARGIN_MPH && car->throttle_request >= LIMITER_THROTTLE) {
    // The clock starts on the first frame at the limiter and its age scales the gap to the
    // maximum: at 5000 of 6000 rpm, half of VEHICLE_LIMITER_RAMP_MS adds 500.
    if (!timestamp_valid(car->peel_time)) timestamp_set(car->peel_time, 0);
    // Held at the limiter the sound keeps rising, with no upper clamp.
    rpm += static_cast<float>(timestamp_time_since(car->peel_time)) * (max_rpm - rpm) / VEHICLE_LIMITER_RAMP_MS;
  } else {
    // Leaving the limiter clears the clock, so the next hold rises from the plain rpm again.
    car->peel_time = timestamp{};
  }
  // Wheels off the ground raise the rpm by a share of the maximum, but not past it. If the limiter
  // already went past, the difference is negative and brings the rpm back to the maximum.
  if (!(car->veh_flags & VEH_F_MOST_WHEELS_TOUCH)) rpm += std::min(max_rpm - rpm, VEHICLE_AIRBORNE_RPM_SHARE * max_rpm);
  return rpm;
}

float automobile_engine_load(automobile* car) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || !(car->veh_flags & VEH_F_ENGINE_RUNNING)) return 0.0f;
  const float limit = i->trying_to_reverse() ? i->max_reverse_speed : i->max_speed;
  // With no usable limit the speed share counts as full, which also avoids a division by zero.
  const float speed_share = limit > 0.0f ? std::min(i->mph() / limit, 1.0f) : 1.0f;
  const float throttle = car->throttle_request * LOAD_THROTTLE_SHARE;
  // Reversing takes negative throttle, so the sign is turned; throttle against the direction of
  // travel adds no load.
  const float b = std::max(0.0f, i->trying_to_reverse() ? -throttle : throttle);
  // At half the limit and full throttle the load is 0.165 + 0.67 = 0.835 on the ground, and 0.165
  // + 0.134 = 0.299 in the air.
  float load =
      LOAD_SPEED_SHARE * speed_share + ((car->veh_flags & VEH_F_MOST_WHEELS_TOUCH) ? b : LOAD_AIRBORNE_SHARE * b);
  // While the engine starts, the load is at least the share of the start time left: 1 at first,
  // 0.5 halfway, 0 at the end.
  if (timestamp_valid(car->engine_start_time))
    load = std::max(
        load, std::max(0, timestamp_time_left(car->engine_start_time)) / static_cast<float>(VEHICLE_ENGINE_START_MS));
  return load;
}

// The flyer's and the walker's feeds are their own (flyer and walker locomotion files).

void vehicle_engine_sound_update(vehicle* v, float frame_time) {
  if (!v || !v->info) return;
  const float dmg = vehicle_engine_damage_value(v);
  if (automobile* car = automobile_from_object(v)) {
    // Called even when `engine_sound` is -1, since the peel-out and gear sounds do not depend on
    // the loop.
    if (instance_of(car)) automobile_engine_update(car, v->engine_sound, dmg);
    return;
  }
  vehicle_engine_feed feed;
  const bool fed = v->subtype == VEHICLE_SUBTYPE_FLYER    ? vehicle_engine_feed_flyer(v, frame_time, &feed)
                   : v->subtype == VEHICLE_SUBTYPE_WALKER ? vehicle_engine_feed_walker(v, frame_time, &feed)
                                                          : false;
  if (!fed || v->engine_sound == -1) return;
  audio_services_get().engine_set_position(v->engine_sound, v->position);
  audio_services_get().engine_set_params(v->engine_sound, feed.speed, feed.rpm, feed.load, dmg);
}

// ---- landings ----

void automobile_landing_sounds(automobile* car, float frame_time) {
  // Written as a negated comparison so that a NaN frame time is turned away along with zero and
  // negative ones, before it is divided by.
  if (!car || !car->info || car->body == BODY_NONE || !(frame_time > 0.0f)) return;
  const int32_t special = car->info->special_vehicle_type;
  if (special == SPECIAL_VEHICLE_TANK || special == SPECIAL_VEHICLE_ARTILLERY_TANK) return;
  if (timestamp_valid(car->landing_sound_time) && !timestamp_elapsed(car->landing_sound_time)) return;
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  const vector3 v = physkit_body_get_linear_velocity(car->body);
  const vector3 w = physkit_body_get_angular_velocity(car->body);
  // The stress is the change from the velocities stored in the car to the body's present ones, per
  // second: a vertical change of 2 within 0.02 s counts as 100 before its scale.
  const float impact = std::fabs((v.y - car->linear_velocity.y) / frame_time) * t.vehicle_chassis_linear_stress_scale +
                       vector3_length(w - car->angular_velocity) / frame_time * t.vehicle_chassis_angular_stress_scale;
  const float p = car->land_speed;
  // The sound waits for the peak: it comes on the first pass where the stress falls, and its
  // loudness is taken from the higher value of the pass before.
  if (impact < p) {
    // A negative volume means that neither threshold was reached, so no repeat delay is started.
    float volume = -1.0f;
    // A hard impact while the stored velocity points upwards falls through to the low sound.
    if (p >= t.vehicle_chassis_minimum_impact_high && car->linear_velocity.y <= 0.0f) {
      volume = std::clamp(safe_ratio(p, t.vehicle_chassis_maximum_impact_high, 1.0f), LAND_HIGH_MIN_VOLUME, 1.0f);
      car->land_sound = audio_services_get().vehicle_foley_play(car->info->chassis_land_high, &car->position);
      vehicle_shake_jump_land(car, volume);
    } else if (p >= t.vehicle_chassis_minimum_impact_low) {
      // Divided by the threshold of the high sound, so the low one reaches full volume where the
      // other takes over: with that threshold at 400, a stress of 200 gives 0.5.
      volume = std::clamp(safe_ratio(p, t.vehicle_chassis_minimum_impact_high, 1.0f), LAND_LOW_MIN_VOLUME, 1.0f);
      car->land_sound = audio_services_get().vehicle_foley_play(car->info->chassis_land_low, &car->position);
      vehicle_shake_jump_land_soft(car, volume);
    }
    if (volume >= 0.0f) {
      if (car->land_sound != -1) audio_services_get().foley_set_volume(car->land_sound, volume, VOLUME_RAMP_MS);
      timestamp_set(car->landing_sound_time, VEHICLE_LANDING_REPEAT_MS);
    }
  }
  // Passes that return early during the repeat delay leave this value as it was, so the first pass
  // after the delay compares with the older one.
  car->land_speed = impact;
}

// ---- pass-by ----

void vehicle_passby_check(vehicle* v) {
  if (!v || !v->info || v->info->pass_by == -1) return;
  const player* p = local_player_get();
  vector3 listener;
  // Without a listener from the audio services the player's position is used, and without a player
  // the camera's.
  if (!audio_services_get().vehicle_listener_position(&listener)) listener = p ? p->position : game_camera().position;
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) {
    const float rise = v->position.y - listener.y;
    // The listener is lifted or lowered by up to 40 towards the flyer: one 30 above is measured by
    // its horizontal distance alone, and one 100 above as if it were 60 above.
    listener.y += std::clamp(rise, -FLYER_LISTENER_RISE, FLYER_LISTENER_RISE);
  }
  vector3 relative = v->linear_velocity;
  // The player's motion is taken off only for a vehicle that itself moves faster than 5, so a
  // standing one does not gain speed from the player driving past it.
  if (vector3_dot(relative, relative) > PASSBY_MIN_SPEED_SQ && p && p->vehicle_handle != OBJECT_HANDLE_NONE) {
    const vehicle* ridden = vehicle_from_handle(p->vehicle_handle);
    relative = relative - (ridden ? ridden->linear_velocity : p->move_velocity);
  }
  const vector3 d3 = v->position - listener;
  const float d = vector3_dot(d3, d3);
  bool passed = false;
  // Distances are squared here. A sequence of 90, 60, 70 sets the flag at 60 and reports the pass
  // at 70, for that one call only.
  if (d <= v->passby_last_distance) {
    v->veh_flags |= VEH_F_PASSBY_APPROACHING;
  } else if (v->veh_flags & VEH_F_PASSBY_APPROACHING) {
    v->veh_flags &= ~VEH_F_PASSBY_APPROACHING;
    passed = true;
  }
  v->passby_last_distance = d;
  if (v->passby_sound == -1) {
    if (passed && d < VEHICLE_PASSBY_RANGE_SQ && vector3_dot(relative, relative) > VEHICLE_PASSBY_SPEED_SQ &&
        !vehicle_update_hooks_get().player_has_vehicle(v))
      v->passby_sound = audio_services_get().vehicle_foley_play(v->info->pass_by, &v->position);
  } else if (d > VEHICLE_PASSBY_RANGE_SQ && !audio_services_get().vehicle_foley_playing(v->passby_sound)) {
    // The slot is freed only once the vehicle is out of range and its sound has ended, so circling
    // nearby does not start the sound again.
    v->passby_sound = -1;
  }
}

// ---- tyres ----

void automobile_tyre_effects(automobile* car) {
  hk_custom_vehicle_instance* i = instance_of(car);
  if (!i || car->body == BODY_NONE) return;
  const vector3 velocity = physkit_body_get_linear_velocity(car->body);
  const float speed = vector3_length(velocity);
  // 1. At rest for 5 s the effects and sounds stop once; any motion lets them start again.
  if (speed == 0.0f) {
    // Until this wait has run out the pass goes on below, and the slots are switched by their own
    // conditions.
    if (!timestamp_valid(car->at_rest_time)) timestamp_set(car->at_rest_time, VEHICLE_AT_REST_MS);
    if (timestamp_elapsed(car->at_rest_time)) {
      if (!car->effects_stopped) automobile_physics_clear_effects(car);
      car->effects_stopped = 1;
      return;
    }
  } else {
    car->at_rest_time = timestamp{};
    car->effects_stopped = 0;
  }
  // 2. A fresh projection cache for this pass.
  tire_track_context& cache = car->track_scratch;
  // The wheels share this cache. Its radius stays 0 until the first wheel that may lay a track
  // sets it.
  cache.count = 0;
  cache.capacity = TIRE_TRACK_CACHE_TARGETS;
  cache.radius = 0.0f;
  cache.built = 0;
  const vehicle_tweak_values& t = g_vehicle_tweaks;
  const vehicle_wheel_surface_effects& tyre = vehicle_table_surface_effects();
  const bool forwards = vector3_dot(velocity, car->orientation.forward) >= 0.0f;
  const vector3 camera = game_camera().position;
  vector3 box_min, box_max;
  car->get_world_bbox(&box_min, &box_max);
  const bool in_view = camera_frustum_test_box(box_min, box_max);
  const vector3 extent = car->model.box_max - car->model.box_min;
  bool rolling = false;
  float brake_slip = 0.0f;
  // The smaller of the two counts keeps the index within both the kit's wheels and the car's own
  // arrays.
  const int count = std::min(i->wheel_count(), static_cast<int>(car->physics.wheel_count));
  for (int w = 0; w < count; ++w) {
    const kit_vehicle_wheel_info& wheel = i->wheel(w);
    automobile_wheel_state& s = car->wheel_states[w];
    const bool touching = wheel.contact_body != KIT_NO_OBJECT;
    object* owner = touching ? physkit_entity_get_owner(wheel.contact_body) : nullptr;
    // Effects and tracks need ground owned by a zone; on any other body a wheel can still make
    // sounds.
    const bool zone = owner && owner->type == OBJECT_TYPE_ZONE;
    const effect_material* surface =
        zone && i->wheel_surface_b[w] != NO_SURFACE ? effect_material_from_index(i->wheel_surface_b[w]) : nullptr;
    const bool own_effects = surface && (surface->driving_front_effect != -1 || surface->driving_back_effect != -1);
    const vehicle_part* part = car->physics.wheel_parts[w];
    const bool right_side = part && part->def && part->def->position.x >= 0.0f;
    const matrix33 frame = wheel_frame(car, wheel, right_side);
    const vector3 point{wheel.contact_point.x, wheel.contact_point.y, wheel.contact_point.z};
    // 4. Rolling.
    const bool back = forwards ? car->physics.rearmost[w] : car->physics.frontmost[w];
    const int32_t own = surface ? (back ? surface->driving_back_effect : surface->driving_front_effect) : -1;
    // The rolling effect needs a material with an effect of its own, so the tyre table's effect
    // shows only where the material names one for just the other end.
    const int32_t effect = own != -1 ? own : back ? tyre.tire_motion_effect_back : tyre.tire_motion_effect_front;
    const bool wheel_moving = speed > t.automobile_motion_effect_min_vehicle_velocity ||
                              std::fabs(wheel.spin_velocity) > t.automobile_motion_effect_min_wheel_velocity;
    const bool roll_on = own_effects && wheel_moving;
    effect_slot(&s.handles[AUTOMOBILE_WHEEL_ROLLING_EFFECT], effect, point, frame, roll_on);
    if (roll_on) set_param(s.handles[AUTOMOBILE_WHEEL_ROLLING_EFFECT], speed);
    // 5. Skid.
    const bool skid = std::fabs(wheel.side_slip_velocity) >= t.automobile_min_side_slip_velocity;
    effect_slot(&s.handles[AUTOMOBILE_WHEEL_SKID_EFFECT], tyre.skid_effect, point, frame, zone && skid);
    // A skid sound that has started goes on while the wheel touches the ground, even when the slip
    // drops below the threshold; losing contact ends it.
    if (touching && skid) tyre_sound(car, &s.handles[AUTOMOBILE_WHEEL_SKID_SOUND], true, tyre.skid_foley, 1.0f, point);
    if (!touching) stop_sound(car, &s.handles[AUTOMOBILE_WHEEL_SKID_SOUND]);
    // 6. Peel.
    const float slip = forwards ? wheel.forward_slip_velocity : -wheel.forward_slip_velocity;
    const bool peel = slip >= t.automobile_min_forward_slip_velocity;
    effect_slot(&s.handles[AUTOMOBILE_WHEEL_PEEL_EFFECT], tyre.peel_effect, point, frame, zone && peel);
    if (touching && peel) tyre_sound(car, &s.handles[AUTOMOBILE_WHEEL_PEEL_SOUND], true, tyre.peel_foley, 1.0f, point);
    if (!touching) stop_sound(car, &s.handles[AUTOMOBILE_WHEEL_PEEL_SOUND]);
    // 7. Braking.
    const bool braking =
        slip <= -t.automobile_min_forward_slip_velocity && speed > t.automobile_motion_effect_min_vehicle_velocity;
    effect_slot(&s.handles[AUTOMOBILE_WHEEL_BRAKE_EFFECT], tyre.brake_effect, point, frame, zone && braking);
    // Decides between light and heavy braking only when the sound starts; a running one changes
    // just its volume.
    const int brake_foley =
        slip > -t.automobile_light_brake_max_slip_velocity ? tyre.brake_light_foley : tyre.brake_foley;
    int32_t& brake_sound = s.handles[AUTOMOBILE_WHEEL_BRAKE_SOUND];
    tyre_sound(car, &brake_sound, touching && braking, brake_foley, 1.0f, point);
    if (brake_sound != -1) {
      // Replaces the full volume passed above, and does so on the starting frame too, so a gentle
      // brake does not stay at the starting volume.
      audio_services_get().foley_set_volume(
          brake_sound, std::clamp(safe_ratio(-slip, t.automobile_brake_max_volume_velocity, 1.0f), 0.0f, 1.0f),
          VOLUME_RAMP_MS);
      // Keeps the strongest braking slip of the wheels for the single camera shake at the end.
      brake_slip = std::max(brake_slip, std::fabs(slip));
    }
    if (surface && surface->has_tint) {
      // Tinted after the slots are updated, so an effect started in this pass is coloured at once.
      for (int k : {AUTOMOBILE_WHEEL_SKID_EFFECT, AUTOMOBILE_WHEEL_PEEL_EFFECT, AUTOMOBILE_WHEEL_BRAKE_EFFECT})
        tint_effect(s.handles[k], surface->tint);
      if (own_effects) tint_effect(s.handles[AUTOMOBILE_WHEEL_ROLLING_EFFECT], surface->tint);
    }
    // 8. Tracks.
    const vector3 to_camera = point - camera;
    const float camera_sq = vector3_dot(to_camera, to_camera);
    // Close to the camera tracks are laid even when the car is out of view, as the player may turn
    // round to them.
    const bool may = surface && surface->driving_tracks && camera_sq < VEHICLE_TRACK_CAMERA_RANGE_SQ &&
                     (in_view || camera_sq < VEHICLE_TRACK_NEAR_RANGE_SQ);
    // The larger horizontal extent plus a margin, so that one cache reaches the ground under every
    // wheel.
    if (may) cache.radius = std::max(extent.x, extent.z) + TRACK_CACHE_MARGIN;
    const vector3 normal{wheel.contact_normal.x, wheel.contact_normal.y, wheel.contact_normal.z};
    // Called for every wheel, also when no track may be laid, because that call is what closes an
    // open track.
    lay_track(car, w, may, point, normal, zone ? owner->handle : OBJECT_HANDLE_NONE, frame.forward);
    if (touching && wheel_moving) rolling = true;
  }
  // 9. The rolling loop for the local player riding inside, the treads of a tank, the braking shake.
  const human* player = human_from_handle(local_player_handle());
  // One touching, moving wheel is enough, but only for the local player in this car; otherwise the
  // loops below are stopped.
  rolling = rolling && player && human_uses_vehicle(player, car);
  const float volume =
      std::clamp(safe_ratio(speed, t.automobile_motion_foley_full_volume_wheel_velocity, 1.0f), 0.0f, 1.0f);
  tyre_sound(car, &car->rolling_sound, rolling, tyre.tire_motion_foley, volume, car->position);
  const int32_t special = car->info ? car->info->special_vehicle_type : SPECIAL_VEHICLE_NONE;
  if (special == SPECIAL_VEHICLE_TANK || special == SPECIAL_VEHICLE_ARTILLERY_TANK)
    tyre_sound(car, &car->treads_sound, rolling, tyre.treads_foley, 1.0f, car->position);
  if (brake_slip > 0.0f)
    vehicle_shake_braking(car,
                          std::clamp(safe_ratio(brake_slip, t.automobile_brake_max_volume_velocity, 1.0f), 0.0f, 1.0f));
}

void automobile_physics_clear_effects(automobile* car) {
  if (!car) return;
  for (automobile_wheel_state& s : car->wheel_states) {
    for (int k : WHEEL_EFFECT_SLOTS) {
      const object_handle h = static_cast<object_handle>(s.handles[k]);
      if (vehicle_effect_alive(h)) object_effect_stop(object_effect_from_handle(h), 1);
      // Emptied even when the effect had already ended, so no stale handle is left.
      s.handles[k] = -1;
    }
    for (int k : WHEEL_SOUND_SLOTS) stop_sound(car, &s.handles[k]);
    // The decal has to be finished before the segments are wiped, as its id is kept only there.
    if (tire_track_segment* current = current_segment(s)) tire_track_finish(current->decal);
    for (tire_track_segment& seg : s.track) seg = tire_track_segment{};
    s.track_count = s.track_head = 0;
  }
  stop_sound(car, &car->rolling_sound);
  const int32_t special = car->info ? car->info->special_vehicle_type : SPECIAL_VEHICLE_NONE;
  if (special == SPECIAL_VEHICLE_TANK || special == SPECIAL_VEHICLE_ARTILLERY_TANK) stop_sound(car, &car->treads_sound);
}
