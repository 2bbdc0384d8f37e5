#pragma once
// Particle effect instances: what the game creates from an effect template, moves (it writes the
// position, orientation, time, fade and tint into the record), advances every frame, stops and
// destroys. An instance owns one emitter instance per emitter record that is not a child (child
// emitters start under the particles of spawner emitters), one filter instance per enabled filter,
// one mesh placement per mesh record and its render group. 512 instance records with a free stack
// and an active list (an instance's place in the list is its index); 1,600 emitter instances.
// Everything runs on the main thread.

#include <cstdint>

#include "base/geometry.h"
#include "base/matrix.h"
#include "effects/vfx/vfx_list.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particle_system.h"

struct vfx_effect_template;
struct vfx_particle;
struct vfx_simulated_particle;
struct vfx_filter_instance;
struct vfx_emitter_instance;
struct effect_instance;
struct vfx_renderable_filter_instance;
class vfx_particle_system_emitter;
class rl_renderable_particles_instance;
class rl_renderable_particles_instance_group;
class rl_light;

constexpr int EFFECT_INSTANCES_MAX = 512;
constexpr int32_t VFX_EMITTER_INSTANCE_POOL = 1600;
constexpr uint32_t VFX_EMITTER_INSTANCE_TAG = 0x5ee95f7b;
constexpr int32_t VFX_EMITTER_FILTERS_MAX = 4;
constexpr int32_t VFX_MESH_SLOT_POOL = 256;

// Where one template mesh of an effect instance stands this frame; emitters and filters that name
// the mesh follow it. A record whose mesh was built is drawn through its own mesh instance (null
// when the record has no mesh or the instances' pool was empty), placed, scaled, faded and shown by
// the render preparation.
class rl_mesh_instance;
struct vfx_mesh_slot {
  vfx_mesh_slot* next = nullptr;
  vfx_mesh_slot* previous = nullptr;
  int32_t record = -1;  // the template's mesh record
  vector3 position;
  matrix33 orientation;
  vector3 scale{1.0f, 1.0f, 1.0f};
  float opacity = 1.0f;
  bool translucent = false;
  bool visible = true;  // in its render partition
  rl_mesh_instance* instance = nullptr;
};

using vfx_emitter_hook = void (*)(vfx_emitter_instance* emitter, void* argument);
// Called with 1 when a simulated particle is born and 0 when it dies.
using vfx_particle_hook = void (*)(vfx_simulated_particle* particle, vfx_emitter_instance* emitter, void* argument,
                                   int born);

// The particles of one emitter of one effect instance.
struct vfx_emitter_instance {
  vfx_emitter_instance* next = nullptr;  // in the effect's emitter ring
  vfx_emitter_instance* previous = nullptr;
  vfx_emitter_instance* child_next = nullptr;  // in a particle's child list or the detached list
  vfx_emitter_instance* child_previous = nullptr;
  uint32_t debug_tag = VFX_EMITTER_INSTANCE_TAG;
  matrix33 world_orientation;  // rows scaled by the emitter's animated scale
  vector3 position;            // current, interpolated spawn and previous emitter positions
  vector3 spawn_position;
  vector3 previous_position;
  vfx_emitter_hook pre_update = nullptr;
  vfx_emitter_hook post_update = nullptr;
  void* hook_argument = nullptr;
  vfx_particle_hook particle_hook = nullptr;
  void* particle_argument = nullptr;
  vfx_particle_system_emitter* emitter = nullptr;
  int32_t record = -1;  // the template's emitter record it was made from
  effect_instance* effect = nullptr;
  bool local_transform = false;  // an orientor filter gave it its frame
  int32_t tail_points = 0;
  float local_time = 0.0f;
  float texture_anim_rate = 0.0f;
  bool visible = true;
  bool changed = true;
  bool emitted_last_frame = false;
  vfx_list<vfx_particle> simulated;  // oldest first; the records are vfx_simulated_particle
  vfx_list<vfx_particle> parametric;
  matrix33 parent_orientation;
  vector3 parent_position;
  const vfx_mesh_slot* mesh = nullptr;
  rl_renderable_particles_instance* renderable = nullptr;  // null for spawners
  int32_t live = 0;
  int32_t budget = 0;
  bool emitting = true;
  float accumulator = 0.0f;  // seconds
  float effect_time = 0.0f;
  bool first_update = true;
  bool rate_valid = false;
  float rate = 0.0f;
  int32_t serial = 0;
  uint32_t updates = 0;
  matrix43 local;  // the orientor's frame
  bool child = false;
  vfx_simulated_particle* parent_particle = nullptr;
  uint16_t sort_id = 0;
  vfx_filter_instance* filters[VFX_EMITTER_FILTERS_MAX] = {};
  int32_t filter_count = 0;
  // What the render preparation hands the renderer: the draw record, its template values and the
  // parametric parameter block (filled whole only while `changed` is set).
  particle_system_record draw;
  particle_template draw_template;
  particle_parameter_block parameters = {};
};

