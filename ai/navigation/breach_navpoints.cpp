/*
 * Turns one destroyed volume into navpoints, with breach_navpoints_update() as the driver. It
 * measures the opening, lets breaches already there settle the matter, picks an attach point in
 * the nearby graph and runs its rejection tests before anything new is built.
 * breach_navpoint_create() then ties the breach to the graph on the near side, and
 * connect_breach() looks for the far side: the mesh first, then the graph beyond a wall or below a
 * floor. The order matters, since connect_breach() reads the breach's first link to tell which
 * side is already connected.
 */
#include "ai/navigation/breach_navpoints.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_repair_queue_state.h"
#include "base/message.h"
#include "destruction/destroyed_volumes.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "world/level_objects/navpoint.h"
#include "world/prop_block.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

constexpr int GRAPH_KIND_LO = 10;
constexpr int GRAPH_KIND_HI = 14;
constexpr float EYE_RISE = 0.95f;
// Limits with SQUARED in their name are compared with squared distances: 4.0 here means 2 units,
// and 6.25 below means 2.5.
constexpr float COVERED_SQUARED = 4.0f;
constexpr float KEEP_SQUARED_XZ = 4.0f;
constexpr float WIDE = 1.5f;
constexpr float BESIDE = 1.5f;
constexpr float MESH_REACH_SQUARED = 6.25f;
constexpr float DROP_REACH_SQUARED = 4.0f;
constexpr float NEAREST_HALF = 6.0f;
constexpr float NEAREST_HALF_HEIGHT = 4.0f;
constexpr int MOVERS_MAX = 16;
constexpr int CLEANUP_LINKS_MAX = 16;

struct graph_candidates {
  navpoint* nearest = nullptr;
  navpoint* second = nullptr;
};

bool graph_kind(const navpoint* n) {
  return n && n->navpoint_type >= GRAPH_KIND_LO && n->navpoint_type <= GRAPH_KIND_HI;
}

bool breach_kind(const navpoint* n) {
  return n && (n->navpoint_type == NAVPOINT_BREACH_WALL || n->navpoint_type == NAVPOINT_BREACH_FLOOR);
}

bool has_link_of_kind(const navpoint* n, uint8_t kind) {
  for (int i = 0; i < n->link_count; ++i)
    if (n->links[i] && n->links[i]->navpoint_type == kind) return true;
  return false;
}

// The nearest and second nearest graph navpoints about the point.
graph_candidates graph_nearest(const vector3& point) {
  matrix33 identity;
  matrix33_identity(identity);
  const vector3 half{NEAREST_HALF, NEAREST_HALF_HEIGHT, NEAREST_HALF};
  object_handle found[NAV_REPAIR_NAVPOINTS_MAX];
  // The box is axis-aligned and reaches 6 units sideways and 4 up and down, so a graph point on a
  // distant storey is not considered.
  const int count =
      navpoints_in_box(point, half, vector3{} - half, identity, found, NAV_REPAIR_NAVPOINTS_MAX, nullptr, nullptr);
  graph_candidates c;
  float best = 3.4e38f, second = 3.4e38f;
  for (int i = 0; i < count; ++i) {
    navpoint* n = navpoint_from_handle(found[i]);
    if (!graph_kind(n) || n->is_being_destroyed()) continue;
    const float d = vector3_distance_squared(point, n->position);
    // A new best pushes the old one into second place. Squared distances 9, 4, 6 in that order end
    // with 4 as nearest and 6 as second.
    if (d < best) {
      c.second = c.nearest;
      second = best;
      c.nearest = n;
      best = d;
    } else if (d < second) {
      c.second = n;
      second = d;
    }
  }
  return c;
}

// Both ends are raised by EYE_RISE, so low rubble or a sill under that height does not block the
// line. A cast that reports nothing counts as clear.
bool ray_clear(const vector3& a, const vector3& b) {
  physics_ray_request r;
  r.from = a + vector3{0.0f, EYE_RISE, 0.0f};
  r.to = b + vector3{0.0f, EYE_RISE, 0.0f};
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  physics_hit_list hits;
  return !physics_ray_cast(&r, &hits) || hits.count() == 0;
}

