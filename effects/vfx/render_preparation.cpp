#include "effects/vfx/render_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/quaternion.h"
#include "effects/effect_params.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/particle_simulation.h"
#include "effects/vfx/renderable_filter.h"
#include "effects/vfx/vfx_curves.h"
#include "render/core/rl_query_pool.h"
#include "render/core/rl_renderer.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/particle_group.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particles_instance.h"
#include "render/scene/render_world.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"

// The parameter block, 17 registers (x, y, z, w):
//   0..3  start, middle A, middle B, end colour (alpha times the opacity scale)
//   4, 6  acceleration at birth and death (w: height start, height middle A time)
//   5, 7  their variances (w: height end, height middle B time)
//   8..11 extra A, angular speed / height, size, extra B at start, middle A, middle B, end
//   12    colour middle A and B times, size middle A and B times
//   13    local time, local-space value, drag, drag variance
//   14    angular variances at birth and death, size start and middle A variances
//   15    size middle B and end variances, texture animation rate, render option
//   16    height variances

namespace {

constexpr int32_t SIZE_START_VARIANCE = 9, SIZE_MID_A_VARIANCE = 11, SIZE_MID_A_TIME = 12, SIZE_MID_B_VARIANCE = 14,
                  SIZE_MID_B_TIME = 15, SIZE_END_VARIANCE = 17;
constexpr int32_t HEIGHT_OFFSET = VFX_CURVE_HEIGHT_START - VFX_CURVE_SIZE_START;
constexpr float TRANSLUCENT_BELOW = 1.0f;
constexpr float FACING_LIMIT = 0.9999f;

void set4(float* r, float x, float y, float z, float w) {
  r[0] = x;
  r[1] = y;
  r[2] = z;
  r[3] = w;
}

float at0(const vfx_particle_system_emitter* e, int32_t slot) { return curve_evaluate(e->curves[slot], 0.0f); }

// Size values (times the size scale) and height values (the height curves when separate).
float size_value(const vfx_particle_system_emitter* e, int32_t slot) { return at0(e, slot) * e->size_scale; }
float height_value(const vfx_particle_system_emitter* e, int32_t slot) {
  return e->separate_height ? at0(e, slot + HEIGHT_OFFSET) * e->size_scale : size_value(e, slot);
}
// A size key through its evaluators at time 0: the height one when the height is separate.
using emitter_curve_fn = float (*)(const vfx_particle_system_emitter*, float);
float height_key(const vfx_particle_system_emitter* e, emitter_curve_fn size, emitter_curve_fn height) {
  return e->separate_height ? height(e, 0.0f) : size(e, 0.0f);
}
float height_time(const vfx_particle_system_emitter* e, int32_t slot) {
  return at0(e, e->separate_height ? slot + HEIGHT_OFFSET : slot);
}

bool weighted(const vfx_particle_system_emitter* e) {
  return std::fabs(e->weight_birth) > VFX_WIND_WEIGHT_TOLERANCE ||
         std::fabs(e->weight_death) > VFX_WIND_WEIGHT_TOLERANCE;
}

void colour_register(float* r, const vfx_particle_system_emitter* e, int32_t first) {
  set4(r, e->colour[first], e->colour[first + 1], e->colour[first + 2], e->colour[first + 3] * e->opacity_scale);
}

// ---- the records ----

void fill_parametric(vfx_emitter_instance* ei, uint32_t (*records)[16], int32_t count) {
  int32_t i = 0;
  for (const vfx_particle* p = ei->parametric.head; p != nullptr && i < count; p = p->next, ++i) {
    const float words[14] = {p->position.x, p->position.y, p->position.z, p->rotation,  p->velocity.x,
                             p->velocity.y, p->velocity.z, p->birth,      p->random[0], p->random[1],
                             p->random[2],  p->random[3],  p->lifetime,   0.0f};
    std::memcpy(records[i], words, sizeof(words));
    std::memcpy(&records[i][13], &p->serial, 4);
    records[i][14] = records[i][15] = 0;
  }
}

particle_live live_of(const vfx_simulated_particle* p) {
  particle_live q;
  q.position = p->position;
  q.pv0 = p->rotation;
  q.vector = p->velocity;
  q.birth = p->birth;
  q.lifetime = p->lifetime;
  q.red = p->colour[0];
  q.green = p->colour[1];
  q.blue = p->colour[2];
  q.alpha = p->colour[3];
  q.size = p->size;
  q.pv1 = p->height;
  q.pv2 = p->extra_a;
  q.pv3 = p->extra_b;
  q.second_point = p->birth_position;
  return q;
}

void tail_of(particle_tail_point* out, const vfx_tail_point* t) {
  out->value = t->rotation;
  out->position = t->position;
  out->red = t->colour[0];
  out->green = t->colour[1];
  out->blue = t->colour[2];
  out->alpha = t->colour[3];
  out->values[0] = t->size;
  out->values[1] = t->height;
}

bool fill_simulated(vfx_emitter_instance* ei, particle_system_record* system, int32_t count) {
  int32_t tails = 0;
  int32_t i = 0;
  for (const vfx_particle* p = ei->simulated.head; p != nullptr && i < count; p = p->next, ++i)
    tails += static_cast<const vfx_simulated_particle*>(p)->tail_count;
  particle_live* records = rl_particle_array_alloc(count, system);
  auto* points = tails > 0 ? static_cast<particle_tail_point*>(rl_particle_records_take(
                                 PARTICLE_RECORDS_TAILS, size_t(tails) * sizeof(particle_tail_point)))
                           : nullptr;
  if (records == nullptr || (tails > 0 && points == nullptr)) {
    system->particles = nullptr;
    system->particle_count = 0;
    return false;
  }
  i = 0;
  int32_t used = 0;
  for (const vfx_particle* p = ei->simulated.head; p != nullptr && i < count; p = p->next, ++i) {
    const auto* sp = static_cast<const vfx_simulated_particle*>(p);
    records[i] = live_of(sp);
    records[i].tails = sp->tail_count > 0 ? points + used : nullptr;
    for (const vfx_tail_point* t = sp->tail_head; t != nullptr && used < tails; t = t->next) {
      tail_of(&points[used++], t);
      ++records[i].tail_count;
    }
  }
  system->particles = records;
  system->particle_count = count;
  system->tail_vertex_count = used;
  return true;
}

// The draw record's template and material values from the emitter and its record.
void describe(vfx_emitter_instance* ei, particle_system_record* system) {
  const vfx_particle_system_emitter* e = ei->emitter;
  particle_template& t = ei->draw_template;
  t.render_type = e->render_type;
  t.trail = e->render_type == PARTICLE_TYPE_TRAIL ? 100 : e->tail_length;
  t.flags = 0;
  // Effect particles composite over the scene; render flag bits 1 and 2 choose other blends.
  t.blend = 1;
  system->templ = &t;
  system->live = e->simulated ? 1 : 0;
  system->time = ei->local_time;
  const vfx_effect_template* tp = ei->effect != nullptr ? ei->effect->effect_template : nullptr;
  if (tp == nullptr || ei->record < 0 || size_t(ei->record) >= tp->emitters.size()) return;
  const vfx_emitter_record& r = tp->emitters[size_t(ei->record)];
  system->render_flags = r.render.flags;
  system->render_params[0] = r.render.params[0];
  system->render_params[1] = r.render.params[1];
  std::memcpy(system->colours, r.render.colours, sizeof(system->colours));
  system->blend = r.render.blend;
  system->last = r.render.last;
  system->shader_matrix = e->has_matrix ? e->shader_matrix : nullptr;
  particle_material& m = system->material;
  m = particle_material{};
  m.shader = r.material.shader;
  if (!r.material.textures.empty()) {
    m.bitmap = r.material.textures[0].bitmap;
    m.sampler_slot = r.material.textures[0].sampler_slot;
  }
  auto add = [&m, &r](int16_t entry, bool pixel) {
    if (entry < 0 || size_t(entry) >= r.material.params.size() || m.constant_count >= PARTICLE_MATERIAL_CONSTANTS)
      return;
    particle_material_constant& c = m.constants[m.constant_count++];
    c.reg = r.material.params[size_t(entry)].handle;
    c.pixel = pixel;
    std::memcpy(c.value, r.material.params[size_t(entry)].value, sizeof(c.value));
  };
  for (int16_t entry : r.material.vertex_params) add(entry, false);
  for (int16_t entry : r.material.pixel_params) add(entry, true);
}

// ---- steps of the preparation ----

void prepare_emitter(effect_instance* instance, vfx_emitter_instance* ei) {
  if (ei->emitter == nullptr || ei->emitter->render_type == VFX_RENDER_SPAWNER) return;
  particle_system_record& d = ei->draw;
  if (ei->emitter->local_space) {
    d.rotation = ei->parent_orientation;
    d.translation = ei->parent_position;
  }
  d.has_local = ei->local_transform;
  if (ei->local_transform) d.local = ei->local;
  d.visible = ei->visible && instance->visible;
  d.fade = instance->fade_enabled ? instance->fade : 1.0f;
  std::memcpy(d.colour, instance->tint, sizeof(d.colour));
  describe(ei, &d);
  if (!ei->emitter->simulated) {
    d.parameters = &ei->parameters;
    if (ei->changed) vfx_parameter_block_fill(ei, ei->parameters);
    ei->changed = false;
    ei->parameters[VFX_BLOCK_LOCAL_TIME][0] = ei->local_time;
    ei->parameters[VFX_BLOCK_ANIMATION][2] = ei->texture_anim_rate;
  } else {
    d.parameters = nullptr;
  }
  emitter_instance_fill_render(ei, &d);
}

void prepare_group(effect_instance* instance) {
  const float fade = instance->fade_enabled ? instance->fade : 1.0f;
  instance->translucent = instance->fade_enabled && fade < TRANSLUCENT_BELOW;
  const vector3 centre = (instance->box.min + instance->box.max) * 0.5f;
  const float offset = instance->sort_offset;
  instance->group_position = centre + vector3{offset, offset, offset};
  rl_renderable_particles_instance_group* g = instance->group;
  if (g == nullptr) return;
  g->centre = instance->sphere_centre;
  g->radius = instance->sphere_radius;
  g->fade = fade;
  std::memcpy(g->tint, instance->tint, sizeof(g->tint));
}

// Turns the mesh toward the camera: fully (bit 1) or about its own up axis (bit 2).
void face_camera(vfx_mesh_slot* m, int32_t flags) {
  const vector3 to_camera = vector3_normalized_safe(vfx_camera().position - m->position);
  if ((flags & 0x2) != 0) {
    matrix33_from_forward_up(m->orientation, to_camera, m->orientation.up);
  } else if ((flags & 0x4) != 0 && std::fabs(vector3_dot(to_camera, m->orientation.up)) < FACING_LIMIT) {
    const vector3 up = m->orientation.up;
    matrix33_from_forward_up(m->orientation, to_camera - up * vector3_dot(to_camera, up), up);
  }
}

// The slot's mesh instance follows it: the transform with the scale in its rows, the opacity, and
// in its partition while the effect is visible. While the render thread draws, the partition
// refuses the change; the next frame's preparation tries again.
void place_mesh_instance(const vfx_mesh_slot& m) {
  rl_mesh_instance* drawn = m.instance;
  if (drawn == nullptr) return;
  matrix43 t;
  t.orientation.right = m.orientation.right * m.scale.x;
  t.orientation.up = m.orientation.up * m.scale.y;
  t.orientation.forward = m.orientation.forward * m.scale.z;
  t.position = m.position;
  drawn->set_transform(t);
  drawn->opacity = m.opacity;
  if (drawn->hidden() == m.visible) drawn->set_visible(m.visible);
}

void prepare_meshes(effect_instance* instance, float t) {
  const vfx_effect_template* tp = instance->effect_template;
  for (vfx_mesh_slot* m = instance->meshes.head; m != nullptr; m = m->next) {
    const vfx_mesh_record& r = tp->meshes[size_t(m->record)];
    matrix33 local;
    quaternion_to_matrix33(local, vfx_sampled_quaternion(r.orientation, t));
    m->position = vector3_to_world(vfx_sampled_vector(r.position, t), instance->position, instance->orientation);
    matrix33_multiply(m->orientation, local, instance->orientation);
    // A record without a scale curve keeps its mesh's own size.
    m->scale = r.scale.count > 0 ? vfx_sampled_vector(r.scale, t) : vector3{1.0f, 1.0f, 1.0f};
    face_camera(m, r.flags);
    m->opacity = r.opacity.count > 0 ? vfx_sampled_float(r.opacity, t) : 1.0f;
    if (instance->fade_enabled) m->opacity *= instance->fade;
    m->translucent = m->opacity < TRANSLUCENT_BELOW;
    m->visible = instance->visible;
    place_mesh_instance(*m);
  }
}

void prepare_filters(effect_instance* instance, float dt) {
  const vfx_effect_template* tp = instance->effect_template;
  for (vfx_renderable_filter_instance* f = instance->renderable_filters.head; f != nullptr; f = f->next) {
    if (f->object == OBJECT_HANDLE_NONE && f->mesh != nullptr && !f->spawn_tried) {
      // Made once; a failed spawn is not retried every frame.
      f->spawn_tried = true;
      vfx_spawn_request request;
      request.mesh_record = f->mesh->record;
      request.position = f->mesh->position + f->position_offset;
      request.orientation = f->mesh->orientation;
      request.velocity = f->velocity_offset;
      f->object = vfx_object_hooks_get().spawn_object(request);
    }
    const vfx_mesh_slot* parent = f->follows;
    f->parent_position = parent != nullptr ? parent->position : instance->position;
    f->parent_orientation = parent != nullptr ? parent->orientation : instance->orientation;
    f->effect_time = instance->time;
    f->effect_duration = tp->duration;
    vfx_renderable_filter_update(f, dt);
  }
}

void prepare_coronas(effect_instance* instance, float t) {
  const vfx_effect_template* tp = instance->effect_template;
  for (int32_t i = 0; i < instance->corona_count; ++i) {
    vfx_corona_slot& c = instance->coronas[i];
    const vfx_corona_record& r = tp->coronas[size_t(c.record)];
    matrix33 local;
    quaternion_to_matrix33(local, vfx_sampled_quaternion(r.curves[2], t));
    c.corona.position = vector3_to_world(vfx_sampled_vector(r.curves[1], t), instance->position, instance->orientation);
    matrix33_multiply(c.corona.orientation, local, instance->orientation);
    c.value = float(r.value);
    const vfx_colour colour = vfx_sampled_colour(r.curves[8], t);
    c.corona.colour[0] = colour.r;
    c.corona.colour[1] = colour.g;
    c.corona.colour[2] = colour.b;
    c.corona.colour[3] = colour.a;
    c.corona.size = curve_evaluate(r.curves[3], instance->time);
    c.corona.intensity = curve_evaluate(r.curves[4], instance->time);
    std::memcpy(c.options, r.options, sizeof(c.options));
    c.bitmap = r.material.textures.empty() ? -1 : r.material.textures[0].bitmap;
    if ((instance->flags & EFFECT_INSTANCE_FLAG_KEEP_CORONAS) == 0) c.corona.intensity = 0.0f;
  }
}

// The renderer light takes the slot's values: a point or spot light reaching its radius, the
// cone values its inner and outer angles; moved in its partition.
void light_place(const vfx_light_slot& l) {
  rl_light* light = l.light;
  if (light == nullptr) return;
  light->light_type = l.spot ? RL_LIGHT_SPOT : RL_LIGHT_POINT;
  for (int i = 0; i < 3; ++i) light->colour[i] = l.colour[i];
  light->colour[3] = 1.0f;
  light->near_range = 0.0f;
  light->far_range = l.radius;
  light->inner_angle = l.cone[0];
  light->outer_angle = l.cone[1];
  light->transform.orientation = l.orientation;
  light->set_position(l.position);
  bounding_volume bounds;
  bounds.radius = l.radius;
  bounds.half_extents = {l.radius, l.radius, l.radius};
  light->set_local_bounds(bounds);
  rl_scene_entity_refresh_world_bounds(light);
  rl_scene_entity_moved(light);
}

void prepare_lights(effect_instance* instance, float t) {
  const vfx_effect_template* tp = instance->effect_template;
  for (int32_t i = 0; i < instance->light_count; ++i) {
    vfx_light_slot& l = instance->lights[i];
    const vfx_light_record& r = tp->lights[size_t(l.record)];
    const float intensity = vfx_sampled_float(r.intensity, t);
    if (intensity < VFX_LIGHT_MIN_INTENSITY) {
      if (l.in_partition && l.light != nullptr) rl_scene_detach_light(l.light->scene, l.light);
      l.in_partition = false;
      continue;
    }
    if (!l.in_partition && l.light != nullptr) rl_scene_add_light(rl_scene_default(), l.light);
    l.in_partition = true;
    l.position = instance->position + vector3_rotated(vfx_sampled_vector(r.position, t), instance->orientation);
    l.radius = r.radius;
    for (float& radius : l.radii) radius = r.radius;
    // The light's colour keys are three floats after the time, as the loader checked them.
    const vector3 colour = vfx_sampled_vector(r.colour, t);
    l.colour[0] = colour.x * intensity;
    l.colour[1] = colour.y * intensity;
    l.colour[2] = colour.z * intensity;
    l.spot = r.type != 1;
    if (l.spot) {
      const vector3 direction = vfx_sampled_vector(r.direction, t);
      if (vector3_length(direction) > 0.0f) matrix33_from_forward(l.orientation, direction);
      l.cone[0] = r.cone[0];
      l.cone[1] = r.cone[1];
    } else {
      l.orientation = matrix33();
    }
    light_place(l);
  }
}

}  // namespace

