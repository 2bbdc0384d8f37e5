/*
 * Bends the target of a moving human around nearby objects, projectiles and navpoints. A
 * look-ahead box query, repeated on a timer, stores handles in the human's avoid state; between
 * queries each call turns those handles back into boxes and radii, merges them into contact groups
 * and sums the groups' pushes. The sum shifts the target, or, after being blocked for a while, the
 * human is sent backwards. The query's filter also has a side effect: it collects idle humans who
 * are then asked to step aside rather than walked around.
 */
#include "ai/human_avoidance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/nav_agents.h"
#include "ai/nav_services.h"
#include "ai/navigation/breach_navpoints.h"
#include "ai/navigation/nav_avoidance.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_obstacle_checks.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/planner/world_state.h"
#include "ai/squad_slots.h"
#include "app/gameflow.h"
#include "base/geometry.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_bump_aside.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/object_mover.h"
#include "physics/collision_filter.h"
#include "physics/projectile_contact.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/explosion_info.h"
#include "world/level_objects/navpoint.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

constexpr uint32_t HUMAN_NOT_AN_OBSTACLE = 0x2;  // human flags bit 1
constexpr int32_t NEUTRAL_SUB_STATE_MAX = 1;
// Each raise is half the height of its box (1.9 and 0.5), which puts the bottom of the box at the
// human's position. Raise and size have to change together.
constexpr float HUMAN_UPRIGHT_RAISE = 0.95f;
constexpr float HUMAN_LYING_RAISE = 0.25f;
constexpr vector3 HUMAN_UPRIGHT_SIZE{0.5f, 1.9f, 0.5f};
constexpr vector3 HUMAN_LYING_SIZE{3.8f, 0.5f, 3.8f};
constexpr float HUMAN_UPRIGHT_RADIUS = 0.5f;
constexpr float HUMAN_LYING_RADIUS = 1.9f;
constexpr float ITEM_RADIUS = 1.0f;
constexpr float MOVER_RADIUS_SCALE = 0.75f;
constexpr float HALF_SCALE = 0.5f;
constexpr uint32_t MOVER_QUERY_FILTER = 19;  // the overlap query's layer
// World-state bits of a goal that means the NPC is at grips with the human of its plan.
constexpr int WS_MELEE_DONE = 79;
constexpr int WS_CIVILIAN_CONFRONTED = 101;
constexpr int WS_CIVILIAN_OPPRESSED = 106;
// The radius of a kind-4 projectile's obstacle when the tweaks give none.
constexpr float PROJECTILE_KIND_4_RADIUS = 1.5f;

bool human_lies(const human* h) { return h->posture == NAV_HUMAN_LYING_POSTURE; }

bool is_npc(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_NPC; }

npc_ai_info* ai_of(human* h) {
  npc* n = is_npc(h) ? static_cast<npc*>(h) : nullptr;
  return n ? n->ai_info : nullptr;
}

// The box from the object's local box, turned and moved into the world.
void local_box_shape(object* o, obstacle_shape* out) {
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  out->size = hi - lo;
  out->centre = vector3_to_world((lo + hi) * 0.5f, o->position, o->orientation);
  out->orientation = o->orientation;
}

// The length of the box's horizontal diagonal (x and z of the turned sizes).
float horizontal_diagonal(const obstacle_shape& s) {
  // Turning the box about the vertical does not change the result: sizes of 6 by 8 give 10 at each
  // heading. A tilted box mixes its height into it.
  const vector3 d = vector3_rotated(s.size, s.orientation);
  return std::sqrt(d.x * d.x + d.z * d.z);
}

// A projectile's information is the weapon row that launched it: its kind is the row's weapon
// class (3 a charge, 4 a mine, 14 a singularity bomb), its size the radius of the row's explosion
// and its other size the explosion's knock-down radius (the radii the danger of such a projectile
// is judged by). False for a projectile without a row.
bool projectile_obstacle_info(const object* obj, int32_t* kind, float* size, float* other_size) {
  *kind = -1;
  *size = *other_size = 0.0f;
  const projectile* p = projectile_from_object(const_cast<object*>(obj));
  const weapon_info* row = p ? p->winfo : nullptr;
  if (!row) return false;
  *kind = row->weapon_class;
  // A row without an explosion still counts as information, with both sizes 0. The radius worked
  // out from it can then fall below zero, which object_obstacle_box turns away.
  if (const explosion_info* blast = row->explosion) {
    *size = blast->radius;
    *other_size = blast->knockdown_radius;
  }
  return true;
}

