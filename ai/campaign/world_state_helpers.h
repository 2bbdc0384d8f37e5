#pragma once
// Small helpers of the world state that spawning, the activities and the orders' script calls use
// too: the 32-slot name table (each key copied into its slot, so no caller's text is kept), two
// bounded-array appends, and three geometric queries: whether a point lies in an object's box, a
// free navigation cell beside an object, and the open cell nearest a reference around a target.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/hash_table.h"
#include "base/vector.h"

class object;

constexpr uint32_t WORLD_STATE_NAME_SLOTS = 32;
constexpr uint32_t WORLD_STATE_NAME_TEXT = 32;  // bytes of a key copy: 31 characters kept
constexpr uint8_t WORLD_STATE_NAME_NONE = 0xff;

// Names to 32-bit values. Keys are compared without regard to case, as every name table of the
// game, and every insert form copies the key.
using world_state_name_table = str_data_hash_table<uint32_t, WORLD_STATE_NAME_SLOTS, WORLD_STATE_NAME_TEXT>;
struct world_state_name_pair {
  const char* key;  // null ends a list
  uint32_t value;
};

// Empties the table: no bucket used, slots chained 0 -> 1 -> ... -> 31 for the free list.
void hash_table_init(world_state_name_table* table);
// The key's slot in the bucket's chain, or 255.
uint8_t world_state_name_find_slot(const world_state_name_table* table, uint32_t bucket, const char* key);
// A new slot for the key (its value 0), or 255 when the key is present or no slot is free.
uint8_t hash_table_insert_key(const char* key, world_state_name_table* table);
// Whether the key got a new slot.
bool world_state_name_add(world_state_name_table* table, const char* key);
// A new slot holding the value; false when the key is present (its old value kept), the table is
// full or either argument is null.
bool world_state_name_insert(world_state_name_table* table, const char* key, const uint32_t* value);
// Empties the table, then inserts each pair whose key is absent while a slot is free, up to the
// pair with a null key. The pairs kept.
int world_state_name_table_build(world_state_name_table* table, const world_state_name_pair* pairs);

// Appends a copy; its index, or -1 when the array is full (the array unchanged).
int fixed_array_push_vec3(fixed_array<vector3>* array, const vector3& element);
// The same for records of 28 bytes.
template <typename T>
int fixed_array_push_28(fixed_array<T>* array, const T& element) {
  static_assert(sizeof(T) == 28, "records of 28 bytes");
  return bounded_array_push(array, element);
}

// Whether the point lies inside the object's oriented box (its local box at its position and
// orientation); false for no object.
bool object_box_contains_point(object* o, const vector3& point);

constexpr int NAV_FREE_POINT_CELLS = 128;
// The centre of the unblocked foot cell nearest the object among those within its box's diagonal
// whose centre lies outside its box. False for no object, an object at the origin, a place off the
// loaded terrain, or when no cell qualifies.
bool nav_free_point_near_object(object* o, vector3* out);

constexpr int NAV_OPEN_POINT_WALK = 256;
// From the foot cell nearest the target, a breadth-first walk of at most 256 cells through blocked
// cells (and cells whose centre finds no cell) to the open cells around them; the centre of the
// open cell nearest the reference (a later one at an equal distance wins). False without a start
// cell or an open cell.
bool nav_open_point_near(const vector3& target, const vector3& reference, vector3* out);
