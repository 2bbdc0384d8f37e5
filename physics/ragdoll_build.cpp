/*
 * Turns an animated character's rig into twelve physics bodies and eleven joint definitions held
 * in one ragdoll slot. ragdoll_build resolves bone names into the slot's table, makes one body per
 * row at the bone's model-space position, then derives the joints from where those bodies stand.
 * ragdoll_create_joints is a separate, later step that turns the stored definitions into
 * constraints at the bodies' placement at that moment. The slot carries the state between the two,
 * and the same body indices (0 is the head, 1 the root) run through the tables and the special
 * cases in the code.
 */
#include "physics/ragdoll_build.h"

#include <cmath>
#include <cstring>

#include "base/math_scalar.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "physics/character_hooks.h"
#include "physics/human_proxy_state.h"
#include "physics/ragdoll_slot_state.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"

// Indexed by body number, with -1 for the root: entry 6 (r-calf) is 4 (r-thigh). A parent can have
// the higher index, as the head (0) hangs from body 3, so one ascending pass does not meet parents
// before children.
const int8_t RAGDOLL_PARENT_BODY[RAGDOLL_BODY_COUNT] = {3, -1, 1, 2, 1, 1, 4, 5, 3, 3, 8, 9};

namespace {

// The row's position is the body number. Radius and mass are used as they stand, while bone
// positions are multiplied by the character's scale, so a larger character gets longer capsules of
// the same thickness and weight.
struct body_row {
  const char* bone;
  // Gives the capsule's far end and the bone's direction. The head names itself, so it has
  // neither, and make_shape gives it a sphere instead.
  const char* end_bone;
  float radius;
  float mass;
};

// clang-format off
const body_row BODY_TABLE[RAGDOLL_BODY_COUNT] = {
    {"head", "head", 0.125f, 4.0f},           {"root", "spine1", 0.16f, 20.0f},
    {"spine1", "spine2", 0.17f, 20.0f},       {"spine2", "head", 0.17f, 20.0f},
    {"r-thigh", "r-calf", 0.12f, 5.5f},       {"l-thigh", "l-calf", 0.12f, 5.5f},
    {"r-calf", "r-foot", 0.10f, 4.5f},        {"l-calf", "l-foot", 0.10f, 4.5f},
    {"r-upperarm", "r-foretwist", 0.08f, 2.0f}, {"l-upperarm", "l-foretwist", 0.08f, 2.0f},
    {"r-foretwist", "r-hand", 0.07f, 1.8f},   {"l-foretwist", "l-hand", 0.07f, 1.8f},
};

// Where a joint's axes come from: the row's own vectors, or the rig's bone directions for
// shoulders and hinges, whose vectors in the row stay empty.
enum joint_axes { AXES_FIXED, AXES_ARM, AXES_HINGE };

struct joint_row {
  int kind;
  // The order matters for hinges: hinge_axis crosses A's direction with B's, so swapping them
  // reverses the axis and with it the sense of the limits.
  int8_t a, b;
  int axes;
  vector3 twist;
  vector3 plane;
  // The cone pair may be lopsided; define_joint makes it symmetric and keeps the difference as a
  // turn.
  float cone_min, cone_max, plane_min, plane_max, twist_min, twist_max;
  float friction;
};

constexpr float SPINE_CONE = 0.436325f, SPINE_PLANE_MIN = -0.34906f, SPINE_PLANE_MAX = 0.17453f,
                SPINE_TWIST = 0.087265f;
constexpr int RAGDOLL = KIT_CONSTRAINT_RAGDOLL, HINGE = KIT_CONSTRAINT_LIMITED_HINGE;

// The pivot is always body B's position; hinges keep their limits in the twist pair.
const joint_row JOINT_TABLE[RAGDOLL_JOINT_COUNT] = {
    {RAGDOLL, 3, 0, AXES_FIXED, {0, 1, 0}, {0, 0, 1}, -0.261795f, 0.261795f, -1.57077f, 1.57077f, -0.610855f,
     0.610855f, 0.3f},
    {RAGDOLL, 1, 2, AXES_FIXED, {0, 0, 1}, {0, -1, 0}, -SPINE_CONE, SPINE_CONE, SPINE_PLANE_MIN, SPINE_PLANE_MAX,
     -SPINE_TWIST, SPINE_TWIST, 0.7f},
    {RAGDOLL, 2, 3, AXES_FIXED, {0, 0, 1}, {0, -1, 0}, -SPINE_CONE, SPINE_CONE, SPINE_PLANE_MIN, SPINE_PLANE_MAX,
     -SPINE_TWIST, SPINE_TWIST, 0.7f},
    {RAGDOLL, 1, 4, AXES_FIXED, {0, -1, 0}, {-1, 0, 0}, -1.483505f, -0.017453f, 0.0f, 0.17453f, -0.261795f,
     0.261795f, 0.7f},
    {RAGDOLL, 1, 5, AXES_FIXED, {0, -1, 0}, {-1, 0, 0}, -1.483505f, -0.017453f, -0.17453f, 0.0f, -0.261795f,
     0.261795f, 0.7f},
    {HINGE, 6, 4, AXES_HINGE, {}, {}, 0, 0, 0, 0, 0.0f, 1.91983f, 0.5f},
    {HINGE, 7, 5, AXES_HINGE, {}, {}, 0, 0, 0, 0, 0.0f, 1.91983f, 0.5f},
    {RAGDOLL, 3, 8, AXES_ARM, {}, {}, -0.785385f, 0.17453f, -1.22171f, 0.043633f, -0.34906f, 0.34906f, 0.7f},
    {RAGDOLL, 3, 9, AXES_ARM, {}, {}, -0.17453f, 0.785385f, -1.22171f, 0.043633f, -0.34906f, 0.34906f, 0.7f},
    {HINGE, 10, 8, AXES_HINGE, {}, {}, 0, 0, 0, 0, 0.17453f, 1.39624f, 0.1f},
    {HINGE, 11, 9, AXES_HINGE, {}, {}, 0, 0, 0, 0, 0.17453f, 1.39624f, 0.1f},
};
// clang-format on

constexpr float CENTRE_EPSILON = 1.1920929e-7f;
constexpr float INERTIA_SCALE = 4.0f;

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 vg(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// The model-space positions of a body's bone and end bone, scaled.
void bone_positions(const ragdoll_slot* slot, int body, vector3* start, vector3* end) {
  // Positions come from the animation hooks through the slot's owner rig, so owner_rig and the
  // table must be filled before anything here asks for a bone.
  const character_hooks& anim = character_hooks_get();
  float scale = anim.scale(slot->owner_rig);
  *start = anim.bone_position(slot->owner_rig, slot->table[body].bone);
  *end = anim.bone_position(slot->owner_rig, slot->table[body].end_bone);
  if (scale != 1.0f) {
    *start *= scale;
    *end *= scale;
  }
}

vector3 direction(const ragdoll_slot* slot, int body) {
  // Unit length, so the character's scale drops out. It is not meant for the head, whose start and
  // end are the same bone.
  vector3 start, end;
  bone_positions(slot, body, &start, &end);
  return vector3_normalized_safe(end - start);
}

// The body's shape: the head's sphere lifted by its radius, else a capsule to the end bone that
// stops one radius short, except for the calves and foretwists, which reach it.
kit_shape* make_shape(ragdoll_slot* slot, int body, const vector3& start, const vector3& end) {
  ragdoll_body_entry& e = slot->table[body];
  if (body == 0) {
    kit_shape* sphere = kit_shape_create_sphere(e.radius);
    if (!sphere) return nullptr;
    // shape_end is relative to the body's position: the sphere's centre here, the far end of the
    // capsule's axis below.
    e.shape_end = {0.0f, e.radius, 0.0f};
    kit_shape* moved = kit_shape_create_translate(sphere, kv(e.shape_end));
    // This function's own reference is dropped whether or not the translated shape was made.
    kit_shape_remove_reference(sphere);
    return moved;
  }
  vector3 offset = end - start;
  bool reaches = body == 6 || body == 7 || body == 10 || body == 11;
  // The rounded cap adds one radius beyond the axis, so pulling the axis back puts the tip on the
  // end bone: a thigh 0.45 long with radius 0.12 gets an axis of 0.33.
  if (!reaches) offset -= vector3_normalized_safe(offset) * e.radius;
  e.shape_end = offset;
  return kit_shape_create_capsule({0.0f, 0.0f, 0.0f}, kv(offset), e.radius);
}

bool make_body(ragdoll_slot* slot, int index, int body, object* owner) {
  // The body's origin sits on its start bone and its rotation is left at the default; the pose's
  // rotation is kept apart in slot->bone_rotation.
  vector3 start, end;
  bone_positions(slot, body, &start, &end);
  const ragdoll_body_entry& e = slot->table[body];
  kit_shape* shape = make_shape(slot, body, start, end);
  kit_mass_properties mp;
  // The order of the test matters: mass properties are computed only for a shape that exists, and
  // a shape without them is released before returning.
  if (!shape || !kit_shape_compute_mass_properties(shape, e.mass, &mp)) {
    if (shape) kit_shape_remove_reference(shape);
    msg_set("ragdoll body %d: no shape (%s)", body, kit_last_error());
    return false;
  }
  kit_body_info info;
  info.shape = shape;
  info.filter_info = COLLISION_INFO_RAGDOLL_BONE;
  info.position = kv(start);
  info.mass = e.mass;
  info.center_of_mass = mp.center_of_mass;
  // Shifts the head's centre of mass along z by a quarter of its radius, 0.03125 for 0.125.
  if (body == 0) info.center_of_mass.z += 0.25f * e.radius;
  info.inertia = mp.inertia;
  // Only the inertia grows, not the mass: the body is four times harder to spin but falls and
  // pushes with the same weight.
  for (kit_vec3& c : info.inertia.column) c = {c.x * INERTIA_SCALE, c.y * INERTIA_SCALE, c.z * INERTIA_SCALE};
  info.motion_type = KIT_MOTION_BOX_INERTIA;
  info.quality_type = KIT_QUALITY_RAGDOLL;
  // A body lying on the ground keeps a little jitter from its joints' limits pressing against the
  // contacts (spikes of about 0.35 m/s and 0.7 rad/s every few seconds); with the low class's
  // thresholds the ragdoll never fell asleep, so a dead body was never frozen.
  info.solver_deactivation = KIT_DEACTIVATION_MEDIUM;
  info.linear_damping = 0.2f;
  info.angular_damping = 2.0f;
  info.friction = 7.0f;
  info.restitution = body == 0 ? 1.0f : 0.075f;
  kit_object_id id = kit_body_create(info);
  // Released after the create call on both outcomes, so the failure path below has no shape left
  // to free.
  kit_shape_remove_reference(shape);
  if (id == KIT_NO_OBJECT) {
    msg_set("ragdoll body %d refused: %s", body, kit_last_error());
    return false;
  }
  slot->bodies[body] = id;
  // The pointer has already been converted to object*, so code reading the property must cast it
  // back to object* and not to the derived type.
  physkit_entity_add_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(owner));
  physkit_entity_add_property(id, RAGDOLL_PROPERTY_SLOT, static_cast<uint64_t>(index));
  physkit_entity_add_property(id, RAGDOLL_PROPERTY_MARK, 1);
  return true;
}

// The shoulder's axes from the upper arm: twist along the arm, plane across it and forward.
void arm_axes(const ragdoll_slot* slot, int arm, vector3* twist, vector3* plane) {
  *twist = direction(slot, arm);
  *plane = vector3_cross(*twist, {0.0f, 0.0f, 1.0f});
  // An arm along x gives (1,0,0) x (0,0,1) = (0,-1,0). An arm along z makes the product vanish,
  // and y, which is perpendicular to it, stands in.
  if (vector3_normalize_safe_length(*plane) < 1e-4f) *plane = {0.0f, 1.0f, 0.0f};
}

// A hinge's axis: the cross product of the two bones' directions (model x when they are parallel).
vector3 hinge_axis(const ragdoll_slot* slot, int a, int b) {
  // Both directions are unit vectors, so the product's length is the sine of the angle between
  // them; below 1e-4 the bones count as straight and the product's direction would be mostly
  // rounding noise.
  vector3 axis = vector3_cross(direction(slot, a), direction(slot, b));
  if (vector3_normalize_safe_length(axis) < 1e-4f) axis = {1.0f, 0.0f, 0.0f};
  return axis;
}

// Reads the positions of both bodies, so every body a row names must exist first.
void define_joint(ragdoll_slot* slot, int j) {
  const joint_row& row = JOINT_TABLE[j];
  ragdoll_joint_def& d = slot->joint_defs[j];
  // Each branch below fills only its own limits, so the reset keeps values of an earlier build
  // from showing through.
  d = ragdoll_joint_def{};
  d.body_a = row.a;
  d.body_b = row.b;
  kit_constraint_info& info = d.info;
  info.kind = row.kind;
  vector3 pos_a = vg(kit_body_position(slot->bodies[row.a]));
  vector3 pos_b = vg(kit_body_position(slot->bodies[row.b]));
  vector3 twist = row.twist, plane = row.plane;
  if (row.axes == AXES_ARM) arm_axes(slot, row.b, &twist, &plane);
  if (row.axes == AXES_HINGE) twist = hinge_axis(slot, row.a, row.b);
  // Bodies are built unturned in model space: A's frame differs from the model's by its position.
  info.pivot = kv(pos_b - pos_a);
  // Valid as A's local axes only because the bodies are still unturned; make_joint later carries
  // them into the world with A's rotation.
  info.axis = kv(twist);
  info.plane_axis = kv(plane);
  info.max_friction = row.friction;
  info.limit_stiffness = 0.0f;
  if (row.kind == HINGE) {
    info.limited = true;
    info.min_limit = row.twist_min;
    info.max_limit = row.twist_max;
  } else {
    ragdoll_cone_symmetric(row.cone_min, row.cone_max, &info.cone_angle, &d.twist_turn);
    info.plane_min = row.plane_min;
    info.plane_max = row.plane_max;
    info.twist_min = row.twist_min;
    info.twist_max = row.twist_max;
  }
  slot->joint_offsets[j] = pos_b - pos_a;
}

// For directions, which must not pick up the translation; the pivot goes through
// kit_transform_point instead.
kit_vec3 rotate_kit(const kit_transform& t, const kit_vec3& v) { return kit_rotate(t.rotation, v); }

// Makes one joint at A's current placement. A ragdoll joint's cone is centred on A's twist axis
// turned about the plane axis: B is turned by the same amount about the pivot while the kit takes
// both frames, so only A's frame carries the turn.
physkit_constraint make_joint(const ragdoll_slot* slot, int j) {
  const ragdoll_joint_def& d = slot->joint_defs[j];
  body_handle a = slot->bodies[d.body_a], b = slot->bodies[d.body_b];
  kit_transform ta, tb;
  if (!kit_body_get_transform(a, &ta) || !kit_body_get_transform(b, &tb)) return PHYSKIT_NO_CONSTRAINT;
  // Works on a copy: the slot's definition stays in A's local frame, so a joint can be made again
  // after the bodies have moved.
  kit_constraint_info info = d.info;
  info.pivot = kit_transform_point(ta, d.info.pivot);
  info.axis = rotate_kit(ta, d.info.axis);
  info.plane_axis = rotate_kit(ta, d.info.plane_axis);
  float turn = d.twist_turn;
  // Hinges and joints with a symmetric cone need no turn, so B is not moved for them.
  if (turn == 0.0f) return physkit_constraint_create(info, a, b, 0.0f);
  vector3 plane = vg(info.plane_axis), axis = vg(info.axis);
  vector3 pivot = vg(info.pivot);
  matrix33 r;
  matrix33_from_axis_angle(r, vector3_normalized_safe(plane), turn);
  info.axis = kv(vector3_rotated(axis, r));
  vector3 pos_b = vg(tb.translation);
  kit_transform turned = tb;
  // Position and rotation turn together about the pivot, so B swings rigidly and the pivot stays
  // at the same point of B.
  turned.translation = kv(pivot + vector3_rotated(pos_b - pivot, r));
  kit_rotation rk = kit_rotation_from_matrix33(r);
  for (kit_vec3& c : turned.rotation.column) c = kit_rotate(rk, c);
  kit_body_set_transform(b, turned);
  physkit_constraint c = physkit_constraint_create(info, a, b, 0.0f);
  // B goes back to its saved placement before the result is returned, even when no constraint was
  // made.
  kit_body_set_transform(b, tb);
  return c;
}

}  // namespace