// A mine's obstacle radius: the tweak "Proxy_mine_radius" (the reach at which a mine goes off),
// else the default.
float mine_obstacle_radius() {
  return g_weapon_tweaks.proxy_mine_radius > 0.0f ? g_weapon_tweaks.proxy_mine_radius : PROJECTILE_KIND_4_RADIUS;
}

bool nav_obstacle_detoured(const object* o) {
  // These three types carry a nav_obstacle of their own. For others the answer is false, and they
  // are left to the pushes.
  switch (o->type) {
    case OBJECT_TYPE_HUMAN: return nav_obstacle_has_detour(static_cast<const human*>(o)->nav_obstacle);
    case OBJECT_TYPE_MOVER: return nav_obstacle_has_detour(static_cast<const object_mover*>(o)->nav_obstacle);
    case OBJECT_TYPE_VEHICLE: return nav_obstacle_has_detour(static_cast<const vehicle*>(o)->nav_obstacle);
    default: return false;
  }
}

bool route_along_navpoints(const human* h) { return (h->human_flags[0] & 0x400) != 0; }

// The NPC's goal is at grips with the human of its plan parameters.
bool grips_plan_human(human* h, const object* o) {
  npc_ai_info* info = ai_of(h);
  if (!info || info->plan_objects[0] != o->handle) return false;
  ai_world_state bits;
  ai_world_state_set(bits, WS_MELEE_DONE);
  ai_world_state_set(bits, WS_CIVILIAN_CONFRONTED);
  ai_world_state_set(bits, WS_CIVILIAN_OPPRESSED);
  return ai_current_goal_intersects(&info->planner, bits);
}

