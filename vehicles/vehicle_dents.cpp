/*
 * Turns a hit into a dent record and spreads it over the lists that need it. The record is built
 * in the vehicle's frame, kept in the vehicle's own list, then passed to the body's points and to
 * the parts near the hit. Deformation bytes change at once, while the render instances get their
 * dents only when the pending lists are flushed. Kept dents outlast that flush.
 */
#include "vehicles/vehicle_dents.h"

#include <algorithm>

#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/dents.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_part_damage.h"
#include "vehicles/vehicle_parts.h"

namespace {

// Indices come from the caller, so they are range-checked before a part is read; a detached part
// takes no more dents.
bool part_usable(const vehicle* v, int index) {
  return index >= 0 && index < static_cast<int>(v->model.part_count) &&
         !(v->model.parts[index].flags & VEHICLE_PART_DETACHED);
}

}  // namespace

void vehicle_add_dent(int kind, vehicle* v, const int* parts, int part_count, const vector3& position, float radius,
                      int32_t amount) {
  if (!v || kind == VEHICLE_DAMAGE_IMPACT || v->subtype == VEHICLE_SUBTYPE_WALKER || !v->info || !v->model_present)
    return;
  dent_record dent;
  // Stored relative to the vehicle, so the dent stays put on the body when the vehicle moves or
  // turns.
  dent.position = vector3_unrotated(position - v->position, v->orientation);
  dent.radius = radius;
  // Strength follows the share of full hit points lost: 100 damage on a 1000-point vehicle gives
  // 100 * 85 / 1000 = 8.5. Zero maximum hit points give 0 rather than a division by zero.
  dent.strength = v->info->max_hitpoints ? amount * VEHICLE_DENT_STRENGTH_SCALE / v->info->max_hitpoints : 0.0f;
  dent.limit = kind == VEHICLE_DAMAGE_BULLET || kind == VEHICLE_DAMAGE_MELEE
                   ? deform_amount_to_byte(VEHICLE_DENT_LIMITED_AMOUNT)
                   : 255;
  // Room is made before adding. The cap is tested on dent_count, not on the list, so the count
  // must move with every add and removal.
  if (v->dent_count >= VEHICLE_DENTS_MAX) {
    dent_list_remove_smallest(&v->dents);
    --v->dent_count;
  }
  if (!dent_list_add(dent, &v->dents)) return;
  ++v->dent_count;
  vehicle_dent_mesh_points(v, dent);
  vehicle_dent_parts(parts, part_count, v, dent);
}

void vehicle_dent_mesh_points(vehicle* v, const dent_record& dent) {
  if (!v || !v->model_present) return;
  dent_list_add(dent, &v->pending_dents);
  const vehicle_mesh* mesh = v->model.mesh;
  if (!mesh || mesh->block_b == VEHICLE_OFFSET_NONE) return;
  // Only the first 32 points have a byte in `prop_animation`; the rest keep their pose.
  const int count = std::min(static_cast<int>(mesh->prop_points.size()), VEHICLE_PROP_ANIMATIONS);
  vector3 points[VEHICLE_PROP_ANIMATIONS];
  // The mesh's undeformed positions are used; only the bytes in prop_animation carry the bend from
  // one hit to the next.
  for (int i = 0; i < count; ++i) points[i] = mesh->prop_points[i].transform.position;
  dent_apply_to_points(dent_points{points, count, sizeof(vector3)}, v->prop_animation, dent);
}

