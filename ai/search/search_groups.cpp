/*
 * Keeps the shared records of searches for lost targets in three pools: a group for the target,
 * points that groups list, and a participant for the searching npc. Records refer to one another
 * by id, and a stale id resolves to null instead of to the record's next user. search_join finds
 * or makes the group and picks a point; search_find_spot then works out where to stand and look,
 * search_set_spot stores it, and search_report closes the point. Counters on groups and points say
 * who still uses them, and search_frame_update frees what has fallen idle, so a release here is
 * often finished by a later pass.
 */
#include "ai/search/search_groups.h"

#include <algorithm>
#include <cmath>

#include "ai/follow_groups.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/planner/world_state.h"
#include "ai/search/search_helpers.h"
#include "ai/squads/follow_groups.h"
#include "base/locked_pool.h"
#include "base/profile_zone.h"
#include "base/sync.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "destruction/object_mover.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// A timer that was set and has run out.
bool timer_ran_out(const timestamp& t) { return timestamp_valid(t) && timestamp_elapsed(t); }

// The low 7 bits of an id hold the pool index and the bits above them the serial, so index 5 with
// serial 3 gives 5 + 3 * 128 = 389. Pools larger than the 127 indices 0 to 126 would hand out
// records without a usable id.
constexpr int SEARCH_INDEX_BITS = 7;
constexpr int SEARCH_INDEX_LIMIT = 126;
constexpr int SEARCH_NAVPOINTS_PROBE = 1;
constexpr float IN_LINE_SLACK = 0.5f;
constexpr float SPOT_EDGE_SHORT = 1.0f;
constexpr float SPOT_EDGE_INSET = 0.5f;
constexpr float BLOCKED_EDGE_CLEARANCE = 0.5f;
constexpr float RING_NEAR = 8.0f;  // the spots round the centre lie 8-18 m out...
constexpr float RING_FAR = 18.0f;
constexpr float RING_RADII[3] = {10.0f, 13.0f, 16.0f};  // ...tried at these reaches...
constexpr int RING_WAYS = 12;                           // ...along so many ways
constexpr int RING_TRAIL_DONE = 3;                      // his start and two places seen: the ground is searched
constexpr float RING_SEEN = 10.0f;                      // a place he looked round at covers this much about it
// A step of the walk further than 15 m from the npc is dropped once its weighted cost passes 30.
// At 20 m, a way straight ahead costs 10 and stays, while one straight behind costs 100 and goes.
constexpr float STEP_NEAR = 15.0f;
constexpr float STEP_COST_MAX = 30.0f;
constexpr float HEURISTIC_CENTRE_FREE = 40.0f;
constexpr float HEURISTIC_CENTRE_WEIGHT = 5.0f;
constexpr float HEURISTIC_CROWD_RANGE = 15.0f;
constexpr float HEURISTIC_CROWD_WEIGHT = 10.0f;
constexpr uint8_t CELL_BLOCKED = 0x8;
constexpr float COVER_PROBE_RADIUS_MAX = 6.0f;
constexpr float COVER_VIEW_CLEAR = 1.5f;
constexpr float COVER_NEAR_NPC = 2.0f;
constexpr float COVER_PEEK_PUSH = 1.3f;
constexpr uint8_t COVER_SIDE_LEFT = 0x2;
constexpr uint8_t COVER_SIDE_RIGHT = 0x4;

// Runs when the pool hands out a record that may have served before. Both counters must start at
// zero, because points_pass frees a point exactly when both are zero and a leftover count would
// keep it for good.
void point_taken(void* record) {
  search_point* p = static_cast<search_point*>(record);
  p->searchers = p->lists = 0;
  if (p->state != SEARCH_POINT_OPEN) {
    p->state = SEARCH_POINT_OPEN;
    p->state_timer = timestamp{};
  }
}
void group_taken(void* record) {
  search_group* g = static_cast<search_group*>(record);
  g->members = 0;
  g->point_count = 0;
  g->idle_timer = timestamp{};
}
// The other fields, such as the trail, the spot and the cover, are not reset here; search_join
// fills them in and replaces the zero-length keep-alive with a real one.
void participant_taken(void* record) {
  search_participant* p = static_cast<search_participant*>(record);
  p->point = p->group = SEARCH_ID_NONE;
  timestamp_set(p->keep_alive, 0);
}
// Wiping the id on release is part of what makes old ids fail: from_id compares the stored id with
// the one asked for.
void point_released(void* record) { static_cast<search_point*>(record)->id = SEARCH_ID_NONE; }
void group_released(void* record) { static_cast<search_group*>(record)->id = SEARCH_ID_NONE; }
void participant_released(void* record) { static_cast<search_participant*>(record)->id = SEARCH_ID_NONE; }

// The three pools share one serial but have a lock each. The constructor prepares the locks, so
// the store has to be reached through store(), which builds it on first use.
struct search_store {
  locked_pool_of<search_point, SEARCH_POINTS_MAX> points{"object pool", point_taken, point_released};
  locked_pool_of<search_group, SEARCH_GROUPS_MAX> groups{"object pool", group_taken, group_released};
  locked_pool_of<search_participant, SEARCH_PARTICIPANTS_MAX> participants{"object pool", participant_taken,
                                                                           participant_released};
  // Re-entrant: a walk over a pool may release records of that pool while it holds its lock.
  critical_section point_lock, group_lock, participant_lock;
  uint32_t serial = 0;
  search_stats stats;
  search_store() {
    critical_section_init(&point_lock);
    critical_section_init(&group_lock);
    critical_section_init(&participant_lock);
  }
};

search_store& store() {
  static search_store s;
  return s;
}

// Holds a lock for the length of a scope, so early returns inside the pool walks still leave it.
// Copying is forbidden because a copy would leave the same lock a second time.
class pool_guard {
 public:
  explicit pool_guard(critical_section& c) : c_(c) { critical_section_enter(&c_); }
  ~pool_guard() { critical_section_leave(&c_); }
  pool_guard(const pool_guard&) = delete;
  pool_guard& operator=(const pool_guard&) = delete;

 private:
  critical_section& c_;
};

// The serial moves on with each id, so a reused slot gets a different id from its last one. After
// SEARCH_SERIAL_MASK it starts again from 0, and an id kept through a whole round of serials could
// match again.
int32_t next_id(int index) {
  search_store& s = store();
  const int32_t id = search_id_make(index, s.serial);
  s.serial = s.serial >= SEARCH_SERIAL_MASK ? 0 : s.serial + 1;
  return id;
}

// Resolves an id in two steps: the low bits pick the slot, then the whole id must equal the one
// stored there. With 389 the slot is 5; if that slot was reused under serial 9 it holds 1157, and
// the caller gets null. No lock is taken, so the pointer is only good while nothing frees the
// record.
template <typename T, uint16_t N>
T* from_id(locked_pool_of<T, N>& pool, int32_t id) {
  if (id == SEARCH_ID_NONE) return nullptr;
  const int index = id & ((1 << SEARCH_INDEX_BITS) - 1);
  if (index >= N) return nullptr;
  T* record = static_cast<T*>(pool_item_if_used(&pool, index));
  return record && record->id == id ? record : nullptr;
}

