// Contact points and touching pairs. Bullet's manifolds hold the points; every point the kit has
// reported carries a record in its user slot, so a point without one is new. After collision
// detection the contact pass reports each new point (list children filtered first), drops the
// rejected ones before the solver, and counts the accepted points of every body pair: the first
// starts the pair, the last one gone ends it. Bullet tells of a point going through its destroyed
// callback, which it calls for points that carry user data. Collision detection notes the
// manifolds that hold new or kept points as it fills them, so the pass reads only those; the
// points dropped during detection are told of at the start of the pass, in Bullet's order.

#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

constexpr int RECORD_CHUNK = 256;

// A point's user slot holds its record; the low bit marks a kept point, so that the contact pass
// can tell kept points without reading their records.
constexpr uintptr_t KEPT_BIT = 1;

kit_contact_record* record_of(const void* data) {
  return reinterpret_cast<kit_contact_record*>(reinterpret_cast<uintptr_t>(data) & ~KEPT_BIT);
}

bool is_kept(const void* data) { return reinterpret_cast<uintptr_t>(data) & KEPT_BIT; }

uint64_t pair_key(kit_object_id a, kit_object_id b) {
  return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

kit_contact_record* record_alloc(kit_world* w) {
  if (!w->free_records) {
    size_t bytes = sizeof(kit_contact_record) * RECORD_CHUNK;
    auto* chunk = static_cast<kit_contact_record*>(kit_memory_alloc(bytes, 16));
    if (!chunk) kit_out_of_system_memory(bytes);
    w->record_chunks.push_back(chunk);
    for (int i = 0; i < RECORD_CHUNK; ++i) {
      new (&chunk[i]) kit_contact_record();
      chunk[i].next_free = w->free_records;
      w->free_records = &chunk[i];
    }
  }
  kit_contact_record* r = w->free_records;
  w->free_records = r->next_free;
  *r = kit_contact_record{};
  r->world = w;
  return r;
}

void record_free(kit_world* w, kit_contact_record* r) {
  r->next_free = w->free_records;
  w->free_records = r;
}

void end_pair(kit_world* w, kit_pair_state* p) {
  kit_object_id a = p->body[0], b = p->body[1];
  if (p->change_mass) --w->mass_changed_pairs;
  w->pairs.erase(pair_key(a, b));
  kit_world_notify(w, [&](kit_world_listener* l) { l->contact_pair_ended(w, a, b); });
}

// During collision detection a pair may lose its last point and gain a new one in the same step:
// its end waits for the end of the contact pass.
void pair_point_gone(kit_world* w, kit_pair_state* p) {
  if (--p->touching > 0) return;
  if (!w->collision_pass) {
    end_pair(w, p);
  } else if (!p->end_pending) {
    p->end_pending = true;
    w->ending_pairs.push_back(pair_key(p->body[0], p->body[1]));
  }
}

void point_gone(kit_contact_record* rec) {
  kit_world* w = rec->world;
  kit_contact_point_removed_event event;
  event.world = w;
  for (int i = 0; i < 2; ++i) {
    event.body[i] = rec->body[i];
    event.key[i] = rec->key[i];
  }
  kit_world_notify(w, [&](kit_world_listener* l) { l->contact_point_removed(event); });
  if (rec->pair) pair_point_gone(w, rec->pair);
  record_free(w, rec);
}

// The world whose collision detection runs on this thread. The points Bullet drops meanwhile wait
// in its list, and the contact pass tells of them in Bullet's order before it reports new points:
// their records and pairs, scattered in memory, are then fetched ahead of use.
thread_local kit_world* detecting_world = nullptr;

bool on_point_destroyed(void* data) {
  if (detecting_world) {
    detecting_world->gone_points.push_back(record_of(data));
  } else {
    point_gone(record_of(data));
  }
  return true;
}

void tell_gone_points(kit_world* w) {
  constexpr size_t AHEAD = 8;
  kit_vector<kit_contact_record*>& gone = w->gone_points;
  for (size_t i = 0; i < gone.size(); ++i) {
    if (i + AHEAD < gone.size()) __builtin_prefetch(gone[i + AHEAD]);
    if (i + AHEAD / 2 < gone.size() && gone[i + AHEAD / 2]->pair) __builtin_prefetch(gone[i + AHEAD / 2]->pair);
    point_gone(gone[i]);
  }
  gone.clear();
}

// Materials combine as geometric means: sqrt(a b), so that a very slippery or very bouncy body
// keeps its character against ordinary ones (Bullet's product would square small values).
btScalar combined_friction(const btCollisionObject* a, const btCollisionObject* b) {
  btScalar f = btSqrt(a->getFriction() * b->getFriction());
  return f > 10.0f ? 10.0f : f;
}

btScalar combined_restitution(const btCollisionObject* a, const btCollisionObject* b) {
  return btSqrt(a->getRestitution() * b->getRestitution());
}

bool is_container(const kit_shape* s) { return s && (s->type == KIT_SHAPE_LIST || s->type == KIT_SHAPE_COLLECTION); }

bool child_enabled(const kit_shape* keyed, uint32_t key) {
  return keyed->type != KIT_SHAPE_LIST || (key < keyed->child_enabled.size() && keyed->child_enabled[key]);
}

// Disabled list children never collide; the game's filter decides for list and collection
// children against whatever is on the other side.
bool children_allowed(kit_world* w, const kit_object* a, uint32_t key_a, const kit_object* b, uint32_t key_b) {
  const kit_shape* sa = kit_shape_keyed(a->shape);
  const kit_shape* sb = kit_shape_keyed(b->shape);
  bool ca = is_container(sa) && key_a != KIT_KEY_NONE;
  bool cb = is_container(sb) && key_b != KIT_KEY_NONE;
  if (!ca && !cb) return true;
  if ((ca && !child_enabled(sa, key_a)) || (cb && !child_enabled(sb, key_b))) return false;
  if (!w->filter) return true;
  uint32_t info_a = ca ? kit_shape_child_filter_info(sa, key_a) : 0;
  uint32_t info_b = cb ? kit_shape_child_filter_info(sb, key_b) : 0;
  kit_collidable col_a = kit_collidable_of(a), col_b = kit_collidable_of(b);
  if (ca && cb) return w->filter->child_pair(col_a, key_a, info_a, col_b, key_b, info_b);
  if (cb) return w->filter->child_against_collidable(col_a, col_b, key_b, info_b);
  return w->filter->child_against_collidable(col_b, col_a, key_a, info_a);
}

btVector3 point_velocity(const btCollisionObject* o, const btVector3& point) {
  const btRigidBody* r = btRigidBody::upcast(o);
  return r ? r->getVelocityInLocalPoint(point - r->getWorldTransform().getOrigin()) : btVector3(0, 0, 0);
}

// The pair of an accepted point already in the manifold (the manifold holds one body pair, and a
// point counted in its pair keeps the pair alive); null when there is none.
kit_pair_state* manifold_pair(const btPersistentManifold* m) {
  for (int j = 0; j < m->getNumContacts(); ++j) {
    const void* data = m->getContactPoint(j).m_userPersistentData;
    if (data != nullptr && !is_kept(data) && record_of(data)->pair != nullptr) return record_of(data)->pair;
  }
  return nullptr;
}

// The manifold's other points name the pair without a search of the pair table.
kit_pair_state* touch_pair(kit_world* w, const btPersistentManifold* m, const kit_object* a, const kit_object* b,
                           bool* started) {
  kit_pair_state* p = manifold_pair(m);
  bool fresh = false;
  if (p == nullptr) {
    auto [it, inserted] = w->pairs.try_emplace(pair_key(a->id, b->id));
    p = &it->second;
    fresh = inserted;
  }
  if (fresh) {
    p->body[0] = a->id < b->id ? a->id : b->id;
    p->body[1] = a->id < b->id ? b->id : a->id;
  }
  *started = fresh;
  p->end_pending = false;
  ++p->touching;
  return p;
}

void change_mass(kit_world* w, kit_pair_state* p, const kit_contact_point_added_event& event) {
  if (!p->change_mass) ++w->mass_changed_pairs;
  p->change_mass = true;
  bool same_order = event.body[0] == p->body[0];
  p->inverse_mass_factor[0] = event.inverse_mass_factor[same_order ? 0 : 1];
  p->inverse_mass_factor[1] = event.inverse_mass_factor[same_order ? 1 : 0];
}

void report_new_point(kit_world* w, btPersistentManifold* m, int index, const kit_object* a, const kit_object* b) {
  btManifoldPoint& pt = m->getContactPoint(index);
  uint32_t key_a = kit_shape_key_from_bullet(a->shape, pt.m_partId0, pt.m_index0);
  uint32_t key_b = kit_shape_key_from_bullet(b->shape, pt.m_partId1, pt.m_index1);
  if (!children_allowed(w, a, key_a, b, key_b)) {
    m->removeContactPoint(index);
    return;
  }
  kit_contact_point_added_event event;
  event.world = w;
  event.body[0] = a->id;
  event.body[1] = b->id;
  event.key[0] = key_a;
  event.key[1] = key_b;
  event.shape[0] = kit_shape_at_key(a->shape, key_a);
  event.shape[1] = kit_shape_at_key(b->shape, key_b);
  event.position = kit_from_bt(pt.getPositionWorldOnB());
  event.normal = kit_from_bt(pt.m_normalWorldOnB);
  event.distance = pt.getDistance();
  event.separating_velocity = kit_contact_separating_velocity(m, pt);
  kit_world_notify(w, [&](kit_world_listener* l) { l->contact_point_added(event); });
  if (event.decision == KIT_CONTACT_REJECT) {
    m->removeContactPoint(index);
    return;
  }
  kit_contact_record* rec = record_alloc(w);
  rec->body[0] = a->id;
  rec->body[1] = b->id;
  rec->key[0] = key_a;
  rec->key[1] = key_b;
  pt.m_userPersistentData = rec;
  if (event.decision == KIT_CONTACT_REJECT_KEEP) {
    pt.m_userPersistentData = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(rec) | KEPT_BIT);
    pt.m_distance1 = INFINITY;  // the solver takes only points within its processing threshold
    return;
  }
  bool started = false;
  rec->pair = touch_pair(w, m, a, b, &started);
  if (event.change_mass) change_mass(w, rec->pair, event);
  if (!started) return;
  kit_object_id first = rec->pair->body[0], second = rec->pair->body[1];
  kit_world_notify(w, [&](kit_world_listener* l) { l->contact_pair_started(w, first, second); });
}

}  // namespace

