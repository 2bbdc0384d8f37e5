/*
 * Keeps a fixed table of records keyed by object handle, in order of entry, plus one separate flag
 * handed out by reference. Single entries are never removed, so pointers and indices stay good
 * until interaction_objects_clear.
 */
#include "world/interaction_objects.h"

#include "base/message.h"

namespace {

interaction_object g_objects[INTERACTION_OBJECTS_MAX];
int g_count = 0;
bool g_override = false;

}  // namespace

bool interaction_object_add(object_handle handle, int32_t kind, uint32_t flags) {
  if (handle == OBJECT_HANDLE_NONE) {
    msg_set("interaction object: no object");
    return false;
  }
  // Look-up stops at the first match, so a second entry for a handle could never be reached.
  if (interaction_object_of(handle)) {
    msg_set("interaction object: 0x%x entered twice", static_cast<unsigned>(handle));
    return false;
  }
  if (g_count >= INTERACTION_OBJECTS_MAX) {
    msg_set("interaction object: the table of %d is full", INTERACTION_OBJECTS_MAX);
    return false;
  }
  g_objects[g_count++] = {handle, kind, flags};
  return true;
}

interaction_object* interaction_object_of(object_handle handle) {
  for (int i = 0; i < g_count; ++i)
    if (g_objects[i].handle == handle) return &g_objects[i];
  return nullptr;
}

int interaction_object_count() { return g_count; }

interaction_object* interaction_object_at(int index) {
  return index >= 0 && index < g_count ? &g_objects[index] : nullptr;
}

void interaction_objects_clear() {
  // Resets unused rows too; the override flag keeps its value.
  for (interaction_object& o : g_objects) o = interaction_object{};
  g_count = 0;
}

bool& ammo_box_override() { return g_override; }
