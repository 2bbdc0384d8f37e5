/*
 * Builds and runs the physical rig of a turret: a base, a middle that yaws on it and a top that
 * pitches on the middle, joined by two motorized hinges. Each part has a body of its own or
 * borrows one from the vehicle, and that difference decides its mass, its transform and who
 * releases it. turret_rig_create needs a rig from turret_rig_alloc, and turret_rig_free returns it
 * after turret_rig_release or turret_rig_destroy. Aim reaches the hinges as angles through
 * turret_rig_apply_angles or as rates through turret_rig_drive, and turret_rig_select_motors
 * chooses which one acts. The rest answers tag and box queries from the bodies and ties the mount
 * to the ground or the vehicle.
 */
#include "weapons/turret_rig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/random.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "render/assets/mesh_libraries.h"
#include "render/resources/mesh.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/turret.h"
#include "weapons/turret_table.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/property_helpers.h"
#include "world/world.h"

namespace {

// Indexed by part: base, middle, top. The same names are looked up on item meshes and on vehicle
// parts, with numbered variants as the second try.
const char* const PART_TAGS[TURRET_RIG_PARTS] = {"turret_swivel", "turret_body", "turret_head"};
// Where a secondary weapon may hang, by the part that would carry it.
const char* const SECONDARY_TAGS[TURRET_RIG_PARTS] = {"turret_swivel_2", "turret_body_2", "mg_effect"};
constexpr float DEFAULT_HALF_BOX = 0.25f;
constexpr float INERTIA_MIN = 5.0f;
constexpr float INERTIA_MAX = 20000.0f;
constexpr float INERTIA_SCALE = 5.0f;
constexpr float YAW_STRENGTH_FREE = 10.0f;
constexpr float YAW_STRENGTH_VEHICLE = 4.0f;
constexpr float PITCH_STRENGTH_FREE = 3.0f;
constexpr float PITCH_STRENGTH_VEHICLE = 2.0f;
constexpr float PITCH_FRICTION_DIRECTIONAL = 1.0f;
constexpr float HINGE_FRICTION = 1.5f;
constexpr int32_t GROUND_CONSTRAINT_KIND = 2;
constexpr float DEBRIS_BASE_LIFT = 0.05f;
constexpr float DEBRIS_PUSH_SHARE = 0.25f;
constexpr float DEBRIS_CONE_MIN_UP = 0.5f;
// Floor for the frame time that apply_motor divides by, so a paused or tiny frame can't give an
// infinite speed.
constexpr float MIN_FRAME = 0.001f;
// cos 5 and cos 30 degrees.
constexpr float STABLE_UP_DOT = 0.9961947f;
constexpr float SNAP_UP_DOT = 0.8660254f;
// Squared distances, compared with a squared length: 0.04 is 0.2 m and 1.0 is 1 m.
constexpr float STABLE_DISTANCE_SQ = 0.04f;
constexpr float SNAP_DISTANCE_SQ = 1.0f;

void reset_rig_record(void* record) { *static_cast<turret_rig*>(record) = turret_rig{}; }
locked_pool_of<turret_rig, TURRET_RIG_POOL_SIZE> g_rig_pool("object pool", reset_rig_record);

// The item row of a free part: base and middle items; the top has none.
const item_info* part_item(const turret_info* row, int part) {
  if (part == 0) return row->base_item;
  if (part == 1) return row->middle_item;
  return nullptr;
}

float part_row_mass(const turret_info* row, int part) {
  return part == 0 ? row->base_mass : part == 1 ? row->middle_mass : row->top_mass;
}

// The base has no component and gives an empty string; callers test the first character, so a
// row's component names must not be null.
const char* part_component(const turret_info* row, int part) {
  if (part == 1) return row->middle_component;
  if (part == 2) return row->top_component;
  return "";
}

matrix43 make_transform(const vector3& position, const matrix33& orientation) {
  matrix43 m;
  matrix43_set(m, position, orientation);
  return m;
}

// Without a loaded mesh the box is a cube 0.5 m on a side around the origin, so a body can still
// be made.
void mesh_box(const static_mesh* mesh, vector3* min, vector3* max) {
  if (mesh && mesh->block.mesh) {
    rl_mesh_get_submesh_bbox(mesh->block.mesh, 0, min, max);
    return;
  }
  *min = vector3{-DEFAULT_HALF_BOX, -DEFAULT_HALF_BOX, -DEFAULT_HALF_BOX};
  *max = vector3{DEFAULT_HALF_BOX, DEFAULT_HALF_BOX, DEFAULT_HALF_BOX};
}

// Inertia of the box for unit mass, scaled by 5 x the mass, each diagonal element in 5..20,000.
matrix33 part_inertia(const vector3& min, const vector3& max, float mass, float scale) {
  vector3 centre;
  matrix33 inertia;
  box_inertia_diagonal(&centre, &inertia, min, max, 1.0f);
  // The bounds keep very light parts from spinning wildly and very heavy ones movable by the
  // motors. With scale 5 and mass 100 a unit value of 0.02 becomes 10 and stays; with mass 10 it
  // becomes 1 and is raised to 5.
  inertia.right.x = std::clamp(inertia.right.x * scale * mass, INERTIA_MIN, INERTIA_MAX);
  inertia.up.y = std::clamp(inertia.up.y * scale * mass, INERTIA_MIN, INERTIA_MAX);
  inertia.forward.z = std::clamp(inertia.forward.z * scale * mass, INERTIA_MIN, INERTIA_MAX);
  return inertia;
}

const static_mesh* find_mesh(const turret* t, const char* name) {
  return name ? static_mesh_find(name, t->container) : nullptr;
}

// The part's body at the transform, from its item's mesh (or the weapon's model for a top part
// without one, for its box only); its own tag must be on an item's mesh.
bool create_part_body(turret_rig* rig, turret* t, int index, const vector3& position, const matrix33& orientation) {
  // Fills the rig's part record in place; on false the part may be half filled, and
  // turret_rig_create cleans up through turret_rig_release.
  turret_rig_part& part = rig->parts[index];
  const item_info* item = part_item(t->info, index);
  const static_mesh* mesh = nullptr;
  if (item) {
    mesh = find_mesh(t, item->static_mesh_name);
    if (!mesh) {
      msg_set("turret %s: the mesh of part %d (%s) is not loaded", t->info->name, index, item->name);
      return false;
    }
    part.tag = static_mesh_tag_find(PART_TAGS[index], &mesh->tag_list);
    // The plain name comes first; the numbered variants are tried only when it is absent, and
    // tag_number remembers the state of that search.
    if (part.tag < 0)
      part.tag = turret_find_numbered_tag(PART_TAGS[index], &part.tag_number, [mesh](const char* name) {
        return static_mesh_tag_find(name, &mesh->tag_list);
      });
    if (part.tag < 0) {
      msg_set("turret %s: part %d has no tag \"%s\"", t->info->name, index, PART_TAGS[index]);
      return false;
    }
    // Only a part with an item keeps its mesh. For the top it stays null, which later makes its
    // transform the body's own, leaves it out of the part boxes and gives it no debris piece.
    part.mesh = mesh;
  } else if (index == 2 && t->info->primary_weapon) {
    mesh = find_mesh(t, t->info->primary_weapon->item ? t->info->primary_weapon->item->static_mesh_name : nullptr);
  }
  mesh_box(mesh, &part.box_min, &part.box_max);
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.filter_info = rig->filter_info;
  ci.position = position;
  ci.orientation = orientation;
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  // The box need not be centred on the part's origin: heights from 0 to 0.6 give a size of 0.6
  // with an offset of 0.3. The centre of mass uses the same offset.
  ci.box_size = part.box_max - part.box_min;
  ci.box_offset = (part.box_max + part.box_min) * 0.5f;
  ci.flags |= PHYSKIT_BODY_OFFSET_BOX | PHYSKIT_BODY_EXPLICIT_MASS;
  // The mass already has its minimum applied, and the inertia is computed from that same value so
  // the two stay in proportion.
  ci.mass = turret_rig_part_mass(t->info, index, (t->flags & TURRET_F_ON_VEHICLE) != 0, false);
  ci.inertia = part_inertia(part.box_min, part.box_max, ci.mass, INERTIA_SCALE);
  ci.center_of_mass = ci.box_offset;
  ci.friction = item ? item->friction : 0.2f;
  ci.restitution = item ? item->restitution : 0.2f;
  ci.linear_damping = item ? item->linear_damping : 0.01f;
  ci.angular_damping = item ? item->angular_damping : 0.2f;
  ci.owner = t;
  part.body = physkit_rigid_body_create(ci);
  if (part.body == BODY_NONE) return false;
  // The base made here stands still and anchors the yaw hinge; a turret on a vehicle never makes
  // this body, since build skips part 0 for it.
  if (index == 0) physkit_body_set_motion_type(part.body, KIT_MOTION_FIXED);
  return true;
}

// ---- vehicle parts ----
int vehicle_part_tag(object* vehicle, int part, const char* name, int32_t* counter) {
  // Returns the tag on that vehicle part, a numbered variant if the plain name is missing, or a
  // negative value for neither.
  const int tag = weapons_vehicle_services_get().find_part_tag(vehicle, part, name);
  if (tag >= 0) return tag;
  return turret_find_numbered_tag(name, counter, [vehicle, part](const char* n) {
    return weapons_vehicle_services_get().find_part_tag(vehicle, part, n);
  });
}

bool bind_vehicle_part(turret_rig* rig, turret* t, object* vehicle, int index, int vehicle_part) {
  turret_rig_part& part = rig->parts[index];
  // Set before the body is asked for, so that after any failure release_parts leaves the vehicle's
  // body alone.
  part.is_vehicle_part = true;
  part.vehicle_part = vehicle_part;
  part.body = weapons_vehicle_services_get().create_part_body(vehicle, vehicle_part);
  if (part.body == BODY_NONE) {
    msg_set("turret %s: vehicle part %d has no body", t->info->name, vehicle_part);
    return false;
  }
  const float mass = turret_rig_part_mass(t->info, index, true, true);
  vector3 min, max;
  // Measured at the origin, so the box is in the part's own frame and not where the vehicle
  // happens to stand.
  physkit_body_shape_bbox_at(part.body, vector3{}, matrix33{}, &min, &max);
  // The vehicle's body is reweighed for its work as a gun mount. Its inertia takes a scale of 1,
  // not the 5 used for the turret's own bodies.
  physkit_body_set_mass_properties(part.body, vector3{}, mass, part_inertia(min, max, mass, 1.0f));
  part.tag = vehicle_part_tag(vehicle, vehicle_part, PART_TAGS[index], &part.tag_number);
  if (part.tag < 0) {
    msg_set("turret %s: vehicle part %d has no tag \"%s\"", t->info->name, vehicle_part, PART_TAGS[index]);
    return false;
  }
  return true;
}

// Matches the row's middle and top component names to the vehicle's turret parts, then finds what
// the base hangs on. A row may name one, both or neither; parts without a name have had their own
// bodies made in build.
bool bind_vehicle_parts(turret_rig* rig, turret* t, object* vehicle) {
  bool matched[TURRET_RIG_PARTS] = {};
  const int count = weapons_vehicle_services_get().part_count(vehicle);
  for (int p = 0; p < count; ++p) {
    turret_vehicle_part info;
    if (!weapons_vehicle_services_get().part_info(vehicle, p, &info) || info.kind != TURRET_VEHICLE_PART_TURRET ||
        !info.name)
      continue;
    for (int i = 1; i < TURRET_RIG_PARTS; ++i) {
      const char* component = part_component(t->info, i);
      if (!component[0] || std::strcmp(component, info.name) != 0) continue;
      // A component name must be unique among the vehicle's turret parts, otherwise the hinge
      // could be put on the wrong gun.
      if (matched[i]) {
        msg_set("turret %s: the component \"%s\" matches two vehicle parts", t->info->name, component);
        return false;
      }
      matched[i] = true;
      if (!bind_vehicle_part(rig, t, vehicle, i, p)) return false;
    }
  }
  // A name the row gives but the vehicle lacks fails the whole rig; a component left empty is no
  // error.
  for (int i = 1; i < TURRET_RIG_PARTS; ++i)
    if (part_component(t->info, i)[0] && !matched[i]) {
      msg_set("turret %s: no vehicle part \"%s\"", t->info->name, part_component(t->info, i));
      return false;
    }
  turret_rig_part& base = rig->parts[0];
  base.is_vehicle_part = true;
  // The base takes the tag the turret itself hangs from, not one of the part names.
  base.tag = t->attach_tag;
  // Climbs from the middle's vehicle part to its nearest ancestor that has a body, so a gun on a
  // moving piece is hinged to that piece. If part 5 has parent 3 without a body and 3 has parent 1
  // with one, the base is part 1. With no such ancestor the vehicle's main body is used below.
  if (!(t->info->flags & TURRET_TRANSFORM_TO_TAG) && rig->parts[1].is_vehicle_part) {
    turret_vehicle_part info;
    for (int p = rig->parts[1].vehicle_part;
         weapons_vehicle_services_get().part_info(vehicle, p, &info) && info.parent >= 0;) {
      p = info.parent;
      if (weapons_vehicle_services_get().part_body(vehicle, p) != BODY_NONE) {
        base.vehicle_part = p;
        base.body = weapons_vehicle_services_get().part_body(vehicle, p);
        return true;
      }
    }
  }
  base.body = weapons_vehicle_services_get().vehicle_body(vehicle);
  return true;
}

// ---- hinges and motors ----
turret_motor make_motor(bool position, float strength) {
  // One record type serves both uses: for a position motor the target is an angle, for a velocity
  // motor a speed. Only the position kind gets the damping and recovery values here.
  turret_motor m;
  m.is_position = position;
  m.tau = 1.0f;
  m.max_force = turret_motor_force(strength);
  if (position) {
    m.damping = 0.75f;
    m.proportional_recovery = 0.1f;
  }
  return m;
}

// Both records share one strength, so switching between them changes how the part is steered and
// not how hard it is pushed.
void set_part_motors(turret_rig_part& part, float strength) {
  part.position_motor = make_motor(true, strength);
  part.velocity_motor = make_motor(false, strength);
}

// Joins a part to the one before it: the middle yaws about its up axis, the top pitches about its
// right axis. Both bodies must exist already, and the frame comes from the part's present
// transform.
bool create_hinge(turret_rig* rig, turret* t, object* vehicle, int index) {
  turret_rig_part& part = rig->parts[index];
  vector3 pivot;
  matrix33 frame;
  turret_rig_part_transform(t, index, &pivot, &frame);
  if (index == 2) {
    const bool directional = t->has_direction_limits != 0;
    part.hinge = physkit_constraint_create_hinge(rig->parts[1].body, part.body, pivot, frame.right, true, t->pitch_min,
                                                 t->pitch_max, 0.0f);
    physkit_constraint_set_friction(part.hinge, directional ? PITCH_FRICTION_DIRECTIONAL : HINGE_FRICTION);
  } else {
    // Limits change sign and trade places, so that the lower still comes first: a yaw from -0.5 to
    // 1.0 becomes a hinge range from -1.0 to 0.5. A full circle gets bounds wide enough not to
    // stop it.
    const bool full = (t->flags & TURRET_F_FULL_CIRCLE) != 0;
    // The yaw hinge counts its angle the other way round from the turret's yaw.
    part.hinge = physkit_constraint_create_hinge(rig->parts[0].body, part.body, pivot, frame.up, true,
                                                 full ? -TURRET_HINGE_UNLIMITED : -t->yaw_max,
                                                 full ? TURRET_HINGE_UNLIMITED : -t->yaw_min, 0.0f);
    physkit_constraint_set_friction(part.hinge, HINGE_FRICTION);
    // A flyer's gun turns softly: its yaw limits give way instead of stopping the gun hard, so
    // the flyer's own pitching and rolling is not fed back through the mount.
    if (vehicle && weapons_vehicle_services_get().subtype(vehicle) == TURRET_VEHICLE_FLYER)
      kit_constraint_set_limit_stiffness(part.hinge, 0.0f);
  }
  if (part.hinge == PHYSKIT_NO_CONSTRAINT) {
    msg_set("turret %s: the hinge of part %d could not be made", t->info->name, index);
    return false;
  }
  return true;
}

void create_motors(turret_rig* rig, const turret* t) {
  // A positive strength in the row wins; otherwise the default depends on whether that part is the
  // vehicle's, not on whether the turret is mounted on one.
  const float yaw_hp = t->info->middle_horsepower > 0.0f ? t->info->middle_horsepower
                       : rig->parts[1].is_vehicle_part   ? YAW_STRENGTH_VEHICLE
                                                         : YAW_STRENGTH_FREE;
  const float pitch_hp = t->info->top_horsepower > 0.0f  ? t->info->top_horsepower
                         : rig->parts[2].is_vehicle_part ? PITCH_STRENGTH_VEHICLE
                                                         : PITCH_STRENGTH_FREE;
  // Fills the records only; no hinge is needed yet, so this may run before the hinges are made.
  set_part_motors(rig->parts[1], yaw_hp);
  set_part_motors(rig->parts[2], pitch_hp);
}

// The kit runs one velocity motor per hinge: the active record decides its speed.
void apply_motor(turret_rig_part& part) {
  if (part.hinge == PHYSKIT_NO_CONSTRAINT) return;
  const turret_motor& m = part.velocity_active ? part.velocity_motor : part.position_motor;
  kit_motor motor;
  motor.on = true;
  motor.max_force = m.max_force;
  if (m.is_position) {
    const float frame = std::max(frame_time_step(), MIN_FRAME);
    // A position target is turned into a speed that closes part of the error within a frame: an
    // error of 0.1 at 1/30 s with damping 0.75 and tau 1 asks for 2.25 per second, plus the
    // constant term toward the target. The speed must be worked out again as the error shrinks, so
    // the caller has to keep applying it.
    const float error = m.target - kit_constraint_position(part.hinge);
    motor.target_velocity = m.damping * error / (m.tau * frame) + m.constant_recovery * (error < 0.0f ? -1.0f : 1.0f);
  } else {
    motor.target_velocity = m.target;
  }
  kit_constraint_set_motor(part.hinge, motor);
}

// ---- secondary mount and grips ----
void find_secondary_mount(turret_rig* rig, turret* t, object* vehicle) {
  // A row without a secondary weapon leaves the mount part unset, and the secondary tag query then
  // fails.
  if (!t->info->secondary_weapon) return;
  // The secondary shares the top part. On a vehicle part a numbered variant of the top's tag is
  // looked for; without one the tag stays negative and queries fall back to the top part's
  // transform.
  if (t->info->flags & TURRET_SECONDARY_USES_PRIMARY_TAGS) {
    rig->secondary_mount_part = 2;
    if (vehicle && rig->parts[2].is_vehicle_part)
      rig->secondary_mount_tag =
          turret_find_numbered_tag(PART_TAGS[2], &rig->secondary_mount_number, [vehicle, rig](const char* n) {
            return weapons_vehicle_services_get().find_part_tag(vehicle, rig->parts[2].vehicle_part, n);
          });
    return;
  }
  // Searches from the top down, so the part that moves most with the aim is preferred. Not finding
  // a tag is reported but does not fail the rig.
  for (int i = 2; i >= 0; --i) {
    const turret_rig_part& part = rig->parts[i];
    if (!vehicle || !part.is_vehicle_part || part.vehicle_part < 0) continue;
    const int tag = vehicle_part_tag(vehicle, part.vehicle_part, SECONDARY_TAGS[i], &rig->secondary_mount_number);
    if (tag >= 0) {
      rig->secondary_mount_part = i;
      rig->secondary_mount_tag = tag;
      return;
    }
  }
  debug_printf("Turret %s is missing mount tag for its secondary weapon!\r\n", t->info->name);
}

// Hinges go before the bodies they join, which is why callers run this ahead of release_parts. The
// ground link is an object of its own and may already be gone, so it is resolved by handle.
// Cleared handles make a second call harmless.
void release_constraints(turret_rig* rig) {
  for (turret_rig_part& part : rig->parts) {
    if (part.hinge != PHYSKIT_NO_CONSTRAINT) physkit_constraint_remove(part.hinge);
    part.hinge = PHYSKIT_NO_CONSTRAINT;
  }
  if (rig->ground_link != OBJECT_HANDLE_NONE)
    if (object* link = object_from_handle(rig->ground_link))
      if (!link->is_being_destroyed()) object_destroy(link, &world_main(), false);
  rig->ground_link = OBJECT_HANDLE_NONE;
}

void release_parts(turret_rig* rig) {
  for (turret_rig_part& part : rig->parts) {
    // Only bodies the rig made are released; a vehicle's body is just forgotten, since the vehicle
    // still uses it.
    if (!part.is_vehicle_part && part.body != BODY_NONE) physkit_rigid_body_release(part.body);
    part.body = BODY_NONE;
  }
}

void release_obstacle(turret_rig* rig) {
  if (rig->nav_obstacle != -1) item_services_get().nav_obstacle_release(rig->nav_obstacle);
  // The cleared handle lets turret_rig_destroy call this and then reach it again through
  // turret_rig_release.
  rig->nav_obstacle = -1;
}

// An item of the row at the transform with the body's motion and the push.
void spawn_piece(const item_info* row, const vector3& position, const matrix33& orientation, body_handle from,
                 float share, const vector3& push, float mass, world_zone* zone) {
  // Gives nothing back: when the item can't be made, or has no body, there is simply no moving
  // piece.
  prop_block block;
  if (!item_create_props_init(&block, position, orientation, row, ITEM_FLAGS_CONSTRUCTED, 0, -1.0f)) return;
  item* piece =
      item_from_object(object_create(&world_main(), object_type_id("item"), &block, zone, OBJECT_HANDLE_NONE));
  if (!piece || piece->body == BODY_NONE) return;
  // The piece carries on with the motion of the body it replaces, so that body must still exist
  // here.
  physkit_body_set_linear_velocity(piece->body, physkit_body_get_linear_velocity(from));
  physkit_body_set_angular_velocity(piece->body, physkit_body_get_angular_velocity(from));
  const vector3 up = vector3_random_in_cone(vector3{0.0f, 1.0f, 0.0f}, DEBRIS_CONE_MIN_UP, 1.0f);
  // The push is shared out by weight: a part of 30 in a rig of 120 gets a quarter of the quarter,
  // 0.0625 of the push. The upward kick grows with the mass, so heavy and light pieces rise alike.
  physkit_body_apply_linear_impulse(piece->body, push * (DEBRIS_PUSH_SHARE * share) + up * mass);
}

// Must run while the rig's bodies and the primary weapon still exist, because their places and
// motion are copied to the pieces. The hinges are removed before it by turret_rig_destroy.
void break_apart(turret_rig* rig, turret* t) {
  // The total includes a top body of the rig's own although that leaves no piece here, so the
  // shares need not add up to 1.
  const float total = turret_rig_get_mass(rig);
  world_zone* zone = zone_from_handle(t->handle, &world_main());
  for (int i = 0; i < TURRET_RIG_PARTS; ++i) {
    const turret_rig_part& part = rig->parts[i];
    const item_info* row = part_item(t->info, i);
    if (!row || !part.mesh || part.body == BODY_NONE || part.is_vehicle_part) continue;
    vector3 position;
    matrix33 orientation;
    physkit_body_get_transform(part.body, &position, &orientation);
    // A small lift so the base piece does not start out sunk in the ground it stood on.
    if (i == 0) position.y += DEBRIS_BASE_LIFT;
    const float mass = physkit_body_get_mass(part.body);
    spawn_piece(row, position, orientation, part.body, total > 0.0f ? mass / total : 0.0f, rig->death_push, mass, zone);
  }
  object* primary = turret_get_primary_weapon(t);
  // The weapon's wreck starts where the weapon is and takes over the top body's motion. Share and
  // mass are zero, so it gets neither push nor kick.
  if (t->info->weapon_corpse && primary)
    spawn_piece(t->info->weapon_corpse, primary->position, primary->orientation, rig->parts[2].body, 0.0f,
                rig->death_push, 0.0f, zone);
  // The weapons' own bodies are released and cleared here, so they don't stand among the fresh
  // pieces until the weapon objects are destroyed.
  for (object* w : {primary, turret_get_secondary_weapon(t)})
    if (item* it = item_from_object(w); it && it->body != BODY_NONE) {
      physkit_rigid_body_release(it->body);
      object_set_body(it, BODY_NONE);
    }
}

// True lets the ray hit. No object means static ground and is accepted; the turret itself, loose
// items and vehicles are not, so the ray looks past them.
bool skip_for_ground(object* obj, void* data) {
  if (!obj) return true;
  if (obj == data) return false;
  return obj->type != OBJECT_TYPE_ITEM && obj->type != OBJECT_TYPE_VEHICLE;
}

// Makes the parts, then mounts, motors and hinges, in that order because each step reads what the
// ones before it stored. It stops at the first failure without undoing anything; turret_rig_create
// does that.
bool build(turret_rig* rig, turret* t, object* vehicle) {
  if (t->is_being_destroyed()) return msg_set("turret %s: being destroyed", t->info->name), false;
  // A turret that stands alone needs its own base to be hinged to; on a vehicle the vehicle
  // provides it.
  if (!vehicle && !t->info->base_item)
    return msg_set("turret %s: a stationary turret needs a base item", t->info->name), false;
  vector3 position = t->position;
  matrix33 orientation = t->orientation;
  rig->filter_info = turret_rig_filter_info();
  for (int i = 0; i < TURRET_RIG_PARTS; ++i) {
    // The base and the parts the row names as vehicle components get their bodies in
    // bind_vehicle_parts instead.
    if (vehicle && (i == 0 || part_component(t->info, i)[0])) continue;
    if (!create_part_body(rig, t, i, position, orientation)) return false;
    // The tag of the part just made becomes the place of the next: the base's tag carries the
    // middle, the middle's tag carries the top.
    turret_rig_part_transform(t, i, &position, &orientation);
  }
  if (vehicle && !bind_vehicle_parts(rig, t, vehicle)) return false;
  for (const turret_rig_part& part : rig->parts)
    if (part.body == BODY_NONE) return msg_set("turret %s: a part has no body", t->info->name), false;
  object_set_body(t, BODY_NONE);
  // The turret object answers with the first body that is its own: the base when it stands alone,
  // the middle or top on a vehicle, and none when the vehicle supplies every part.
  for (const turret_rig_part& part : rig->parts)
    if (!part.is_vehicle_part) {
      object_set_body(t, part.body);
      break;
    }
  find_secondary_mount(rig, t, vehicle);
  // Without operator animation no hand needs a grip, so the search counts as done.
  if (t->info->flags & (TURRET_AUTOMATED | TURRET_NO_OPERATOR_ANIMATION)) rig->grips_resolved = 1;
  create_motors(rig, t);
  for (int i = TURRET_RIG_PARTS - 1; i >= 1; --i)
    if (!create_hinge(rig, t, vehicle, i)) return false;
  return true;
}

}  // namespace

