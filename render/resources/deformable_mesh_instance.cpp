/*
 * Hits on deformable instances are queued, then painted into the per-vertex weights of a morph
 * instance, which the draws bind as extra vertex streams. A hit comes from a fixed pool and is
 * appended to its instance's list, and the instance joins a ring of pending instances. The
 * processing pass takes one instance at a time off that ring and paints with the pending lock
 * released. One lock sits inside the hit pool; a second covers the ring together with the hit
 * lists. The draw overrides wrap the compound draws between binding and unbinding the morph
 * streams.
 */
#include "render/resources/deformable_mesh_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/sync.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/dents.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"

namespace {

constexpr uint32_t NONE_16 = 0xFFFF;
constexpr uint32_t NONE_32 = 0xFFFFFFFFu;  // the 32-bit "no vertex" index

// The locked pool of hits.
struct hit_pool {
  short_lock lock;
  rl_deformation_hit records[RL_DEFORMATION_HITS];
  rl_deformation_hit* free = nullptr;
  int in_use = 0;
  bool ready = false;

  // The free list is threaded through the records on the first call, from the last one down, so
  // that records[0] is handed out first. Null means all the records are out.
  rl_deformation_hit* take() {
    short_lock_guard guard(lock);
    if (!ready) {
      for (int i = RL_DEFORMATION_HITS - 1; i >= 0; --i) {
        records[i].next = free;
        free = &records[i];
      }
      ready = true;
    }
    rl_deformation_hit* hit = free;
    if (hit == nullptr) return nullptr;
    // Read before the reset below, which clears the link.
    free = hit->next;
    ++in_use;
    *hit = rl_deformation_hit{};
    return hit;
  }
  void give(rl_deformation_hit* hit) {
    short_lock_guard guard(lock);
    hit->next = free;
    free = hit;
    --in_use;
  }
};

hit_pool g_hits;
short_lock g_pending_lock;
rl_deformable_mesh_instance* g_pending = nullptr;  // ring head

// The caller holds g_pending_lock. The ring is circular, so the slot before the head is the tail,
// and a new instance is processed last. The flag keeps an instance with several hits in the ring
// once.
void pending_add(rl_deformable_mesh_instance* i) {
  if (i->pending) return;
  i->pending = true;
  if (g_pending == nullptr) {
    i->pending_next = i->pending_previous = i;
    g_pending = i;
    return;
  }
  i->pending_previous = g_pending->pending_previous;
  i->pending_next = g_pending;
  g_pending->pending_previous->pending_next = i;
  g_pending->pending_previous = i;
}

void pending_remove(rl_deformable_mesh_instance* i) {
  if (!i->pending) return;
  // An instance that is its own neighbour is the last one, so the ring becomes empty instead of
  // being relinked.
  if (i->pending_next == i) {
    g_pending = nullptr;
  } else {
    i->pending_previous->pending_next = i->pending_next;
    i->pending_next->pending_previous = i->pending_previous;
    if (g_pending == i) g_pending = i->pending_next;
  }
  i->pending_next = i->pending_previous = nullptr;
  i->pending = false;
}

}  // namespace

rl_object_pool& rl_deformable_mesh_instance_pool() {
  static rl_object_pool pool(RL_POOL_DEFORMABLE_MESH_INSTANCE.name, RL_POOL_DEFORMABLE_MESH_INSTANCE.tag,
                             sizeof(rl_deformable_mesh_instance), RL_POOL_DEFORMABLE_MESH_INSTANCE.default_capacity,
                             true);
  return pool;
}

rl_deformable_mesh_instance* rl_deformable_mesh_instance::create() {
  return rl_deformable_mesh_instance_pool().make<rl_deformable_mesh_instance>();
}

rl_deformable_mesh_instance* rl_deformable_mesh_instance_new() { return rl_deformable_mesh_instance::create(); }

void rl_deformable_mesh_instance::release() { rl_deformable_mesh_instance_pool().give_back(this); }

