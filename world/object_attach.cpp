/*
 * Hangs objects from one another and moves the hung ones after their parents. The children of a
 * parent form a circular ring through their sibling links; a child that also holds a pool record
 * is placed at a tag of its parent, while one without a record is just a ring member. Attaching
 * joins the ring, sets the parent handle, then tells streaming and the spatial index; detaching
 * undoes ring, handle and record. The frame pass clears the visited marks, climbs from an
 * unvisited record to the top of its chain and walks down from there, parents before children.
 */
#include "world/object_attach.h"

#include "base/locked_pool.h"
#include "base/mempool.h"
#include "base/message.h"
#include "world/object.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

// 512 records of 64 bytes take 32768 of these 35328 bytes, which leaves 5 bytes a record for the
// rest.
constexpr size_t ATTACH_BLOCK = 0x8a00;  // records, links and state bytes of 512 records
constexpr int ANCESTORS_MAX = 256;       // a walk up the parents gives up past this

// The memory is declared before the pool so that it is constructed first and outlives the pool
// built in it.
struct attach_pool {
  fixed_mempool<ATTACH_BLOCK> memory{"object pool", 16};
  locked_pool pool;
  attach_pool() {
    if (!pool.create_in(&memory, sizeof(attach_record), ATTACH_RECORDS, "attach records"))
      debug_printf("attach records: %s\n", thread_scratch_text());
  }
};

locked_pool& records() {
  static attach_pool instance;
  return instance.pool;
}

world* objects_world() { return &world_main(); }

object* parent_of(const object* obj) { return object_from_handle(objects_world(), obj->parent_handle); }

// Returns the object itself when it has no parent. The step limit also ends a walk over parents
// that form a loop.
object* chain_top(object* obj) {
  for (int i = 0; i < ANCESTORS_MAX; ++i) {
    object* parent = parent_of(obj);
    if (!parent) break;
    obj = parent;
  }
  return obj;
}

// An object counts as its own ancestor here, so one call refuses both attaching to itself and
// closing a loop.
bool is_ancestor(const object* candidate, object* obj) {
  for (int i = 0; obj && i < ANCESTORS_MAX; ++i) {
    if (obj == candidate) return true;
    obj = object_from_handle_any(objects_world(), obj->parent_handle);
  }
  return false;
}

void free_record(object* obj) {
  if (!obj->attach) return;
  records().free(obj->attach);
  obj->attach = nullptr;
}

// The head's previous link is the tail, so appending needs no walk: with A and B in the ring, C
// goes in after B and A stays first. A lone child links to itself, which is why a non-null next
// link means that an object is in a ring.
void ring_append(object* parent, object* child) {
  object* head = parent->first_child;
  if (!head) {
    child->next_sibling = child->previous_sibling = child;
    parent->first_child = child;
    return;
  }
  child->next_sibling = head;
  child->previous_sibling = head->previous_sibling;
  head->previous_sibling->next_sibling = child;
  head->previous_sibling = child;
}

void reference_transform(object* obj, int tag, vector3* position, matrix33* orientation) {
  if (tag == -1) {
    *position = obj->position;
    *orientation = obj->orientation;
  } else {
    obj->get_tag_transform(tag, position, orientation, nullptr, nullptr);
  }
}

// Where the record hangs the child from the parent now (steps a to c of the follow pass).
void hanging_placement(object* parent, object* child, const attach_record& record, vector3* position,
                       matrix33* orientation) {
  vector3 tag_position;
  matrix33 tag_orientation;
  reference_transform(parent, record.parent_tag, &tag_position, &tag_orientation);
  *position = tag_position;
  *orientation = tag_orientation;
  if (record.flags & ATTACH_RELATIVE) {
    *position = tag_position + vector3_rotated(record.relative_offset, tag_orientation);
    matrix33_multiply(*orientation, record.relative_orientation, tag_orientation);
  }
  // Finds the child placement that puts the child's tag on the point reached so far. Orientation
  // comes first, since the tag's local offset must be turned by the child's final orientation
  // before it is subtracted. Without rotation, a point at x 10 and a tag at local x 2 put the
  // child's origin at x 8.
  if (record.child_tag != -1) {
    vector3 local_offset;
    matrix33 local_orientation, inverse;
    child->get_tag_local_transform(record.child_tag, &local_offset, &local_orientation);
    matrix33_transpose_to(inverse, local_orientation);
    matrix33_multiply(*orientation, inverse, *orientation);
    *position = *position - vector3_rotated(local_offset, *orientation);
  }
}

