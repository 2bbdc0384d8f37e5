// Records of one kind side by side in chunks. The step walks every moving body several times, and
// the broad phase every body's proxy and tree nodes; allocated one at a time, bodies, their kit
// records, proxies and nodes interleave and each walk spreads over several times the memory (more
// cache lines and pages). A chunk goes back to the heap when its last record goes, so the kit's
// memory figures return to where they were.

#include <sanitizer/asan_interface.h>

#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"

// Small enough that a body's chunks stay far below the room the game's memory watch keeps.
constexpr int KIT_POOL_CHUNK_RECORDS = 32;

struct kit_pool_chunk {
  kit_pool_chunk* previous_open = nullptr;
  kit_pool_chunk* next_open = nullptr;
  int free_count = KIT_POOL_CHUNK_RECORDS;
  int free_places[KIT_POOL_CHUNK_RECORDS] = {};  // a stack, the lowest place on top at first
};

namespace {

// The records follow the chunk's header.
constexpr size_t RECORDS_OFFSET = (sizeof(kit_pool_chunk) + 15) & ~size_t(15);

unsigned char* records_of(kit_pool_chunk* c) { return reinterpret_cast<unsigned char*>(c) + RECORDS_OFFSET; }

void link_open(kit_pool* pool, kit_pool_chunk* c) {
  c->previous_open = nullptr;
  c->next_open = pool->open;
  if (pool->open) pool->open->previous_open = c;
  pool->open = c;
}

void unlink_open(kit_pool* pool, kit_pool_chunk* c) {
  if (c->previous_open) c->previous_open->next_open = c->next_open;
  if (c->next_open) c->next_open->previous_open = c->previous_open;
  if (pool->open == c) pool->open = c->next_open;
  c->previous_open = c->next_open = nullptr;
}

kit_pool_chunk* open_chunk(kit_pool* pool) {
  if (pool->open) return pool->open;
  size_t bytes = RECORDS_OFFSET + pool->record_size * KIT_POOL_CHUNK_RECORDS;
  void* memory = kit_memory_alloc(bytes, 16);
  if (!memory) return nullptr;
  auto* c = new (memory) kit_pool_chunk();
  // Free places are poisoned under the address sanitizer, so a use of a released body is still caught.
  ASAN_POISON_MEMORY_REGION(records_of(c), pool->record_size * KIT_POOL_CHUNK_RECORDS);
  for (int i = 0; i < KIT_POOL_CHUNK_RECORDS; ++i) c->free_places[i] = KIT_POOL_CHUNK_RECORDS - 1 - i;
  link_open(pool, c);
  return c;
}

}  // namespace

void* kit_pool_take(kit_pool* pool, kit_pool_chunk** chunk) {
  kit_pool_chunk* c = open_chunk(pool);
  if (!c) return kit_fail("the heap refused a chunk of %zu-byte records", pool->record_size), nullptr;
  int place = c->free_places[--c->free_count];
  if (c->free_count == 0) unlink_open(pool, c);
  *chunk = c;
  unsigned char* record = records_of(c) + size_t(place) * pool->record_size;
  ASAN_UNPOISON_MEMORY_REGION(record, pool->record_size);
  return record;
}

void kit_pool_give(kit_pool* pool, kit_pool_chunk* c, void* record) {
  int place = int((static_cast<unsigned char*>(record) - records_of(c)) / ptrdiff_t(pool->record_size));
  if (c->free_count == 0) link_open(pool, c);
  c->free_places[c->free_count++] = place;
  ASAN_POISON_MEMORY_REGION(record, pool->record_size);
  if (c->free_count < KIT_POOL_CHUNK_RECORDS) return;  // records still live in it
  unlink_open(pool, c);
  ASAN_UNPOISON_MEMORY_REGION(records_of(c), pool->record_size * KIT_POOL_CHUNK_RECORDS);
  kit_memory_free(c);
}