// Null, with a message left, when the pool is empty. The caller must return the rig with
// turret_rig_free, since turret_rig_release only empties the record.
turret_rig* turret_rig_alloc() {
  turret_rig* rig = g_rig_pool.take();
  if (!rig) msg_set("turret: all %d rigs are in use", TURRET_RIG_POOL_SIZE);
  return rig;
}

void turret_rig_free(turret_rig* rig) {
  if (rig) g_rig_pool.free(rig);
}

int turret_rigs_used() { return g_rig_pool.used_count(); }

// Every call makes a new group, so build calls it once and gives the stored value to all the
// bodies it creates for the rig.
uint32_t turret_rig_filter_info() {
  return collision_filter_with_group(COLLISION_INFO_DESTRUCTION_40, physkit_game_filter_new_group());
}

turret_rig* turret_rig_of(const turret* t) { return t ? t->rig : nullptr; }

bool turret_rig_create(turret_rig* rig, turret* t, object* vehicle) {
  if (!rig || !t || !t->info) return false;
  // Registered before the build; a failed build gives it back through turret_rig_release.
  if (t->info->base_item) rig->nav_obstacle = item_services_get().nav_obstacle_register(t->handle);
  // The link has to be set before build, which places each part with turret_rig_part_transform,
  // and that finds the rig through the turret.
  t->rig = rig;
  if (!build(rig, t, vehicle)) {
    // Also clears the turret's pointer to the rig; the caller still has to free the record.
    turret_rig_release(rig, t);
    return false;
  }
  // If the primary weapon isn't streamed in yet the grips stay unresolved, and the turret tries
  // again on a later parent event.
  if (!rig->grips_resolved && turret_rig_find_grip_tags(rig, t)) rig->grips_resolved = 1;
  // Hangs the turret afresh from its vehicle tag. A row that transforms to the tag keeps its
  // attachment and instead records the tag's local transform below.
  if (vehicle && !(t->info->flags & TURRET_TRANSFORM_TO_TAG)) {
    object_detach_from_parent(t);
    object_attach_to_tag(vehicle, t, t->attach_tag, -1, false, false);
  }
  if (vehicle && (t->info->flags & TURRET_TRANSFORM_TO_TAG))
    weapons_vehicle_services_get().tag_local_transform(vehicle, t->attach_tag, &rig->mount_offset,
                                                       &rig->mount_orientation);
  // An operator may already be there when the rig is rebuilt, so its collision exemption is put
  // back on the new bodies. The motors start in position mode.
  object* op = object_from_handle(t->operator_handle);
  turret_rig_select_motors(rig, false, false);
  turret_rig_set_operator(rig, op ? op->handle : OBJECT_HANDLE_NONE);
  return true;
}

