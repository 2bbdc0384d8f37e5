// The walker's model: its rig (controller, player and pose), the chassis on the root bone, a body
// per part driven toward its bone, the part constraints of the mesh container and the foot body.
#include <strings.h>

#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "base/path.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim_rig_registry.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_physics_helpers.h"
#include "vehicles/walker/walker.h"

static_assert(WALKER_POSE_BONES >= ANIM_POSE_MAX_BONES);

namespace {

constexpr uint32_t PROPERTY_OWNER_HANDLE = 7;
constexpr uint32_t PROPERTY_WALKER_PART = 12;
constexpr float PART_DAMPING = 0.1f;
constexpr float BASE_BLEND = 0.3f;
constexpr uint32_t FOOT_BODY_LAYER = 14;
constexpr float FOOT_BODY_RAISE = 0.05f;
constexpr float FOOT_BODY_FORWARD_COMBAT = 1.4f;
constexpr float FOOT_BODY_EXTRA = 0.1f;
constexpr float DEGREES = 0.017453f;
constexpr float UNLIMITED = 1e14f;

kit_vec3 to_kit(const vector3& v) { return kit_vec3{v.x, v.y, v.z}; }

void tag_owner(walker* w, body_handle body) {
  if (body != BODY_NONE && !physkit_entity_has_property(body, PROPERTY_OWNER_HANDLE))
    physkit_entity_add_property(body, PROPERTY_OWNER_HANDLE, w->handle);
}

// The row's rig: registered under its file name, or (as the rig library loads them) its stem.
const anim_rig* find_rig(const char* file_name) {
  if (!file_name) return nullptr;
  if (const anim_rig* rig = anim_rig_at(anim_rig_find(file_name))) return rig;
  char stem[ANIM_RIG_NAME_SIZE];
  return path_strip_extension(stem, sizeof stem, file_name) ? anim_rig_at(anim_rig_find(stem)) : nullptr;
}

// The controller for the row's set, a player of the row's rig, the base state 106 with the
// transition 676, and each part's bone by its name.
bool bind_rig(walker* w) {
  const anim_rig* rig = w->info ? find_rig(w->info->rig_filename) : nullptr;
  if (!rig) {
    msg_set("walker %s: its rig \"%s\" is not loaded", w->info && w->info->name ? w->info->name : "",
            w->info && w->info->rig_filename ? w->info->rig_filename : "");
    return false;
  }
  anim_controller* c = anim_controller_alloc(w->info->anim_set);
  if (!c) return false;
  const int player = anim_player_alloc(rig, -1);
  if (player < 0) {
    anim_controller_free(c);
    return false;
  }
  c->player = player;
  w->anim_controller = c;
  w->rig_id = player;
  w->model.rig = const_cast<anim_rig*>(rig);
  anim_controller_set_base_state(c, BASE_BLEND, WALKER_ANIM_CROUCH, -1, WALKER_ANIM_CUSTOM, -1);
  for (uint32_t i = 0; i < w->model.part_count; ++i)
    w->model.part_bones[i] = w->model.parts[i].def ? anim_player_find_bone(player, w->model.parts[i].def->name) : -1;
  return true;
}

void unbind_rig(walker* w) {
  if (anim_controller* c = walker_controller(w)) anim_controller_free(c);
  if (w->rig_id >= 0) {
    anim_player_release_modifiers(w->rig_id);
    anim_player_free(w->rig_id);
  }
  w->anim_controller = nullptr;
  w->rig_id = -1;
  w->model.rig = nullptr;
}

void find_leg_bones(walker* w) {
  const char* const* names = walker_leg_bone_names(w->walker_kind);
  for (int leg = 0; leg < 2; ++leg) {
    walker_leg& l = w->legs[leg];
    l = walker_leg{};
    l.leg_index = leg;
    l.thigh_bone = anim_player_find_bone(w->rig_id, names[3 * leg]);
    l.calf_bone = anim_player_find_bone(w->rig_id, names[3 * leg + 1]);
    l.foot_bone = anim_player_find_bone(w->rig_id, names[3 * leg + 2]);
  }
}

// Step 3: a body per part at its bone, tagged, damped 0.1, its shapes in the chassis switched off.
bool build_part_bodies(walker* w) {
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    vehicle_part& part = w->model.parts[i];
    w->part_drive[i] = walker_part_drive{};
    if (!part.def || part.def->shape < 0) continue;  // a part without collision stays drawn with the walker
    vector3 p;
    matrix33 o;
    if (walker_bone_world(w, w->model.part_bones[i], &p, &o)) vehicle_part_set_world_transform(o, &part, w, p);
    if (!vehicle_part_create_rigid_body(&part, w)) {
      msg_set("walker %s: part \"%s\" got no body", w->info && w->info->name ? w->info->name : "", part.def->name);
      return false;
    }
    tag_owner(w, part.body);
    physkit_entity_add_property(part.body, PROPERTY_WALKER_PART, 1);
    kit_body_set_damping(part.body, PART_DAMPING, PART_DAMPING);
    part.flags |= VEHICLE_PART_DYNAMIC | VEHICLE_PART_BONE_DRIVEN;
    vehicle_part_set_shape_filters(&part, w, COLLISION_INFO_DEFAULT_BODY);
    vehicle_part_acquire_render_instances(&part, w);
  }
  physics_entity_add_flush();
  kit_world* world = physics_world_get();
  for (uint32_t i = 0; i < w->model.part_count && world; ++i)
    if (w->model.parts[i].body != BODY_NONE)
      w->part_antigravity[i] = vehicle_antigravity_add(world, w->model.parts[i].body);
  return true;
}

