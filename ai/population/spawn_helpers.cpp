/*
 * These helpers normalise spawn names, climb from an object to its topmost ancestor, and collect
 * the handles of objects whose boxes overlap an oriented box. The item query is the general type
 * query with the type filled in, and that one either walks the world's list for the type or hands
 * over to the spatial index when the list is long.
 */
#include "ai/population/spawn_helpers.h"

#include "base/geometry.h"
#include "base/matrix.h"
#include "physics/queries.h"
#include "weapons/item.h"
#include "world/object.h"
#include "world/spatial_index.h"
#include "world/world.h"

bool string_lower_copy(const char* text, char (&buffer)[SPAWN_NAME_BUFFER]) {
  buffer[0] = '\0';
  if (!text) return false;
  for (int i = 0; i < SPAWN_NAME_BUFFER; ++i) {
    const char c = text[i];
    buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (c == '\0') return true;
  }
  // Too long: the buffer keeps its first 255 characters and a terminator.
  buffer[SPAWN_NAME_BUFFER - 1] = '\0';
  return false;
}

object* object_root(object* obj) {
  // A parent chain longer than the object table would be a loop: stop there.
  for (int guard = 0; obj && guard < 65536; ++guard) {
    // A parent handle that no longer resolves counts as no parent, so the climb ends at the last
    // object found.
    object* parent = obj->parent_handle != OBJECT_HANDLE_NONE ? object_from_handle(obj->parent_handle) : nullptr;
    if (!parent) return obj;
    obj = parent;
  }
  return obj;
}

int object_type_query_obb(uint8_t type, const vector3& box_min, const vector3& box_max, const vector3& position,
                          const matrix33& orientation, object_handle* out, int capacity) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  if (list.count > OBJECT_TYPE_QUERY_SCAN_MAX)
    return object_query_obb(box_min, box_max, orientation, position, SPATIAL_DYNAMIC, type, -1, out, capacity, nullptr,
                            nullptr);
  obb box;
  box.orientation = orientation;
  box.half_extents = (box_max - box_min) * 0.5f;
  // The box need not be centred on its origin: min (-1,0,-1) and max (3,2,1) give half extents
  // (2,1,1) and a local centre (1,1,0), which is rotated before the position is added.
  box.centre = position + vector3_rotated((box_min + box_max) * 0.5f, orientation);
  int n = 0;
  // A full output ends the scan, so a result equal to capacity may be incomplete.
  for (int i = 0; w.objects && i < list.count && n < capacity; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o) continue;
    // The object's own oriented box, as the spatial query tests it.
    vector3 local_min, local_max;
    o->get_local_bbox(&local_min, &local_max);
    const obb own{o->position + vector3_rotated((local_min + local_max) * 0.5f, o->orientation), o->orientation,
                  (local_max - local_min) * 0.5f};
    if (obb_overlap(box, own)) out[n++] = o->handle;
  }
  return n;
}

int item_query_obb(const vector3& box_min, const vector3& box_max, const vector3& position, const matrix33& orientation,
                   object_handle* out, int capacity) {
  return object_type_query_obb(OBJECT_TYPE_ITEM, box_min, box_max, position, orientation, out, capacity);
}
