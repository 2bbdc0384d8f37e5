/*
 * Builds, advances and tears down running effects from their templates, using fixed pools for the
 * instances, emitters and mesh slots. Creation takes a record off the free stack and builds
 * meshes, then emitters, then filters and render parts, because each step looks up what the ones
 * before it made. An advance runs in a similar order, so emitters see this frame's meshes and
 * filters. Spawner particles start child emitters through hooks; the children share the instance's
 * emitter list and outlive their particle on a detached list until they are empty.
 */
#include "effects/vfx/effect_instance.h"

#include <cmath>

#include "base/quaternion.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/particle_simulation.h"
#include "effects/vfx/renderable_filter.h"
#include "effects/vfx/vfx_curves.h"
#include "effects/vfx/vfx_pool.h"
#include "render/resources/light.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/particle_group.h"
#include "render/scene/particles_instance.h"

namespace {

using filter_links = vfx_links<vfx_filter_instance, &vfx_filter_instance::next, &vfx_filter_instance::previous>;
using mesh_links = vfx_links<vfx_mesh_slot, &vfx_mesh_slot::next, &vfx_mesh_slot::previous>;
using renderable_filter_links = vfx_links<vfx_renderable_filter_instance, &vfx_renderable_filter_instance::next,
                                          &vfx_renderable_filter_instance::previous>;

constexpr float SORT_OFFSET_START = 0.0001f;
constexpr float SORT_OFFSET_STEP = 0.001f;
constexpr float SORT_OFFSET_LIMIT = 0.02f;
constexpr float CHILD_FIRST_STEP = 0.0001f;
constexpr float WEIGHT_TOLERANCE = 0.0001f;
// Leaves room below each emitter's sort id for its children: emitter 0 gets 65535 and emitter 1
// gets 65280, with 254 ids between them.
constexpr uint16_t SORT_ID_STRIDE = 255;
constexpr int VFX_CHILD_DEPTH_MAX = 4;

// The instance records, the free stack and the active list.
struct instance_tables {
  effect_instance records[EFFECT_INSTANCES_MAX];
  effect_instance* free[EFFECT_INSTANCES_MAX] = {};
  int32_t free_count = 0;
  int32_t low_water = EFFECT_INSTANCES_MAX;
  effect_instance* active[EFFECT_INSTANCES_MAX] = {};
  int32_t active_count = 0;
  instance_tables() {
    // Pushed from the last record down to the first, so record 0 ends on top of the stack and is
    // handed out first.
    for (int32_t i = EFFECT_INSTANCES_MAX - 1; i >= 0; --i) free[free_count++] = &records[i];
  }
};

instance_tables& tables() {
  static instance_tables t;
  return t;
}

vfx_pool<vfx_emitter_instance, VFX_EMITTER_INSTANCE_POOL>& emitter_pool() {
  static vfx_pool<vfx_emitter_instance, VFX_EMITTER_INSTANCE_POOL> pool;
  return pool;
}

vfx_pool<vfx_mesh_slot, VFX_MESH_SLOT_POOL>& mesh_pool() {
  static vfx_pool<vfx_mesh_slot, VFX_MESH_SLOT_POOL> pool;
  return pool;
}

float g_sort_offset = SORT_OFFSET_START;
uint16_t g_group_serial = 0;
int g_child_depth = 0;  // child instances being started inside one another

// Either sign counts, at birth or at death. Only emitters that pass this test are offered to the
// world wind.
bool has_weight(const vfx_particle_system_emitter* e) {
  return std::fabs(e->weight_birth) > WEIGHT_TOLERANCE || std::fabs(e->weight_death) > WEIGHT_TOLERANCE;
}

// A full emitter drops the filter silently. The world wind is attached at creation, so it takes
// its place before the template's filters.
void attach_filter(vfx_emitter_instance* ei, vfx_filter_instance* f) {
  if (ei->filter_count < VFX_EMITTER_FILTERS_MAX) ei->filters[ei->filter_count++] = f;
}

// Null means the caller follows the effect itself: the record is negative, or its slot was not
// made because the pool ran dry during the build.
const vfx_mesh_slot* mesh_slot(const effect_instance* instance, int32_t record) {
  if (record < 0) return nullptr;
  for (const vfx_mesh_slot* m = instance->meshes.head; m; m = m->next)
    if (m->record == record) return m;
  return nullptr;
}

// Gives back the emitter instance with its particles and its renderable.
void emitter_release(effect_instance* instance, vfx_emitter_instance* ei) {
  // The hook is cleared first so that freeing the particles cannot run child_hook and move
  // children about while their emitter is being given back.
  ei->particle_hook = nullptr;
  emitter_instance_free_particles(ei);
  if (ei->renderable) {
    // The group has to let go of the renderable before this reference to it is released.
    rl_particles_group_remove_instance(instance->group, ei->renderable);
    ei->renderable->release();
  }
  emitter_pool().give_back(ei);
}

// ---- child emitters of spawner particles ----

void child_hook(vfx_simulated_particle* particle, vfx_emitter_instance* parent, void* argument, int born) {
  // Runs at a spawner particle's birth and death. At death its children stop emitting and move to
  // the detached list, but they stay in the effect's emitter list, so their remaining particles
  // are still updated.
  auto* effect = static_cast<effect_instance*>(argument);
  if (!born) {
    while (vfx_emitter_instance* child = particle->children) {
      particle->children = child->child_next;
      // The same two links serve the particle's child list and the detached list, so they are
      // cleared before the child joins the second one.
      child->child_next = child->child_previous = nullptr;
      child->emitting = false;
      child->parent_particle = nullptr;
      vfx_child_links::push_back(effect->detached, child);
    }
    return;
  }
  // Children of children: a template whose spawners start each other stops after a few levels
  // instead of nesting until the pools run dry.
  if (g_child_depth >= VFX_CHILD_DEPTH_MAX) return;
  ++g_child_depth;
  uint16_t sort_id = parent->sort_id;
  vfx_emitter_instance* after = parent;
  for (vfx_particle_system_emitter* emitter : parent->emitter->children) {
    if (!emitter) continue;
    // Ids count down from the parent's: a spawner with id 65280 gives its first child 65279 and
    // the next one 65278.
    vfx_emitter_instance* child = emitter_instance_create(effect, emitter, --sort_id);
    if (!child) continue;
    // No template record matches -1, so a child is never found by its record number.
    child->record = -1;
    // Creation appended the child at the end of the list. It moves to just behind its spawner, or
    // behind the previous sibling, because the advance relies on children coming after the spawner
    // that places them.
    vfx_emitter_links::remove(effect->emitters, child);
    vfx_emitter_links::insert_after(effect->emitters, after, child);
    after = child;
    child->child = true;
    child->parent_orientation = effect->orientation;
    child->parent_position = particle->position;
    child->parent_particle = particle;
    // A tiny step runs the child's first update at the particle's place. It may give birth to
    // spawner particles and re-enter this hook, which is why the depth is raised around the loop.
    emitter_instance_update(child, CHILD_FIRST_STEP, effect->time);
    child->child_previous = nullptr;
    // Pushed at the front, so the particle's list holds its children in reverse order of creation.
    child->child_next = particle->children;
    if (particle->children) particle->children->child_previous = child;
    particle->children = child;
  }
  --g_child_depth;
}

// Runs after the spawner's own update and before its children are reached in the emitter list, so
// they start from the particle's new place. The position is the particle's, but the orientation is
// the effect's.
void follow_hook(vfx_emitter_instance* spawner, void* argument) {
  const auto* effect = static_cast<const effect_instance*>(argument);
  for (vfx_particle* p = spawner->simulated.head; p; p = p->next) {
    auto* particle = static_cast<vfx_simulated_particle*>(p);
    for (vfx_emitter_instance* child = particle->children; child; child = child->child_next) {
      child->parent_orientation = effect->orientation;
      child->parent_position = particle->position;
      child->parent_particle = particle;
    }
  }
}

// ---- building ----

void reset(effect_instance* instance) {
  *instance = effect_instance{};
  // Steps the offset so that effects made one after another differ in depth. The first gets 0.0011
  // and the nineteenth 0.0191; the next would be 0.0201, above the limit, so it goes back to
  // 0.0001.
  g_sort_offset += SORT_OFFSET_STEP;
  if (g_sort_offset > SORT_OFFSET_LIMIT) g_sort_offset = SORT_OFFSET_START;
  instance->sort_offset = g_sort_offset;
}

// Each mesh record's placement this frame: its position and orientation curves in the effect.
void meshes_place(effect_instance* instance) {
  const vfx_effect_template* t = instance->effect_template;
  // The curves are read at the elapsed share of the duration: time 1 of 4 gives 0.25. A template
  // without a duration stays at the start of its curves.
  const float u = t->duration > 0.0f ? instance->time / t->duration : 0.0f;
  for (vfx_mesh_slot* m = instance->meshes.head; m; m = m->next) {
    const vfx_mesh_record& r = t->meshes[size_t(m->record)];
    matrix33 local;
    quaternion_to_matrix33(local, vfx_sampled_quaternion(r.orientation, u));
    m->position = vector3_to_world(vfx_sampled_vector(r.position, u), instance->position, instance->orientation);
    // The mesh's own rotation is applied first, then the effect's, so the mesh turns along with
    // the effect.
    matrix33_multiply(m->orientation, local, instance->orientation);
  }
}

// Needs the mesh slots and the emitters to exist already. Filters are matched to emitters by
// template record number, so an emitter that could not be created is simply passed over.
void build_filters(effect_instance* instance) {
  const vfx_effect_template* t = instance->effect_template;
  for (const vfx_filter_record& r : t->filters) {
    if (!r.enabled || !r.object || r.emitters.empty()) continue;
    vfx_filter_instance* f = vfx_filter_instance_new(r.object);
    if (!f) continue;
    f->mesh = mesh_slot(instance, r.mesh_index);
    filter_links::push_back(instance->filters, f);
    for (vfx_emitter_instance* ei = instance->emitters.head; ei; ei = ei->next)
      for (int32_t listed : r.emitters)
        if (listed == ei->record) attach_filter(ei, f);
  }
}

// The lights and coronas the instance drives, and a renderable filter for each filter record
// whose mesh has a collision packfile (its object is made on the first render preparation).
void build_render_parts(effect_instance* instance) {
  const vfx_effect_template* t = instance->effect_template;
  for (size_t i = 0; i < t->lights.size() && instance->light_count < VFX_INSTANCE_LIGHTS; ++i) {
    // The slot is counted even when no light could be made; it then holds null, and the teardown
    // checks for that.
    vfx_light_slot& slot = instance->lights[instance->light_count++];
    slot.record = int32_t(i);
    // The light joins the scene's lights at once (through the command queue while the render
    // thread owns them); the render preparation takes it out while it is too dim.
    slot.light = rl_light::create();
    slot.in_partition = slot.light != nullptr;
  }
  for (size_t i = 0; i < t->coronas.size() && instance->corona_count < VFX_INSTANCE_CORONAS; ++i)
    instance->coronas[instance->corona_count++].record = int32_t(i);
  for (size_t i = 0; i < t->filters.size(); ++i) {
    const int32_t mesh = t->filters[i].mesh_index;
    // The mesh index comes from the template, so it is checked against the mesh list before use.
    if (mesh < 0 || size_t(mesh) >= t->meshes.size() || t->meshes[size_t(mesh)].packfile < 0) continue;
    vfx_renderable_filter_instance* f = vfx_renderable_filter_new(t, int32_t(i));
    if (f == nullptr) continue;
    for (vfx_mesh_slot* m = instance->meshes.head; m; m = m->next)
      if (m->record == mesh) f->mesh = m;
    f->position_offset = t->meshes[size_t(mesh)].offset;
    renderable_filter_links::push_back(instance->renderable_filters, f);
    rl_particles_group_add_filter(instance->group, &f->render_entry);
  }
}

// The drawable of a mesh record with a built mesh and material map (null without, or when the
// mesh instances' pool is empty). It joins the scene at once; the render preparation places it.
rl_mesh_instance* mesh_instance_for(const vfx_mesh_record& r) {
  if (r.mesh == nullptr || r.materials.map == nullptr) return nullptr;
  rl_mesh_instance* drawn = rl_mesh_instance::create();
  if (drawn == nullptr) return nullptr;
  drawn->init(r.mesh, r.materials.map, 0);
  rl_mesh_instance_refresh_bounds(drawn);
  return drawn;
}

// The template must be set before this runs. Every pool may run dry on the way, which leaves the
// effect with fewer parts instead of failing the creation.
void build(effect_instance* instance) {
  const vfx_effect_template* t = instance->effect_template;
  instance->group = rl_renderable_particles_instance_group_new();
  // The serial has 16 bits and starts again at 0 after 65535.
  if (instance->group) instance->group->serial = g_group_serial++;
  for (size_t i = 0; i < t->meshes.size(); ++i) {
    vfx_mesh_slot* m = mesh_pool().take();
    // An empty pool will not fill up during this loop, so the remaining records go without a slot.
    if (!m) break;
    m->record = int32_t(i);
    m->instance = mesh_instance_for(t->meshes[i]);
    mesh_links::push_back(instance->meshes, m);
  }
  // The instance still has its default position here, as a caller can place it only after
  // creation; the first advance places the meshes again.
  meshes_place(instance);
  for (size_t i = 0; i < t->emitters.size(); ++i) {
    vfx_particle_system_emitter* e = t->emitters[i].object;
    // Child emitters are started per particle by child_hook. Skipping them leaves gaps in the
    // records: with a child at index 1 of three emitters, the instances carry records 0 and 2.
    if (!e || e->child_emitter) continue;
    const auto sort_id = static_cast<uint16_t>(0xffffu - SORT_ID_STRIDE * i);
    vfx_emitter_instance* ei = emitter_instance_create(instance, e, sort_id);
    if (!ei) continue;
    // Each emitter instance follows the mesh its own record names.
    ei->record = int32_t(i);
    ei->mesh = mesh_slot(instance, e->mesh_index);
  }
  build_filters(instance);
  build_render_parts(instance);
}

}  // namespace