void kit_contacts_install() {
  gContactDestroyedCallback = on_point_destroyed;
  gCalculateCombinedFrictionCallback = combined_friction;
  gCalculateCombinedRestitutionCallback = combined_restitution;
}

bool kit_contacts_child_refused(kit_world* w, const kit_object* owner, int index, const kit_object* other) {
  const kit_shape* keyed = kit_shape_keyed(owner->shape);
  if (!keyed || keyed->type != KIT_SHAPE_LIST || index < 0 || index >= int(keyed->children.size())) return false;
  if (!child_enabled(keyed, uint32_t(index))) return true;
  // Against a list or collection the other side's child has its say too: only the point knows it.
  if (is_container(kit_shape_keyed(other->shape))) return false;
  return !children_allowed(w, owner, uint32_t(index), other, KIT_KEY_NONE);
}

void kit_contacts_note_manifold(kit_world* w, btPersistentManifold* m) {
  for (int j = 0; j < m->getNumContacts(); ++j) {
    const void* data = m->getContactPoint(j).m_userPersistentData;
    if (!data || is_kept(data)) {
      w->fresh_manifolds.push_back(m);
      return;
    }
  }
}

void kit_contacts_forget_manifold(kit_world* w, const btPersistentManifold* m) {
  kit_vector<btPersistentManifold*>& fresh = w->fresh_manifolds;
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (fresh[i] != m) continue;
    fresh[i] = fresh.back();
    fresh.pop_back();
    return;
  }
}

