/*
 * Ties a spawned squad to an anchor object and decides when to let it go. A tracker is filled by
 * squad_tracker_spawn, stepped by squad_tracker_update and emptied by squad_tracker_reset, which
 * the spawn also runs first so that nothing of the last squad carries over. Release is a middle
 * state: the squad goes to the world, but its handles stay in the tracker until squad_tracker_gone
 * finds nobody left. The update tests the released flag, the anchor, the squad, losses and orders
 * in that order, and then watches contact unless the squad is virtual. The console's fixed array
 * of trackers goes through the same calls.
 */
#include "ai/campaign/squad_tracker.h"

#include <algorithm>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// This count mirrors the SQUAD_TRACKER_IN_USE flag over the trackers: mark_in_use raises it and
// squad_tracker_reset lowers it. Changing the flag elsewhere, or overwriting a marked tracker,
// would put the count off.
int g_in_use = 0;
int g_most_in_use = 0;

bool valid(const object* o) { return o && !(o->flags_b & OBJECT_B_NOT_VALID); }

// A dead or invalid character counts as absent; the loss test and squad_tracker_gone both rest on
// this.
npc* living_npc(object_handle h) {
  npc* n = npc_from_handle(h);
  return n && valid(n) && !n->is_dead() ? n : nullptr;
}

void mark_in_use(squad_tracker* t) {
  if (t->flags & SQUAD_TRACKER_IN_USE) return;
  t->flags |= SQUAD_TRACKER_IN_USE;
  g_most_in_use = std::max(g_most_in_use, ++g_in_use);
}

float distance_sq(const object* a, const object* b) { return vector3_distance_squared(a->position, b->position); }

// The human an anchor stands for: the human itself, or a squad's leader (else its first member).
human* anchor_human(object* anchor) {
  if (human* h = human_from_handle(anchor->handle)) return h;
  object_squad* s = squad_from_object(anchor);
  if (!s) return nullptr;
  if (human* leader = human_from_handle(squad_get_leader(s))) return leader;
  for (int i = 0; i < s->member_count; ++i)
    if (human* h = human_from_handle(s->members[i])) return h;
  return nullptr;
}

// Each living member of the squad with its AI record.
template <typename F>
void each_thinking_member(object_squad* s, F&& f) {
  for (int i = 0; i < s->member_count; ++i) {
    npc* n = living_npc(s->members[i]);
    if (n && n->ai_info) f(n);
  }
}

int living_members(object_squad* s) {
  int count = 0;
  for (int i = 0; i < s->member_count; ++i) count += living_npc(s->members[i]) != nullptr;
  return count;
}

// A member slot that holds no living non-player character, or fewer living members than the squad
// had at its most.
bool member_lost(squad_tracker* t, object_squad* s) {
  // The peak covers a squad whose member list shrinks. Of four members, a death that keeps its
  // slot gives 3 living against 4 slots; if the slot goes too it is 3 against 3, and the peak of 4
  // still shows the loss.
  const int living = living_members(s);
  t->member_peak = std::max(t->member_peak, living);
  return living < s->member_count || living < t->member_peak;
}

// The orders must exist, which squad_tracker_update tests before it calls this.
void orders_follow_anchor(squad_tracker* t, object* anchor) {
  orders* o = orders_from_id(t->orders);
  vector3 at = anchor->position;
  // The call gets the point to write to, so on a false answer the anchor's position is put back
  // rather than trusting that the point was left alone.
  if ((t->flags & SQUAD_TRACKER_FOLLOW_POINT) && !orders_upkeep_sources_get().player_reinforcement_point(&at))
    at = anchor->position;
  orders_set_position(o, at);
}