template <typename T, uint16_t N>
T* allocate(locked_pool_of<T, N>& pool, critical_section& lock) {
  pool_guard guard(lock);
  T* record = pool.take();
  if (record) record->id = next_id(pool.index_of(record));
  return record;
}

// A live object: it resolves and is not on its way out.
object* live_object(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && !o->is_being_destroyed() ? o : nullptr;
}

human* living_human_of(object_handle handle) {
  human* h = live_object(handle) ? human_from_handle(handle) : nullptr;
  return h && !h->is_dead() ? h : nullptr;
}

npc* living_npc_of(object_handle handle) {
  npc* n = live_object(handle) ? npc_from_handle(handle) : nullptr;
  return n && !n->is_dead() ? n : nullptr;
}

float horizontal_distance(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Squared horizontal distance from the point to the cell, 0 inside.
float cell_distance_squared(const vector3& p, const nav_cell* cell) {
  if (!cell) return 1e30f;
  return nav_cell_contains_point_xz(cell, p.x, p.z) ? 0.0f : nav_cell_edge_distance(p, cell);
}

// The npc counts as his own ally, which is why search_cell_acceptable also weighs his own trail. A
// negative team on either side is allied to no one else.
bool allied_searcher(const npc* n, const human* other) {
  if (!n || !other) return false;
  if (other == n) return true;
  return n->team >= 0 && other->team >= 0 && team_get_attitude(n->team, other->team) == ATTITUDE_ALLIED;
}

// ---- points ----

void point_release_searcher(search_participant* p) {
  if (search_point* point = search_point_from_id(p->point))
    if (point->searchers > 0) --point->searchers;
  p->point = SEARCH_ID_NONE;
}

bool group_lists(const search_group* g, int32_t point_id) {
  for (int i = 0; i < g->point_count; ++i)
    if (g->points[i] == point_id) return true;
  return false;
}

// The list count taken here keeps the point alive in points_pass. A full group drops the request
// silently, and duplicates are not checked, so the caller must ask group_lists first or pass a new
// point.
void group_add_point(search_group* g, search_point* point) {
  if (g->point_count >= SEARCH_GROUP_POINTS_MAX) return;
  g->points[g->point_count++] = point->id;
  ++point->lists;
}

// Fills the hole with the last entry, so the order of the list is not kept and index i holds
// another point afterwards. A caller must stop after removing one or work from the end. An id that
// no longer resolves is removed all the same.
void group_remove_point_at(search_group* g, int i) {
  if (search_point* point = search_point_from_id(g->points[i]))
    if (point->lists > 0) --point->lists;
  g->points[i] = g->points[--g->point_count];
}

struct point_candidate {
  int32_t kind;
  object_handle building;
  vector3 position;
};

bool building_filter(object* o, int32_t, void*) {
  // missing: the building movers' search flags (a searchable building, a part of a compound
  // building); every standing building mover that is not a dynamic piece counts, and a compound
  // building's parts are not walked for the box distance.
  const object_mover* m = static_cast<const object_mover*>(o);
  return o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER &&
         !(m->mover_flags & MOVER_DYNAMIC_OBJECT);
}

// A building's search navpoint: a transition (one whose partner the mesh made counts the same).
bool transition_navpoint(object* o, int32_t, void*) {
  const navpoint* p = static_cast<const navpoint*>(o);
  return p->navpoint_type == NAVPOINT_TRANSITION || p->navpoint_type == NAVPOINT_TRANSITION_PLACED;
}

// Room for a single result is enough, since only the presence of a transition matters, not how
// many there are.
bool has_search_navpoint(object* building) {
  object* found[SEARCH_NAVPOINTS_PROBE] = {};
  navpoint_list list{found, SEARCH_NAVPOINTS_PROBE, 0};
  attached_navpoints_collect(building, &list, transition_navpoint, nullptr);
  return list.count > 0;
}

// Up to nine building movers around the position that carry a search navpoint, nearest box first.
int buildings_around(const vector3& position, object** out) {
  object_handle found[SEARCH_BUILDING_CANDIDATES];
  const int count = ai_collect_objects_in_sphere(position, SEARCH_BUILDING_RADIUS, found, SEARCH_BUILDING_CANDIDATES,
                                                 building_filter, nullptr);
  float keys[SEARCH_BUILDINGS_MAX];
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    object* b = live_object(found[i]);
    if (!b || b->type != OBJECT_TYPE_MOVER || b->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) continue;
    // Insertion into a list sorted by distance to the building's box. With keys 4 and 9 kept, a
    // building at 6 gets slot 1 and the 9 moves to slot 2. When the list is full, a nearer
    // building pushes out the furthest, and one no nearer than the last kept is skipped.
    const float d2 = object_box_distance_squared(position, b);
    if (d2 > SEARCH_BUILDING_BOX_SQUARED || !has_search_navpoint(b)) continue;
    int at = kept;
    for (int k = 0; k < kept; ++k)
      if (d2 < keys[k]) {
        at = k;
        break;
      }
    if (at >= SEARCH_BUILDINGS_MAX) continue;
    const int last = std::min(kept, SEARCH_BUILDINGS_MAX - 1);
    for (int k = last; k > at; --k) {
      keys[k] = keys[k - 1];
      out[k] = out[k - 1];
    }
    keys[at] = d2;
    out[at] = b;
    kept = std::min(kept + 1, SEARCH_BUILDINGS_MAX);
  }
  return kept;
}

// Locations are the same when they lie close enough together, buildings only when the handle is
// equal. Through this, two groups whose centres nearly coincide share one location point, with its
// searchers and its state.
bool candidate_matches(const point_candidate& c, const search_point* p) {
  if (c.kind != p->kind) return false;
  if (c.kind == SEARCH_POINT_LOCATION)
    return vector3_distance_squared(c.position, p->position) < SEARCH_LOCATION_SAME_SQUARED;
  return c.building == p->building;
}

// Rebuilds the list from the current centre: one location for the centre itself plus the buildings
// around it. Points already in the pool are reused whichever group made them and keep their state,
// so moving a group does not reopen a place that was searched. Listed points that match no
// candidate are dropped, and only the candidates left over get new records.
void group_build_points(search_group* g) {
  search_store& s = store();
  point_candidate candidates[SEARCH_GROUP_POINTS_MAX];
  int count = 0;
  candidates[count++] = {SEARCH_POINT_LOCATION, OBJECT_HANDLE_NONE, g->centre};
  object* buildings[SEARCH_BUILDINGS_MAX];
  const int found = buildings_around(g->centre, buildings);
  for (int i = 0; i < found; ++i)
    candidates[count++] = {SEARCH_POINT_BUILDING, buildings[i]->handle, buildings[i]->position};
  {
    pool_guard guard(s.point_lock);
    for (search_point* p = s.points.first(); p; p = s.points.next(p)) {
      bool matched = false;
      // Goes from the back because a matched candidate is replaced by the last one, which has been
      // checked already. Going forwards would skip the entry moved into the hole.
      for (int c = count - 1; c >= 0; --c) {
        if (!candidate_matches(candidates[c], p)) continue;
        matched = true;
        candidates[c] = candidates[--count];
      }
      const bool listed = group_lists(g, p->id);
      if (matched && !listed) {
        group_add_point(g, p);
      } else if (!matched && listed) {
        for (int i = 0; i < g->point_count; ++i)
          if (g->points[i] == p->id) {
            group_remove_point_at(g, i);
            break;
          }
      }
    }
  }
  for (int c = 0; c < count; ++c) {
    search_point* p = allocate(s.points, s.point_lock);
    // An exhausted pool leaves the group with fewer points rather than none of the search. A new
    // point that a full group refuses has no list and no searcher, so points_pass takes it back.
    if (!p) break;
    p->kind = candidates[c].kind;
    p->building = candidates[c].building;
    p->position = candidates[c].position;
    group_add_point(g, p);
  }
}