body_handle constraint_body(walker* w, int index) {
  if (index <= 0) return w->body;
  return static_cast<uint32_t>(index - 1) < w->model.part_count ? w->model.parts[index - 1].body : BODY_NONE;
}

// Step 4: the container's constraints in world space from the part frames.
void build_part_constraints(walker* w) {
  w->part_constraint_count = 0;
  const vehicle_mesh* mesh = w->model.mesh;
  for (size_t i = 0; mesh && i < mesh->constraints.size() && w->part_constraint_count < WALKER_MAX_PARTS; ++i) {
    const vehicle_mesh_constraint& c = mesh->constraints[i];
    const int part = c.part - 1;
    if (part < 0 || static_cast<uint32_t>(part) >= w->model.part_count) continue;
    const vehicle_part& p = w->model.parts[part];
    const body_handle a = p.body, b = constraint_body(w, c.other);
    if (a == BODY_NONE || b == BODY_NONE || a == b) continue;
    // The frame carried by the constrained part's world transform.
    matrix33 frame;
    matrix33_multiply(frame, c.frame.orientation, p.world_orientation);
    const vector3 pivot = vector3_to_world(c.frame.position, p.world_position, p.world_orientation);
    kit_constraint_info data;
    data.pivot = to_kit(pivot);
    switch (c.kind) {
      case VEHICLE_CONSTRAINT_BALL: data.kind = KIT_CONSTRAINT_BALL_AND_SOCKET; break;
      case VEHICLE_CONSTRAINT_HINGE:
        data.kind = KIT_CONSTRAINT_LIMITED_HINGE;
        data.axis = to_kit(frame.up * -1.0f);
        data.limited = true;
        data.min_limit = c.limited ? c.values[1] * DEGREES : -UNLIMITED;
        data.max_limit = c.limited ? c.values[2] * DEGREES : UNLIMITED;
        break;
      case VEHICLE_CONSTRAINT_PRISMATIC:
        data.kind = KIT_CONSTRAINT_PRISMATIC;
        data.pivot = to_kit(p.world_position);
        data.axis = to_kit(w->orientation.forward);
        data.limited = true;
        data.min_limit = c.values[1];
        data.max_limit = c.values[2];
        break;
      default:
        // The three angle pairs: (1, 2) the twist limits, (3, 4) the plane limits, (5, 6) the
        // cone, whose single angle in the kit is the larger of the pair.
        data.kind = KIT_CONSTRAINT_RAGDOLL;
        data.axis = to_kit(frame.right);
        data.plane_axis = to_kit(frame.forward);
        data.twist_min = c.values[0] * DEGREES;
        data.twist_max = c.values[1] * DEGREES;
        data.plane_min = c.values[2] * DEGREES;
        data.plane_max = c.values[3] * DEGREES;
        data.cone_angle = std::max(std::fabs(c.values[4]), std::fabs(c.values[5])) * DEGREES;
        break;
    }
    const float threshold = c.break_threshold > 0.0f ? c.break_threshold : 0.0f;
    const physkit_constraint made = physkit_constraint_create(data, a, b, threshold);
    if (made != PHYSKIT_NO_CONSTRAINT) w->part_constraints[w->part_constraint_count++] = made;
  }
}

// Step 5: the part indices grouped by their bones, in bone order (parts without one last).
void order_parts_by_bone(walker* w) {
  int32_t* out = w->parts_by_bone;
  int n = 0;
  for (uint32_t i = 0; i < w->model.part_count; ++i) out[n++] = static_cast<int32_t>(i);
  std::stable_sort(out, out + n, [w](int32_t a, int32_t b) {
    const uint32_t ba = static_cast<uint32_t>(w->model.part_bones[a]),
                   bb = static_cast<uint32_t>(w->model.part_bones[b]);
    return ba < bb;
  });
  w->parts_by_bone_count = n;
}

