/*
 * Holds the loaded terrains and subzones in two fixed pools and moves them in and out of the
 * running world. Loading walks an image into a heap record and only then claims a slot; attaching
 * creates the render instances and bodies from that record, and detaching destroys them while the
 * record stays loaded. A terrain has to be attached to a zone object before its subzones can be.
 * The two passes at the end drive subzones by the list of fine cells, matching each one to a
 * terrain by its centre point.
 */
#include "world/level/terrain.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "base/byte_stream.h"
#include "base/message.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/terrain/rl_instance.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/stitch.h"
#include "world/level/terrain_walk.h"
#include "world/level_objects/zone_object.h"
#include "world/materials.h"
#include "world/nav_hooks.h"
#include "world/object_classes.h"
#include "world/world_hooks.h"

namespace {

// Recursive because the public calls nest: terrain_unload holds this lock while terrain_detach
// takes it again, and the subzone unload and the two passes do the same with the subzone lock.
std::recursive_mutex g_terrain_lock;
std::recursive_mutex g_subzone_lock;
zvk_terrain g_terrains[TERRAIN_SLOTS];
terrain_subzone g_subzones[SUBZONE_SLOTS];

// Material id A and effect material B of "Stone-Indestructo", looked up on first use.
uint8_t g_stone_material = 0xff;
uint8_t g_stone_effect = 0xff;

// Compares without regard to case and passes over slots whose name is empty, so an unnamed slot
// cannot be reached by any lookup.
template <class T, int N>
T* find_named(T (&slots)[N], const char* name) {
  if (!name) return nullptr;
  for (T& slot : slots) {
    if (slot.used && slot.name[0] && strcasecmp(slot.name, name) == 0) return &slot;
  }
  return nullptr;
}

template <class T, int N>
T* take_slot(T (&slots)[N]) {
  for (T& slot : slots) {
    if (!slot.used) return &slot;
  }
  return nullptr;
}

// Names enter a table only once: a second load under a name already present stays unnamed.
template <class T, int N>
void name_slot(T (&slots)[N], T* slot, const char* name) {
  // The caller has already marked the slot used but emptied its name, so this search cannot find
  // the slot itself.
  if (find_named(slots, name)) return;
  strncpy(slot->name, name, TERRAIN_NAME_SIZE - 1);
  // strncpy writes no terminator when the source fills the whole count, so the last byte is set by
  // hand.
  slot->name[TERRAIN_NAME_SIZE - 1] = 0;
}

void release_material_set(terrain_material_set& set) {
  for (rl_material*& m : set.materials) {
    rl_material_release(m);
    m = nullptr;
  }
  set.materials.clear();
  set.handles.clear();
}

// Takes the pointer by reference so that the owner's field is null afterwards.
void release_mesh(rl_mesh*& mesh) {
  if (mesh) rl_mesh_release(mesh);
  mesh = nullptr;
}

// Also serves a load that failed half way: fields the walk did not reach still have their null, -1
// or empty defaults. It destroys no instances or bodies, so an attached terrain must be detached
// first.
void release_terrain_record(terrain_record* r) {
  release_material_set(r->materials);
  rl_material_map_release(r->material_map);
  r->material_map = nullptr;
  release_material_set(r->extra_materials);
  rl_material_release(r->terrain_material);
  r->terrain_material = nullptr;
  r->terrain_material_handle = -1;
  for (terrain_patch& p : r->patches) release_mesh(p.mesh);
  rl_material_map_release(r->second_material_map);
  r->second_material_map = nullptr;
  rl_material_release(r->second_material);
  r->second_material = nullptr;
  const level_physics_hooks& physics = level_physics_hooks_get();
  for (int index : r->collision_models) physics.shape_release(index);
  r->collision_models.clear();
  r->first_collision_model = -1;
  if (r->ground_shape >= 0) physics.shape_release(r->ground_shape);
  r->ground_shape = -1;
  delete r;
}

void release_subzone_record(subzone_record* r) {
  release_mesh(r->main_mesh);
  release_mesh(r->second_mesh);
  for (subzone_mesh_record& m : r->mesh_records) {
    release_mesh(m.mesh);
    rl_material_release(m.material);
    rl_material_map_release(m.material_map);
  }
  delete r;
}

}  // namespace

// ---- terrain load and unload ----