// Also for callers that spawn particles before the first advance, since a new emitter has only the
// position the effect had at creation. The mesh's placement is the one last computed by
// meshes_place.
void emitter_instance_take_parent(vfx_emitter_instance* ei) {
  const effect_instance* instance = ei->effect;
  if (instance == nullptr) return;
  if (ei->mesh) {
    ei->parent_position = ei->mesh->position;
    ei->parent_orientation = ei->mesh->orientation;
  } else {
    ei->parent_position = instance->position;
    ei->parent_orientation = instance->orientation;
  }
}

namespace {

// Detached child emitters whose particles are all gone leave the effect.
void detached_prune(effect_instance* instance) {
  for (vfx_emitter_instance* ei = instance->detached.head; ei;) {
    // Read before the emitter goes back to the pool, where its links no longer belong to this
    // list.
    vfx_emitter_instance* next = ei->child_next;
    if (ei->simulated.count == 0 && ei->parametric.count == 0) {
      vfx_child_links::remove(instance->detached, ei);
      // A detached child is on two lists and has to leave both before its record can be reused.
      vfx_emitter_links::remove(instance->emitters, ei);
      --instance->emitter_count;
      emitter_release(instance, ei);
    }
    ei = next;
  }
}

// Turns away null, pointers from outside the table and records not in use. A stale pointer to a
// record that has been taken again still passes; its life number tells the two effects apart.
bool listed(const effect_instance* instance) {
  const instance_tables& t = tables();
  return instance >= t.records && instance < t.records + EFFECT_INSTANCES_MAX && instance->in_use;
}

}  // namespace

