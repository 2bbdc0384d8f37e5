/*
 * Runs the world object that plays one effect: a particle instance, up to two sounds, a screen
 * blur, a sight blocker and parameter overrides. effect_create packs a table row into a property
 * block, serialize_prop_block reads it back, and stream_in starts the sounds and the instance.
 * Each frame object_effect_pass writes the shared particle inputs, then updates the effects;
 * update_render later prepares live instances for drawing. Stopping raises stop_level, and later
 * updates destroy the object once its particles or fade run out. The override pool, category
 * counts and blur owner are shared between effects, so a leaving effect must give its part back.
 */
#include "effects/object_effect.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "base/sync.h"
#include "camera/camera_controller.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_params.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "effects/sight_blockers.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/render_preparation.h"
#include "effects/weather.h"
#include "render/assets/sky_data.h"
#include "render/scene/game_camera.h"
#include "render/scene/particles_instance.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/districts.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_moved.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

constexpr int32_t NO_OVERRIDE = -1;
// Serves both as seconds in the end-of-effect test and as a distance per axis when place() decides
// whether the effect has moved.
constexpr float TIME_EPSILON = 1e-4f;
constexpr float START_TIME_NUDGE = 1e-7f;
constexpr int SOUND_FADE_MS = 1000;
constexpr int ALR_RELEASE_MS = 100;
// missing: the sky's own placement of its orbital effects; they sit this far from the camera.
constexpr float SKY_ELEMENT_DISTANCE = 1000.0f;
constexpr float SKY_OPACITY_HEIGHT = 0.02f;

// Built on first use, so it does not depend on the order in which globals of other files are
// constructed.
object_class_pool<object_effect, OBJECT_EFFECTS_MAX>& effect_pool() {
  static object_class_pool<object_effect, OBJECT_EFFECTS_MAX> pool("object_effect");
  return pool;
}

uint32_t g_class_id = 0;

// A node of the shared pool. The nodes of one effect form a ring through previous and next, which
// are pool indices; the first node's previous is therefore the last node, and a lone node points
// at itself.
struct param_override {
  int32_t previous = NO_OVERRIDE;
  int32_t next = NO_OVERRIDE;
  int32_t index = -1;
  int32_t slot = -1;  // game-variable slot of the parameter
  float value = 0.0f;
  bool used = false;
};

struct overrides_state {
  param_override nodes[EFFECT_PARAM_OVERRIDES_MAX];
  int used = 0;
  critical_section lock;
  overrides_state() { critical_section_init(&lock); }
};

overrides_state& overrides() {
  static overrides_state s;
  return s;
}

// Element 0 stays unused, because category 0 means that the effect is not counted.
int g_category_counts[EFFECT_CATEGORIES] = {};
vector3 g_sun_offset;
object_handle g_blur_owner = OBJECT_HANDLE_NONE;

int renderables_available() { return rl_particles_instance_available(); }
// MINIMAL: the multiplayer networking subsystem: the dedicated host; no machine is one.
bool never_dedicated() { return false; }
effect_renderables_fn g_renderables = renderables_available;
effect_dedicated_fn g_dedicated = never_dedicated;

bool any_coordinate_at_least(const vector3& p, float limit) {
  return std::fabs(p.x) >= limit || std::fabs(p.y) >= limit || std::fabs(p.z) >= limit;
}

const vfx_info* visual_of(const object_effect* e) { return vfx_info_from_index(e->visual); }

float camera_distance_squared(const vector3& p) { return vector3_distance_squared(p, camera_world_position()); }

// Keeps the counts in step with e->category, so the field must not be written directly. Moving to
// 0 uncounts the effect, and doing so twice is harmless: the second call finds category 0 and
// decrements nothing. That is why both stream_out and release may call it.
void category_move(object_effect* e, int category) {
  if (e->category > 0 && e->category < EFFECT_CATEGORIES) --g_category_counts[e->category];
  e->category = category;
  if (category > 0 && category < EFFECT_CATEGORIES) ++g_category_counts[category];
}

// ---- parameter overrides ----

void overrides_release(object_effect* e) {
  overrides_state& s = overrides();
  critical_section_guard hold(&s.lock);
  int32_t node = e->first_override;
  // The ring has no end marker, so the walk is bounded by override_count as well as by the return
  // to the first node.
  for (int n = 0; n < e->override_count && node != NO_OVERRIDE; ++n) {
    // The successor has to be read before the node is reset, since the reset wipes the link and
    // also marks the node free for set_param.
    const int32_t next = s.nodes[node].next;
    s.nodes[node] = param_override{};
    --s.used;
    node = next == e->first_override ? NO_OVERRIDE : next;
  }
  e->first_override = NO_OVERRIDE;
  e->override_count = 0;
}

// Writes the effect's overrides into their game variables, right before the effect runs.
void overrides_apply(const object_effect* e) {
  // The game variables are shared by all effects, so the values written here hold only until
  // another effect writes the same slot. Both the update and the render preparation therefore
  // apply them anew.
  if (!e->apply_params || e->override_count == 0) return;
  overrides_state& s = overrides();
  critical_section_guard hold(&s.lock);
  int32_t node = e->first_override;
  for (int n = 0; n < e->override_count && node != NO_OVERRIDE; ++n) {
    // A parameter without a game variable has a negative slot; its value stays readable through
    // object_effect_param but is not written anywhere.
    if (s.nodes[node].slot >= 0) vfx_variable_set(s.nodes[node].slot, s.nodes[node].value);
    node = s.nodes[node].next;
  }
}