// Whether a blocking building mover lies within the radius of the point.
bool blocking_mover_near(const vector3& centre, float radius) {
  object_handle found[MOVERS_MAX];
  const int count = object_query_sphere(centre, radius, SPATIAL_DYNAMIC, 2, 1, found, MOVERS_MAX, nullptr, nullptr);
  for (int i = 0; i < count; ++i)
    if (mover_blocks_breach(object_from_handle(found[i]))) return true;
  return false;
}

navpoint* make_navpoint(const vector3& at, uint8_t kind, uint16_t network) {
  prop_block block;
  if (!navpoint_creation_block(&block, at, kind, 0.5f)) return nullptr;
  navpoint* n = navpoint_from_object(navpoint_object_create(OBJECT_HANDLE_NONE, &block));
  if (!n) {
    debug_printf("*** Warning: no breach navpoint (kind %d): %s ***\n", kind, thread_scratch_text());
    return nullptr;
  }
  navpoint_mark_made_in_play(n);
  n->network_id = network;
  return n;
}

void destroy_navpoint(navpoint* n) {
  if (n && !n->is_being_destroyed()) object_destroy(n, &world_main(), false);
}

// Takes the last link each time and relies on navpoint_unlink() to shrink link_count, which is
// what ends the loop.
void unlink_all(navpoint* n) {
  while (n->link_count > 0) navpoint_unlink(n, n->links[n->link_count - 1]);
}

// A new navpoint of the kind on the link a-b at the point: a and b are unlinked and each linked
// to it.
navpoint* split_link(navpoint* a, navpoint* b, const vector3& at, uint8_t kind) {
  // Made before the old link is cut, so a failed creation leaves a and b joined as they were.
  navpoint* mid = make_navpoint(at, kind, a->network_id);
  if (!mid) return nullptr;
  navpoint_unlink(a, b);
  navpoint_link(a, mid, true);
  navpoint_link(mid, b, true);
  return mid;
}

// The point is moved into the volume's own frame first, so the bounds test also holds for a
// rotated volume.
bool inside_volume(const destroyed_volume& v, const vector3& world_point) {
  vector3 p = world_point;
  vector3_to_local(p, v.position, v.orientation);
  return p.x >= v.local_min.x && p.x <= v.local_max.x && p.y >= v.local_min.y && p.y <= v.local_max.y &&
         p.z >= v.local_min.z && p.z <= v.local_max.z;
}

// Step 4: breach navpoints already about the opening. True when the opening is taken care of.
bool existing_breaches(const destroyed_volume& v, const vector3& c) {
  object_handle found[NAV_REPAIR_NAVPOINTS_MAX];
  const int count = navpoints_in_box(v.position, v.local_max, v.local_min, v.orientation, found,
                                     NAV_REPAIR_NAVPOINTS_MAX, breach_navpoint_filter, nullptr);
  bool kept = false, covered = false;
  for (int i = 0; i < count; ++i) {
    navpoint* n = navpoint_from_handle(found[i]);
    if (!breach_kind(n) || n->is_being_destroyed()) continue;
    // A breach outside the volume is left untouched, but one within 2 units of the opening's
    // centre still counts as covering it.
    if (!inside_volume(v, n->position)) {
      covered = covered || vector3_distance_squared(n->position, c) < COVERED_SQUARED;
      continue;
    }
    // Once one breach is kept, further ones inside the volume are duplicates. They go together
    // with their approach, transition and landing neighbours, which served only to connect them.
    if (kept) {
      // Going down from the last link keeps the indexes still to visit valid if destroying a
      // neighbour shortens the list.
      for (int j = n->link_count - 1; j >= 0; --j) {
        navpoint* m = n->links[j];
        if (m && (m->navpoint_type == NAVPOINT_BREACH_APPROACH || m->navpoint_type == NAVPOINT_TRANSITION ||
                  m->navpoint_type == NAVPOINT_BREACH_LANDING))
          destroy_navpoint(m);
      }
      destroy_navpoint(n);
      continue;
    }
    // Height is ignored here: a breach inside the volume is kept when it lies at most 2 units away
    // horizontally, and passed over otherwise.
    if (vector3_distance_squared_xz(n->position, c) > KEEP_SQUARED_XZ) continue;
    kept = true;
    if (n->navpoint_type == NAVPOINT_BREACH_FLOOR) {
      // A kept floor breach may have lost its way down or never had one, so the landing is tried
      // again.
      if (!has_link_of_kind(n, NAVPOINT_BREACH_LANDING)) breach_navpoint_connect_down(n);
      continue;
    }
    // Finds the first link that is not a transition or landing and lifts the breach to its height
    // if that is less than 2.5 above. A breach at 0.2 linked to a point at 0.6 rises to 0.6; one
    // linked to a lower point stays put.
    for (int j = 0; j < n->link_count; ++j) {
      const navpoint* m = n->links[j];
      if (!m || m->navpoint_type == NAVPOINT_TRANSITION || m->navpoint_type == NAVPOINT_TRANSITION_JUMP ||
          m->navpoint_type == NAVPOINT_TRANSITION_LEAP_OVER || m->navpoint_type == NAVPOINT_BREACH_LANDING)
        continue;
      const float rise = m->position.y - n->position.y;
      if (rise > 0.0f && rise < BREACH_DROP_HEIGHT) n->position.y = m->position.y;
      break;
    }
  }
  return kept || covered;
}

