#pragma once
// Pools known by name, and the named pools made at start-up.

#include "base/mempool.h"

constexpr int MEMPOOL_REGISTRY_SIZE = 64;
// The physics kit's arena.
constexpr size_t PHYSKIT_POOL_SIZE = 20 * 1024 * 1024;
constexpr size_t PHYSKIT_POOL_ALIGNMENT = 2048;
constexpr size_t WORLD_STREAM_POOL_SIZE = 0x60688;
// The world's state: the two save-slot buffers come from its free space.
constexpr size_t WORLD_STATE_POOL_SIZE = 0x500000;
// The character rigs, reset before the rigs are reloaded.
constexpr size_t RIGS_POOL_SIZE = 475136;
// Fixed blocks handed out at start-up (table records, pending lists, index pools).
constexpr size_t STATIC_MEMORY_POOL_SIZE = 8 * 1024 * 1024;
// Every allocation of the audio library.
constexpr const char* AUDIO_POOL_NAME = "audio";
constexpr size_t AUDIO_POOL_SIZE = 50 * 1024 * 1024;

// False when the registry is full or the name is taken.
bool mempool_register(mempool_base* pool);
void mempool_unregister(mempool_base* pool);
// Case-insensitive; null when no pool has the name.
mempool_base* mempool_find(const char* name);

// Creates and registers the start-up pools: "Physkit", "World compress stream", "World decompress
// stream", "world_state", "rigs", "static_memory_pool" and "audio". Does nothing when they exist.
bool named_pools_create();
void named_pools_destroy();

// The start-up pools by role; null before named_pools_create.
static_mempool* world_state_pool();
static_mempool* rigs_pool();
static_mempool* static_memory_pool();
