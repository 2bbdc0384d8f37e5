/*
 * Keeps a fixed pool of records describing what the world wants drawn, and turns a record into a
 * renderer object on request. A record is created, filled in by its owner and then committed,
 * which picks a maker by kind and stores the result in `drawn`; hiding acts through that object,
 * and destroying releases it before the slot is freed. One mutex guards handing out and clearing
 * slots and the counts and limits per kind, while committing and hiding run without it.
 */
#include "render/terrain/rl_instance.h"

#include <mutex>

#include "render/resources/material.h"
#include "render/resources/skirt_mesh_instance.h"
#include "render/scene/scene.h"
#include "render/scene/scene_membership.h"
#include "render/scene/terrain_meshes.h"
#include "render/scene/terrain_occluder.h"

namespace {

std::mutex g_lock;
// Records never move, so a pointer stays good until its destroy; after that the same slot may be
// handed out again for another record.
rl_instance g_pool[RL_INSTANCE_CAPACITY];
int g_live[RL_INSTANCE_KIND_COUNT] = {};
// One -1 per kind. A kind added to the enum without an entry here would start at 0, and a limit of
// 0 refuses every record of that kind.
int g_limit[RL_INSTANCE_KIND_COUNT] = {-1, -1, -1, -1, -1, -1};

}  // namespace

rl_instance* rl_instance_create(rl_instance_kind kind, const rl_mesh* mesh, const rl_material_map* map,
                                const vector3& position, const matrix33& orientation) {
  std::lock_guard<std::mutex> hold(g_lock);
  // With a limit of 2 and 2 live the third is refused; lowering a limit below the live count keeps
  // the existing records and only blocks new ones.
  if (kind >= RL_INSTANCE_KIND_COUNT || (g_limit[kind] >= 0 && g_live[kind] >= g_limit[kind])) return nullptr;
  for (rl_instance& slot : g_pool) {
    if (slot.used) continue;
    slot = rl_instance{};
    slot.kind = kind;
    slot.mesh = mesh;
    slot.material_map = map;
    slot.position = position;
    slot.orientation = orientation;
    slot.used = true;
    ++g_live[kind];
    return &slot;
  }
  return nullptr;
}

void rl_instance_destroy(rl_instance* instance) {
  if (!instance || !instance->used) return;
  // Released before the lock is taken, so the renderer object's clean-up does not run with the
  // pool held.
  if (instance->drawn != nullptr) instance->drawn->release();
  std::lock_guard<std::mutex> hold(g_lock);
  // The count is lowered while the kind can still be read; the reset that follows turns the slot
  // back into an unused mesh record.
  --g_live[instance->kind];
  *instance = rl_instance{};
}

int rl_instance_live_count(rl_instance_kind kind) {
  std::lock_guard<std::mutex> hold(g_lock);
  return kind < RL_INSTANCE_KIND_COUNT ? g_live[kind] : 0;
}

void rl_instance_set_limit(rl_instance_kind kind, int limit) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (kind < RL_INSTANCE_KIND_COUNT) g_limit[kind] = limit;
}