// A hostile human anchor (or a squad's leader) is noted in the awareness of every member hostile
// to it that does not hold its awareness back.
void refresh_awareness(squad_tracker* t, object_squad* s, object* anchor) {
  if (timestamp_valid(t->awareness_time) && !timestamp_elapsed(t->awareness_time)) return;
  // The timer restarts before the target is looked at, so a missing, dead or friendly target also
  // waits 250 to 500 ms for the next look.
  timestamp_set_random(t->awareness_time, SQUAD_TRACKER_AWARENESS_MIN_MS, SQUAD_TRACKER_AWARENESS_MAX_MS);
  human* target = anchor_human(anchor);
  if (!target || target->is_dead() || human_get_attitude_to_team(target, squad_get_team(s)) != ATTITUDE_HOSTILE) return;
  each_thinking_member(s, [&](npc* n) {
    ai_awareness* a = &n->ai_info->awareness;
    if (ai_ignores_player(a) && object_is_player(target)) return;
    if (!objects_are_hostile(n, target)) return;
    ai_awareness_note_object_at(a, target, target->position, AI_AW_ENEMY_EXISTS, SQUAD_TRACKER_NOTE_STRENGTH, 0,
                                AI_AW_WRITE);
  });
}

bool some_member_knows(object_squad* s, object_handle handle) {
  bool known = false;
  each_thinking_member(s, [&](npc* n) {
    known = known || ai_awareness_find_entry(&n->ai_info->awareness, handle, AI_AW_ENEMY_EXISTS) != nullptr;
  });
  return known;
}

bool some_member_knows_a_player(object_squad* s) {
  bool known = false;
  each_thinking_member(s, [&](npc* n) { known = known || ai_knows_player_enemy(n->ai_info); });
  return known;
}

// Within 50 m the squad is in contact whatever its members know. Beyond that, a player anchor
// needs a member that knows a player enemy, another human needs an entry for that human, and a
// squad needs an entry for the human that anchor_human picks; a squad without one gives no
// contact.
bool in_contact(const squad_tracker* t, object_squad* s, object* anchor, float d) {
  if (d < SQUAD_TRACKER_CONTACT_SQ) return true;
  if (t->flags & SQUAD_TRACKER_ANCHOR_PLAYER) return some_member_knows_a_player(s);
  if (human_from_handle(anchor->handle)) return some_member_knows(s, anchor->handle);
  if (squad_from_object(anchor)) {
    const human* h = anchor_human(anchor);
    return h && some_member_knows(s, h->handle);
  }
  // An anchor that is neither human nor squad cannot be looked up in this way, so it counts as in
  // contact and the deadline does not run out on it.
  return true;
}

void push_contact(squad_tracker* t) {
  // The deadline is only ever moved later. With 15 s left of the first 20 s it stays as it is;
  // with 6 s left it goes back to 10 s.
  if (!timestamp_valid(t->contact_time) || timestamp_time_left(t->contact_time) < SQUAD_TRACKER_CONTACT_MS)
    timestamp_set(t->contact_time, SQUAD_TRACKER_CONTACT_MS);
}

void watch_vehicle(squad_tracker* t, const object_squad* s) {
  // A squad with neither a vehicle group nor a vehicle is on foot and must not be flagged as
  // having lost one.
  if (!s->vehicle_group && s->vehicle == OBJECT_HANDLE_NONE) return;
  t->vehicle = s->vehicle;
  object* v = object_from_handle(s->vehicle);
  // A tracked squad's vehicle counts for the alert when it is damaged or destroyed.
  alert_vehicle_track(vehicle_from_handle(s->vehicle), true);
  // The flag is worked out again on each call, so it clears once the squad has a living vehicle.
  if (!v || v->is_dead())
    t->flags |= SQUAD_TRACKER_VEHICLE_LOST;
  else
    t->flags &= ~SQUAD_TRACKER_VEHICLE_LOST;
}

// The contact watch of a squad out in the world.
void watch_contact(squad_tracker* t, object_squad* s, object* anchor) {
  // The vehicle comes first so that its flag is up to date even when one of the tests below
  // releases the squad.
  watch_vehicle(t, s);
  if (anchor->is_dead()) return squad_tracker_release(t);
  refresh_awareness(t, s, anchor);
  const float d = distance_sq(s, anchor);
  if (d > SQUAD_TRACKER_RELEASE_SQ) return squad_tracker_release(t);
  // No deadline means the squad has just spawned or come back from the virtual state. It gets 20 s
  // to make contact before being out of contact can release it.
  if (!timestamp_valid(t->contact_time)) {
    timestamp_set(t->contact_time, SQUAD_TRACKER_FIRST_CONTACT_MS);
    return;
  }
  // Say contact ends at 60 m, so closest is 3600. Holding at 70 m (4900) lets the deadline run,
  // while coming in to 55 m (3025) sets a new closest and gives it 10 s again.
  if (in_contact(t, s, anchor, d)) {
    push_contact(t);
    t->closest = d;
  } else if (d < t->closest) {
    // Only a closer approach than any since the last refresh counts: a squad that holds its
    // distance runs out of time.
    t->closest = d;
    push_contact(t);
  } else if (timestamp_elapsed(t->contact_time)) {
    squad_tracker_release(t);
  }
}

}  // namespace

