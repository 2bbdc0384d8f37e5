/*
 * Keeps a table of the registered level objects' places in the hierarchy, and sets of handles that
 * move between removed and restored. The reset pass destroys the subtrees of removed handles and
 * notes their loaded zones; the restore pass relies on those notes, so it has to run after it. It
 * collects each zone's subtrees, creates them from the zone file and marks their top handles
 * restored. The restored pass then clears the space around them, drops the handles whose subtrees
 * came back whole and returns those without an object to the removed set.
 */
#include "world/object_hierarchy.h"

#include <memory>
#include <new>

#include "app/level_flow.h"
#include "base/cfile.h"
#include "base/message.h"
#include "world/nav_hooks.h"
#include "world/object_attach.h"
#include "world/player_services.h"
#include "world/spatial_index.h"
#include "world/world_hooks.h"
#include "world/world_update.h"
#include "world/zone_files.h"
#include "world/zone_objects.h"
#include "world/zone_stream.h"

namespace {

// Descendant walks through the child rings stop descending this deep.
constexpr int OBJECT_DEPTH_MAX = 1024;
// Objects one box query of area clearing looks at.
constexpr int CLEAR_QUERY_MAX = 4096;

// The members restore_set, restore_list, shape_keys and query are scratch space refilled by each
// use, so nothing may rely on their contents across a call that uses them too. The others carry
// the level's state from frame to frame.
struct hierarchy_state {
  uint_data_hash_table<hierarchy_node, HIERARCHY_NODES> nodes;
  uint_hash_table<REMOVED_OBJECTS_MAX> removed;
  uint_hash_table<RESTORED_OBJECTS_MAX> restored;
  uint_hash_table<RESPAWN_ROOTS_MAX> roots;
  uint_hash_table<ZONES_TO_RESTORE_MAX> zones_to_restore;
  uint_hash_table<DESTROYED_SUBTREE_MAX> destroyed;
  zone_handle_set restore_set;
  object_handle restore_list[zone_handle_set::CAPACITY];
  uint_hash_table<RESTORED_OBJECTS_MAX> shape_keys;
  object* query[CLEAR_QUERY_MAX];
};

// Allocated on first use and never freed; object_hierarchy_init empties the sets for a new level
// rather than building the state again.
hierarchy_state& state() {
  static hierarchy_state* s = new hierarchy_state;
  return *s;
}

// ---- walks through the hierarchy ----

// Explicit stacks for walks over the hierarchy; a walk may run inside another's visit.
constexpr int WALK_NESTING = 3;
// One stack per nesting level. Each visit pops one handle and pushes at most two, a net growth of
// one, so a walk of 65535 visits that starts with one entry reaches at most 65536, within the
// 65537 slots. The stacks and the depth are plain globals, so walks must stay on one thread.
object_handle g_walk_stacks[WALK_NESTING][HIERARCHY_NODES + 2];
int g_walk_depth = 0;

// Visits `root` and then its descendants in pre-order (first child, its descendants, then the next
// sibling). Only handles with a node are visited; a sibling chain ends at a handle without one.
// `visit` (handle, node) answers whether to descend into the handle's children. A chain that
// loops ends after as many visits as the table has nodes.
template <typename Visit>
void walk_subtree(object_handle root, Visit visit) {
  hierarchy_state& s = state();
  const hierarchy_node* node = s.nodes.find(root);
  // An unknown root, or a walk started inside three others, visits nothing. The depth goes up only
  // after this test, which keeps it paired with the decrement at the end.
  if (!node || g_walk_depth >= WALK_NESTING) return;
  object_handle* stack = g_walk_stacks[g_walk_depth++];
  int top = 0;
  // Only the root's first child is pushed, never its sibling, so the walk stays inside the
  // subtree.
  if (visit(root, *node)) stack[top++] = node->first_child;
  for (uint32_t visits = 0; top > 0 && visits < HIERARCHY_NODES; ++visits) {
    object_handle handle = stack[--top];
    node = s.nodes.find(handle);
    if (!node) continue;
    // The node is copied so that the sibling and child links used around the visit do not depend
    // on what the visit does to the table.
    const hierarchy_node here = *node;
    // The sibling goes on the stack before the child, so the child and everything below it come
    // off first. That gives the pre-order which lets parents be listed before their children.
    stack[top++] = here.next_sibling;
    if (visit(handle, here)) stack[top++] = here.first_child;
  }
  --g_walk_depth;
}

// Visits only the descendants of `root`.
template <typename Visit>
void walk_descendants(object_handle root, Visit visit) {
  walk_subtree(root, [&](object_handle handle, const hierarchy_node& node) {
    if (handle != root) visit(handle, node);
    return true;
  });
}

// Tests the ancestors from the nearest upwards, not the handle itself. A parent without a node
// ends the search with false before it is tested, and the step limit ends a parent chain that
// loops.
bool any_ancestor(object_handle handle, bool (*test)(object_handle)) {
  hierarchy_state& s = state();
  const hierarchy_node* node = s.nodes.find(handle);
  for (uint32_t steps = 0; node && steps < HIERARCHY_NODES; ++steps) {
    object_handle parent = node->parent;
    node = s.nodes.find(parent);
    if (!node) return false;
    if (test(parent)) return true;
  }
  return false;
}

bool is_root(object_handle handle) { return state().roots.contains(handle); }
bool is_in_restored(object_handle handle) { return state().restored.contains(handle); }

// World-level records are restored with the persistent zone, whatever cell their handle names;
// other records go with the zone of their handle.
bool world_level(const hierarchy_node& node) { return (node.flags & ZONE_RECORD_WORLD_LEVEL) != 0; }

bool level_from_zone_name() { return (level_flags() & LEVEL_FLAG_FROM_ZONE_NAME) != 0; }

// Copies a set's handles out, so that the walk over them may change the set.
template <typename Set>
int snapshot(const Set& set, object_handle* out) {
  // There is no bound check here, so `out` needs room for the set's full capacity; callers size
  // their arrays with the set's own maximum.
  int count = 0;
  for (uint32_t slot = set.first(); slot != Set::NONE; slot = set.next(slot)) out[count++] = set.key(slot);
  return count;
}

// ---- collecting ----

struct collect_target {
  zone_handle_set* set;
  object_handle* list;
  int added;
};

// Adds the handle's subtree to the set (see hierarchy_collect_restore); the number newly added.
void collect_subtree(collect_target* target, object_handle handle, bool mode) {
  hierarchy_state& s = state();
  walk_subtree(handle, [&](object_handle h, const hierarchy_node& node) {
    // In the persistent zone's mode, a descendant that is not world-level belongs to another zone.
    // It goes into the removed set for that zone to collect later, and its own children are left
    // to that collection.
    if (mode && !world_level(node)) {
      s.removed.insert(h);
      return false;
    }
    // In the other mode world-level nodes are passed over, but the walk still goes below them. A
    // handle already in the set, or refused by a full one, is not listed, so the list has no
    // duplicates and cannot outgrow the set.
    if (world_level(node) == mode && !target->set->contains(h) && target->set->insert(h) != zone_handle_set::NONE) {
      if (target->list) target->list[target->added] = h;
      ++target->added;
    }
    return true;
  });
}

// The handle becomes restored: its descendants leave the restored set and it joins it.
void mark_restored(object_handle handle) {
  // A handle below a restored one is already covered by it. Together with the removal of
  // descendants this keeps just the topmost handles in the set, and hierarchy_is_restored finds
  // the rest through their ancestors.
  if (hierarchy_is_restored(handle)) return;
  hierarchy_state& s = state();
  walk_descendants(handle, [&](object_handle h, const hierarchy_node&) { s.restored.remove(h); });
  s.restored.insert(handle);
}

// ---- area clearing ----

bool is_players(const object* obj) {
  return obj->handle == local_player_handle() || obj->handle == local_player_vehicle_handle();
}

bool clearable_mover(object* obj) {
  mover_facts facts;
  return world_hooks_get().mover_read_facts(obj, &facts) &&
         (facts.mover_flags & (MOVER_FLAG_CLEARABLE | MOVER_FLAG_CLEARABLE_2));
}
bool clearable_any(object*) { return true; }
bool clearable_vehicle(object* obj) { return !is_players(obj); }
bool clearable_effect(object* obj) { return world_hooks_get().object_effect_state(obj) == 2; }

struct clear_kind {
  bool subtype;  // the kind is a subtype (else a type)
  uint8_t value;
  bool (*wanted)(object* obj);
};

constexpr clear_kind CLEAR_KINDS[] = {
    {false, OBJECT_TYPE_MOVER, clearable_mover},          {true, OBJECT_SUBTYPE_NPC, clearable_any},
    {false, OBJECT_TYPE_VEHICLE, clearable_vehicle},      {false, OBJECT_TYPE_SHAPE_CUTTER, clearable_any},
    {false, OBJECT_TYPE_OBJECT_EFFECT, clearable_effect},
};

bool overlaps(object* obj, const bbox& box) {
  bbox object_box;
  obj->get_world_bbox(&object_box.min, &object_box.max);
  return bbox_overlap(object_box, box);
}

void clear_one(world* w, object* obj, const bbox& box, bool (*wanted)(object*)) {
  // Objects already being destroyed are skipped so they are not destroyed twice, and restored
  // level objects are spared. The kind's own test comes last, when the object is known to be in
  // the way.
  if (!obj || obj->is_being_destroyed() || !overlaps(obj, box) || hierarchy_is_restored(obj->handle)) return;
  if (wanted(obj)) object_destroy(obj, w, false);
}

void clear_kind_in_box(world* w, const clear_kind& kind, const bbox& box) {
  const world_object_list& list = kind.subtype ? w->subtype_lists[kind.value] : w->type_lists[kind.value];
  // A list of up to 100 objects is walked directly. A longer one is replaced by a box query, which
  // returns objects of other kinds too, hence the type or subtype test in that loop.
  if (list.count <= CLEAR_AREA_WALK_MAX) {
    for (int i = 0; i < list.count; ++i) clear_one(w, w->objects[list.items[i]], box, kind.wanted);
    return;
  }
  object** found = state().query;
  const int count = spatial_index_objects_in_box(box.min, box.max, 0xf, found, CLEAR_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    object* obj = found[i];
    if ((kind.subtype ? obj->subtype : obj->type) == kind.value) clear_one(w, obj, box, kind.wanted);
  }
}

// ---- restored pass ----

// Walks a restored handle and its hierarchy descendants (see hierarchy_restored_pass); true when
// all of them exist and belong to this zone or to a loaded one as world-level objects.
bool restore_check(world* w, object_handle handle, const bbox& box, uint8_t cell) {
  hierarchy_state& s = state();
  bool complete = true;
  walk_subtree(handle, [&](object_handle h, const hierarchy_node& node) {
    object* obj = object_from_handle(w, h);
    // A missing object makes the result false, but the walk goes on, so that the objects which do
    // exist still get their roads, detours and surroundings handled.
    if (!obj) {
      complete = false;
      return true;
    }
    mover_facts facts;
    if (obj->type == OBJECT_TYPE_MOVER && obj->subtype == OBJECT_SUBTYPE_BUILDING_MOVER &&
        world_hooks_get().mover_read_facts(obj, &facts)) {
      // The shape keys gathered here are used by hierarchy_restored_pass, once all restored
      // handles have been checked, to find loose movers of the same shapes.
      s.shape_keys.insert(facts.shape_key);
      if (facts.building_type & BUILDING_TYPE_ROAD) world_hooks_get().road_refresh(0, obj->position);
      nav_hooks_get().mover_detours_rebuild(obj);
    }
    bbox object_box;
    obj->get_world_bbox(&object_box.min, &object_box.max);
    const bool inside = object_box.min.x >= box.min.x && object_box.min.y >= box.min.y &&
                        object_box.min.z >= box.min.z && object_box.max.x <= box.max.x &&
                        object_box.max.y <= box.max.y && object_box.max.z <= box.max.z;
    // The caller clears the top object's box itself, so a separate clearing is needed just for
    // descendants that stick out of it.
    if (!inside) hierarchy_clear_area(w, object_box);
    // An object counts when its handle lies in the zone being handled, or when it is world-level
    // and the zone of its handle is found. Otherwise the top handle stays restored for a later
    // pass.
    const bool ours = handle_cell_byte(h) == cell || (world_level(node) && zone_from_handle(h, w));
    if (!ours) complete = false;
    return true;
  });
  return complete;
}

}  // namespace

