/*
 * Builds rigid bodies in the physics kit from a filled-in description and takes them down again.
 * Creation gets a shape, turns the description into the kit's own form, tags the body with its
 * owner and materials, and hands it to the world, at once or deferred. A body with region
 * callbacks also takes a listener from a fixed table. That listener can attach only once the body
 * is in the world and no step is running, so physkit_regions_attach_pending retries those still
 * waiting. Release undoes this in the opposite order.
 */
#include "physics/rigid_body.h"

#include "base/message.h"
#include "physics/physics_membership.h"
#include "physics/physics_memory.h"
#include "physics/physics_world_state.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_region.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/materials.h"
#include "world/object.h"

namespace {

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }

// ---- region volumes ----

// The kit's region volume of a body reports bodies entering and leaving it; the callbacks get their
// owners, unless the other body belongs to a vehicle part or asks not to be reported.
class region_listener : public kit_region_listener {
 public:
  kit_object_id body = KIT_NO_OBJECT;
  physkit_region_callback enter = nullptr;
  physkit_region_callback leave = nullptr;
  bool attached = false;

  void entered(kit_world*, kit_object_id region, kit_object_id other) override {
    report(enter, region, other, PHYSICS_PROPERTY_NO_REGION_ENTER);
  }
  void left(kit_world*, kit_object_id region, kit_object_id other) override {
    report(leave, region, other, PHYSICS_PROPERTY_NO_REGION_LEAVE);
  }

 private:
  // The key in quiet names the property by which the other body opts out of this one event, so
  // entering and leaving can be silenced separately.
  static void report(physkit_region_callback callback, kit_object_id region, kit_object_id other, uint32_t quiet) {
    if (!callback || kit_object_has_property(other, PHYSICS_PROPERTY_VEHICLE_PART) ||
        kit_object_has_property(other, quiet)) {
      return;
    }
    callback(physics_entity_owner(region), physics_entity_owner(other));
  }
};

region_listener g_regions[KIT_REGION_CAPACITY];
int g_regions_used = 0;  // slots holding a body (some may be gone): lets releases skip the walk

// Meant for a real body: KIT_NO_OBJECT would match a free entry. The release checks its handle
// before calling.
region_listener* region_of(kit_object_id body) {
  if (g_regions_used == 0) return nullptr;
  for (region_listener& r : g_regions) {
    if (r.body == body) return &r;
  }
  return nullptr;
}

// Entries whose body has vanished are cleaned up on the way to the first free one, and the count
// follows: with 3 in use, reusing a dead entry goes 3, 2, 3. Returns null when the table is full.
region_listener* region_take(kit_object_id body) {
  for (region_listener& r : g_regions) {
    // A slot whose body is gone is free again.
    if (r.body != KIT_NO_OBJECT && !kit_object_is_valid(r.body)) {
      r = region_listener{};
      --g_regions_used;
    }
    if (r.body == KIT_NO_OBJECT) {
      ++g_regions_used;
      r.body = body;
      return &r;
    }
  }
  return nullptr;
}

// Tells whether the listener is attached now, which is also true for one attached earlier. The kit
// receives the entry's address, which holds because g_regions is static.
bool region_try_attach(region_listener* r) {
  kit_world* world = physics_world_get();
  if (r->attached || !world || kit_object_world(r->body) != world || kit_world_is_stepping(world)) return r->attached;
  r->attached = kit_region_attach(world, r->body, r);
  return r->attached;
}

// ---- shapes by kind ----