// Distance from a point to an oriented box, measured in the box's frame.
float distance_to_box(const vector3& p, const obstacle_shape& s) {
  vector3 local = p;
  vector3_to_local(local, s.centre, s.orientation);
  const vector3 half = s.size * 0.5f;
  // Within the box's extent an axis adds nothing, so a point inside has distance 0. With half
  // sizes of 1, the local point (4, 0.5, 5) gives 3, 0 and 4, a distance of 5.
  const float dx = std::max(std::fabs(local.x) - half.x, 0.0f);
  const float dy = std::max(std::fabs(local.y) - half.y, 0.0f);
  const float dz = std::max(std::fabs(local.z) - half.z, 0.0f);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A mover counts only with a body the human's layer meets, a zvk mover only while dynamic and
// small, any other mover unless it sits on the skipped layer.
bool mover_passes(object* o) {
  if (o->body == BODY_NONE) return false;
  const uint32_t info = physkit_body_get_filter_info(o->body);
  if (!collision_filter_pair_enabled(NAV_CONTACT_MOVER_FILTER, info, physkit_game_filter_get())) return false;
  if (o->subtype == OBJECT_SUBTYPE_ZVK_MOVER) {
    if (physkit_body_get_motion_type(o->body) == KIT_MOTION_FIXED) return false;
    vector3 lo, hi;
    o->get_world_bbox(&lo, &hi);
    // The diagonal is that of the world-aligned box, so the same mover can measure larger when it
    // is turned.
    return vector3_length_squared(hi - lo) <= NAV_MOVER_DIAGONAL_SQUARED_MAX;
  }
  return info != NAV_CONTACT_SKIPPED_MOVER;
}

// The outcome of one pass: pushes counts the groups with a push other than zero, while blocked is
// set by a blocking group even if its push is zero.
struct pass_result {
  vector3 sum;
  int pushes = 0;
  bool blocked = false;
};

// Builds the groups of the handles and sums their pushes (step 5 of the avoidance).
pass_result push_pass(int handle_count, const object_handle* handles, human* h, const vector3& s, const vector3& t,
                      const vector3& u, bool walls, int kind, int* contact_count, nav_avoid_contact* contacts) {
  pass_result r;
  nav_contact_group groups[NAV_CONTACT_GROUPS_MAX];
  const int n = nav_obstacle_contacts_build(handle_count, handles, groups, h, s, t);
  if (walls) nav_contact_groups_extend_to_walls(groups, n, local_player_get());
  const nav_agent agent = nav_agent_of(h);
  for (int g = 0; g < n; ++g) {
    vector3 push;
    const bool blocked = nav_contact_push(s, u, &agent, groups[g], &push);
    // Recorded before the zero-push test, so a group that blocks without pushing still starts the
    // back-off timer in steer.
    r.blocked = r.blocked || blocked;
    if (push.x == 0.0f && push.y == 0.0f && push.z == 0.0f) continue;
    r.sum += push;
    ++r.pushes;
    // Once the list is full, further pushes are still summed and just not listed.
    if (*contact_count < NAV_AVOID_CONTACTS_MAX) contacts[(*contact_count)++] = {kind, push, blocked};
  }
  return r;
}

// Steps 5 and 6 for one kind of obstacle: the corrected target, or the desired one.
vector3 steer(const pass_result& r, timestamp& backoff, const vector3& s, const vector3& u, float v,
              const nav_cell* start_cell, int contact_count, const nav_avoid_contact* contacts, const vector3& target) {
  if (r.blocked) {
    // The timer starts at the first blocked pass and is not restarted by later ones, so it
    // measures how long the human has been blocked without a break. One free pass clears it.
    if (!timestamp_valid(backoff)) timestamp_set_random(backoff, NAV_BACKOFF_MIN_MS, NAV_BACKOFF_MAX_MS);
  } else {
    backoff = timestamp{};
  }
  // Still blocked when the time is up: the target becomes the point one unit behind the start,
  // against the wanted direction.
  if (timestamp_elapsed(backoff)) return s - u;
  if (r.pushes == 0) return target;
  // p is an offset from the start, and its forward part is as long as the speed, not the distance
  // to the goal. At speed 3 along z, a push of (1, 0, 0) gives (1, 0, 3).
  vector3 p = r.sum + u * v;
  // A lone object (kind 1) may turn the human sideways but not back. For u = (0, 0, 1), p = (1, 0,
  // -2) loses its backward part and becomes (1, 0, 0).
  if (contact_count == 1 && contacts[0].kind == 1 && vector3_dot(u, p) < 0.0f) p -= u * vector3_dot(u, p);
  if (start_cell && contact_count > 0) {
    nav_wall_edge edges[NAV_BORDER_EDGES_MAX];
    const int count = nav_collect_border_edges(s, const_cast<nav_cell*>(start_cell), NAV_BORDER_REFLECT_RADIUS, edges);
    for (int i = 0; i < count; ++i) {
      const vector3 m{edges[i].normal_x, 0.0f, edges[i].normal_z};
      const float d = vector3_dot(p, m);
      // An offset that runs against an edge's normal is mirrored off the edge. With normal (1, 0,
      // 0), p = (-0.5, 0, 2) has d = -0.5 and becomes (0.5, 0, 2).
      if (d < 0.0f) p -= m * (2.0f * d);
    }
  }
  return s + p;
}

// An idler the look-ahead query lets through, kept to be asked aside once close ahead.
void note_bump_aside(human* h, const human* other) {
  human_avoid_state& st = h->avoid;
  // The filter can meet the same idler more than once, and a second entry would mean asking twice.
  // When the list is full, further idlers are dropped.
  for (int i = 0; i < st.bump_aside_count; ++i)
    if (st.bump_aside[i] == other->handle) return;
  if (st.bump_aside_count < HUMAN_BUMP_ASIDE_MAX) st.bump_aside[st.bump_aside_count++] = other->handle;
}

// Each moving frame: the idlers let through are asked aside once the human is about to walk into
// them (an idler already asked no longer passes the test and is not asked again).
void ask_bump_aside(human* h, const vector3& u) {
  const human_avoid_state& st = h->avoid;
  for (int i = 0; i < st.bump_aside_count; ++i) {
    human* other = human_from_handle(st.bump_aside[i]);
    // The handle is resolved again because the idler may be gone since the query. Reach is tested
    // before asking, so a distant idler stays on the list for a later frame.
    if (!other || !human_bump_aside_in_reach(h, u, other) || !human_bump_aside_ask(h, u, other)) continue;
    // The idler's planner makes way for the asker while the request runs.
    if (npc_ai_info* info = ai_of(other)) {
      timestamp_set(info->duty.move_away_timer, HUMAN_MOVE_REQUEST_MS);
      info->duty.move_away_asker = h->handle;
    }
  }
}

}  // namespace

