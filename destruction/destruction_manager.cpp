/*
 * Runs the per-frame upkeep of buildings and keeps a fixed pool of rubble areas that become
 * navigation blockers. The update walks the building list, expiring marks, stress timers and heavy
 * states, and then runs the stress pass. After the step, one new rubble area per call absorbs the
 * areas it can merge with and gets its blocker. Work belonging to rendering or navigation goes
 * through a replaceable hook table. The rest is motion-type tables, small geometry helpers, and
 * the install, streaming and reset entry points that keep stress, links and runtime records in
 * step with the buildings.
 */
#include "destruction/destruction_manager.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "destruction/building_damage.h"
#include "destruction/building_runtime.h"
#include "destruction/destroyable_shape.h"
#include "destruction/dynamic_links.h"
#include "destruction/stress.h"
#include "destruction/zvk_mover.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/activity_services.h"
#include "world/nav_hooks.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

void no_slice(zvk_mover*, const vector3&) {}
bool no_settle(zvk_mover*) { return false; }
void no_mover(zvk_mover*) {}
// The navigation blockers are the world's navigation hooks'.
void* blocker_create(const rubble_area& r) {
  return nav_hooks_get().blocker_create(r.box_min, r.box_max, r.orientation, r.position, (r.flags & RUBBLE_WIDE) != 0);
}
void blocker_refresh(void* b, const rubble_area& r) {
  // Position and orientation are not passed: merging grows a record's box but leaves its frame as
  // it was when the blocker was created.
  nav_hooks_get().blocker_refresh(b, r.box_min, r.box_max, (r.flags & RUBBLE_WIDE) != 0);
}
void blocker_free(void* b) { nav_hooks_get().blocker_free(b); }

// The out-of-view settle is the building render model's (the game installs it); its defaults
// settle nothing.
destruction_manager_hooks defaults() {
  return {no_slice, no_settle, no_mover, no_mover, blocker_create, blocker_refresh, blocker_free};
}
const destruction_manager_hooks DEFAULT_HOOKS = defaults();
destruction_manager_hooks g_hooks = DEFAULT_HOOKS;

// ---- rubble pool ----

struct rubble_pool {
  // The used count must equal the number of records flagged in use; the take and release functions
  // below maintain it, with the lock held by their callers.
  rubble_area records[RUBBLE_AREA_POOL_SIZE];
  int used = 0;
  int cursor = 0;
  critical_section lock;
  rubble_pool() { critical_section_init(&lock); }
};
rubble_pool& rubble() {
  static rubble_pool p;
  return p;
}

void rubble_release(rubble_area& r) {
  if (!(r.flags & RUBBLE_IN_USE)) return;
  // The blocker has to go before the record is wiped, since the record holds the pointer to it.
  if (r.nav_blocker) g_hooks.nav_blocker_free(r.nav_blocker);
  r = rubble_area{};
  --rubble().used;
}

rubble_area* rubble_take() {
  for (rubble_area& r : rubble().records) {
    if (r.flags & RUBBLE_IN_USE) continue;
    // The record is counted but not yet flagged. The caller must set RUBBLE_IN_USE under the same
    // lock, or the next take would return this record again.
    ++rubble().used;
    return &r;
  }
  return nullptr;
}