// Safe to call on a half-built or already released rig, since each step skips what is unset. The
// record goes back to its defaults, which also drops the stored death push.
void turret_rig_release(turret_rig* rig, turret* t) {
  if (!rig) return;
  release_obstacle(rig);
  release_constraints(rig);
  release_parts(rig);
  *rig = turret_rig{};
  if (t) {
    // The turret must not keep a body handle that release_parts has just let go.
    object_set_body(t, BODY_NONE);
    if (t->rig == rig) t->rig = nullptr;
  }
}

void turret_rig_destroy(turret_rig* rig, turret* t) {
  if (!rig || !t) return;
  release_obstacle(rig);
  // Hinges go first so the bodies are free when their motion is handed to the pieces; the bodies
  // themselves go last, in turret_rig_release.
  release_constraints(rig);
  break_apart(rig, t);
  turret_rig_release(rig, t);
}

// World transform of a part's tag. The outputs are set to the turret's own transform first, so a
// caller that ignores false still gets a usable place.
bool turret_rig_part_transform(turret* t, int index, vector3* position, matrix33* orientation) {
  *position = t->position;
  *orientation = t->orientation;
  turret_rig* rig = turret_rig_of(t);
  if (!rig || index < 0 || index >= TURRET_RIG_PARTS) return false;
  const turret_rig_part& part = rig->parts[index];
  object* vehicle = turret_get_vehicle(t);
  if (part.is_vehicle_part && vehicle)
    return weapons_vehicle_services_get().tag_transform(vehicle, part.tag, position, orientation);
  if (part.body == BODY_NONE) return false;
  physkit_body_get_transform(part.body, position, orientation);
  // A part without a mesh of its own, such as the top, has no tag list and answers with its body's
  // transform.
  if (!part.mesh || part.tag < 0) return true;
  const matrix43 world_tag =
      static_mesh_tag_world_transform(part.tag, &part.mesh->tag_list, make_transform(*position, *orientation));
  *position = world_tag.position;
  *orientation = world_tag.orientation;
  return true;
}

