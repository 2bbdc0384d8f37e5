/*
 * Keeps loose debris within limits by measuring how busy destruction is and removing the least
 * needed debris. destruction_note_dynamic feeds the activity figure in g_state;
 * destruction_budget_frame turns it into a load from 0 to 1, runs the timed cleanup or, in a
 * multiplayer match, the network trim, and then lets the figures decay. Both removal paths read
 * the debris lists through g_hooks, so the sources and the effects of removal can be replaced. The
 * override level in g_state loosens what debris_is_removable protects and forces the load to 1.
 */
#include "destruction/debris_budget.h"

#include <algorithm>
#include <cmath>

#include "app/gameplay.h"
#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_counts.h"
#include "destruction/destruction_queue.h"
#include "destruction/destruction_tweaks.h"
#include "destruction/fracture.h"
#include "destruction/general_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "render/resources/destroyable_model_instance.h"
#include "world/camera_position.h"
#include "world/level_objects/debris.h"
#include "world/world.h"

namespace {

// A building mover with this bit in zvk_flags is passed over by the network trim, however long it
// rests and however low it scores.
constexpr uint32_t ZVK_NETWORK_KEEP = 0x100;

// The debris made since the level started, by handle (resolved as the request handlers resolve
// them); a handle whose object is gone is dropped when its list is counted.
struct debris_list_store {
  object_handle handles[DEBRIS_LIST_CAPACITY];
  int count = 0;
};
debris_list_store g_lists[3];

bool live(object* o) { return o && !o->is_being_destroyed(); }
void destroy_default(object* o) { object_destroy(o, &world_main(), false); }
// The mover base's scheduled removal: the mover is marked, its timer armed, and its fade removes it.
void schedule_default(object* o, int32_t delay_ms) {
  if (auto* m = o && o->type == 2 ? dynamic_cast<object_mover*>(o) : nullptr)
    object_mover_schedule_removal(m, delay_ms);
}
// A debris object fades out over a second after the delay; anything else just goes.
void fade_default(object* o, int32_t delay_ms) {
  if (object_debris* d = debris_from_object(o))
    debris_set_lifetime(d, delay_ms, 1000, false);
  else
    destroy_default(o);
}
// Without the game's view test nothing counts as visible.
bool visible_default(const vector3&, const vector3&) { return false; }
// The destroyable model instances in use (buildings, parts, debris pieces and faders).
int instances_default() { return rl_destroyable_model_pool_capacity() - rl_destroyable_model_pool_free(); }
int32_t step_default() { return physics_step_duration_us; }
bool replicated_default(object* o) { return o && (o->replication & REPLICATION_REPLICATED); }
bool render_model_default(object* o) {
  if (const auto* g = o && o->type == 2 ? dynamic_cast<general_mover*>(o) : nullptr) return g->render_model != nullptr;
  const auto* b = o && o->type == 2 ? dynamic_cast<zvk_mover*>(o) : nullptr;
  return b && b->render_model != nullptr;
}
// Needs a non-null object. The body is compared with BODY_NONE first, so the physics kit is asked
// only about an object that has one.
bool active_default(object* o) { return o->body != BODY_NONE && physkit_body_is_active(o->body); }

// The initialiser is positional and must follow the field order of debris_budget_hooks. Several
// hooks share a signature, such as schedule_removal and debris_fade or the three that take an
// object and return bool, so swapping them would still compile.
debris_budget_hooks defaults() {
  return {debris_list_count, debris_list_at, destroy_default,    schedule_default,     fade_default,  visible_default,
          instances_default, step_default,   replicated_default, render_model_default, active_default};
}
const debris_budget_hooks DEFAULT_HOOKS = defaults();
// Has to stay below DEFAULT_HOOKS: variables of one source file are initialised in the order of
// their definition, and this one copies the other.
debris_budget_hooks g_hooks = DEFAULT_HOOKS;

struct budget_state {
  // Grows by one for a noted debris mover and shrinks by 5% a frame; 100 of it alone makes a full
  // load.
  float activity = 0.0f;
  float recent_dynamic = 0.0f;
  float load = 0.0f;
  int override_level = 0;
  timestamp cleanup_timer;
  // The next index to examine in each list, kept between calls so that successive removals move on
  // through a list instead of starting again at its head.
  int cursors[3] = {0, 0, 0};
};
budget_state g_state;

// Rest timers of the networked host's resting candidates, by handle.
struct rest_timer {
  object_handle handle = OBJECT_HANDLE_NONE;
  timestamp time;
};
rest_timer g_rest[DEBRIS_TRIM_LIST * 2];

// Looks through the whole table for the handle before taking a slot, since a free slot may come
// before the handle's own entry and claiming it early would give one object two timers. A slot
// whose object is gone counts as free. With claim false an unknown handle gives null; with claim
// true null means the table is full.
rest_timer* rest_of(object_handle h, bool claim) {
  rest_timer* free_slot = nullptr;
  for (rest_timer& r : g_rest) {
    if (r.handle == h) return &r;
    if (!free_slot && (r.handle == OBJECT_HANDLE_NONE || !object_from_handle(r.handle))) free_slot = &r;
  }
  if (claim && free_slot) *free_slot = rest_timer{h, timestamp{}};
  return claim ? free_slot : nullptr;
}

// The type-2 objects this module may treat as movers: building movers, and general movers once
// their class derives from the mover base (subtype 0 with the debris mark kept in mover_flags).
object_mover* as_mover(object* o) {
  return o && o->type == 2 && (o->subtype == 1 || dynamic_cast<object_mover*>(o)) ? static_cast<object_mover*>(o)
                                                                                  : nullptr;
}

bool body_active(object* o) { return g_hooks.body_active(o); }

void box_of(object* o, vector3* min, vector3* max) { o->get_world_bbox(min, max); }

bool visible(object* o) {
  vector3 min, max;
  box_of(o, &min, &max);
  return g_hooks.box_visible(min, max);
}

// What the cleanup takes out: a piece mover with its one piece, a building part with its shape's
// pieces (debris objects carry none).
void count_removal(object* o) {
  destruction_counts& counts = destruction_counts_get();
  uint32_t pieces = 0;
  if (o->type == 2 && o->subtype == 1) {
    const auto* b = dynamic_cast<zvk_mover*>(o);
    pieces = b && b->shape ? b->shape->owned_count : 0;
    ++counts.debris_parts_removed;
  } else if (o->type == 2 && o->subtype == 0) {
    pieces = 1;
    ++counts.debris_movers_removed;
  }
  counts.debris_pieces_removed += pieces;
  counts.pieces_removed += pieces;
}

void remove_now_or_later(object* o, bool fade) {
  if (fade) {
    // The random delay spreads the fades of pieces picked in one pass over about two seconds.
    g_hooks.schedule_removal(o, random_int_range(0, 2000));
  } else {
    g_hooks.destroy_object(o);
  }
}

// Takes up to max removable objects from a list, going round from the saved cursor. It examines at
// most twice max entries, so a list full of protected debris can't hold up the frame: with max 10
// it stops after 20 looks even if nothing was removed. Returns how many it removed, which callers
// use to fill the rest of their quota from another list.
int remove_from(int list, int max) {
  const int count = g_hooks.list_count(list);
  if (max <= 0 || count <= 0) return 0;
  int& cursor = g_state.cursors[list];
  int removed = 0;
  for (int examined = 0; examined < 2 * max && removed < max; ++examined) {
    // The list may have shrunk since the last call, so the cursor is checked against the new count
    // before use.
    if (cursor >= count) cursor = 0;
    object* o = g_hooks.list_at(list, cursor++);
    // An entry destroyed earlier in this loop comes back as null or as being destroyed, and both
    // are refused here.
    if (!debris_is_removable(o)) continue;
    count_removal(o);
    if (list == DEBRIS_OBJECTS) {
      if (g_state.override_level != 2 && visible(o)) {
        g_hooks.debris_fade(o, random_int_range(0, 2000));
      } else {
        g_hooks.destroy_object(o);
      }
    } else {
      // Only a general mover that is drawn and in view gets the delayed removal; building movers
      // are destroyed at once.
      remove_now_or_later(o, list == DEBRIS_GENERAL_MOVERS && g_hooks.has_render_model(o) && visible(o));
    }
    ++removed;
  }
  return removed;
}

struct candidate {
  object* obj;
  int score;
};

// Ranks debris by the square root of mass times box volume, with tenfold weight for an active
// body. Extents under 1 count as 1, so a thin slab isn't scored near zero. A resting object of
// mass 400 in a 2 by 2 by 0.2 box gives sqrt(400 * 4) = 40; active, it gives sqrt(16000), cut to
// 126.
int score_of(object* o, bool active) {
  vector3 min, max;
  o->get_local_bbox(&min, &max);
  const float ex = std::fmax(max.x - min.x, 1.0f), ey = std::fmax(max.y - min.y, 1.0f),
              ez = std::fmax(max.z - min.z, 1.0f);
  const double v = double(o->get_mass()) * ex * ey * ez * (active ? 10.0 : 1.0);
  return v > 0.0 ? static_cast<int>(std::sqrt(v)) : 0;
}

void remove_pending(object* o) {
  object_mover* m = as_mover(o);
  // A mover already marked is left alone, so a removal scheduled earlier keeps its own delay.
  if (m && (m->mover_flags & MOVER_REMOVAL_PENDING)) return;
  g_hooks.schedule_removal(o, 0);
}

}  // namespace