void object_hierarchy_init() {
  hierarchy_state& s = state();
  s.removed.clear();
  s.restored.clear();
  s.roots.clear();
  s.zones_to_restore.clear();
  s.destroyed.clear();
  s.nodes.clear();
}

void hierarchy_register_record(const zone_object_record* record) {
  if (!record || record->handle == OBJECT_HANDLE_NONE) return;
  hierarchy_state& s = state();
  const hierarchy_node node{record->parent, record->next_sibling, record->first_child, record->flags};
  // A handle seen before gets its node overwritten; a new one is inserted. When the table is full
  // the record is dropped here, before it could become a respawn root without a node.
  if (!s.nodes.set(record->handle, node) && s.nodes.insert(record->handle, node) == decltype(s.nodes)::NONE) return;
  if (!(record->flags & ZONE_RECORD_RESPAWN_ROOT) || (record->flags & ZONE_RECORD_WORLD_LEVEL)) return;
  // Respawn roots must not lie below one another, or a subtree would be collected twice. Whichever
  // record comes first, a root above wins: a lower one is refused here, or taken out by the walk
  // below.
  if (any_ancestor(record->handle, is_root)) return;
  walk_descendants(record->handle, [&](object_handle h, const hierarchy_node&) { s.roots.remove(h); });
  s.roots.insert(record->handle);
}

