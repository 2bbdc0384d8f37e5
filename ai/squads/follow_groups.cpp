/*
 * Gathers followers behind a target object and works out where they should stand and steer.
 * Joining puts the target in members[0] and the followers after it, and the group's kind picks the
 * solver that fills their slots. follow_groups_update makes one pass per group under the store's
 * lock: it drops invalid followers, moves stranded ones to the back, solves slots from the trails
 * and crumbs recorded so far, then extends those records. Afterwards one physics probe sets or
 * clears a single member's blocked flag, which the next solve reads. Callers refer to groups by
 * handles that combine a pool index with a serial.
 */
#include "ai/squads/follow_groups.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_cell_detours.h"
#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/squads/squad_helpers.h"
#include "base/curves.h"
#include "base/locked_pool.h"
#include "base/math_scalar.h"
#include "base/matrix.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/sync.h"
#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The squad, player and human sizes are used as they stand; the two scales apply to vehicles,
// whose size comes from their bounding box.
constexpr float SQUAD_SIZE = 10.0f;
constexpr float PLAYER_SIZE = 2.0f;
constexpr float HUMAN_SIZE = 1.25f;
constexpr float KIND4_SIZE_SCALE = 1.2f;
constexpr float SIZE_SCALE = 3.0f;
// Compared with a squared horizontal distance, so a member leaves a new trail sample after moving
// one unit.
constexpr float TRAIL_STEP_SQUARED = 1.0f;
// A fraction of member_gap, not a distance: with a member_gap of 5 the crumbs lie 3 units apart.
constexpr float CRUMB_SPACING = 0.6f;
constexpr float PROBE_RADIUS = 0.5f;
constexpr float PROBE_LIFT = 0.8f;
constexpr int OBSTACLE_TEST_MS = 1000;
constexpr int CAMERA_MODE_ON_FOOT = 10;

void construct_group(void* record) {
  follow_group* g = static_cast<follow_group*>(record);
  *g = follow_group{};
  // The pointer leads into the record itself, so it has to be set after the assignment above wipes
  // it, and a group copied to another record would still point at the first one's list.
  g->members = g->member_list;
  timestamp_set(g->resort_timer, 0);
}

void construct_member(void* record) {
  follow_group_member* m = static_cast<follow_group_member*>(record);
  *m = follow_group_member{};
  // Both timers start with a zero delay, so a new member is due for a probe at once and does not
  // count as stranded until update_group arms stranded_timer.
  timestamp_set(m->probe_timer, 0);
  timestamp_set(m->stranded_timer, 0);
}

// Clearing the handle makes follow_group_from_handle reject the record, and clearing the target
// keeps find_group from matching it.
void release_group(void* record) {
  follow_group* g = static_cast<follow_group*>(record);
  g->handle = -1;
  g->kind = -1;
  g->target = OBJECT_HANDLE_NONE;
}

void release_member(void* record) { static_cast<follow_group_member*>(record)->object = OBJECT_HANDLE_NONE; }

struct follow_store {
  locked_pool_of<follow_group, FOLLOW_GROUPS_MAX> groups{"object pool", construct_group, release_group};
  locked_pool_of<follow_group_member, FOLLOW_MEMBERS_MAX> members{"object pool", construct_member, release_member};
  critical_section lock;  // re-entrant: the walks over the groups
  int32_t serial = 0;
  timestamp obstacle_timer;  // unset at start
  object_handle last_probed = OBJECT_HANDLE_NONE;
  follow_store() { critical_section_init(&lock); }
};

// Built on first use, so the pools and the lock exist before any caller can reach them, whatever
// the order of static initialisation.
follow_store& store() {
  static follow_store s;
  return s;
}

// Holds the store's lock for a scope, which covers the early returns of the functions below.
// Copying is disabled because a second destructor would leave the lock twice.
class group_lock {
 public:
  group_lock() { critical_section_enter(&store().lock); }
  ~group_lock() { critical_section_leave(&store().lock); }
  group_lock(const group_lock&) = delete;
  group_lock& operator=(const group_lock&) = delete;
};

vehicle* ridden_vehicle(object* o) {
  if (vehicle* v = vehicle_from_object(o)) return v;
  if (human* h = human_of(o)) return vehicle_from_handle(h->vehicle_handle);
  if (object_squad* s = squad_from_object(o)) return vehicle_from_handle(s->vehicle);
  return nullptr;
}

// Half the diagonal of the box's footprint, times the scale. A box of 3 by 4 has a diagonal of 5,
// so it gives 7.5 at a scale of 3 and 3 at a scale of 1.2. Height plays no part.
float vehicle_size(vehicle* v, float scale) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  const float dx = hi.x - lo.x, dz = hi.z - lo.z;
  return 0.5f * std::sqrt(dx * dx + dz * dz) * scale;
}

void free_member(follow_group_member* m) {
  if (m) store().members.free(m);
}

// The members go back first because their pointers are read from the group record, which must not
// be touched once it is returned to the pool.
void free_group(follow_group* g) {
  for (int i = 0; i < g->count; ++i) free_member(g->members[i]);
  g->count = 0;
  store().groups.free(g);
}

// Derives both gaps from the largest follower size a and the target's size b. Npcs of 1.25 behind
// a player of 2 get a lead_gap of 3.25 and a member_gap of 2.5; when the target is no larger than
// a, both gaps are 2a. One large follower therefore widens the spacing of the whole group.
void recompute_gaps(follow_group* g) {
  if (g->count < 2) return;
  object* target = object_from_handle(g->target);
  // The target is measured again, since it may have entered or left a vehicle. Followers keep the
  // size they had on joining.
  if (target) g->members[0]->size = follow_member_size(target, g->size_scale);
  float a = 0.0f;
  for (int i = 1; i < g->count; ++i) a = std::max(a, g->members[i]->size);
  const float b = g->members[0]->size;
  g->lead_gap = a < b ? a + b : 2.0f * a;
  g->member_gap = 2.0f * a;
}

int index_in(const follow_group* g, object_handle member) {
  for (int i = 0; i < g->count; ++i)
    if (g->members[i]->object == member) return i;
  return -1;
}