bool turret_rig_get_tag_transform(turret* t, int kind, vector3* position, matrix33* orientation) {
  *position = t->position;
  *orientation = t->orientation;
  turret_rig* rig = turret_rig_of(t);
  // Without a rig the tags collapse onto the turret itself, but the secondary mount is refused, so
  // a missing mount is not mistaken for a real one.
  if (!rig) return kind != TURRET_TAG_SECONDARY;
  // The first tag kinds are the part indexes themselves.
  if (kind <= TURRET_TAG_TOP) return turret_rig_part_transform(t, kind, position, orientation);
  if (kind == TURRET_TAG_SECONDARY) {
    if (rig->secondary_mount_part < 0) return false;
    object* vehicle = turret_get_vehicle(t);
    if (vehicle && rig->secondary_mount_tag >= 0)
      return weapons_vehicle_services_get().tag_transform(vehicle, rig->secondary_mount_tag, position, orientation);
    return turret_rig_part_transform(t, rig->secondary_mount_part, position, orientation);
  }
  // The other kinds are grips on the primary weapon. They start from the top's tag, where that
  // weapon hangs, and add the grip's transform within the weapon.
  turret_rig_part_transform(t, TURRET_TAG_TOP, position, orientation);
  const int grip = kind == TURRET_TAG_SECONDARY_HANDLE ? rig->secondary_grip : rig->primary_grip;
  object* primary = turret_get_primary_weapon(t);
  vector3 offset;
  matrix33 local;
  // A grip that can't be found still counts as answered, with the top's transform as the place.
  if (!primary || !primary->is_streamed_in() || grip < 0 || !primary->get_tag_local_transform(grip, &offset, &local))
    return true;
  *position = vector3_to_world(offset, *position, *orientation);
  matrix33_multiply(*orientation, local, *orientation);
  return true;
}