bool object_hierarchy_contains(object_handle handle) { return state().nodes.contains(handle); }

const hierarchy_node* object_hierarchy_node(object_handle handle) { return state().nodes.find(handle); }

void removed_objects_add(object_handle handle) { state().removed.insert(handle); }

void removed_objects_add_if_known(object_handle handle) {
  if (object_hierarchy_contains(handle)) removed_objects_add(handle);
}

bool removed_objects_contains(object_handle handle) { return state().removed.contains(handle); }
bool restored_objects_contains(object_handle handle) { return state().restored.contains(handle); }
bool respawn_roots_contains(object_handle handle) { return state().roots.contains(handle); }
int removed_objects_count() { return static_cast<int>(state().removed.count()); }
int restored_objects_count() { return static_cast<int>(state().restored.count()); }

bool hierarchy_is_restored(object_handle handle) {
  // Run-time handles are not part of the zone files' hierarchy, so they are never treated as
  // restored, and area clearing may destroy their objects.
  if (handle == OBJECT_HANDLE_NONE || handle_is_runtime(handle)) return false;
  return is_in_restored(handle) || any_ancestor(handle, is_in_restored);
}

int hierarchy_collect_restore(zone_handle_set* set, object_handle* out_list, uint16_t zone_id, bool has_state) {
  hierarchy_state& s = state();
  // The high byte of the zone id is the cell byte: id 0x35ff gives 0x35, column 3 and row 5, which
  // matches handles such as 0x35000001.
  const uint8_t cell = static_cast<uint8_t>(zone_id >> 8);
  const bool persistent = cell == PERSISTENT_ZONE_CELL;
  collect_target target{set, out_list, 0};
  if (has_state && !persistent) {
    object_handle roots[RESPAWN_ROOTS_MAX];
    const int count = snapshot(s.roots, roots);
    for (int i = 0; i < count; ++i) {
      if (handle_cell_byte(roots[i]) != cell) continue;
      collect_subtree(&target, roots[i], false);
      mark_restored(roots[i]);
    }
  }
  object_handle removed[REMOVED_OBJECTS_MAX];
  // The loop takes handles out of the removed set, and collect_subtree may put others in, so it
  // runs over a copy. Handles added meanwhile wait for a later collection.
  const int count = snapshot(s.removed, removed);
  for (int i = 0; i < count; ++i) {
    const object_handle handle = removed[i];
    const hierarchy_node* node = s.nodes.find(handle);
    // Handles without a node, or belonging to another zone, stay in the removed set until a call
    // for their own zone takes them.
    if (!node || world_level(*node) != persistent) continue;
    if (!persistent && handle_cell_byte(handle) != cell) continue;
    collect_subtree(&target, handle, persistent);
    mark_restored(handle);
    s.removed.remove(handle);
  }
  return target.added;
}