// ---- groups and participants ----

void leave_group(search_participant* p) {
  point_release_searcher(p);
  if (search_group* g = search_group_from_id(p->group)) {
    if (g->members > 0) --g->members;
  }
  p->group = SEARCH_ID_NONE;
}

// Frees the group (its points lose a list); answers the group that followed it.
search_group* release_group(search_group* g) {
  search_store& s = store();
  pool_guard guard(s.group_lock);
  while (g->point_count > 0) group_remove_point_at(g, g->point_count - 1);
  return s.groups.free(g);
}

// A participant whose group is already gone can still be counted on a point, hence the separate
// release. The npc's own id is cleared only if it names this record, so a newer participant of his
// is left alone.
search_participant* release_participant(search_participant* p) {
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  if (search_group_from_id(p->group))
    leave_group(p);
  else
    point_release_searcher(p);
  if (npc* n = npc_from_handle(p->npc))
    if (n->ai_info && n->ai_info->search.participant_id == p->id) n->ai_info->search.participant_id = SEARCH_ID_NONE;
  return s.participants.free(p);
}

void join_group(search_participant* p, search_group* g) {
  if (p->group != g->id) {
    if (search_group_from_id(p->group)) leave_group(p);
    p->group = g->id;
    ++g->members;
  }
  // A searcher in the group keeps it: an empty group's release waits for it to empty again.
  g->idle_timer = timestamp{};
  // A point chosen under an earlier group may be listed by this one too, and then he keeps it.
  // Otherwise he lets it go and choose_point finds him another.
  if (p->point != SEARCH_ID_NONE && !group_lists(g, p->point)) point_release_searcher(p);
}

// The point is one the npc has searched or finished in the group.
bool searched_by(const npc* n, int32_t group, int32_t point) {
  const ai_search_state& s = n->ai_info->search;
  if (s.searched_group != group) return false;
  for (int i = 0; i < s.searched_count; ++i)
    if (s.searched_points[i] == point) return true;
  return false;
}

// The npc has searched every point the group lists: the search is spent for him.
bool group_spent_for(const npc* n, const search_group* g) {
  for (int i = 0; i < g->point_count; ++i)
    if (!searched_by(n, g->id, g->points[i])) return false;
  // A group with an empty list is not spent. Without this test the loop would pass with nothing to
  // check, and the searcher would give up his belief without having looked anywhere.
  return g->point_count > 0;
}

// The participant's searcher remembers his point as searched in his group (the oldest forgotten
// when the memory is full).
void note_searched(const search_participant* p, const search_point* point) {
  npc* n = npc_from_handle(p->npc);
  if (!n || !n->ai_info || !point) return;
  ai_search_state& s = n->ai_info->search;
  // Starting on a new group's point throws away what he remembered of the previous group. The
  // duplicate check comes after this so that it looks at the right memory, and before the shift so
  // that a repeat does not push out an old entry.
  if (s.searched_group != p->group) {
    s.searched_group = p->group;
    s.searched_count = 0;
  }
  if (searched_by(n, p->group, point->id)) return;
  if (s.searched_count == AI_SEARCHED_POINTS_KEPT) {
    std::copy(s.searched_points + 1, s.searched_points + AI_SEARCHED_POINTS_KEPT, s.searched_points);
    --s.searched_count;
  }
  s.searched_points[s.searched_count++] = point->id;
}

// Everyone searching the point when it is reported searched or finished took part in that search:
// each remembers it, so that none searches it over again when it opens once more.
void note_searched_by_all(const search_point* point) {
  if (!point) return;
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  for (search_participant* p = s.participants.first(); p; p = s.participants.next(p))
    if (p->point == point->id) note_searched(p, point);
}

void trail_clear(search_participant* p) {
  p->trail_count = 0;
  p->trail_newest = 0;
  p->has_spot = 0;
}

// A ring of the latest places, with trail_newest as the slot written last. Slots fill from 0
// upwards, so readers may run over the first trail_count entries, though not in order of time once
// the ring has wrapped and the oldest is overwritten.
void trail_push(search_participant* p, const vector3& position) {
  if (p->trail_count == 0) {
    p->trail_newest = 0;
    p->trail_count = 1;
  } else {
    p->trail_newest = (p->trail_newest + 1) % SEARCH_TRAIL_MAX;
    if (p->trail_count < SEARCH_TRAIL_MAX) ++p->trail_count;
  }
  p->trail[p->trail_newest] = position;
}

// Keeps a point that is still open or taken; otherwise picks the lowest score among the group's
// points. The score is the number of searchers already there, lowered by SEARCH_BUILDING_BONUS for
// the building he is at and raised by it for other buildings. On equal scores the one listed first
// wins. On failure he is left without a point, and the caller must take him out of the group.
bool choose_point(search_participant* p, search_group* g) {
  if (search_point* current = search_point_from_id(p->point)) {
    if (current->state == SEARCH_POINT_OPEN || current->state == SEARCH_POINT_TAKEN) return true;
  }
  point_release_searcher(p);
  npc* n = npc_from_handle(p->npc);
  if (!n || !n->ai_info) return false;
  object* at_building = nullptr;
  if (!ai_target_mover_in_reach(n, &n->ai_info->awareness, 0.0f, AI_GROUND_TOLERANCE, &at_building))
    at_building = nullptr;
  search_point* best = nullptr;
  float best_score = 0.0f;
  for (int i = 0; i < g->point_count; ++i) {
    search_point* point = search_point_from_id(g->points[i]);
    if (!point || point->state == SEARCH_POINT_SEARCHED || point->state == SEARCH_POINT_FINISHED) continue;
    if (searched_by(n, g->id, point->id)) continue;  // his round of the group's points goes on
    // A taken building is not offered to another searcher, whereas a taken location is, and the
    // count in the score spreads the searchers over the locations.
    if (point->kind == SEARCH_POINT_BUILDING && point->state == SEARCH_POINT_TAKEN) continue;
    float score = point->searchers;
    if (point->kind == SEARCH_POINT_BUILDING)
      score += at_building && at_building->handle == point->building ? -SEARCH_BUILDING_BONUS : SEARCH_BUILDING_BONUS;
    if (!best || score < best_score) {
      best = point;
      best_score = score;
    }
  }
  if (!best) return false;
  p->point = best->id;
  ++best->searchers;
  if (best->state == SEARCH_POINT_OPEN) {
    best->state = SEARCH_POINT_TAKEN;
    best->state_timer = timestamp{};
  }
  // The trail and the spot describe his search of open ground, so they end when he turns to a
  // building. Back at a location he starts with an empty trail, and ring_spot gives him its full
  // number of places again.
  if (best->kind == SEARCH_POINT_BUILDING) trail_clear(p);
  return true;
}