// Step 6: whether p is usable as the attach point; `stop` when the opening is to be left alone.
bool attach_point_usable(navpoint* p, const vector3& c, bool* stop) {
  if (!p) return false;
  if (object* parent = object_from_handle(p->parent_handle)) {
    // Type 2, subtype 1 is what breach_navpoint_connect_down() also demands of the object under a
    // hole. A point belonging to such a parent is usable only if the opening lies within the
    // parent's bounds, which keeps a neighbouring building's graph out.
    if (parent->type == 2 && parent->subtype == 1) {
      vector3 min, max;
      parent->get_world_bbox(&min, &max);
      if (c.x < min.x || c.x > max.x || c.y < min.y || c.y > max.y || c.z < min.z || c.z > max.z) return false;
    }
  }
  // Two transitions linked only to each other are the shape stand_alone_pair() makes. Within 2
  // units such a pair already serves the opening, so the work stops; farther off, its point is no
  // graph to attach to.
  if (p->navpoint_type == NAVPOINT_TRANSITION && p->link_count == 1 && p->links[0] &&
      p->links[0]->navpoint_type == NAVPOINT_TRANSITION) {
    if (vector3_distance_squared(c, p->position) >= COVERED_SQUARED) return false;
    *stop = true;
  }
  return true;
}

// Step 13: two transition navpoints on the mesh either side of a wall opening away from any graph.
bool stand_alone_pair(const vector3& c, const vector3& normal) {
  vector3 ground;
  nav_cell* cell = nullptr;
  float distance = 0.0f;
  bool inside = false;
  const vector3 low = c + vector3{0.0f, 0.25f, 0.0f};
  if (!nav_find_nearest_mesh_point(c, 1.0f, NAV_MESH_FOOT, &ground, &cell, &distance, &inside) || !cell) return false;
  // The opening's bottom may be at most 0.5 above the mesh, as with openings attached to a graph.
  if (c.y - ground.y > BREACH_SILL_ABOVE_MAX) return false;
  if (!nav_find_nearest_cell(low, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_CROSSABLE, nullptr)) return false;
  if (blocking_mover_near(low, 0.9f)) return false;
  vector3 ends[2];
  // Looks 2 units out on either side of the wall. If one side has no mesh within reach, there is
  // no passage and nothing is made.
  for (int side = 0; side < 2; ++side) {
    const vector3 out = normal * (side == 0 ? 1.0f : -1.0f);
    nav_cell* end_cell = nullptr;
    if (!nav_find_nearest_mesh_point(c + out * 2.0f, 2.0f, NAV_MESH_FOOT, &ends[side], &end_cell, &distance, &inside))
      return false;
    // Pushes the end a little farther from the wall.
    ends[side] += out * 0.15f;
  }
  // Tested before either navpoint is made, so a blocked passage costs nothing.
  if (!ray_clear(ends[0], ends[1])) return false;
  const uint16_t network = navpoint_new_network_id();
  navpoint* a = make_navpoint(ends[0], NAVPOINT_TRANSITION, network);
  navpoint* b = a ? make_navpoint(ends[1], NAVPOINT_TRANSITION, network) : nullptr;
  if (!b) return false;
  navpoint_link(a, b, true);
  return true;
}