// Takes no lock itself; object_effect_set_param calls it with the pool's lock already held.
int32_t override_find(const object_effect* e, int index) {
  const overrides_state& s = overrides();
  int32_t node = e->first_override;
  for (int n = 0; n < e->override_count && node != NO_OVERRIDE; ++n) {
    if (s.nodes[node].index == index) return node;
    node = s.nodes[node].next;
  }
  return NO_OVERRIDE;
}

// ---- sounds ----

void sounds_start(object_effect* e) {
  const effect_sound_hooks& audio = effect_sound_hooks_get();
  // A sound that already has an instance is left alone, so the loop restart in instance_step
  // clears the id before calling this again.
  if (e->sound >= 0 && e->sound_instance < 0) {
    // The sound is tied to the source object when one was given, otherwise to the effect itself.
    const object_handle at = e->source != OBJECT_HANDLE_NONE ? e->source : e->handle;
    e->sound_instance = audio.play_at_object(e->sound, at, e->position, e->volume);
  }
  if (e->sound_alr >= 0 && e->sound_alr_instance < 0)
    e->sound_alr_instance = audio.alr_play(e->sound_alr, e->position, e->volume);
}

void sounds_release(object_effect* e, bool fade) {
  const effect_sound_hooks& audio = effect_sound_hooks_get();
  if (e->sound_instance >= 0 && audio.is_playing(e->sound_instance)) {
    // With a fade, a foley that does not loop is left to play out unless the row asks for it to be
    // killed. A looping one has to be stopped here, because its id is forgotten below and nothing
    // could stop it afterwards.
    if (!fade || e->kill_sound_when_done || audio.foley_looping(e->sound))
      audio.stop(e->sound_instance, fade ? SOUND_FADE_MS : 0);
  }
  if (e->sound_alr_instance >= 0 && audio.is_playing(e->sound_alr_instance))
    audio.alr_release(e->sound_alr_instance, ALR_RELEASE_MS);
  e->sound_instance = -1;
  e->sound_alr_instance = -1;
}

// ---- instance ----

void instance_drop(object_effect* e) {
  effect_instance_destroy(e->instance);
  e->instance = nullptr;
}

// Expects that the effect holds no instance, since the pointer is overwritten. The box is marked
// dirty so that the next instance_step computes the boxes and the culling sphere for the new
// instance. On false the effect stays without an instance.
bool instance_make(object_effect* e, float time) {
  const vfx_info* v = visual_of(e);
  if (!v) return false;
  e->instance = effect_instance_create(v->effect_template);
  if (!e->instance) return false;
  effect_instance_set_emitting(e->instance, true);
  e->instance->position = e->position;
  e->instance->orientation = e->orientation;
  e->instance->time = time;
  e->bbox_dirty = true;
  return true;
}

void blur_give_up(object_effect* e) {
  // The check keeps an effect that has already lost the blur from taking it away from its present
  // owner.
  if (g_blur_owner == e->handle) g_blur_owner = OBJECT_HANDLE_NONE;
}

// The screen blur goes to a strictly higher priority than the current owner's; an owner whose
// blur has run its course counts as the lowest.
void blur_claim(object_effect* e, const radial_blur_info* blur) {
  object_effect* owner = object_effect_from_handle(g_blur_owner);
  if (owner && owner != e) {
    const vfx_info* ov = visual_of(owner);
    const radial_blur_info* held = ov ? ov->radial_blur : nullptr;
    // With a held blur of priority 5 and duration 2, a newcomer of priority 5 is refused at age 1
    // and one of priority 6 gets through; from age 2 on a newcomer of priority 1 gets it too.
    if (held && owner->age < held->duration && blur->priority <= held->priority) return;
  }
  g_blur_owner = e->handle;
  radial_blur_start(e->position, blur->strength, blur->radius, blur->duration, blur->distance_fade);
}

void district_tint(object_effect* e) {
  uint32_t district = district_handle_at(e->position);
  if (!district_is_district(district)) district = district_default_handle();
  if (!district_is_district(district)) return;
  // missing: the district objects' colour; a covered effect takes plain white.
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  object_effect_set_tint(e, white);
}

// Resets the swept box to the present box and takes the present position as the base for the
// movement test in place(). Elsewhere the swept box only grows.
void boxes_refresh(object_effect* e) {
  e->get_world_bbox(&e->effect_box.min, &e->effect_box.max);
  e->world_box = e->effect_box;
  e->swept_box = e->effect_box;
  e->last_position = e->position;
  if (e->spatial) spatial_index_move(e->spatial, e->effect_box.min, e->effect_box.max);
}

void stream_in(object_effect* e) {
  // Must be set before the pending stop below is replayed, because object_effect_stop acts on
  // level 1 only in state 1.
  e->state = 1;
  sounds_start(e);
  vfx_info* v = vfx_info_from_index(e->visual);
  if (v && v->file_name[0]) {
    v->effect_template = effect_template_find(v->file_name);
    // Distances are compared as squares, which spares the square root.
    const bool beyond = v->has_lod && camera_distance_squared(e->position) > v->lod_fading_end * v->lod_fading_end;
    if (beyond) {
      if (e->looping && v->lod_restore) {
        // A looping effect that may be restored waits without an instance; lod_update makes one
        // from saved_time once the camera is within the fading end. Other effects out of range are
        // destroyed at once.
        e->faded_out = true;
        e->saved_time = v->start_time;
      } else {
        object_destroy(e, &world_main(), false);
        return;
      }
    } else {
      instance_make(e, v->start_time + START_TIME_NUDGE);
    }
  }
  if (v && v->radial_blur) blur_claim(e, v->radial_blur);
  object_effect_set_param(e, EFFECT_PARAM_RANDOM, vfx_random_unit());
  if (v && (v->flags & VFX_FLAG_BLOCKER))
    sight_blocker_add(v->blocker_lifespan, e->position, v->radius, v->blocker_opacity, e->handle);
  // A stop asked for before streaming in was merely recorded. The level goes back to -1 first,
  // since object_effect_stop ignores a level that is not higher than the current one.
  const int pending = e->stop_level;
  if (pending >= 0) {
    e->stop_level = -1;
    object_effect_stop(e, pending);
  }
  // Comes after the instance is made, because the tint is stored in the instance and is dropped
  // when there is none.
  district_tint(e);
  object_mark_moved(e, true);
}

