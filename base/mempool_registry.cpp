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

registry& reg() {
  static registry instance;
  return instance;
}

mempool_base* find_locked(registry& r, const char* name) {
  for (mempool_base* pool : r.pools)
    if (pool && strcasecmp(pool->name(), name) == 0) return pool;
  return nullptr;
}

struct start_up_pools {
  static_mempool havok{HAVOK_POOL_SIZE, "Havok", HAVOK_POOL_ALIGNMENT};
  static_mempool compress{WORLD_STREAM_POOL_SIZE, "World compress stream", 16};
  static_mempool decompress{WORLD_STREAM_POOL_SIZE, "World decompress stream", 16};
};

start_up_pools* g_start_up = nullptr;

}  // namespace

bool mempool_register(mempool_base* pool) {
  registry& r = reg();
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
  critical_section_guard hold(&r.lock);
  return find_locked(r, name);
}

bool named_pools_create() {
  if (g_start_up) return true;
  g_start_up = new (std::nothrow) start_up_pools;
  if (!g_start_up) return false;
  mempool_base* pools[] = {&g_start_up->havok, &g_start_up->compress, &g_start_up->decompress};
  for (mempool_base* pool : pools) {
    if (static_cast<static_mempool*>(pool)->size() == 0 || !mempool_register(pool)) {
      named_pools_destroy();
      return false;
    }
  }
  return true;
}

void named_pools_destroy() {
  if (!g_start_up) return;
  mempool_unregister(&g_start_up->havok);
  mempool_unregister(&g_start_up->compress);
  mempool_unregister(&g_start_up->decompress);
  delete g_start_up;
  g_start_up = nullptr;
}