vfx_emitter_instance* emitter_instance_create(effect_instance* effect, vfx_particle_system_emitter* emitter,
                                              uint16_t sort_id) {
  if (!effect || !emitter || !vfx_manager_initialised()) return nullptr;
  vfx_emitter_instance* ei = emitter_pool().take();
  if (!ei) return nullptr;
  ei->emitter = emitter;
  ei->effect = effect;
  ei->sort_id = sort_id;
  ei->parent_position = effect->position;
  ei->parent_orientation = effect->orientation;
  emitter_instance_reset(ei);
  ei->first_update = true;
  // The wind is a shared filter and is not on the instance's own filter list, so destroying the
  // effect does not release it.
  if (emitter->simulated && has_weight(emitter) && vfx_world_wind()) attach_filter(ei, vfx_world_wind());
  vfx_emitter_links::push_back(effect->emitters, ei);
  ++effect->emitter_count;
  // A spawner draws nothing itself: it gets the hooks that start and move its children, and no
  // renderable.
  if (emitter->render_type == VFX_RENDER_SPAWNER) {
    ei->particle_hook = child_hook;
    ei->particle_argument = effect;
    ei->post_update = follow_hook;
    ei->hook_argument = effect;
    return ei;
  }
  ei->renderable = rl_particles_instance_new();
  if (ei->renderable && !rl_particles_group_add_instance(effect->group, ei->renderable, sort_id)) {
    // When the group refuses the renderable, the emitter goes on without one: it is still updated
    // but not drawn.
    ei->renderable->release();
    ei->renderable = nullptr;
  }
  // The renderable draws the emitter's draw record, which the render preparation fills.
  ei->draw.templ = &ei->draw_template;
  ei->draw.particle_count = 0;
  ei->draw.prebuilt_count = 0;
  if (ei->renderable) rl_particles_attach_owner(&ei->draw, ei->renderable);
  return ei;
}