// Gives up what stream_in and the parameters took but keeps the object itself; state 0 lets a
// later stream_in build it up again.
void stream_out(object_effect* e) {
  instance_drop(e);
  sounds_release(e, false);
  overrides_release(e);
  category_move(e, 0);
  e->state = 0;
  blur_give_up(e);
}

// Derives the world position and orientation from the host's present ones. With a tag the effect
// sits exactly on the tag; without one it keeps the offset and relative orientation that
// object_effect_attach stored. With no host, or one that is gone, the effect stays where it is.
void follow_host(object_effect* e) {
  object* host = e->parent_handle != OBJECT_HANDLE_NONE ? object_from_handle(e->parent_handle) : nullptr;
  if (!host) return;
  vector3 at = host->position;
  matrix33 frame = host->orientation;
  vector3 offset = e->host_offset;
  if (e->host_tag >= 0) {
    host->get_tag_transform(e->host_tag, &at, &frame, nullptr, nullptr);
    offset = {};
  }
  e->position = vector3_to_world(offset, at, frame);
  matrix33_multiply(e->orientation, e->host_orientation, frame);
}

// Distance fading; false when the effect is gone.
bool lod_update(object_effect* e, const vfx_info* v) {
  if (!v || !v->has_lod) return true;
  const float d2 = camera_distance_squared(e->position);
  const float s2 = v->lod_fading_start * v->lod_fading_start;
  const float e2 = v->lod_fading_end * v->lod_fading_end;
  if (!e->instance) {
    // An effect without an instance that was not faded out, such as one with nothing but a sound,
    // has nothing to restore.
    if (!e->faded_out || d2 > e2) return true;
    if (e->stop_level >= 1) {
      object_destroy(e, &world_main(), false);
      return false;
    }
    // When no instance can be made, faded_out stays set and the next update tries again.
    if (instance_make(e, e->saved_time)) e->faded_out = false;
    return true;
  }
  if (d2 > e2) {
    if (e->looping && v->lod_restore) {
      // The instance's time has to be saved before the drop, so that the effect resumes where it
      // left off.
      e->saved_time = e->instance->time;
      instance_drop(e);
      e->faded_out = true;
    } else {
      object_effect_stop(e, 1);
    }
    return !e->is_being_destroyed();
  }
  // With fading from 50 to 100 and the camera at 75, this is 1 - (5625 - 2500) / (10000 - 2500),
  // about 0.58. The ramp is linear in the squared distance, not in the distance, and e2 > s2
  // prevents a division by zero.
  if (d2 > s2 && e2 > s2) e->instance->fade = 1.0f - (d2 - s2) / (e2 - s2);
  return true;
}

void place(object_effect* e) {
  // The camera settings come after the host and override it: position and orientation can each be
  // taken from the camera separately.
  follow_host(e);
  if (e->attached_to_camera) e->position = camera_world_position();
  if (e->attached_to_camera_orient) e->orientation = game_camera().orientation;
  // A position that is too far out on one axis is replaced by a fixed place, and the boxes keep
  // their last values instead of stretching out to it.
  if (any_coordinate_at_least(e->position, EFFECT_FAR_LIMIT)) {
    e->position = {EFFECT_FAR_PLACE, EFFECT_FAR_PLACE, EFFECT_FAR_PLACE};
    return;
  }
  // Measured from the last boxes_refresh, not from the previous update, so slow movement adds up
  // until it passes the threshold.
  const vector3 moved = e->position - e->last_position;
  if (std::fabs(moved.x) >= TIME_EPSILON || std::fabs(moved.y) >= TIME_EPSILON || std::fabs(moved.z) >= TIME_EPSILON) {
    bbox now;
    e->get_world_bbox(&now.min, &now.max);
    e->effect_box = now;
    bbox& swept = e->swept_box;
    // The union covers the places the effect has passed through since the last refresh;
    // update_render takes its culling sphere from it.
    swept.min = {std::min(swept.min.x, now.min.x), std::min(swept.min.y, now.min.y), std::min(swept.min.z, now.min.z)};
    swept.max = {std::max(swept.max.x, now.max.x), std::max(swept.max.y, now.max.y), std::max(swept.max.z, now.max.z)};
  }
}

void sounds_follow(object_effect* e) {
  const effect_sound_hooks& audio = effect_sound_hooks_get();
  if (e->sound_instance >= 0) {
    // Forgetting an ended sound matters beyond this function: object_effect_update destroys an
    // effect without a visual once it finds no sound instance left.
    if (!audio.is_playing(e->sound_instance))
      e->sound_instance = -1;
    else if (e->sound_follows_effect)
      audio.set_position(e->sound_instance, e->position);
  }
  if (e->sound_alr_instance >= 0) audio.set_position(e->sound_alr_instance, e->position);
}