rl_deformable_mesh_instance::~rl_deformable_mesh_instance() {
  rl_morph_instance_remove_reference(morph);
  morph = nullptr;
  {
    // The processing pass reads the hit list and the ring under this lock, so both are cleared
    // under it. drop_hits takes the pool's lock inside it; code that holds the pool's lock must
    // therefore not ask for this one.
    short_lock_guard guard(g_pending_lock);
    drop_hits();
    pending_remove(this);
  }
}

void rl_deformable_mesh_instance::drop_hits() {
  while (hits != nullptr) {
    rl_deformation_hit* next = hits->next;
    g_hits.give(hits);
    hits = next;
  }
  last_hit = nullptr;
}

// The early return keeps a morph set twice from losing its reference before it gets it back. Null
// lets the morph go and makes the instance batchable again. A morph without weights leaves the
// flag alone until a hit is painted.
void rl_deformable_mesh_instance::set_morph_instance(rl_morph_instance* new_morph) {
  if (new_morph != nullptr && new_morph == morph) return;
  rl_morph_instance_remove_reference(morph);
  morph = new_morph;
  if (morph == nullptr) {
    flags |= RL_ENTITY_BATCHABLE;
    return;
  }
  rl_morph_instance_add_reference(morph);
  if (morph->weights != nullptr) flags = static_cast<uint16_t>(flags & ~RL_ENTITY_BATCHABLE);
}

// Variant 2 is chosen only while the morph streams are bound, so a morph that upload_morph refused
// is drawn with variant 0.
void rl_deformable_mesh_instance::select_shader_variant() {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  const bool morphed = morph_bound;
  s->shader_type = 1;
  s->shader_variant = morphed ? 2 : 0;
}

// The weights go up once a frame; the offsets and weights are bound only when they cover every
// vertex of the mesh (a shorter morph would have the shader read past its streams).
void rl_deformable_mesh_instance::upload_morph() {
  morph_bound = false;
  if (morph == nullptr || mesh == nullptr || mesh->data == nullptr) return;
  if (rl_morph_container_vertex_count(morph->container) < mesh->data->vertex_count) return;
  rl_morph_instance_upload(morph, rl_renderer::instance());
  morph_bound = rl_morph_instance_bind(morph);
}

// Streams 1 and 2 let go again, so that a later draw of another format-0 mesh reads nothing stale.
void rl_deformable_mesh_instance::unbind_morph() {
  rl_device* device = nullptr;
  if (!morph_bound || !rl_context_get_device(&device)) return;
  rl_device_set_stream_cached(device, 1, {}, 0, 0, 0, false);
  rl_device_set_stream_cached(device, 2, {}, 0, 0, 0, false);
  morph_bound = false;
}

void rl_deformable_mesh_instance::draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) {
  upload_morph();
  rl_compound_mesh_instance::draw(context, view, draw_flags);
  unbind_morph();
}

void rl_deformable_mesh_instance::draw_default(rl_draw_context* context, const rl_view* view, uint32_t part,
                                               uint32_t draw_flags) {
  upload_morph();
  rl_compound_mesh_instance::draw_default(context, view, part, draw_flags);
  unbind_morph();
}

void rl_deformable_mesh_instance::draw_material_effects(rl_draw_context* context, int32_t count,
                                                        rl_decal* const* effects) {
  upload_morph();
  rl_compound_mesh_instance::draw_material_effects(context, count, effects);
  unbind_morph();
}

void rl_deformable_mesh_instance::apply_hit(const rl_deformation_hit& hit) {
  if (morph == nullptr) return;
  // The value -1 paints the hit into each part in turn; another number outside the parts paints
  // nothing.
  if (hit.part == -1) {
    for (int32_t p = 0; p < part_count; ++p) apply_hit_to_part(hit, p);
  } else if (hit.part >= 0 && hit.part < part_count) {
    apply_hit_to_part(hit, hit.part);
  }
}