// Box in the turret's own frame. It starts from a small default and only grows, so it is never
// empty and always contains that default.
void turret_rig_get_bbox(turret* t, vector3* min, vector3* max) {
  *min = vector3{-0.25f, 0.0f, -0.25f};
  *max = vector3{0.25f, 0.5f, 0.25f};
  turret_rig* rig = turret_rig_of(t);
  if (!rig) return;
  const auto add_box = [&](const vector3& lo, const vector3& hi) {
    *min = vector3{std::min(min->x, lo.x), std::min(min->y, lo.y), std::min(min->z, lo.z)};
    *max = vector3{std::max(max->x, hi.x), std::max(max->y, hi.y), std::max(max->z, hi.z)};
  };
  // On a vehicle the base belongs to the vehicle and would swell the box, so counting starts at
  // the middle.
  for (int i = (t->flags & TURRET_F_ON_VEHICLE) ? 1 : 0; i < TURRET_RIG_PARTS; ++i) {
    const turret_rig_part& part = rig->parts[i];
    if (part.is_vehicle_part || !part.mesh || part.body == BODY_NONE) continue;
    vector3 position, lo, hi;
    matrix33 orientation;
    physkit_body_get_transform(part.body, &position, &orientation);
    vector3_to_local(position, t->position, t->orientation);
    matrix33 local;
    matrix33 inverse;
    // The transpose undoes a pure rotation, which gives the part's orientation as seen from the
    // turret.
    matrix33_transpose_to(inverse, t->orientation);
    matrix33_multiply(local, orientation, inverse);
    if (physkit_body_shape_bbox_at(part.body, position, local, &lo, &hi)) add_box(lo, hi);
  }
  for (object* w : {turret_get_primary_weapon(t), turret_get_secondary_weapon(t)}) {
    if (!w) continue;
    vector3 lo, hi;
    w->get_local_bbox(&lo, &hi);
    // The three bits of the counter pick the low or high side of x, y and z: corner 5 is high x,
    // low y, high z. Every corner is turned into the turret's frame, since a rotated box can't be
    // carried over by its two extremes.
    for (int corner = 0; corner < 8; ++corner) {
      vector3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
      p = vector3_to_world(p, w->position, w->orientation);
      vector3_to_local(p, t->position, t->orientation);
      add_box(p, p);
    }
  }
}