// Appends one object, and the first one added becomes the target's record. The group's kind,
// size_scale and target must be set beforehand, because the flags, crumbs, size and gaps depend on
// them. Every check that can fail comes before the member is stored, so a failed call leaves the
// group unchanged.
bool add_member(follow_group* g, object* o) {
  if (!follow_member_valid(o) || g->count >= g->capacity) return false;
  const int at = index_in(g, o->handle);
  if (at >= 1 || (at == 0 && g->count > 0)) return false;
  vector3 heading;
  float speed = 0.0f;
  if (!follow_object_motion(o, &heading, &speed)) return false;
  follow_group_member* m = store().members.take();
  if (!m) return false;
  // Seeding the trail with the current position means a member has at least one sample, which
  // update_trails relies on when it reads the newest one.
  trail_ring_append(trail_sample{o->position, 0.0f, heading}, m->trail);
  m->trail_travel = 0.0f;
  m->object = o->handle;
  m->size = follow_member_size(o, g->size_scale);
  if (g->count == 0) {
    m->flags = 0;
    if (g->kind == FOLLOW_KIND_CONVOY || g->kind == FOLLOW_KIND_SMOOTH_FILE) {
      // The two file kinds follow the target's own path, so the crumb ring starts with its present
      // position.
      g->crumbs[0] = o->position;
      g->crumb_count = 1;
      g->crumb_head = 0;
      g->crumb_travel = 0.0f;
    }
  } else {
    // Convoy followers are left out of probing; their slots come from the trail ahead of them
    // rather than from an offset that may lie inside an obstacle.
    m->flags = g->kind == FOLLOW_KIND_CONVOY ? 0 : FOLLOW_MEMBER_PROBED;
  }
  g->members[g->count++] = m;
  if (g->count > 1) recompute_gaps(g);
  return true;
}

// Packs the pool index into the low 8 bits and the serial above them: index 3 with serial 2 gives
// 3 | 512 = 515. The index has to fit in 8 bits for the handle to be split again.
int32_t next_handle(int index) {
  follow_store& s = store();
  const int32_t h = index | (s.serial << 8);
  s.serial = s.serial >= FOLLOW_SERIAL_WRAP ? 0 : s.serial + 1;
  return h;
}

follow_group* find_group(object_handle target) {
  for (follow_group* g = store().groups.first(); g; g = store().groups.next(g))
    if (g->target == target) return g;
  return nullptr;
}

// ---- headings ----

vector3 smoothed_heading(const follow_group_member* m, const object* o, const vector3& current) {
  const trail_ring& r = m->trail;
  const int n = std::min(3, static_cast<int>(r.count));
  if (n <= 0) return current;
  vector3 h = trail_ring_at(r, n - 1).heading;
  for (int k = n - 2; k >= 0; --k) {
    vector3 out;
    vector3_rotate_toward(out, h, trail_ring_at(r, k).heading, 0.5f);
    h = out;
  }
  // The current heading gains weight with the distance moved since the last sample, up to one
  // half: after 0.4 units the weight is 0.2. This avoids a jump when the next sample is added.
  const float d = vector3_distance(trail_ring_at(r, 0).position, o->position);
  if (d >= 0.01f) {
    vector3 out;
    vector3_rotate_toward(out, h, current, 0.5f * std::min(1.0f, d));
    h = out;
  }
  return h;
}

struct motion {
  vector3 heading;
  float speed = 0.0f;
  vector3 smoothed;
  bool valid = false;
};

// Falls back to the object's forward axis when it has no readable motion. A null object gives a
// default result with valid false.
motion motion_of(follow_group_member* m, object* o) {
  motion r;
  if (!o) return r;
  r.valid = follow_object_motion(o, &r.heading, &r.speed);
  if (!r.valid) r.heading = o->orientation.forward;
  r.smoothed = smoothed_heading(m, o, r.heading);
  return r;
}

// ---- stranded vehicles ----

bool stranded(object* o) {
  vehicle* v = vehicle_from_object(o);
  if (!v) return false;
  float forward = 0.0f;
  vehicle_get_forward_speed(v, &forward);
  return forward <= 1.0f && (v->orientation.up.y < 0.2f || timestamp_valid(v->ai_drive.stuck_since));
}

bool stranded_running(const follow_group_member* m) { return !timestamp_elapsed(m->stranded_timer); }

// ---- solves ----

void solve_formation(follow_group* g, object* target) {
  motion refs[FOLLOW_GROUP_MEMBERS_MAX];
  bool computed[FOLLOW_GROUP_MEMBERS_MAX] = {};
  const bool vehicle_target = vehicle_from_object(target) != nullptr;
  for (int i = 1; i < g->count; ++i) {
    follow_group_member* m = g->members[i];
    const ai_formation_slot* cell = ai_formation_slot_at(g->kind, i);
    int r = cell ? cell->parent : 0;
    // A parent that the group is too small to contain is replaced by the target.
    if (r < 0 || r >= g->count) r = 0;
    object* ref = object_from_handle(g->members[r]->object);
    if (!ref) continue;
    // Several followers can share a parent, so its motion is worked out once per pass.
    if (!computed[r]) {
      refs[r] = motion_of(g->members[r], ref);
      computed[r] = true;
    }
    const motion& rm = refs[r];
    follow_slot& slot = m->slot;
    slot.reference_speed = rm.speed;
    slot.reference = ref;
    slot.heading = rm.heading;
    vector3 lo, hi;
    ref->get_local_bbox(&lo, &hi);
    vector3 origin = ref->position;
    // Moves the origin to the bottom of the reference's box, so slots lie at its feet or wheels
    // rather than at its pivot.
    origin.y += lo.y;
    matrix33 frame;
    // Behind a vehicle the formation turns rigidly with the reference. Otherwise it uses the
    // smoothed heading, so a quick turn on foot does not swing the slots round at once.
    if (vehicle_target)
      frame = ref->orientation;
    else
      matrix33_from_direction(frame, rm.smoothed);
    const float gap = r == 0 ? g->lead_gap : g->member_gap;
    const vector3 offset = cell ? cell->offset * gap : vector3{0.0f, 0.0f, -gap};
    slot.position = origin + vector3_rotated(offset, frame);
    // While the way is blocked, only the steering point moves to the parent's trail. slot.position
    // stays in formation, so the probe goes on testing the place the follower is to return to.
    if (m->flags & FOLLOW_MEMBER_BLOCKED) {
      slot.mode = FOLLOW_SLOT_TRAIL;
      vector3 p, h;
      if (follow_trail_point(&p, &h, object_from_handle(m->object), g->members[r], ref->position, rm.heading, gap)) {
        slot.steer = p;
        slot.heading = h;
      } else {
        slot.steer = slot.position;
      }
    } else {
      slot.mode = FOLLOW_SLOT_FORMATION;
      slot.steer = slot.position;
    }
  }
}

