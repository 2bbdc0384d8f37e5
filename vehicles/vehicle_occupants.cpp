/*
 * Answers who sits where in a vehicle, decides whether someone may board it, throws riders out and
 * manages the turrets on its mounts. Riders are known in two ways, the driver by driver_handle and
 * everyone in an occupant slot by interaction.occupants, and the queries differ in which they
 * consult and whether people still climbing in count. Turrets are separate objects held in
 * attachments, from vehicle_create_turrets until they are destroyed or their operators ejected.
 * Handles are resolved anew at each use, so a person or turret that is gone shows up as null.
 */
#include "vehicles/vehicle_occupants.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/npc_update.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/turret.h"
#include "weapons/turret_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// The mission and squad layers' lock on boarding by the player (bit 50 of `veh_flags`).
constexpr uint64_t VEH_F_BOARDING_LOCKED = 1ull << 50;
// The seat role of a gunner's seat the local player may hold without the driver counting as his.
constexpr int SEAT_ROLE_GUNNER = 3;
constexpr float SPEEDOMETER_MPH = 0.44704f;  // metres per second in one mile per hour
// Orders kinds of a squad that leave its driver's seat to the player.
constexpr int ORDERS_NONE = 0, ORDERS_FOLLOW = 7, ORDERS_RIDE = 8;
constexpr float TURRET_HALF_TURN = 3.1415927f;

int g_turret_warnings = 0;

bool rider_is_player(const human* h) { return h && h->subtype == OBJECT_SUBTYPE_PLAYER; }
human* occupants_local_player() { return human_from_handle(local_player_handle()); }
// The time is valid once the driver has begun to leave. From then on seat 0 counts as empty in
// vehicle_get_occupant, while vehicle_get_driver still returns him.
bool driver_leaving(const vehicle* v) { return timestamp_valid(v->driver_left_time); }
const vehicle_mount_info* mount_of(const vehicle_attachment& a) {
  // The pointer leads into the row's mounts array, where vehicle_create_turrets took it from, so
  // the row must stay in place while the attachment exists.
  return static_cast<const vehicle_mount_info*>(a.mount);
}

bool turret_armed(turret* t) {
  if (!t || t->is_dead() || t->is_being_destroyed()) return false;
  return turret_is_usable(t, false);
}

// The human of an occupant slot, null for a free one.
human* slot_human(const vehicle_occupant& o) { return human_from_handle(o.human); }

}  // namespace

// ---- occupants ----

human* vehicle_get_driver(const vehicle* v) { return v ? human_from_handle(v->driver_handle) : nullptr; }

// A human answers for himself and a vehicle through its driver, unless he is leaving; other
// objects have nobody.
human* object_get_responsible_human(object* obj) {
  if (!obj) return nullptr;
  if (obj->type == OBJECT_TYPE_HUMAN) return human_from_handle(obj->handle);
  if (obj->type == OBJECT_TYPE_VEHICLE) return vehicle_get_occupant(vehicle_from_object(obj), 0);
  return nullptr;
}

human* vehicle_get_occupant(const vehicle* v, int seat) {
  if (!v || seat < 0) return nullptr;
  // The driver is found through driver_handle and not through the slots, so a person still
  // climbing into the driver's seat is not returned here.
  if (seat == 0) return driver_leaving(v) ? nullptr : vehicle_get_driver(v);
  for (const vehicle_occupant& o : v->interaction.occupants) {
    human* h = slot_human(o);
    if (h && h->vehicle_seat_key == seat) return h;
  }
  return nullptr;
}

human* vehicle_get_driver_by_handle(object_handle handle) {
  return vehicle_get_occupant(vehicle_from_handle(handle), 0);
}

// To visit all riders, pass the seat after the last one found. A negative start is raised to 0,
// and seats without a rider are passed over.
human* vehicle_get_next_occupant(const vehicle* v, int first_seat) {
  const int count = vehicle_get_seat_count(v);
  for (int seat = std::max(first_seat, 0); v && seat < count; ++seat)
    if (human* h = vehicle_get_occupant(v, seat)) return h;
  return nullptr;
}

