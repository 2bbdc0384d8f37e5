/*
 * Reads an "obj_light" block into radians, a light box and flags, then mirrors those values into a
 * renderer light that the object owns. Loading runs in a fixed order: read_fields fills the
 * object, make_light copies it to the renderer, and clamp_world_box sets the world box. After that
 * the update functions compare the game clock with light_flags and move the renderer light in or
 * out of the scene through set_hidden. The renderer light may be null when none was free, so the
 * code that uses it later checks first. Both detach_all and on_destroy give it back.
 */
#include "world/level_objects/placed_light.h"

#include <algorithm>
#include <cstring>

#include "app/calendar.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/resources/light.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"
#include "world/level_objects/level_object_frame.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/zone_grid.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"obj_light", PLACED_LIGHT_TYPE, PLACED_LIGHT_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<obj_light, PLACED_LIGHT_CAPACITY> g_pool("obj_light");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// Angles are kept in radians and stored in degrees. The inverse is derived from this same rounded
// constant, so a load followed by a save returns the original degrees to within float rounding.
constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr float RADIANS_TO_DEGREES = 1.0f / DEGREES_TO_RADIANS;
constexpr float OBJECT_HALF_BOX = 0.5f;

int g_scene_changes = 0;

struct flag_name {
  const char* name;
  uint32_t bit;
};
constexpr flag_name FLAG_NAMES[] = {{"daytime", PLACED_LIGHT_DAYTIME},
                                    {"nighttime", PLACED_LIGHT_NIGHTTIME},
                                    {"use_clipping", PLACED_LIGHT_USE_CLIPPING}};

// "light_flags": names separated by blanks, any case; unknown names are ignored. False when the
// property is missing (the default stays).
bool read_flags(const prop_block* block, uint32_t* out) {
  char text[PROP_FLAGS_TEXT_MAX] = "";
  if (!level_object_read_string(block, pk_light_flags, text, sizeof text)) return false;
  uint32_t flags = 0;
  // Each word is cut out in place by writing a terminator at its end, and the overwritten
  // character is put back so the scan can go on from there. Trailing blanks produce one last empty
  // word, which the test on *word keeps from being compared.
  for (char* word = text; *word;) {
    while (*word == ' ' || *word == '\t') ++word;
    char* end = word;
    while (*end && *end != ' ' && *end != '\t') ++end;
    const char kept = *end;
    *end = '\0';
    for (const flag_name& f : FLAG_NAMES)
      if (*word && level_object_same_name(f.name, word)) flags |= f.bit;
    *end = kept;
    word = end;
  }
  *out = flags;
  return true;
}

// The property may be a number or a name. A number is returned as it stands, so 1 stays 1 and
// is_spot has to accept it; a name other than "spot" gives an omni light.
int32_t read_type(const prop_block* block) {
  int32_t type = PLACED_LIGHT_OMNI;
  if (level_object_read_i32(block, pk_light_type, &type)) return type;
  char name[16] = "";
  if (level_object_read_string(block, pk_light_type, name, sizeof name) && level_object_same_name(name, "spot"))
    return PLACED_LIGHT_SPOT;
  return PLACED_LIGHT_OMNI;
}

bool is_spot(int32_t type) { return type == 1 || type == PLACED_LIGHT_SPOT; }

