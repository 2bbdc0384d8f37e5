/*
 * Keeps flat restricted and warning polygons in world x and z and tracks whether the local player
 * stands in the restricted one. Loading a block takes a polygon record, fills it from a box or
 * from point lists, derives the bounding boxes and then clears ambient pedestrians; detaching
 * gives the record back. The update pass compares the player's position with the inside flag and
 * raises a script event on a change. That flag and the shared count g_player_count move together,
 * so streaming out, detaching and disabling go through player_left_silently. Lookups by point or
 * name walk the world's list of this type through each_area.
 */
#include "world/level_objects/restricted_area.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/match_state.h"
#include "base/console.h"
#include "base/message.h"
#include "services/script_services.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_names.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_restricted_area", RESTRICTED_AREA_TYPE,
                                                RESTRICTED_AREA_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_restricted_area, RESTRICTED_AREA_CAPACITY> g_pool("object_restricted_area");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The polygon records: one per area, taken at load and given back when the area detaches.
restricted_area_polygons g_polygons[RESTRICTED_AREA_POLYGONS];
bool g_polygon_used[RESTRICTED_AREA_POLYGONS] = {};

// How many areas have RESTRICTED_AREA_PLAYER_INSIDE set. Polygons may overlap, so one player can
// count more than once.
int g_player_count = 0;

restricted_area_polygons* polygons_take() {
  for (int i = 0; i < RESTRICTED_AREA_POLYGONS; ++i)
    if (!g_polygon_used[i]) {
      g_polygon_used[i] = true;
      // A reused record still holds its last owner's counts and points, so it is emptied before it
      // is handed out.
      g_polygons[i] = restricted_area_polygons{};
      return &g_polygons[i];
    }
  return nullptr;
}

// Null or a pointer from outside the array changes nothing, so detach_all can pass the null left
// by a refused load.
void polygons_give_back(restricted_area_polygons* p) {
  if (p >= g_polygons && p < g_polygons + RESTRICTED_AREA_POLYGONS) g_polygon_used[p - g_polygons] = false;
}

vector2 flat(const vector3& p) { return {p.x, p.z}; }

bool inside_box_xz(const bbox& b, const vector3& p) {
  return p.x >= b.min.x && p.x <= b.max.x && p.z >= b.min.z && p.z <= b.max.z;
}

// Reads points[0] unconditionally, so count must be at least 1; read_polygons refuses an area
// without restricted points. A vector2's y holds world z here. The height is a fixed -50 to 50 in
// world y, whatever the object's own height, and the containment tests ignore it.
bbox box_of(const vector2* points, int count) {
  bbox b{{points[0].x, -RESTRICTED_AREA_BOX_HALF_HEIGHT, points[0].y},
         {points[0].x, RESTRICTED_AREA_BOX_HALF_HEIGHT, points[0].y}};
  for (int i = 1; i < count; ++i) {
    b.min.x = std::min(b.min.x, points[i].x);
    b.max.x = std::max(b.max.x, points[i].x);
    b.min.z = std::min(b.min.z, points[i].y);
    b.max.z = std::max(b.max.z, points[i].y);
  }
  return b;
}

// The object's local (x, z) turned and moved into world x and z.
vector2 to_world(const object* o, float x, float z) {
  const vector3 w = o->position + o->orientation.right * x + o->orientation.forward * z;
  return {w.x, w.z};
}

// Both polygons from the "bb" box: its four corners, and the same grown by the warning radius.
void polygons_from_box(const object* o, const float box[6], float radius, restricted_area_polygons* p) {
  const float min_x = box[0], min_z = box[2], max_x = box[3], max_z = box[5];
  // The corners run around the rectangle, not across it, so they form a proper polygon outline.
  // The signs in dx and dz follow the same order, which moves each corner outwards: with radius
  // 10, local corner (-5, -3) gives the warning corner (-15, -13). The growth happens before the
  // turn into world space, so it follows the object's own axes.
  const float xs[4] = {min_x, min_x, max_x, max_x}, zs[4] = {min_z, max_z, max_z, min_z};
  const float dx[4] = {-radius, -radius, radius, radius}, dz[4] = {-radius, radius, radius, -radius};
  for (int i = 0; i < 4; ++i) {
    p->restricted[i] = to_world(o, xs[i], zs[i]);
    p->warning[i] = to_world(o, xs[i] + dx[i], zs[i] + dz[i]);
  }
  p->restricted_count = p->warning_count = 4;
}