vector3 horizontal_unit(const vector3& v, float* length) {
  vector3 r{v.x, 0.0f, v.z};
  *length = vector3_normalize_safe_length(r);
  return r;
}

// Gives each follower an offset from where it stands instead of a fixed place: a pull towards the
// target, a push out of the space ahead of it, and a push away from other members that are too
// close. A follower that already stands well gets no offset and stays put.
void solve_spring(follow_group* g, object* target) {
  const motion tm = motion_of(g->members[0], target);
  vector3 offsets[FOLLOW_GROUP_MEMBERS_MAX] = {};
  vector3 h_dir = tm.heading;
  h_dir.y = 0.0f;
  vector3_normalize_safe(h_dir);
  // For the local player in this camera mode, "ahead" is where the camera looks, which can differ
  // from the way the body moves.
  if (object_is_local_player(target) && camera_record().mode == CAMERA_MODE_ON_FOOT) h_dir = camera_flat_forward();
  const vector3 up{0.0f, 1.0f, 0.0f};
  const vector3 side = vector3_cross(h_dir, up);
  const human* th = human_of(target);
  float clear_scale = 1.0f, forward_scale = 1.0f;
  if (th) {
    const timestamp& alert = th->status.timers[HUMAN_STATUS_ALERT_TIMER];
    // An aiming target gets the widest clearance. A target that is neither aiming nor on a running
    // alert timer gets less, and followers in front of it drop back by only half as much.
    if (human_aiming_timer_running(th)) {
      clear_scale = 1.2f;
    } else if (!(timestamp_valid(alert) && !timestamp_elapsed(alert))) {
      clear_scale = 0.6f;
      forward_scale = 0.5f;
    }
  }
  for (int i = 1; i < g->count; ++i) {
    object* f = object_from_handle(g->members[i]->object);
    if (!f) continue;
    float a = 0.0f;
    const vector3 t = horizontal_unit(target->position - f->position, &a);
    vector3& off = offsets[i];
    // The pull is at most 0.9 until the follower is more than 2.5 lead gaps away, then grows by up
    // to 10 more. With a lead_gap of 3.25 and a distance of 10 it is 0.9 + (10 - 8.125) = 2.775.
    off = off + t * (std::clamp(a - g->lead_gap, 0.0f, 0.9f) + std::clamp(a - 2.5f * g->lead_gap, 0.0f, 10.0f));
    // The unit vector t points from the follower to the target, so n is positive when the follower
    // stands ahead of the target, and n * a is how far ahead.
    const float n = -vector3_dot(h_dir, t);
    if (n > 0.0f) {
      const float side_t = vector3_dot(side, t);
      const float lateral = std::fabs(side_t * a);
      const float clearance = std::max(g->lead_gap - lateral, 0.0f) * clear_scale;
      // Moves the follower back and out to the side it is already on, so it does not cross the
      // target's path. The sideways part shrinks to nothing once it is a full lead_gap off the
      // line.
      off = off - h_dir * (n * a * forward_scale) + side * (clearance * -float_sign(side_t));
    }
    // Looking only at lower indexes handles each pair once, and both followers receive the same
    // push in opposite directions. The target at index 0 pushes but is not pushed.
    for (int j = 0; j < i; ++j) {
      object* o = object_from_handle(g->members[j]->object);
      if (!o) continue;
      float e = 0.0f;
      const vector3 u = horizontal_unit(o->position - f->position, &e);
      const float push = std::clamp((j == 0 ? g->lead_gap : g->member_gap) - e, 0.0f, 0.9f);
      off = off - u * push;
      if (j > 0) offsets[j] = offsets[j] + u * push;
    }
  }
  // Positions are set in a second loop because a later follower can still change an earlier one's
  // offset.
  for (int i = 1; i < g->count; ++i) {
    follow_group_member* m = g->members[i];
    object* f = object_from_handle(m->object);
    if (!f) continue;
    follow_slot& slot = m->slot;
    slot.position = f->position + offsets[i];
    slot.reference_speed = tm.speed;
    slot.reference = target;
    vector3 p, h;
    if ((m->flags & FOLLOW_MEMBER_BLOCKED) &&
        follow_trail_point(&p, &h, f, g->members[0], target->position, tm.heading, g->lead_gap)) {
      slot.mode = FOLLOW_SLOT_TRAIL;
      slot.steer = p;
      slot.heading = h;
    } else {
      slot.mode = FOLLOW_SLOT_SPRING;
      slot.steer = slot.position;
      slot.heading = tm.smoothed;
    }
  }
}

// Chains the followers, each on the trail of the member before it. A stranded follower refers to
// the target directly, and as update_group has put such members last, the moving ones do not chain
// to them.
void solve_convoy(follow_group* g, object* target) {
  for (int i = 1; i < g->count; ++i) {
    follow_group_member* m = g->members[i];
    object* f = object_from_handle(m->object);
    const bool strand = stranded_running(m);
    const int r = strand ? 0 : i - 1;
    object* ref = object_from_handle(g->members[r]->object);
    if (!f || !ref) continue;
    const motion rm = motion_of(g->members[r], ref);
    follow_slot& slot = m->slot;
    slot.reference_speed = rm.speed;
    slot.reference = ref;
    slot.mode = FOLLOW_SLOT_TRAIL;
    const float gap = r == 0 ? g->lead_gap : g->member_gap;
    // Without a trail point the follower's own position becomes its slot, so it holds its place.
    if (!follow_trail_point(&slot.position, &slot.heading, f, g->members[r], ref->position, rm.heading, gap)) {
      slot.position = f->position;
      slot.heading = rm.heading;
    }
    // The square of twice the gap: with a gap of 6, a stranded vehicle within 12 units of the
    // target is told to stay where it is.
    if (strand && vector3_distance_squared(f->position, ref->position) < 4.0f * gap * gap) {
      slot.steer = f->position;
    } else {
      slot.steer = slot.position;
      const object_squad* s = squad_from_object(target);
      // For such a squad the slot's position becomes the target itself, while steer keeps the
      // trail point to drive to.
      if (s && s->vehicle_group) slot.position = target->position;
    }
  }
}

