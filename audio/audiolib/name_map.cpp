/*
 * Keeps the hash chains and the unused nodes as linked lists of node indexes over one array from
 * the caller, so nothing is allocated here. A bucket or a node's next field holds an index, and -1
 * ends a list. Setting a new key takes a node from the free list; removing a key returns it there.
 * Until attach has laid out the nodes, lookups answer -1 and changes are refused.
 */
#include "audio/audiolib/name_map.h"

#include "base/sync.h"

namespace {

struct name_map {
  // Attach fills these with -1; until then find must not run, so its callers test nodes first.
  int32_t buckets[AUDIOLIB_NAME_MAP_BUCKETS];
  audiolib_name_node* nodes = nullptr;
  int capacity = 0;
  int free_head = -1;
  int count = 0;
};

name_map g_map;

critical_section* map_lock() { return critical_section_of<struct audiolib_name_map_lock>(); }

// The node holding the key and the link that points at it; -1 when none.
int32_t find(uint32_t key, int32_t** link) {
  int32_t* at = &g_map.buckets[audiolib_name_map_bucket(key)];
  while (*at >= 0 && g_map.nodes[*at].key != key) at = &g_map.nodes[*at].next;
  *link = at;
  return *at;
}

}  // namespace

uint32_t audiolib_name_map_bucket(uint32_t key) {
  // The multipliers are powers of two plus one: 4097 gives k + (k << 12), modulo 2^32.
  uint32_t k = key * 4097u;
  k ^= k >> 22;
  k *= 17u;
  k ^= k >> 9;
  k *= 1025u;
  k ^= k >> 2;
  k *= 129u;
  k ^= k >> 12;
  return k % AUDIOLIB_NAME_MAP_BUCKETS;
}

void audiolib_name_map_attach(audiolib_name_node* nodes, int capacity) {
  critical_section_guard guard(map_lock());
  for (int32_t& b : g_map.buckets) b = -1;
  g_map.nodes = capacity > 0 ? nodes : nullptr;
  g_map.capacity = g_map.nodes ? capacity : 0;
  g_map.count = 0;
  g_map.free_head = g_map.capacity > 0 ? 0 : -1;
  // With capacity 3 the next fields become 1, 2 and -1.
  for (int i = 0; i < g_map.capacity; ++i) g_map.nodes[i] = {i + 1 < g_map.capacity ? i + 1 : -1, 0, -1};
}

bool audiolib_name_map_set(uint32_t key, int32_t value) {
  critical_section_guard guard(map_lock());
  if (!g_map.nodes) return false;
  int32_t* link = nullptr;
  const int32_t at = find(key, &link);
  if (at >= 0) {
    g_map.nodes[at].value = value;
    return true;
  }
  if (g_map.free_head < 0) return false;
  const int32_t taken = g_map.free_head;
  g_map.free_head = g_map.nodes[taken].next;
  g_map.nodes[taken] = {-1, key, value};
  *link = taken;
  ++g_map.count;
  return true;
}

int32_t audiolib_name_map_get(uint32_t key) {
  critical_section_guard guard(map_lock());
  if (!g_map.nodes) return -1;
  int32_t* link = nullptr;
  const int32_t at = find(key, &link);
  return at >= 0 ? g_map.nodes[at].value : -1;
}

bool audiolib_name_map_remove(uint32_t key) {
  critical_section_guard guard(map_lock());
  if (!g_map.nodes) return false;
  int32_t* link = nullptr;
  const int32_t at = find(key, &link);
  if (at < 0) return false;
  *link = g_map.nodes[at].next;
  // The link took over next before this line, which reuses the field for the free list.
  g_map.nodes[at] = {g_map.free_head, 0, -1};
  g_map.free_head = at;
  --g_map.count;
  return true;
}

int audiolib_name_map_count() {
  critical_section_guard guard(map_lock());
  return g_map.count;
}
