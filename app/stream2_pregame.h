#pragma once
// The pre-game pool: one memory pool, made at level start, in which the pre-game container (the
// resident effects) loads. The front end borrows the pool for videos and the full-screen map: taking
// it unloads the container; giving it back requests the container again, and the pool counts as free
// once the container has loaded again. Main thread only.
#include <cstddef>

class static_mempool_base;
class stream2_allocator;
struct stream2_container;

// The pool's size: the background video's 12 MB, less 6 MB in a multiplayer match.
constexpr size_t PREGAME_POOL_SIZE = 12582912;
constexpr size_t PREGAME_POOL_MP_SHRINK = 0x600000;
size_t pregame_pool_size(bool multiplayer);

// Makes the pool; null with a reason when it exists already, the size is 0 or the memory cannot be had.
static_mempool_base* pregame_split_pool_create(size_t size);
// Frees the pool; false with a reason while a container still holds memory in it.
bool pregame_split_pool_destroy();
static_mempool_base* pregame_pool_get();
// The allocator that loads containers into the pool (null without a pool).
stream2_allocator* pregame_pool_allocator();

// Names the container that lives in the pool (made with `pregame_pool_allocator`); null clears it.
bool pregame_container_set(stream2_container* c);
// Takes the pre-game reference on the container (once); false with a reason when it cannot.
bool pregame_container_request();
// Drops the pre-game reference.
void pregame_container_release();

// Takes the pool for another use: drops the container and pumps until it has unloaded. Null with a
// reason when there is no pool, it is taken already, or something else still holds the container.
static_mempool_base* pregame_pool_acquire();
// Pumps once; true when the pool is not taken, or its container has loaded (or failed) again since
// it was requested, which ends the taking.
bool pregame_pool_poll();
bool pregame_pool_taken();