void rl_deformable_mesh_instance::apply_hit_to_part(const rl_deformation_hit& hit, int32_t part) {
  // A full weights pool raises its overflow flag there; the instance then shows no dent.
  if (!rl_morph_instance_ensure_weights(morph)) return;
  const rl_compound_part& p = parts[part];
  matrix33 orientation;
  matrix33_from_euler(orientation, p.pitch, p.bank, p.heading);
  // The hit is brought into the part's own space, where vertices can be compared as the mesh
  // stores them. For an unturned part at (10, 0, 0), a hit at (12, 0, 0) has its centre at (2, 0,
  // 0).
  const vector3 centre = vector3_unrotated(hit.position - p.position, orientation);
  if (!(p.flags & RL_PART_DEFORMABLE) || !part_lod_valid(part)) return;
  const rl_mesh_data& d = *mesh->data;
  // Weights cover the morph's vertices; a vertex past either count is refused.
  const uint32_t vertex_count = std::min(d.vertex_count, morph->weight_count);
  // One vertex is usually named by several indices. Without the mark, a vertex used by six
  // triangles would be raised six times by one hit.
  std::vector<uint8_t> visited(vertex_count, 0);
  const rl_mesh_lod& lod = d.lods[p.lod];
  for (uint32_t s = 0; s < lod.submesh_count; ++s) {
    const rl_submesh& sub = lod.submeshes[s];
    // The sum is made in 64 bits so that it cannot wrap; a sub-mesh that reaches past the index
    // data is skipped whole.
    if (uint64_t{sub.start_index} + sub.index_count > d.index_count) continue;
    for (uint32_t k = sub.start_index; k < sub.start_index + sub.index_count; ++k) {
      uint32_t v;
      if (d.index_size == 2) {
        uint16_t v16;
        std::memcpy(&v16, d.index_data + size_t{k} * 2, 2);
        // The 16-bit mark is widened so that one test below serves both index sizes.
        v = v16 == NONE_16 ? NONE_32 : v16;
      } else {
        std::memcpy(&v, d.index_data + size_t{k} * 4, 4);
      }
      if (v == NONE_32 || v >= vertex_count || visited[v]) continue;
      visited[v] = 1;
      // Weights belong to mesh vertices, not to parts, so parts that use the same vertices show
      // the same dent.
      uint8_t& weight = morph->weights[v];
      if (weight >= hit.cap) continue;
      vector3 position;
      std::memcpy(&position, d.vertex_data + size_t{v} * d.vertex_stride, 12);
      const vector3 delta = position - centre;
      weight = dent_raise_byte(weight, vector3_dot(delta, delta), hit.radius, hit.strength, hit.cap);
    }
  }
  // A part refused above leaves the flag as it was; a part that got this far clears it even when
  // no weight rose.
  flags = static_cast<uint16_t>(flags & ~RL_ENTITY_BATCHABLE);
}

bool rl_deformable_mesh_instance_add_hit(rl_deformable_mesh_instance* instance, const vector3& position, float radius,
                                         float strength, uint8_t cap, int32_t part) {
  if (instance == nullptr) return false;
  rl_deformation_hit* hit = g_hits.take();
  if (hit == nullptr) return false;
  // The hit is filled in before the pending lock is taken, since no other code can reach it until
  // it is linked.
  hit->position = position;
  hit->radius = radius;
  hit->strength = strength;
  hit->cap = cap;
  hit->part = part;
  short_lock_guard guard(g_pending_lock);
  if (instance->last_hit != nullptr) {
    instance->last_hit->next = hit;
  } else {
    instance->hits = hit;
  }
  instance->last_hit = hit;
  pending_add(instance);
  return true;
}

void rl_deformable_mesh_instances_process_hits() {
  for (;;) {
    rl_deformable_mesh_instance* instance;
    rl_deformation_hit* hits;
    {
      short_lock_guard guard(g_pending_lock);
      instance = g_pending;
      if (instance == nullptr) return;
      // The list and the ring membership are taken in one locked step. A hit added during the
      // painting starts a new list and puts the instance back into the ring, and the outer loop
      // picks it up in the same call.
      hits = instance->hits;
      instance->hits = instance->last_hit = nullptr;
      pending_remove(instance);
    }
    while (hits != nullptr) {
      // Read first, because give relinks the record into the free list.
      rl_deformation_hit* next = hits->next;
      instance->apply_hit(*hits);
      g_hits.give(hits);
      hits = next;
    }
  }
}

int rl_deformation_hits_in_use() {
  short_lock_guard guard(g_hits.lock);
  return g_hits.in_use;
}