// The crumbs from the newest, after the target's position: the kind-8 polyline.
int crumb_line(const follow_group* g, const vector3& target_position, vector3* out) {
  out[0] = target_position;
  for (int k = 0; k < g->crumb_count; ++k)
    out[k + 1] = g->crumbs[(g->crumb_head - k + FOLLOW_CRUMBS_MAX * 2) % FOLLOW_CRUMBS_MAX];
  return g->crumb_count + 1;
}

void spline_point(const catmull_rom_spline& spline, float s, vector3* steer, vector3* heading) {
  // The spline's first point repeats the target's position, so the line's parameter is one on.
  *steer = catmull_rom_spline_evaluate(spline, s + 1.0f);
  // The line runs from the target back over older crumbs, so the tangent is negated to point in
  // the direction of travel.
  vector3 t = -catmull_rom_spline_tangent(spline, s + 1.0f);
  t.y = 0.0f;
  vector3_normalize_safe(t);
  *heading = t;
}

// Spreads the followers along one curve through the target's crumbs, one parameter step apart.
// Those who do not fit on the curve, or are stranded, use the trail of the member before them or
// of the target.
void solve_smooth_file(follow_group* g, object* target) {
  const motion tm = motion_of(g->members[0], target);
  const float c = CRUMB_SPACING * g->member_gap;
  vector3 line[FOLLOW_CRUMBS_MAX + 1];
  vector3 points[FOLLOW_CRUMBS_MAX + 3];
  catmull_rom_spline spline;
  const bool has_spline = g->crumb_count >= 3 && c > 0.0f;
  if (has_spline) {
    const int n = crumb_line(g, target->position, line);
    // A Catmull-Rom curve needs a point beyond each end of the part it draws: the front repeats
    // the target's position and the back extends the last segment.
    points[0] = line[0];
    for (int k = 0; k < n; ++k) points[k + 1] = line[k];
    points[n + 1] = line[n - 1] + (line[n - 1] - line[n - 2]);
    catmull_rom_spline_init(spline, points, n + 2);
  }
  float s = c > 0.0f ? (CRUMB_SPACING * g->lead_gap - g->crumb_travel) / c : 0.0f;
  // Starts at the first follower's parameter and then tracks the furthest slot that has been moved
  // forward.
  float f = s + 1.0f;
  for (int i = 1; i < g->count; ++i) {
    follow_group_member* m = g->members[i];
    object* fo = object_from_handle(m->object);
    if (!fo) continue;
    const bool strand = stranded_running(m);
    const int r = strand ? 0 : i - 1;
    object* ref = object_from_handle(g->members[r]->object);
    if (!ref) continue;
    follow_slot& slot = m->slot;
    slot.reference = ref;
    slot.reference_speed = tm.speed;
    slot.mode = (m->flags & FOLLOW_MEMBER_BLOCKED) ? FOLLOW_SLOT_PATH : FOLLOW_SLOT_TRAIL;
    s += 1.0f;
    bool on_spline = false;
    if (has_spline && !strand && s < static_cast<float>(g->crumb_count - 1)) {
      spline_point(spline, s, &slot.steer, &slot.heading);
      const float gap_behind = vector3_dot(slot.heading, slot.steer - fo->position) - g->member_gap;
      if (gap_behind > 0.0f) {
        // A follower more than member_gap behind its point gets one further up the line, by half
        // the excess: an excess of 6 with c at 3 takes off 1. The bound of f + 0.1 keeps it behind
        // any slot already moved up.
        const float j = std::max(f + 0.1f, s - 0.5f * gap_behind / c);
        f = std::max(f, j);
        spline_point(spline, j, &slot.steer, &slot.heading);
      }
      on_spline = true;
    }
    if (!on_spline) {
      const motion rm = r == 0 ? tm : motion_of(g->members[r], ref);
      const float gap = r == 0 ? g->lead_gap : g->member_gap;
      if (!follow_trail_point(&slot.steer, &slot.heading, fo, g->members[r], ref->position, rm.heading, gap)) {
        slot.steer = fo->position;
        slot.heading = rm.heading;
      }
    }
    slot.position = slot.steer;
    // When the follower is almost at the point horizontally but more than one unit above or below
    // it, the point takes the follower's height, so the height difference no longer counts as
    // distance to cover.
    if (vector3_distance_squared_xz(fo->position, slot.position) <= 1.0f &&
        std::fabs(fo->position.y - slot.position.y) > 1.0f) {
      slot.position.y = fo->position.y;
      slot.steer.y = fo->position.y;
    }
  }
}