int32_t vfx_emitter_instances_available() { return emitter_pool().available(); }

effect_instance* effect_instance_create(const vfx_effect_template* effect_template) {
  if (!effect_template || !vfx_system_init()) return nullptr;
  instance_tables& t = tables();
  if (t.free_count == 0) return nullptr;
  effect_instance* instance = t.free[--t.free_count];
  // Remembers the fewest free records there have been, a measure of how close the table came to
  // running out.
  if (t.free_count < t.low_water) t.low_water = t.free_count;
  // Wipes the whole record, so the use flag, life number, index and template must all be set after
  // it.
  reset(instance);
  instance->in_use = true;
  static uint32_t lives = 0;
  instance->life = ++lives;
  if (t.active_count < EFFECT_INSTANCES_MAX) {
    instance->index = t.active_count;
    t.active[t.active_count++] = instance;
  }
  instance->effect_template = effect_template;
  build(instance);
  return instance;
}

void effect_instance_advance(effect_instance* instance, float dt) {
  if (!listed(instance) || !instance->effect_template) return;
  instance->last_step = dt;
  // Done before the update loop, so no emitter is taken off the list while that loop walks it.
  detached_prune(instance);
  effect_instance_apply_expressions(instance);
  meshes_place(instance);
  // Filters are updated after the meshes they may follow and before the emitters they are attached
  // to.
  for (vfx_filter_instance* f = instance->filters.head; f; f = f->next) {
    f->effect_time = instance->time;
    f->parent_position = f->mesh ? f->mesh->position : instance->position;
    f->parent_orientation = f->mesh ? f->mesh->orientation : instance->orientation;
    vfx_filter_update(f, dt);
  }
  int32_t total = 0;
  // Children follow their spawner's particles (its follow hook places them); each is updated in
  // ring order right after the spawner, and detached ones until their particles are gone.
  for (vfx_emitter_instance* ei = instance->emitters.head; ei; ei = ei->next) {
    // Children are left out because their parent transform comes from a particle, not from the
    // effect or a mesh.
    if (!ei->child) emitter_instance_take_parent(ei);
    // The next link is read only after this update, so children born in it are already in the list
    // and get their own update in the same pass.
    total += emitter_instance_update(ei, dt, instance->time);
  }
  instance->live_particles = total;
  // Alive means having particles now, so an effect whose emitters have not spawned anything yet
  // counts as not alive.
  instance->alive = total > 0;
  if (instance->group) {
    instance->group->centre = instance->sphere_centre;
    instance->group->radius = instance->sphere_radius;
    instance->group->fade = instance->fade_enabled ? instance->fade : 1.0f;
  }
}