HOOK_TABLE_DEFINE(debris_budget_hooks, g_hooks, DEFAULT_HOOKS);

debris_budget_hooks& debris_budget_hooks_get() { return g_hooks; }
void debris_budget_hooks_reset() { g_hooks = defaults(); }

float destruction_activity() { return g_state.activity; }
float destruction_recent_dynamic() { return g_state.recent_dynamic; }
float destruction_load() { return g_state.load; }
// Out-of-range levels are clamped: -3 becomes 0 and 7 becomes 2.
void debris_set_override(int level) { g_state.override_level = level < 0 ? 0 : level > 2 ? 2 : level; }
int debris_override() { return g_state.override_level; }

// The hooks stay as they are; debris_budget_hooks_reset restores those separately.
void debris_budget_reset() {
  g_state = budget_state{};
  for (rest_timer& r : g_rest) r = rest_timer{};
  debris_lists_clear();
}

// Adding an object twice is harmless: the second call finds its handle and reports success without
// a new entry.
bool debris_list_add(int list, object* obj) {
  if (list < 0 || list > DEBRIS_OBJECTS || !live(obj)) return false;
  debris_list_store& l = g_lists[list];
  for (int i = 0; i < l.count; ++i)
    if (l.handles[i] == obj->handle) return true;
  // Counting drops the handles of dead objects, so a list that looks full may have room again.
  // Only if it is still full is the object turned away.
  if (l.count >= DEBRIS_LIST_CAPACITY) debris_list_count(list);
  if (l.count >= DEBRIS_LIST_CAPACITY) {
    msg_set("debris budget: list %d is full (%d objects)", list, DEBRIS_LIST_CAPACITY);
    return false;
  }
  l.handles[l.count++] = obj->handle;
  return true;
}