float axis(const vector3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

bool same_point(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Guards the static casts to zvk_mover: subtype 1 of the mover type is what the code here treats
// as a building.
bool zvk(const object* o) { return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1; }

// ---- the per-building steps ----

void clear_removal_marks(zvk_mover* m) {
  zvk_destroyable_shape* shape = m->shape;
  // The shape flag spares buildings without marks the walk over their pieces. When it is set,
  // marks are cleared on the whole state array, not just on pieces this shape owns.
  if (!(shape->flags & SHAPE_REMOVAL_PENDING)) return;
  shape->flags &= ~SHAPE_REMOVAL_PENDING;
  for (uint32_t p = 0; p < shape->base->piece_count; ++p) shape->state->pieces[p].flags &= ~PIECE_STATE_REMOVE;
}

void stress_timer_step(zvk_mover* m, building_runtime* r) {
  if (!(m->zvk_flags & ZVK_STRESS_EPISODE) || !timestamp_valid(r->stress_timer) || !timestamp_elapsed(r->stress_timer))
    return;
  stress_level_decay(m);
  // Cleared before registering, so a time set during registration would not be wiped.
  r->stress_timer = timestamp{};
  if (!activity_services_get().override_active() && m->mtype == 0 && !m->is_being_destroyed())
    stress_register(m, false, false);
}

void renew_filter(zvk_mover* m) {
  if (m->body == BODY_NONE) return;
  // The update is forced, so the body's collision filter is refreshed even if the computed value
  // is unchanged.
  mover_body_set_filter(m->body, mover_collision_filter_for_motion_type(m->mtype, m->shape->flags), true);
}

void heavy_step(zvk_mover* m, building_runtime* r) {
  zvk_destroyable_shape* shape = m->shape;
  if ((shape->flags & SHAPE_HEAVY) && timestamp_valid(shape->timer) && timestamp_elapsed(shape->timer)) {
    // The flags must change before the filter is renewed, because the filter is computed from
    // them. Dropping the very heavy flag here also stops a slice due in the same frame.
    shape->flags &= ~(SHAPE_HEAVY | SHAPE_VERY_HEAVY);
    shape->timer = timestamp{};
    renew_filter(m);
  }
  if (!(shape->flags & SHAPE_VERY_HEAVY) || m->mtype == 0 || !timestamp_valid(r->slice_time) ||
      !timestamp_elapsed(r->slice_time))
    return;
  // A building down to this few pieces is no longer sliced, and its pending time is dropped.
  if (m->shape->owned_count <= SLICE_PIECES_MIN) {
    r->slice_time = timestamp{};
    return;
  }
  const vector3 lo = m->shape->box_min, hi = m->shape->box_max;
  // Keeps the random point in the middle half of the box in x and z: for x from 0 to 8 the quarter
  // is 2, so the point lies between 2 and 6. Height is the midpoint.
  const vector3 quarter = (hi - lo) * 0.25f;
  const vector3 point{random_float_range(lo.x + quarter.x, hi.x - quarter.x), (lo.y + hi.y) * 0.5f,
                      random_float_range(lo.z + quarter.z, hi.z - quarter.z)};
  g_hooks.building_slice(m, point);
  // The slice handler sets the next time; until it does the building is not sliced again.
  r->slice_time = timestamp{};
}

}  // namespace

HOOK_TABLE_DEFINE(destruction_manager_hooks, g_hooks, DEFAULT_HOOKS);

destruction_manager_hooks& destruction_manager_hooks_get() { return g_hooks; }
// Blockers still held by rubble areas are later freed through whatever hook is set then, so
// release the areas before swapping hooks.
void destruction_manager_hooks_reset() { g_hooks = defaults(); }

void destruction_manager_update() {
  world& w = world_main();
  const world_object_list& list = w.subtype_lists[1];
  bool settle_used = false;
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!zvk(o)) continue;
    zvk_mover* m = static_cast<zvk_mover*>(o);
    if (!m->shape) continue;
    building_runtime* r = building_runtime_of(m);
    if (!r) continue;
    clear_removal_marks(m);
    stress_timer_step(m, r);
    heavy_step(m, r);
    // At most one building settles per update. A check that returns false leaves the turn to the
    // next building; after one succeeds, later buildings get neither check nor clear until the
    // next update.
    if (!settle_used) {
      if (m->zvk_flags & ZVK_SETTLE_CLEAR) {
        g_hooks.settle_clear(m);
      } else if ((m->zvk_flags & ZVK_SETTLE_CHECK) && g_hooks.settle_check(m)) {
        settle_used = true;
      }
    }
    if (m->zvk_flags & ZVK_REMOVE_FROM_LEVEL) {
      // Cleared first, so the hook runs at most once per request, and the request is dropped if
      // the hierarchy does not contain the building.
      m->zvk_flags &= ~ZVK_REMOVE_FROM_LEVEL;
      if (object_hierarchy_contains(m->handle)) g_hooks.removed_level_object(m);
    }
  }
  // Runs after the loop, so buildings registered by their stress timers above are already in
  // place.
  stress_update();
}

void destruction_manager_after_step() {
  rubble_area_frame();
  dynamic_links_frame();
}

void building_apply_heavy(object* building, uint32_t heavy_class, int timer_ms, int slice_time_ms) {
  if (!zvk(building) || !heavy_class) return;
  zvk_mover* m = static_cast<zvk_mover*>(building);
  if (!m->shape) return;
  m->shape->flags |= heavy_class & (SHAPE_HEAVY | SHAPE_VERY_HEAVY);
  // Each call restarts the heavy timer, but a slice time already pending is kept below. Repeated
  // calls therefore prolong the state without postponing the slice.
  timestamp_set(m->shape->timer, timer_ms);
  building_runtime* r = building_runtime_of(m);
  if (r && slice_time_ms > 0 && !timestamp_valid(r->slice_time)) timestamp_set(r->slice_time, slice_time_ms);
}

