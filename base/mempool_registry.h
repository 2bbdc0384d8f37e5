#pragma once
// Pools known by name, and the named pools made at start-up.

#include "base/mempool.h"

constexpr int MEMPOOL_REGISTRY_SIZE = 64;
constexpr size_t HAVOK_POOL_SIZE = 20 * 1024 * 1024;
constexpr size_t HAVOK_POOL_ALIGNMENT = 2048;
constexpr size_t WORLD_STREAM_POOL_SIZE = 0x60688;

// False when the registry is full or the name is taken.
bool mempool_register(mempool_base* pool);
void mempool_unregister(mempool_base* pool);
// Case-insensitive; null when no pool has the name.
mempool_base* mempool_find(const char* name);

// Creates and registers "Havok", "World compress stream" and "World decompress stream".
bool named_pools_create();
void named_pools_destroy();
