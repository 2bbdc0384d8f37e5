/*
 * Collects changed objects in a fixed array, where the in_moved_list flag keeps an object from
 * being queued twice while its reasons gather as request bits in flags_d. The mark functions end
 * in request; objects_moved_pass then runs update_render over the array and resets bits, flags and
 * count together. The array holds plain pointers, so an object has to be taken out with
 * objects_moved_forget before its memory goes.
 */
#include "world/object_moved.h"

#include "base/bounded_array.h"
#include "world/object.h"
#include "world/object_attach.h"

namespace {

object* g_items[MOVED_OBJECTS_MAX];
fixed_array<object*> g_moved = {g_items, MOVED_OBJECTS_MAX, 0};

bool never_listed(const object* obj) {
  return obj->type == OBJECT_TYPE_COVER_NODE || obj->type == OBJECT_TYPE_NAVPOINT;
}

void request(object* obj, uint8_t request_bits) {
  if (never_listed(obj)) return;
  // An object dropped from a full list keeps its requests and is queued at its next mark.
  if (!obj->in_moved_list && bounded_array_push(&g_moved, obj) >= 0) obj->in_moved_list = true;
  obj->flags_d = static_cast<uint8_t>(obj->flags_d | (request_bits & OBJECT_D_REQUEST_MASK));
}

}  // namespace

void object_mark_moved(object* obj, bool position_changed) {
  if (position_changed)
    obj->flags_c |= OBJECT_C_POSITION_CHANGED;
  else
    obj->flags_c &= static_cast<uint8_t>(~OBJECT_C_POSITION_CHANGED);
  request(obj, OBJECT_D_MOVED);
}

// Only the low four bits count, and they move up by one: bits 0x05 become requests 0x0a.
void object_mark_dirty(object* obj, uint8_t bits) { request(obj, static_cast<uint8_t>((bits & 0x0f) << 1)); }

void object_mark_moved_recursive(object* obj, bool position_changed) {
  object_mark_moved(obj, position_changed);
  object* child = obj->first_child;
  // The child count ends this walk; no null sibling link is looked for.
  for (int n = child ? object_child_count(obj) : 0; n > 0; --n, child = child->next_sibling)
    object_mark_moved_recursive(child, position_changed);
}

void objects_moved_pass(float) {
  for (int i = 0; i < g_moved.count; ++i) {
    object* obj = g_moved.items[i];
    if (!obj->is_being_destroyed() && obj->handle != OBJECT_HANDLE_NONE) obj->update_render();
  }
  objects_moved_clear();
}

void objects_moved_forget(object* obj) {
  for (int i = 0; obj->in_moved_list && i < g_moved.count; ++i) {
    if (g_moved.items[i] != obj) continue;
    // The last entry fills the gap, so order is not kept: forgetting A in A, B, C leaves C, B.
    g_moved.items[i] = g_moved.items[--g_moved.count];
    break;
  }
  obj->in_moved_list = false;
  obj->flags_d = static_cast<uint8_t>(obj->flags_d & ~OBJECT_D_REQUEST_MASK);
}

int objects_moved_count() { return g_moved.count; }

void objects_moved_clear() {
  for (int i = 0; i < g_moved.count; ++i) {
    object* obj = g_moved.items[i];
    obj->flags_d = static_cast<uint8_t>(obj->flags_d & ~OBJECT_D_REQUEST_MASK);
    obj->in_moved_list = false;
  }
  g_moved.count = 0;
}