bool turret_has_secondary_grip(const turret* t) { return t && t->rig && t->rig->secondary_grip >= 0; }

// True means the search was made, not that a grip exists: a weapon with neither tag is reported
// once and not searched again. False means the weapon isn't there or isn't streamed in, so it is
// worth another try.
bool turret_rig_find_grip_tags(turret_rig* rig, turret* t) {
  object* primary = turret_get_primary_weapon(t);
  if (!rig || !primary || !primary->is_streamed_in()) return false;
  rig->primary_grip = primary->find_tag("weapon_handle");
  rig->secondary_grip = primary->find_tag("secondary_handle");
  if (rig->primary_grip < 0 && rig->secondary_grip < 0)
    debug_printf("Turret %s is marked as having operator animations but is missing both IK grip points!\r\n",
                 t->info->name);
  return true;
}

// Parts on a vehicle weigh what the row says and free ones what their item says, each with its own
// minimum. The top of a turret standing alone has no item and gets exactly the free minimum.
float turret_rig_part_mass(const turret_info* row, int part, bool on_vehicle, bool vehicle_part) {
  if (vehicle_part) return std::max(part_row_mass(row, part), TURRET_VEHICLE_PART_MIN_MASS);
  if (on_vehicle) return std::max(part_row_mass(row, part), TURRET_VEHICLE_FREE_PART_MIN_MASS);
  const item_info* item = part_item(row, part);
  return std::max(item ? item->mass : TURRET_FREE_PART_MIN_MASS, TURRET_FREE_PART_MIN_MASS);
}