human* vehicle_find_occupant_by_seat_key(const vehicle* v, int seat) {
  for (int i = 0; v && i < VEHICLE_OCCUPANTS_MAX; ++i) {
    const vehicle_occupant& o = v->interaction.occupants[i];
    human* h = slot_human(o);
    if (!h) continue;
    // Unlike vehicle_get_occupant, this also counts a person who is still entering and has claimed
    // the seat, so it tells whether the seat is spoken for.
    if ((o.role == OCCUPANT_ENTERING && o.claimed_seat == seat) || h->vehicle_seat_key == seat) return h;
  }
  return nullptr;
}

human* vehicle_get_entering_driver(const vehicle* v) {
  for (int i = 0; v && i < VEHICLE_OCCUPANTS_MAX; ++i) {
    const vehicle_occupant& o = v->interaction.occupants[i];
    if (o.role == OCCUPANT_ENTERING && o.claimed_seat == 0) return slot_human(o);
  }
  return nullptr;
}

int vehicle_get_human_seat_key(const vehicle* v, const human* h) {
  // The seat key is trusted only while the human uses this very vehicle; otherwise it could belong
  // to another one.
  return v && h && human_uses_vehicle(h, v) ? h->vehicle_seat_key : -1;
}

bool vehicle_has_player_occupant(const vehicle* v) {
  for (int i = 0; v && i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (rider_is_player(slot_human(v->interaction.occupants[i]))) return true;
  return false;
}

bool vehicle_contains_human(const vehicle* v, const human* h) { return v && h && human_is_in_vehicle(h, v); }

bool vehicle_contains_local_player(const vehicle* v) { return vehicle_contains_human(v, occupants_local_player()); }

// True for someone holding a slot in a vehicle that a player drives. vehicle_can_be_entered asks
// this first and then lets the person in whatever the vehicle's state.
bool human_rides_with_player(const human* h) {
  if (!h) return false;
  const vehicle* v = vehicle_from_handle(h->vehicle_handle);
  human* driver = vehicle_get_occupant(v, 0);
  human* player = occupants_local_player();
  // Also covers a missing vehicle: its driver is null, so the function returns before the loop
  // reads v.
  if (!rider_is_player(driver) || !player || human_in_vehicle_seat_role(player, v, SEAT_ROLE_GUNNER)) return false;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == h->handle) return true;
  return false;
}

// The driver's team counts first, then that of seat 1. Riders in other seats are not considered,
// so a vehicle holding only those gives -1.
int vehicle_occupant_team(const vehicle* v) {
  if (const human* driver = vehicle_get_occupant(v, 0)) return driver->team;
  if (const human* first = vehicle_get_occupant(v, 1)) return first->team;
  return -1;
}

// ---- attachments ----

int vehicle_find_attachment(const vehicle* v, int seat) {
  // Returns the first attachment for the seat. Further turrets of the same seat hang on that one
  // through next_chained.
  for (int i = 0; v && i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i)
    if (mount_of(v->attachments[i]) && mount_of(v->attachments[i])->seat == seat) return i;
  return -1;
}

turret* vehicle_get_turret(const vehicle* v, int seat) {
  const int index = vehicle_find_attachment(v, seat);
  return index < 0 ? nullptr : turret_from_handle(v->attachments[index].turret);
}

bool vehicle_has_armed_turret(const vehicle* v) {
  for (int i = 0; v && i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i)
    if (turret_armed(turret_from_handle(v->attachments[i].turret))) return true;
  return false;
}

void vehicle_unlock_turret_limits(vehicle* v) {
  // missing: the weapon's own limit pair of the turret rig, kept apart from the turret's; the
  // turret keeps one yaw pair and its two enable bytes.
  for (int i = 0; v && i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    turret* t = turret_from_handle(v->attachments[i].turret);
    if (!t) continue;
    // Limits of plus and minus half a turn leave the full circle open, and both limit switches are
    // turned off as well.
    t->yaw_max = TURRET_HALF_TURN;
    t->yaw_min = -TURRET_HALF_TURN;
    t->has_direction_limits = 0;
    t->has_side_limits = 0;
  }
}

// ---- boarding ----