// The parameter of the point's nearest spot on the polyline, from segment `start` on.
float polyline_parameter(const vector3* line, int count, int start, const vector3& p) {
  int seg = std::clamp(start, 0, std::max(0, count - 2));
  int step = 0;
  for (int guard = 0; guard < count; ++guard) {
    const vector3 a = line[seg], b = line[seg + 1];
    const vector3 d = b - a;
    const float len2 = vector3_dot(d, d);
    const float frac = len2 > 0.0f ? std::clamp(vector3_dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    // The walk keeps the direction of its first step, so at a corner it cannot bounce between two
    // segments; guard limits its length as well.
    if (frac < 0.005f && seg > 0 && step <= 0) {
      --seg;
      step = -1;
    } else if (frac > 0.995f && seg < count - 2 && step >= 0) {
      ++seg;
      step = 1;
    } else {
      return static_cast<float>(seg) + frac;
    }
  }
  return static_cast<float>(seg);
}

// Every two to three seconds, puts followers that have overtaken each other in the order in which
// they stand along the crumbs, so they need not cross to reach their slots.
void reorder_smooth_file(follow_group* g, object* target) {
  if (!timestamp_elapsed(g->resort_timer)) return;
  timestamp_set_random(g->resort_timer, 2000, 3000);
  const float c = CRUMB_SPACING * g->member_gap;
  if (c <= 0.0f || g->crumb_count < 2) return;
  // Counts the followers the recorded line has room for. With 5 crumbs, c at 3, a crumb_travel of
  // 1 and a lead_gap of 5 it is floor((1 + 12 - 5) / 3) + 1 = 3.
  int n = static_cast<int>(std::floor(((g->crumb_travel + c * (g->crumb_count - 1)) - g->lead_gap) / c)) + 1;
  n = std::min(n, g->count - 1);
  if (n < 2) return;
  vector3 line[FOLLOW_CRUMBS_MAX + 1];
  const int count = crumb_line(g, target->position, line);
  const int s = static_cast<int>(std::floor((CRUMB_SPACING * g->lead_gap - g->crumb_travel) / c));
  float params[FOLLOW_GROUP_MEMBERS_MAX];
  int used = 0;
  for (int i = 1; i <= n; ++i) {
    // Stranded members were moved to the back earlier in the same pass, so the first one ends the
    // part to be sorted.
    if (stranded_running(g->members[i])) break;
    object* f = object_from_handle(g->members[i]->object);
    if (!f) break;
    params[i] = polyline_parameter(line, count, s + i - 1, f->position);
    used = i;
  }
  for (int i = 1; i < used; ++i) {
    int best = i;
    for (int j = i + 1; j <= used; ++j)
      if (params[j] < params[best] - 0.25f) best = j;
    if (best != i) {
      std::swap(params[i], params[best]);
      std::swap(g->members[i], g->members[best]);
    }
  }
}

// Extends the target's crumbs and each member's own trail. It runs after the solvers, which
// therefore measure the movement since the last sample from the position before this pass's
// additions.
void update_trails(follow_group* g, object* target) {
  if (g->kind == FOLLOW_KIND_CONVOY || g->kind == FOLLOW_KIND_SMOOTH_FILE) {
    const float d = g->crumb_count > 0 ? vector3_distance(target->position, g->crumbs[g->crumb_head]) : 0.0f;
    vector3 heading;
    float speed = 0.0f;
    if (g->crumb_count == 0 || d >= CRUMB_SPACING * g->member_gap) {
      if (follow_object_motion(target, &heading, &speed)) {
        g->crumb_head = g->crumb_count == 0 ? 0 : (g->crumb_head + 1) % FOLLOW_CRUMBS_MAX;
        g->crumbs[g->crumb_head] = target->position;
        g->crumb_count = std::min(g->crumb_count + 1, FOLLOW_CRUMBS_MAX);
        g->crumb_travel = 0.0f;
      }
    } else {
      // The travel only grows between crumbs, so the slots behind do not slide back when the
      // target steps back towards its last crumb.
      g->crumb_travel = std::max(d, g->crumb_travel);
    }
  }
  for (int i = 0; i < g->count; ++i) {
    follow_group_member* m = g->members[i];
    object* o = object_from_handle(m->object);
    if (!o) continue;
    const float d2 = vector3_distance_squared_xz(o->position, trail_ring_at(m->trail, 0).position);
    vector3 heading;
    float speed = 0.0f;
    if (d2 >= TRAIL_STEP_SQUARED && follow_object_motion(o, &heading, &speed)) {
      // The sample's segment is the horizontal distance to the sample before it, which
      // follow_trail_point adds up to walk back along the trail.
      trail_ring_append(trail_sample{o->position, std::sqrt(d2), heading}, m->trail);
      m->trail_travel = 0.0f;
    }
  }
}

bool target_is_player_driven(object* target) {
  if (object_is_player(target)) return true;
  const vehicle* v = vehicle_from_object(target);
  return v && handle_is_player(v->driver_handle);
}

// The timer is shared by all groups, so at most one group is tested per interval, and the first
// call only arms it. Between tests in_obstacle keeps its last value.
void obstacle_test(follow_group* g, object* target) {
  follow_store& s = store();
  if (!timestamp_valid(s.obstacle_timer)) {
    timestamp_set(s.obstacle_timer, OBSTACLE_TEST_MS);
    return;
  }
  if (!timestamp_elapsed(s.obstacle_timer)) return;
  timestamp_set(s.obstacle_timer, OBSTACLE_TEST_MS);
  if (!target_is_player_driven(target)) return;
  for (int i = 1; i < g->count; ++i) {
    follow_slot& slot = g->members[i]->slot;
    slot.in_obstacle = 0;
    nav_cell* cell = nav_find_nearest_cell(slot.position, NAV_MESH_FOOT, nullptr, false, NAV_ALLOW_ALL, nullptr);
    if (cell && nav_cell_detour_at_point(cell, slot.position)) slot.in_obstacle = 1;
  }
}

// ---- the probe ----

struct probe_choice {
  object_handle member = OBJECT_HANDLE_NONE;
  int32_t group = -1;
  vector3 from, to;
  object_handle ignore_vehicle = OBJECT_HANDLE_NONE;
};

// Humans, zones and the vehicle to be ignored do not count as obstacles, so followers do not block
// one another's probes.
bool probe_filter(object* obj, void* data) {
  if (!obj) return true;
  const object_handle ignore = *static_cast<const object_handle*>(data);
  return obj->type != OBJECT_TYPE_HUMAN && obj->type != OBJECT_TYPE_ZONE && obj->handle != ignore;
}

// Chooses the member whose probe is most overdue (under the group lock) and re-arms it.
bool choose_probe(probe_choice* out) {
  follow_store& s = store();
  follow_group* best_group = nullptr;
  follow_group_member* best = nullptr;
  int32_t best_since = -1;
  for (follow_group* g = s.groups.first(); g; g = s.groups.next(g))
    for (int i = 1; i < g->count; ++i) {
      follow_group_member* m = g->members[i];
      // Only members whose timer has run out compete, and the longest overdue wins, so each gets a
      // turn even though one probe runs per update.
      if (!(m->flags & FOLLOW_MEMBER_PROBED) || !timestamp_elapsed(m->probe_timer)) continue;
      const int32_t since = timestamp_time_since(m->probe_timer);
      if (since > best_since) {
        best_since = since;
        best = m;
        best_group = g;
      }
    }
  if (!best) return false;
  // The timer is armed again before the checks below, so a member that turns out not to be an npc
  // does not win the choice on every update.
  timestamp_set(best->probe_timer, FOLLOW_PROBE_CLEAR_MS);
  object* o = object_from_handle(best->object);
  const human* h = human_of(o);
  if (!h || h->subtype != OBJECT_SUBTYPE_NPC) return false;
  const follow_slot& slot = best->slot;
  vector3 p = slot.position;
  if (best_group->kind == FOLLOW_KIND_CONVOY || best_group->kind == FOLLOW_KIND_SMOOTH_FILE) {
    if (slot.reference)
      p = slot.position +
          slot.heading * std::min(vector3_distance(slot.reference->position, slot.steer), 2.0f * slot.reference_speed);
  } else {
    p = slot.position + slot.heading * (2.0f * slot.reference_speed);
  }
  const int idx = index_in(best_group, best->object);
  // Finds the member this follower keeps its place by, as the solvers do, so that the vehicle that
  // member rides is not taken for an obstacle.
  const int ref_index =
      best_group->kind >= FOLLOW_KIND_CONVOY || best_group->kind < 0
          ? idx - 1
          : (best_group->kind == FOLLOW_KIND_SPRING ? 0 : formation_slot_parent(best_group->kind, idx));
  object* ref = ref_index >= 0 && ref_index < best_group->count
                    ? object_from_handle(best_group->members[ref_index]->object)
                    : nullptr;
  const vehicle* rv = ridden_vehicle(ref);
  out->member = best->object;
  out->group = best_group->handle;
  out->from = o->position + vector3{0.0f, PROBE_LIFT, 0.0f};
  out->to = p + vector3{0.0f, PROBE_LIFT, 0.0f};
  out->ignore_vehicle = rv ? rv->handle : OBJECT_HANDLE_NONE;
  return true;
}

// Sweeps a sphere of PROBE_RADIUS from the follower to the point, then checks that there is
// something to stand on there. Any hit in the sweep means blocked.
bool probe_blocked(const probe_choice& c) {
  physics_ray_request req;
  req.from = c.from;
  req.to = c.to;
  req.radius = PROBE_RADIUS;
  object_handle ignore = c.ignore_vehicle;
  req.filter_data = &ignore;
  req.filter_callback = probe_filter;
  req.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  if (physics_linear_cast(&req, &hits)) return true;
  const vector3 p = c.to - vector3{0.0f, PROBE_LIFT, 0.0f};
  float ground = 0.0f;
  const bool has_ground = terrain_height_at(p.x, p.z, false, &ground, nullptr);
  const bool near_cell = nav_find_nearest_cell(p, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr) != nullptr;
  // Terrain no more than one unit below, together with a nearby navigation cell, is enough.
  // Otherwise a short ray straight down has to find a surface, which accepts floors and bridges
  // above the terrain.
  if (has_ground && p.y - ground <= 1.0f && near_cell) return false;
  physics_ray_request down;
  down.from = p;
  down.to = p - vector3{0.0f, 1.0f, 0.0f};
  down.hit_mode = PHYSICS_HIT_CLOSEST;
  return !physics_ray_cast(&down, &hits);
}

// Takes the lock to choose, releases it for the physics casts and takes it again to store the
// result, so other threads do not wait on the casts.
void run_probe() {
  probe_choice c;
  {
    group_lock lock;
    store().last_probed = OBJECT_HANDLE_NONE;
    if (!choose_probe(&c)) return;
  }
  const bool blocked = probe_blocked(c);
  group_lock lock;
  store().last_probed = c.member;
  // The group or member may have gone while the lock was free, so the member is looked up again by
  // handle instead of through a kept pointer.
  follow_group_member* m = follow_group_member_of(c.group, c.member);
  if (!m) return;
  if (blocked)
    m->flags |= FOLLOW_MEMBER_BLOCKED;
  else
    m->flags &= static_cast<uint8_t>(~FOLLOW_MEMBER_BLOCKED);
  timestamp_set(m->probe_timer, blocked ? FOLLOW_PROBE_BLOCKED_MS : FOLLOW_PROBE_CLEAR_MS);
}

// One group's pass; false when the group was freed.
bool update_group(follow_group* g) {
  object* target = object_from_handle(g->target);
  if (!follow_member_valid(target)) return false;
  const int before = g->count;
  // Runs backwards so that closing the hole does not skip a member, and stops at 1 because the
  // target's record must stay in place.
  for (int i = g->count - 1; i >= 1; --i) {
    follow_group_member* m = g->members[i];
    object* o = object_from_handle(m->object);
    if (!follow_member_valid(o)) {
      free_member(m);
      for (int k = i; k < g->count - 1; ++k) g->members[k] = g->members[k + 1];
      --g->count;
      continue;
    }
    // The timer is armed again on each pass while the vehicle is stranded, so the state lasts for
    // FOLLOW_STRANDED_MS after it comes free.
    if (stranded(o)) timestamp_set(m->stranded_timer, FOLLOW_STRANDED_MS);
  }
  // Stranded followers go to the back; the target's record stays first.
  follow_group_member* order[FOLLOW_GROUP_MEMBERS_MAX];
  int n = 1;
  order[0] = g->members[0];
  // Two passes over the list keep the order within the moving members and within the stranded
  // ones.
  for (int i = 1; i < g->count; ++i)
    if (!stranded_running(g->members[i])) order[n++] = g->members[i];
  for (int i = 1; i < g->count; ++i)
    if (stranded_running(g->members[i])) order[n++] = g->members[i];
  std::copy(order, order + g->count, g->members);
  if (g->count != before) recompute_gaps(g);
  if (g->count < 2) return false;
  if (g->kind == FOLLOW_KIND_SMOOTH_FILE) reorder_smooth_file(g, target);
  if (g->kind >= 0 && g->kind <= 5)
    solve_formation(g, target);
  else if (g->kind == FOLLOW_KIND_SPRING)
    solve_spring(g, target);
  else if (g->kind == FOLLOW_KIND_CONVOY)
    solve_convoy(g, target);
  else
    solve_smooth_file(g, target);
  obstacle_test(g, target);
  update_trails(g, target);
  return true;
}

}  // namespace

