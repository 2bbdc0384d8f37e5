// The mover base's shared tables: the script event queues, the building-type lists, the
// multiplayer reference points, and the shared part of removal.
#include <algorithm>

#include "app/match_state.h"
#include "base/locked_pool.h"
#include "destruction/object_mover.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/level_object_state.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// ---- event queues: a pool of 128 nodes each; the used list holds the pending movers ----

struct event_node {
  // A handle and not a pointer, because the mover may be gone before the pass reaches the node.
  object_handle handle;
};

locked_pool_of<event_node, 128>& damage_events() {
  static locked_pool_of<event_node, 128> pool("mover damage events");
  return pool;
}

locked_pool_of<event_node, 128>& destruction_events() {
  static locked_pool_of<event_node, 128> pool("mover destruction events");
  return pool;
}

bool queue_event(locked_pool_of<event_node, 128>& pool, object_mover* mover, uint32_t flag) {
  if ((mover->mover_flags & MOVER_DEBRIS) || (mover->mover_flags & flag)) return false;
  event_node* node = pool.take();
  if (!node) return false;
  node->handle = mover->handle;
  // Set only once a node is held. If the pool is full the flag stays clear, and the mover can be
  // queued again later.
  mover->mover_flags |= flag;
  return true;
}

// Gives null for an object that is not a mover, so callers test the result before use.
object_mover* mover_of(object_handle handle) { return dynamic_cast<object_mover*>(object_from_handle(handle)); }

// Raises and frees the pending nodes (of one mover only when `only` is set).
void raise_events(locked_pool_of<event_node, 128>& pool, int event, uint32_t flag, object_mover* only) {
  for (event_node* node = pool.first(); node;) {
    // For a single mover the handles are compared without a lookup, and the caller's pointer is
    // used directly. In the full pass a node whose mover no longer resolves is freed without an
    // event.
    object_mover* mover = only ? (node->handle == only->handle ? only : nullptr) : mover_of(node->handle);
    if (only && !mover) {
      node = pool.next(node);
      continue;
    }
    if (mover) {
      // The damage fraction is read now and not when the event was queued, so several hits between
      // two passes give one event with the latest value.
      if (event == SCRIPT_EVENT_BUILDING_DAMAGED)
        script_services_get().raise_event_value(event, mover->handle, mover->get_damage_percent());
      else
        script_services_get().raise_event(event, mover->handle, OBJECT_HANDLE_NONE);
      // Cleared after the event is raised: a queue call for this mover made from within the event
      // is refused, and one made later takes a new node.
      mover->mover_flags &= ~flag;
    }
    // Freeing returns the next node, so the walk must not touch the freed one again.
    node = pool.free(node);
  }
}

// ---- building-type lists: one slot pool of 128, a used list per building-type bit ----

struct type_slot {
  object_handle handle;
};

// All seven lists draw on the same 128 slots, so a mover with two type bits uses two of them and
// one long list can leave none for the others.
locked_pool_of<type_slot, BUILDING_TYPE_SLOTS>& type_slots() {
  static locked_pool_of<type_slot, BUILDING_TYPE_SLOTS> pool("building type lists");
  return pool;
}

// ---- reference points ----

struct reference_point {
  vector3 position;
  float score;
};

struct reference_table {
  // Sized for the candidates while they are scored; after a build at most 256 entries are in use.
  reference_point points[REFERENCE_POINTS_TAKEN];
  int count = 0;
  bool built = false;
};

reference_table& references() {
  static reference_table table;
  return table;
}

uint16_t nearest_point(const reference_table& t, const vector3& position) {
  uint16_t best = REFERENCE_POINT_NONE;
  float best_d2 = 0.0f;
  for (int i = 0; i < t.count; ++i) {
    const float d2 = vector3_length_squared(t.points[i].position - position);
    // Testing for the empty marker makes the first point win whatever its distance. On a tie the
    // lower index stays, and an empty table returns REFERENCE_POINT_NONE.
    if (best == REFERENCE_POINT_NONE || d2 < best_d2) {
      best = static_cast<uint16_t>(i);
      best_d2 = d2;
    }
  }
  return best;
}