// Steps 1, 2, 4 and 5 of the reading: everything but the renderer light. False when refused.
bool read_fields(obj_light* l, const prop_block* block) {
  l->atten_start = 0.0f;
  l->atten_end = 0.0f;
  level_object_read_float(block, pk_atten_start, &l->atten_start);
  // An explicit end wins over a range. Without one, a start of 2 and a range of 6 give an end of
  // 8; with neither, the end equals the start.
  if (!level_object_read_float(block, pk_atten_end, &l->atten_end)) {
    float range = 0.0f;
    level_object_read_float(block, pk_atten_range, &range);
    l->atten_end = l->atten_start + range;
  }
  // The limit itself is accepted: 100 passes and 100.5 refuses the light. The return comes before
  // the colour, angles and box are touched, so a refused object is only partly filled.
  if (l->atten_end > PLACED_LIGHT_ATTEN_END_MAX) {
    msg_set("light 0x%08x: attenuation end %g is above %g", l->handle, static_cast<double>(l->atten_end),
            static_cast<double>(PLACED_LIGHT_ATTEN_END_MAX));
    return false;
  }
  l->light_type = read_type(block);
  l->color = {};
  level_object_read_vector(block, pk_clr_orig, &l->color);
  l->saved_color = l->color;
  float hotspot = 0.0f, falloff = 0.0f;
  level_object_read_float(block, pk_hotspot_size, &hotspot);
  level_object_read_float(block, pk_hotspot_falloff_size, &falloff);
  // The block gives the falloff as a width outside the hotspot, while the object keeps the full
  // outer angle. A hotspot of 30 and a falloff size of 15 become about 0.524 and 0.785 radians,
  // that is 30 and 45 degrees.
  l->hotspot = hotspot * DEGREES_TO_RADIANS;
  l->falloff = l->hotspot + falloff * DEGREES_TO_RADIANS;
  // The default has to be set before the read, which leaves it alone when the property is missing.
  // A property that is present replaces it completely: "nighttime" alone drops the daytime bit.
  l->light_flags = PLACED_LIGHT_DAYTIME | PLACED_LIGHT_NIGHTTIME;
  read_flags(block, &l->light_flags);
  l->fvec = -l->orientation.up;
  // A spot gets a cube centred halfway along its axis, an omni one centred on itself. With an end
  // of 10 and fvec (0, -1, 0), h is 5, the centre is (0, -5, 0) and the box runs from (-5, -10,
  // -5) to (5, 0, 5).
  if (is_spot(l->light_type)) {
    const float h = l->atten_end * 0.5f;
    const vector3 centre = l->fvec * h;
    l->light_box_min = centre - vector3{h, h, h};
    l->light_box_max = centre + vector3{h, h, h};
  } else {
    const float e = l->atten_end;
    l->light_box_min = {-e, -e, -e};
    l->light_box_max = {e, e, e};
  }
  vector3 clip_min, clip_max;
  // The corners are read into temporaries and copied only when both are there, so a block with
  // just one corner keeps the box computed from the attenuation.
  if ((l->light_flags & PLACED_LIGHT_USE_CLIPPING) && level_object_read_vector(block, pk_min_clip, &clip_min) &&
      level_object_read_vector(block, pk_max_clip, &clip_max)) {
    l->light_box_min = clip_min;
    l->light_box_max = clip_max;
  }
  char clip[64] = "";
  // Zero stands for no clip mesh, so the hash is cleared first; a missing name, an empty one and
  // "NONE" all leave it at that.
  l->clip_mesh_hash = 0;
  if (level_object_read_string(block, pk_clip_mesh, clip, sizeof clip) && clip[0] &&
      !level_object_same_name(clip, "NONE"))
    l->clip_mesh_hash = name_crc(clip, 0);
  return true;
}

// Step 3 and 6: the renderer light at the object's transform with the values read. The renderer
// takes a spot's axis from the forward row: the light's forward is `fvec`.
void make_light(obj_light* l) {
  l->light = rl_light::create();
  l->hidden = false;
  // Running out of renderer lights does not fail the load. The object stays in the world with a
  // null light, and set_hidden and release_light then do nothing for it.
  if (!l->light) {
    debug_printf("light 0x%08x: the renderer's lights are all in use; it stays dark\n", l->handle);
    return;
  }
  rl_light* r = l->light;
  r->light_type = is_spot(l->light_type) ? RL_LIGHT_SPOT : RL_LIGHT_POINT;
  r->colour[0] = l->color.x;
  r->colour[1] = l->color.y;
  r->colour[2] = l->color.z;
  r->colour[3] = 1.0f;  // intensity
  r->near_range = l->atten_start;
  r->far_range = l->atten_end;
  r->inner_angle = l->hotspot;
  r->outer_angle = l->falloff;
  // Forward moves into the up row because the forward row is taken by fvec, the negated up. The
  // rows stay perpendicular and the handedness is kept: where right x up = forward, right x
  // forward = -up.
  matrix33 axes;
  axes.right = l->orientation.right;
  axes.up = l->orientation.forward;
  axes.forward = l->fvec;
  r->transform.orientation = axes;
  r->set_position(l->position);
  bounding_volume bounds;
  bbox_to_bounding_volume(l->light_box_min, l->light_box_max, bounds);
  r->set_local_bounds(bounds);
  // The world bounds are refreshed only after the transform, position and local bounds are set,
  // since they depend on all of these.
  rl_scene_entity_refresh_world_bounds(r);
  rl_scene_entity_moved(r);
}

// Step 7: the object's box kept inside the world's limits.
void clamp_world_box(obj_light* l) {
  bbox limits;
  zone_grid_box(&limits);
  // Each axis is clamped separately. With a limit of 100 on x, a light at 99.8 gets a box from
  // 99.3 to 100, and one at 105 gets a box flattened to 100.
  auto clamp = [&limits](const vector3& v) {
    return vector3{std::clamp(v.x, limits.min.x, limits.max.x), std::clamp(v.y, limits.min.y, limits.max.y),
                   std::clamp(v.z, limits.min.z, limits.max.z)};
  };
  const vector3 half{OBJECT_HALF_BOX, OBJECT_HALF_BOX, OBJECT_HALF_BOX};
  l->world_box.min = clamp(l->position - half);
  l->world_box.max = clamp(l->position + half);
}