bool terrain_load_terrain(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size) {
  std::lock_guard<std::recursive_mutex> hold(g_terrain_lock);
  // This only picks a slot. It is not marked used until the walk has succeeded, so the failure
  // paths below have nothing to undo in the pool.
  zvk_terrain* slot = take_slot(g_terrains);
  if (!slot) {
    msg_set("terrain '%s': no free terrain slot", name ? name : "");
    return false;
  }
  if (!name || !cpu) {
    msg_set("terrain: no name or no image");
    return false;
  }
  if (!terrain_version_check(name, cpu, cpu_size, TERRAIN_MAGIC, "Terrain")) return false;
  terrain_record* r = new terrain_record;
  // Drops any older message, so that what is left after a failed walk comes from the walk.
  msg_clear();
  if (!terrain_walk(name, cpu, cpu_size, gpu, gpu_size, r)) {
    release_terrain_record(r);
    return false;
  }
  slot->record = r;
  slot->used = true;
  slot->name[0] = 0;
  name_slot(g_terrains, slot, name);
  if (!r->foliage.layers.empty()) undergrowth_zone_create(slot);
  return true;
}

void terrain_unload(const char* name) {
  std::lock_guard<std::recursive_mutex> hold(g_terrain_lock);
  zvk_terrain* t = find_named(g_terrains, name);
  if (!t) return;
  undergrowth_release_terrain(t);
  // Detaching comes before the release because the instances and bodies are reached through the
  // record, which the release deletes.
  if (t->record && t->record->zone_object) terrain_detach(t);
  release_terrain_record(t->record);
  *t = zvk_terrain{};
}

zvk_terrain* terrain_find(const char* name) { return find_named(g_terrains, name); }

int terrain_used_count() {
  int n = 0;
  for (const zvk_terrain& t : g_terrains) n += t.used;
  return n;
}

// ---- subzone load and unload ----

bool terrain_subzone_load(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size) {
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  terrain_subzone* slot = take_slot(g_subzones);
  if (!slot || !name || !cpu || !cpu_size || !gpu || !gpu_size) {
    msg_set("terrain subzone '%s': no free slot or a missing image", name ? name : "");
    return false;
  }
  if (!terrain_version_check(name, cpu, cpu_size, SUBZONE_MAGIC, "Terrain subzone")) return false;
  subzone_record* r = new subzone_record;
  msg_clear();
  if (!subzone_walk(name, cpu, cpu_size, gpu, gpu_size, r)) {
    release_subzone_record(r);
    return false;
  }
  r->version = TERRAIN_VERSION;
  slot->record = r;
  slot->used = true;
  slot->attached = false;
  // The centre of subzone (number mod 3, number / 3) of the zone cell holding the position.
  const float column = std::floor((r->position.x + 1.0f + 4088.0f) / 511.0f);
  const float row = std::floor((4088.0f - (r->position.z + 1.0f)) / 511.0f);
  const float zone_min_x = column * 511.0f - 4088.0f;
  const float zone_max_z = 4088.0f - row * 511.0f;
  // Subzones number along x first, then z. Number 5 is column 2, row 1: its centre lies 2.5
  // subzones from the zone's low x edge and 1.5 from its low z edge. The height is left at 0, as
  // terrain_at compares x and z only.
  slot->centre = {zone_min_x + (float(r->number % 3) + 0.5f) * SUBZONE_SIZE, 0.0f,
                  zone_max_z - 511.0f + (float(r->number / 3) + 0.5f) * SUBZONE_SIZE};
  slot->name[0] = 0;
  name_slot(g_subzones, slot, name);
  return true;
}

void terrain_subzone_unload(const char* name) {
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  terrain_subzone* s = find_named(g_subzones, name);
  if (!s) return;
  if (s->attached) {
    // The subzone keeps no link to its terrain, so the terrain is found by looking for the one
    // whose slot for this number points back here.
    for (zvk_terrain& t : g_terrains) {
      if (t.used && t.record->subzones[s->record->number % TERRAIN_PATCHES] == s) terrain_subzone_detach(s, &t);
    }
  }
  release_subzone_record(s->record);
  *s = terrain_subzone{};
}

terrain_subzone* terrain_subzone_find(const char* name) { return find_named(g_subzones, name); }

int terrain_subzone_used_count() {
  int n = 0;
  for (const terrain_subzone& s : g_subzones) n += s.used;
  return n;
}

// Subzones go first: detaching one clears its entry in the terrain's record and shows the
// low-detail patch again, so that record must still exist.
void terrain_unload_all() {
  for (terrain_subzone& s : g_subzones) {
    if (!s.used) continue;
    if (s.name[0]) {
      terrain_subzone_unload(s.name);
    } else {
      release_subzone_record(s.record);
      s = terrain_subzone{};
    }
  }
  for (zvk_terrain& t : g_terrains) {
    if (!t.used) continue;
    undergrowth_release_terrain(&t);
    if (t.record->zone_object) terrain_detach(&t);
    release_terrain_record(t.record);
    t = zvk_terrain{};
  }
}

// ---- attach and detach ----