namespace {

// Steps 7: an artillery tank boarded from farther than 1.3 m needs its driver's turret forward.
bool artillery_turret_allows(vehicle* v, human* h) {
  if (!v->info || v->info->special_vehicle_type != SPECIAL_VEHICLE_ARTILLERY_TANK) return true;
  // Somebody already inside, or a query without a person, is not held up by the turret.
  if (!h || human_is_in_vehicle(h, v)) return true;
  const float dx = h->position.x - v->position.x, dz = h->position.z - v->position.z;
  // Only the horizontal distance counts, compared squared: 1 m along x and 0.5 m along z give
  // 1.25.
  if (dx * dx + dz * dz <= VEHICLE_ARTILLERY_NEAR_SQ) return true;
  turret* t = vehicle_get_turret(v, 0);
  // The dot product of the two forward directions is the cosine of the angle between them, so
  // larger means better aligned. A tank without a turret at seat 0 passes.
  return !t || vector3_dot(t->orientation.forward, v->orientation.forward) >= VEHICLE_ARTILLERY_TURRET_COS;
}

// Step 12: the occupants already on their way in or out.
bool occupants_allow_player(vehicle* v, human* player) {
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  int seen = 0;
  // Slots can have gaps, so the loop counts the used ones and stops once it has seen as many as
  // the vehicle reports.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX && seen < v->interaction.occupant_count; ++i) {
    const vehicle_occupant& o = v->interaction.occupants[i];
    if (o.human == OBJECT_HANDLE_NONE) continue;
    ++seen;
    human* h = slot_human(o);
    // Only people moving along an entry or exit path matter here; seated riders have no path
    // position and do not block the player.
    if (!h || o.path_pos == -1) continue;
    if (objects_are_unfriendly(player, h) && !hooks.ai_entry_exempt(h)) return false;
    // An NPC who is in or heading for the driver's seat gives way only under the three orders
    // kinds listed; under others the player has to stay out. The remaining seats are not tested
    // for orders.
    if ((o.seat == 0 || o.claimed_seat == 0) && !rider_is_player(h)) {
      const int orders = hooks.npc_squad_orders_kind(h);
      // missing: the character flag that lets a player take the seat; no driver carries it.
      if (orders != ORDERS_NONE && orders != ORDERS_FOLLOW && orders != ORDERS_RIDE) return false;
    }
  }
  return true;
}

// Steps 13 and 14: the player stands close enough.
bool player_close_enough(vehicle* v, human* player) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  if (!info || !(info->flags & VEHICLE_INTERACTION_PROMPT_AT_ENTRY)) {
    // missing: the test of the player's ground object (its standing object); a player standing on
    // the vehicle is measured like one beside it (its centre lies inside the grown box).
    vector3 eye;
    human_get_eye_point(player, &eye);
    // The midpoint between feet and eyes stands for the player: eyes 1.6 above the position give a
    // centre 0.8 up.
    const vector3 centre = (player->position + eye) * 0.5f;
    const vector3 local = vector3_unrotated(centre - v->position, v->orientation);
    vector3 min, max;
    v->get_local_bbox(&min, &max);
    max.y += VEHICLE_ENTRY_BOX_GROWTH;
    // Clamping gives the closest point of the box in the vehicle's own frame. With x from -1 to 1
    // and the centre at x = 1.5, the closest x is 1 and the gap 0.5, or 0.25 squared; a centre
    // inside the box gives 0.
    const vector3 nearest{std::clamp(local.x, min.x, max.x), std::clamp(local.y, min.y, max.y),
                          std::clamp(local.z, min.z, max.z)};
    return vector3_length_squared(local - nearest) <= VEHICLE_ENTRY_DISTANCE_SQ;
  }
  for (int i = 0; i < info->waypoint_count; ++i) {
    // Only nodes of the entering type are measured, so a vehicle that prompts at its entries but
    // has no such node cannot be boarded by the player.
    if ((info->waypoints[i].node_flags & VEHICLE_NODE_TYPE_MASK) != VEHICLE_NODE_ENTER) continue;
    vector3 at;
    matrix33 o;
    interaction_waypoint_transform(info, v, i, &at, &o);
    if (vector3_length_squared(player->position - at) < VEHICLE_ENTRY_NODE_DISTANCE_SQ) return true;
  }
  return false;
}

}  // namespace