// Step 6: the capsule under the walker, nearly a ball resting on the walker's origin.
bool build_foot_body(walker* w) {
  const float r = walker_foot_radius(w->walker_kind);
  const float z0 = w->walker_kind == WALKER_KIND_COMBAT ? FOOT_BODY_FORWARD_COMBAT : 0.0f;
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.position = w->position + vector3{0.0f, FOOT_BODY_RAISE, 0.0f};
  ci.orientation = w->orientation;
  ci.shape_kind = PHYSKIT_SHAPE_KIND_CAPSULE;
  ci.point_a = vector3{0.0f, r, z0};
  ci.point_b = vector3{0.0f, r + 0.01f, z0};
  ci.radius = r;
  // missing: a field for the record's value after the radius (0.1 here, 0.05 by default) in the
  // physics layer's creation record; the capsule is made without it.
  ci.mass = w->get_mass();
  ci.material_a = w->get_hit_material(0, 0, BODY_NONE);
  ci.material_b = w->get_hit_material_2(0, 0, BODY_NONE);
  box_inertia_diagonal(&ci.center_of_mass, &ci.inertia, vector3{-r, -r, -r}, vector3{r, r, r}, ci.mass);
  ci.center_of_mass = vector3{};
  ci.flags |= PHYSKIT_BODY_EXPLICIT_MASS;
  ci.motion_type = KIT_MOTION_STABILIZED_BOX_INERTIA;
  ci.filter_info = collision_filter_make(FOOT_BODY_LAYER, physics_next_system_group());
  ci.owner = w;
  w->foot_body = physkit_rigid_body_create(ci);
  if (w->foot_body == BODY_NONE) return false;
  w->foot_body_height = r;
  // No inertia: the capsule never turns on its own; the walker turns it.
  physkit_body_set_mass_properties(w->foot_body, vector3{}, ci.mass, matrix33{vector3{}, vector3{}, vector3{}});
  tag_owner(w, w->foot_body);
  w->contact.aux_body = w->foot_body;
  return true;
}

}  // namespace

void walker_update_rig(walker* w, float seconds) {
  anim_controller* c = walker_controller(w);
  if (!c || w->rig_id < 0) return;
  anim_controller_update(c);
  anim_controller_remove_finished(c);
  anim_player_update(w->rig_id, seconds);
  if (!anim_player_alloc_bones(w->rig_id)) return;
  // A fresh pose has no leg overrides: the feet add theirs after the physics step.
  for (int slot = 0; slot < ANIM_MODIFIER_SLOTS; ++slot) anim_player_clear_modifier_slot(w->rig_id, slot);
  if (anim_player_compute_pose(w->rig_id, w->pose_local, nullptr, 0) > 0)
    anim_player_build_matrices(w->rig_id, w->pose_local, nullptr, 0);
}

void walker_rebuild_pose(walker* w) {
  if (w->rig_id < 0 || !anim_player_alloc_bones(w->rig_id)) return;
  if (anim_player_compute_pose(w->rig_id, w->pose_local, nullptr, 0) > 0)
    anim_player_build_matrices(w->rig_id, w->pose_local, nullptr, 0);
}

bool walker_bone_world(walker* w, int bone, vector3* position, matrix33* orientation) {
  vector3 p;
  matrix33 o;
  if (w->rig_id < 0 || bone < 0 || !anim_player_get_bone_transform(w->rig_id, bone, &p, &o)) return false;
  p.y += w->height_offset;
  *position = vector3_to_world(p, w->position, w->orientation);
  matrix33_multiply(*orientation, o, w->orientation);
  return true;
}

bool walker_model_init(walker* w) {
  if (!bind_rig(w)) return false;
  find_leg_bones(w);
  // 0. The rig advanced once.
  walker_update_rig(w, 0.0f);
  // 1. The chassis on the root bone (drive reference), owned.
  tag_owner(w, w->body);
  vector3 root;
  matrix33 root_orientation;
  if (walker_bone_world(w, 0, &root, &root_orientation)) physkit_body_set_transform(w->body, root, w->orientation);
  w->root_position = root;
  physics_entity_add_flush();
  // 2. The chassis floats: its drive carries it.
  if (kit_world* world = physics_world_get()) w->chassis_antigravity = vehicle_antigravity_add(world, w->body);
  // 3 and 4.
  if (!build_part_bodies(w)) return false;
  build_part_constraints(w);
  // 5. The kit's deactivation class is a creation setting: the chassis keeps the class it was made
  // with, and the drive wakes it every step.
  order_parts_by_bone(w);
  // Walkers get no turrets (the vehicle's stream-in makes none for them).
  // 6.
  if (!build_foot_body(w)) return false;
  w->contact.walk_mode = w->walker_kind;
  w->contact.part_count = static_cast<int>(std::min<uint32_t>(w->model.part_count, WALKER_PARTS));
  return true;
}

void walker_model_release(walker* w) {
  kit_world* world = physics_world_get();
  if (world) vehicle_antigravity_remove(world, w->foot_antigravity);
  w->foot_antigravity = nullptr;
  if (w->foot_body != BODY_NONE) physkit_rigid_body_release(w->foot_body);
  w->foot_body = BODY_NONE;
  w->contact.aux_body = BODY_NONE;
  for (int i = 0; i < w->part_constraint_count; ++i) physkit_constraint_remove(w->part_constraints[i]);
  w->part_constraint_count = 0;
  if (world) {
    vehicle_antigravity_remove(world, w->chassis_antigravity);
    for (vehicle_antigravity*& a : w->part_antigravity) {
      vehicle_antigravity_remove(world, a);
      a = nullptr;
    }
  }
  w->chassis_antigravity = nullptr;
  unbind_rig(w);
}