body_handle terrain_static_body_create(const vector3& position, const char* chunk_name, object* zone_object,
                                       const matrix33& orientation) {
  const level_physics_hooks& physics = level_physics_hooks_get();
  level_chunk chunk;
  if (!chunk_name || !physics.chunk_find(chunk_name, &chunk) || chunk.static_shape < 0) return BODY_NONE;
  // The lookup is done once and kept; while the id is still 0xff the next call tries again.
  if (g_stone_material == 0xff) {
    g_stone_material = material_id_from_name("Stone-Indestructo");
    g_stone_effect = material_effect_index(g_stone_material);
  }
  return physics.static_body_create(chunk.static_shape, position, orientation, zone_object, g_stone_material,
                                    g_stone_effect);
}

// Patches that have an instance and static objects that have a body are skipped, so a repeated
// call adds only those still missing. The zone object is replaced each time.
void terrain_attach(zvk_terrain* terrain, object* zone_object) {
  if (!terrain || !terrain->record) return;
  std::lock_guard<std::recursive_mutex> hold(g_terrain_lock);
  terrain_record* r = terrain->record;
  r->zone_object = zone_object;
  for (terrain_patch& p : r->patches) {
    if (p.instance) continue;
    p.instance = rl_instance_create(RL_INSTANCE_LOW_LOD, p.mesh, r->second_material_map, p.position, matrix33{});
    if (p.instance) {
      p.instance->box_min = p.box_min;
      p.instance->box_max = p.box_max;
      rl_instance_commit(p.instance);
    }
  }
  // One terrain occluder per occluder record (bottom, top, x0, z0, x1, z1), as many as the zone
  // object holds (the rest are dropped).
  for (size_t i = 0; r->occluder_instances.empty() && i + 6 <= r->occluders.size() && i / 6 < ZONE_OCCLUDERS_MAX;
       i += 6) {
    rl_instance* o = rl_instance_create(RL_INSTANCE_OCCLUDER, nullptr, nullptr, vector3{}, matrix33{});
    if (!o) break;
    for (int k = 0; k < 6; ++k) o->occluder[k] = r->occluders[i + size_t(k)];
    rl_instance_commit(o);
    r->occluder_instances.push_back(o);
  }
  for (terrain_static_object& s : r->static_objects) {
    if (s.body != BODY_NONE) continue;
    s.body = terrain_static_body_create(s.position, s.name.c_str(), zone_object, s.orientation);
    // The hook is given the address of the vector element, which is valid only as long as
    // static_objects is not resized; the list has to stay fixed while bodies exist.
    if (s.body != BODY_NONE) level_physics_hooks_get().body_mark_ground(s.body, reinterpret_cast<uintptr_t>(&s));
  }
}

void terrain_detach(zvk_terrain* terrain) {
  if (!terrain || !terrain->record) return;
  std::lock_guard<std::recursive_mutex> hold(g_terrain_lock);
  terrain_record* r = terrain->record;
  for (terrain_patch& p : r->patches) {
    rl_instance_destroy(p.instance);
    p.instance = nullptr;
  }
  for (rl_instance* o : r->occluder_instances) rl_instance_destroy(o);
  r->occluder_instances.clear();
  for (terrain_static_object& s : r->static_objects) {
    if (s.body == BODY_NONE) continue;
    level_physics_hooks_get().body_release(s.body);
    s.body = BODY_NONE;
  }
  // The zone object's body of each further collision entry goes with the link, and its hold on
  // the entry's shape (the terrain's own hold frees it at unload).
  for (terrain_collision_entry& e : r->collision_entries) {
    if (e.body == BODY_NONE) continue;
    level_physics_hooks_get().body_release(e.body);
    level_physics_hooks_get().shape_release(e.model);
    e.body = BODY_NONE;
  }
  // The zone object's hold on the terrain's navigation meshes ends with the link (the meshes go
  // with the record).
  if (r->zone_object && strcmp(r->zone_object->get_class_name(), "obj_zone") == 0)
    nav_hooks_get().zone_meshes_detach(&static_cast<obj_zone*>(r->zone_object)->nav);
  // Cleared last, since the navigation step above needs the zone object. From here on
  // terrain_subzone_attach refuses this terrain.
  r->zone_object = nullptr;
}

