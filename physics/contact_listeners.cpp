/*
 * Sorts the kit's contact events into touches, contact records and per-type callbacks. During the
 * step, general_collision_listener looks up both owners, asks the building hook, counts touches,
 * sets mass factors and stores the point in the shared record buffer. Touch events raised inside
 * the step wait in a queue, and contact_records_process later hands out the records, then the
 * events, then whatever the full queue missed. Touch nodes are changed under the touch lock, and
 * the callback tables are plain globals that physics_contact_tables_init empties, so entries must
 * be set after it has run.
 */
#include "physics/contact_listeners.h"

#include "base/hook_table.h"
#include "base/sync.h"
#include "physics/physics_hooks.h"
#include "physics/physics_tweaks.h"
#include "physics/physics_world_state.h"
#include "physics/ragdoll_impulses.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "world/constraint_object.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint8_t TYPE_HUMAN = 0;
constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_BUILDING_MOVER = 1;

// touch, mass and pair are indexed by collision_pair_index, so they hold one entry per unordered
// pair of types. added and after_step are indexed by the object type itself. A null callback means
// nobody handles that case.
struct tables {
  touch_callbacks touch[CONTACT_PAIR_COUNT];
  contact_mass_entry mass[CONTACT_PAIR_COUNT];
  contact_added_callback added[CONTACT_TYPE_COUNT];
  contact_after_step_callback after_step[CONTACT_TYPE_COUNT];
  contact_pair_handler pair[CONTACT_PAIR_COUNT];
};
tables g_tables;
const contact_building_hooks DEFAULT_HOOKS{};
contact_building_hooks g_building = DEFAULT_HOOKS;

// Touch nodes: one per (object, other) pair that touches, in one pool.
// A node at count 0 that stays in use is a pair whose end event found the queue full: the
// after-step reconciliation raises it then.
struct touch_node {
  // Null marks a free node. touch_add finds a free one by searching for a null owner with
  // OBJECT_HANDLE_NONE, so a node must be reset whole when it is released.
  object* owner = nullptr;
  object_handle other = OBJECT_HANDLE_NONE;
  // Contact points the pair has at present, not steps: two bodies meeting at three points count 3.
  int16_t count = 0;
  bool announced = false;  // its begin event was dispatched or queued
  // The other object, for the reconciliation (clearing an object's touches drops its nodes on
  // both sides, so a live node never names a gone object).
  object* other_object = nullptr;
};
touch_node g_nodes[TOUCH_NODE_COUNT];
touch_event g_events[TOUCH_EVENT_CAPACITY];
int g_event_count = 0;
int g_events_dropped = 0;
// Set when the queue refuses an event, so that contact_records_process walks the node pool after
// the step only when something was missed.
bool g_reconcile = false;

critical_section* touch_lock() { return critical_section_of<struct contact_touch_lock>(); }

