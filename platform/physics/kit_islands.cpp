// The island view after a step. Bullet joins bodies into islands afresh every step (by their
// overlapping pairs and constraints) and leaves each moving body's island in its island tag; the
// view groups the world's dynamic bodies by that tag.

#include <algorithm>

#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

namespace {

struct tagged {
  int64_t tag;
  kit_body* body;
};

// A body with no tag yet (added since the last step) is an island of its own.
int64_t island_tag(const kit_body* b, int64_t* next_own) {
  int tag = b->rigid->getIslandTag();
  return tag >= 0 ? tag : --*next_own;
}

kit_island* island_of(kit_world* w, const btCollisionObject* o) {
  // A collision object the kit does not own (no user record) belongs to no island.
  const kit_object* k = o ? kit_object_of(o) : nullptr;
  if (!k || k->kind != KIT_BROAD_PHASE_ENTITY) return nullptr;
  const kit_body* b = static_cast<const kit_body*>(k);
  if (b->island_slot < 0) return nullptr;
  return &w->islands[b->island_active ? 1 : 0][size_t(b->island_slot)];
}

void count_contacts(kit_world* w) {
  btDispatcher* d = w->dispatcher;
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    kit_island* island = island_of(w, m->getBody0());
    if (!island) island = island_of(w, m->getBody1());
    if (!island) continue;
    ++island->constraints;
    island->contact_points += m->getNumContacts();
  }
  btDiscreteDynamicsWorld* bw = kit_dynamics_bullet(w->dynamics);
  for (int i = 0; i < bw->getNumConstraints(); ++i) {
    btTypedConstraint* c = bw->getConstraint(i);
    kit_island* island = island_of(w, &c->getRigidBodyA());
    if (!island) island = island_of(w, &c->getRigidBodyB());
    if (!island) continue;
    ++island->constraints;
    ++island->joints;
  }
}

kit_island* island_at(kit_world* w, bool active, int index) {
  kit_islands_build(w);
  kit_vector<kit_island>& list = w->islands[active ? 1 : 0];
  return index >= 0 && index < int(list.size()) ? &list[size_t(index)] : nullptr;
}

}  // namespace

void kit_islands_build(kit_world* w) {
  if (w->islands_valid) return;
  for (kit_vector<kit_island>& list : w->islands) list.clear();
  w->island_bodies.clear();
  kit_vector<tagged> order;
  int64_t next_own = 0;
  for (kit_body* b : w->bodies) {
    b->island_slot = -1;
    if (kit_motion_is_dynamic(b->motion_type)) order.push_back({island_tag(b, &next_own), b});
  }
  std::stable_sort(order.begin(), order.end(), [](const tagged& x, const tagged& y) { return x.tag < y.tag; });
  for (size_t i = 0; i < order.size();) {
    size_t end = i;
    bool active = false;
    while (end < order.size() && order[end].tag == order[i].tag) active |= order[end++].body->rigid->isActive();
    kit_vector<kit_island>& list = w->islands[active ? 1 : 0];
    kit_island island;
    island.active = active;
    island.first = int(w->island_bodies.size());
    island.count = int(end - i);
    for (; i < end; ++i) {
      order[i].body->island_slot = int(list.size());
      order[i].body->island_active = active;
      w->island_bodies.push_back(order[i].body->id);
    }
    list.push_back(island);
  }
  count_contacts(w);
  w->islands_valid = true;
}

int kit_world_island_count(kit_world* world, bool active) {
  if (!world) return 0;
  kit_islands_build(world);
  return int(world->islands[active ? 1 : 0].size());
}

bool kit_world_get_island(kit_world* world, bool active, int index, kit_island_info* out) {
  kit_island* island = world ? island_at(world, active, index) : nullptr;
  if (!island) return kit_fail("no island %d", index);
  out->active = island->active;
  out->entity_count = island->count;
  out->constraint_count = island->constraints;
  // A solver body per entity, a contact row and two friction rows per point, six rows per joint.
  uint64_t rows = uint64_t(island->contact_points) * 3 + uint64_t(island->joints) * 6;
  out->solver_memory = uint64_t(island->count) * sizeof(btSolverBody) + rows * sizeof(btSolverConstraint);
  return true;
}

int kit_world_island_bodies(kit_world* world, bool active, int index, kit_object_id* out, int capacity) {
  kit_island* island = world ? island_at(world, active, index) : nullptr;
  if (!island) return 0;
  for (int i = 0; i < island->count && i < capacity; ++i) out[i] = world->island_bodies[size_t(island->first + i)];
  return island->count;
}

bool kit_world_split_island(kit_world*, bool, int) { return false; }
bool kit_world_merge_islands(kit_world*, bool, int, int) { return false; }