namespace {

rl_mesh* mesh_of(const rl_instance* i) { return const_cast<rl_mesh*>(i->mesh); }
rl_material_map* map_of(const rl_material_map* map) { return const_cast<rl_material_map*>(map); }

// The scene is told of the move last, once bounds, orientation and position are all in place.
void place(rl_scene_entity* e, const rl_instance* i, bool with_box) {
  if (with_box) {
    bounding_volume bounds;
    bbox_to_bounding_volume(i->box_min, i->box_max, bounds);
    e->set_local_bounds(bounds);
  }
  e->set_orientation(i->orientation);
  e->set_position(i->position);
  rl_scene_entity_moved(e);
}

rl_base_object* make_low_detail(const rl_instance* i) {
  rl_low_lod_mesh_instance* p = rl_low_lod_mesh_instance::create();
  if (p == nullptr) return nullptr;
  p->init(mesh_of(i), map_of(i->material_map), 0);
  place(p, i, true);
  return p;
}

rl_base_object* make_landmark(const rl_instance* i) {
  rl_landmark_lod_mesh_instance* p = rl_landmark_lod_mesh_instance::create();
  if (p == nullptr) return nullptr;
  p->init(mesh_of(i), map_of(i->material_map), 0);
  place(p, i, true);
  return p;
}

rl_base_object* make_skirt(rl_instance* i) {
  const rl_material_map* map = i->terrain_material_map;
  if (map == nullptr || map->count == 0) return nullptr;
  rl_skirt_mesh_instance* s = rl_skirt_mesh_instance::create();
  if (s == nullptr) return nullptr;
  const rl_terrain_material_list list{map->handles, int32_t(map->count)};
  // The seam's sub-mesh index picks the skirt mesh's record (one per edge of the piece).
  s->init(mesh_of(i), nullptr, int32_t(i->submesh));
  // A skirt that cannot be configured is released here and `drawn` stays null, so a later commit
  // tries again.
  if (!rl_skirt_mesh_instance_configure(s, &list, false)) {
    s->release();
    return nullptr;
  }
  s->set_transform(matrix43{i->orientation, i->position});
  rl_mesh_instance_refresh_bounds(s);
  return s;
}

rl_base_object* make_occluder(const rl_instance* i) {
  rl_terrain_occluder* o = rl_terrain_occluder::create();
  if (o != nullptr) rl_terrain_occluder_setup(o, i->occluder);
  return o;
}

}  // namespace

void rl_instance_commit(rl_instance* i) {
  if (i == nullptr || !i->used || i->drawn != nullptr) return;
  switch (i->kind) {
    case RL_INSTANCE_LOW_LOD: i->drawn = make_low_detail(i); break;
    case RL_INSTANCE_LANDMARK: i->drawn = make_landmark(i); break;
    case RL_INSTANCE_SKIRT: i->drawn = make_skirt(i); break;
    case RL_INSTANCE_OCCLUDER: i->drawn = make_occluder(i); break;
    default: break;
  }
  // Hiding a record before its commit only sets `hidden_all`, as there is no object to act on yet;
  // the request is repeated now that one may exist.
  if (i->hidden_all) rl_instance_set_hidden(i, true);
}

void rl_instance_commit_height_piece(rl_instance* i, const vector3& origin) {
  // Only mesh records pass; the general commit makes nothing for that kind, so this is their one
  // way to an object.
  if (i == nullptr || !i->used || i->drawn != nullptr || i->kind != RL_INSTANCE_MESH) return;
  rl_height_mesh_instance* p = rl_height_mesh_instance::create();
  if (p == nullptr) return;
  i->origin = origin;
  p->set_mesh(mesh_of(i));
  p->lod_index = int32_t(i->value);
  p->set_material_map(map_of(i->material_map));
  p->origin = origin;
  place(p, i, true);
  i->drawn = p;
}

void rl_instance_set_hidden(rl_instance* i, bool hidden) {
  if (i == nullptr) return;
  i->hidden_all = hidden;
  // Null for a record without an object and for an object that is not a scene entity; the request
  // then lives on only in `hidden_all`.
  auto* e = dynamic_cast<rl_scene_entity*>(i->drawn);
  if (e == nullptr) return;
  // A low-detail piece leaves its partition and comes back, at the next hand-off while the render
  // thread draws (its walk may be in that partition, and it writes the entity's flags).
  if (i->kind == RL_INSTANCE_LOW_LOD) {
    if (hidden)
      rl_scene_remove_low_lod_instance(e);
    else
      rl_scene_add_low_lod_instance(e->scene != nullptr ? e->scene : rl_scene_default(), e);
    return;
  }
  // Kept in its partition: the terrain renderer and the lists skip an entity that is not drawn.
  e->flags = static_cast<uint16_t>(hidden ? e->flags | RL_ENTITY_NOT_DRAWN : e->flags & ~RL_ENTITY_NOT_DRAWN);
}