// A point list property: `count` (x, z) float pairs. A count above the record's 64 points or one
// that does not match the buffer refuses the area (the record would overflow or read past it).
bool read_points(const object* o, const prop_block* block, const prop_key& key, int32_t count, vector2* out) {
  if (count < 0 || count > RESTRICTED_AREA_POINTS) {
    msg_set("restricted area 0x%08x: \"%s\" holds %d points, at most %d fit", o->handle, key.name, count,
            RESTRICTED_AREA_POINTS);
    return false;
  }
  const uint8_t* bytes = nullptr;
  const uint16_t size = prop_block_get_buffer_view(key, block, &bytes);
  // Each point takes 8 bytes, so 3 points need exactly 24. The count was limited first, which
  // keeps the product small. A count of 0 with an empty buffer passes here, and read_polygons then
  // refuses it for the restricted polygon.
  if (static_cast<int32_t>(size) != count * 8 || (count > 0 && !bytes)) {
    msg_set("restricted area 0x%08x: \"%s\" has %u bytes for %d points", o->handle, key.name, size, count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    float xz[2];
    // Copied rather than cast, since the bytes in the block need not be aligned for floats.
    memcpy(xz, bytes + i * 8, 8);
    if (!std::isfinite(xz[0]) || !std::isfinite(xz[1])) {
      msg_set("restricted area 0x%08x: \"%s\" point %d is not finite", o->handle, key.name, i);
      return false;
    }
    out[i] = {xz[0], xz[1]};
  }
  return true;
}

// Both polygons of a block into the record, placed by the object's transform.
bool read_polygons(const object* a, const prop_block* block, restricted_area_polygons* p) {
  float box[6];
  // A readable box wins over the point lists, which are then not looked at. The lists serve only
  // when the block has no box property at all.
  if (level_object_read_finite(block, pk_bb, box, 6)) {
    float radius = RESTRICTED_AREA_WARNING_RADIUS;
    level_object_read_float(block, pk_warning_radius, &radius);
    polygons_from_box(a, box, radius, p);
  } else if (prop_block_find(block, pk_bb.hash)) {
    return false;  // a box that is there and not finite: refused, the reason in the buffer
  } else {
    int32_t restricted = 0, warning = 0;
    level_object_read_i32(block, pk_yellow_num_points, &restricted);
    level_object_read_i32(block, pk_warning_num_points, &warning);
    if (!read_points(a, block, pk_yellow_polygon, restricted, p->restricted)) return false;
    // The count is stored only after the points have been read, so it does not cover points that
    // were refused halfway.
    p->restricted_count = restricted;
    // A warning polygon of fewer than 3 points is absent.
    if (warning > 2 && !read_points(a, block, pk_warning_polygon, warning, p->warning)) return false;
    // A stored count of 2 becomes 0 and its list is not read, so the area has no warning polygon
    // and contains_warning answers false.
    p->warning_count = warning > 2 ? warning : 0;
  }
  if (p->restricted_count < 1) {
    msg_set("restricted area 0x%08x: no restricted polygon", a->handle);
    return false;
  }
  return true;
}

// Reads a block's polygons without a world (the zone-stream fuzz harness).
class placement_probe : public object {
 public:
  const char* get_class_name() override { return "restricted area check"; }
  void release() override {}
};

// Ambient pedestrians inside the warning polygon leave: their vehicle fades, or they do.
void clear_ambient_pedestrians(const object_restricted_area* a) {
  level_area_hooks& hooks = level_area_hooks_get();
  level_area_human humans[64];
  const int n = hooks.ambient_humans(humans, 64);
  for (int i = 0; i < n; ++i) {
    if (!a->contains_warning(humans[i].position)) continue;
    if (humans[i].vehicle != OBJECT_HANDLE_NONE)
      hooks.vehicle_begin_removal(humans[i].vehicle, RESTRICTED_AREA_FADE_MS);
    else
      hooks.npc_start_removal(humans[i].handle, RESTRICTED_AREA_FADE_MS);
  }
}

// Takes the player out of the area's flag and the shared count without a script event. The flag
// test makes repeated calls harmless: streaming out and then detaching lowers the count once.
void player_left_silently(object_restricted_area* a) {
  if (!(a->flags & RESTRICTED_AREA_PLAYER_INSIDE)) return;
  a->flags &= ~RESTRICTED_AREA_PLAYER_INSIDE;
  --g_player_count;
}

void update_for_player(object_restricted_area* a, const object* player) {
  if (a->flags & RESTRICTED_AREA_DISABLED) return;
  const restricted_area_polygons* p = a->polygons;
  const bool inside = p && polygon_contains_point(p->restricted_count, p->restricted, flat(player->position));
  // The conversion to bool matters: the masked flag is 4, which would not compare equal to a true
  // `inside` as a plain integer.
  const bool was = a->flags & RESTRICTED_AREA_PLAYER_INSIDE;
  // Only a crossing goes further, so standing still inside an area does not raise the enter event
  // every frame.
  if (inside == was) return;
  if (inside) {
    ++g_player_count;
    a->flags |= RESTRICTED_AREA_PLAYER_INSIDE;
  } else {
    --g_player_count;
    a->flags &= ~RESTRICTED_AREA_PLAYER_INSIDE;
  }
  const char* name = object_get_name(a);
  debug_printf("restricted area %s: the player %s (%d areas hold him)\n", name ? name : "",
               inside ? "enters" : "leaves", g_player_count);
  script_services_get().raise_event(
      inside ? SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA : SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA, a->handle,
      OBJECT_HANDLE_NONE);
}

// Calls f on the areas in list order and stops at the first for which it returns true, returning
// that area. A callback that returns false throughout visits them all and yields null. Objects
// that the cast turns down are skipped.
template <typename F>
object_restricted_area* each_area(F&& f) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[RESTRICTED_AREA_TYPE];
  for (int i = 0; i < list.count; ++i) {
    object_restricted_area* a = restricted_area_from_object(w.objects[list.items[i]]);
    if (a && f(a)) return a;
  }
  return nullptr;
}

