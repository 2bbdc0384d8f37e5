/*
 * Keeps a fixed table of pool pointers that can be searched by name under one lock, and builds the
 * start-up pools on top of it. The table does not own what it lists, so a pool must be
 * unregistered before it dies. The start-up pools are owned by g_start_up, which the lock does not
 * cover: creating and destroying them must not overlap with each other or with the role accessors.
 */
#include "base/mempool_registry.h"

#include <strings.h>

#include <cstdlib>
#include <new>

#include "base/message.h"
#include "base/sync.h"

namespace {

struct registry {
  critical_section lock;
  mempool_base* pools[MEMPOOL_REGISTRY_SIZE] = {};
  registry() { critical_section_init(&lock); }
};

// Built on first use, so static objects elsewhere can register pools in their constructors.
registry& reg() {
  static registry instance;
  return instance;
}

// The caller must hold the registry lock.
mempool_base* find_locked(registry& r, const char* name) {
  for (mempool_base* pool : r.pools)
    if (pool && strcasecmp(pool->name(), name) == 0) return pool;
  return nullptr;
}

// The start-up pools, in the order they are made.
enum start_up_pool {
  POOL_PHYSKIT,
  POOL_COMPRESS,
  POOL_DECOMPRESS,
  POOL_WORLD_STATE,
  POOL_RIGS,
  POOL_STATIC,
  POOL_AUDIO,
  POOL_COUNT
};

struct start_up_pool_desc {
  const char* name;
  size_t size;
  size_t alignment;
};

// Indexed by start_up_pool, so the rows must keep the order of the enum.
constexpr start_up_pool_desc START_UP_POOLS[POOL_COUNT] = {
    {"Physkit", PHYSKIT_POOL_SIZE, PHYSKIT_POOL_ALIGNMENT},
    {"World compress stream", WORLD_STREAM_POOL_SIZE, 16},
    {"World decompress stream", WORLD_STREAM_POOL_SIZE, 16},
    {"world_state", WORLD_STATE_POOL_SIZE, 16},
    {"rigs", RIGS_POOL_SIZE, 16},
    {"static_memory_pool", STATIC_MEMORY_POOL_SIZE, 16},
    {AUDIO_POOL_NAME, AUDIO_POOL_SIZE, 16},
};

// Null until named_pools_create.
static_mempool* g_start_up[POOL_COUNT] = {};

static_mempool* start_up(start_up_pool which) { return g_start_up[which]; }

}  // namespace

bool mempool_register(mempool_base* pool) {
  registry& r = reg();
  // One hold covers both the name check and the slot search; otherwise two threads could register
  // the same name.
  critical_section_guard hold(&r.lock);
  if (find_locked(r, pool->name())) {
    msg_set("mempool_register: a pool named \"%s\" exists", pool->name());
    return false;
  }
  for (mempool_base*& slot : r.pools) {
    if (slot) continue;
    slot = pool;
    return true;
  }
  msg_set("mempool_register: all %d names are taken (\"%s\")", MEMPOOL_REGISTRY_SIZE, pool->name());
  return false;
}

void mempool_unregister(mempool_base* pool) {
  registry& r = reg();
  critical_section_guard hold(&r.lock);
  for (mempool_base*& slot : r.pools)
    if (slot == pool) slot = nullptr;
}

mempool_base* mempool_find(const char* name) {
  if (!name) return nullptr;
  registry& r = reg();
  // The lock covers the search only. The caller must make sure the pool outlives its use of the
  // pointer.
  critical_section_guard hold(&r.lock);
  return find_locked(r, name);
}

bool named_pools_create() {
  // The first entry can speak for all of them because a failure below destroys every pool made so
  // far.
  if (g_start_up[0]) return true;
  for (int i = 0; i < POOL_COUNT; ++i) {
    const start_up_pool_desc& d = START_UP_POOLS[i];
    static_mempool* pool = new (std::nothrow) static_mempool(d.size, d.name, d.alignment);
    // The constructor cannot report a failed create, so the size is what tells.
    bool made = pool && pool->size() == d.size;
    if (!made) msg_set("Out of memory for the pool \"%s\" (%zu bytes)", d.name, d.size);
    if (!made || !mempool_register(pool)) {
      // This pool is not in g_start_up yet, so named_pools_destroy would miss it.
      delete pool;
      named_pools_destroy();
      return false;
    }
    g_start_up[i] = pool;
  }
  return true;
}

void named_pools_destroy() {
  for (static_mempool*& pool : g_start_up) {
    if (!pool) continue;
    // Unregister first, so that a lookup cannot return a deleted pool.
    mempool_unregister(pool);
    delete pool;
    pool = nullptr;
  }
}

static_mempool* world_state_pool() { return start_up(POOL_WORLD_STATE); }
static_mempool* rigs_pool() { return start_up(POOL_RIGS); }
static_mempool* static_memory_pool() { return start_up(POOL_STATIC); }
