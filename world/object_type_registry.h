#pragma once
// The object class registry: 762 slots indexed by class id mod 762, the id being stri_hash of the
// class name, and the occupied slots in registration order. Classes register once, before the
// world starts; object creation and the world's table sizing read it afterwards.

#include <cstdint>

class object;

constexpr int OBJECT_TYPE_REGISTRY_SLOTS = 762;
constexpr uint8_t OBJECT_SUBTYPE_NONE = 0xff;

// Takes an object from the class pool and constructs it; null when the pool is empty.
using object_alloc_fn = object* (*)();
// Writes the class's type and subtype bytes (subtype 0xff: none).
using object_set_type_fn = void (*)(uint8_t* type, uint8_t* subtype);
// The spatial-index partition of the class's objects (0 dynamic, 1 static, 2 navigation points,
// 3 cover nodes). Most classes answer 1.
using object_partition_fn = int (*)();
using object_class_name_fn = const char* (*)();

struct object_type_slot {
  uint32_t id = 0;
  int32_t max_count = 0;
  int32_t pool_bytes = 0;
  object_class_name_fn class_name = nullptr;
  object_partition_fn partition = nullptr;
  object_set_type_fn set_type = nullptr;
  object_alloc_fn alloc = nullptr;
};

// The id of a class name (stri_hash).
uint32_t object_type_id(const char* class_name);

// Stores the class in slot (id mod 762) and writes the id to *out_id. A slot that already holds a
// class refuses the registration (false), with a message naming both classes.
bool object_type_registry_register(uint32_t* out_id, const char* class_name, object_alloc_fn alloc,
                                   object_set_type_fn set_type, object_partition_fn partition,
                                   object_class_name_fn class_name_fn, int32_t pool_bytes, int32_t max_count);

// The class registered under exactly this id; null for an id nobody registered (including an id
// that only shares its slot with a registered class).
const object_type_slot* object_type_registry_find(uint32_t id);

// Registered classes in registration order.
int object_type_registry_count();
const object_type_slot* object_type_registry_at(int order_index);
