/*
 * Walks the world's per-type index lists, passing over empty slots and objects being destroyed,
 * and finds nothing while the object array is absent or the type has no list.
 */
#include "world/level_objects/node_walk.h"

#include "world/object.h"
#include "world/world.h"

int level_objects_of_type(uint8_t type, object** out, int capacity) {
  world& w = world_main();
  if (!w.objects || type >= WORLD_TYPE_LISTS) return 0;
  const world_object_list& list = w.type_lists[type];
  int n = 0;
  // The capacity limits the objects written, not the entries looked at, so skipped entries take no
  // room in out.
  for (int i = 0; i < list.count && n < capacity; ++i) {
    object* o = w.objects[list.items[i]];
    if (o && !o->is_being_destroyed()) out[n++] = o;
  }
  return n;
}

object* level_object_first_of_type(uint8_t type, bool (*test)(object* o, const void* context), const void* context) {
  world& w = world_main();
  if (!w.objects || type >= WORLD_TYPE_LISTS) return nullptr;
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (o && !o->is_being_destroyed() && test(o, context)) return o;
  }
  return nullptr;
}

object* level_object_parent(const object* o) {
  return o && o->parent_handle != OBJECT_HANDLE_NONE ? object_from_handle(o->parent_handle) : nullptr;
}