template <typename F>
void for_each_level_mover(F f) {
  // The list holds indices into the world's object array, checked against its size before use. The
  // callback must not add or remove movers, since the list is read live during the walk.
  const world& w = world_main();
  if (!w.objects || OBJECT_TYPE_MOVER >= WORLD_TYPE_LISTS) return;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    const uint16_t index = list.items[i];
    if (index >= w.object_count) continue;
    if (auto* mover = dynamic_cast<object_mover*>(w.objects[index])) f(mover);
  }
}

// Both mover pools (4000 buildings, 3072 general movers) fit.
constexpr int MOVER_PASS_CAPACITY = 8192;

struct anchor_list {
  object_handle handles[ANCHOR_CHECK_CAPACITY];
  int count = 0;
};

anchor_list& anchor_checks() {
  static anchor_list list;
  return list;
}

}  // namespace

void object_mover_frame_pass(bool level_loading) {
  // Handles first: a fade may remove a mover and reorder the type list. Main thread only.
  static object_handle handles[MOVER_PASS_CAPACITY];
  int count = 0;
  for_each_level_mover([&](object_mover* mover) {
    if (count < static_cast<int>(std::size(handles))) handles[count++] = mover->handle;
  });
  // Each handle is resolved again just before its turn, so a mover removed by an earlier fade in
  // this pass is skipped.
  for (int i = 0; i < count; ++i)
    if (object_mover* mover = mover_of(handles[i])) mover->distance_fade();
  anchor_check_pass(level_loading);
}

bool anchor_check_add(object_handle mover) {
  anchor_list& list = anchor_checks();
  if (list.count >= ANCHOR_CHECK_CAPACITY) return false;
  list.handles[list.count++] = mover;
  return true;
}

void anchor_check_pass(bool level_loading) {
  anchor_list& list = anchor_checks();
  // The number of steps is fixed before the loop. With A, B and C listed while loading and A
  // failing, three steps run and A is left for the next pass; looping until the list is empty
  // would never end for a mover that keeps failing.
  for (int steps = level_loading ? list.count : 1; steps > 0 && list.count > 0; --steps) {
    const object_handle handle = list.handles[0];
    // Moving the rest down keeps the order of arrival, and the slot this frees leaves room to
    // append the mover again.
    std::copy(list.handles + 1, list.handles + list.count, list.handles);
    --list.count;
    object_mover* mover = mover_of(handle);
    if (mover && !mover->collect_anchors()) anchor_check_add(handle);
  }
}

int anchor_check_count() { return anchor_checks().count; }

void anchor_check_clear() { anchor_checks().count = 0; }

bool object_mover_queue_damage_event(object_mover* mover) {
  return queue_event(damage_events(), mover, MOVER_DAMAGE_EVENT_QUEUED);
}

bool object_mover_queue_destruction_event(object_mover* mover) {
  return queue_event(destruction_events(), mover, MOVER_DESTRUCTION_EVENT_QUEUED);
}

void object_mover_events_pass() {
  // Damage goes first, so a mover with both events pending reports its damage before its
  // destruction.
  raise_events(damage_events(), SCRIPT_EVENT_BUILDING_DAMAGED, MOVER_DAMAGE_EVENT_QUEUED, nullptr);
  raise_events(destruction_events(), SCRIPT_EVENT_BUILDING_DESTROYED, MOVER_DESTRUCTION_EVENT_QUEUED, nullptr);
}

int object_mover_events_pending() { return damage_events().used_count() + destruction_events().used_count(); }

bool building_type_list_add(int bit, object_handle handle) {
  if (bit < 0 || bit >= BUILDING_TYPE_BITS) return false;
  // Nothing checks for duplicates: adding a handle twice takes two slots, and removal frees both.
  type_slot* slot = type_slots().take(bit);
  if (!slot) return false;
  slot->handle = handle;
  return true;
}

void building_type_list_remove(int bit, object_handle handle) {
  if (bit < 0 || bit >= BUILDING_TYPE_BITS) return;
  auto& pool = type_slots();
  for (type_slot* slot = pool.first(bit); slot;) slot = slot->handle == handle ? pool.free(slot) : pool.next(slot);
}