void ragdoll_cone_symmetric(float cone_min, float cone_max, float* half_width, float* twist_turn) {
  float centre = (cone_min + cone_max) * 0.5f;
  *half_width = (cone_max - cone_min) * 0.5f;
  *twist_turn = std::fabs(centre) > CENTRE_EPSILON ? -centre : 0.0f;
}

bool ragdoll_fill_body_table(ragdoll_slot* slot, const anim_player* player) {
  // Stays -1 until every bone is found, so a failed fill never looks complete, even though earlier
  // rows may already be overwritten.
  slot->body_count = -1;
  const character_hooks& anim = character_hooks_get();
  if (!player || !anim.has_rig(player)) {
    msg_set("ragdoll: the character has no rig");
    return false;
  }
  const int bone_count = anim.bone_count(player);
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    const body_row& row = BODY_TABLE[i];
    int bone = anim.find_bone(player, row.bone);
    int end = anim.find_bone(player, row.end_bone);
    // The upper bound matters too, because ragdoll_build uses the bone number to index the pose
    // array.
    if (bone < 0 || end < 0 || bone >= bone_count || end >= bone_count) {
      msg_set("ragdoll: the rig has no bone \"%s\" or \"%s\"", row.bone, row.end_bone);
      return false;
    }
    slot->table[i] =
        ragdoll_body_entry{static_cast<int16_t>(bone), static_cast<int16_t>(end), row.radius, row.mass, {}};
  }
  slot->body_count = RAGDOLL_BODY_COUNT;
  return true;
}