// False means that the object is no obstacle at all, and nav_obstacle_contacts_build then leaves
// it out.
bool object_obstacle_box(object* obj, obstacle_shape* out) {
  if (!obj || !out) return false;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: {
      const bool lying = human_lies(static_cast<human*>(obj));
      out->centre = obj->position;
      out->centre.y += lying ? HUMAN_LYING_RAISE : HUMAN_UPRIGHT_RAISE;
      out->size = lying ? HUMAN_LYING_SIZE : HUMAN_UPRIGHT_SIZE;
      out->orientation = obj->orientation;
      return true;
    }
    case OBJECT_TYPE_ITEM: {
      if (obj->subtype != ITEM_SUBTYPE_PROJECTILE || obj->body == BODY_NONE) return false;
      const float r = item_obstacle_radius(obj);
      // Written as a negated comparison so that a radius that is not a number is refused along
      // with zero and negative ones.
      if (!(r > 0.0f)) return false;
      // A projectile is treated as a cube along the world axes whose side grows with its danger
      // radius, whatever the size or heading of the projectile itself.
      const float side = r * NAV_PROJECTILE_CUBE;
      out->size = {side, side, side};
      out->centre = obj->position;
      matrix33_identity(out->orientation);
      return true;
    }
    case OBJECT_TYPE_MOVER:
    case OBJECT_TYPE_VEHICLE:
    case OBJECT_TYPE_DEBRIS: local_box_shape(obj, out); return true;
    case OBJECT_TYPE_NAVPOINT: {
      vector3 lo, hi;
      obj->get_local_bbox(&lo, &hi);
      out->size = hi - lo;
      // Unlike local_box_shape, the centre is the navpoint's position itself; an off-centre local
      // box does not shift it.
      out->centre = obj->position;
      out->orientation = obj->orientation;
      return true;
    }
    default: return false;
  }
}

float object_obstacle_radius(object* obj, const obstacle_shape& shape) {
  if (!obj) return 0.0f;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: return human_lies(static_cast<human*>(obj)) ? HUMAN_LYING_RADIUS : HUMAN_UPRIGHT_RADIUS;
    case OBJECT_TYPE_ITEM: {
      int32_t kind;
      float size, other;
      // The fixed ITEM_RADIUS is the fallback for items without a weapon row.
      if (obj->subtype == ITEM_SUBTYPE_PROJECTILE && projectile_obstacle_info(obj, &kind, &size, &other))
        return item_obstacle_radius_of(kind, size, other);
      return ITEM_RADIUS;
    }
    case OBJECT_TYPE_MOVER: {
      const bool building =
          obj->subtype == OBJECT_SUBTYPE_ZVK_MOVER && static_cast<object_mover*>(obj)->building_type == 0;
      // Half the diagonal is the circle that just holds the box; the other movers get half as much
      // again. A diagonal of 10 gives 5 or 7.5.
      return horizontal_diagonal(shape) * (building ? HALF_SCALE : MOVER_RADIUS_SCALE);
    }
    case OBJECT_TYPE_VEHICLE:
    case OBJECT_TYPE_DEBRIS: return horizontal_diagonal(shape) * HALF_SCALE;
    case OBJECT_TYPE_NAVPOINT: {
      const navpoint* n = navpoint_from_object(obj);
      return n ? n->outer_radius : 0.0f;
    }
    default: return 0.0f;
  }
}

float item_obstacle_radius_of(int32_t kind, float size, float other_size) {
  // A charge with a blast radius of 5 gives 4, and a singularity bomb with a knock-down radius of
  // 6 gives 4. A mine ignores both sizes. Small inputs can give zero or less, so callers have to
  // test the result.
  switch (kind) {
    case 3: return size - 1.0f;
    case 4: return mine_obstacle_radius();
    case 14: return other_size - 2.0f;
    default: return 0.0f;
  }
}

float item_obstacle_radius(object* item) {
  int32_t kind;
  float size, other;
  if (!projectile_obstacle_info(item, &kind, &size, &other)) return 0.0f;
  return item_obstacle_radius_of(kind, size, other);
}