object_restricted_area* area_named(const char* name) {
  if (!name) return nullptr;
  return each_area([&](object_restricted_area* a) {
    const char* own = object_get_name(a);
    return own && strcasecmp(own, name) == 0;
  });
}

void switch_command(bool enable) {
  const char* command = enable ? "restricted_area_enable" : "restricted_area_disable";
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: %s NAME\n%s the restricted area of that name.\n", command, enable ? "Enables" : "Disables");
    return;
  }
  object_restricted_area* a = area_named(console_arg(0));
  if (!a) {
    msg_set("%s: no restricted area \"%s\"\n", command, console_arg(0));
    return;
  }
  enable ? restricted_area_enable(a->handle) : restricted_area_disable(a->handle);
  // Disabling lowers the count at once, so the printed number already reflects it. Enabling leaves
  // the count alone until the next update pass finds the player inside.
  msg_set("%s: %s, %d areas hold the player\n", command, console_arg(0), g_player_count);
}

}  // namespace

void object_restricted_area::release() { g_pool.release(this); }

object_restricted_area* restricted_area_from_object(object* o) {
  return level_object_cast(o, g_pool, RESTRICTED_AREA_TYPE);
}
object_restricted_area* restricted_area_from_handle(object_handle handle) {
  return restricted_area_from_object(object_from_handle(handle));
}

bool object_restricted_area::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Writing stores just the disabled flag on top of the base properties and returns before the
  // load state below is touched.
  if (!read) return level_object_write_bool(block, pk_disabled, (flags & RESTRICTED_AREA_DISABLED) != 0);
  flags = 0;
  occupant_count = 0;
  polygons = polygons_take();
  if (!polygons) {
    msg_set("restricted area 0x%08x: all %d polygon records are in use", handle, RESTRICTED_AREA_POLYGONS);
    return false;
  }
  if (!read_polygons(this, block, polygons)) {
    // The pointer is cleared along with the record's return; otherwise a later detach could free a
    // record that another area has since taken.
    polygons_give_back(polygons);
    polygons = nullptr;
    return false;
  }
  restricted_bbox = box_of(polygons->restricted, polygons->restricted_count);
  warning_bbox = polygons->warning_count > 2 ? box_of(polygons->warning, polygons->warning_count) : bbox{};
  bool on = false;
  // The disabled flag has to be set before clear_ambient_pedestrians runs, because that is what
  // stops a disabled area from removing anyone.
  if (level_object_read_bool(block, pk_disabled, &on) && on) flags |= RESTRICTED_AREA_DISABLED;
  on = false;
  if (level_object_read_bool(block, pk_allow_ambient_peds, &on) && on) flags |= RESTRICTED_AREA_ALLOW_AMBIENT_PEDS;
  clear_ambient_pedestrians(this);
  return true;
}

bool object_restricted_area::stream_in_out(bool in) {
  const bool result = object::stream_in_out(in);
  // A streamed-out area must not keep holding the player in the count. The polygon record stays
  // with the area until detach_all.
  if (!in) player_left_silently(this);
  return result;
}

void object_restricted_area::detach_all() {
  polygons_give_back(polygons);
  polygons = nullptr;
  player_left_silently(this);
  object::detach_all();
}

void object_restricted_area::get_world_bbox(vector3* min, vector3* max) {
  *min = restricted_bbox.min;
  *max = restricted_bbox.max;
}

// Only the position is subtracted, so the box stays aligned to the world axes and is not turned
// into the object's frame. With the object at x 100 and a world minimum of 90, the local minimum
// is -10.
void object_restricted_area::get_local_bbox(vector3* min, vector3* max) {
  *min = restricted_bbox.min - position;
  *max = restricted_bbox.max - position;
}