// Tells streaming and the spatial index about a new child.
void attach_notify(object* child, object* parent) {
  if (child == parent) return;
  world* w = objects_world();
  if (child->is_streamed_in()) {
    object* ancestor = parent;
    for (int i = 0; ancestor && i < ANCESTORS_MAX; ++i) {
      object_queue_pending(ancestor, PENDING_STREAM_SUBTREE, w);
      ancestor = parent_of(ancestor);
    }
  } else {
    object_queue_pending(chain_top(parent), PENDING_SPATIAL_REFRESH, w);
  }
  // Reads the parent handle, so the caller has to set it before notifying; a child with a parent
  // gets chaining off.
  if (!child->is_being_destroyed()) object_refresh_spatial(child, child->parent_handle == OBJECT_HANDLE_NONE);
}

}  // namespace

int attach_records_used() { return records().used_count(); }

int object_child_count(const object* parent) {
  const object* head = parent->first_child;
  if (!head) return 0;
  int count = 0;
  const object* child = head;
  do {
    ++count;
    child = child->next_sibling;
  } while (child && child != head);
  return count;
}

object* object_next_child(const object* parent, const object* child) {
  object* next = child ? child->next_sibling : nullptr;
  return next == parent->first_child ? nullptr : next;
}

void object_child_ring_remove(object* parent, object* child) {
  if (!child->next_sibling) return;
  // The head moves on before the links are cut, because the new head is read from the child's own
  // link. A lone child, linked to itself, leaves the ring empty. The parent handle is left to the
  // caller.
  if (parent->first_child == child) parent->first_child = child->next_sibling == child ? nullptr : child->next_sibling;
  child->next_sibling->previous_sibling = child->previous_sibling;
  child->previous_sibling->next_sibling = child->next_sibling;
  child->next_sibling = child->previous_sibling = nullptr;
}

bool object_attach_child(object* child, object* parent) {
  if (!child || !parent) {
    msg_set("attach: no child or no parent");
    return false;
  }
  if (child->has_flag_b(OBJECT_B_WORLD_LEVEL)) {
    msg_set("attach: a world-level object cannot become a child");
    return false;
  }
  // Tested before the old parent is left, so a refusal here leaves the child hanging where it was.
  if (is_ancestor(child, parent)) {
    msg_set("attach: the object is the parent or one of its ancestors");
    return false;
  }
  // Attaching again to the same parent takes this path too and moves the child to the end of the
  // ring.
  if (child->next_sibling) {
    object* old_parent = object_from_handle_any(objects_world(), child->parent_handle);
    if (!old_parent || !object_detach_child(child, old_parent)) {
      msg_set("attach: the child hangs in a ring it cannot leave");
      return false;
    }
  }
  ring_append(parent, child);
  child->parent_handle = parent->handle;
  attach_notify(child, parent);
  free_record(child);
  object_mark_moved(child, parent->has_flag_c(OBJECT_C_POSITION_CHANGED));
  return true;
}

bool object_attach_to_tag(object* parent, object* child, int parent_tag, int child_tag, bool keep_offset,
                          bool move_body) {
  if (!parent || !child) return false;
  if (child->parent_handle != parent->handle && !object_attach_child(child, parent)) return false;
  // By now the child has joined the ring, so when the pool is full it stays a child of the parent,
  // without a record. A record it already holds is reused and rewritten.
  if (!child->attach) {
    child->attach = static_cast<attach_record*>(records().take());
    if (!child->attach) {
      msg_set("attach: all %d attach records are in use", ATTACH_RECORDS);
      return false;
    }
  }
  attach_record& record = *child->attach;
  record.parent = parent->handle;
  record.parent_tag = parent_tag;
  record.child_tag = child_tag;
  // A plain assignment, so a relative mark from an earlier hanging is dropped and its stored
  // offset no longer counts.
  record.flags = move_body ? ATTACH_MOVE_BODY : 0;
  // The offset runs from the parent's tag to the child's, in the frame of the parent's tag. With
  // an unrotated tag at (10, 0, 0) and the child's at (12, 1, 0) it is (2, 1, 0); once the tag is
  // at (20, 0, 0), the child's goes to (22, 1, 0).
  if (keep_offset) {
    vector3 tag_position, child_position;
    matrix33 tag_orientation, child_orientation, inverse;
    reference_transform(parent, parent_tag, &tag_position, &tag_orientation);
    reference_transform(child, child_tag, &child_position, &child_orientation);
    record.relative_offset = vector3_unrotated(child_position - tag_position, tag_orientation);
    matrix33_transpose_to(inverse, tag_orientation);
    matrix33_multiply(record.relative_orientation, child_orientation, inverse);
    record.flags |= ATTACH_RELATIVE;
  }
  return true;
}