bool avoid_object_filter(object* obj, int32_t, void* user) {
  human* h = static_cast<human*>(user);
  // True keeps the object as an obstacle. The human itself would always be found by a box that
  // starts at its own position.
  if (!obj || obj == h) return false;
  // An object the human escorts is let through.
  if (h && human_escort_lists_object(obj, h)) return false;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN: {
      human* other = static_cast<human*>(obj);
      if (other->human_flags[0] & HUMAN_NOT_AN_OBSTACLE) return false;
      // The dead are walked over, except by a neutral human in a low action sub-state, who goes
      // around them.
      if (object_is_null_or_dead(obj) && !(h && human_is_neutral(h) && h->action_sub_state <= NEUTRAL_SUB_STATE_MAX))
        return false;
      // Someone in a vehicle is left out; the vehicle is found as an obstacle in its own right.
      if (human_get_vehicle(other)) return false;
      // The idler is noted and reported as no obstacle, so the route leads straight on and
      // ask_bump_aside clears the way.
      if (h && human_can_bump_aside(h, other)) {
        note_bump_aside(h, other);
        return false;
      }
      return true;
    }
    case OBJECT_TYPE_MOVER:
      return mover_qualifies_for_navigation(static_cast<object_mover*>(obj)) && !nav_obstacle_is_exempt(obj, -1);
    case OBJECT_TYPE_VEHICLE:
    case OBJECT_TYPE_DEBRIS: return true;
    // Items end up here too. Projectiles reach the list through npc_obstacles_add_projectiles
    // instead, and navpoints through a query of their own.
    default: return false;
  }
}

bool projectile_kind_is_obstacle(int32_t kind, bool attached, int parent_type) {
  if (kind == 4 || kind == 14) return true;
  if (kind != 3 || !attached) return false;
  // A charge stuck to a human or a vehicle travels with it and is not an obstacle. A parent type
  // of -1, for no parent object, passes.
  return parent_type != OBJECT_TYPE_HUMAN && parent_type != OBJECT_TYPE_VEHICLE;
}

void npc_obstacles_add_projectiles(human* h) {
  npc_ai_info* info = h ? ai_of(h) : nullptr;
  human_avoid_state* st = h ? &h->avoid : nullptr;
  // Projectiles are appended behind the query's results and share their capacity, so a full list
  // leaves no room for them.
  if (!info || st->obstacle_count >= HUMAN_OBSTACLES_MAX) return;
  object_handle excluded = OBJECT_HANDLE_NONE;
  const ai_action_row* flee = ai_action_row_at(ai_action_row_find("flee_action"));
  const ai_plan_entry* step = info->planner.plan;
  // While the first plan step is the flee action, the object in plan_objects[0] is left out of the
  // obstacles. The step is recognised by comparing display names.
  if (flee && step && step->action && std::strcmp(step->action->display_name, flee->display_name) == 0)
    excluded = info->plan_objects[0];
  ai_awareness_query q;
  q.kind = AI_AW_PROJECTILE;
  ai_awareness_entry* found[NAV_AVOID_PROJECTILE_FACTS];
  const int count =
      ai_awareness_query_all(&info->awareness, &q, 1, found, NAV_AVOID_PROJECTILE_FACTS, OBJECT_HANDLE_NONE);
  for (int i = 0; i < count && st->obstacle_count < HUMAN_OBSTACLES_MAX; ++i) {
    if (found[i]->handle == excluded) continue;
    projectile* p = projectile_from_handle(found[i]->handle);
    int32_t kind;
    float size, other;
    // A fact can outlast its projectile, so both the object and its weapon row have to be there
    // before the handle is listed.
    if (!p || !projectile_obstacle_info(p, &kind, &size, &other)) continue;
    const object* parent = object_from_handle(p->parent_handle);
    if (!projectile_kind_is_obstacle(kind, object_is_attached(p), parent ? parent->type : -1)) continue;
    st->obstacles[st->obstacle_count++] = p->handle;
  }
}