void vehicle_dent_parts(const int* parts, int part_count, vehicle* v, const dent_record& dent) {
  if (!v || !v->model_present || !parts) return;
  int bending[VEHICLE_MESH_MAX_PARTS];
  vector3 points[VEHICLE_MESH_MAX_PARTS];
  uint8_t bytes[VEHICLE_MESH_MAX_PARTS];
  int bend_count = 0;
  for (int i = 0; i < part_count; ++i) {
    if (!part_usable(v, parts[i])) continue;
    vehicle_part& part = v->model.parts[parts[i]];
    if (part.flags & VEHICLE_PART_GLASS) {
      vehicle_part_shatter(&part, v, nullptr);
      continue;
    }
    part.flags |= VEHICLE_PART_DENTED;
    // The dent goes to the frame of the instance that draws the part.
    dent_record own = dent;
    const vector3 world = vector3_to_world(dent.position, v->position, v->orientation);
    own.position =
        part.render_instance ? vector3_unrotated(world - part.world_position, part.world_orientation) : dent.position;
    dent_list_add(own, &part.dents);
    // Parts that neither slide nor rotate keep their record but do not bend; the count test keeps
    // the local arrays within bounds.
    if (!(part.flags & (VEHICLE_PART_DEFORM_SLIDES | VEHICLE_PART_DEFORM_ROTATES)) ||
        bend_count >= VEHICLE_MESH_MAX_PARTS)
      continue;
    // The part's place in the vehicle's frame, where the dent lies.
    points[bend_count] = vector3_unrotated(part.world_position - v->position, v->orientation);
    // Seeded with the current deformation, so the new dent builds on earlier ones.
    bytes[bend_count] = part.deformation;
    bending[bend_count++] = parts[i];
  }
  dent_apply_to_points(dent_points{points, bend_count, sizeof(vector3)}, bytes, dent);
  for (int i = 0; i < bend_count; ++i) {
    vehicle_part& part = v->model.parts[bending[i]];
    // Tested before the new byte is stored: it looks for a part going from 0 to bent, which could
    // no longer be seen afterwards.
    if (part.deformation == 0 && bytes[i] != 0) vehicle_part_acquire_render_instances(&part, v);
    part.deformation = bytes[i];
    if (part.flags & VEHICLE_PART_DYNAMIC) vehicle_part_update_hinge_pivot(&part, v);
    if (vehicle_part_is_wheel(part.def)) vehicle_dent_wheel(&part, v);
  }
}

void vehicle_dent_wheel(vehicle_part* part, vehicle* v) {
  automobile* car = automobile_from_object(v);
  if (!car || !car->physics_built || !car->physics.instance || !part) return;
  kit_vehicle_suspension* suspension = car->physics.instance->suspension();
  if (!suspension) return;
  // A wheel's index in wheel_parts is also its suspension line index, so the match picks the line
  // to move.
  for (uint32_t w = 0; w < car->physics.wheel_count && w < AUTOMOBILE_MAX_WHEELS; ++w) {
    if (car->physics.wheel_parts[w] != part) continue;
    vector3 hardpoint;
    automobile_wheel_hardpoint(car, &hardpoint, part);
    suspension->lines[w].hardpoint = kit_vec3{hardpoint.x, hardpoint.y, hardpoint.z};
    return;
  }
}

void vehicle_apply_pending_dents(vehicle* v) {
  if (!v) return;
  rl_deformable_mesh_instance* body = v->model_present ? v->model.mesh_instance : nullptr;
  for (const dent_record* d = v->pending_dents.head; d; d = d->next)
    rl_deformable_mesh_instance_apply_dent(body, d->position, d->radius, d->strength, d->limit, 0);
  // Emptied once applied, so no dent reaches the body twice.
  dent_list_release(&v->pending_dents);
  if (!v->model_present) return;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    if (!part.dents.head) continue;
    // A part without its own instance is dented through the body's, under its instance entry; with
    // its own, the entry is -1.
    rl_deformable_mesh_instance* target = part.render_instance ? part.render_instance : body;
    const int32_t entry = part.render_instance ? -1 : part.instance_entry;
    for (const dent_record* d = part.dents.head; d; d = d->next)
      rl_deformable_mesh_instance_apply_dent(target, d->position, d->radius, d->strength, d->limit, entry);
    dent_list_release(&part.dents);
  }
}

void vehicle_dents_release(vehicle* v, bool all) {
  if (!v) return;
  dent_list_release(&v->pending_dents);
  for (uint32_t i = 0; i < v->model.part_count && i < VEHICLE_MESH_MAX_PARTS; ++i)
    dent_list_release(&v->model.parts[i].dents);
  if (!all) return;
  dent_list_release(&v->dents);
  // The count is cleared together with the list it mirrors.
  v->dent_count = 0;
}