// The order of the two kinds is a preference: an entry of the first kind is used even when one of
// the second is also present.
const ai_awareness_entry* belief_about(npc* n, const human* target) {
  const ai_awareness* a = &n->ai_info->awareness;
  for (const int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION})
    if (const ai_awareness_entry* e = ai_awareness_find_entry(a, target->handle, kind)) return e;
  return nullptr;
}

void note_participants() {
  search_store& s = store();
  s.stats.most_participants = std::max<int32_t>(s.stats.most_participants, s.participants.used_count());
}

// ---- the frame passes ----

void participants_pass() {
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  search_participant* p = s.participants.first();
  while (p) {
    npc* n = npc_from_handle(p->npc);
    if (!n || !live_object(p->npc) || n->is_dead() || timer_ran_out(p->keep_alive)) {
      p = release_participant(p);
      continue;
    }
    if (n->ai_info && n->ai_info->search.participant_id == p->id && n->ai_info->planner.current_goal &&
        ai_world_state_has(n->ai_info->planner.current_goal->desired, WS_SEARCHED))
      timestamp_set(p->keep_alive, SEARCH_KEEP_ALIVE_MS);
    if (!search_point_from_id(p->point) || !search_group_from_id(p->group)) {
      p = release_participant(p);
      continue;
    }
    p = s.participants.next(p);
  }
}

// A dead or vanished target ends the group at once, members or not. An empty group gets its timer
// set once, since setting it again in each pass would keep it from running out; join_group clears
// it when someone arrives.
void groups_pass() {
  search_store& s = store();
  pool_guard guard(s.group_lock);
  search_group* g = s.groups.first();
  while (g) {
    if (!living_human_of(g->target)) {
      g = release_group(g);
      continue;
    }
    if (g->members == 0 && !timestamp_valid(g->idle_timer)) timestamp_set(g->idle_timer, SEARCH_GROUP_IDLE_MS);
    if (g->members == 0 && timer_ran_out(g->idle_timer)) {
      g = release_group(g);
      continue;
    }
    g = s.groups.next(g);
  }
}

// Frees a point once no group lists it and nobody searches it, so one dropped by its group lasts
// until its searchers go. A searched point reopens when its timer runs out. A finished one has no
// timer and stays finished for as long as it exists.
void points_pass() {
  search_store& s = store();
  pool_guard guard(s.point_lock);
  search_point* p = s.points.first();
  while (p) {
    if (p->searchers == 0 && p->lists == 0) {
      p = s.points.free(p);
      continue;
    }
    if (timestamp_valid(p->state_timer) && timestamp_elapsed(p->state_timer) && p->state != SEARCH_POINT_OPEN) {
      p->state = SEARCH_POINT_OPEN;
      p->state_timer = timestamp{};
    }
    p = s.points.next(p);
  }
}

}  // namespace

// ---- the pools ----

int32_t search_id_make(int index, uint32_t serial) {
  if (index < 0 || index > SEARCH_INDEX_LIMIT) return SEARCH_ID_NONE;
  return static_cast<int32_t>(static_cast<uint32_t>(index) | ((serial & SEARCH_SERIAL_MASK) << SEARCH_INDEX_BITS));
}

void search_serial_set(uint32_t serial) { store().serial = serial & SEARCH_SERIAL_MASK; }

// Empties the pools without balancing the counters or clearing the npcs' participant ids, which is
// only consistent because all three pools go together.
void search_pools_free() {
  search_store& s = store();
  {
    pool_guard guard(s.participant_lock);
    for (search_participant* p = s.participants.first(); p;) p = s.participants.free(p);
  }
  {
    pool_guard guard(s.group_lock);
    for (search_group* g = s.groups.first(); g;) g = s.groups.free(g);
  }
  {
    pool_guard guard(s.point_lock);
    for (search_point* p = s.points.first(); p;) p = s.points.free(p);
  }
}

void search_level_reset() {
  const profile_zone zone("search_level_reset");
  search_pools_free();
  // Ids start over from serial 0, so an id kept from before the reset may equal a new one and must
  // not be used again.
  store().serial = 0;
  store().stats = search_stats{};
}

// The order lets a release travel through in one frame: participants give up their places in
// groups and on points, groups without members then start their idle timer or go, and the points
// they listed can be freed last.
void search_frame_update() {
  const profile_zone zone("search_frame_update");
  participants_pass();
  groups_pass();
  points_pass();
}

int search_points_used() { return store().points.used_count(); }
int search_groups_used() { return store().groups.used_count(); }
int search_participants_used() { return store().participants.used_count(); }
const search_stats& search_stats_get() { return store().stats; }

search_point* search_point_from_id(int32_t id) { return from_id(store().points, id); }
search_group* search_group_from_id(int32_t id) { return from_id(store().groups, id); }
search_participant* search_participant_from_id(int32_t id) { return from_id(store().participants, id); }

// Search_join asks here before it makes a group, which is what keeps a target to one group. The
// lock is released on return, so the pointer is not protected afterwards.
search_group* search_group_of_target(object_handle target) {
  search_store& s = store();
  pool_guard guard(s.group_lock);
  for (search_group* g = s.groups.first(); g; g = s.groups.next(g))
    if (g->target == target) return g;
  return nullptr;
}

search_participant* search_participant_of_npc(object_handle handle) {
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  for (search_participant* p = s.participants.first(); p; p = s.participants.next(p))
    if (p->npc == handle) return p;
  return nullptr;
}

// ---- joining and reporting ----

bool search_group_relocate(search_group* g, const vector3& believed) {
  if (!g || !timer_ran_out(g->relocation_timer)) return false;
  const human* target = human_from_handle(g->target);
  if (!target) return false;
  const float offered = vector3_distance(believed, target->position);
  if (offered > vector3_distance(g->centre, target->position) - SEARCH_RELOCATION_GAIN) return false;
  g->centre = believed;
  timestamp_set(g->relocation_timer, SEARCH_RELOCATION_MS);
  group_build_points(g);
  return true;
}

