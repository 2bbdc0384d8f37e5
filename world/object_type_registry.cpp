/*
 * Keeps object classes in a table addressed directly by id modulo the slot count, without probing.
 * A non-null alloc is what marks a slot as taken, which is why registration insists on having the
 * functions. g_order remembers the slots in the order they were filled; nothing here empties a
 * slot, so pointers handed out stay valid.
 */
#include "world/object_type_registry.h"

#include "base/hash.h"
#include "base/message.h"

namespace {

object_type_slot g_slots[OBJECT_TYPE_REGISTRY_SLOTS];
uint16_t g_order[OBJECT_TYPE_REGISTRY_SLOTS];
int g_order_count = 0;

const char* slot_name(const object_type_slot& slot) { return slot.class_name ? slot.class_name() : "(unnamed)"; }

}  // namespace

uint32_t object_type_id(const char* class_name) { return stri_hash(class_name); }

bool object_type_registry_register(uint32_t* out_id, const char* class_name, object_alloc_fn alloc,
                                   object_set_type_fn set_type, object_partition_fn partition,
                                   object_class_name_fn class_name_fn, int32_t pool_bytes, int32_t max_count) {
  if (!class_name || !alloc || !set_type || !partition || !class_name_fn) {
    msg_set("object class \"%s\" registers without its functions", class_name ? class_name : "");
    return false;
  }
  uint32_t id = object_type_id(class_name);
  if (out_id) *out_id = id;
  // Ids 5 and 767 both give slot 5: the second registration is refused, and a find for 767 returns
  // null.
  int index = static_cast<int>(id % OBJECT_TYPE_REGISTRY_SLOTS);
  object_type_slot& slot = g_slots[index];
  if (slot.alloc) {
    msg_set("object class \"%s\" falls into registry slot %d, already held by \"%s\"", class_name, index,
            slot_name(slot));
    return false;
  }
  slot = {id, max_count, pool_bytes, class_name_fn, partition, set_type, alloc};
  // Cannot overflow, since each registration fills a free slot and both arrays have the same
  // length.
  g_order[g_order_count++] = static_cast<uint16_t>(index);
  return true;
}

const object_type_slot* object_type_registry_find(uint32_t id) {
  const object_type_slot& slot = g_slots[id % OBJECT_TYPE_REGISTRY_SLOTS];
  return slot.alloc && slot.id == id ? &slot : nullptr;
}

int object_type_registry_count() { return g_order_count; }

const object_type_slot* object_type_registry_at(int order_index) {
  if (order_index < 0 || order_index >= g_order_count) return nullptr;
  return &g_slots[g_order[order_index]];
}