// Counting also compacts the list in place and keeps its order: with the middle one of three
// objects gone, the third moves to index 1 and the result is 2. Indices from before a count may
// therefore name other objects after it.
int debris_list_count(int list) {
  if (list < 0 || list > DEBRIS_OBJECTS) return 0;
  debris_list_store& l = g_lists[list];
  int kept = 0;
  for (int i = 0; i < l.count; ++i)
    if (live(destruction_handler_hooks_get().resolve(l.handles[i]))) l.handles[kept++] = l.handles[i];
  l.count = kept;
  return kept;
}

// Doesn't compact, so an object that died since the last count gives null and callers must test
// for it.
object* debris_list_at(int list, int index) {
  if (list < 0 || list > DEBRIS_OBJECTS || index < 0 || index >= g_lists[list].count) return nullptr;
  object* o = destruction_handler_hooks_get().resolve(g_lists[list].handles[index]);
  return live(o) ? o : nullptr;
}

void debris_lists_clear() {
  for (debris_list_store& l : g_lists) l.count = 0;
}

void destruction_note_dynamic(object* obj) {
  object_mover* m = as_mover(obj);
  if (!m || !(m->mover_flags & MOVER_DEBRIS) || obj->is_being_destroyed()) return;
  g_state.activity += 1.0f;
  // A general mover has no mtype here and is treated as motion 3, so it passes the range test
  // below.
  const int motion = obj->subtype == 1 ? static_cast<zvk_mover*>(obj)->mtype : 3;
  if (motion >= 0 && motion <= 3) g_state.recent_dynamic = std::fmin(g_state.recent_dynamic + 1.0f, 5.0f);
}