// The tests run from general to player-specific, and their order decides what each shortcut skips.
// Fellow riders of a player pass at once; force or an immediate request passes after the wreck,
// removal and seat tests; NPCs, and a null human, pass after the overturned and turret tests. What
// follows applies to players alone, ending with the distance.
bool vehicle_can_be_entered(vehicle* v, human* h, bool force, bool allow_overturned,
                            const vehicle_entry_request* request) {
  if (!v) return false;
  if (human_rides_with_player(h)) return true;
  const bool overturned = vehicle_is_overturned(v->handle);
  // Vehicles that take no damage skip this block, including its overturned test. That test is
  // repeated below for them, but after the forced case, so force can still put someone into such a
  // vehicle while it lies on its roof.
  if (!(v->veh_flags & VEH_F_NO_DAMAGE) &&
      ((v->veh_flags & (VEH_F_DESTROYED | VEH_F_ON_FIRE)) || (overturned && !allow_overturned)))
    return false;
  // A walker attached to a parent object cannot be boarded, not even by force, and neither can a
  // vehicle without seats.
  if (v->is_being_destroyed() || (v->subtype == VEHICLE_SUBTYPE_WALKER && v->parent_handle != OBJECT_HANDLE_NONE) ||
      vehicle_get_seat_count(v) == 0)
    return false;
  if (force || (request && (request->flags & VEHICLE_ENTRY_IMMEDIATE))) return true;
  if (overturned && !allow_overturned) return false;
  if (!artillery_turret_allows(v, h)) return false;
  if (!rider_is_player(h)) return true;
  if ((v->veh_flags & (VEH_F_PLAYER_LOCKED | VEH_F_FROZEN | VEH_F_BOARDING_LOCKED)) || !v->model_present) return false;
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) {
    // The speedometer shows whole miles per hour (the chassis's forward speed, rounded), so a
    // parked car settling on its springs reads 0 and a player standing beside it may still get in.
    float speed = 0.0f;
    vehicle_get_forward_speed(v, &speed);
    // A drift of 0.2 m/s is 0.45 mph and rounds to 0; 0.3 m/s is 0.67 mph and counts as 1 mph, or
    // 0.447 m/s, which is too fast for a player standing still. A running player may board a car
    // that is no faster than he is.
    const float shown = std::round(std::fabs(speed) / SPEEDOMETER_MPH) * SPEEDOMETER_MPH;
    if (shown > std::max(h->current_speed, 0.0f)) return false;
  }
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) return false;
  if (!occupants_allow_player(v, h)) return false;
  return player_close_enough(v, h);
}

void vehicle_dead_riders_despawn(vehicle* v) {
  if (!v) return;
  // The children form a ring.
  object* c = v->first_child;
  for (int n = object_child_count(v); n > 0 && c; --n, c = c->next_sibling) {
    // The type and subtype are tested before the conversion to a human, since turrets and other
    // objects can be children as well.
    human* body = c->type == OBJECT_TYPE_HUMAN && c->subtype == OBJECT_SUBTYPE_NPC ? human_of(c) : nullptr;
    if (body && body->is_dead() && !(body->human_flags[1] & HUMAN_F1_BODY_CLEARABLE)) human_body_clear_after(body, 0);
  }
}

void vehicle_eject_occupants(vehicle* v, object* killer, const weapon_info* weapon) {
  if (!v) return;
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  const object_handle player = local_player_handle();
  int seen = 0;
  // The count is copied because releasing a slot may lower the live one. With three riders a
  // shrinking count would end the loop at two seen against one left, and the third would stay
  // aboard.
  const int count = v->interaction.occupant_count;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX && seen < count; ++i) {
    vehicle_occupant& o = v->interaction.occupants[i];
    if (o.human == OBJECT_HANDLE_NONE) continue;
    ++seen;
    human* h = slot_human(o);
    if (!h) continue;
    // Kept from before the damage and the release, so the comparison with the player below does
    // not depend on h still being usable.
    const object_handle handle = h->handle;
    if (!rider_is_player(h)) hooks.ai_entry_exempt_clear(h);
    // Protected characters are let out unhurt; the others take the killing damage first.
    if (human_is_protected_character(h)) {
      v->veh_flags &= ~(1ull << 6);
      vehicle_occupant_release(&v->interaction, i);
    } else {
      // missing: the ride states that let an occupant survive the vehicle's destruction; everyone
      // is hurt by the killer (a negative amount kills) and thrown out.
      human_apply_damage(h, killer, -1.0f, 2, weapon, v, false, false);
      vehicle_occupant_release(&v->interaction, i);
    }
    if (handle == player) camera_set_target_object(object_from_handle(handle));
  }
  // The driver's handle is dropped only if he is gone or killed; a driver who lived through this
  // keeps it.
  if (human_from_handle(v->driver_handle) == nullptr || human_is_killed(object_from_handle(v->driver_handle)))
    v->driver_handle = OBJECT_HANDLE_NONE;
}

