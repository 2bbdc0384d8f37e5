/*
 * Owns one memory pool that is shared in turn by a resident stream container and a temporary
 * borrower. pregame_pool_acquire drops the container's reference, pumps and marks the pool taken;
 * the borrower gives it back with pregame_container_request, and pregame_pool_poll clears the mark
 * once the container has loaded or failed. The flags in g_pregame keep these steps in order, and
 * the container can only be replaced while no reference is held.
 */
#include "app/stream2_pregame.h"

#include "app/stream2.h"
#include "app/stream2_allocator.h"
#include "base/mempool.h"
#include "base/message.h"

namespace {

struct pregame_state {
  dynamic_mempool pool;
  stream2_mempool_allocator allocator;
  bool created = false;
  stream2_container* container = nullptr;
  bool referenced = false;  // the pre-game reference is held
  // Stays true after the borrower has asked for the container again, until the reload has
  // finished.
  bool taken = false;
};

pregame_state* g_pregame = nullptr;

}  // namespace

size_t pregame_pool_size(bool multiplayer) {
  // A multiplayer match gets 12582912 - 6291456 = 6291456 bytes.
  return multiplayer ? PREGAME_POOL_SIZE - PREGAME_POOL_MP_SHRINK : PREGAME_POOL_SIZE;
}

static_mempool_base* pregame_split_pool_create(size_t size) {
  if (!g_pregame) g_pregame = new pregame_state;
  if (g_pregame->created || size == 0) {
    msg_set("pregame pool: exists already or size 0");
    return nullptr;
  }
  if (!g_pregame->pool.create(size, "pregame", 16)) {
    msg_set("pregame pool: cannot get %zu bytes", size);
    return nullptr;
  }
  g_pregame->allocator.set_slot(0, &g_pregame->pool, nullptr);
  g_pregame->created = true;
  g_pregame->taken = false;
  return &g_pregame->pool;
}

// True when there is no pool. On failure the pool stays, but the pre-game reference has already
// been dropped and must be requested again if the container is to remain.
bool pregame_split_pool_destroy() {
  if (!g_pregame || !g_pregame->created) return true;
  pregame_container_release();
  // The pump gives the released container its chance to unload before the allocator is asked
  // whether it is idle.
  stream2_pump();
  stream2_container* c = g_pregame->container;
  if (!g_pregame->allocator.idle() || (c && c->ref_count > 0)) {
    msg_set("pregame pool: a container still holds or wants memory in it");
    return false;
  }
  // The allocator goes first because its slot 0 refers to the pool.
  g_pregame->allocator.destroy();
  g_pregame->pool.destroy();
  g_pregame->created = false;
  g_pregame->container = nullptr;
  g_pregame->taken = false;
  return true;
}

static_mempool_base* pregame_pool_get() { return g_pregame && g_pregame->created ? &g_pregame->pool : nullptr; }

stream2_allocator* pregame_pool_allocator() { return pregame_pool_get() ? &g_pregame->allocator : nullptr; }

bool pregame_container_set(stream2_container* c) {
  // Replacing a referenced container would make the later release hit the wrong one.
  if (!pregame_pool_get() || g_pregame->referenced) {
    msg_set("pregame pool: no pool, or its container is still referenced");
    return false;
  }
  g_pregame->container = c;
  return true;
}

bool pregame_container_request() {
  if (!pregame_pool_get()) {
    msg_set("pregame pool: no pool");
    return false;
  }
  // Repeated requests hold a single reference, so one release is enough.
  if (g_pregame->referenced) return true;
  if (!g_pregame->container) {
    g_pregame->taken = false;  // nothing to reload: the pool is free again
    return true;
  }
  if (!stream2_container_add_ref(g_pregame->container)) return false;
  g_pregame->referenced = true;
  return true;
}

void pregame_container_release() {
  if (!g_pregame || !g_pregame->referenced) return;
  // Cleared along with the release, so a second call does nothing.
  g_pregame->referenced = false;
  stream2_container_release(g_pregame->container);
}

static_mempool_base* pregame_pool_acquire() {
  if (!pregame_pool_get() || g_pregame->taken) {
    msg_set("pregame pool: none, or taken already");
    return nullptr;
  }
  pregame_container_release();
  // A loading container lets go of its memory at once; a loaded one on the pump's unload step.
  stream2_pump();
  // On failure the pool is not marked taken, but the pre-game reference is gone; a new request
  // takes it again.
  if (!g_pregame->allocator.idle()) {
    msg_set("pregame pool: its container is still held elsewhere");
    return nullptr;
  }
  g_pregame->taken = true;
  return &g_pregame->pool;
}

bool pregame_pool_poll() {
  if (!g_pregame || !g_pregame->taken) return true;
  if (!g_pregame->referenced) return false;  // not requested again yet
  stream2_pump();
  int state = stream2_container_state(g_pregame->container);
  if (state == STREAM2_FAILED) debug_printf("pregame pool: %s\n", stream2_container_error(g_pregame->container));
  // A failed load also ends the taking, otherwise a caller polling for the pool would wait
  // forever.
  if (state != STREAM2_LOADED && state != STREAM2_FAILED) return false;
  g_pregame->taken = false;
  return true;
}

bool pregame_pool_taken() { return g_pregame && g_pregame->taken; }