float destruction_load_update() {
  if (g_state.override_level) return 1.0f;
  // Activity and physics time add up: activity 50 gives 0.5, a step of 13125 microseconds gives
  // another 0.5, and together they reach the full load of 1.
  const float l = g_state.activity / 100.0f + static_cast<float>(g_hooks.physics_step_us()) / LOAD_STEP_US;
  return l < 0.0f ? 0.0f : l > 1.0f ? 1.0f : l;
}

void destruction_budget_frame() {
  // Without authority nothing below runs, so neither the load nor the decay is updated.
  if (!destruction_is_authority()) return;
  g_state.load = destruction_load_update();
  if (!multi_match_active()) {
    // A timer that isn't valid counts as due, so the first cleanup needs no arming; debris_cleanup
    // sets the next one.
    if (!timestamp_valid(g_state.cleanup_timer) || timestamp_elapsed(g_state.cleanup_timer)) debris_cleanup();
  } else {
    debris_trim_network();
  }
  // Decay comes after the load was taken, so movers noted since the last frame count in full once.
  // At 1 or less the activity drops straight to 0 instead of shrinking forever.
  g_state.activity = g_state.activity <= 1.0f ? 0.0f : g_state.activity * 0.95f;
  if (g_state.recent_dynamic > 1.0f) g_state.recent_dynamic = std::fmin(g_state.recent_dynamic * 0.95f, 5.0f);
}

// The override level lifts the protections in steps: at 0 active bodies and anything within 15
// units of the camera are kept, at 1 only the distance still protects, at 2 neither does. Movers
// must also carry the debris mark and have no removal pending, at every level.
bool debris_is_removable(object* obj) {
  if (!obj || obj->is_being_destroyed()) return false;
  if (!g_state.override_level && body_active(obj)) return false;
  if (g_state.override_level != 2 &&
      vector3_distance_squared(obj->position, camera_world_position()) < DEBRIS_NEAR_DISTANCE_SQUARED) {
    return false;
  }
  if (obj->type != 2) return true;
  object_mover* m = as_mover(obj);
  if (!m || !(m->mover_flags & MOVER_DEBRIS) || (m->mover_flags & MOVER_REMOVAL_PENDING)) return false;
  return !((m->mover_flags & 0x2) && visible(obj));
}

int debris_remove_movers(int max, int list) {
  return list == DEBRIS_GENERAL_MOVERS || list == DEBRIS_BUILDING_MOVERS ? remove_from(list, max) : 0;
}

int debris_remove_debris_objects(int max) { return remove_from(DEBRIS_OBJECTS, max); }

// The load sets both the quota and the pace: at load 0 it aims for 10 removals and runs again
// after 3 s, at 0.5 for 20 after 2 s, at 1 for 30 after 1 s.
void debris_cleanup() {
  ++destruction_counts_get().debris_cleanups;
  const float l = g_state.load;
  const int n = 10 + static_cast<int>(20.0f * l);
  timestamp_set(g_state.cleanup_timer, 3000 - static_cast<int>(2000.0f * l));
  const int over = g_hooks.render_instances_used() - desired_destroyable_peak();
  // Too many render instances in use can raise the general mover quota above n. With n at 20 and
  // 50 instances over the desired peak, up to 50 general movers may go; the other two lists only
  // make up a shortfall below 20.
  const int m = over > n ? over : n;
  int removed = debris_remove_movers(m, DEBRIS_GENERAL_MOVERS);
  if (removed < n) removed += debris_remove_debris_objects(n - removed);
  if (removed < n) debris_remove_movers(n - removed, DEBRIS_BUILDING_MOVERS);
}