vector3 from_kit(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// A null object counts as type 255, which collision_pair_index maps to entry 0, so the lookup
// stays inside the tables.
int pair_of(const object* a, const object* b) { return collision_pair_index(a ? a->type : 255, b ? b->type : 255); }

bool has_touch_callbacks(const object* a, const object* b) {
  const touch_callbacks& t = g_tables.touch[pair_of(a, b)];
  return t.begin || t.end;
}

// A human keeps every object it touches in its ring (the characters walk it to find what a lying
// body rests on or is pinned by); other pairs are tracked only when someone hears their touches.
bool touch_tracked(const object* a, const object* b) {
  return a != b && (a->type == TYPE_HUMAN || b->type == TYPE_HUMAN || has_touch_callbacks(a, b));
}

void touch_dispatch(const touch_event& e) {
  const touch_callbacks& t = g_tables.touch[pair_of(e.first, e.second)];
  touch_callback cb = e.kind == 0 ? t.begin : t.end;
  if (cb) cb(e);
}

// False when the queue was full and the event is dropped.
bool touch_event_queue(const touch_event& e) {
  // The comparison is ordered: touch_add(a, b) and touch_add(b, a) raise separate events, and the
  // end of (a, b) cancels only the begin of (a, b).
  for (int i = 0; i < g_event_count; ++i) {
    if (g_events[i].first == e.first && g_events[i].second == e.second) {
      // A begin and an end of one pair within the step cancel.
      g_events[i] = g_events[--g_event_count];
      return true;
    }
  }
  if (g_event_count >= TOUCH_EVENT_CAPACITY) {
    ++g_events_dropped;
    g_reconcile = true;
    return false;
  }
  g_events[g_event_count++] = e;
  return true;
}

// Returns false only when the event was refused by a full queue. Outside the step the callback
// runs at once, while the caller still holds the touch lock. A pair without callbacks answers
// true, so its node counts as announced and the reconciliation leaves it alone.
bool touch_raise(object* a, object* b, int kind) {
  if (!has_touch_callbacks(a, b)) return true;  // nobody listens: nothing to queue
  touch_event e{a, b, kind};
  if (physics_world_in_step()) return touch_event_queue(e);
  touch_dispatch(e);
  return true;
}

// Events the full queue dropped: pairs still touching get their begin, pairs that parted their end.
void touch_reconcile() {
  critical_section_guard guard(touch_lock());
  for (touch_node& n : g_nodes) {
    if (!n.owner) continue;
    // The pair still touches and its listener already knows, so nothing was missed. What remains
    // is a pair with count above 0 whose begin was dropped, or one at count 0 whose end was
    // dropped.
    if (n.count > 0 && n.announced) continue;
    object* other = n.other_object;
    if (n.count > 0) {
      n.announced = true;
      if (other) touch_dispatch({n.owner, other, 0});
    } else {
      // The owner is copied first because the node is released before the end callback runs, so
      // the callback no longer finds the pair in the pool.
      object* owner = n.owner;
      n = touch_node{};
      if (other) touch_dispatch({owner, other, 1});
    }
  }
}

touch_node* touch_find(const object* owner, object_handle other) {
  for (touch_node& n : g_nodes) {
    if (n.owner == owner && n.other == other) return &n;
  }
  return nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(contact_building_hooks, g_building, DEFAULT_HOOKS);

// Tracks one direction only. The collision listener calls it twice with the objects exchanged, so
// each side gets its own node and its own begin event.
void touch_add(object* obj, object* other) {
  critical_section_guard guard(touch_lock());
  if (touch_node* n = touch_find(obj, other->handle)) {
    ++n->count;  // a node waiting for its end event touches again: nothing to raise
    return;
  }
  touch_node* free_node = touch_find(nullptr, OBJECT_HANDLE_NONE);
  // With all the nodes in use the touch goes untracked on this side and raises no event. The other
  // side may still have got a node, a case object_touch_clear handles in its second pass.
  if (!free_node) return;
  *free_node = {obj, other->handle, 1, false, other};
  // The node is filled in before the event is raised, because outside the step the begin callback
  // runs inside this call. If the queue is full, announced stays false and the reconciliation
  // raises the begin, provided the pair still touches by then.
  free_node->announced = touch_raise(obj, other, 0);
}

void touch_remove(object* obj, object* other) {
  critical_section_guard guard(touch_lock());
  touch_node* n = touch_find(obj, other->handle);
  // The count drops only if the node exists and is above 0. With two contact points the first
  // removal takes it from 2 to 1 and returns; the second takes it to 0 and goes on to end the
  // touch.
  if (!n || n->count <= 0 || --n->count > 0) return;
  // A pair whose begin never got out ends silently, so no listener hears an end without its begin.
  // When touch_raise answers false no callback has run and the lock is still held, so the slot
  // just released can be refilled.
  bool announced = n->announced;
  *n = touch_node{};
  // An end the queue cannot take keeps the node until the reconciliation raises it.
  if (announced && !touch_raise(obj, other, 1)) *n = {obj, other->handle, 0, true, other};
}

namespace {

object* owner_of(kit_object_id body) { return body == KIT_NO_OBJECT ? nullptr : physkit_entity_get_owner(body); }

// Builds the point as seen from the record's first object: with swap set, the kit's body[1]
// becomes the first side, and bodies, keys and velocities all follow that choice.
contact_point make_point(const kit_contact_point_added_event& e, bool swap) {
  int a = swap ? 1 : 0, b = swap ? 0 : 1;
  contact_point p;
  p.position = from_kit(e.position);
  // The kit's normal points from body[1] towards body[0]; ours from the first towards the second.
  vector3 n = from_kit(e.normal);
  p.normal = swap ? n : -n;
  p.first_velocity = from_kit(kit_body_point_velocity(e.body[a], e.position));
  p.second_velocity = from_kit(kit_body_point_velocity(e.body[b], e.position));
  p.relative_velocity = p.second_velocity - p.first_velocity;
  // Only the size of the kit's speed is kept: -3 and 3 both give 3.
  p.separating_speed = e.separating_velocity < 0.0f ? -e.separating_velocity : e.separating_velocity;
  p.first_body = e.body[a];
  p.first_key = e.key[a];
  p.second_body = e.body[b];
  p.second_key = e.key[b];
  return p;
}

building_contact_event building_event(const kit_contact_point_added_event& e, object* a, object* b) {
  building_contact_event be;
  be.type = e.type;
  be.owner[0] = a;
  be.owner[1] = b;
  for (int i = 0; i < 2; ++i) {
    be.body[i] = e.body[i];
    be.key[i] = e.key[i];
    be.shape[i] = e.shape[i];
  }
  be.position = from_kit(e.position);
  be.normal = from_kit(e.normal);
  return be;
}

class general_collision_listener : public kit_world_listener {
 public:
  // The steps have an order: the building hook comes first, so a point it rejects leaves no touch,
  // mass change or record. The type callbacks come last because they work on the record that
  // already holds the new point.
  void contact_point_added(kit_contact_point_added_event& e) override {
    object* a = owner_of(e.body[0]);
    object* b = owner_of(e.body[1]);
    if (!a || !b) return;
    // Ordering by address gives a pair the same first object whichever way round the kit reports
    // it, so its points gather under one key in the record tree.
    bool swap = reinterpret_cast<uintptr_t>(b) < reinterpret_cast<uintptr_t>(a);
    object* first = swap ? b : a;
    object* second = swap ? a : b;
    contact_point point = make_point(e, swap);
    if ((a->subtype == SUBTYPE_BUILDING_MOVER || b->subtype == SUBTYPE_BUILDING_MOVER) && g_building.contact &&
        !g_building.contact(building_event(e, a, b))) {
      e.decision = KIT_CONTACT_REJECT;
      return;
    }
    if (touch_tracked(a, b)) {
      touch_add(a, b);
      touch_add(b, a);
    }
    const contact_mass_entry& mass = g_tables.mass[pair_of(a, b)];
    if (mass.callback) {
      float factors[2] = {1.0f, 1.0f};
      // Handles and factors stay in the kit's body order, not the address order of first and
      // second, because the factors are written straight back to the event's two sides.
      object_handle handles[2] = {a->handle, b->handle};
      if (mass.callback(factors, handles, mass.data)) {
        e.change_mass = true;
        e.inverse_mass_factor[0] = factors[0];
        e.inverse_mass_factor[1] = factors[1];
      }
    }
    contact_record local;
    // With the buffer full this points at local: the callbacks below still see the point, but the
    // after-step handlers never do.
    contact_record* record = contact_record_add_point(first, second, point, &local);
    bool rejected = false, kept = false;
    // The type is checked before indexing because added has only CONTACT_TYPE_COUNT entries.
    if (contact_added_callback cb = first->type < CONTACT_TYPE_COUNT ? g_tables.added[first->type] : nullptr) {
      int answer = cb(*record);
      rejected |= answer != CONTACT_KEEP;
      kept |= answer == CONTACT_REJECT_KEEP_POINT;
    }
    if (contact_added_callback cb = second->type < CONTACT_TYPE_COUNT ? g_tables.added[second->type] : nullptr) {
      // The second object's callback gets a swapped copy so that it too finds itself as first. Of
      // its changes only the point count is carried back.
      contact_record copy = contact_record_swapped(*record);
      int answer = cb(copy);
      rejected |= answer != CONTACT_KEEP;
      kept |= answer == CONTACT_REJECT_KEEP_POINT;
      record->point_count = copy.point_count;
    }
    if (rejected) {
      // One callback asking to reject is enough, and one asking to keep the point is enough to
      // keep it. If first answers CONTACT_REJECT and second CONTACT_REJECT_KEEP_POINT, the kit
      // gets KIT_CONTACT_REJECT_KEEP and the point stays in the record.
      e.decision = kept ? KIT_CONTACT_REJECT_KEEP : KIT_CONTACT_REJECT;
      // The new point was appended last, so lowering the count takes it out again; the check
      // covers a callback that has already emptied the record.
      if (!kept && record->point_count > 0) --record->point_count;
    }
  }

  void contact_point_removed(const kit_contact_point_removed_event& e) override {
    object* a = owner_of(e.body[0]);
    object* b = owner_of(e.body[1]);
    if (!a || !b) return;
    if (a->subtype == SUBTYPE_BUILDING_MOVER || b->subtype == SUBTYPE_BUILDING_MOVER) {
      if (g_building.contact_removed) {
        // Only owners, bodies, keys and shapes are filled in for a removal; type, position and
        // normal keep their initial state and say nothing about the contact.
        building_contact_event be;
        be.owner[0] = a;
        be.owner[1] = b;
        for (int i = 0; i < 2; ++i) {
          be.body[i] = e.body[i];
          be.key[i] = e.key[i];
          be.shape[i] = e.body[i] == KIT_NO_OBJECT ? nullptr : kit_body_shape(e.body[i]);
        }
        g_building.contact_removed(be);
      }
      if (a->type == TYPE_MOVER && b->type == TYPE_MOVER) return;
    }
    if (touch_tracked(a, b)) {
      touch_remove(a, b);
      touch_remove(b, a);
    }
  }
};

class post_collide_listener : public kit_world_listener {
 public:
  void post_collide(kit_world*, float) override {
    // The hook is read on each call, so one installed after the listener was registered is still
    // heard.
    if (void (*pass)() = physics_world_hooks_get().post_collide) pass();
  }
};

class post_simulation_listener : public kit_world_listener {};

// A kit constraint removed by the kit (a body left the world, a breakable one broke) takes its
// constraint object with it.
class constraint_listener : public kit_world_listener {
 public:
  void constraint_removed(kit_world*, uint32_t constraint) override { constraint_object_kit_removed(constraint); }
};

general_collision_listener g_collision;
post_collide_listener g_post_collide;
post_simulation_listener g_post_simulation;
constraint_listener g_constraint;

void set_pair(touch_callback end, int a, int b) { g_tables.touch[collision_pair_index(a, b)].end = end; }

}  // namespace

int collision_pair_index(int type_a, int type_b) {
  if (type_a < 0 || type_a >= CONTACT_TYPE_COUNT || type_b < 0 || type_b >= CONTACT_TYPE_COUNT) return 0;
  int lo = type_a < type_b ? type_a : type_b;
  int hi = type_a < type_b ? type_b : type_a;
  // Numbers the pairs as a triangle, row by row of the larger type: types 2 and 0 give 0 + 2 * 3 /
  // 2 = 3 in either order, and the largest pair, 52 and 52, gives 52 + 1378 = 1430, the last of
  // the 1431 entries.
  return lo + hi * (hi + 1) / 2;
}

touch_callbacks* contact_touch_table() { return g_tables.touch; }
contact_mass_entry* contact_mass_table() { return g_tables.mass; }
contact_added_callback* contact_added_table() { return g_tables.added; }
contact_after_step_callback* contact_after_step_table() { return g_tables.after_step; }
contact_pair_handler* contact_pair_table() { return g_tables.pair; }

void physics_listeners_register(kit_world* world) {
  if (!world) return;
  kit_world_add_listener(world, &g_collision);
  kit_world_add_listener(world, &g_post_collide);
  kit_world_add_listener(world, &g_post_simulation);
  kit_world_add_listener(world, &g_constraint);
}

void physics_listeners_unregister(kit_world* world) {
  if (!world) return;
  kit_world_remove_listener(world, &g_constraint);
  kit_world_remove_listener(world, &g_post_collide);
  kit_world_remove_listener(world, &g_post_simulation);
  kit_world_remove_listener(world, &g_collision);
}

namespace {

// A human's contact after the step goes to the ragdoll's impact handling (its first body is the
// human's side).
void ragdoll_impact_handler(const contact_record& record) {
  ragdoll_contact c;
  c.body = record.points[0].first_body;
  c.other = record.second;
  c.point_count = record.point_count < CONTACT_RECORD_POINTS ? record.point_count : CONTACT_RECORD_POINTS;
  for (int i = 0; i < c.point_count; ++i) {
    c.points[i].position = record.points[i].position;
    // The record's normal points away from the human, the ragdoll contact's towards it.
    c.points[i].normal = -record.points[i].normal;
    c.points[i].separating_speed = record.points[i].separating_speed;
  }
  ragdoll_contact_after_step(c);
}

}  // namespace

void physics_contact_tables_init(kit_world* world) {
  physics_listeners_register(world);
  g_tables = tables{};
  g_tables.after_step[TYPE_HUMAN] = ragdoll_impact_handler;
  (void)set_pair;
}

void contact_listeners_install() {
  // Starts from the hooks already installed and replaces three of them, so the others, such as
  // post_collide, survive the install.
  physics_world_hooks hooks = physics_world_hooks_get();
  hooks.listeners_register = physics_contact_tables_init;
  hooks.listeners_unregister = physics_listeners_unregister;
  hooks.contacts_process = contact_records_process;
  physics_world_hooks_install(&hooks);
}

void contact_building_hooks_install(const contact_building_hooks* hooks) {
  // Null restores the defaults, whose empty hooks keep every contact.
  g_building = hooks ? *hooks : contact_building_hooks{};
}

void touch_pool_init() {
  critical_section_guard guard(touch_lock());
  for (touch_node& n : g_nodes) n = touch_node{};
  g_event_count = 0;
  g_events_dropped = 0;
  g_reconcile = false;
}

void object_touch_clear(object* obj) {
  if (!obj) return;
  critical_section_guard guard(touch_lock());
  for (touch_node& n : g_nodes) {
    if (n.owner != obj) continue;
    object* other = n.other_object;
    n = touch_node{};
    if (!other) continue;
    // The node is released before the callback runs, so the callback does not find the ended touch
    // in the pool.
    touch_dispatch({obj, other, 1});
    if (touch_node* back = touch_find(other, obj->handle)) {
      *back = touch_node{};
      touch_dispatch({other, obj, 1});
    }
  }
  // Nodes of others that still name the object (their own side found the pool full): a ring
  // never keeps a gone object.
  for (touch_node& n : g_nodes) {
    if (!n.owner || n.other_object != obj) continue;
    object* owner = n.owner;
    n = touch_node{};
    touch_dispatch({owner, obj, 1});
  }
}

void contact_records_drop(object* owner) {
  if (!owner) return;
  // The records go first, so the end callbacks run when no buffered record of this object holds
  // points any more.
  contact_records_cut(owner);
  object_touch_clear(owner);
}

bool object_has_touches(object* obj) {
  critical_section_guard guard(touch_lock());
  for (const touch_node& n : g_nodes) {
    // A node at count 0 only waits for its end event and no longer counts as a touch.
    if (n.owner == obj && n.count > 0) return true;
  }
  return false;
}

int touch_events_dropped() { return g_events_dropped; }

int object_contact_ring(const object* obj, object_handle* out, int capacity) {
  if (!obj || !out || capacity <= 0) return 0;
  critical_section_guard guard(touch_lock());
  int n = 0;
  for (const touch_node& node : g_nodes) {
    if (node.owner != obj || node.count <= 0) continue;
    if (n >= capacity) break;
    out[n++] = node.other;
  }
  return n;
}

// Runs after the step in a fixed order: type handlers and pair handlers for each record, then the
// queued touch events, then the reconciliation.
void contact_records_process() {
  int count = contact_record_count();
  for (int i = 0; i < count; ++i) {
    const contact_record& r = *contact_record_at(i);
    // contact_records_cut and rejected points leave records with no points in the buffer; handlers
    // may therefore rely on points[0].
    if (r.point_count <= 0 || !r.first || !r.second) continue;
    if (r.first->type < CONTACT_TYPE_COUNT && g_tables.after_step[r.first->type]) {
      g_tables.after_step[r.first->type](r);
    }
    if (r.second->type < CONTACT_TYPE_COUNT && g_tables.after_step[r.second->type]) {
      // Each side's handler sees its own object as first, so a contact between two humans runs the
      // human handler twice, once from each side. The pair handler runs once, in the record's own
      // order.
      g_tables.after_step[r.second->type](contact_record_swapped(r));
    }
    if (contact_pair_handler h = g_tables.pair[pair_of(r.first, r.second)]) h(r);
  }
  contact_record_points_clear();
  int events = g_event_count;
  g_event_count = 0;
  for (int i = 0; i < events; ++i) touch_dispatch(g_events[i]);
  if (g_reconcile) {
    g_reconcile = false;
    touch_reconcile();
  }
}

namespace {
// A fixed body counts as massless.
float moving_mass(kit_object_id body) {
  if (body == KIT_NO_OBJECT || kit_body_motion_type(body) == KIT_MOTION_FIXED) return 0.0f;
  return kit_body_mass(body);
}
}  // namespace

float contact_impact_energy(const contact_record& record, vector3* position, vector3* normal, vector3* other,
                            int* point_index) {
  // Starts below zero so that a point with no energy is still chosen; -1 as the index then means
  // the record had no points. In that case the result is 0 and position, normal and other are left
  // untouched.
  float best = -1.0f;
  int best_index = -1;
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const contact_point& p = record.points[i];
    float ma = moving_mass(p.first_body);
    float mb = moving_mass(p.second_body);
    float s2 = p.separating_speed * p.separating_speed;
    float e;
    // Against a body that does not yield, the moving one spends its whole speed along the normal:
    // mass 2 at speed 3 gives 2 * 9 = 18.
    if (ma < 0.001f) {
      e = mb * s2;
    } else if (mb < 0.001f) {
      e = ma * s2;
    } else {
      vector3 va = p.normal * vector3_dot(p.first_velocity, p.normal);
      vector3 vb = p.normal * vector3_dot(p.second_velocity, p.normal);
      // The common velocity both bodies would share after a fully inelastic hit; the energy is
      // measured from it, without the factor one half. Masses 1 and 3 with speeds 4 and 0 along
      // the normal share 1, giving 1 * 9 + 3 * 1 = 12.
      vector3 v = (va * ma + vb * mb) * (1.0f / (ma + mb));
      e = ma * vector3_length_squared(va - v) + mb * vector3_length_squared(vb - v);
    }
    if (e > best) {
      best = e;
      best_index = i;
    }
  }
  if (point_index) *point_index = best_index;
  if (best_index < 0) return 0.0f;
  const contact_point& p = record.points[best_index];
  if (position) *position = p.position;
  if (normal) *normal = p.normal;
  if (other) *other = p.relative_velocity;
  return best * g_physics_tweaks.collision_damage_multiplier;
}