namespace {

// State of one search: a negative limit_sq means no limit, and best has meaning only once found is
// set.
struct reachable_search {
  vector3 point;
  float limit_sq = -1.0f;
  float best = 0.0f;
  object_handle found = OBJECT_HANDLE_NONE;
};

bool line_clear(const vector3& from, const vector3& to, const vehicle* v) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  // The way is clear if the ray meets nothing, or if the first hit listed is the vehicle being
  // looked for.
  if (!physics_ray_cast(&request, &hits)) return true;
  return hits[0].object == v->handle;
}

}  // namespace

// Distance is measured from the point to the closest spot of the vehicle's box, not to its centre,
// so long vehicles count as near at their ends. A negative radius lifts the limit; the limit
// itself is excluded, so a radius of 0 finds nothing.
object_handle vehicle_find_nearest_reachable(const vector3& point, float radius) {
  reachable_search s;
  s.point = point;
  s.limit_sq = radius < 0.0f ? -1.0f : radius * radius;
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v) continue;
    vector3 min, max;
    v->get_local_bbox(&min, &max);
    const vector3 local = vector3_unrotated(point - v->position, v->orientation);
    const vector3 nearest{std::clamp(local.x, min.x, max.x), std::clamp(local.y, min.y, max.y),
                          std::clamp(local.z, min.z, max.z)};
    const float d = vector3_length_squared(local - nearest);
    if (d <= -0.01f || (s.limit_sq >= 0.0f && d >= s.limit_sq)) continue;
    // The ray cast comes after the distance tests, so it is spent only on a vehicle that would
    // beat the best so far. At equal distance the earlier one stays.
    if (s.found != OBJECT_HANDLE_NONE && d >= s.best) continue;
    // The ray aims a little above the vehicle's position, for a walker half its height above, so
    // that it does not end at ground level.
    const float raise = v->subtype == VEHICLE_SUBTYPE_WALKER ? (max.y - min.y) * 0.5f : 0.1f;
    if (!line_clear(point, v->position + vector3{0.0f, raise, 0.0f}, v)) continue;
    s.best = d;
    s.found = v->handle;
  }
  return s.found;
}

// ---- mounted turrets ----