// ---- helpers ----

bool follow_member_valid(object* o) {
  if (!o) return false;
  if (o->type == OBJECT_TYPE_HUMAN || o->type == OBJECT_TYPE_VEHICLE) return !o->is_dead();
  return squad_from_object(o) != nullptr;
}

// Gives the direction of movement, or below a speed of 0.01 the flattened facing, since so small a
// velocity has no steady direction. Someone in a vehicle faces the way it does. A moving object's
// heading keeps its vertical part. On failure the outputs are not written.
bool follow_object_motion(object* o, vector3* heading, float* speed) {
  if (!o) return false;
  vector3 v{0.0f, 0.0f, 0.0f};
  object* facing = o;
  if (human* h = human_of(o)) {
    human_get_body_velocity(h, &v);
    if (vehicle* rv = vehicle_from_handle(h->vehicle_handle)) facing = rv;
  } else if (vehicle* veh = vehicle_from_object(o)) {
    v = veh->linear_velocity;
  } else if (object_squad* s = squad_from_object(o)) {
    v = s->velocity;
  } else {
    return false;
  }
  *speed = vector3_length(v);
  if (*speed < 0.01f) {
    vector3 f = facing->orientation.forward;
    f.y = 0.0f;
    // An object facing straight up or down has no horizontal direction left, so a fixed axis
    // stands in for it.
    if (vector3_normalize_safe_length(f) <= 0.0f) f = vector3{0.0f, 0.0f, 1.0f};
    *heading = f;
  } else {
    *heading = v * (1.0f / *speed);
  }
  return true;
}