// ---- rubble ----

void rubble_area_add(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                     const vector3& position, bool object_flag, bool piece_flag) {
  // The lock must allow the same thread to enter twice, because rubble_area_release_oldest takes
  // it again when the pool is full.
  critical_section_guard guard(&rubble().lock);
  rubble_area* r = rubble_take();
  if (!r) {
    rubble_area_release_oldest();
    r = rubble_take();
  }
  if (!r) return;
  r->timestamp_ms = static_cast<int32_t>(game_clock_ms());
  r->box_min = box_min;
  r->box_max = box_max;
  r->orientation = orientation;
  r->position = position;
  // No blocker is made yet; the merge flag queues the record for rubble_area_frame, which handles
  // one per call.
  r->flags = RUBBLE_IN_USE | RUBBLE_NEEDS_MERGE | (object_flag ? RUBBLE_WIDE : 0) | (piece_flag ? RUBBLE_MARKED : 0);
}

void rubble_area_release_oldest() {
  critical_section_guard guard(&rubble().lock);
  rubble_area* oldest = nullptr;
  for (rubble_area& r : rubble().records)
    if ((r.flags & RUBBLE_IN_USE) && (!oldest || r.timestamp_ms < oldest->timestamp_ms)) oldest = &r;
  if (oldest) rubble_release(*oldest);
}

bool rubble_area_mergeable(const rubble_area& r, const vector3& box_min, const vector3& box_max,
                           const matrix33& orientation, const vector3& position, bool wide) {
  const bool r_wide = (r.flags & RUBBLE_WIDE) != 0;
  // A wide area may be absorbed only by another wide one, while a wide newcomer may still absorb
  // narrow areas.
  if (r_wide && !wide) return false;
  // Frames facing opposite ways count as aligned: with forward and right both negated, s is -1 and
  // both distances come out as zero.
  const float s = vector3_dot(orientation.forward, r.orientation.forward) < -0.999f ? -1.0f : 1.0f;
  if (vector3_distance_squared(orientation.forward, r.orientation.forward * s) >= 0.000001f ||
      vector3_distance_squared(orientation.right, r.orientation.right * s) >= 0.000001f)
    return false;
  vector3 lo = box_min, hi = box_max;
  if (r_wide) {
    // Scaling is about the box's own origin, so a box spanning it grows: -10 to 10 becomes -11 to
    // 11. Wide areas separated by a small gap can then still meet.
    lo = lo * 1.1f;
    hi = hi * 1.1f;
  }
  if (!same_point(position, r.position)) {
    // Both boxes must be in r's axes before their limits can be compared.
    const vector3 offset = vector3_unrotated(position - r.position, r.orientation);
    lo = lo + offset;
    hi = hi + offset;
  }
  // The comparisons are strict, so boxes that merely touch count as overlapping.
  if (lo.x > r.box_max.x || hi.x < r.box_min.x || lo.y > r.box_max.y || hi.y < r.box_min.y || lo.z > r.box_max.z ||
      hi.z < r.box_min.z)
    return false;
  const vector3 umin{std::min(lo.x, r.box_min.x), std::min(lo.y, r.box_min.y), std::min(lo.z, r.box_min.z)};
  const vector3 umax{std::max(hi.x, r.box_max.x), std::max(hi.y, r.box_max.y), std::max(hi.z, r.box_max.z)};
  const vector3 u = umax - umin, e = r.box_max - r.box_min;
  // Wide pairs are limited in x and z only; their combined height is not restricted.
  if (r_wide && wide) return u.x < RUBBLE_WIDE_EXTENT && u.z < RUBBLE_WIDE_EXTENT;
  // For a box with a diagonal above 1, the union may not thicken its thinnest side by more than 30
  // percent. With extents 4, 0.5, 4 the limit is 0.65, so a union 0.7 high is refused. Equal
  // extents pick the lower axis, and a tie with y skips the test.
  if (vector3_dot(e, e) > 1.0f) {
    int thin = 0;
    for (int a = 1; a < 3; ++a)
      if (axis(e, a) < axis(e, thin)) thin = a;
    const bool tie_with_second = thin != 1 && axis(e, 1) == axis(e, thin);
    if (!tie_with_second && axis(u, thin) > 1.3f * axis(e, thin)) return false;
  }
  if (u.x < RUBBLE_MERGE_EXTENT && u.y < RUBBLE_MERGE_EXTENT && u.z < RUBBLE_MERGE_EXTENT) return true;
  // Past the size limit, a merge is allowed only if the union matches one of the two boxes,
  // meaning that one already contains the other.
  auto same = [&](const vector3& a0, const vector3& a1) {
    return vector3_distance_squared(umin, a0) + vector3_distance_squared(umax, a1) < 0.001f;
  };
  return same(r.box_min, r.box_max) || same(lo, hi);
}