namespace {

bool part_is_turret_component(const vehicle_part& p) {
  return p.def && vehicle_part_def_is(p.def, VEHICLE_PART_TURRET_COMPONENT);
}

// The turret made at the mount's prop point, as a child of the vehicle; -1 when it failed.
object_handle turret_at_mount(vehicle* v, const vehicle_mount_info& mount, int tag) {
  vector3 position;
  matrix33 orientation;
  // The turret starts in the world pose of its mount point. It is also given the tag, from which
  // vehicle_place_turrets finds the pose again later.
  v->get_tag_transform(tag, &position, &orientation, nullptr, nullptr);
  prop_block block;
  if (!mount.attachedturret || !turret_create_props_init(&block, mount.attachedturret, position, orientation, tag))
    return OBJECT_HANDLE_NONE;
  object* made = object_create(&world_main(), object_type_id("turret"), &block,
                               zone_from_handle(v->handle, &world_main()), v->handle);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

// The turret components the mount's turret plays with its turning and tilting parts stay on the
// vehicle; the others are hidden and detached.
void mark_used_components(const vehicle* v, const turret_info* info, const int* components, int count, bool* used) {
  // The array components holds part indexes, while used runs parallel to it by position in that
  // list, not by part index. Names are compared without regard to case.
  if (!info) return;
  for (int c = 0; c < count; ++c) {
    const vehicle_mesh_part* def = v->model.parts[components[c]].def;
    if (!def) continue;
    if ((info->middle_component[0] && strcasecmp(def->name, info->middle_component) == 0) ||
        (info->top_component[0] && strcasecmp(def->name, info->top_component) == 0))
      used[c] = true;
  }
}

// Appends the turret to the end of the chain of turrets that starts at `first`.
void chain_append(object_handle first, object_handle added) {
  turret* t = turret_from_handle(first);
  // The guard ends the walk if the links should form a loop, and a turret already in the chain is
  // not added twice.
  for (int guard = 0; t && guard < VEHICLE_ATTACHMENTS + 1; ++guard) {
    if (t->handle == added) return;
    if (t->next_chained == OBJECT_HANDLE_NONE) {
      t->next_chained = added;
      return;
    }
    t = turret_from_handle(t->next_chained);
  }
}

}  // namespace

// Makes a turret for each mount whose prop point and turret can be found, then hides the turret
// components that none of them uses. The model must be present, since both the mount points and
// the components come from it.
void vehicle_create_turrets(vehicle* v) {
  if (!v || !v->info || !v->model_present) return;
  int components[VEHICLE_TURRET_COMPONENTS_MAX];
  bool used[VEHICLE_TURRET_COMPONENTS_MAX] = {};
  int component_count = 0;
  for (uint32_t i = 0; i < v->model.part_count && component_count < VEHICLE_TURRET_COMPONENTS_MAX; ++i)
    if (part_is_turret_component(v->model.parts[i])) components[component_count++] = static_cast<int>(i);
  // The list starts anew and the old handles are simply forgotten, so earlier turrets have to be
  // destroyed before this runs.
  v->attachment_count = 0;
  for (int m = 0; m < v->info->mount_count && m < VEHICLE_MOUNT_MAX; ++m) {
    const vehicle_mount_info& mount = v->info->mounts[m];
    const int tag = v->find_tag(mount.proppoint);
    if (tag == -1) {
      msg_set("Warning: Can't find prop point %s for vehicle %s.\n", mount.proppoint, v->info->name);
      debug_printf("%s", thread_scratch_text());
      ++g_turret_warnings;
      continue;
    }
    const object_handle made = turret_at_mount(v, mount, tag);
    if (made == OBJECT_HANDLE_NONE || v->attachment_count >= VEHICLE_ATTACHMENTS) continue;
    turret* t = turret_from_handle(made);
    v->attachments[v->attachment_count++] = {&mount, made};
    // Turrets sharing a seat form one chain that starts at the seat's first attachment. With three
    // mounts for seat 1, the second is linked to the first, and the third is appended behind the
    // second. The bound leaves out the entry just added.
    for (int earlier = 0; earlier + 1 < v->attachment_count; ++earlier) {
      const vehicle_attachment& a = v->attachments[earlier];
      if (mount_of(a)->seat == mount.seat && a.turret != made) {
        chain_append(a.turret, made);
        break;
      }
    }
    mark_used_components(v, mount.attachedturret, components, component_count, used);
    if (t && (v->veh_flags & VEH_F_TURRETS_FLAGGED)) t->flags |= 0x2;
  }
  // The detached flag also keeps these parts out of get_bbox_with_parts. Components beyond the
  // array's limit were not collected, so they are left as they are.
  for (int c = 0; c < component_count; ++c)
    if (!used[c]) v->model.parts[components[c]].flags |= VEHICLE_PART_HIDDEN | VEHICLE_PART_DETACHED;
}

void vehicle_destroy_turrets(vehicle* v) {
  if (!v) return;
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i)
    if (object* t = object_from_handle(v->attachments[i].turret)) object_destroy(t, &world_main(), false);
  v->attachment_count = 0;
}

// Forgets the attachments without destroying the turret objects, so a later
// vehicle_destroy_turrets has nothing left to remove.
void vehicle_eject_turret_operators(vehicle* v) {
  if (!v) return;
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i)
    if (turret* t = turret_from_handle(v->attachments[i].turret)) turret_eject_operator(t);
  v->attachment_count = 0;
}

void vehicle_place_turrets(vehicle* v) {
  if (!v) return;
  for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
    turret* t = turret_from_handle(v->attachments[i].turret);
    // A turret without an attach tag has no mount point to follow and keeps its pose.
    if (!t || t->attach_tag == -1) continue;
    vector3 position;
    matrix33 orientation;
    // The pose is worked out from the vehicle's current position and orientation, so this must run
    // after the vehicle itself has been moved.
    v->get_tag_transform(t->attach_tag, &position, &orientation, nullptr, nullptr);
    t->set_transform(position, orientation, true);
  }
}

// A running total over all vehicles of mounts whose prop point was not found.
int vehicle_turret_warnings() { return g_turret_warnings; }