using vfx_emitter_links = vfx_links<vfx_emitter_instance, &vfx_emitter_instance::next, &vfx_emitter_instance::previous>;
using vfx_child_links =
    vfx_links<vfx_emitter_instance, &vfx_emitter_instance::child_next, &vfx_emitter_instance::child_previous>;

constexpr uint32_t EFFECT_INSTANCE_FLAG_GAME = 0x4;          // set by the game when it creates one
constexpr uint32_t EFFECT_INSTANCE_FLAG_KEEP_CORONAS = 0x8;  // keeps the coronas' intensity

// Lights and coronas an instance drives (the first of the template's records).
constexpr int32_t VFX_INSTANCE_LIGHTS = 4;
constexpr int32_t VFX_INSTANCE_CORONAS = 4;
constexpr float VFX_LIGHT_MIN_INTENSITY = 0.001f;

// A light of the effect as its render preparation leaves it: its renderer light (null when the
// lights' pool was empty) is in the scene's light partition while the intensity is at least
// VFX_LIGHT_MIN_INTENSITY, and carries the values below.
struct vfx_light_slot {
  int32_t record = -1;
  rl_light* light = nullptr;
  bool in_partition = false;
  bool spot = false;
  vector3 position;
  matrix33 orientation;
  float radius = 0.0f;
  float radii[4] = {};
  float colour[3] = {};
  float cone[2] = {};
};

// A corona of the effect: its draw record and the values the preparation writes.
struct vfx_corona_slot {
  int32_t record = -1;
  particle_corona corona;
  float value = 0.0f;
  uint8_t options[3] = {};
  int32_t bitmap = -1;
};

struct effect_instance {
  int32_t index = -1;  // in the active list, -1 when not listed
  float time = 0.0f;   // seconds since the start; the caller advances it
  vector3 position;
  matrix33 orientation;
  bool alive = false;  // some emitter instance had live particles after the last update
  int32_t emitter_count = 0;
  int32_t live_particles = 0;
  bool fade_enabled = true;
  float fade = 1.0f;
  bool visible = true;
  const vfx_effect_template* effect_template = nullptr;
  uint32_t flags = 0xffffffffu;
  bbox box;
  vector3 sphere_centre;
  float sphere_radius = 0.0f;
  float tint[4] = {};
  float sort_offset = 0.0f;
  bool emitting = true;  // the last `effect_instance_set_emitting`
  bool in_use = false;
  uint32_t life = 0;  // which creation of this record (the hand-off's corona records tell lives apart)
  vfx_list<vfx_emitter_instance> detached;  // child emitters whose particle died (child links)
  vfx_list<vfx_emitter_instance> emitters;
  vfx_list<vfx_filter_instance> filters;
  vfx_list<vfx_mesh_slot> meshes;
  rl_renderable_particles_instance_group* group = nullptr;
  // Render preparation: the group's translucency and position, the lights, coronas and
  // renderable filters.
  bool translucent = false;
  float last_step = 0.0f;  // the time step of the last advance
  vector3 group_position;
  vfx_light_slot lights[VFX_INSTANCE_LIGHTS];
  int32_t light_count = 0;
  vfx_corona_slot coronas[VFX_INSTANCE_CORONAS];
  int32_t corona_count = 0;
  vfx_list<vfx_renderable_filter_instance> renderable_filters;
};

// An instance of the template (null for a null template or when all 512 records are in use).
effect_instance* effect_instance_create(const vfx_effect_template* effect_template);
// One frame of simulation with the time step; the caller advances the time.
void effect_instance_advance(effect_instance* instance, float dt);
// Off lets the particles die out.
void effect_instance_set_emitting(effect_instance* instance, bool on);
// Releases everything the instance owns and frees its record (nothing for null).
void effect_instance_destroy(effect_instance* instance);
int effect_instances_used();
// The instance at a place of the active list, or null.
effect_instance* effect_instance_at(int32_t index);

// An emitter instance of the emitter for the effect, with its sort id (null when the manager has
// no pools or the pool is empty).
vfx_emitter_instance* emitter_instance_create(effect_instance* effect, vfx_particle_system_emitter* emitter,
                                              uint16_t sort_id);
int32_t vfx_emitter_instances_available();
// The emitter instance takes its parent transform from its mesh, or else from its effect instance
// (done for every emitter by the advance; a caller spawning before the first advance does it).
void emitter_instance_take_parent(vfx_emitter_instance* ei);
// The emitter instance made from the template's emitter record `record`, or null.
vfx_emitter_instance* effect_instance_emitter(const effect_instance* instance, int32_t record);