// A transition navpoint (a jump for a drop) on the mesh 1 beyond m, linked to the breach d.
bool mesh_connection(navpoint* d, vector3 m, nav_cell* cell, bool drop) {
  vector3 out = m - d->position;
  out.y = 0.0f;
  vector3_normalize_safe(out);
  // The extra unit carries the point away from the opening, and the clamp then pulls it back if
  // that step left the cell's mesh.
  m += out;
  if (cell) nav_clamp_point_to_mesh(cell, &m);
  // A jump point is raised by 1 and skips the sight test, since the line from a high opening down
  // to the mesh may well be cut by the wall below it.
  if (drop) m.y += 1.0f;
  if (!drop && !ray_clear(d->position, m)) return false;
  navpoint* e = make_navpoint(m, drop ? NAVPOINT_TRANSITION_JUMP : NAVPOINT_TRANSITION, d->network_id);
  return e && navpoint_link(e, d, true);
}

// Step 12: the mesh connection of a new breach navpoint d, or the graph beyond it.
void connect_breach(navpoint* d, const vector3& c, vector3 normal, bool wall) {
  float terrain = 0.0f;
  terrain_height_at(c.x, c.z, false, &terrain, nullptr);
  const float h = c.y - terrain;
  // With the opening 2 above the terrain the connection is level, at 3 it is a drop, and from 5.5
  // up no mesh connection is tried.
  const bool drop = h > BREACH_DROP_HEIGHT && h < BREACH_NO_CONNECTION_HEIGHT;
  const bool allowed = h < BREACH_NO_CONNECTION_HEIGHT;
  vector3 m;
  nav_cell* cell = nullptr;
  bool found = false;
  if (wall) {
    // links[0] is the link breach_navpoint_create() made into the graph. If the normal points
    // towards it, it is turned round, so the searches below look through the opening to the other
    // side.
    if (d->link_count > 0 && d->links[0] && vector3_dot(normal, d->links[0]->position - d->position) > 0.0f)
      normal = normal * -1.0f;
    float distance = 0.0f;
    bool inside = false;
    found =
        nav_find_nearest_mesh_point(d->position + normal * 2.0f, 2.0f, NAV_MESH_FOOT, &m, &cell, &distance, &inside);
  } else {
    found = nav_find_nearest_border_point(d->position, NAV_MESH_FOOT, &m, &cell);
  }
  // The mesh searches may return a point some way off; beyond 2.5 units horizontally it is ignored
  // and the graph is tried.
  if (allowed && found && vector3_distance_squared_xz(m, d->position) <= MESH_REACH_SQUARED) {
    // A floor hole low over the mesh needs nothing more; a high one drops to the graph below.
    if (!wall && !drop) return;
    // Only walls reach this with a chance of success. A drop must also land within 2 units of the
    // opening and clear of blocking movers, tested 1 above the landing point.
    const bool ok = wall && (!drop || (vector3_distance_squared_xz(m, d->position) <= DROP_REACH_SQUARED &&
                                       !blocking_mover_near(m + vector3{0.0f, 1.0f, 0.0f}, 0.5f)));
    if (ok && mesh_connection(d, m, cell, drop)) return;
  }
  if (wall) {
    // Also reached when the mesh connection failed, so a wall breach gets a second chance through
    // the graph beyond.
    breach_navpoint_connect_wall(d, normal);
    return;
  }
  breach_navpoint_connect_down(d);
  // Links that ran across the hole go; navpoints left without links go with them.
  const float reach = d->outer_radius + 1.0f;
  navpoint* lonely[NAV_REPAIR_NAVPOINTS_MAX];
  int lonely_count = 0;
  object_handle found_near[NAV_REPAIR_NAVPOINTS_MAX];
  const int count = navpoints_in_sphere(d->position, 25.0f, found_near, NAV_REPAIR_NAVPOINTS_MAX, nullptr, nullptr);
  int removed = 0;
  // Compares the links of navpoints within 25 units with the hole and cuts those passing closer
  // than reach. At most 16 are cut for one hole, and links to the breach itself are spared.
  for (int i = 0; i < count && removed < CLEANUP_LINKS_MAX; ++i) {
    navpoint* a = navpoint_from_handle(found_near[i]);
    if (!a || a == d) continue;
    if (vector3_distance(a->position, d->position) < reach && lonely_count < NAV_REPAIR_NAVPOINTS_MAX)
      lonely[lonely_count++] = a;
    for (int j = a->link_count - 1; j >= 0 && removed < CLEANUP_LINKS_MAX; --j) {
      navpoint* b = a->links[j];
      if (!b || b == d) continue;
      if (vector3_distance(nav_segment_closest_point(a->position, b->position, d->position), d->position) >= reach)
        continue;
      navpoint_unlink(a, b);
      ++removed;
      // Candidates only: the last loop destroys those that still have no links once the cutting is
      // done.
      if (b->link_count == 0 && lonely_count < NAV_REPAIR_NAVPOINTS_MAX) lonely[lonely_count++] = b;
      if (a->link_count == 0 && lonely_count < NAV_REPAIR_NAVPOINTS_MAX) lonely[lonely_count++] = a;
    }
  }
  for (int i = 0; i < lonely_count; ++i)
    if (lonely[i]->link_count == 0) destroy_navpoint(lonely[i]);
}

}  // namespace