// The shape of step 1, with the reference to drop after creation (null when the shape stays its
// provider's). False for an invalid kind.
bool shape_for(const physkit_body_create_info& info, kit_shape** shape, bool* owned) {
  *owned = true;
  // Created and handed-over shapes leave owned true, while given and registry shapes keep their
  // provider's reference. A null shape still returns true here; the caller tests for it.
  switch (info.shape_kind) {
    case PHYSKIT_SHAPE_KIND_SPHERE: *shape = physics_sphere_shape_create(info.radius); return true;
    case PHYSKIT_SHAPE_KIND_CAPSULE:
      *shape = physics_capsule_shape_create(info.point_a, info.point_b, info.radius);
      return true;
    case PHYSKIT_SHAPE_KIND_BOX: {
      // box_size is the full extent and the kit wants half of it: a side of 2 becomes 1.
      vector3 half = info.box_size * 0.5f;
      if (info.flags & PHYSKIT_BODY_OFFSET_BOX) {
        quaternion q;
        quaternion_from_matrix33(q, info.box_rotation);
        *shape = physics_box_shape_create(half, q, info.box_offset);
      } else {
        *shape = kit_shape_create_box(kv(half), PHYSICS_DEFAULT_CONVEX_RADIUS);
      }
      return true;
    }
    case PHYSKIT_SHAPE_KIND_CYLINDER:
      *shape = physics_cylinder_shape_create(info.point_a, info.point_b, info.radius);
      return true;
    case PHYSKIT_SHAPE_KIND_GIVEN_HANDED: *shape = info.shape; return true;
    case PHYSKIT_SHAPE_KIND_GIVEN:
      *owned = false;
      *shape = info.shape;
      return true;
    case PHYSKIT_SHAPE_KIND_REGISTRY:
    case PHYSKIT_SHAPE_KIND_REGISTRY_7:
    case PHYSKIT_SHAPE_KIND_REGISTRY_FIXED:
      *owned = false;
      *shape = shape_registry_get(info.shape_index);
      return true;
    default: return false;
  }
}

// Exact comparison with zero; a single such row is enough.
bool has_zero_row(const matrix33& m) {
  for (const vector3* row : {&m.right, &m.up, &m.forward}) {
    if (row->x == 0.0f && row->y == 0.0f && row->z == 0.0f) return true;
  }
  return false;
}

// Inertia and centre of mass are passed on just with the explicit-mass flag; without it the fields
// keep the defaults of kit_body_info.
kit_body_info kit_info_of(const physkit_body_create_info& info, kit_shape* shape) {
  kit_body_info k;
  k.shape = shape;
  k.filter_info = info.filter_info;
  k.position = kv(info.position);
  k.rotation = kit_quat_from_matrix33(info.orientation);
  k.mass = info.mass;
  k.linear_damping = info.linear_damping;
  k.angular_damping = info.angular_damping;
  k.friction = info.friction;
  k.restitution = info.restitution;
  k.max_linear_velocity = info.max_linear_velocity;
  k.max_angular_velocity = info.max_angular_velocity;
  k.motion_type = static_cast<uint8_t>(info.motion_type);
  k.solver_deactivation = info.solver_deactivation;
  k.quality_type = info.quality_type;
  k.auto_remove_level = info.auto_remove_level;
  if (info.flags & PHYSKIT_BODY_EXPLICIT_MASS) {
    // An inertia with an all-zero row would lock the body: the identity stands in.
    matrix33 inertia = info.inertia;
    if (has_zero_row(inertia)) inertia = matrix33{};
    k.inertia = kit_rotation_from_matrix33(inertia);
    k.center_of_mass = kv(info.center_of_mass);
  }
  return k;
}

}  // namespace

void physkit_body_init_defaults(physkit_body_create_info* info) {
  info->filter_info = COLLISION_INFO_DEFAULT_BODY;
  info->angular_damping = 0.05f;
  info->linear_damping = 0.01f;
  info->max_angular_velocity = 4.0f;
  info->max_linear_velocity = 100.0f;
  info->mass = 1.0f;
  info->friction = 0.5f;
  info->restitution = 0.05f;
  info->owner = nullptr;
  // A world that is being stepped must not gain bodies, so those described during a step are
  // deferred from the outset.
  info->flags = physics_in_step ? PHYSKIT_BODY_DEFERRED : 0;
  info->shape_index = -1;
  info->quality_type = KIT_QUALITY_DEFAULT;
  info->solver_deactivation = KIT_DEACTIVATION_LOW;
  info->motion_type = KIT_MOTION_DYNAMIC;
  info->shape = nullptr;
  info->region_enter = nullptr;
  info->region_leave = nullptr;
  // Not a valid kind, so creation refuses the description until the caller has picked one.
  info->shape_kind = 0;
  info->material_a = materials_main().default_material_id;
  info->material_b = materials_main().default_effect_material_index;
  info->auto_remove_level = 0;
  info->item_kind = 0;
}