void hierarchy_reset_pass(world* w) {
  if (level_from_zone_name()) return;
  hierarchy_state& s = state();
  s.zones_to_restore.clear();
  s.destroyed.clear();
  if (s.removed.count() == 0) return;
  object_handle removed[REMOVED_OBJECTS_MAX];
  const int count = snapshot(s.removed, removed);
  for (int i = 0; i < count; ++i) {
    walk_subtree(removed[i], [&](object_handle h, const hierarchy_node&) {
      s.destroyed.insert(h);
      if (object* obj = object_from_handle(w, h)) object_destroy(obj, w, false);
      return true;
    });
    // Only a zone whose objects are already created is noted. For any other the handle simply
    // stays removed, and later passes look at it again; the same holds when the set of 8 zones is
    // full.
    const world_zone* zone = zone_from_handle(removed[i], w);
    if (zone && zone->state == ZONE_STATE_OBJECTS_CREATED) s.zones_to_restore.insert(zone->zone_id);
  }
}

void hierarchy_restore_pass(world* w) {
  if (level_from_zone_name()) return;
  hierarchy_state& s = state();
  if (s.removed.count() == 0 && s.zones_to_restore.count() == 0) return;
  // Cell byte 0xf0 means column 15, row 0, so the table index is 0 x 16 + 15 = 15. This zone goes
  // first because its collection can add removed handles that the noted zones then pick up in the
  // same pass.
  world_zone* persistent = w->zone_table[handle_zone_index(static_cast<object_handle>(PERSISTENT_ZONE_CELL) << 24)];
  if (persistent)
    if (const zone_file* file = zone_file_for_zone(persistent)) hierarchy_restore_zone(file, w, persistent);
  object_handle ids[ZONES_TO_RESTORE_MAX];
  const int count = snapshot(s.zones_to_restore, ids);
  for (int i = 0; i < count; ++i) {
    world_zone* zone = zone_from_id(static_cast<uint16_t>(ids[i]), w);
    if (!zone) continue;
    if (const zone_file* file = zone_file_for_zone(zone)) hierarchy_restore_zone(file, w, zone);
  }
  s.zones_to_restore.clear();
}