void vfx_parameter_block_fill(const vfx_emitter_instance* ei, particle_parameter_block& b) {
  const vfx_particle_system_emitter* e = ei->emitter;
  if (e == nullptr) return;
  colour_register(b[0], e, VFX_COLOUR_START);
  colour_register(b[1], e, VFX_COLOUR_MID_A);
  colour_register(b[2], e, VFX_COLOUR_MID_B);
  colour_register(b[3], e, VFX_COLOUR_END);
  vector3 birth = e->acceleration_birth, death = e->acceleration_death;
  const vfx_filter_instance* wind = vfx_world_wind();
  if (weighted(e) && wind != nullptr) {
    vector3 direction = vector3_normalized_safe(wind->orientation.forward);
    direction = vector3_random_in_cone(direction, 1.0f - wind->parameter2, 1.0f);
    birth = birth + direction * (wind->parameter1 * e->weight_birth * e->weight_scale);
    death = death + direction * (wind->parameter1 * e->weight_death * e->weight_scale);
  }
  set4(b[4], birth.x, birth.y, birth.z, height_key(e, emitter_size_start_x, emitter_size_start_y));
  const vector3& vb = e->acceleration_variance_birth;
  const vector3& vd = e->acceleration_variance_death;
  set4(b[5], vb.x, vb.y, vb.z, height_key(e, emitter_size_end_x, emitter_size_end_y));
  set4(b[6], death.x, death.y, death.z, height_time(e, SIZE_MID_A_TIME));
  set4(b[7], vd.x, vd.y, vd.z, height_time(e, SIZE_MID_B_TIME));
  const float* a = e->colour + VFX_COLOUR_EXTRA_A;  // start, variance, end, variance, A, var, B, var
  const float* x = e->extra_b;
  set4(b[8], a[0], emitter_angular_speed_start(e, 0.0f), emitter_size_start_x(e, 0.0f), x[0]);
  set4(b[9], a[4], height_key(e, emitter_size_a_x, emitter_size_a_y), emitter_size_a_x(e, 0.0f), x[4]);
  set4(b[10], a[6], height_key(e, emitter_size_b_x, emitter_size_b_y), emitter_size_b_x(e, 0.0f), x[6]);
  set4(b[11], a[2], emitter_angular_speed_end(e, 0.0f), emitter_size_end_x(e, 0.0f), x[2]);
  set4(b[12], e->colour[VFX_COLOUR_MID_A_TIME], e->colour[VFX_COLOUR_MID_B_TIME], at0(e, SIZE_MID_A_TIME),
       at0(e, SIZE_MID_B_TIME));
  set4(b[13], ei->local_time, e->local_space ? VFX_BLOCK_LOCAL_SPACE : 0.0f, e->drag, e->drag_variance);
  set4(b[14], e->angular_variance_birth, e->angular_variance_death, size_value(e, SIZE_START_VARIANCE),
       size_value(e, SIZE_MID_A_VARIANCE));
  set4(b[15], size_value(e, SIZE_MID_B_VARIANCE), size_value(e, SIZE_END_VARIANCE), ei->texture_anim_rate,
       e->render_option != 0 ? 1.0f : 0.0f);
  set4(b[16], height_value(e, SIZE_START_VARIANCE), height_value(e, SIZE_MID_A_VARIANCE),
       height_value(e, SIZE_MID_B_VARIANCE), height_value(e, SIZE_END_VARIANCE));
}