// Advances the instance and handles its end; false when the effect is gone.
bool instance_step(object_effect* e, const vfx_info* v, float dt) {
  effect_instance* inst = e->instance;
  inst->position = e->position;
  inst->orientation = e->orientation;
  // Has to precede the visibility test below, which uses the sphere computed here.
  if (e->bbox_dirty) {
    boxes_refresh(e);
    e->bbox_dirty = false;
    inst->sphere_centre = (e->effect_box.min + e->effect_box.max) * 0.5f;
    inst->sphere_radius = vector3_length(e->effect_box.max - e->effect_box.min) * 0.5f;
  }
  e->visible = true;
  // Out of view the effect stands still, neither its time nor its particles advancing, but not
  // before it has passed lod_minimum_time.
  const bool paused = v && v->has_lod && v->lod_update &&
                      !camera_sphere_visible(inst->sphere_centre, inst->sphere_radius) &&
                      inst->time > v->lod_minimum_time;
  const float duration = inst->effect_template->duration;
  if (paused) {
    e->visible = false;
  } else {
    // Clamping to the duration lets the end test below be met exactly, however large dt is.
    inst->time = std::min(inst->time + dt, duration);
    effect_instance_advance(inst, dt);
  }
  if (e->stop_level >= 1) {
    if (e->vfx_kill_particles) {
      e->kill_timer -= dt;
      // With a fade time of 2 and 0.5 seconds gone, the fade is 1.5 / 2 = 0.75. A fade time of 0
      // gives 0 without dividing, and the effect is destroyed in the same step.
      inst->fade = e->kill_fade_time > 0.0f ? std::max(0.0f, e->kill_timer / e->kill_fade_time) : 0.0f;
      if (e->kill_timer <= 0.0f) {
        object_destroy(e, &world_main(), false);
        return false;
      }
    }
    // A stopped effect lives on until its last particle is gone. When it is paused out of view its
    // particles no longer age, so it is destroyed then instead of waiting for good.
    if (inst->live_particles == 0 || !e->visible) {
      object_destroy(e, &world_main(), false);
      return false;
    }
    return true;
  }
  if (inst->time >= duration - TIME_EPSILON) {
    if (!e->looping) {
      // This ends the emission or starts the kill fade; the object itself goes in a later update,
      // through the stop_level branch above.
      object_effect_stop(e, 1);
      return !e->is_being_destroyed();
    }
    inst->time = 0.0f;
    const effect_sound_hooks& audio = effect_sound_hooks_get();
    // A foley that loops by itself carries on across the effect's loop; one that does not is cut
    // and started again with each round.
    if (e->sound >= 0 && !audio.foley_looping(e->sound)) {
      if (e->sound_instance >= 0) audio.stop(e->sound_instance, 0);
      e->sound_instance = -1;
      sounds_start(e);
    }
  }
  return true;
}

// What the particle engine reads this frame: the camera, the world wind (the weather's speed in
// metres per second; the weather has no direction yet, so it blows along +Z) and the parametric
// pool's load, the last two also as game variables.
void particles_frame() {
  vfx_camera_record& camera = vfx_camera();
  // Filled in once per frame, before the first effect is advanced, so that the effects of a pass
  // see the same camera, wind and load.
  camera.position = camera_world_position();
  camera.orientation = camera_record().published_orientation;
  const float wind = effect_wind_speed(weather_wind_speed());
  if (vfx_filter_instance* world_wind = vfx_world_wind()) {
    world_wind->orientation = matrix33();
    world_wind->position = {};
    world_wind->parameter1 = wind;
  }
  effect_param_write(EFFECT_PARAM_WIND_SPEED, wind);
  effect_param_write(EFFECT_PARAM_PARTICLE_LOAD, vfx_parametric_load());
}

object* effect_alloc() { return effect_pool().take(); }

bool object_is_effect(object* obj) {
  // Both the type and the class name must match, since object_effect_from_object casts on the
  // strength of this answer.
  return obj && obj->type == OBJECT_EFFECT_TYPE && obj->get_class_name() == OBJECT_EFFECT_CLASS_NAME;
}

// The property block of a new effect.
bool creation_block(prop_block* block, const effect_info* row, int visual, const vector3& position,
                    const matrix33& orientation, bool looping, object_handle host, int host_tag, object_handle source,
                    float volume, bool attached_to_camera) {
  // The flags go in as single bytes because serialize_prop_block reads them back with size 1; key
  // and size have to agree on both sides.
  const uint8_t loop = looping ? 1 : 0;
  const uint8_t camera = attached_to_camera ? 1 : 0;
  const int32_t tag = host_tag;
  return prop_block_set_transform(block, pk_op, position, orientation) &&
         prop_block_set_value(block, pk_visual_handle.hash, &visual, sizeof visual) &&
         prop_block_set_value(block, pk_sound_handle.hash, &row->sound, sizeof row->sound) &&
         prop_block_set_value(block, pk_sound_alr_handle.hash, &row->sound_alr, sizeof row->sound_alr) &&
         prop_block_set_value(block, pk_looping.hash, &loop, 1) &&
         prop_block_set_value(block, pk_host_handle.hash, &host, sizeof host) &&
         prop_block_set_value(block, pk_host_tag.hash, &tag, sizeof tag) &&
         prop_block_set_value(block, pk_source_handle.hash, &source, sizeof source) &&
         prop_block_set_value(block, pk_volume.hash, &volume, sizeof volume) &&
         prop_block_set_value(block, pk_attached_to_camera.hash, &camera, 1);
}