// Counts only the rig's own bodies; weight that belongs to the vehicle is left out.
float turret_rig_get_mass(const turret_rig* rig) {
  float total = 0.0f;
  if (!rig) return total;
  for (const turret_rig_part& part : rig->parts)
    if (!part.is_vehicle_part && part.body != BODY_NONE) total += physkit_body_get_mass(part.body);
  return total;
}

// For a vehicle's part this is the tag's place, for the rig's own top the origin of its body.
// False when there is no rig or the vehicle is gone.
bool turret_get_top_position(turret* t, vector3* position) {
  turret_rig* rig = turret_rig_of(t);
  if (!rig) return false;
  const turret_rig_part& top = rig->parts[2];
  object* vehicle = turret_get_vehicle(t);
  if (top.is_vehicle_part) {
    if (!vehicle) return false;
    matrix33 orientation;
    return weapons_vehicle_services_get().tag_transform(vehicle, top.tag, position, &orientation);
  }
  matrix33 orientation;
  return physkit_body_get_transform(top.body, position, &orientation);
}

void turret_rig_drive(turret_rig* rig, float yaw_rate, float pitch_rate) {
  if (!rig) return;
  const turret_rig_part& base = rig->parts[0];
  // The hinges turn relative to the vehicle, so the vehicle's own spin is taken off the wanted
  // rates: 1.0 wanted while the vehicle already turns at 0.4 about the gun's up axis leaves 0.6
  // for the motor.
  if (base.is_vehicle_part && base.body != BODY_NONE) {
    vector3 position;
    matrix33 middle;
    physkit_body_get_transform(rig->parts[1].body, &position, &middle);
    const vector3 spin = physkit_body_get_angular_velocity(base.body);
    yaw_rate -= vector3_dot(spin, middle.up);
    pitch_rate -= vector3_dot(spin, middle.right);
  }
  const float rates[TURRET_RIG_PARTS] = {0.0f, yaw_rate, pitch_rate};
  for (int i = 1; i < TURRET_RIG_PARTS; ++i) {
    turret_rig_part& part = rig->parts[i];
    // A sleeping body would ignore its motor, so both sides of the hinge are woken.
    physkit_body_activate(part.body);
    physkit_body_activate(rig->parts[i - 1].body);
    const float wanted = i == 1 ? rates[i] : -rates[i];
    const float current = part.velocity_motor.target;
    // A slowing target at most halves per call, which makes the gun coast to a stop. From 2.0 with
    // 0 wanted it goes 1.0, 0.5, 0.25; a wanted speed of at least half the present one is taken at
    // once.
    part.velocity_motor.target = std::fabs(wanted) < std::fabs(current) * 0.5f ? current * 0.5f : wanted;
    // The new rate acts only if turret_rig_select_motors made the velocity record the active one;
    // otherwise the position record still steers.
    apply_motor(part);
  }
}

// Speed control needs both a player as operator and that player in the gun's own seat; every other
// case holds angles.
void turret_rig_select_motors(turret_rig* rig, bool player_operator, bool own_seat) {
  if (!rig) return;
  const bool velocity = player_operator && own_seat;
  for (int i = 1; i < TURRET_RIG_PARTS; ++i) {
    turret_rig_part& part = rig->parts[i];
    if (part.hinge == PHYSKIT_NO_CONSTRAINT) continue;
    part.velocity_active = velocity;
    // Starts from rest, so a rate left from an earlier operator can't turn the gun.
    if (velocity) part.velocity_motor.target = 0.0f;
  }
  turret_rig_apply_angles(rig);
}