void effect_instance_set_emitting(effect_instance* instance, bool on) {
  if (!listed(instance)) return;
  instance->emitting = on;
  // Children are in this list too, so they are switched along with the template's own emitters.
  for (vfx_emitter_instance* ei = instance->emitters.head; ei; ei = ei->next) ei->emitting = on;
}

void effect_instance_destroy(effect_instance* instance) {
  if (!listed(instance)) return;
  instance_tables& t = tables();
  const int32_t index = instance->index;
  if (index >= 0 && index < t.active_count && t.active[index] == instance) {
    // The last active instance fills the gap, so the order is not kept: destroying A in A, B, C
    // leaves C, B, and C's index becomes 0. For the last instance itself this changes nothing
    // before its entry is cleared.
    t.active[index] = t.active[--t.active_count];
    t.active[index]->index = index;
    t.active[t.active_count] = nullptr;
  }
  // Emitters go first: their renderables must leave the group while it exists, and they point to
  // filters and meshes released below. Detached children are on this list as well.
  while (vfx_emitter_instance* ei = instance->emitters.head) {
    vfx_emitter_links::remove(instance->emitters, ei);
    emitter_release(instance, ei);
  }
  while (vfx_renderable_filter_instance* f = instance->renderable_filters.head) {
    renderable_filter_links::remove(instance->renderable_filters, f);
    // Taken out of the group before the group is released and before the entry's owner goes.
    rl_particles_group_remove_filter(instance->group, &f->render_entry);
    vfx_renderable_filter_release(f);
  }
  if (instance->group) instance->group->release();
  for (int32_t i = 0; i < instance->light_count; ++i)
    if (rl_light* light = instance->lights[i].light) light->release();
  while (vfx_filter_instance* f = instance->filters.head) {
    filter_links::remove(instance->filters, f);
    vfx_filter_instance_release(f);
  }
  // Slots go back last, as emitters and filters hold pointers to them.
  while (vfx_mesh_slot* m = instance->meshes.head) {
    mesh_links::remove(instance->meshes, m);
    if (m->instance != nullptr) m->instance->release();
    m->instance = nullptr;
    mesh_pool().give_back(m);
  }
  *instance = effect_instance{};
  // The record lands on top of the stack, so the next effect created takes this one.
  t.free[t.free_count++] = instance;
}

int effect_instances_used() { return EFFECT_INSTANCES_MAX - tables().free_count; }

// The index is a place in the active list and shifts when an effect is destroyed. A loop that
// destroys as it goes should run downwards, or it skips the instance moved into the gap.
effect_instance* effect_instance_at(int32_t index) {
  const instance_tables& t = tables();
  return index >= 0 && index < t.active_count ? t.active[index] : nullptr;
}

// Null also when the record is a child emitter, or when its instance could not be created during
// the build.
vfx_emitter_instance* effect_instance_emitter(const effect_instance* instance, int32_t record) {
  if (!instance) return nullptr;
  for (vfx_emitter_instance* ei = instance->emitters.head; ei; ei = ei->next)
    if (ei->record == record && !ei->child) return ei;
  return nullptr;
}
