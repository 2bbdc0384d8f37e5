#pragma once
// Small containers of the spawning code that other modules call too: fixed-array operations with
// their exact edge behaviour, a lower-case copy into a name buffer, the topmost ancestor of an
// object, and the integer-to-float (128 slots) and text-to-int (44 slots) hash tables.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/hash_table.h"
#include "base/random.h"

#include "world/object_handle.h"

class object;
struct matrix33;
struct vector3;

// Moves the last element into `index` and shortens the array by one: true when an element was
// moved, false when `index` was the last one (the count drops all the same). An index at or beyond
// the count changes nothing and answers false.
template <typename T>
bool fixed_array_remove_swap(fixed_array<T>* array, int index) {
  if (index < 0 || index >= array->count) return false;
  const int last = --array->count;
  if (index == last) return false;
  array->items[index] = array->items[last];
  return true;
}

// Empties `destination`, then appends every element of `source` while there is room.
template <typename T>
fixed_array<T>* fixed_array_assign(fixed_array<T>* destination, const fixed_array<T>& source) {
  destination->count = 0;
  for (int i = 0; i < source.count && destination->count < destination->capacity; ++i)
    destination->items[destination->count++] = source.items[i];
  return destination;
}

// Removes every element equal to `value`, keeping the order of the others.
template <typename T>
fixed_array<T>* fixed_array_remove_value(fixed_array<T>* array, const T& value) {
  int kept = 0;
  for (int i = 0; i < array->count; ++i)
    if (!(array->items[i] == value)) array->items[kept++] = array->items[i];
  array->count = kept;
  return array;
}

// A uniformly drawn element into `out`; false for an empty array. One element draws nothing.
template <typename T>
bool fixed_array_random_item(const fixed_array<T>& array, T* out) {
  if (array.count <= 0) return false;
  *out = array.items[array.count == 1 ? 0 : random_int_range(0, array.count - 1)];
  return true;
}

// Appends a record (a pair of words and the like); its index, or -1 when full.
template <typename T>
int fixed_array_push_pair(fixed_array<T>* array, const T& entry) {
  return bounded_array_push(array, entry);
}

// Removes the element at `index`, moving the later ones down by one; false for an index outside
// the array.
template <typename T>
bool fixed_array_remove_at(fixed_array<T>* array, int index) {
  if (index < 0 || index >= array->count) return false;
  for (int i = index + 1; i < array->count; ++i) array->items[i - 1] = array->items[i];
  --array->count;
  return true;
}

constexpr int SPAWN_NAME_BUFFER = 256;
// Writes an empty text first; false for no text. Copies the text with A..Z lowered; a text of 256
// characters or more is cut to 255 and answers false (the buffer stays terminated).
bool string_lower_copy(const char* text, char (&buffer)[SPAWN_NAME_BUFFER]);

// The population's mark on the objects it made that may be removed when no longer needed (flags D
// bit 5, free in the world's object flags).
constexpr uint8_t OBJECT_D_DESPAWNABLE = 0x20;

// The topmost ancestor through the parent handles; the object itself without a parent; null for
// null.
object* object_root(object* obj);

// Items (object type 1) whose world boxes overlap the oriented box, at most `capacity` handles;
// the count. Up to 100 items the world's item list is scanned, above that the spatial query is
// asked; both give the same set.
constexpr int ITEM_QUERY_SCAN_MAX = 100;
constexpr int OBJECT_TYPE_QUERY_SCAN_MAX = ITEM_QUERY_SCAN_MAX;
// The same for any object type of the dynamic partition (debris, movers, items).
int object_type_query_obb(uint8_t type, const vector3& box_min, const vector3& box_max, const vector3& position,
                          const matrix33& orientation, object_handle* out, int capacity);
int item_query_obb(const vector3& box_min, const vector3& box_max, const vector3& position, const matrix33& orientation,
                   object_handle* out, int capacity);

// The spawning code's hash tables. Their stored image holds text keys as 0 (a text key cannot be
// read back from it); nothing reads these images back.
using spawn_float_table = uint_data_hash_table<float, 128>;
using spawn_name_table = str_data_hash_table_cached<int, 44>;
