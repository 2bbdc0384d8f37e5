/*
 * Steps a shared index through a list of living teammates that is rebuilt for each pick. Deaths
 * and arrivals therefore count at once, but the same index can mean another player on the next
 * call. The last pick is remembered by handle and serves only when the list is empty.
 */
#include "multi/multi_watch.h"

#include "characters/player.h"
#include "characters/player_pool.h"
#include "world/object.h"

namespace {

int g_counter = 0;
object_handle g_remembered = OBJECT_HANDLE_NONE;

bool same_team(const player* p, const player* local) { return !local || p->team == local->team; }

// The living teammates in the pool's ring order, at most MULTI_WATCH_MAX.
int gather(player* out[MULTI_WATCH_MAX]) {
  const player* local = local_player_get();
  int count = 0;
  for (player* p = player_pool_first(); p && count < MULTI_WATCH_MAX; p = player_pool_next(p))
    if (!p->is_dead() && same_team(p, local)) out[count++] = p;
  return count;
}

player* pick(int direction) {
  player* found[MULTI_WATCH_MAX];
  const int count = gather(found);
  if (count == 0) {
    player* remembered = player_from_handle(g_remembered);
    return remembered ? remembered : local_player_get();
  }
  g_counter += direction;
  // With 3 players, stepping on from 2 gives 3 and wraps to 0; stepping back from 0 gives -1 and
  // wraps to 2. This also catches an index left too high by a list that has shrunk.
  if (g_counter >= count || g_counter < 0) g_counter = direction > 0 ? 0 : count - 1;
  g_remembered = found[g_counter]->handle;
  return found[g_counter];
}

}  // namespace

bool multi_is_watchable_player(object_handle handle) {
  player* p = player_from_handle(handle);
  return p && !p->is_dead() && same_team(p, local_player_get());
}

player* multi_watch_next_teammate() { return pick(1); }
player* multi_watch_prev_teammate() { return pick(-1); }

void multi_watch_reset() {
  g_counter = 0;
  g_remembered = OBJECT_HANDLE_NONE;
}