void hierarchy_restore_zone(const zone_file* file, world* w, world_zone* zone) {
  hierarchy_state& s = state();
  s.restore_set.clear();
  // Passing false for the saved state leaves the respawn roots out: during play only removed
  // objects come back. The list has as many slots as the set, so it cannot overflow.
  const int count = hierarchy_collect_restore(&s.restore_set, s.restore_list, zone->zone_id, false);
  if (count > 0 && !zone_create_from_handles(w, file, s.restore_list, count))
    debug_printf("*** Warning: zone \"%s\": restoring failed: %s ***\n", zone->name, thread_scratch_text());
  // Runs even when nothing was collected or the creation failed: handles marked restored whose
  // objects do not exist must go back to the removed set to be tried again.
  hierarchy_restored_pass(zone->zone_id);
}

void hierarchy_restored_pass(uint16_t zone_id) {
  world* w = &world_main();
  hierarchy_state& s = state();
  const uint8_t cell = static_cast<uint8_t>(zone_id >> 8);
  s.shape_keys.clear();
  object_handle restored[RESTORED_OBJECTS_MAX];
  object_handle remembered[RESTORED_OBJECTS_MAX];
  int remembered_count = 0;
  const int count = snapshot(s.restored, restored);
  for (int i = 0; i < count; ++i) {
    object* obj = object_from_handle(w, restored[i]);
    if (!obj) {
      s.removed.insert(restored[i]);
      continue;
    }
    bbox box;
    obj->get_world_bbox(&box.min, &box.max);
    const bool complete = s.nodes.contains(restored[i]) && restore_check(w, restored[i], box, cell);
    hierarchy_clear_area(w, box);
    // Complete handles are only remembered here. They have to stay in the restored set until all
    // clearing is done, since that set is what spares their objects.
    if (complete) remembered[remembered_count++] = restored[i];
  }
  object_handle removed[REMOVED_OBJECTS_MAX];
  const int removed_count = snapshot(s.removed, removed);
  // A handle in both sets counts as removed, including those put back by the loop above.
  for (int i = 0; i < removed_count; ++i) s.restored.remove(removed[i]);
  // Clearable movers that share a shape key with a restored building mover are destroyed wherever
  // they stand, as no box is tested.
  if (s.shape_keys.count() > 0) {
    const world_object_list& movers = w->type_lists[OBJECT_TYPE_MOVER];
    for (int i = 0; i < movers.count; ++i) {
      object* mover = w->objects[movers.items[i]];
      mover_facts facts;
      if (!mover->is_being_destroyed() && world_hooks_get().mover_read_facts(mover, &facts) &&
          (facts.mover_flags & MOVER_FLAG_CLEARABLE) && s.shape_keys.contains(facts.shape_key))
        object_destroy(mover, w, false);
    }
  }
  for (int i = 0; i < remembered_count; ++i) s.restored.remove(remembered[i]);
}