// Lets the box queries share breach_kind() with the code above; the other two arguments are
// unused.
bool breach_navpoint_filter(object* candidate, int32_t, void*) { return breach_kind(navpoint_from_object(candidate)); }

// Links take precedence over the disc when the point lies outside it: the nearest spot on a usable
// link wins, even if the disc's edge is closer. The disc answers when the point is inside it or no
// link is usable. With an outer radius of 0.5, no links and a point 3 away, the distance is 2.5.
vector3 navpoint_closest_point(const vector3& point, navpoint* n, float* out_distance, navpoint** out_other) {
  *out_other = nullptr;
  // Negative inside the disc, and returned as such, so callers testing an upper limit accept it.
  const float d = vector3_distance(point, n->position) - n->outer_radius;
  if (n->link_count > 0 && d >= 0.0f) {
    float best = 3.4e38f;
    vector3 nearest = n->position;
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = n->links[i];
      if (!m) continue;
      if (breach_kind(m)) {
        const bool lone = m->link_count == 1;
        const bool to_mesh = m->link_count == 2 && (has_link_of_kind(m, NAVPOINT_TRANSITION) ||
                                                    has_link_of_kind(m, NAVPOINT_LADDER_TRANSITION));
        // A link to a breach with no other link, or with just one more that leads to a transition,
        // is only a way out of the building. Skipping it keeps new openings from attaching to that
        // spur.
        if (lone || to_mesh) continue;
      }
      const vector3 c = nav_segment_closest_point(n->position, m->position, point);
      const float distance = vector3_distance(point, c);
      if (distance < best) {
        best = distance;
        nearest = c;
        *out_other = m;
      }
    }
    if (*out_other) {
      *out_distance = best;
      return nearest;
    }
  }
  vector3 toward = point - n->position;
  vector3_normalize_safe(toward);
  *out_distance = d;
  return n->position + toward * n->outer_radius;
}