bool emitter_instance_fill_render(vfx_emitter_instance* ei, particle_system_record* system) {
  if (ei == nullptr || ei->emitter == nullptr || system == nullptr) return false;
  system->particle_count = 0;
  system->prebuilt_count = 0;
  system->particles = nullptr;
  system->prebuilt = nullptr;
  system->tail_vertex_count = 0;
  const bool simulated = ei->emitter->simulated;
  int32_t count = simulated ? ei->simulated.count : ei->parametric.count;
  if (ei->emitter->render_type == VFX_RENDER_RIBBON) --count;
  if (count <= 0) return true;
  if (simulated) return fill_simulated(ei, system, count);
  auto* records = static_cast<uint32_t(*)[16]>(
      rl_particle_records_take(PARTICLE_RECORDS_PARAMETRIC, size_t(count) * PARTICLE_PARAMETRIC_RECORD_BYTES));
  if (records == nullptr) return false;
  fill_parametric(ei, records, count);
  system->prebuilt = records;
  system->prebuilt_count = count;
  return true;
}

namespace {

struct render_snapshot {
  particle_system_record record;
  particle_template templ;
  particle_parameter_block block;
};
render_snapshot g_snapshots[VFX_RENDER_SNAPSHOTS];
int32_t g_snapshot_count = 0;
int32_t g_culled_count = 0;

// A corona's draw record across hand-offs, keyed by its effect's record, life and corona slot.
struct corona_record {
  const effect_instance* owner = nullptr;
  uint32_t life = 0;
  int32_t slot = -1;
  bool filed = false;
  particle_corona corona;
};
corona_record g_coronas[VFX_RENDER_CORONAS];
int32_t g_corona_count = 0;

corona_record* corona_record_of(const effect_instance* instance, int32_t slot) {
  for (corona_record& r : g_coronas)
    if (r.owner == instance && r.life == instance->life && r.slot == slot) return &r;
  return nullptr;
}

// The record the corona kept, or a free one with no queries and nothing seen yet.
corona_record* corona_record_take(const effect_instance* instance, int32_t slot) {
  if (corona_record* kept = corona_record_of(instance, slot)) return kept;
  for (corona_record& r : g_coronas) {
    if (r.owner != nullptr) continue;
    r = corona_record{};
    r.owner = instance;
    r.life = instance->life;
    r.slot = slot;
    return &r;
  }
  return nullptr;
}

// The effect's coronas into its render group's corona list: this frame's placement, colour, size
// and intensity over the record's queries and visibility.
void file_coronas(rl_renderable_particles_instance_group* group, const effect_instance* instance) {
  for (int32_t i = 0; i < instance->corona_count; ++i) {
    corona_record* r = corona_record_take(instance, i);
    if (r == nullptr) return;
    const particle_corona& now = instance->coronas[i].corona;
    particle_corona& c = r->corona;
    c.position = now.position;
    c.orientation = now.orientation;
    std::memcpy(c.colour, now.colour, sizeof(c.colour));
    c.size = now.size;
    c.intensity = now.intensity;
    if (!rl_particles_group_file_corona(group, &c)) return;
    r->filed = true;
    ++g_corona_count;
  }
}

// Records left unfiled give their queries back and become free.
void coronas_forget_unfiled() {
  rl_renderer* renderer = rl_renderer::instance();
  for (corona_record& r : g_coronas) {
    if (r.owner == nullptr || r.filed) continue;
    for (rl_query_handle& q : r.corona.queries)
      if (q.index >= 0 && renderer != nullptr) rl_query_free(renderer, q);
    r = corona_record{};
  }
}

// The effect's render group is in view: its bounding sphere is not wholly outside the main
// camera's frustum. An effect without a group is tested with its own sphere.
bool in_view(const effect_instance* instance) {
  const rl_renderable_particles_instance_group* g = instance->group;
  return g != nullptr ? camera_sphere_visible(g->centre, g->radius)
                      : camera_sphere_visible(instance->sphere_centre, instance->sphere_radius);
}

}  // namespace