// Culling at creation: the visual the effect keeps (-1 when culled).
int creation_visual(const effect_info* row, const vector3& position) {
  // With a spawn distance of 60, an effect 61 away is culled since 3721 > 3600. Culling takes away
  // the visual alone: the caller may still create the effect for its sound.
  const vfx_info* v = vfx_info_from_index(row->visual);
  if (!v || !v->has_lod) return row->visual;
  const bool out_of_view = v->lod_view && !camera_sphere_visible(position, v->radius);
  const bool too_far = camera_distance_squared(position) > v->lod_spawn_distance * v->lod_spawn_distance;
  return out_of_view || too_far ? -1 : row->visual;
}

}  // namespace

// ---- the class ----

void object_effect::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min = *min + position;
  *max = *max + position;
}

void object_effect::get_local_bbox(vector3* min, vector3* max) {
  // The box is a cube of the visual's radius around the origin, so orientation does not matter; an
  // effect without a visual gets a radius of 1.
  const vfx_info* v = visual_of(this);
  const float r = v ? v->radius : 1.0f;
  *min = {-r, -r, -r};
  *max = {r, r, r};
}

// Writes or reads the effect's properties. Reading accepts either the name of a table row or
// separate visual and sound entries, where a name wins over a handle. It fails with a message when
// the row is unknown, when nothing remains to be played or when the visual's template is not
// loaded.
bool object_effect::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    const uint8_t loop = looping ? 1 : 0;
    bool ok = prop_block_set_transform(block, pk_op, position, orientation) &&
              prop_block_set_value(block, pk_visual_handle.hash, &visual, sizeof visual) &&
              prop_block_set_value(block, pk_sound_handle.hash, &sound, sizeof sound) &&
              prop_block_set_value(block, pk_sound_alr_handle.hash, &sound_alr, sizeof sound_alr) &&
              prop_block_set_value(block, pk_looping.hash, &loop, 1);
    if (ok && parent_handle != OBJECT_HANDLE_NONE)
      ok = prop_block_set_value(block, pk_host_handle.hash, &parent_handle, sizeof parent_handle);
    if (ok && host_tag >= 0) ok = prop_block_set_value(block, pk_host_tag.hash, &host_tag, sizeof host_tag);
    const uint8_t camera = attached_to_camera ? 1 : 0;
    const uint8_t camera_orient = attached_to_camera_orient ? 1 : 0;
    if (ok && camera) ok = prop_block_set_value(block, pk_attached_to_camera.hash, &camera, 1);
    if (ok && camera_orient) ok = prop_block_set_value(block, pk_attached_to_camera_orient.hash, &camera_orient, 1);
    return ok;
  }
  // These fields need a known value before the block is read, because a missing key leaves its
  // field as it was.
  stop_level = -1;
  host_tag = -1;
  volume = 1.0f;
  sound = sound_alr = visual = -1;
  host_orientation = matrix33();
  // The base class goes first: attaching to the host below computes the offset from the position
  // and orientation already in place.
  if (!object::serialize_prop_block(block, true)) return false;
  if (const char* type_name = prop_block_get_text(pk_effect_type, block)) {
    const effect_info* named = effect_info_from_index(effect_find_index(type_name));
    if (!named) {
      msg_set("object_effect: no effect \"%s\"", type_name);
      return false;
    }
    row = named;
    visual = named->visual;
    sound = named->sound;
    sound_alr = named->sound_alr;
    vfx_kill_particles = (named->flags & EFFECT_FLAG_VFX_KILL_PARTICLES) != 0;
    kill_fade_time = named->kill_fade_time;
    kill_sound_when_done = (named->flags & EFFECT_FLAG_KILL_SOUND_WHEN_DONE) != 0;
    sound_follows_effect = (named->flags & EFFECT_FLAG_SOUND_FOLLOWS_EFFECT) != 0;
  } else {
    const effect_sound_hooks& audio = effect_sound_hooks_get();
    if (const char* name = prop_block_get_text(pk_visual, block))
      visual = vfx_find_index(name);
    else
      prop_block_get_value(pk_visual_handle.hash, block, &visual, sizeof visual);
    if (const char* name = prop_block_get_text(pk_sound, block))
      sound = audio.foley_id(name);
    else
      prop_block_get_value(pk_sound_handle.hash, block, &sound, sizeof sound);
    if (const char* name = prop_block_get_text(pk_sound_alr, block))
      sound_alr = audio.alr_id(name);
    else
      prop_block_get_value(pk_sound_alr_handle.hash, block, &sound_alr, sizeof sound_alr);
  }
  // An index outside the table counts as no visual, so the next check can reject an effect that
  // has no sound either.
  if (!vfx_info_from_index(visual)) visual = -1;
  if (visual < 0 && sound < 0 && sound_alr < 0) {
    msg_set("object_effect: neither a visual nor a sound");
    return false;
  }
  uint8_t byte = 0;
  if (prop_block_get_value(pk_looping.hash, block, &byte, 1)) looping = byte != 0;
  object_handle host = OBJECT_HANDLE_NONE;
  int32_t tag = -1;
  prop_block_get_value(pk_host_tag.hash, block, &tag, sizeof tag);
  // A host that no longer exists is skipped without an error, and the effect stays at its own
  // position.
  if (prop_block_get_value(pk_host_handle.hash, block, &host, sizeof host) && object_from_handle(host))
    object_effect_attach(this, host, tag);
  prop_block_get_value(pk_source_handle.hash, block, &source, sizeof source);
  if (vfx_info* v = vfx_info_from_index(visual); v && v->file_name[0]) {
    // The template must be resident: its container loaded and the template indexed.
    if (!effect_template_find(v->file_name)) {
      msg_set("object_effect: the template \"%s\" of \"%s\" is not loaded", v->file_name, v->name);
      return false;
    }
    container = v->container;
  }
  prop_block_get_value(pk_volume.hash, block, &volume, sizeof volume);
  if (prop_block_get_value(pk_attached_to_camera.hash, block, &byte, 1)) attached_to_camera = byte != 0;
  if (prop_block_get_value(pk_attached_to_camera_orient.hash, block, &byte, 1)) attached_to_camera_orient = byte != 0;
  get_world_bbox(&effect_box.min, &effect_box.max);
  world_box = effect_box;
  swept_box = effect_box;
  return true;
}