navpoint* breach_navpoint_create(const vector3& at, const vector3& nearest, navpoint* p, navpoint* other, bool wall) {
  navpoint* d = make_navpoint(at, wall ? NAVPOINT_BREACH_WALL : NAVPOINT_BREACH_FLOOR, p->network_id);
  if (!d) return nullptr;
  // A nearest point on an end's disc links to that end.
  if (other && vector3_distance(nearest, other->position) <= other->outer_radius) p = other;
  if (!other || p == other || vector3_distance(nearest, p->position) <= p->outer_radius) {
    navpoint_link(d, p, true);
    return d;
  }
  navpoint* approach = make_navpoint(nearest, NAVPOINT_BREACH_APPROACH, p->network_id);
  if (!approach) {
    navpoint_link(d, p, true);
    return d;
  }
  // The direct link between p and other stays, unlike in split_link(), so existing routes through
  // it are unchanged.
  navpoint_link(approach, p, true);
  navpoint_link(approach, other, true);
  navpoint_link(d, approach, true);
  return d;
}

// Casts from 1 above the breach to 6 below it and uses the first hit. A floor 1.5 below is refused
// as too shallow, while one 3 below gets the landing.
bool breach_navpoint_connect_down(navpoint* breach) {
  physics_ray_request r;
  r.from = breach->position + vector3{0.0f, 1.0f, 0.0f};
  r.to = breach->position - vector3{0.0f, 6.0f, 0.0f};
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits) || hits.count() == 0) return false;
  const physics_ray_hit& hit = hits[0];
  const object* below = object_from_handle(hit.object);
  const float depth = breach->position.y - hit.position.y;
  if (!below || below->type != 2 || below->subtype != 1 || depth <= 2.0f || depth > 25.0f) return false;
  const graph_candidates c = graph_nearest(hit.position);
  if (!c.nearest) return false;
  float distance = 0.0f;
  navpoint* other = nullptr;
  const vector3 q = navpoint_closest_point(hit.position, c.nearest, &distance, &other);
  navpoint* landing = nullptr;
  if (other) {
    // When the nearest spot is on a link, the landing goes into that link, so the lower graph
    // stays connected through it.
    landing = split_link(c.nearest, other, q, NAVPOINT_BREACH_LANDING);
  } else if ((landing = make_navpoint(hit.position, NAVPOINT_BREACH_LANDING, c.nearest->network_id))) {
    navpoint_link(landing, c.nearest, true);
  }
  if (!landing) return false;
  // Replaces the lower graph's id given at creation: the landing belongs to the breach's network.
  landing->network_id = breach->network_id;
  navpoint_link(landing, breach, true);
  return true;
}

// The normal must already point away from the side the breach is attached to; connect_breach()
// sees to that. Failure strips the breach of its links, the one into the building included.
bool breach_navpoint_connect_wall(navpoint* breach, const vector3& normal) {
  const vector3 beyond = breach->position + normal * BESIDE;
  const graph_candidates c = graph_nearest(beyond);
  navpoint* n = c.nearest;
  // A point already linked to the breach would lead back to the same side, and between two stairs
  // points no connection is made.
  bool usable = n && !navpoint_linked(n, breach) &&
                !(n->navpoint_type == NAVPOINT_STAIRS && c.second && c.second->navpoint_type == NAVPOINT_STAIRS);
  if (usable) {
    vector3 toward = n->position - breach->position;
    toward.y = 0.0f;
    vector3_normalize_safe(toward);
    // The graph must lie roughly straight ahead. A point 2 beyond and 3 sideways gives about 0.55
    // and passes; 1 beyond and 5 sideways gives about 0.20 and fails.
    usable = vector3_dot(toward, normal) >= BREACH_COS_MIN;
  }
  if (!usable) {
    unlink_all(breach);
    return false;
  }
  float distance = 0.0f;
  navpoint* other = nullptr;
  const vector3 q = navpoint_closest_point(beyond, n, &distance, &other);
  navpoint* step = other ? split_link(n, other, q, NAVPOINT_PATH) : make_navpoint(beyond, NAVPOINT_PATH, n->network_id);
  if (!step) {
    unlink_all(breach);
    return false;
  }
  if (!other) navpoint_link(step, n, true);
  navpoint_link(step, breach, true);
  return true;
}