// True means that the object is ignored for this call. The tests depend on the current start and
// target, so an object skipped now can count again a frame later without a new query.
bool nav_contact_skip_test(object* obj, human* h, const vector3& target, const vector3& start,
                           const obstacle_shape& shape) {
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
      if (is_npc(h)) {
        if (grips_plan_human(h, obj)) return true;
        // An obstacle with a detour is already dealt with by the route, and pushing as well would
        // correct for it twice. A human routed along navpoints does not get that exemption.
        if (!route_along_navpoints(h) && nav_obstacle_detoured(obj)) return true;
      }
      break;
    case OBJECT_TYPE_ITEM:
    case OBJECT_TYPE_DEBRIS: break;
    case OBJECT_TYPE_MOVER:
    case OBJECT_TYPE_VEHICLE:
      if (!route_along_navpoints(h) && nav_obstacle_detoured(obj)) return true;
      break;
    case OBJECT_TYPE_NAVPOINT: {
      const vector3 d = obj->position - start;
      vector3 e = target - obj->position;
      const float length = vector3_length(e);
      if (length > 0.0f) e *= 1.0f / length;
      const navpoint* n = navpoint_from_object(obj);
      // Skips a navpoint that lies past the target while the start is outside its radius. Start 0,
      // navpoint 10 and target 6 give d = 10 and e = -1, a negative product, so a navpoint of
      // radius 3 is skipped.
      if (vector3_dot(e, d) < 0.0f && n && n->outer_radius < vector3_length(d)) return true;
      break;
    }
    default: return true;
  }
  // An obstacle at the target itself would push the human away from where it has to go, for
  // example from a vehicle it walks up to. Humans are not exempted by this test.
  if (obj->type != OBJECT_TYPE_HUMAN && distance_to_box(target, shape) <= NAV_CONTACT_TARGET_NEAR) return true;
  // A negative product means that the object lies beyond the target: start 0, target 5 and object
  // 8 give 5 times -3. It is skipped unless it is close enough to the target to matter on arrival.
  return vector3_dot(target - start, target - obj->position) < 0.0f &&
         vector3_distance_squared(target, obj->position) > NAV_CONTACT_AT_TARGET_SQUARED;
}

int nav_obstacle_contacts_build(int handle_count, const object_handle* handles, nav_contact_group* groups, human* h,
                                const vector3& start, const vector3& target) {
  int count = 0;
  for (int i = 0; i < handle_count && count < NAV_CONTACT_GROUPS_MAX; ++i) {
    if (handles[i] == OBJECT_HANDLE_NONE) continue;
    object* o = object_from_handle(handles[i]);
    // Handles are kept between queries, so an object may have been removed meanwhile and is then
    // passed over.
    if (!o) continue;
    if (o->type == OBJECT_TYPE_MOVER && !mover_passes(o)) continue;
    obstacle_shape shape;
    if (!object_obstacle_box(o, &shape) || nav_contact_skip_test(o, h, target, start, shape)) continue;
    // A slot is taken only after the object has passed all the tests, so skipped handles do not
    // use up the group limit.
    nav_contact_group& g = groups[count++];
    g.count = 1;
    g.items[0] = {o, shape, object_obstacle_radius(o, shape)};
  }
  nav_agent agent;
  // Each object starts as a group of its own; the merge joins groups with regard to the human's
  // agent, and its return value is the count that callers must use.
  return nav_contact_groups_merge(groups, count, nav_agent_fill(h, &agent));
}

void nav_frame_update() {
  // Obstacles and detour groups are left alone in multiplayer, while the walls around the local
  // player are refreshed in both modes.
  if (!game_is_multiplayer()) {
    nav_obstacles_update();
    nav_detour_groups_update();
  }
  if (const object* player = local_player_get()) nav_player_walls_update(player->position);
}