// Even a stop at level 0, which merely ends the looping, takes the effect out of the save.
int object_effect::get_save_kind() { return stop_level == -1 ? SAVE_KIND_KEEP : SAVE_KIND_NONE; }

bool object_effect::stream_in_out(bool in) {
  if (in) {
    // Streaming in twice does nothing the second time, so sounds and instance are not started
    // again.
    if (state == 0) stream_in(this);
    return true;
  }
  // An object flagged for removal is left to the base class; others are stripped down and kept for
  // a later return.
  if (has_flag_a(OBJECT_A_REMOVE_ON_STREAM_OUT)) return object::stream_in_out(false);
  stream_out(this);
  return true;
}

void object_effect::on_destroy() {
  // The category is left alone here and is uncounted in release(), when the object goes back to
  // its pool.
  instance_drop(this);
  sounds_release(this, false);
  overrides_release(this);
  blur_give_up(this);
  object::on_destroy();
}

void object_effect::update_render() {
  if (!instance || state != 1) return;
  // An effect bound to an orbital is placed anew at each render preparation, relative to the
  // camera, overriding the position from the update.
  if (sky_element >= 0) {
    tod_orbital_render sky;
    if (tod_orbital_params(sky_element, &sky)) {
      const vector3 offset = sky.direction * SKY_ELEMENT_DISTANCE;
      position = camera_world_position() + offset;
      instance->position = position;
      // A direction.y of 0.01 gives 0.01 / 0.02 = 0.5; from 0.02 up the effect is fully opaque,
      // and at 0 or below it is invisible.
      instance->fade = std::clamp(sky.direction.y / SKY_OPACITY_HEIGHT, 0.0f, 1.0f);
      const tod_orbital* orbital = tod_orbital_get(sky_element);
      if (orbital && strcasecmp(orbital->name, "sun") == 0) g_sun_offset = offset;
    }
  }
  // Applied again because other effects may have written the same game variables since this one's
  // update.
  overrides_apply(this);
  instance->visible = visible;
  instance->sphere_centre = (swept_box.min + swept_box.max) * 0.5f;
  instance->sphere_radius = vector3_length(swept_box.max - swept_box.min) * 0.5f;
  if (g_blur_owner == handle) radial_blur_move(position);
  effect_instance_prepare_render(instance);
  if (render_hook) render_hook(hook_user);
}

void object_effect::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED && stop_when_host_destroyed) object_effect_stop(this, 1);
}

void object_effect::release() {
  instance_drop(this);
  sounds_release(this, false);
  overrides_release(this);
  category_move(this, 0);
  blur_give_up(this);
  effect_pool().give_back(this);
}

// ---- creation ----

bool object_effect_class_register() {
  // The static makes the registration run once; later calls return the first result. It also sets
  // g_class_id, which effect_create passes on, so it has to run before the first effect is
  // created.
  static const bool registered = object_type_registry_register(
      &g_class_id, OBJECT_EFFECT_CLASS_NAME, effect_alloc,
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_EFFECT_TYPE;
        *subtype = OBJECT_SUBTYPE_NONE;
      },
      [] { return static_cast<int>(SPATIAL_DYNAMIC); }, [] { return OBJECT_EFFECT_CLASS_NAME; },
      object_class_pool<object_effect, OBJECT_EFFECTS_MAX>::BYTES, OBJECT_EFFECTS_MAX);
  return registered;
}

// Creates an effect from a table row and returns its handle, or OBJECT_HANDLE_NONE when it is
// refused or fails. An effect that is culled and has no sound is refused without taking an object.
object_handle effect_create(const effect_info* row, const vector3& position, const matrix33& orientation, bool looping,
                            object_handle host, int host_tag, object_handle source, float volume,
                            bool attached_to_camera, int category) {
  if (!row || g_dedicated()) return OBJECT_HANDLE_NONE;
  const int visual = creation_visual(row, position);
  if (visual < 0 && row->sound < 0) return OBJECT_HANDLE_NONE;
  // A share of the renderables is kept back: a visual effect is refused while fewer than the
  // reserve are free, whereas an effect with only a sound needs none.
  if (visual >= 0 && g_renderables() < EFFECT_RENDERABLES_RESERVE) return OBJECT_HANDLE_NONE;
  prop_block block;
  if (!creation_block(&block, row, visual, position, orientation, looping, host, host_tag, source, volume,
                      attached_to_camera))
    return OBJECT_HANDLE_NONE;
  object* made = object_create(&world_main(), g_class_id, &block, nullptr, OBJECT_HANDLE_NONE);
  object_effect* e = object_effect_from_object(made);
  if (!e) return OBJECT_HANDLE_NONE;
  // The block carries handles rather than the row's name, so serialize_prop_block could not take
  // these settings from the row; they are copied here.
  e->kill_sound_when_done = (row->flags & EFFECT_FLAG_KILL_SOUND_WHEN_DONE) != 0;
  e->sound_follows_effect = (row->flags & EFFECT_FLAG_SOUND_FOLLOWS_EFFECT) != 0;
  e->vfx_kill_particles = (row->flags & EFFECT_FLAG_VFX_KILL_PARTICLES) != 0;
  e->stop_when_host_destroyed = (row->flags & EFFECT_FLAG_STOP_WHEN_HOST_DESTROYED) != 0;
  e->kill_fade_time = row->kill_fade_time;
  e->row = row;
  category_move(e, category);
  return e->handle;
}