// Works in two sweeps: first the listed kinds that overlap the box itself, then parentless
// run-time objects of other types found in a box one unit larger on each side. A minimum of (10,
// 0, 5) becomes (9, -1, 4) for the second sweep. Both share the query buffer, which is free again
// once the first is done.
void hierarchy_clear_area(world* w, const bbox& box) {
  for (const clear_kind& kind : CLEAR_KINDS) clear_kind_in_box(w, kind, box);
  const vector3 grow{1.0f, 1.0f, 1.0f};
  const bbox grown{box.min - grow, box.max + grow};
  object** found = state().query;
  const int count = spatial_index_objects_in_box(grown.min, grown.max, 0xf, found, CLEAR_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    object* obj = found[i];
    if (obj->is_being_destroyed() || !handle_is_runtime(obj->handle) || obj->parent_handle != OBJECT_HANDLE_NONE)
      continue;
    if (is_players(obj) || obj->type == OBJECT_TYPE_ZONE || hierarchy_is_restored(obj->handle)) continue;
    object_destroy(obj, w, false);
  }
}

namespace {

bool collect_children(object* parent, fixed_array<object*>* list, descendant_filter filter, void* data, int depth) {
  if (depth >= OBJECT_DEPTH_MAX) return false;
  object* child = parent->first_child;
  // The child count bounds the loop, because the sibling links form a ring and need not end in
  // null.
  for (int n = object_child_count(parent); n > 0 && child; --n, child = child->next_sibling) {
    if (!filter || filter(child, -1, data)) {
      // True means that a descendant found no room. With a capacity of 4, four accepted
      // descendants fill the list and give false; a fifth gives true and unwinds every level.
      if (bounded_array_push(list, child) < 0) return true;
    }
    // Children of a rejected object are still looked at; the filter decides about single objects,
    // not subtrees.
    if (collect_children(child, list, filter, data, depth + 1)) return true;
  }
  return false;
}

// Reads one saved set's count and handles; false with a reason.
bool read_set(cfile* file, const char* what, uint32_t capacity, object_handle* out, uint16_t* count) {
  const int64_t at = cf_tell(file);
  if (at < 0 || static_cast<int64_t>(cf_get_size(file)) - at < 2) {
    msg_set("saved world section 13: the %s set's count is missing", what);
    return false;
  }
  *count = cf_read_u16(file);
  if (*count > capacity) {
    msg_set("saved world section 13: the %s set names %u handles, it holds %u", what, *count, capacity);
    return false;
  }
  const int64_t left = static_cast<int64_t>(cf_get_size(file)) - cf_tell(file);
  // Each handle takes four bytes, so a count of 3 with 10 bytes left is refused (12 > 10) before
  // anything is read. The count was checked against the capacity above, which keeps the loop
  // inside `out`.
  if (int64_t{*count} * 4 > left) {
    msg_set("saved world section 13: the %s set's %u handles pass the end of the section", what, *count);
    return false;
  }
  for (uint16_t i = 0; i < *count; ++i) out[i] = static_cast<object_handle>(cf_read_int(file));
  return cf_get_error(file) == 0;
}

template <typename Set>
bool write_set(cfile* file, const Set& set) {
  const int64_t count_at = cf_tell(file);
  // A zero holds the count's place. The real count is written over it after the handles, and the
  // final seek returns to the end so that the next set follows on.
  if (count_at < 0 || !cf_write_u16(0, file)) return false;
  uint16_t count = 0;
  for (uint32_t slot = set.first(); slot != Set::NONE; slot = set.next(slot), ++count)
    if (!cf_write_int(static_cast<int32_t>(set.key(slot)), file)) return false;
  const int64_t end = cf_tell(file);
  return cf_seek(file, count_at, 0) && cf_write_u16(count, file) && cf_seek(file, end, 0);
}

}  // namespace