void breach_navpoints_update(nav_repair_entry* entry, const destroyed_volume& v) {
  // Set before the tests, so an opening rejected by a return below is still marked as handled.
  entry->flags |= NAV_REPAIR_PROCESSED;
  const vector3 e = v.local_max - v.local_min;
  // Sizes along the volume's own axes. An opening 2 by 0.3 by 2 is flat and counts as a floor; 1.8
  // wide, 1.5 high and 0.2 deep counts as a wall.
  const bool wall = e.y > e.z || e.x < e.y || e.y > 2.0f;
  if (!wall && (e.x < WIDE || e.z < WIDE)) return;
  vector3 c = vector3_to_world((v.local_min + v.local_max) * 0.5f, v.position, v.orientation);
  // For a wall the reference point drops from the centre to the sill, which the height tests below
  // compare with the graph.
  if (wall) c.y = v.position.y + v.local_min.y;
  if (existing_breaches(v, c)) return;
  float terrain = 0.0f;
  if (!terrain_height_at(c.x, c.z, false, &terrain, nullptr)) return;
  graph_candidates g = graph_nearest(c);
  bool stop = false;
  navpoint* p = attach_point_usable(g.nearest, c, &stop) ? g.nearest : nullptr;
  if (stop) return;
  if (p && p->navpoint_type == NAVPOINT_STAIRS && g.second && g.second->navpoint_type == NAVPOINT_STAIRS) return;
  // Placed after existing_breaches(), so a volume with this flag can still refresh old breaches
  // but never gets new navpoints.
  if (entry->flags & NAV_REPAIR_FREE_VOLUME) return;
  object_handle near_breach[1];
  const vector3 half{0.5f, 0.95f, 0.5f};
  if (navpoints_in_box(c, half, vector3{} - half, v.orientation, near_breach, 1, breach_navpoint_filter, nullptr) > 0)
    return;
  // The thinner horizontal side is taken as the direction through the wall. Its sign is arbitrary,
  // which is why later steps use an absolute value or flip it.
  vector3 normal = e.x <= e.z ? v.orientation.right : v.orientation.forward;
  normal.y = 0.0f;
  vector3_normalize_safe(normal);
  if (!p) {
    // Without a graph to attach to, only walls get navpoints; a floor hole is left alone.
    if (wall && stand_alone_pair(c, normal)) entry->flags |= NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE;
    return;
  }
  if (wall) {
    const float below = p->position.y - c.y;
    // Lifts the sill to a graph point less than 2.5 above it. With the sill at 0.4 and the point
    // at 1.0 it becomes 1.0, and an opening whose top is at 1.1 then fails the 0.2 headroom test.
    if (below > 0.0f && below < BREACH_DROP_HEIGHT) c.y = p->position.y;
    const float top = v.position.y + v.local_max.y;
    if (top - p->position.y < 0.2f || p->position.y - c.y > e.y || c.y - p->position.y > BREACH_SILL_ABOVE_MAX) return;
  }
  // Floor holes are probed mainly below: a sphere of 3.25 centred 2.35 down spans from 0.9 above
  // the opening to 5.6 under it.
  const vector3 probe = wall ? c + vector3{0.0f, 0.15f, 0.0f} : c - vector3{0.0f, 2.35f, 0.0f};
  if (blocking_mover_near(probe, wall ? 0.75f : 3.25f)) return;
  float distance = 0.0f;
  navpoint* other = nullptr;
  const vector3 q = navpoint_closest_point(c, p, &distance, &other);
  if (distance > BREACH_GRAPH_REACH) return;
  if (wall) {
    vector3 toward = q - c;
    toward.y = 0.0f;
    vector3_normalize_safe(toward);
    // The graph may be on either side of the wall, hence the absolute value; what is refused is a
    // path running nearly along the wall.
    if (std::fabs(vector3_dot(toward, normal)) < BREACH_COS_MIN) return;
  } else if (c.y - terrain < BREACH_DROP_HEIGHT) {
    return;
  }
  if (!ray_clear(c, q)) return;
  navpoint* d = breach_navpoint_create(c, q, p, other, wall);
  if (!d) return;
  // Set as soon as the breach exists, whatever connect_breach() then manages on the far side.
  entry->flags |= NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE;
  connect_breach(d, c, normal, wall);
}