object_handle effect_create_by_index(int row, const vector3& position, const matrix33& orientation, bool looping,
                                     object_handle host, int host_tag, object_handle source, float volume,
                                     bool attached_to_camera, int category) {
  const effect_info* info = effect_info_from_index(row);
  if (!info) return OBJECT_HANDLE_NONE;
  return effect_create(info, position, orientation, looping, host, host_tag, source, volume, attached_to_camera,
                       category);
}

object_handle effect_create_on_object(object_handle host, const effect_info* row, int host_tag, bool looping,
                                      object_handle source, float volume) {
  object* obj = object_from_handle(host);
  if (!obj || !row) return OBJECT_HANDLE_NONE;
  vector3 at = obj->position;
  matrix33 frame = obj->orientation;
  // The tag's transform replaces the host's own, so the effect starts on the tag and is culled by
  // that position.
  if (host_tag != -1) obj->get_tag_transform(host_tag, &at, &frame, nullptr, nullptr);
  return effect_create(row, at, frame, looping, host, host_tag, source, volume, false, 0);
}

object_handle effect_create_on_object_by_index(object_handle host, int row, int host_tag, bool looping,
                                               object_handle source, float volume) {
  return effect_create_on_object(host, effect_info_from_index(row), host_tag, looping, source, volume);
}

object_handle effect_create_on_mover_piece(int row, object_handle mover, int piece, bool looping,
                                           const vector3* position, const matrix33* orientation) {
  object* obj = object_from_handle(mover);
  // The subtype is checked along with the type because the cast to zvk_mover below relies on both.
  if (!obj || obj->type != OBJECT_TYPE_MOVER || obj->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) {
    msg_set("effect on a piece: %08x is not a building mover", mover);
    return OBJECT_HANDLE_NONE;
  }
  const zvk_mover* building = static_cast<const zvk_mover*>(obj);
  const destroyable_base* base = building->shape ? building->shape->base : nullptr;
  if (!base || piece < 0 || static_cast<uint32_t>(piece) >= base->piece_count) {
    msg_set("effect on a piece: the building %08x holds no piece %d", mover, piece);
    return OBJECT_HANDLE_NONE;
  }
  const destroyable_piece& p = base->pieces[piece];
  // A piece without a valid group counts as not rotated within the building.
  const matrix33 group = p.group < base->group_count ? base->groups[p.group].orientation : matrix33{};
  matrix33 frame;
  // The piece's frame is its group's orientation followed by the building's, and its position is
  // rotated by the building before being added. A position or orientation passed in replaces the
  // matching value as it stands, in world space.
  matrix33_multiply(frame, group, obj->orientation);
  const vector3 at = obj->position + vector3_rotated(p.position, obj->orientation);
  // missing: the pieces' names for the "<piece>_parent" attach point (a kind-5 constraint could
  // then tie the effect to its piece); the effect follows the whole building.
  return effect_create_by_index(row, position ? *position : at, orientation ? *orientation : frame, looping, mover, -1,
                                OBJECT_HANDLE_NONE, 1.0f, false, 0);
}

object_effect* object_effect_from_object(object* obj) {
  return object_is_effect(obj) ? static_cast<object_effect*>(obj) : nullptr;
}

object_effect* object_effect_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : object_effect_from_object(object_from_handle(handle));
}

// ---- operations ----

void object_effect_stop(object_effect* e, int level) {
  if (!e || level <= e->stop_level) return;
  e->stop_level = level;
  if (level == 0) {
    e->looping = false;
    return;
  }
  // Before streaming in the level is just remembered; stream_in replays it.
  if (level != 1 || e->state != 1) return;
  // Without an instance there are no particles to wait for, so the object goes at once.
  if (!e->instance) {
    object_destroy(e, &world_main(), false);
    return;
  }
  // With a kill fade the emission stays on while instance_step fades the whole instance out;
  // otherwise emission ends and the particles already alive finish by themselves.
  if (e->vfx_kill_particles)
    e->kill_timer = e->kill_fade_time;
  else
    effect_instance_set_emitting(e->instance, false);
  sounds_release(e, true);
  e->looping = false;
}

void object_effect_stop_soft(object_effect* e) {
  // Unlike a plain stop at level 1, this leaves an effect already at level 0 to finish its round.
  if (e && e->stop_level < 0) object_effect_stop(e, 1);
}

void object_effect_stop_if_host_bound(object_effect* e) {
  if (e && e->stop_when_host_destroyed) object_effect_stop(e, 1);
}

void object_effect_set_param(object_effect* e, int index, float value) {
  if (!e) return;
  overrides_state& s = overrides();
  // Held from the search to the linking, so that two callers cannot take the same free node.
  critical_section_guard hold(&s.lock);
  const int32_t found = override_find(e, index);
  if (found != NO_OVERRIDE) {
    s.nodes[found].value = value;
    return;
  }
  int32_t node = NO_OVERRIDE;
  for (int32_t i = 0; i < EFFECT_PARAM_OVERRIDES_MAX; ++i) {
    if (!s.nodes[i].used) {
      node = i;
      break;
    }
  }
  // When the pool is full the new value is dropped without a message; overrides that already exist
  // can still be changed.
  if (node == NO_OVERRIDE) return;
  param_override& n = s.nodes[node];
  n.used = true;
  n.index = index;
  n.value = value;
  // The slot is looked up once, when the override is made, so applying it each frame needs no
  // search.
  n.slot = effect_param_slot(index);
  ++s.used;
  if (e->first_override == NO_OVERRIDE) {
    n.previous = n.next = node;
    e->first_override = node;
  } else {
    const int32_t first = e->first_override;
    // The first node's previous is the last, so appending needs no walk. Adding node 7 to a ring
    // holding only node 3 makes each of them the other's previous and next.
    const int32_t last = s.nodes[first].previous;
    n.previous = last;
    n.next = first;
    s.nodes[last].next = node;
    s.nodes[first].previous = node;
  }
  ++e->override_count;
}

