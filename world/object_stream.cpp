/*
 * Streams objects in and out by spatial group, where a group changes type only as a whole.
 * group_collect_objects fills one shared list with complete object trees, and the two group passes
 * walk that list to test the objects and then to switch them. A container reference is taken by
 * request, stays with the object while it is streamed in and is given back by stream_out.
 * object_stream_in queues work on the ancestors, which world_stream_objects runs after both group
 * passes.
 */
#include "world/object_stream.h"

#include "app/match_state.h"
#include "app/stream2.h"
#include "base/clock.h"
#include "base/message.h"
#include "world/object_attach.h"
#include "world/spatial_index.h"
#include "world/world_hooks.h"

namespace {

// Walks through the child rings stop descending this deep.
constexpr int DEPTH_MAX = 1024;

// Constraints are gathered apart so that group_collect_objects can put them behind all other
// objects.
struct collection {
  object* objects[WORLD_COLLECT_MAX];
  int count = 0;
  object* constraints[WORLD_COLLECT_CONSTRAINTS];
  int constraint_count = 0;
};

// One list serves every caller, so each collection overwrites the one before it.
collection& collected() {
  static collection* c = new collection;
  return *c;
}

// The mark only guards against taking an object twice within one collection. Left set, it would
// make the next collection skip the object.
void clear_collected_marks(collection& c) {
  for (int i = 0; i < c.count; ++i) c.objects[i]->flags_c &= static_cast<uint8_t>(~OBJECT_C_COLLECTED);
}

// Adds a parent before its children, which gives the list the order that streaming in follows and
// streaming out reverses. The children are visited even when the object itself found no room.
void collect_subtree(collection& c, object* obj, int depth) {
  if (obj->has_flag_c(OBJECT_C_COLLECTED) || depth >= DEPTH_MAX) return;
  const bool constraint = obj->type == OBJECT_TYPE_CONSTRAINT;
  // An object without room is left out unmarked, so that a later collect takes it.
  if (constraint ? c.constraint_count < WORLD_COLLECT_CONSTRAINTS : c.count < WORLD_COLLECT_MAX) {
    obj->flags_c |= OBJECT_C_COLLECTED;
    if (constraint)
      c.constraints[c.constraint_count++] = obj;
    else
      c.objects[c.count++] = obj;
  }
  object* child = obj->first_child;
  for (int n = object_child_count(obj); n > 0 && child; --n, child = child->next_sibling)
    collect_subtree(c, child, depth + 1);
}

object* topmost_ancestor(world* w, object* obj) {
  // The step limit ends the climb even if the parent handles form a loop.
  for (int steps = 0; steps < w->object_capacity; ++steps) {
    object* parent = object_from_handle(w, obj->parent_handle);
    if (!parent) break;
    obj = parent;
  }
  return obj;
}

float fine_radius() { return world_hooks_get().streamer_radius(0); }

bool in_fine_range(world* w, object* obj) {
  bbox box;
  obj->get_world_bbox(&box.min, &box.max);
  return bbox_intersects_sphere(box.min, box.max, w->stream_position, fine_radius());
}

// Gives back the container reference of a requested object and uncounts it.
void drop_request(world* w, object* obj) {
  // streamed_object_count follows the load-requested bit: request raises both, and this function,
  // object_stream_in and stream_out lower both. Without the bit there is nothing to give back.
  if (!obj->has_flag_b(OBJECT_B_LOAD_REQUESTED)) return;
  world_hooks_get().container_release(obj->container);
  --w->streamed_object_count;
  obj->flags_b &= static_cast<uint8_t>(~OBJECT_B_LOAD_REQUESTED);
}

// A null container or a refused request changes neither the flag nor the count.
bool request(world* w, object* obj, stream2_container* container) {
  if (!container || !world_hooks_get().container_request(container)) return false;
  obj->flags_b |= OBJECT_B_LOAD_REQUESTED;
  ++w->streamed_object_count;
  return true;
}

// A container that failed: a mover takes its substitute chunk (ready), anything else goes.
bool container_failed(world* w, object* obj) {
  if (obj->type != OBJECT_TYPE_MOVER) {
    object_destroy(obj, w, false);
    return false;
  }
  const world_hooks& hooks = world_hooks_get();
  debug_printf("*** Warning: Chunk (%s) is getting replaced with the missing version ***\n",
               hooks.container_name(obj->container));
  // Has to run before obj->container is replaced, because it releases whatever container the
  // object points to at that moment.
  drop_request(w, obj);
  const char* substitute = obj->subtype == OBJECT_SUBTYPE_ZVK_MOVER ? MISSING_DESTROYABLE_NAME : MISSING_CHUNK_NAME;
  obj->container = hooks.container_find(substitute);
  hooks.mover_take_chunk(obj, substitute);
  request(w, obj, obj->container);
  return true;
}

void stream_in_groups(world* w, bool no_time_limit) {
  const int64_t start = timer_get_time(1000000);
  collection& c = collected();
  for (spatial_entry* group = spatial_group_first(SPATIAL_GROUP_ACTIVATE); group;) {
    // The budget is tested between groups only, so a group once begun is finished even if it
    // overruns.
    if (!no_time_limit && timer_elapsed(start, 1000000) >= STREAM_IN_BUDGET_US) return;
    // Read ahead because the group may change type below, and this walk goes by type.
    spatial_entry* next = spatial_group_next(group);
    group_collect_objects(w, group);
    clear_collected_marks(c);
    bool ready = true;
    // The check stands left of the &&, so it runs for every object even after one was not ready.
    // That way all containers of the group are requested in the same pass instead of one after
    // another.
    for (int i = 0; i < c.count; ++i) ready = object_stream_check(c.objects[i], w) && ready;
    if (ready) {
      for (int i = 0; i < c.count; ++i) object_stream_in(c.objects[i], w);
      spatial_group_set_type(group, SPATIAL_GROUP_ACTIVE);
    }
    group = next;
  }
}

// One object is enough to keep the whole group in. A held entry skips the range test, but its
// object can still refuse through can_stream_out.
bool group_must_wait(world* w, const collection& c) {
  for (int i = 0; i < c.count; ++i) {
    object* obj = c.objects[i];
    const bool held = (spatial_entry_flags(obj->spatial) & SPATIAL_FLAG_HELD) != 0;
    if ((!held && in_fine_range(w, obj)) || !obj->can_stream_out()) return true;
  }
  return false;
}

void stream_out(world* w, object* obj) {
  if (obj->is_streamed_in()) obj->stream_in_out(false);
  // object_stream_in clears the request bit without releasing anything, so the reference taken by
  // request is still owed for a streamed-in object and is returned here.
  if (obj->container && obj->has_flag_b(OBJECT_B_LOAD_REQUESTED | OBJECT_B_STREAMED_IN))
    world_hooks_get().container_release(obj->container);
  if (obj->has_flag_b(OBJECT_B_LOAD_REQUESTED)) --w->streamed_object_count;
  obj->flags_b &= static_cast<uint8_t>(~(OBJECT_B_LOAD_REQUESTED | OBJECT_B_STREAMED_IN));
}

void stream_out_groups(world* w, bool no_time_limit) {
  const int64_t start = timer_get_time(1000000);
  collection& c = collected();
  for (spatial_entry* group = spatial_group_first(SPATIAL_GROUP_DEACTIVATE); group;) {
    if (!no_time_limit && timer_elapsed(start, 1000000) >= STREAM_OUT_BUDGET_US) return;
    spatial_entry* next = spatial_group_next(group);
    group_collect_objects(w, group);
    clear_collected_marks(c);
    if (!group_must_wait(w, c)) {
      // Backwards through the list, constraints leave first and children leave before their
      // parents.
      for (int i = c.count - 1; i >= 0; --i) stream_out(w, c.objects[i]);
      spatial_group_set_type(group, SPATIAL_GROUP_INACTIVE);
    }
    group = next;
  }
}

// Walks the whole subtree but sends the event only to objects whose pending bit was set, and to
// the starting object. Children come before their parent, so a parent hears of the change after
// everything below it has.
bool subtree_pass(object* obj, world* w, bool visited, int depth) {
  const bool had = visited || obj->has_flag_a(PENDING_STREAM_SUBTREE);
  if (!visited && had) object_pending_clear(obj, PENDING_STREAM_SUBTREE, w);
  if (depth < DEPTH_MAX) {
    object* child = obj->first_child;
    for (int n = object_child_count(obj); n > 0 && child; --n) {
      // Read before the recursion, so the walk does not depend on the child's link after its event
      // has run.
      object* next = child->next_sibling;
      subtree_pass(child, w, false, depth + 1);
      child = next;
    }
  }
  if (had) obj->on_parent_event(PARENT_EVENT_STREAM_CHANGED);
  return obj->is_streamed_in();
}

}  // namespace