bool object_collect_descendants(object* obj, fixed_array<object*>* list, descendant_filter filter, void* data) {
  if (!obj || !list) return false;
  if (list->count >= list->capacity) return true;
  return collect_children(obj, list, filter, data, 0);
}

bool hierarchy_sets_write(cfile* file) {
  if (!file) return false;
  hierarchy_state& s = state();
  if (write_set(file, s.removed) && write_set(file, s.restored)) return true;
  msg_set("saved world section 13: the restore sets could not be written");
  return false;
}

bool hierarchy_sets_read(cfile* file) {
  if (!file) {
    msg_set("saved world section 13: no file");
    return false;
  }
  object_handle removed[REMOVED_OBJECTS_MAX], restored[RESTORED_OBJECTS_MAX];
  uint16_t removed_count = 0, restored_count = 0;
  // Both sets are read into local arrays, in the order they were written, before either live set
  // is touched; a refusal of the second therefore leaves the first unchanged as well.
  if (!read_set(file, "removed-objects", REMOVED_OBJECTS_MAX, removed, &removed_count) ||
      !read_set(file, "restored-objects", RESTORED_OBJECTS_MAX, restored, &restored_count))
    return false;
  hierarchy_state& s = state();
  // The handles join whatever the sets already hold; nothing is cleared here.
  for (uint16_t i = 0; i < removed_count; ++i) s.removed.insert(removed[i]);
  for (uint16_t i = 0; i < restored_count; ++i) s.restored.insert(restored[i]);
  return true;
}