float follow_member_size(object* o, float size_scale) {
  if (!o) return 0.0f;
  if (vehicle* v = vehicle_from_object(o)) return vehicle_size(v, size_scale);
  if (squad_from_object(o)) return SQUAD_SIZE;
  if (human* h = human_of(o)) {
    if (vehicle* v = vehicle_from_handle(h->vehicle_handle)) return vehicle_size(v, size_scale);
    return object_is_player(o) ? PLAYER_SIZE : HUMAN_SIZE;
  }
  return HUMAN_SIZE;
}

// Finds the point two thirds of gap back along the reference's trail. It walks from the reference
// to its newest sample, then sample by sample, and at the end from the oldest one to the follower.
// It returns false when there is no trail, or when the trail is too short and no follower was
// given.
bool follow_trail_point(vector3* out_position, vector3* out_heading, object* follower, follow_group_member* reference,
                        const vector3& reference_position, const vector3& reference_heading, float gap) {
  const trail_ring& r = reference->trail;
  if (r.count <= 0) return false;
  const trail_sample& newest = trail_ring_at(r, 0);
  // Keeps the greatest distance reached since the newest sample, so the point does not slip back
  // when the reference turns round.
  const float travel = std::max(vector3_distance(reference_position, newest.position), reference->trail_travel);
  reference->trail_travel = travel;
  const float want = gap * (2.0f / 3.0f);
  int span = -1;
  float frac = 0.0f;
  if (travel > want) {
    span = 0;
    // With a gap of 9 the wanted distance is 6; if the reference has moved 8 units since its
    // newest sample, the point lies 0.75 of the way from it to that sample.
    frac = want / travel;
  } else {
    float rest = want - travel;
    for (int k = 0; k + 1 < r.count; ++k) {
      const float seg = trail_ring_at(r, k).segment;
      // The segment of sample k reaches to sample k + 1, which is span k + 1 here because span 0
      // lies between the reference and its newest sample. Segments of zero length are passed over,
      // which also avoids dividing by zero.
      if (seg >= rest && seg > 0.0f) {
        span = k + 1;
        frac = rest / seg;
        break;
      }
      rest -= seg;
    }
    if (span < 0) {
      if (!follower) return false;
      const trail_sample& oldest = trail_ring_at(r, r.count - 1);
      const float to_follower = vector3_distance(follower->position, oldest.position);
      // The trail and the stretch to the follower together are shorter than wanted, so the
      // follower is already close enough and keeps its position.
      if (rest >= to_follower) {
        *out_position = follower->position;
        *out_heading = reference_heading;
        return true;
      }
      span = r.count;
      frac = to_follower > 0.0f ? rest / to_follower : 0.0f;
    }
  }
  vector3 points[FOLLOW_TRAIL_SAMPLES + 4];
  int n = 0;
  // The first and last points only shape the ends of the curve. The reference's position is
  // therefore at parameter 1, which is why 1 is added to span below.
  points[n++] = reference_position + reference_heading;
  points[n++] = reference_position;
  for (int k = 0; k < r.count; ++k) points[n++] = trail_ring_at(r, k).position;
  const vector3 oldest = trail_ring_at(r, r.count - 1).position;
  if (follower) {
    points[n++] = follower->position;
    points[n++] = follower->position - follower->orientation.forward;
  } else {
    const vector3 before = r.count >= 2 ? trail_ring_at(r, r.count - 2).position : reference_position;
    points[n++] = oldest + (oldest - before);
  }
  catmull_rom_spline spline;
  catmull_rom_spline_init(spline, points, n);
  *out_position = catmull_rom_spline_evaluate(spline, static_cast<float>(span) + 1.0f + frac);
  if (span == 0) {
    vector3_rotate_toward(*out_heading, reference_heading, newest.heading, frac);
  } else if (span < r.count) {
    vector3_rotate_toward(*out_heading, trail_ring_at(r, span - 1).heading, trail_ring_at(r, span).heading, frac);
  } else {
    *out_heading = trail_ring_at(r, r.count - 1).heading;
  }
  return true;
}

// ---- joining and leaving ----

int32_t follow_group_join(object* follower, object* target, int kind) {
  if (!follower || !target || follower == target || kind < 0 || kind >= FOLLOW_KINDS) return -1;
  group_lock lock;
  follow_store& s = store();
  if (follow_group* g = find_group(target->handle)) {
    if (index_in(g, follower->handle) >= 1) return g->handle;
    return add_member(g, follower) ? g->handle : -1;
  }
  if (!follow_member_valid(follower) || !follow_member_valid(target)) return -1;
  follow_group* g = s.groups.take();
  if (!g) return -1;
  g->handle = next_handle(s.groups.index_of(g));
  g->size_scale = kind == 4 ? KIND4_SIZE_SCALE : SIZE_SCALE;
  g->target = target->handle;
  g->kind = kind;
  // The target must be added first, because index 0 is its place throughout. If either fails, the
  // new group is freed with whatever it already holds.
  if (!add_member(g, target) || !add_member(g, follower)) {
    free_group(g);
    return -1;
  }
  return g->handle;
}