// One criterion is enough. A 2 by 2 by 0.02 panel is too long for the first test but has a volume
// of 0.08, so it is small.
bool building_is_small(object* building) {
  vector3 min, max;
  building->get_local_bbox(&min, &max);
  const vector3 e = max - min;
  return std::fmax(e.x, std::fmax(e.y, e.z)) < 1.5f || e.x * e.y * e.z < 0.1f || building->get_mass() < 200.0f;
}

// Sorts the debris movers into active and resting, then schedules removal of all but the highest
// scores: 10 active and 20 resting. Resting ones can also go earlier, once their timer has run
// out. Each array holds 128 candidates; movers beyond that are not considered in this frame.
void debris_trim_network() {
  if (multi_host_migration_state() != 0) return;
  candidate active[DEBRIS_TRIM_LIST], resting[DEBRIS_TRIM_LIST];
  int na = 0, nb = 0;
  for (int list : {DEBRIS_GENERAL_MOVERS, DEBRIS_BUILDING_MOVERS}) {
    const int count = g_hooks.list_count(list);
    for (int i = 0; i < count; ++i) {
      object* o = g_hooks.list_at(list, i);
      object_mover* m = as_mover(o);
      if (!m || o->is_being_destroyed() || o->body == BODY_NONE || (m->mover_flags & MOVER_REMOVAL_PENDING)) continue;
      if (list == DEBRIS_GENERAL_MOVERS && !g_hooks.replicated(o)) continue;
      if (list == DEBRIS_BUILDING_MOVERS) {
        auto* b = static_cast<zvk_mover*>(o);
        if (b->mtype == 0 || (b->zvk_flags & (ZVK_UNTOUCHED | ZVK_NETWORK_KEEP))) continue;
      }
      const bool is_active = body_active(o);
      if (is_active) {
        // Moving again clears the rest timer, so a full new rest period has to pass afterwards.
        if (rest_timer* r = rest_of(o->handle, false)) *r = rest_timer{};
        if (na < DEBRIS_TRIM_LIST) active[na++] = {o, score_of(o, true)};
      } else {
        rest_timer* r = rest_of(o->handle, true);
        // Armed only once per rest, for a random 3 to 5 s; setting it every frame would keep it
        // from running out. If no slot was free, the mover has no timer and can go only by its
        // score.
        if (r && !timestamp_valid(r->time)) timestamp_set_random(r->time, 3000, 5000);
        if (nb < DEBRIS_TRIM_LIST) resting[nb++] = {o, score_of(o, false)};
      }
    }
  }
  auto by_score = [](const candidate& a, const candidate& b) { return a.score > b.score; };
  if (na > DEBRIS_TRIM_ACTIVE_KEEP) {
    std::sort(active, active + na, by_score);
    for (int i = DEBRIS_TRIM_ACTIVE_KEEP; i < na; ++i) remove_pending(active[i].obj);
  }
  int kept = 0;
  for (int i = 0; i < nb; ++i) {
    object* o = resting[i].obj;
    rest_timer* r = rest_of(o->handle, false);
    // Time alone removes general movers and small building movers; a large building part stays
    // until the score limit drops it.
    if (r && timestamp_elapsed(r->time) && (o->subtype == 0 || building_is_small(o))) {
      remove_pending(o);
      continue;
    }
    // Survivors are packed to the front of the same array. kept never passes i, so no unread
    // candidate is overwritten.
    resting[kept++] = resting[i];
  }
  if (kept > DEBRIS_TRIM_RESTING_KEEP) {
    std::sort(resting, resting + kept, by_score);
    for (int i = DEBRIS_TRIM_RESTING_KEEP; i < kept; ++i) remove_pending(resting[i].obj);
  }
}

// Asks for as many removals as each list has entries, but debris_is_removable still decides, so
// the override level has to be set beforehand for active or near debris to go.
void debris_release_all() {
  for (int list : {DEBRIS_GENERAL_MOVERS, DEBRIS_BUILDING_MOVERS, DEBRIS_OBJECTS}) {
    const int count = g_hooks.list_count(list);
    remove_from(list, count);
  }
}

void destruction_debris_pass(float) {
  destruction_budget_frame();
  debris_trail_frame();
}