void rubble_area_frame() {
  rubble_pool& p = rubble();
  critical_section_guard guard(&p.lock);
  int found = -1;
  for (int k = 0; k < RUBBLE_AREA_POOL_SIZE; ++k) {
    // The scan starts at the last record handled and wraps around, so waiting records in low slots
    // do not keep getting served first.
    const int i = (p.cursor + k) % RUBBLE_AREA_POOL_SIZE;
    if ((p.records[i].flags & (RUBBLE_IN_USE | RUBBLE_NEEDS_MERGE)) == (RUBBLE_IN_USE | RUBBLE_NEEDS_MERGE)) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  p.cursor = found;
  rubble_area& rec = p.records[found];
  rec.flags &= ~RUBBLE_NEEDS_MERGE;
  for (int i = 0; i < RUBBLE_AREA_POOL_SIZE; ++i) {
    rubble_area& r = p.records[i];
    if (i == found || !(r.flags & RUBBLE_IN_USE)) continue;
    // The record's box grows as the loop runs, so later slots are tested against the enlarged box;
    // slots already passed are not tried again.
    if (!rubble_area_mergeable(r, rec.box_min, rec.box_max, rec.orientation, rec.position,
                               (rec.flags & RUBBLE_WIDE) != 0))
      continue;
    vector3 lo = r.box_min, hi = r.box_max;
    if (!same_point(r.position, rec.position)) {
      // Here the other record's box is moved into this record's axes, the reverse of the shift
      // made in the merge test.
      const vector3 offset = vector3_unrotated(r.position - rec.position, rec.orientation);
      lo = lo + offset;
      hi = hi + offset;
    }
    rec.box_min = vector3{std::min(lo.x, rec.box_min.x), std::min(lo.y, rec.box_min.y), std::min(lo.z, rec.box_min.z)};
    rec.box_max = vector3{std::max(hi.x, rec.box_max.x), std::max(hi.y, rec.box_max.y), std::max(hi.z, rec.box_max.z)};
    // The mark survives only if every absorbed area carried it too.
    if (!(r.flags & RUBBLE_MARKED)) rec.flags &= ~RUBBLE_MARKED;
    rubble_release(r);
  }
  // The new time makes the merged area count as recent when the pool must evict its oldest record.
  rec.timestamp_ms = static_cast<int32_t>(game_clock_ms());
  // During a multiplayer match the areas are still merged, but no blocker is created or refreshed.
  if (multi_match_active()) return;
  if (rec.nav_blocker) {
    g_hooks.nav_blocker_refresh(rec.nav_blocker, rec);
  } else {
    rec.nav_blocker = g_hooks.nav_blocker_create(rec);
  }
}

int rubble_area_count() { return rubble().used; }

const rubble_area* rubble_area_at(int index) {
  // The index is a pool slot, not a position among used areas. Callers have to walk every slot and
  // skip the nulls, since releases leave gaps.
  if (index < 0 || index >= RUBBLE_AREA_POOL_SIZE) return nullptr;
  const rubble_area& r = rubble().records[index];
  return (r.flags & RUBBLE_IN_USE) ? &r : nullptr;
}

void rubble_areas_release() {
  critical_section_guard guard(&rubble().lock);
  for (rubble_area& r : rubble().records) rubble_release(r);
  rubble().cursor = 0;
}

// ---- tables ----

uint32_t mover_collision_filter_for_motion_type(int motion_type, uint32_t shape_flags) {
  switch (motion_type) {
    case 0: return 0x00080027;
    // Only this motion type looks at the shape flags, so the filter has to be renewed when a
    // building's heavy state changes.
    case 1: return (shape_flags & SHAPE_HEAVY) ? 0x00060029 : 0x00000028;
    case 2: return 0x0006002A;
    case 3: return 0x0006002B;
    case 4: return 0x0006002C;
    default: return 0x00060016;
  }
}

void mover_body_set_filter(body_handle body, uint32_t filter_info, bool always) {
  if (body == BODY_NONE) return;
  // Without the always argument, an unchanged value skips both the write and the world's filter
  // update.
  if (!always && kit_object_filter_info(body) == filter_info) return;
  kit_object_set_filter_info(body, filter_info);
  if (kit_world* world = kit_object_world(body))
    kit_world_update_filter(world, body, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
}

int mover_quality_for_motion_type(int motion_type) {
  switch (motion_type) {
    case 1: return 1;
    case 2:
    case 3:
    case 4:
    case 5: return 5;
    default: return 0;
  }
}

bool general_mover_is_fast(const object_mover* mover, const vector3& velocity, float a, float b) {
  if (!mover || !(mover->mover_flags & MOVER_DEBRIS) || (mover->mover_flags & MOVER_LOCAL_BOX_REBUILT)) return false;
  // The limit is the product of the two factors, and a speed exactly equal to it is not fast.
  return vector3_length(velocity) > a * b;
}

matrix33 piece_group_orientation(const zvk_mover* mover, uint32_t piece) {
  // A missing mover or shape, or a piece or group index out of range, gives the default matrix
  // instead of reading past an array.
  if (!mover || !mover->shape || piece >= mover->shape->base->piece_count) return matrix33{};
  const destroyable_base* base = mover->shape->base;
  const uint16_t group = base->pieces[piece].group;
  return group < base->group_count ? base->groups[group].orientation : matrix33{};
}

float bbox_largest_extent(const vector3& min, const vector3& max) {
  const vector3 e = max - min;
  return std::max({e.x, e.y, e.z});
}

uint32_t link_other_piece(const destroyable_link& link, uint32_t piece) {
  // Going through 16 bits prevents sign extension: a stored -1 would read as 65535, not
  // 4294967295. A piece at neither end of the link gets piece_a back.
  const uint32_t a = static_cast<uint16_t>(link.piece_a), b = static_cast<uint16_t>(link.piece_b);
  return a == piece ? b : a;
}

// ---- install ----

namespace {

bool hit_hook(zvk_mover* mover, object_handle attacker, float damage, const vector3* point, int kind, int piece) {
  // missing: the direction of a hit through the zvk_mover hook; none is passed, so a zero direction
  // is used.
  return building_take_hit(mover, attacker, damage, point, nullptr, kind, piece);
}

void stress_hook(object* mover) {
  if (zvk(mover)) stress_register(static_cast<zvk_mover*>(mover), false, true);
}

}  // namespace

bool destruction_manager_install() {
  zvk_mover_hooks& hooks = zvk_mover_hooks_get();
  hooks.take_hit = hit_hook;
  hooks.dynamic_links_restore = dynamic_links_restore;
  hooks.dynamic_links_write = [](zvk_mover* mover) { dynamic_links_write(mover); };
  destroyable_shape_hooks_get().mover_stress_register = stress_hook;
  // A missing or damaged table leaves the built-in control in use; say so, naming the file.
  if (!stress_controls_load()) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  return true;
}

void destruction_building_removed(zvk_mover* mover) {
  if (!mover) return;
  // The mover must still be valid here, as its handle and pointer are the keys for dropping what
  // the other modules hold on it.
  stress_unregister(mover);
  dynamic_links_remove_mover(mover->handle);
  building_runtime_forget(mover);
}

void destruction_building_streamed(zvk_mover* mover, bool in) {
  if (!mover) return;
  if (!in) {
    // The registration is tested before it is removed; the flag remembers it while the building is
    // streamed out, and streaming in consumes the flag to register again.
    if (stress_is_registered(mover)) mover->zvk_flags |= ZVK_STRESS_QUEUED;
    stress_unregister(mover);
    dynamic_links_write(mover);
    return;
  }
  if (!(mover->zvk_flags & ZVK_STRESS_QUEUED)) return;
  mover->zvk_flags &= ~ZVK_STRESS_QUEUED;
  stress_register(mover, false, true);
}

void destruction_manager_reset() {
  // Frees the navigation blockers through the current hooks, so this must run while those hooks
  // still work.
  rubble_areas_release();
  stress_reset();
  dynamic_links_free_all();
  building_runtime_reset();
}