bool world_stream_objects(world* w, bool no_time_limit) {
  stream_in_groups(w, no_time_limit);
  if (!multi_match_active()) stream_out_groups(w, no_time_limit);
  // Runs after both group passes, so ancestors queued by object_stream_in in this call are already
  // included.
  world_run_pending(w, PENDING_STREAM_SUBTREE);
  world_run_pending(w, PENDING_SPATIAL_REFRESH);
  return w->streamed_object_count > 0;
}

bool object_stream_check(object* obj, world* w) {
  if (obj->is_being_destroyed()) return false;
  const world_zone* zone = zone_from_position(w, obj->position);
  if (zone && zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  // Zone and range are tested before the container is touched, so an object that may not stream in
  // yet requests nothing. A position without a zone passes the zone test.
  if (!multi_match_active() && !in_fine_range(w, obj)) return false;
  if (!obj->container || obj->is_streamed_in()) return true;
  // A request that is refused outright is treated like a container that failed to load.
  if (!obj->has_flag_b(OBJECT_B_LOAD_REQUESTED) && !request(w, obj, obj->container)) return container_failed(w, obj);
  switch (world_hooks_get().container_state(obj->container)) {
    case STREAM2_LOADED: return true;
    case STREAM2_FAILED: return container_failed(w, obj);
    default: return false;
  }
}

bool object_stream_check_with_parent(object* obj, world* w) {
  if (!object_stream_check(obj, w)) return false;
  object* parent = object_from_handle(w, obj->parent_handle);
  return !parent || parent->is_streamed_in();
}

void object_stream_in(object* obj, world* w) {
  if (obj->is_streamed_in()) return;
  obj->flags_b |= OBJECT_B_STREAMED_IN;
  if (obj->has_flag_b(OBJECT_B_LOAD_REQUESTED)) {
    // The object no longer waits, so it leaves the count, but it keeps its container reference.
    --w->streamed_object_count;
    obj->flags_b &= static_cast<uint8_t>(~OBJECT_B_LOAD_REQUESTED);
  }
  obj->stream_in_out(true);
  object* above = object_from_handle(w, obj->parent_handle);
  for (int steps = 0; above && steps < w->object_capacity; ++steps) {
    object_queue_pending(above, PENDING_STREAM_SUBTREE, w);
    above = object_from_handle(w, above->parent_handle);
  }
}

// Passing visited as true sends the object its event whatever its pending bit says, and leaves
// that bit alone.
bool object_subtree_stream_pass(object* obj, world* w) { return subtree_pass(obj, w, true, 0); }

int group_collect_objects(world* w, spatial_entry* group) {
  collection& c = collected();
  c.count = c.constraint_count = 0;
  for (spatial_entry* e = spatial_group_member_first(group); e; e = spatial_group_member_next(group, e)) {
    // An entry removed since the last flush answers no object: it is not followed.
    object* obj = spatial_entry_object(e);
    // The mark also skips members whose tree was already taken through another member of the
    // group.
    if (!obj || obj->has_flag_c(OBJECT_C_COLLECTED) || obj->is_being_destroyed()) continue;
    collect_subtree(c, topmost_ancestor(w, obj), 0);
  }
  int appended = 0;
  // With 4090 objects and 10 constraints, 6 constraints fit below the limit of 4096 and the other
  // 4 are unmarked. Marks on the listed objects stay set until the caller clears them.
  for (; appended < c.constraint_count && c.count < WORLD_COLLECT_MAX; ++appended)
    c.objects[c.count++] = c.constraints[appended];
  // Constraints left out lose their mark, so that a later collect takes them.
  for (int i = appended; i < c.constraint_count; ++i)
    c.constraints[i]->flags_c &= static_cast<uint8_t>(~OBJECT_C_COLLECTED);
  return c.count;
}

object* const* world_collected_objects(int* count) {
  *count = collected().count;
  return collected().objects;
}