// Meaningful only once the body's shape has been made, since filling the table resets the value.
// An unknown slot or body gives the default vector.
vector3 ragdoll_body_shape_end(int index, int body) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  if (!slot || body < 0 || body >= RAGDOLL_BODY_COUNT) return {};
  return slot->table[body].shape_end;
}

// Makes bodies and joint definitions but no constraints. It returns at the first failure, leaving
// the bodies made so far in slot->bodies, and it does not touch slot->joints.
bool ragdoll_build(int index, human_record* human) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  if (!slot || !human || !human->anim) {
    msg_set("ragdoll build: no slot %d or no character", index);
    return false;
  }
  // The owner rig is set for the build; the caller keeps it only on success.
  slot->owner_rig = human->anim;
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    slot->hit[i] = 0;
    slot->weight[i] = 0.0f;
    slot->hit_age[i] = 0.0f;
  }
  if (!ragdoll_fill_body_table(slot, human->anim)) return false;
  slot->in_world = false;
  slot->joints_added = false;
  slot->acceleration_on = true;
  slot->pending_hit = false;
  slot->contact_mark = false;
  timestamp_set(slot->stiffness_timer, 0);
  matrix43* pose = character_hooks_get().pose(human->anim);
  float scale = character_hooks_get().scale(human->anim);
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    matrix33 r = pose ? pose[slot->table[i].bone].orientation : matrix33{};
    // Divides the scale out of the axes before they are orthonormalised; a scale of 0 is passed
    // over to avoid dividing by zero.
    if (scale != 1.0f && scale != 0.0f)
      r = {r.right * (1.0f / scale), r.up * (1.0f / scale), r.forward * (1.0f / scale)};
    matrix33_orthonormalize_safe(r);
    slot->bone_rotation[i] = r;
    if (!make_body(slot, index, i, human)) return false;
  }
  // A loop of its own, because a row can name any two bodies: the first joins 3 and 0.
  for (int j = 0; j < RAGDOLL_JOINT_COUNT; ++j) define_joint(slot, j);
  slot->joint_count = RAGDOLL_JOINT_COUNT;
  return true;
}

bool ragdoll_create_joints(ragdoll_slot* slot) {
  bool ok = true;
  for (int j = 0; j < slot->joint_count; ++j) {
    // Joints that exist are kept, so a repeated call makes only those still absent; a handle left
    // in the slot also counts as existing.
    if (slot->joints[j] != PHYSKIT_NO_CONSTRAINT) continue;
    const ragdoll_joint_def& d = slot->joint_defs[j];
    // A joint with an absent body is skipped without counting as a failure.
    if (slot->bodies[d.body_a] == BODY_NONE || slot->bodies[d.body_b] == BODY_NONE) continue;
    slot->joints[j] = make_joint(slot, j);
    // A refused joint makes the result false but does not stop the loop, so the others are still
    // made.
    ok = ok && slot->joints[j] != PHYSKIT_NO_CONSTRAINT;
  }
  // Runs after the loop because it works on the joints as one tree.
  kit_constraint_tree_optimize_inertia(slot->joints, slot->joint_count, RAGDOLL_INERTIA_FACTOR);
  return ok;
}