vector3 human_avoid_obstacles(human* h, const vector3& desired, bool start_on_mesh, int* contact_count,
                              nav_avoid_contact* contacts) {
  int local_count = 0;
  nav_avoid_contact local[NAV_AVOID_CONTACTS_MAX];
  // Callers may pass null for either output. A contacts array needs room for
  // NAV_AVOID_CONTACTS_MAX entries, and the count is reset before the first early return.
  int& count = contact_count ? *contact_count : local_count;
  nav_avoid_contact* out = contacts ? contacts : local;
  count = 0;
  if (!h) return desired;
  human_avoid_state& st = h->avoid;
  vector3 s = h->position;
  const nav_cell* start_cell = nullptr;
  if (!route_along_navpoints(h) && start_on_mesh) {
    vector3 moved = s;
    nav_cell* hint = nav_cell_from_handle(nav_handle_from_path_cell(h->path.current_cell));
    // The path's current cell is the better hint; the cell found by the previous call stands in
    // when there is none.
    if (!hint) hint = nav_cell_from_handle(st.start_cell);
    nav_cell* c = nav_find_cell_from_hint(s, &moved, hint, NAV_MESH_FOOT, nullptr, false, false, NAV_ALLOW_ALL);
    st.start_cell = c ? nav_cell_to_handle(c) : NAV_HANDLE_NONE;
    // Without a cell the human's own position stays the start and start_cell stays null, which
    // also turns off the reflection at mesh borders in steer.
    if (c) {
      s = moved;
      start_cell = c;
    }
  }
  const vector3 d = desired - s;
  const float length = vector3_length(d);
  // The larger of the two speeds is used so that a human just setting off, with a current speed
  // still at 0, is steered as well.
  const float v = std::max(h->current_speed, h->desired_speed);
  if (!(length > 0.0f) || !(v > 0.0f)) return desired;
  const vector3 u = d * (1.0f / length);
  // The overlap query runs only when the timer is unset or has elapsed. In between, the stored
  // handles are used with the objects' present positions.
  if (!timestamp_valid(st.requery_timer) || timestamp_elapsed(st.requery_timer)) {
    vector3 forward{u.x, 0.0f, u.z};
    // A wanted direction straight up or down has no horizontal part, so a fixed forward keeps the
    // frame valid.
    if (vector3_length_squared(forward) > 0.0f)
      vector3_normalize(forward);
    else
      forward = {0.0f, 0.0f, 1.0f};
    matrix33 frame;
    frame.up = {0.0f, 1.0f, 0.0f};
    frame.forward = forward;
    frame.right = vector3_cross(frame.up, frame.forward);
    // The box is centred halfway to the target and as long as the way there. Its floor is at the
    // centre's height, since its lower y bound is 0.
    const vector3 centre = s + u * (length * 0.5f);
    // Has to be emptied before the query, because the query's filter fills this list while it
    // runs.
    st.bump_aside_count = 0;
    st.obstacle_count = physics_query_obb(
        {-NAV_AVOID_HALF_WIDTH, 0.0f, -length * 0.5f}, {NAV_AVOID_HALF_WIDTH, NAV_AVOID_HEIGHT, length * 0.5f}, frame,
        centre, st.obstacles, HUMAN_OBSTACLES_MAX, collision_filter_make(MOVER_QUERY_FILTER, 0),
        [](object* o, uint32_t, void* user) { return avoid_object_filter(o, 0, user); }, h);
    if (is_npc(h)) npc_obstacles_add_projectiles(h);
    // The interval depends on speed and a random factor, which keeps humans who started together
    // from all querying in the same frame.
    timestamp_set(st.requery_timer,
                  nav_avoid_requery_ms(v, random_float_range(NAV_REQUERY_SPREAD_MIN, NAV_REQUERY_SPREAD_MAX)));
    // Cleared even when the human is not routed along navpoints, so that handles from an earlier
    // route do not linger.
    st.navpoint_count = 0;
    if (route_along_navpoints(h))
      st.navpoint_count =
          navpoints_in_box(centre, {NAV_AVOID_HALF_WIDTH, NAV_AVOID_NAVPOINT_HALF_HEIGHT, length * 0.5f},
                           {-NAV_AVOID_HALF_WIDTH, -NAV_AVOID_NAVPOINT_HALF_HEIGHT, -length * 0.5f}, frame,
                           st.navpoints, HUMAN_OBSTACLES_MAX, avoid_navpoint_filter, nullptr);
  }
  // Runs on each moving call and not just after a query, since an idler noted earlier may come
  // within reach only now.
  ask_bump_aside(h, u);
  vector3 target = desired;
  if (st.obstacle_count > 0) {
    const pass_result r = push_pass(st.obstacle_count, st.obstacles, h, s, desired, u, true, 1, &count, out);
    target = steer(r, st.object_backoff_timer, s, u, v, start_cell, count, out, target);
  }
  if (st.navpoint_count > 0) {
    const int before = count;
    const pass_result r = push_pass(st.navpoint_count, st.navpoints, h, s, desired, u, false, 2, &count, out);
    // Only this pass's own contacts are handed over, hence the offset by before. Without a
    // navpoint push the target of the object pass is kept; with one, the new target is worked out
    // from the start again and replaces it.
    target = steer(r, st.navpoint_backoff_timer, s, u, v, start_cell, count - before, out + before, target);
  }
  return target;
}

vector3 nav_human_steer(human* h, const vector3& goal, bool) {
  // The last parameter is not used. The start is always looked up on the mesh, and the contacts
  // are not reported.
  return human_avoid_obstacles(h, goal, true, nullptr, nullptr);
}