bool terrain_subzone_attach(terrain_subzone* subzone, zvk_terrain* terrain) {
  if (!subzone || !subzone->record || !terrain || !terrain->record) return false;
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  terrain_record* t = terrain->record;
  subzone_record* r = subzone->record;
  // The attached test also protects the instance pointers: a second run would overwrite them and
  // the first set could no longer be destroyed.
  if (!t->zone_object || subzone->attached) return false;
  if (r->main_mesh) {
    for (subzone_placement& p : r->placements) {
      p.instance = rl_instance_create(RL_INSTANCE_MESH, r->main_mesh, t->material_map, p.position, p.orientation);
      // A failed creation leaves a null entry and the rest of the subzone still attaches.
      if (!p.instance) continue;
      p.instance->value = p.value;
      p.instance->box_min = p.box_min;
      p.instance->box_max = p.box_max;
      rl_instance_commit_height_piece(p.instance, r->position);
    }
  }
  for (subzone_mesh_record& m : r->mesh_records) {
    // The instance list was sized before this point; its index doubles as the sub-mesh number, so
    // entry 2 draws sub-mesh 2.
    for (uint32_t i = 0; i < m.instances.size(); ++i) {
      m.instances[i] = rl_instance_create(RL_INSTANCE_MESH, m.mesh, m.material_map, m.position, matrix33{});
      if (m.instances[i]) m.instances[i]->submesh = i;
    }
  }
  // Two runs over the same list fix the order: the road records are instantiated in the first and
  // the chunk records in the second. Each call returns at once for the kind that is not its turn.
  for (subzone_stitch& s : r->stitches) stitch_instantiate(&s, t, true, r);
  for (subzone_stitch& s : r->stitches) stitch_instantiate(&s, t, false, r);
  for (subzone_stitch& s : r->stitches) {
    for (subzone_seam& seam : s.seams) {
      if (seam.chunk_instance) seam.chunk_instance->terrain_material_map = t->material_map;
      if (seam.skirt_instance) seam.skirt_instance->terrain_material_map = t->material_map;
      // The skirts are committed here rather than where they are made, after their terrain
      // material map is set.
      rl_instance_commit(seam.skirt_instance);
    }
  }
  // The remainder keeps the index within the nine patches. Subzone 4 takes entry 4 and hides patch
  // 4, so the low-detail patch is not drawn together with the detailed ground that replaces it.
  const uint32_t number = r->number % TERRAIN_PATCHES;
  t->subzones[number] = subzone;
  rl_instance_set_hidden(t->patches[number].instance, true);
  subzone->attached = true;
  return true;
}

// Undoes the attach and may be called with a null terrain: the subzone's own instances and
// stitches still go, and only the terrain's entry and patch are left alone. On a subzone that is
// not attached it does nothing.
void terrain_subzone_detach(terrain_subzone* subzone, zvk_terrain* terrain) {
  if (!subzone || !subzone->record || !subzone->attached) return;
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  subzone_record* r = subzone->record;
  for (subzone_placement& p : r->placements) {
    rl_instance_destroy(p.instance);
    p.instance = nullptr;
  }
  for (subzone_mesh_record& m : r->mesh_records) {
    for (rl_instance*& i : m.instances) {
      rl_instance_destroy(i);
      i = nullptr;
    }
  }
  for (subzone_stitch& s : r->stitches) stitch_release(&s);
  const uint32_t number = r->number % TERRAIN_PATCHES;
  if (terrain && terrain->record) {
    terrain_record* t = terrain->record;
    // The entry is cleared only if it still points to this subzone, so another one stored under
    // the same number keeps its place.
    if (t->subzones[number] == subzone) t->subzones[number] = nullptr;
    rl_instance_set_hidden(t->patches[number].instance, false);
  }
  subzone->attached = false;
}

// ---- the world update's subzone passes ----

namespace {

// An empty list matches nothing, so with a count of 0 the attach pass attaches no subzone and the
// detach pass detaches each attached one.
bool cell_listed(int cell, const int* cells, int count) {
  for (int i = 0; i < count; ++i)
    if (cells[i] == cell) return true;
  return false;
}

// The loaded terrain whose zone holds the point.
zvk_terrain* terrain_at(const vector3& p) {
  for (zvk_terrain& t : g_terrains) {
    if (!t.used) continue;
    const vector3& o = t.record->origin;
    // The low edges belong to the zone and the high edges do not. With neighbours at x = 0 and x =
    // 511, the point x = 511 falls in the second alone.
    if (p.x >= o.x && p.x < o.x + 511.0f && p.z >= o.z && p.z < o.z + 511.0f) return &t;
  }
  return nullptr;
}

}  // namespace

void terrain_subzones_attach_pass(world*, const int* cells, int count) {
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  for (terrain_subzone& s : g_subzones) {
    if (!s.used || s.attached || !cell_listed(world_hooks_get().fine_cell_at(s.centre), cells, count)) continue;
    // A subzone may be loaded before its terrain is loaded or attached. It then stays detached,
    // and a later pass that lists its cell tries again.
    if (zvk_terrain* t = terrain_at(s.centre)) terrain_subzone_attach(&s, t);
  }
}

void terrain_subzones_detach_pass(world*, const int* cells, int count) {
  std::lock_guard<std::recursive_mutex> hold(g_subzone_lock);
  for (terrain_subzone& s : g_subzones) {
    if (!s.used || !s.attached || cell_listed(world_hooks_get().fine_cell_at(s.centre), cells, count)) continue;
    // terrain_at gives null when no loaded terrain covers the centre; the detach accepts that.
    terrain_subzone_detach(&s, terrain_at(s.centre));
  }
}