// Returns the participant id, which the caller has to store in the npc's ai_info;
// participants_pass and search_find_spot look for it there. Calling it again for the same npc
// reuses his record, keeps a point that still suits, and otherwise moves him on to the next.
int32_t search_join(npc* searcher, human* target) {
  if (!searcher || !searcher->ai_info || !target) return SEARCH_ID_NONE;
  const ai_awareness_entry* belief = belief_about(searcher, target);
  if (!belief) return SEARCH_ID_NONE;
  const vector3 believed = belief->position;
  search_store& s = store();
  search_group* g = search_group_of_target(target->handle);
  ai_search_state& own = searcher->ai_info->search;
  // A belief he has already given up is recognised by its target and time, so fresh news of the
  // same target lets him search again. The test comes before the relocation, so a searcher who is
  // done no longer shifts the group for the others.
  if (own.spent_target == target->handle && own.spent_belief.value == belief->time.value) return SEARCH_ID_NONE;
  if (g) {
    search_group_relocate(g, believed);
    // Done with every point, he gives up this belief: he joins no more and does not hold the
    // group up, nor a group made for it later.
    if (group_spent_for(searcher, g)) {
      own.spent_target = target->handle;
      own.spent_belief = belief->time;
      return SEARCH_ID_NONE;
    }
  } else {
    g = allocate(s.groups, s.group_lock);
    if (!g) return SEARCH_ID_NONE;
    g->target = target->handle;
    g->centre = believed;
    timestamp_set(g->relocation_timer, SEARCH_RELOCATION_MS);
    ++s.stats.searches_started;
    group_build_points(g);
  }
  search_participant* p = search_participant_of_npc(searcher->handle);
  if (!p) {
    p = allocate(s.participants, s.participant_lock);
    // If the group was made just above, it stays behind without members and groups_pass lets it go
    // after its idle time.
    if (!p) return SEARCH_ID_NONE;
    p->npc = searcher->handle;
    p->has_spot = 0;
    p->cover_node = OBJECT_HANDLE_NONE;
    p->cell = NAV_HANDLE_NONE;
    p->trail_count = p->trail_newest = 0;
    timestamp_set(p->keep_alive, SEARCH_KEEP_ALIVE_MS);
    note_participants();
  }
  join_group(p, g);
  // Every point may be searched, finished, remembered as done or a building in other hands. He
  // then leaves the group, but his record stays until participants_pass frees it.
  if (!choose_point(p, g)) {
    leave_group(p);
    return SEARCH_ID_NONE;
  }
  return p->id;
}

search_point* search_participant_point(int32_t participant) {
  const search_participant* p = search_participant_from_id(participant);
  return p ? search_point_from_id(p->point) : nullptr;
}

bool search_leave(const npc* n, int32_t participant) {
  search_participant* p = search_participant_from_id(participant);
  // The npc must own the participant, so an id that belongs to someone else cannot take that
  // searcher out of his group.
  if (!n || !p || p->npc != n->handle) return false;
  leave_group(p);
  return true;
}

bool search_report(int32_t participant, int outcome) {
  search_participant* p = search_participant_from_id(participant);
  if (!p) return false;
  search_point* point = search_point_from_id(p->point);
  switch (outcome) {
    case SEARCH_REPORT_SEARCHED:
      // Must come before leave_group, which clears the reporter's point; he would otherwise be
      // missed when the searchers of the point are noted. Others on the point keep their claim
      // until their next choose_point sees that it is neither open nor taken.
      note_searched_by_all(point);
      if (point) {
        point->state = SEARCH_POINT_SEARCHED;
        timestamp_set(point->state_timer, SEARCH_POINT_SEARCHED_MS);
      }
      leave_group(p);
      return true;
    case SEARCH_REPORT_FINISHED:
      note_searched_by_all(point);
      if (point) {
        point->state = SEARCH_POINT_FINISHED;
        // Without a timer points_pass never reopens the point, which is the difference from a
        // searched one.
        point->state_timer = timestamp{};
      }
      leave_group(p);
      return true;
    case SEARCH_REPORT_ALIVE: timestamp_set(p->keep_alive, SEARCH_KEEP_ALIVE_MS); return true;
    default: return false;
  }
}

bool search_note_visit(int32_t participant) {
  if (!search_participant_from_id(participant)) return false;
  ++store().stats.points_visited;
  return true;
}

// Passes the character's real position as the belief, so the offered distance is 0. The group
// therefore moves there as soon as its timer has run out and its centre is at least
// SEARCH_RELOCATION_GAIN away.
void ai_search_hand_off(int32_t participant, human* h) {
  const search_participant* p = search_participant_from_id(participant);
  search_group* g = p ? search_group_from_id(p->group) : nullptr;
  if (!g || !h || g->target != h->handle) return;
  search_group_relocate(g, h->position);
}

bool search_group_exists(object_handle target) { return search_group_of_target(target) != nullptr; }

// His follow group's leader comes first if he is searching a location. Otherwise the pool is
// searched for the nearest ally in range who searches a location and belongs to no follow group,
// with squad members ahead of the rest.
npc* search_find_partner(npc* n) {
  if (!n || !n->ai_info) return nullptr;
  if (npc* leader = ai_follow_group_leader(n)) {
    const search_point* point =
        leader->ai_info ? search_participant_point(leader->ai_info->search.participant_id) : nullptr;
    if (point && point->kind == SEARCH_POINT_LOCATION) return leader;
  }
  const object_handle squad = n->ai_info->squad;
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  npc* chosen = nullptr;
  bool chosen_in_squad = false;
  float chosen_d2 = 0.0f;
  for (search_participant* p = s.participants.first(); p; p = s.participants.next(p)) {
    npc* c = living_npc_of(p->npc);
    if (!c || c == n || !c->ai_info || !objects_are_allied(n, c)) continue;
    const float d2 = vector3_distance_squared(n->position, c->position);
    if (d2 > SEARCH_PARTNER_RANGE * SEARCH_PARTNER_RANGE) continue;
    if (ai_follow_group_of(c) >= 0) continue;
    const search_point* point = search_point_from_id(p->point);
    if (!point || point->kind != SEARCH_POINT_LOCATION || follow_group_find(c->handle) != -1) continue;
    const bool in_squad = squad != OBJECT_HANDLE_NONE && c->ai_info->squad == squad;
    if (chosen_in_squad && !in_squad) continue;
    // A squad member replaces an outsider at whatever distance, and from then on outsiders are
    // skipped. With an outsider at 5 m and squad members at 12 m and 8 m, the one at 8 m is
    // chosen.
    if (!chosen || (in_squad && !chosen_in_squad) || d2 < chosen_d2) {
      chosen = c;
      chosen_in_squad = in_squad;
      chosen_d2 = d2;
    }
  }
  return chosen;
}

// ---- spots ----

bool search_cell_acceptable(const npc* n, const search_group* g, const nav_cell* cell) {
  if (!n || !g || !cell) return false;
  if (cell_distance_squared(g->centre, cell) > SEARCH_SPOT_RANGE * SEARCH_SPOT_RANGE) return false;
  constexpr float CLEAR = SEARCH_TRAIL_EXCLUSION * SEARCH_TRAIL_EXCLUSION;
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  for (search_participant* p = s.participants.first(); p; p = s.participants.next(p)) {
    const human* h = human_from_handle(p->npc);
    if (!allied_searcher(n, h)) continue;
    const search_point* point = search_point_from_id(p->point);
    if (!point || point->kind != SEARCH_POINT_LOCATION) continue;
    if (p->npc != n->handle && p->has_spot && cell_distance_squared(p->spot, cell) <= CLEAR) return false;
    for (int i = 0; i < p->trail_count; ++i)
      if (cell_distance_squared(p->trail[i], cell) <= CLEAR) return false;
  }
  return true;
}

