/*
 * Runs up to four passes over the squads on each update, sharing one state block and four timers.
 * The regulation pass measures how far each listed squad is from the player, marks it near or far
 * by the current radii, lets regulate shift those radii along with at most one mark, and then
 * writes the marks back as squad flags. Clean-up, spawning and relocation each wait for their own
 * timer and skip squads already being destroyed. squad_upkeep_reset returns timers and radii to
 * their starting values.
 */
#include "ai/population/squad_upkeep.h"

#include <cmath>

#include "app/gameplay_tables.h"
#include "base/timestamp.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/object.h"
#include "world/world.h"

namespace {

squad_upkeep_state g_state;
timestamp g_regulation;
timestamp g_cleanup;
timestamp g_spawn;
timestamp g_relocation;

// A timer that is not valid counts as run out, so a pass does not wait for someone to set it
// first.
bool due(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

struct listed_squad {
  object_handle handle;
  float d;  // squared horizontal distance to the player
  bool marked;
};

float horizontal_distance_sq(const vector3& p) {
  const object* player = object_from_handle(local_player_handle());
  // Without a player each squad is infinitely far, so none passes the radius tests and the listed
  // ones are flagged out of range.
  if (!player) return INFINITY;
  const float dx = player->position.x - p.x;
  const float dz = player->position.z - p.z;
  return dx * dx + dz * dz;
}

void radii_default() {
  g_state.inner_sq = SQUAD_UPKEEP_INNER_SQ;
  g_state.outer_sq = SQUAD_UPKEEP_OUTER_SQ;
}

int members_of(object_handle h) {
  const object_squad* s = squad_from_handle(h);
  return s && s->definition ? s->definition->member_count : 0;
}

// Shrinks past the farthest near squad, or grows past the nearest far one.
void regulate(listed_squad* list, int n, int members) {
  // With 41 to 50 members neither branch applies, and radii and marks stay as they are.
  if (members > SQUAD_UPKEEP_SHRINK_ABOVE) {
    listed_squad* far = nullptr;
    for (int i = 0; i < n; ++i)
      if (list[i].marked && (!far || list[i].d > far->d)) far = &list[i];
    if (!far) return;
    // A farthest near squad at 280 m gives an outer radius of 266 m and an inner one of about 222
    // m, so that squad now lies outside both.
    const float c = std::sqrt(far->d) * 0.95f;
    g_state.outer_sq = c * c;
    g_state.inner_sq = (c * SQUAD_UPKEEP_INNER_SHARE) * (c * SQUAD_UPKEEP_INNER_SHARE);
    far->marked = false;
  } else if (members <= SQUAD_UPKEEP_GROW_AT_MOST) {
    listed_squad* near = nullptr;
    for (int i = 0; i < n; ++i)
      if (!list[i].marked && (!near || list[i].d < near->d)) near = &list[i];
    if (!near) return radii_default();
    const float c = std::sqrt(near->d) * 1.05f;
    // A nearest far squad at 200 m gives 210 m inner and 252 m outer. One at 240 m would need 252
    // m inside, above the 250 m limit, so the defaults return; an infinite distance ends here too.
    if (c * c > SQUAD_UPKEEP_INNER_SQ) return radii_default();
    g_state.inner_sq = c * c;
    g_state.outer_sq = (c / SQUAD_UPKEEP_INNER_SHARE) * (c / SQUAD_UPKEEP_INNER_SHARE);
    near->marked = true;
  }
}

void flag_near_and_far() {
  listed_squad list[SQUAD_UPKEEP_LIST_MAX];
  int n = 0;
  int members = 0;
  squads_each([&](object_squad* s) {
    // Squads beyond the list's size are not measured and keep the flags they had.
    if (n >= SQUAD_UPKEEP_LIST_MAX) return;
    listed_squad& l = list[n++];
    l.handle = s->handle;
    l.d = horizontal_distance_sq(s->position);
    // Between the radii the squad's state decides: with the defaults, one at 270 m is near if it
    // is not virtual and far if it is.
    l.marked = l.d <= g_state.inner_sq || (!(s->squad_flags & SQUAD_VIRTUAL) && l.d < g_state.outer_sq);
    if (l.marked) members += members_of(l.handle);
  });
  // Stored before regulate changes a mark, so it can differ from what the flags below add up to.
  g_state.near_members = members;
  // Radii below the defaults keep regulation going even with few members, which is how shrunk
  // radii grow back.
  if (members > SQUAD_UPKEEP_REGULATE_ABOVE || g_state.outer_sq < SQUAD_UPKEEP_OUTER_SQ) regulate(list, n, members);
  for (int i = 0; i < n; ++i) {
    object_squad* s = squad_from_handle(list[i].handle);
    if (!s) continue;
    s->squad_flags &= ~(SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE);
    s->squad_flags |= list[i].marked ? SQUAD_IN_RANGE : SQUAD_OUT_OF_RANGE;
  }
}

bool regulation_pass(float frame_seconds) {
  // A paused frame leaves before the timer is read; the other three passes still follow their
  // timers.
  if (frame_seconds <= 0.0f) return false;
  squads_each([&](object_squad* s) {
    if (s->is_being_destroyed()) return;
    if (s->squad_flags & SQUAD_VIRTUAL)
      squad_virtual_update(s, frame_seconds);
    else
      squad_sync_to_leader(s);
  });
  if (!due(g_regulation)) return false;
  timestamp_set(g_regulation, SQUAD_UPKEEP_REGULATION_MS);
  flag_near_and_far();
  return true;
}

// A squad standing in place whose orders were given (an id) but no longer resolve.
bool orders_gone(const object_squad* s) {
  // An override that no longer resolves falls back to the squad's own orders; -1 there means none
  // were given, which is not the same as gone.
  const int32_t id = s->override_orders != -1 && orders_from_id(s->override_orders) ? s->override_orders : s->orders;
  return id != -1 && !orders_from_id(id);
}

bool cleanup_pass() {
  if (!due(g_cleanup)) return false;
  timestamp_set_random(g_cleanup, SQUAD_UPKEEP_CLEANUP_MIN_MS, SQUAD_UPKEEP_CLEANUP_MAX_MS);
  squads_each([](object_squad* s) {
    if ((s->squad_flags & SQUAD_PLAYER_ALLY) || s->is_being_destroyed()) return;
    if (s->is_dead())
      squad_destroy(s);
    else if (squad_should_despawn(s))
      squad_despawn_members(s);
    else if ((s->squad_flags & SQUAD_VIRTUAL) && orders_gone(s))
      squad_destroy(s);
  });
  return true;
}

// One squad's members a pass; after a spawn the timer stays run out so the next frame goes on.
bool spawn_pass() {
  if (!due(g_spawn)) return false;
  bool spawned = false;
  squads_each([&](object_squad* s) {
    // A failed spawn does not end the pass: the next squad is tried until one succeeds.
    if (!spawned && !s->is_being_destroyed() && squad_should_spawn(s) && squad_spawn(s, false, 0)) spawned = true;
  });
  if (!spawned) timestamp_set_random(g_spawn, SQUAD_UPKEEP_SPAWN_MIN_MS, SQUAD_UPKEEP_SPAWN_MAX_MS);
  return spawned;
}

// Every squad given a new place has its members moved there.
bool relocation_pass() {
  if (!due(g_relocation)) return false;
  timestamp_set_random(g_relocation, SQUAD_UPKEEP_RELOCATION_MIN_MS, SQUAD_UPKEEP_RELOCATION_MAX_MS);
  bool moved = false;
  squads_each([&](object_squad* s) {
    if (s->is_being_destroyed() || !squad_wants_relocation(s)) return;
    squad_relocate(s);
    moved = true;
  });
  return moved;
}

}  // namespace

bool squad_upkeep_update_with(float frame_seconds) {
  bool work = regulation_pass(frame_seconds);
  // The pass stands left of || so that it runs even when work is already true.
  work = cleanup_pass() || work;
  work = spawn_pass() || work;
  work = relocation_pass() || work;
  return work;
}

bool squad_upkeep_update() { return squad_upkeep_update_with(gameplay_frame_time()); }

void squad_upkeep_reset() {
  timestamp_set(g_regulation, 0);
  timestamp_set(g_cleanup, 0);
  timestamp_set(g_spawn, 0);
  timestamp_set(g_relocation, 0);
  radii_default();
  g_state.near_members = 0;
}

const squad_upkeep_state& squad_upkeep_state_get() { return g_state; }

void squad_upkeep_flag_counts(int* near_count, int* far_count) {
  int n = 0, f = 0;
  squads_each([&](object_squad* s) {
    n += (s->squad_flags & SQUAD_IN_RANGE) != 0;
    f += (s->squad_flags & SQUAD_OUT_OF_RANGE) != 0;
  });
  *near_count = n;
  *far_count = f;
}