void squad_tracker_reset(squad_tracker* t) {
  if (!t) return;
  // Release has to run while the squad handle is still held, and the count must drop before the
  // flags are wiped.
  squad_tracker_release(t);
  if (t->flags & SQUAD_TRACKER_IN_USE) --g_in_use;
  *t = squad_tracker{};
  // A set gone_time makes squad_tracker_gone answer true, so an empty tracker reads as ready for a
  // spawn.
  timestamp_set(t->gone_time, 0);
  timestamp_set(t->awareness_time, 0);
}

bool squad_tracker_spawn(squad_tracker* t, object_handle anchor, squad_spawn_info* request, bool follow_player_point,
                         bool release_on_loss) {
  // A squad that still exists is refused, even a released one, because the reset below would
  // forget it.
  if (!t || !request || squad_from_handle(t->squad) || request->squad != OBJECT_HANDLE_NONE) return false;
  squad_tracker_reset(t);
  // The mark is set before the tests that can fail, so after a failure from here on the tracker
  // still counts as in use until it is reset.
  mark_in_use(t);
  const object* a = object_from_handle(anchor);
  if (!a) return false;
  t->anchor = anchor;
  t->flags &= ~(SQUAD_TRACKER_ANCHOR_PLAYER | SQUAD_TRACKER_FOLLOW_POINT | SQUAD_TRACKER_RELEASE_ON_LOSS);
  if (anchor == local_player_handle()) t->flags |= SQUAD_TRACKER_ANCHOR_PLAYER;
  if (follow_player_point) t->flags |= SQUAD_TRACKER_FOLLOW_POINT;
  if (release_on_loss) t->flags |= SQUAD_TRACKER_RELEASE_ON_LOSS;
  if (squad_spawn_request_run(request) != 0) return false;
  object_squad* s = squad_from_handle(request->squad);
  if (!s) return false;
  if (request->orders_id == -1) {
    // A squad without orders would stand in the world unowned: let it go at once.
    squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
    return false;
  }
  t->squad = s->handle;
  t->orders = request->orders_id;
  timestamp_set(t->spawned_time, 0);
  t->contact_time = timestamp{};
  // The reset left this stamped; it must be unset now, or the new squad would count as gone from
  // the start.
  t->gone_time = timestamp{};
  return true;
}

void squad_tracker_update(squad_tracker* t) {
  if (!t || t->squad == OBJECT_HANDLE_NONE) return;
  if (t->flags & SQUAD_TRACKER_RELEASED) {
    if (!timestamp_valid(t->gone_time) && squad_tracker_gone(t)) timestamp_set(t->gone_time, 0);
    return;
  }
  object* anchor = object_from_handle(t->anchor);
  // Without its anchor the tracker is reset, not just released: the members are forgotten and the
  // owner may spawn again at once.
  if (!anchor || anchor->is_dead()) return squad_tracker_reset(t);
  object_squad* s = squad_from_handle(t->squad);
  if (!s) {
    // Destroyed as an object: the squad is lost.
    t->squad = OBJECT_HANDLE_NONE;
    orders_free_by_id(t->orders);
    t->flags |= SQUAD_TRACKER_RELEASED;
    timestamp_set(t->spawned_time, 0);
    t->contact_time = timestamp{};
    return;
  }
  if ((t->flags & SQUAD_TRACKER_RELEASE_ON_LOSS) && member_lost(t, s)) return squad_tracker_release(t);
  if (!orders_from_id(t->orders)) return squad_tracker_release(t);
  orders_follow_anchor(t, anchor);
  if (s->squad_flags & SQUAD_VIRTUAL) {
    // When the squad leaves the virtual state, awareness is due without a wait and the contact
    // deadline starts over. While it is virtual, only the distance is watched.
    timestamp_set(t->awareness_time, 0);
    t->contact_time = timestamp{};
    if (distance_sq(s, anchor) > SQUAD_TRACKER_RELEASE_SQ) squad_tracker_release(t);
    return;
  }
  watch_contact(t, s, anchor);
}

