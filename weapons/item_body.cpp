/*
 * Builds the rigid body of an item from its table row, its bounds and its own overrides, then
 * attaches it to the object. The restore path makes a body only when none is present, and marks
 * the object moved in either case. Creation also asks for the item's body kind, so salvage and
 * flags must be set before it runs.
 */
#include "weapons/item_body.h"

#include "physics/rigid_body.h"
#include "render/assets/mesh_libraries.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr int QUALITY_PROJECTILE = 6;
constexpr int QUALITY_ITEM = 4;
constexpr float PROJECTILE_SPEED_MARGIN = 100.0f;

// Fills the body's shape by the row's flags (first match), or the mesh's own collision shape.
void choose_shape(const item* it, physkit_body_create_info& ci, const vector3& min, const vector3& max) {
  const uint32_t flags = it->info->item_flags;
  const vector3 centre = (min + max) * 0.5f;
  const float half = ci.radius * 0.5f;
  // A registered collision shape wins over the row's shape flags; index 0 is valid.
  if (it->mesh && it->mesh->collision >= 0) {
    ci.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY;
    ci.shape_index = it->mesh->collision;
  } else if (flags & ITEM_INFO_COLLIDE_AS_SPHERE) {
    ci.shape_kind = PHYSKIT_SHAPE_KIND_SPHERE;
  } else if (flags & ITEM_INFO_COLLIDE_AS_CAPSULE) {
    ci.shape_kind = PHYSKIT_SHAPE_KIND_CAPSULE;
    // Half the radius goes to the segment and half to the caps: radius 1.0 gives end points 0.5
    // either side of the centre and caps of 0.5, 2.0 tall in all.
    ci.point_a = centre - vector3{0.0f, half, 0.0f};
    ci.point_b = centre + vector3{0.0f, half, 0.0f};
    ci.radius = half;
  } else if (flags & ITEM_INFO_COLLIDE_AS_CYLINDER) {
    ci.shape_kind = PHYSKIT_SHAPE_KIND_CYLINDER;
    ci.point_a = {centre.x, min.y, centre.z};
    ci.point_b = {centre.x, max.y, centre.z};
    ci.radius = half;
  } else {
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.flags |= PHYSKIT_BODY_OFFSET_BOX;
    ci.box_offset = centre;
  }
}

}  // namespace

bool item_create_physics_body(item* it) {
  // False also comes back when a body already exists, so it does not mean the item has none.
  if (!it || !it->info || it->body != BODY_NONE) return false;
  vector3 min, max;
  it->get_local_bbox(&min, &max);
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.filter_info = it->collision_filter;
  ci.position = it->position;
  ci.orientation = it->orientation;
  ci.box_size = max - min;
  ci.radius = item_get_render_radius(it);
  // Without a render radius, half the box diagonal stands in: a 3 by 4 by 0 box gives 2.5.
  if (ci.radius <= 0.0f) ci.radius = vector3_length(ci.box_size) * 0.5f;
  const item_info* row = it->info;
  // Zero or a negative override, such as -1.0, selects the row's mass.
  ci.mass = it->mass_override > 0.0f ? it->mass_override : row->mass;
  ci.linear_damping = row->linear_damping;
  ci.angular_damping = row->angular_damping;
  ci.restitution = row->restitution;
  ci.friction = row->friction;
  ci.owner = it;
  const weapon* w = weapon_from_object(it);
  const projectile* p = projectile_from_object(it);
  const bool thrown = w && w->winfo && w->winfo->ammo_type == AMMO_THROWN;
  ci.quality_type = p || thrown ? QUALITY_PROJECTILE : QUALITY_ITEM;
  if (p && p->winfo) ci.max_linear_velocity = p->winfo->max_speed + PROJECTILE_SPEED_MARGIN;
  ci.item_kind = item_body_kind(it);
  if (!(it->flags & ITEM_BODY_ACTIVE)) ci.flags |= PHYSKIT_BODY_NO_ACTIVATE;
  // Must follow the radius fallback, since the capsule and cylinder are sized from it.
  choose_shape(it, ci, min, max);
  object_set_body(it, physkit_rigid_body_create(ci));
  if (it->body == BODY_NONE) return false;
  physkit_body_set_linear_velocity(it->body, item_last_frame_velocity(it));
  return true;
}

uint8_t item_body_kind(item* it) {
  // Tested first, so a preplaced item or ammo box stays plain even with a salvage material.
  if (!it || (it->flags & ITEM_PREPLACED) || (it->flags2 & ITEM2_AMMO_BOX)) return ITEM_BODY_KIND_PLAIN;
  if (it->salvage_material >= 0) return ITEM_BODY_KIND_SALVAGE;
  return weapon_from_object(it) ? ITEM_BODY_KIND_WEAPON : ITEM_BODY_KIND_PLAIN;
}

void item_restore_physics(item* it) {
  if (!it) return;
  if (it->body == BODY_NONE)
    item_create_physics_body(it);
  else
    it->flags &= ~ITEM_NO_BODY;
  object_mark_moved(it, true);
}