bool object_restricted_area::contains_restricted(const vector3& point) const {
  // The box test is a cheap rejection before the polygon test. A null record, as after detaching,
  // also answers false.
  if ((flags & RESTRICTED_AREA_DISABLED) || !polygons || !inside_box_xz(restricted_bbox, point)) return false;
  return polygon_contains_point(polygons->restricted_count, polygons->restricted, flat(point));
}

bool object_restricted_area::contains_warning(const vector3& point) const {
  if ((flags & RESTRICTED_AREA_DISABLED) || !polygons || polygons->warning_count < 3 ||
      !inside_box_xz(warning_bbox, point))
    return false;
  return polygon_contains_point(polygons->warning_count, polygons->warning, flat(point));
}

// The restricted polygon is asked first, so a point in both polygons is reported as restricted. A
// disabled area answers outside for every point.
int object_restricted_area::classify(const vector3& point) const {
  if (contains_restricted(point)) return RESTRICTED_AREA_IN_RESTRICTED;
  return contains_warning(point) ? RESTRICTED_AREA_IN_WARNING : RESTRICTED_AREA_OUTSIDE;
}

object_restricted_area* restricted_area_find_containing(const vector3& point, bool include_warning) {
  return each_area([&](object_restricted_area* a) {
    return a->contains_restricted(point) || (include_warning && a->contains_warning(point));
  });
}

// With 20 entries a new handle is stored at index 20; with 21 the list is full and the answer 21
// is no valid index. Callers must compare the result with RESTRICTED_AREA_OCCUPANTS before using
// it as one.
int restricted_area_add_occupant(object_restricted_area* area, object_handle human) {
  for (int i = 0; i < area->occupant_count; ++i)
    if (area->occupants[i] == human) return i;
  if (area->occupant_count >= RESTRICTED_AREA_OCCUPANTS) return area->occupant_count;
  area->occupants[area->occupant_count] = human;
  return area->occupant_count++;
}

void restricted_area_remove_occupant(object_restricted_area* area, object_handle human) {
  for (int i = 0; i < area->occupant_count; ++i)
    if (area->occupants[i] == human) {
      // Removal does not keep the order, so indices handed out earlier can go stale: removing A
      // from A, B, C leaves C, B, and C moves from index 2 to 0.
      area->occupants[i] = area->occupants[--area->occupant_count];
      return;
    }
}

void restricted_areas_update_pass() {
  if (multi_match_active()) return;
  const object* player = object_from_handle(local_player_handle());
  // Without a local player the flags and the count stay as they were; no exit events are raised.
  if (!player) return;
  each_area([&](object_restricted_area* a) {
    update_for_player(a, player);
    // False keeps each_area going, so overlapping areas are all updated in the same pass.
    return false;
  });
}

int restricted_area_player_count() { return g_player_count; }
void restricted_areas_world_load() { g_player_count = 0; }

bool restricted_area_disable(object_handle area) {
  object_restricted_area* a = restricted_area_from_handle(area);
  if (!a) return false;
  // The count is lowered here because update_for_player skips disabled areas and would no longer
  // notice the player leaving.
  player_left_silently(a);
  a->flags |= RESTRICTED_AREA_DISABLED;
  return true;
}

bool restricted_area_enable(object_handle area) {
  object_restricted_area* a = restricted_area_from_handle(area);
  if (!a) return false;
  a->flags &= ~RESTRICTED_AREA_DISABLED;
  return true;
}

bool restricted_area_console_register() {
  // Looking each command up first makes a repeated call succeed without creating it twice. If the
  // enable command cannot be created, the disable command is not attempted.
  const bool enable =
      console_find("restricted_area_enable") ||
      console_command_create("restricted_area_enable", "restricted_area_enable NAME", 0, [] { switch_command(true); });
  return enable && (console_find("restricted_area_disable") ||
                    console_command_create("restricted_area_disable", "restricted_area_disable NAME", 0,
                                           [] { switch_command(false); }));
}

// Runs the same read_polygons as a real load, but into a scratch record, so no pool record is
// taken. A valid box gives 8, four corners for each polygon; lists of 5 restricted and 2 warning
// points give 5.
int restricted_area_block_check(const prop_block* block) {
  static placement_probe probe;
  static restricted_area_polygons scratch;
  if (!read_polygons(&probe, block, &scratch)) return 0;
  return scratch.restricted_count + scratch.warning_count;
}

int restricted_area_polygons_used() {
  int n = 0;
  for (bool used : g_polygon_used) n += used;
  return n;
}

bool restricted_area_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_restricted_area, RESTRICTED_AREA_CAPACITY>::BYTES);
}