namespace {

// What a single search for a spot needs: the searcher, his group, his participant id and the cell
// he starts from. The straight-line tests begin in that cell, so it must fit the npc's position.
struct spot_walk {
  npc* n = nullptr;
  const search_group* group = nullptr;
  int32_t own = SEARCH_ID_NONE;
  nav_cell* start = nullptr;
};

// A straight walk over the mesh from `from` (in `cell`) reaches `to` or stops within 0.5 m of it.
bool in_line(const vector3& from, nav_cell* cell, const vector3& to) {
  vector3 end;
  nav_cell* end_cell = nullptr;
  if (nav_mesh_raycast(from, cell, to, &end, &end_cell, false, nullptr)) return true;
  return horizontal_distance(end, to) <= IN_LINE_SLACK;
}

// Sums the distance to the npc, a penalty beyond 40 m from the centre and one for cells near other
// searchers' view points. A cell 12 m from the npc and 50 m from the centre scores 12 + 5 * 10 =
// 62; another searcher looking at a place 9 m from it adds 10 * (15 - 9) = 60.
float heuristic(const spot_walk& w, const nav_cell* cell) {
  const float d_npc = std::sqrt(cell_distance_squared(w.n->position, cell));
  const float d_centre = std::sqrt(cell_distance_squared(w.group->centre, cell));
  float h = d_npc + HEURISTIC_CENTRE_WEIGHT * std::max(0.0f, d_centre - HEURISTIC_CENTRE_FREE);
  search_store& s = store();
  pool_guard guard(s.participant_lock);
  for (search_participant* p = s.participants.first(); p; p = s.participants.next(p)) {
    if (p->id == w.own || !p->has_spot) continue;
    const search_point* point = search_point_from_id(p->point);
    if (!point || point->kind != SEARCH_POINT_LOCATION) continue;
    const human* other = human_from_handle(p->npc);
    if (!other || other == w.n || !allied_searcher(w.n, other)) continue;
    const float d = std::sqrt(cell_distance_squared(p->view_point, cell));
    h += HEURISTIC_CROWD_WEIGHT * std::max(0.0f, HEURISTIC_CROWD_RANGE - d);
  }
  return h;
}

// Scales a distance by how far the npc must turn: 0.5 straight ahead, 1 to the side and 5 straight
// behind. A point at his own position has no direction and gets 1, which also avoids dividing by
// zero.
float facing_factor(const npc* n, const vector3& toward) {
  vector3 d = toward - n->position;
  const float l = vector3_length(d);
  if (l <= 0.0f) return 1.0f;
  const float dot = vector3_dot(d * (1.0f / l), n->orientation.forward);
  return dot >= 0.0f ? 1.0f - 0.5f * dot : 1.0f - 4.0f * dot;
}

int edge_back_to(const nav_cell* next, const nav_cell* from) {
  for (int e = 0; e < 3; ++e)
    if (next->neighbours[e] == from) return e;
  return -1;
}

// The spot on the entry edge of a corner cell: its midpoint on a short edge, else the point nearest
// the npc kept 0.5 m from the ends; the midpoint when that point is not in line.
vector3 corner_spot(const spot_walk& w, nav_cell* cell, int entry_edge) {
  vector3 a, b, mid;
  if (entry_edge < 0 || !nav_cell_edge_points(cell, entry_edge, &a, &b) ||
      !nav_cell_edge_midpoint(cell, entry_edge, &mid))
    return nav_cell_center(cell);
  // Only edges longer than 1 m go on, so the two 0.5 m insets below cannot overlap. On a 3 m edge,
  // a nearest point 0.2 m from one end is moved to 0.5 m from it.
  const float length = horizontal_distance(a, b);
  if (length <= SPOT_EDGE_SHORT) return mid;
  vector3 p = nav_segment_closest_point_xz(a, b, w.n->position);
  const vector3 along = (b - a) * (1.0f / length);
  if (horizontal_distance(p, a) < SPOT_EDGE_INSET) p = a + along * SPOT_EDGE_INSET;
  if (horizontal_distance(p, b) < SPOT_EDGE_INSET) p = b - along * SPOT_EDGE_INSET;
  return in_line(w.n->position, w.start, p) ? p : mid;
}

struct spot_result {
  vector3 view, spot;
  nav_cell* cell = nullptr;
};

// Tries to use the corner where a cell meets a blocked neighbour. The npc must be on the positive
// side of the blocked edge and more than 0.5 m from it. The place to stand is put 0.5 m along the
// entry edge from the vertex it shares with the blocked edge, if he can walk there straight;
// otherwise the entry point serves. On false, out is untouched.
bool blocked_corner(const spot_walk& w, nav_cell* cell, const nav_search_node& node, int edge, spot_result* out) {
  vector3 a, b;
  if (!nav_cell_edge_points(cell, edge, &a, &b)) return false;
  const vector3 e = b - a, o = w.n->position - a;
  if (e.x * o.z - e.z * o.x <= 0.0f) return false;
  const vector3 nearest = nav_segment_closest_point_xz(a, b, w.n->position);
  if (horizontal_distance(nearest, w.n->position) <= BLOCKED_EDGE_CLEARANCE) return false;
  vector3 ea, eb;
  vector3 spot = node.entry_point;
  if (node.entry_edge >= 0 && nav_cell_edge_points(cell, node.entry_edge, &ea, &eb)) {
    // The vertex the entry edge shares with the blocked edge.
    const vector3 shared = (ea.x == a.x && ea.z == a.z) || (ea.x == b.x && ea.z == b.z) ? ea : eb;
    const vector3 other = shared.x == ea.x && shared.z == ea.z ? eb : ea;
    const float length = horizontal_distance(shared, other);
    if (length > 0.0f && horizontal_distance(shared, node.entry_point) >= SPOT_EDGE_INSET) {
      const vector3 placed = shared + (other - shared) * (SPOT_EDGE_INSET / length);
      if (in_line(w.n->position, w.start, placed)) spot = placed;
    }
  }
  vector3 vertices[3];
  if (!nav_cell_vertices(cell, vertices)) return false;
  // The vertex two places on from the edge number is the one to look at, so entry edge 1 gives (1
  // + 2) % 3 = vertex 0. A cell without an entry edge uses the blocked edge instead.
  const int opposite = node.entry_edge >= 0 ? (node.entry_edge + 2) % 3 : (edge + 2) % 3;
  out->view = nav_cell_move_inside(cell, vertices[opposite]);
  out->spot = nav_cell_move_inside(cell, spot);
  out->cell = cell;
  return true;
}

// Spreads over the mesh from the npc's cell, going on only through cells he can reach in a
// straight line, and returns at the first acceptable cell with a corner: a blocked neighbour or an
// edge out of line. If there is none, the best cell met serves as both spot and view. It works on
// the shared search scratch, so the caller must put it between nav_search_begin and
// nav_search_end.
bool walk(const spot_walk& w, spot_result* out) {
  if (!nav_search_push(w.start, w.n->position, 0.0f, heuristic(w, w.start), -1)) return false;
  nav_cell* best = nullptr;
  bool best_acceptable = false;
  float best_score = 0.0f;
  while (nav_cell* c = nav_search_pop()) {
    const nav_search_node node = *nav_search_node_of(c);
    const bool acceptable = search_cell_acceptable(w.n, w.group, c);
    // Apart from the start cell, which scores 0, this is distance times facing factor minus one.
    // An entry 10 m straight ahead gives 5 - 10 = -5 and one 10 m behind gives 50 - 10 = 40, so
    // the fallback leans towards far cells in front of him.
    const float score = node.cost - vector3_distance(w.n->position, node.entry_point);
    // An acceptable cell beats a refused one whatever the scores; within the same class the lower
    // score wins. The fallback can thus be a refused cell when no acceptable one was met.
    if (!best || (acceptable && !best_acceptable) || ((acceptable || !best_acceptable) && score < best_score)) {
      best = c;
      best_acceptable = acceptable;
      best_score = score;
    }
    const bool is_start = c == w.start;
    for (int i = 0; i < 3; ++i) {
      if (i == node.entry_edge) continue;
      nav_cell* next = c->neighbours[i];
      if (!next) continue;
      const nav_search_node* seen = nav_search_node_of(next);
      if (seen && !seen->open) continue;
      vector3 mid;
      if (!nav_cell_edge_midpoint(c, i, &mid)) continue;
      if (next->flags & CELL_BLOCKED) {
        if (acceptable && !is_start && blocked_corner(w, c, node, i, out)) return true;
        continue;
      }
      // The edge's midpoint is out of line, so something hides what lies beyond: he stands by the
      // entry edge and looks at that midpoint. A refused cell is not used for this, nor does the
      // walk pass through its hidden edge. The start cell is exempt.
      if (!is_start && !in_line(w.n->position, w.start, mid)) {
        if (!acceptable) continue;
        out->spot = nav_cell_move_inside(c, corner_spot(w, c, node.entry_edge));
        out->view = nav_cell_move_inside(c, mid);
        out->cell = c;
        return true;
      }
      const vector3 entry = nav_cell_move_inside(next, mid);
      const float d = vector3_distance(w.n->position, entry);
      // The cost is measured directly from the npc, not added up along the path, since the cells
      // walked through are in a straight line from him.
      const float cost = d * facing_factor(w.n, entry);
      if (d > STEP_NEAR && cost > STEP_COST_MAX) continue;
      const int back = edge_back_to(next, c);
      // The cell is already waiting. A cheaper way in replaces its cost, edge and entry point
      // together, and the heap must then be repaired because its key has dropped.
      if (nav_search_node* open = nav_search_node_of(next)) {
        if (cost >= open->cost) continue;
        open->cost = cost;
        open->entry_edge = static_cast<int8_t>(back);
        open->entry_point = entry;
        nav_search_sift_up(open->heap_index);
        continue;
      }
      if (!nav_search_push(next, entry, cost, heuristic(w, next), back)) break;
    }
  }
  if (!best) return false;
  const vector3 p = nav_cell_move_inside(best, nav_search_node_of(best)->entry_point);
  out->view = out->spot = p;
  out->cell = best;
  return true;
}

// The foot mesh's point nearest the reach along a way out from the centre, with its cell; a null
// cell when the mesh has none there or the point lies nearer the centre than 8 m or beyond 18 m.
spot_result ring_candidate(const vector3& centre, const vector3& way, float reach) {
  spot_result r;
  vector3 inside;
  nav_cell* cell =
      nav_find_nearest_cell(centre + way * reach, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, &inside);
  if (!cell) return r;
  inside = nav_cell_move_inside(cell, inside);
  // Measured again because the nearest mesh point can lie well away from the place asked for: a
  // reach of 10 m may end up 6 m from the centre and is then refused.
  const float d = horizontal_distance(inside, centre);
  if (d < RING_NEAR || d > RING_FAR) return r;
  r.cell = cell;
  r.view = r.spot = inside;
  return r;
}

// The spot lies within 10 m of a place on the searcher's own trail: he saw it when he looked round.
bool seen_from_trail(const search_participant* own, const vector3& spot) {
  for (int i = 0; own && i < own->trail_count; ++i)
    if (horizontal_distance(own->trail[i], spot) < RING_SEEN) return true;
  return false;
}

// A spot outward from where the target was last believed to be: along 12 ways from the centre at
// 10, 13 and 16 m, the acceptable one nearest the searcher (the others' spots and every trail keep
// it apart, his own trail by 10 m so that his second place lies on another side; the path to it is
// found when he walks). 1 found, 0 every one refused or two places seen after his start (the
// ground round the centre is searched), -1 no mesh round the centre.
int ring_spot(const spot_walk& w, spot_result* out) {
  const search_participant* own = search_participant_from_id(w.own);
  if (own && own->trail_count >= RING_TRAIL_DONE) return 0;
  int result = -1;
  float best = 0.0f;
  for (int i = 0; i < RING_WAYS; ++i) {
    // Steps of 30 degrees starting along +z; i = 3 gives 90 degrees, which is +x. With three
    // reaches each, that makes up to 36 candidates.
    const float angle = 6.2831853f * static_cast<float>(i) / RING_WAYS;
    const vector3 way{std::sin(angle), 0.0f, std::cos(angle)};
    for (float reach : RING_RADII) {
      const spot_result c = ring_candidate(w.group->centre, way, reach);
      if (!c.cell) continue;
      // Mesh was found here, so the answer is at least 0 even if all candidates are refused. The
      // difference matters to search_find_spot, which falls back to the walk only on -1.
      result = std::max(result, 0);
      if (!search_cell_acceptable(w.n, w.group, c.cell) || seen_from_trail(own, c.spot)) continue;
      const float score = horizontal_distance(c.spot, w.n->position);
      if (result == 1 && score >= best) continue;
      *out = c;
      best = score;
      result = 1;
    }
  }
  return result;
}

}  // namespace