bool object_effect_param(const object_effect* e, int index, float* value) {
  if (!e) return false;
  const int32_t found = override_find(e, index);
  if (found == NO_OVERRIDE) return false;
  *value = overrides().nodes[found].value;
  return true;
}

void object_effect_set_tint(object_effect* e, const float rgba[4]) {
  if (!e || !rgba || !e->instance) return;
  for (int i = 0; i < 4; ++i) e->instance->tint[i] = rgba[i];
}

void object_effect_attach(object_effect* e, object_handle host_handle, int tag) {
  object* host = object_from_handle(host_handle);
  // An effect cannot be its own host, and a zone is not accepted as one.
  if (!e || !host || host == e || host->type == OBJECT_TYPE_ZONE) return;
  // Attaching to the present host again changes only the tag and the offsets; a new host requires
  // the old link to be undone first.
  if (e->parent_handle != host_handle) {
    if (e->parent_handle != OBJECT_HANDLE_NONE) object_detach_from_parent(e);
    if (!object_attach_child(e, host)) return;
  }
  e->host_tag = tag;
  if (tag == -1) {
    e->host_offset = e->position;
    // Turns the world position, in place, into the host's space, the reverse of what follow_host
    // does with it.
    vector3_to_local(e->host_offset, host->position, host->orientation);
    matrix33 inverse;
    // For a rotation the transpose is the inverse. Storing the effect's orientation times this
    // inverse means that follow_host, multiplying by the host's orientation, gets the original
    // back while the host has not turned.
    matrix33_transpose_to(inverse, host->orientation);
    matrix33_multiply(e->host_orientation, e->orientation, inverse);
  }
  follow_host(e);
}

void object_effect_detach(object_effect* e) {
  if (!e || e->parent_handle == OBJECT_HANDLE_NONE) return;
  object_detach_from_parent(e);
  // Only the link and the tag are dropped; the effect stays at the world position it last had.
  e->host_tag = -1;
}

void object_effect_update(object_effect* e, float dt) {
  if (!e || e->is_being_destroyed() || e->state == 0) return;
  // Starts out hidden: instance_step sets it again, so an effect without an instance stays
  // invisible.
  e->visible = false;
  e->age += dt;
  const vfx_info* v = visual_of(e);
  // A false result here or from instance_step means the object is being destroyed, so the update
  // must stop without touching it further.
  if (!lod_update(e, v)) return;
  if (e->pre_update) e->pre_update(e->hook_user);
  // Comes after the pre-update hook, so parameters the hook sets already count in this update.
  overrides_apply(e);
  place(e);
  sounds_follow(e);
  if (e->instance && !instance_step(e, v, dt)) return;
  // An effect with no visual lasts as long as its sounds. sounds_follow has just cleared an ended
  // sound, and one that never got an instance ends here too.
  if (e->visual < 0 && e->sound >= 0 && e->sound_instance < 0 && e->sound_alr_instance < 0) {
    object_destroy(e, &world_main(), false);
    return;
  }
  if (e->visual < 0 && e->sound < 0 && e->sound_alr_instance < 0) {
    object_destroy(e, &world_main(), false);
    return;
  }
  if (e->post_update) e->post_update(e->hook_user);
  object_mark_moved(e, true);
}

void object_effect_pass(float frame_time) {
  particles_frame();
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_EFFECT_TYPE];
  for (int32_t i = 0; i < list.count; ++i) {
    const uint16_t index = list.items[i];
    // Indices past the present object count are skipped before they are used to reach into the
    // object array.
    if (index >= w.object_count) continue;
    if (object_effect* e = object_effect_from_object(w.objects[index])) object_effect_update(e, frame_time);
  }
}

void object_effect_destroy_all() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_EFFECT_TYPE];
  for (int32_t i = 0; i < list.count; ++i) {
    const uint16_t index = list.items[i];
    if (index >= w.object_count) continue;
    if (object_effect* e = object_effect_from_object(w.objects[index])) object_destroy(e, &w, false);
  }
}

object_handle object_effect_blur_owner() { return g_blur_owner; }

int effect_object_count() { return effect_pool().pool().used_count(); }

int effect_category_count(int category) {
  // Category 0 and numbers outside the range give 0, matching category_move, which does not count
  // them.
  return category > 0 && category < EFFECT_CATEGORIES ? g_category_counts[category] : 0;
}

int effect_param_overrides_used() { return overrides().used; }

void object_effect_set_orbital(object* effect, int orbital) {
  // A negative orbital ends the sky placement; an object that is not an effect is ignored.
  if (object_effect* e = object_effect_from_object(effect)) e->sky_element = orbital;
}

vector3 object_effect_sun_offset() { return g_sun_offset; }

void effect_renderables_counter_set(effect_renderables_fn counter) {
  // Null brings back the particle system's own count, so the pointer is never null when
  // effect_create calls it.
  g_renderables = counter ? counter : renderables_available;
}

void effect_dedicated_host_check_set(effect_dedicated_fn check) { g_dedicated = check ? check : never_dedicated; }