void set_hidden(obj_light* l, bool hide) {
  // The early return keeps the scene calls and the counter to real changes. As make_light starts
  // with hidden false, a first update that wants the light shown makes no scene call.
  if (!l->light || l->hidden == hide) return;
  l->hidden = hide;
  ++g_scene_changes;
  if (hide)
    rl_scene_detach_light(l->light->scene, l->light);
  else
    rl_scene_add_light(rl_scene_default(), l->light);
}

}  // namespace

void obj_light::release() { g_pool.release(this); }

obj_light* placed_light_from_object(object* o) { return level_object_cast(o, g_pool, PLACED_LIGHT_TYPE); }
obj_light* placed_light_from_handle(object_handle handle) {
  return placed_light_from_object(object_from_handle(handle));
}

bool obj_light::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    // Undoes the conversion in read_fields: the hotspot is subtracted from the outer angle again,
    // so 45 and 30 degrees are written as a falloff size of 15.
    const float hotspot_degrees = hotspot * RADIANS_TO_DEGREES;
    const float falloff_degrees = (falloff - hotspot) * RADIANS_TO_DEGREES;
    return level_object_write_i32(block, pk_light_type, light_type) &&
           level_object_write_vector(block, pk_clr_orig, color) &&
           level_object_write_float(block, pk_atten_start, atten_start) &&
           level_object_write_float(block, pk_atten_end, atten_end) &&
           level_object_write_float(block, pk_hotspot_size, hotspot_degrees) &&
           level_object_write_float(block, pk_hotspot_falloff_size, falloff_degrees) &&
           level_object_write_vector(block, pk_fvec, fvec);
  }
  if (!read_fields(this, block)) return false;
  make_light(this);
  clamp_world_box(this);
  return true;
}

void obj_light::get_local_bbox(vector3* min, vector3* max) {
  *min = {-OBJECT_HALF_BOX, -OBJECT_HALF_BOX, -OBJECT_HALF_BOX};
  *max = {OBJECT_HALF_BOX, OBJECT_HALF_BOX, OBJECT_HALF_BOX};
}

void obj_light::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min = *min + position;
  *max = *max + position;
}

// missing: the light's clip mesh (a piece of the parent building's chunk drawn as the light's clip
// volume); the renderer's lights take none, and the hash is kept.
bool obj_light::stream_in_out(bool in) {
  if (!in) clip_mesh_instance = nullptr;
  return object::stream_in_out(in);
}

namespace {

// Clearing the pointer makes a second call harmless, which matters because an object can go
// through detach_all and then on_destroy.
void release_light(obj_light* l) {
  if (!l->light) return;
  l->light->release();
  l->light = nullptr;
}

}  // namespace

void obj_light::detach_all() {
  object::detach_all();
  release_light(this);
}

// A light destroyed without being detached gives its renderer light back too.
void obj_light::on_destroy() {
  object::on_destroy();
  release_light(this);
}

bool placed_light_should_show(uint32_t flags, int hour, bool night) {
  // Shifts the clock so that 06:00 becomes 0 and the day is simply 0 to 11: 17 gives 11, 18 gives
  // 12. The second modulo handles the hours before six, as 5 gives -1 and then 23.
  const int from_six = ((hour - 6) % 24 + 24) % 24;
  if (from_six < 12 && (flags & PLACED_LIGHT_DAYTIME)) return true;
  // Night is the caller's answer and is not derived from the hour, so at 20:00 with night false
  // even a light with both flags is hidden.
  return night && (flags & PLACED_LIGHT_NIGHTTIME);
}

void placed_light_update(obj_light* light) {
  if (!light) return;
  set_hidden(light, !placed_light_should_show(light->light_flags, clock_hour, clock_is_night()));
}

void placed_lights_update_all() {
  // Pool entries without a handle or already being destroyed are passed over, so their renderer
  // lights are not shown or hidden again.
  for (obj_light* l = g_pool.first(); l; l = g_pool.next(l))
    if (l->handle != OBJECT_HANDLE_NONE && !l->is_being_destroyed()) placed_light_update(l);
}

int placed_light_scene_changes() { return g_scene_changes; }

// Only read_fields runs, so no renderer light is taken. Daytime and nighttime (3), a spot (2) and
// a clip mesh (1) add up to 6. A refused block gives 0, as does an omni light with no flags and no
// mesh.
uint32_t placed_light_block_check(const prop_block* block) {
  static obj_light scratch;
  scratch.handle = OBJECT_HANDLE_NONE;
  if (!read_fields(&scratch, block)) return 0;
  return scratch.light_flags + static_cast<uint32_t>(scratch.light_type) + (scratch.clip_mesh_hash ? 1u : 0u);
}

bool placed_light_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<obj_light, PLACED_LIGHT_CAPACITY>::BYTES);
}