void kit_contacts_before_detection(kit_world* w) { detecting_world = w; }

namespace {

// The noted manifolds lie scattered in memory and left the cache during detection: the pass
// fetches a few ahead of use the lines it reads, the points' user slots and the manifold's tail,
// where Bullet keeps its bodies and point count after the point cache.
constexpr size_t MANIFOLDS_AHEAD = 4;

void prefetch_manifold(const btPersistentManifold* m) {
  for (int j = 0; j < MANIFOLD_CACHE_SIZE; ++j) __builtin_prefetch(&m->getContactPoint(j).m_userPersistentData);
  __builtin_prefetch(reinterpret_cast<const char*>(m + 1) - 64);
}

}  // namespace

void kit_contacts_after_detection(kit_world* w) {
  detecting_world = nullptr;
  tell_gone_points(w);
  // The noted manifolds move aside: hooks below may make and drop manifolds of their own.
  w->reading_manifolds.swap(w->fresh_manifolds);
  const kit_vector<btPersistentManifold*>& reading = w->reading_manifolds;
  for (size_t i = 0; i < reading.size(); ++i) {
    if (i + MANIFOLDS_AHEAD < reading.size()) prefetch_manifold(reading[i + MANIFOLDS_AHEAD]);
    btPersistentManifold* m = reading[i];
    // Backwards: removing a point moves the last one into its place.
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      btManifoldPoint& pt = m->getContactPoint(j);
      if (!pt.m_userPersistentData) {
        report_new_point(w, m, j, kit_object_of(m->getBody0()), kit_object_of(m->getBody1()));
      } else if (is_kept(pt.m_userPersistentData)) {
        pt.m_distance1 = INFINITY;
      }
    }
  }
  w->reading_manifolds.clear();
  kit_contacts_finish_pass(w);
}