bool search_spot_round_centre(int32_t participant) {
  const search_participant* p = search_participant_from_id(participant);
  const search_group* g = p ? search_group_from_id(p->group) : nullptr;
  return g && p->has_spot && horizontal_distance(p->spot, g->centre) <= RING_FAR;
}

// Only finds a spot; search_set_spot has to store it before other searchers keep clear of it. It
// needs an existing group for the target, and the npc's stored participant id for his own trail to
// count. The outputs are written on success only, and each may be null.
bool search_find_spot(npc* n, human* target, vector3* out_view, vector3* out_spot, nav_cell** out_cell) {
  if (!n || !n->ai_info || !target) return false;
  const search_group* g = search_group_of_target(target->handle);
  if (!g) return false;
  vector3 inside;
  nav_cell* start = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, &inside);
  // Off the mesh, the nearest border point supplies a starting cell instead; without either there
  // is no spot.
  if (!start && !nav_find_nearest_border_point(n->position, NAV_MESH_FOOT, &inside, &start)) start = nullptr;
  if (!start) return false;
  spot_walk w{n, g, n->ai_info->search.participant_id, start};
  spot_result r;
  const int ring = ring_spot(w, &r);
  bool found = ring == 1;
  if (ring < 0) {
    nav_search_begin();
    found = walk(w, &r);
    nav_search_end();
  }
  if (!found) return false;
  if (out_view) *out_view = r.view;
  if (out_spot) *out_spot = r.spot;
  if (out_cell) *out_cell = r.cell;
  return true;
}

