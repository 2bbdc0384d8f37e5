#pragma once
// The foley table's name map: a chained hash map from a name's CRC to a value (a packed foley id or
// a category index), 1024 buckets over a node pool the foley loader allocates. A later value under
// a key replaces the earlier one. Each operation takes the map's lock.

#include <cstddef>
#include <cstdint>

constexpr int AUDIOLIB_NAME_MAP_BUCKETS = 1024;

struct audiolib_name_node {
  int32_t next;
  uint32_t key;
  int32_t value;
};

// The bucket of a key.
uint32_t audiolib_name_map_bucket(uint32_t key);
// Lays the map over `nodes` (capacity of them), empty; null forgets it (every lookup answers -1).
void audiolib_name_map_attach(audiolib_name_node* nodes, int capacity);
// Sets the key's value (replacing an earlier one); false when the node pool is used up.
bool audiolib_name_map_set(uint32_t key, int32_t value);
// The key's value, -1 when none.
int32_t audiolib_name_map_get(uint32_t key);
// Removes the key; false when it is not there.
bool audiolib_name_map_remove(uint32_t key);
int audiolib_name_map_count();