object_mover* building_type_nearest(const vector3& position) {
  auto& pool = type_slots();
  object_mover* best = nullptr;
  float best_d2 = 0.0f;
  for (type_slot* slot = pool.first(1); slot; slot = pool.next(slot)) {
    object_mover* mover = mover_of(slot->handle);
    // A slot whose mover no longer resolves is passed over but stays in the list until it is
    // removed or the lists are cleared.
    if (!mover) continue;
    const float d2 = vector3_length_squared(mover->position - position);
    if (!best || d2 < best_d2) {
      best = mover;
      best_d2 = d2;
    }
  }
  return best;
}

int building_type_list_count(int bit) {
  return bit < 0 || bit >= BUILDING_TYPE_BITS ? 0 : type_slots().used_count(bit);
}

void building_type_lists_clear() {
  auto& pool = type_slots();
  for (int bit = 0; bit < BUILDING_TYPE_BITS; ++bit)
    for (type_slot* slot = pool.first(bit); slot;) slot = pool.free(slot);
}

void reference_points_build() {
  reference_table& t = references();
  t.count = 0;
  t.built = false;
  if (!multi_match_active()) return;
  for_each_level_mover([&](object_mover* mover) {
    if (t.count < REFERENCE_POINTS_TAKEN) t.points[t.count++] = {mover->position, 0.0f};
  });
  for (int i = 0; i < t.count; ++i) {
    float score = 0.0f;
    // A point far from the others scores high. For points at 0, 1 and 10 on a line the scores are
    // 101, 82 and 181, so the one at 10 ranks first and the one at 1 last. The work grows with the
    // square of the count, up to 262144 distances.
    for (int j = 0; j < t.count; ++j) score += vector3_length_squared(t.points[i].position - t.points[j].position);
    t.points[i].score = score;
  }
  if (t.count > REFERENCE_POINTS_USED) {
    // Equal scores keep their type-list order, so the result does not depend on how the sort
    // works. With 256 points or fewer nothing is sorted and the indices follow the type list.
    std::stable_sort(t.points, t.points + t.count,
                     [](const reference_point& a, const reference_point& b) { return a.score > b.score; });
    t.count = REFERENCE_POINTS_USED;
  }
  t.built = true;
  // This needs the final table, because sorting and cutting change the indices. It visits every
  // listed mover, including those whose own position was not kept as a point.
  for_each_level_mover([&](object_mover* mover) { mover->reference_point = nearest_point(t, mover->position); });
}

uint16_t reference_point_nearest(const vector3& position) {
  const reference_table& t = references();
  // A table left from an ended match is not used, even though it is still marked as built.
  if (!multi_match_active() || !t.built) return REFERENCE_POINT_NONE;
  return nearest_point(t, position);
}

int reference_point_count() { return references().count; }

const vector3* reference_point_at(int index) {
  const reference_table& t = references();
  return index >= 0 && index < t.count ? &t.points[index].position : nullptr;
}

void reference_points_clear() {
  references().count = 0;
  references().built = false;
}

void object_mover_remove(object_mover* mover) {
  multiplayer_services_get().game_mode_removed(mover);
  // The script points live in the level-object state's records, so they are released before that
  // state is freed.
  script_points_release(mover);
  level_object_state_free(mover->level_state);
  // Later code tests this pointer to see whether a state exists, so it must not keep the freed
  // address.
  mover->level_state = nullptr;
  for (int bit = 0; bit < BUILDING_TYPE_BITS; ++bit)
    if (mover->building_type & (1u << bit)) building_type_list_remove(bit, mover->handle);
  // Raised here because the next events pass could no longer find the mover by its handle and
  // would drop the nodes without an event.
  raise_events(damage_events(), SCRIPT_EVENT_BUILDING_DAMAGED, MOVER_DAMAGE_EVENT_QUEUED, mover);
  raise_events(destruction_events(), SCRIPT_EVENT_BUILDING_DESTROYED, MOVER_DESTRUCTION_EVENT_QUEUED, mover);
}