namespace {

// A copy of the member's draw record that the render thread files (null: nothing to draw, or
// no copy left this frame).
particle_system_record* snapshot_of(rl_renderable_particles_instance* renderable, void*) {
  const particle_system_record* d = renderable->owner;
  if (d == nullptr || !d->visible || (d->particle_count <= 0 && d->prebuilt_count <= 0)) return nullptr;
  if (g_snapshot_count >= VFX_RENDER_SNAPSHOTS) return nullptr;
  render_snapshot& s = g_snapshots[g_snapshot_count++];
  s.record = *d;
  if (d->templ != nullptr) {
    s.templ = *d->templ;
    s.record.templ = &s.templ;
  }
  if (d->parameters != nullptr) {
    std::memcpy(s.block, *d->parameters, sizeof(s.block));
    s.record.parameters = &s.block;
  }
  return &s.record;
}

particle_system_record* nothing_to_draw(rl_renderable_particles_instance*, void*) { return nullptr; }

// Every effect's render group is placed in the scene with its bounding sphere (hidden with the
// effect) and publishes what the scene renderer files when it finds the group visible: for an
// effect in the main camera's view its coronas and copies of its draw records, for one outside it
// nothing. An effect without a group draws nothing.
void file_effects() {
  for (int32_t i = 0; i < effect_instances_used(); ++i) {
    const effect_instance* instance = effect_instance_at(i);
    rl_renderable_particles_instance_group* group = instance != nullptr ? instance->group : nullptr;
    if (group == nullptr) continue;
    rl_particles_group_place(group, instance->sphere_centre, instance->sphere_radius, instance->visible);
    if (!instance->visible || !in_view(instance)) {
      if (instance->visible) ++g_culled_count;
      rl_particles_group_publish(group, nothing_to_draw);
      continue;
    }
    rl_particles_group_publish(group, snapshot_of);
    file_coronas(group, instance);
  }
}

}  // namespace