void kit_contacts_finish_pass(kit_world* w) {
  w->collision_pass = false;
  for (uint64_t key : w->ending_pairs) {
    auto it = w->pairs.find(key);
    if (it != w->pairs.end() && it->second.end_pending && it->second.touching == 0) end_pair(w, &it->second);
  }
  w->ending_pairs.clear();
}

// Drops the points of a body's list children that are now disabled or refused.
void kit_contacts_refilter(kit_world* w, kit_body* body, int) {
  kit_world_lock lock(w);
  btDispatcher* d = w->dispatcher;
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getBody0() != body->rigid && m->getBody1() != body->rigid) continue;
    const kit_object* a = kit_object_of(m->getBody0());
    const kit_object* b = kit_object_of(m->getBody1());
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      const void* data = m->getContactPoint(j).m_userPersistentData;
      const kit_contact_record* rec = data ? record_of(data) : nullptr;
      if (rec && !children_allowed(w, a, rec->key[0], b, rec->key[1])) m->removeContactPoint(j);
    }
  }
}

void kit_contacts_release(kit_world* w) {
  for (kit_contact_record* chunk : w->record_chunks) kit_memory_free(chunk);
  w->record_chunks.clear();
  w->free_records = nullptr;
  w->pairs.clear();
}

btScalar kit_contact_separating_velocity(const btPersistentManifold* m, const btManifoldPoint& pt) {
  btVector3 relative =
      point_velocity(m->getBody0(), pt.getPositionWorldOnA()) - point_velocity(m->getBody1(), pt.getPositionWorldOnB());
  return relative.dot(pt.m_normalWorldOnB);
}

// Pair lookup for the solver.
const kit_pair_state* kit_contact_pair_of(const btManifoldPoint& point) {
  return point.m_userPersistentData ? record_of(point.m_userPersistentData)->pair : nullptr;
}

kit_object_id kit_contact_first_body(const btManifoldPoint& point) {
  return point.m_userPersistentData ? record_of(point.m_userPersistentData)->body[0] : KIT_NO_OBJECT;
}