void turret_rig_apply_angles(turret_rig* rig) {
  if (!rig) return;
  // The yaw target is negated because the hinge counts the other way round, as with its limits.
  // While the velocity record is active these targets are stored but do not move the gun.
  rig->parts[1].position_motor.target = -rig->yaw_unwrapped;
  rig->parts[2].position_motor.target = rig->pitch;
  for (int i = 1; i < TURRET_RIG_PARTS; ++i) apply_motor(rig->parts[i]);
}

// Lets the operator stand inside the turret's own bodies without being pushed by them; a handle of
// none ends the exemption. The vehicle's bodies are not touched.
void turret_rig_set_operator(turret_rig* rig, object_handle operator_handle) {
  if (!rig) return;
  for (const turret_rig_part& part : rig->parts) {
    if (part.is_vehicle_part || part.body == BODY_NONE) continue;
    if (operator_handle == OBJECT_HANDLE_NONE)
      physkit_entity_clear_ignore_object(part.body);
    else
      physkit_entity_set_ignore_object(part.body, operator_handle);
  }
}

// Ties a turret with no parent and with a base mesh to what lies under it. True means it stands on
// something, either the world itself, noted by a flag, or an object it is now constrained to.
bool turret_rig_link_ground(turret_rig* rig, turret* t) {
  if (!rig || !t || t->parent_handle != OBJECT_HANDLE_NONE || !rig->parts[0].mesh) return false;
  physics_ray_request ray;
  // The ray starts half a metre above the origin, so ground level with the base or slightly over
  // it is still found.
  ray.from = t->position + vector3{0.0f, 0.5f, 0.0f};
  ray.to = t->position - vector3{0.0f, TURRET_GROUND_RAY_LENGTH, 0.0f};
  // The ray looks for what a character stands on: terrain, zone objects and building pieces.
  ray.filter_info = COLLISION_INFO_HUMAN;
  ray.filter_callback = skip_for_ground;
  ray.filter_data = t;
  physics_hit_list hits;
  if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) return false;
  if (hits[0].object == OBJECT_HANDLE_NONE) {
    // Terrain and static geometry belong to no object: the turret stands on the world itself.
    rig->on_world_ground = true;
    return true;
  }
  const physics_ray_hit& hit = hits[0];
  constraint_template value;
  constraint_template_init(&value);
  value.kind = GROUND_CONSTRAINT_KIND;
  prop_block block;
  if (!constraint_props_build(value, &block, hit.object, t->handle, -1, -1, -1,
                              make_transform(t->position, t->orientation)))
    return false;
  // The link lives in the turret's zone.
  object* link = object_create(&world_main(), object_type_id("constraint"), &block,
                               zone_from_handle(t->handle, &world_main()), OBJECT_HANDLE_NONE);
  if (!link) return false;
  // The handle is kept so release_constraints can destroy the link together with the rig.
  rig->ground_link = link->handle;
  t->ground_object = hit.object;
  return true;
}

// Compares the middle's body with the vehicle tag it should sit on. True means it is in place, was
// put back, or can't be measured; false means the mount is lost and the caller has to deal with
// it.
bool turret_rig_check_stability(turret_rig* rig, turret* t, object* vehicle) {
  if (!rig || !vehicle) return true;
  turret_rig_part& middle = rig->parts[1];
  vector3 tag_position, body_position;
  matrix33 tag, body;
  if (!weapons_vehicle_services_get().tag_transform(vehicle, middle.tag, &tag_position, &tag) ||
      !physkit_body_get_transform(middle.body, &body_position, &body))
    return true;
  const float c = vector3_dot(tag.up, body.up);
  const float s = vector3_length_squared(tag_position - body_position);
  // Within 5 degrees of lean and 0.2 m of drift nothing is touched: 0.1 m off at 3 degrees gives
  // 0.01 and a dot near 0.9986, both inside.
  if (c > STABLE_UP_DOT && s < STABLE_DISTANCE_SQ) return true;
  // Too far gone to put back: the vehicle is upside down, the gun leans more than 30 degrees or it
  // is over 1 m away. Anything between the two sets of bounds, such as 0.3 m at 10 degrees, is
  // snapped back below.
  if (vehicle->orientation.up.y < 0.0f || c < SNAP_UP_DOT || s > SNAP_DISTANCE_SQ) return false;
  matrix33 snapped;
  // Keeps the direction the gun was facing and takes only the up axis from the tag, so the
  // correction doesn't spoil the aim.
  matrix33_from_forward_up(snapped, body.forward, tag.up);
  physkit_body_set_transform(middle.body, tag_position, snapped);
  const body_handle vehicle_body = weapons_vehicle_services_get().vehicle_body(vehicle);
  // The body takes the vehicle's motion, or the speed that knocked it loose would carry it
  // straight off again.
  physkit_body_set_linear_velocity(middle.body, physkit_body_get_linear_velocity(vehicle_body));
  physkit_body_set_angular_velocity(middle.body, physkit_body_get_angular_velocity(vehicle_body));
  turret_rig_part& top = rig->parts[2];
  // The top moves by the same offset as the middle and takes its right axis, so the pitch hinge
  // between them is not torn by the snap. It keeps its own up axis as the hint for its pitch.
  if (top.body != BODY_NONE) {
    vector3 top_position;
    matrix33 top_frame;
    physkit_body_get_transform(top.body, &top_position, &top_frame);
    matrix33 turned;
    matrix33_from_right_up(turned, snapped.right, top_frame.up);
    physkit_body_set_transform(top.body, top_position + (tag_position - body_position), turned);
    physkit_body_set_linear_velocity(top.body, physkit_body_get_linear_velocity(vehicle_body));
  }
  (void)t;
  return true;
}