void vfx_render_handoff() {
  g_snapshot_count = 0;
  g_culled_count = 0;
  g_corona_count = 0;
  for (corona_record& r : g_coronas) r.filed = false;
  if (rl_particle_renderer* pr = rl_particle_renderer::get()) rl_particle_renderer_clear_lists(pr);
  file_effects();
  coronas_forget_unfiled();
}

int32_t vfx_render_snapshots() { return g_snapshot_count; }
int32_t vfx_render_culled() { return g_culled_count; }
int32_t vfx_render_coronas() { return g_corona_count; }

const particle_corona* vfx_render_corona_of(const effect_instance* instance, int32_t slot) {
  const corona_record* r = instance != nullptr ? corona_record_of(instance, slot) : nullptr;
  return r != nullptr && r->filed ? &r->corona : nullptr;
}

void effect_instance_prepare_render(effect_instance* instance) {
  const vfx_effect_template* tp = instance != nullptr ? instance->effect_template : nullptr;
  if (tp == nullptr) return;
  effect_instance_apply_expressions(instance);
  const float t = tp->duration > 0.0f ? std::clamp(instance->time / tp->duration, 0.0f, 1.0f) : 0.0f;
  prepare_lights(instance, t);
  prepare_group(instance);
  for (vfx_emitter_instance* ei = instance->emitters.head; ei != nullptr; ei = ei->next) prepare_emitter(instance, ei);
  prepare_meshes(instance, t);
  prepare_filters(instance, instance->last_step);
  prepare_coronas(instance, t);
}