// ---- cover ----

namespace {

nav_cell* foot_cell(const vector3& p) {
  vector3 inside;
  return nav_find_nearest_cell(p, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, &inside);
}

struct cover_pick {
  const npc* n;
  vector3 view, spot;
  float spot_distance;
};

// The node's open side (its right vector when the right side is open, else the left), or false
// when the node does not suit a search.
bool cover_suits(const cover_pick& c, const cover_node* node, vector3* open_side) {
  if (cover_node_find_other_user(node, c.n->handle) != OBJECT_HANDLE_NONE) return false;
  // The node must carry a time from which it is free, and that time must have passed; an unset one
  // counts as unavailable.
  if (!timestamp_valid(node->available_from) || !timestamp_elapsed(node->available_from)) return false;
  if ((node->state_flags & COVER_NODE_LOW) || (node->firing_flags & COVER_BY_NAVPOINTS)) return false;
  const bool right = (node->firing_flags & COVER_SIDE_RIGHT) != 0;
  // Exactly one side must be open. With both or neither open the two tests are equal and the node
  // is refused, because there would be no single side to step out to.
  if (right == ((node->firing_flags & COVER_SIDE_LEFT) != 0)) return false;
  const vector3 n = right ? node->orientation.right : node->orientation.right * -1.0f;
  const vector3 from_npc = node->position - c.n->position;
  const float to_npc = vector3_length(from_npc);
  if (vector3_distance(c.view, node->position) < COVER_VIEW_CLEAR) return false;
  // The node has to lie on the way: at least 2 m from the npc, but no further off than the spot
  // itself.
  if (to_npc < COVER_NEAR_NPC || to_npc > c.spot_distance) return false;
  // The spot must lie towards the open side and the npc must come from the closed side. The next
  // test does the same for the front: the view lies ahead of the node and the npc behind it, so he
  // reaches it under its cover.
  if (vector3_dot(n, c.spot - node->position) < 0.0f || vector3_dot(n, from_npc) < 0.0f) return false;
  const vector3 forward = node->orientation.forward;
  if (vector3_dot(forward, c.view - node->position) < 0.0f || vector3_dot(forward, from_npc) < 0.0f) return false;
  *open_side = n;
  return true;
}

}  // namespace

// Looks for cover between the npc and the place to view. A node that protects from the view beats
// one that does not; among equals, the one nearest the view wins. Null means that he goes to the
// spot without cover.
cover_node* search_choose_cover(npc* n, const vector3& view, const vector3& spot, nav_cell* spot_cell) {
  if (!n) return nullptr;
  const float d = vector3_distance(view, n->position);
  if (d < SEARCH_COVER_MIN_VIEW) return nullptr;
  const float r = std::min(d * 0.5f, COVER_PROBE_RADIUS_MAX);
  const float spot_distance = vector3_distance(spot, n->position);
  // Places the probe so that it ends at the view unless the spot is nearer. With the view at 20 m
  // and the spot at 18 m, r is 6 and t is 14, so nodes from 8 m to 20 m along the line are
  // covered.
  const float t = std::min(d - r, spot_distance);
  const vector3 centre = n->position + (view - n->position) * (t / d);
  object_handle found[SEARCH_COVER_CANDIDATES];
  const int count = cover_nodes_in_sphere(centre, r, found, SEARCH_COVER_CANDIDATES, nullptr, nullptr);
  const cover_pick pick{n, view, spot, spot_distance};
  cover_node* best = nullptr;
  bool best_protects = false;
  float best_d2 = 0.0f;
  nav_cell* npc_cell = nullptr;
  for (int i = 0; i < count; ++i) {
    cover_node* node = cover_node_from_handle(found[i]);
    vector3 side;
    if (!node || !cover_suits(pick, node, &side)) continue;
    const bool protects = cover_node_protects_from(node, n, view);
    // A node that gives no protection from the view is still accepted if the view lies on its open
    // side.
    if (!protects && vector3_dot(view - node->position, side) < 0.0f) continue;
    const float d2 = vector3_distance_squared(view, node->position);
    if (best && (best_protects && !protects)) continue;
    if (best && best_protects == protects && d2 >= best_d2) continue;
    if (!npc_cell) npc_cell = foot_cell(n->position);
    nav_cell* peek_cell = foot_cell(node->nav_position);
    // Two straight walks must be possible: from the node to the npc, and from the spot to a point
    // 1.3 m out on the node's open side. They are tried only for a node that would replace the
    // best so far.
    if (!peek_cell || !in_line(node->nav_position, peek_cell, n->position)) continue;
    if (!spot_cell || !in_line(spot, spot_cell, node->nav_position + side * COVER_PEEK_PUSH)) continue;
    best = node;
    best_protects = protects;
    best_d2 = d2;
  }
  return best;
}

bool search_get_spot(int32_t participant, vector3* out_spot, vector3* out_view, nav_cell** out_cell,
                     cover_node** out_cover) {
  const search_participant* p = search_participant_from_id(participant);
  if (!p || !p->has_spot) return false;
  // The cell is stored as a handle and may no longer resolve; the spot then counts as missing
  // although has_spot is still set. The cover may come back null on success, so the caller must
  // check it.
  nav_cell* cell = nav_cell_from_handle(p->cell);
  if (!cell) return false;
  if (out_spot) *out_spot = p->spot;
  if (out_view) *out_view = p->view_point;
  if (out_cell) *out_cell = cell;
  if (out_cover) *out_cover = cover_node_from_handle(p->cover_node);
  return true;
}

bool search_set_spot(int32_t participant, const vector3& view, const vector3& spot, const nav_cell* cell,
                     const cover_node* cover) {
  search_participant* p = search_participant_from_id(participant);
  if (!p) return false;
  // The first spot records where he started as the trail's first entry. That is why ring_spot's
  // limit of 3 means the start and two places looked round at.
  if (p->trail_count == 0)
    if (const object* o = live_object(p->npc)) trail_push(p, o->position);
  p->has_spot = 1;
  p->view_point = view;
  p->spot = spot;
  p->cell = nav_cell_to_handle(cell);
  p->cover_node = cover ? cover->handle : OBJECT_HANDLE_NONE;
  return true;
}

// Ends a visit: the place goes on the trail, which keeps him and his allies from choosing ground
// near it again. Without a spot nothing happens, so a repeated call does not add the place twice.
void search_clear_spot(int32_t participant, const vector3& position) {
  search_participant* p = search_participant_from_id(participant);
  if (!p || !p->has_spot) return;
  trail_push(p, position);
  p->has_spot = 0;
}

// Gives the spot up without a trail entry, so the ground stays open to be chosen again.
void search_drop_spot(int32_t participant) {
  if (search_participant* p = search_participant_from_id(participant)) p->has_spot = 0;
}

void search_clear_cover(int32_t participant) {
  if (search_participant* p = search_participant_from_id(participant)) p->cover_node = OBJECT_HANDLE_NONE;
}

// Adds a place to the trail without touching the current spot; it counts towards ring_spot's limit
// like the others.
void search_trail_push(int32_t participant, const vector3& position) {
  if (search_participant* p = search_participant_from_id(participant)) trail_push(p, position);
}