// Returns BODY_NONE when memory, shape or kit refuses, with a message for the last two. Running
// out of region entries is not such a failure: the body is still made, but its callbacks stay
// silent.
body_handle physkit_rigid_body_create(const physkit_body_create_info& info) {
  if (!physics_memory_admits_body()) return BODY_NONE;
  kit_shape* shape = nullptr;
  bool owned = false;
  if (!shape_for(info, &shape, &owned)) {
    msg_set("body shape kind %d is not one of 1 to 9", int(info.shape_kind));
    return BODY_NONE;
  }
  if (!shape) {
    msg_set("body of shape kind %d has no shape: %s", int(info.shape_kind), kit_last_error());
    return BODY_NONE;
  }
  kit_object_id body = kit_body_create(kit_info_of(info, shape));
  // Dropped before the result is tested, so a refused body does not leave a created shape behind.
  if (owned) kit_shape_remove_reference(shape);  // the body holds its own
  if (body == KIT_NO_OBJECT) {
    msg_set("body refused: %s", kit_last_error());
    return BODY_NONE;
  }
  // This kind carries the owner property even for a null owner, and gets no materials. Other kinds
  // without an owner get no properties at all.
  if (info.shape_kind == PHYSKIT_SHAPE_KIND_REGISTRY_FIXED) {
    kit_object_add_property(body, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(info.owner));
  } else if (info.owner) {
    kit_object_add_property(body, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(info.owner));
    kit_object_add_property(body, PHYSICS_PROPERTY_MATERIAL_A, info.material_a);
    kit_object_add_property(body, PHYSICS_PROPERTY_MATERIAL_B, info.material_b);
    if (info.item_kind != 0) kit_object_add_property(body, PHYSICS_PROPERTY_ITEM_KIND, info.item_kind);
  }
  physics_entity_add(body, !(info.flags & PHYSKIT_BODY_NO_ACTIVATE), (info.flags & PHYSKIT_BODY_DEFERRED) != 0);
  if (info.region_enter || info.region_leave) {
    region_listener* r = region_take(body);
    if (!r) {
      msg_set("no room for another region body (%d)", KIT_REGION_CAPACITY);
    } else {
      r->enter = info.region_enter;
      r->leave = info.region_leave;
      // A deferred body is not in the world yet, so this may leave the listener unattached for the
      // pending pass to pick up.
      region_try_attach(r);
    }
  }
  return body;
}

body_handle physkit_body_create_fixed(int shape_index, object* provider, bool flagged) {
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY_FIXED;
  info.shape_index = shape_index;
  if (provider) {
    vector3 min, max;
    provider->get_local_bbox(&min, &max);
    info.box_size = max - min;
  }
  info.mass = 1.0f;
  info.friction = 1.0f;
  info.restitution = 1.0f;
  // With the explicit-mass flag below, these zero rows reach kit_info_of, which puts the identity
  // in their place.
  info.inertia = matrix33{vector3{}, vector3{}, vector3{}};
  info.flags = PHYSKIT_BODY_EXPLICIT_MASS | PHYSKIT_BODY_DEFERRED | PHYSKIT_BODY_NO_ACTIVATE | PHYSKIT_BODY_FLAG_10;
  info.quality_type = KIT_QUALITY_FIXED;
  info.motion_type = KIT_MOTION_FIXED;
  info.owner = provider;
  info.filter_info = flagged ? COLLISION_INFO_REGISTRY_FIXED_FLAGGED : COLLISION_INFO_REGISTRY_FIXED;
  return physkit_rigid_body_create(info);
}

// An invalid handle is ignored. The region listener goes first, while the body is still in the
// world, and the reference is given up last because the steps before it still use the handle.
void physkit_rigid_body_release(body_handle body) {
  if (!physkit_body_is_valid(body)) return;
  if (region_listener* r = region_of(body)) {
    // An entry that never attached has nothing to detach, but it is still freed and counted down.
    if (r->attached && physics_world_get()) kit_region_detach(physics_world_get(), body);
    *r = region_listener{};
    --g_regions_used;
  }
  if (kit_object_world(body)) {
    // During a step the second argument is true, matching the deferral used when adding.
    physics_entity_remove(body, physics_in_step != 0);
  } else {
    physics_entity_list_remove(body);  // still waiting for its add
  }
  kit_object_remove_reference(body);
}

void physkit_regions_attach_pending() {
  if (g_regions_used == 0) return;
  for (region_listener& r : g_regions) {
    // A listener whose body is still outside the world, or that is reached during a step, stays
    // unattached for a later call.
    if (r.body != KIT_NO_OBJECT && !r.attached) region_try_attach(&r);
  }
}

bool physkit_body_is_valid(body_handle body) {
  // Both zero and BODY_NONE mean no body, and the type test also turns away kit objects that are
  // not entities.
  return body != 0 && body != BODY_NONE && kit_object_broad_phase_type(body) == KIT_BROAD_PHASE_ENTITY;
}