bool object_detach_child(object* child, object* parent) {
  // A parent without a handle is refused because a child without a parent holds the same empty
  // value and would match it.
  if (!child || !parent || parent->handle == OBJECT_HANDLE_NONE || child->parent_handle != parent->handle) return false;
  object_child_ring_remove(parent, child);
  child->parent_handle = OBJECT_HANDLE_NONE;
  free_record(child);
  if (!child->is_being_destroyed()) object_refresh_spatial(child, true);
  return true;
}

bool object_detach_from_parent(object* obj) {
  object* parent = object_from_handle_any(objects_world(), obj->parent_handle);
  return parent && object_detach_child(obj, parent);
}

void object_update_attached_children(object* parent, bool force, bool snap_all) {
  object* child = parent->first_child;
  // The ring is circular and gives no null at its end, so the count taken beforehand stops the
  // loop.
  for (int n = object_child_count(parent); n > 0; --n, child = child->next_sibling) {
    // Snapping reaches children without a record as well, and leaves their bodies unmoved.
    if (snap_all) {
      child->set_transform(parent->position, parent->orientation, false);
      if (child->first_child) object_update_attached_children(child, force, true);
      continue;
    }
    attach_record* record = child->attach;
    // A child without a record is passed over, and the walk does not go down into its own
    // children.
    if (!record) continue;
    record->flags |= ATTACH_VISITED;
    bool move_body = (record->flags & ATTACH_MOVE_BODY) != 0;
    // Here the child takes the parent's own transform, tags and stored offset ignored, and the
    // recursion forces the same on the attached children below it.
    if (force || child->has_flag_b(OBJECT_B_SNAP_TO_PARENT) || !parent->is_streamed_in() || !child->is_streamed_in()) {
      child->set_transform(parent->position, parent->orientation, move_body);
      object_update_attached_children(child, true, false);
      continue;
    }
    vector3 position;
    matrix33 orientation;
    hanging_placement(parent, child, *record, &position, &orientation);
    child->set_transform(position, orientation, move_body);
    object_update_attached_children(child, false, false);
  }
}

// Writes the transforms directly instead of through set_transform, and leaves siblings and
// children of the chain's members alone.
void object_update_attach_chain(object* obj) {
  if (!obj || !obj->attach || !obj->is_streamed_in()) return;
  object* chain[ATTACH_CHAIN_MAX];
  int count = 0;
  chain[count++] = obj;
  for (object* current = obj; current->attach;) {
    object* parent = parent_of(current);
    if (!parent || !parent->is_streamed_in()) break;
    if (count == ATTACH_CHAIN_MAX) return;  // too long: nothing is recomputed
    chain[count++] = parent;
    current = parent;
  }
  // The chain is stored from the object upwards, so it is placed backwards: each placement reads
  // the parent's transform, which must already be current. With three entries, 1 is placed from 2,
  // then 0 from 1; the top keeps its transform.
  for (int i = count - 2; i >= 0; --i)
    hanging_placement(chain[i + 1], chain[i], *chain[i]->attach, &chain[i]->position, &chain[i]->orientation);
}

void object_attach_pass(float) {
  locked_pool& pool = records();
  attach_record* used[ATTACH_RECORDS];
  int count = 0;
  // All marks are cleared before the first follow, because following one chain marks records that
  // stand later in this list.
  for (void* record = pool.first(); record; record = pool.next(record)) {
    auto* attach = static_cast<attach_record*>(record);
    attach->flags &= ~ATTACH_VISITED;
    used[count++] = attach;
  }
  for (int i = 0; i < count; ++i) {
    // Following may detach objects and free their records.
    if (!pool.is_used(used[i]) || (used[i]->flags & ATTACH_VISITED)) continue;
    object* parent = object_from_handle(objects_world(), used[i]->parent);
    if (parent) object_update_attached_children(chain_top(parent), false, false);
  }
}
