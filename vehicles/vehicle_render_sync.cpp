// The render synchronisation of a vehicle: what its render instances show of it, run by the
// vehicle's render update (`vehicle::update_render`, defined here so that the vehicle object calls
// into its periphery only through its slots).
#include "render/resources/deformable_mesh_instance.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_update.h"

namespace {

constexpr uint32_t PART_GONE = VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED | VEHICLE_PART_HIDDEN;

bool fade_done(const vehicle* v) { return timestamp_time_since(v->fade_start) >= v->fade_duration; }

// Step 1: the camera distance (once a frame), the LOD and the end of a fade.
void view_and_fades(vehicle* v) {
  const uint32_t frame = vehicle_frame_number();
  if (v->camera_distance_frame != frame || frame == 0) {
    v->camera_distance = vehicle_update_hooks_get().camera_distance(v->position);
    v->camera_distance_frame = frame;
  }
  v->render_lod = vehicle_lod_for_distance(v->camera_distance);
  if ((v->veh_flags & VEH_F_FADING_IN) && fade_done(v)) v->veh_flags &= ~VEH_F_FADING_IN;
  if ((v->veh_flags & VEH_F_FADING_OUT) && fade_done(v)) {
    v->veh_flags &= ~VEH_F_FADING_OUT;
    if (v->veh_flags & VEH_F_FADE_THEN_HIDE) v->visible = 0;
    v->veh_flags &= ~VEH_F_FADE_THEN_HIDE;
  }
}

// A light mesh's two entries in one instance: the on entry while lit, the off entry while not.
void light_entries(rl_deformable_mesh_instance* instance, int32_t on, int32_t off, bool lit, bool shown) {
  if (!instance) return;
  const int16_t on_entry = static_cast<int16_t>(on), off_entry = static_cast<int16_t>(off);
  if (on >= 0) rl_compound_mesh_instance_set_part_visibility(instance, &on_entry, 1, shown && lit);
  if (off >= 0) rl_compound_mesh_instance_set_part_visibility(instance, &off_entry, 1, shown && !lit);
}

// Step 3: each light mesh shows the entry of its state, neither once broken or while its part is
// gone; a part with its own instance draws its lights there and the vehicle's entries stay hidden.
void lights(vehicle* v) {
  critical_section_guard guard(&v->parts_lock);
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    const vehicle_light& light = v->model.lights[i];
    if (!light.group) continue;
    const vehicle_part* part = light.part >= 0 && static_cast<uint32_t>(light.part) < v->model.part_count
                                   ? &v->model.parts[light.part]
                                   : nullptr;
    const bool shown = !(light.flags & VEHICLE_LIGHT_BROKEN) && !(part && (part->flags & PART_GONE));
    const bool lit = (light.flags & VEHICLE_LIGHT_LIT) != 0;
    rl_deformable_mesh_instance* own = part && light.part_on_entry >= 0 ? part->render_instance : nullptr;
    light_entries(v->model.mesh_instance, light.on_entry, light.off_entry, lit, shown && !own);
    light_entries(own, light.part_on_entry, light.part_off_entry, lit, shown);
  }
}

// Step 4: a part drawn by the vehicle's instance shows there while it is on the vehicle; a part
// with its own instance goes with the vehicle and follows its own world transform.
void parts(vehicle* v, bool shown) {
  rl_deformable_mesh_instance* instance = v->model.mesh_instance;
  critical_section_guard guard(&v->parts_lock);
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    if (rl_deformable_mesh_instance* own = part.render_instance) {
      own->set_visible(shown);
      own->set_position(part.world_position);
      own->set_orientation(part.world_orientation);
    }
    if (!instance || part.instance_entry < 0) continue;
    const bool in_vehicle = !(part.flags & PART_GONE) && !part.render_instance;
    if (in_vehicle == ((part.flags & VEHICLE_PART_IN_VEHICLE_INSTANCE) != 0)) continue;
    rl_compound_mesh_instance_set_part_visibility(instance, &part.instance_entry, 1, in_vehicle);
    if (in_vehicle)
      part.flags |= VEHICLE_PART_IN_VEHICLE_INSTANCE;
    else
      part.flags &= ~VEHICLE_PART_IN_VEHICLE_INSTANCE;
  }
}

}  // namespace

void vehicle_render_sync(vehicle* v) {
  if (!v || !v->model_present) return;
  const bool in_view = v->visible != 0;
  if (in_view) view_and_fades(v);
  const bool shown = v->visible != 0;
  if (rl_deformable_mesh_instance* instance = v->model.mesh_instance) {
    instance->set_visible(shown);
    if (shown) {
      // missing: the walker's own body frame for its render instance; a walker's instance follows
      // its object.
      instance->set_position(v->position);
      instance->set_orientation(v->orientation);
      instance->opacity = vehicle_fade_alpha(v);
      // missing: the renderer's level choice by the chosen LOD; the compound instance draws each
      // sub-mesh at one level, and the chosen LOD is kept in `render_lod`.
    }
  }
  lights(v);
  if (vehicle_part_bodies_active(v)) vehicle_parts_update_pose(v, false);
  parts(v, shown);
}

void vehicle::update_render() {
  vehicle_render_sync(this);
  object::update_render();
}