// The target cannot leave, as index 0 is refused. A group left with only its target stays until
// the next update frees it, and a join before then uses it again.
bool follow_group_leave(int32_t handle, object_handle follower) {
  group_lock lock;
  follow_group* g = follow_group_from_handle(handle);
  if (!g) return false;
  const int i = index_in(g, follower);
  if (i < 1) return false;
  free_member(g->members[i]);
  for (int k = i; k < g->count - 1; ++k) g->members[k] = g->members[k + 1];
  --g->count;
  if (g->count >= 2) recompute_gaps(g);
  return true;
}

bool follow_group_release(int32_t handle) {
  group_lock lock;
  follow_group* g = follow_group_from_handle(handle);
  if (!g) return false;
  free_group(g);
  return true;
}

// ---- queries ----

follow_group* follow_group_from_handle(int32_t handle) {
  if (handle < 0) return nullptr;
  const int index = handle & 0xff;
  if (index >= FOLLOW_GROUPS_MAX) return nullptr;
  follow_group* g = static_cast<follow_group*>(pool_item_if_used(&store().groups, index));
  return g && g->handle == handle ? g : nullptr;
}

object* follow_group_target_of(int32_t handle) {
  const follow_group* g = follow_group_from_handle(handle);
  return g ? object_from_handle(g->target) : nullptr;
}

object_handle follow_group_target_handle(int32_t handle) {
  const follow_group* g = follow_group_from_handle(handle);
  return g ? g->target : OBJECT_HANDLE_NONE;
}

bool follow_group_has_target(int32_t handle, object_handle target) {
  const follow_group* g = follow_group_from_handle(handle);
  return g && g->target == target;
}

bool follow_group_is_formation(int32_t handle) {
  const follow_group* g = follow_group_from_handle(handle);
  return g && g->kind >= 0 && g->kind <= 5;
}

int32_t follow_group_kind(int32_t handle) {
  const follow_group* g = follow_group_from_handle(handle);
  return g ? g->kind : -1;
}

follow_group_member* follow_group_member_of(int32_t handle, object_handle member) {
  follow_group* g = follow_group_from_handle(handle);
  if (!g) return nullptr;
  const int i = index_in(g, member);
  return i >= 0 ? g->members[i] : nullptr;
}

const follow_slot* follow_group_slot_of(int32_t handle, const object* follower) {
  if (!follower) return nullptr;
  group_lock lock;
  follow_group* g = follow_group_from_handle(handle);
  if (!g) return nullptr;
  const int i = index_in(g, follower->handle);
  return i >= 1 ? &g->members[i]->slot : nullptr;
}

bool follow_group_is_follower(int32_t handle, object_handle member) {
  group_lock lock;
  const follow_group* g = follow_group_from_handle(handle);
  return g && index_in(g, member) >= 1;
}

bool follow_group_contains(const follow_group* group, object_handle member) {
  return group && index_in(group, member) >= 0;
}

int32_t follow_group_find(object_handle target) {
  group_lock lock;
  const follow_group* g = find_group(target);
  return g ? g->handle : -1;
}

int follow_group_follower_count(object_handle target) {
  group_lock lock;
  int n = 0;
  for (follow_group* g = store().groups.first(); g; g = store().groups.next(g))
    if (g->target == target) n += g->count - 1;
  return n;
}

// The target's own record counts too, so a target that has a group is a member of it.
bool follow_group_has_member(const object* follower, const object* target) {
  if (!follower || !target) return false;
  group_lock lock;
  for (follow_group* g = store().groups.first(); g; g = store().groups.next(g))
    if (g->target == target->handle && index_in(g, follower->handle) >= 0) return true;
  return false;
}

// Writes at most one handle, the first living allied npc that fits, and returns 1 or 0. With flag
// set, being more than 6 units from the asker or moving is enough; without it both are required.
// The walk starts at index 0, so the target itself can be chosen.
int follow_group_collect_members(const object* target, object_handle* out, const human* asker, uint8_t flag) {
  if (!target || !out || !asker) return 0;
  group_lock lock;
  for (follow_group* g = store().groups.first(); g; g = store().groups.next(g)) {
    if (g->target != target->handle) continue;
    for (int i = 0; i < g->count; ++i) {
      human* h = human_from_handle(g->members[i]->object);
      if (!h || h->subtype != OBJECT_SUBTYPE_NPC || h->is_dead()) continue;
      if (team_get_attitude(h->team, asker->team) != ATTITUDE_ALLIED) continue;
      const bool far = vector3_distance_squared(h->position, asker->position) > 36.0f;
      const bool moving = h->action_sub_state > 0;
      if (flag ? (far || moving) : (far && moving)) {
        out[0] = h->handle;
        return 1;
      }
    }
  }
  return 0;
}

// ---- the pass ----

void follow_groups_update() {
  const profile_zone zone("follow_groups_update");
  {
    group_lock lock;
    follow_store& s = store();
    for (follow_group* g = s.groups.first(); g;) {
      // The next group is fetched before the pass, because the current one may be freed and could
      // no longer lead to it.
      follow_group* next = s.groups.next(g);
      if (!update_group(g)) free_group(g);
      g = next;
    }
  }
  // Called after the block above has released the lock; inside it, the lock would be held through
  // the physics casts as well.
  run_probe();
}

void follow_groups_reset() {
  const profile_zone zone("follow_groups_reset");
  group_lock lock;
  follow_store& s = store();
  while (follow_group* g = s.groups.first()) free_group(g);
  while (follow_group_member* m = s.members.first()) s.members.free(m);
  // Serials start over, so a handle kept from before the reset can match a new group and has to be
  // dropped by its holder.
  s.serial = 0;
  s.obstacle_timer = timestamp{};
  s.last_probed = OBJECT_HANDLE_NONE;
}

int follow_groups_used() { return store().groups.used_count(); }
int follow_group_members_used() { return store().members.used_count(); }
object_handle follow_groups_last_probed() { return store().last_probed; }