void squad_tracker_release(squad_tracker* t) {
  if (!t || (t->flags & SQUAD_TRACKER_RELEASED)) return;
  object_squad* s = squad_from_handle(t->squad);
  if (!s) return;
  // The handles are copied before squad_release_members gets the squad, as they are what
  // squad_tracker_gone and squad_tracker_position fall back on later. Empty slots are dropped, so
  // the remembered list has no gaps.
  t->member_count = 0;
  for (int i = 0; i < s->member_count && t->member_count < SQUAD_TRACKER_MEMBERS_MAX; ++i)
    if (s->members[i] != OBJECT_HANDLE_NONE) t->members[t->member_count++] = s->members[i];
  t->flags |= SQUAD_TRACKER_RELEASED;
  // No new orders: the squad's orders go with it and the members keep their behaviour.
  squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
}

bool squad_tracker_gone(const squad_tracker* t) {
  if (!t) return true;
  if (timestamp_valid(t->gone_time)) return true;
  if (squad_from_handle(t->squad)) return false;
  for (int i = 0; i < t->member_count; ++i)
    if (living_npc(t->members[i])) return false;
  return true;
}

bool squad_tracker_position(const squad_tracker* t, vector3* out) {
  if (!t || !out) return false;
  if (const object_squad* s = squad_from_handle(t->squad)) {
    *out = s->position;
    return true;
  }
  for (int i = 0; i < t->member_count; ++i) {
    // Unlike the gone test, this accepts a dead member, so a body that is still a valid object
    // gives a position.
    const npc* n = npc_from_handle(t->members[i]);
    if (n && valid(n)) {
      *out = n->position;
      return true;
    }
  }
  return false;
}

int squad_trackers_in_use() { return g_in_use; }
int squad_trackers_most_in_use() { return g_most_in_use; }

namespace {
squad_tracker g_console[SQUAD_TRACKERS_CONSOLE];
}  // namespace

bool squad_trackers_console_spawn(const char* definition, object_handle anchor, float ahead, bool release_on_loss) {
  squad_tracker* t = nullptr;
  for (squad_tracker& c : g_console)
    if (!t && !(c.flags & SQUAD_TRACKER_IN_USE)) t = &c;
  const squad_definition* d = squad_definition_from_name(definition);
  const object* a = object_from_handle(anchor);
  if (!t || !d || !a) {
    msg_set(!t ? "squad_track: every tracker is in use" : !d ? "squad_track: no such squad" : "squad_track: no anchor");
    return false;
  }
  squad_spawn_info request;
  request.definition = d;
  request.orientation = a->orientation;
  request.position = a->position + a->orientation.forward * ahead;
  request.orders.kind = ORDERS_KIND_ATTACK;
  request.orders.team = d->team;
  request.orders.position = request.position;
  request.orders.target = anchor;
  if (squad_tracker_spawn(t, anchor, &request, false, release_on_loss)) return true;
  // A failed spawn can leave the tracker marked in use, and without this reset the console would
  // lose one of its slots.
  squad_tracker_reset(t);
  return false;
}

void squad_trackers_console_update() {
  for (squad_tracker& t : g_console) {
    // Free trackers pass through here too; they hold no squad, so the step returns at once.
    squad_tracker_update(&t);
    if ((t.flags & SQUAD_TRACKER_IN_USE) && squad_tracker_gone(&t)) squad_tracker_reset(&t);
  }
}

void squad_trackers_console_reset() {
  for (squad_tracker& t : g_console)
    if (t.flags & SQUAD_TRACKER_IN_USE) squad_tracker_reset(&t);
}

const squad_tracker* squad_trackers_console(int index) {
  return index >= 0 && index < SQUAD_TRACKERS_CONSOLE ? &g_console[index] : nullptr;
}
