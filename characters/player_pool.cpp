/*
 * Serves player objects from one fixed pool. The class callback takes a record, binds it to its
 * class row and registers it as a human; release unregisters it, then gives it back. The ring
 * walks all go through the same pool.
 */
#include "characters/player_pool.h"

#include "characters/human.h"
#include "characters/player.h"
#include "world/human_actor.h"
#include "world/object_pool.h"

namespace {

object_class_pool<player, PLAYER_POOL_CAPACITY> g_pool("player");

locked_pool& rings() { return g_pool.pool(); }

object* player_pool_take(const world_class_row* row) {
  player* p = player_pool_alloc();
  if (!p) return nullptr;
  p->bind_class(row, nullptr);
  human_register(p);
  return p;
}

}  // namespace

player* player_pool_alloc() { return g_pool.take(); }

player* player_pool_prev(player* p) {
  if (!p || !rings().is_used(p)) return nullptr;
  player* before = nullptr;
  // The walk trails one record behind, so its cost grows with the record's place in the ring.
  for (void* at = rings().first(); at && at != p; at = rings().next(at)) before = static_cast<player*>(at);
  return before;
}

player* player_pool_free(player* p) {
  if (!p || !rings().is_used(p)) return nullptr;
  // Looked up before the give-back, because afterwards the record is no longer in the used ring to
  // search for.
  player* before = player_pool_prev(p);
  g_pool.give_back(p);
  return before;
}

player* player_pool_first() { return static_cast<player*>(rings().first()); }
player* player_pool_next(player* p) { return p ? static_cast<player*>(rings().next(p)) : nullptr; }
int player_pool_used() { return rings().used_count(); }

world_class_pool player_pool_class() {
  world_class_pool pool;
  pool.alloc = player_pool_take;
  pool.used = []() -> int { return player_pool_used(); };
  pool.pool_bytes = object_class_pool<player, PLAYER_POOL_CAPACITY>::BYTES;
  pool.capacity = PLAYER_POOL_CAPACITY;
  return pool;
}

void player_pool_release(player* p) {
  if (!p) return;
  human_unregister(p);
  player_pool_free(p);
}
