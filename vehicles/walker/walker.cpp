// The walker object: its kinds, the overrides of the vehicle's operations, the property block,
// streaming, destruction and the answers other code asks of it.
#include "vehicles/walker/walker.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "base/message.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "render/assets/decal_library.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_physics_helpers.h"
#include "vehicles/walker/walker_damage.h"
#include "vehicles/walker/walker_legs.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// Compared without regard to case in walker_kind_of_row; a row with one of these names is a mini
// walker.
constexpr const char* MINI_ROWS[] = {"walker_min", "walker_min2", "walker_min3"};
// Both bone lists run thigh, calf, foot, left leg first, so entry 3 starts the right leg. They
// differ only in the underscore or hyphen of the names.
constexpr const char* MINI_LEG_BONES[6] = {"l_thigh", "l_calf", "l_foot", "r_thigh", "r_calf", "r_foot"};
constexpr const char* LEG_BONES[6] = {"l-thigh", "l-calf", "l-foot", "r-thigh", "r-calf", "r-foot"};
// Indexed by kind, as are the two growth tables below: 0 mini, 1 flamer, 2 combat.
constexpr float FOOT_RADIUS[3] = {1.6f, 1.75f, 2.5f};
constexpr vector3 GROW_MIN[3] = {{-0.4f, -0.5f, -0.45f}, {-0.2f, -0.6f, -0.2f}, {-0.5f, -0.5f, -1.35f}};
constexpr vector3 GROW_MAX[3] = {{0.4f, 0.6f, 0.5f}, {0.2f, 0.5f, 0.25f}, {0.5f, 0.6f, 0.75f}};
// Half the edge of the cube that stands in for the pose box, so the cube is 1.5 wide.
constexpr float NO_MODEL_BOX = 0.75f;
constexpr const char* THRUSTER_PROP = "Large_Thruster_1";
// Replication class of walkers in a match.
constexpr int WALKER_REPLICATION_CLASS = 11;

walker_effects g_effects;

// Keeps the table lookups inside their three entries: a kind of -1 reads entry 0 and a kind of 7
// reads entry 2.
int kind_index(int kind) { return std::clamp(kind, WALKER_KIND_MINI, WALKER_KIND_COMBAT); }

// Keeps the heading and drops pitch and roll. A forward of (0, 0.6, 0.8) gives right (0.8, 0, 0),
// normalized to (1, 0, 0), and so a level forward of (0, 0, 1).
matrix33 upright(const matrix33& m) {
  const vector3 up{0.0f, 1.0f, 0.0f};
  vector3 right = vector3_cross(up, m.forward);
  // A forward pointing straight up or down has no heading and its cross product is zero; a fixed
  // right axis avoids normalizing a zero vector.
  if (vector3_length(right) < 1e-6f) right = {1.0f, 0.0f, 0.0f};
  right = vector3_normalized(right);
  return {right, up, vector3_cross(right, up)};
}

// Both ends count as inside.
bool in_range(int n, int from, int to) { return n >= from && n <= to; }

}  // namespace

walker::walker() {
  // The member's initializer only zero-fills the array, so each entry is given the explicit
  // no-constraint mark here.
  for (kit_constraint_id& c : part_constraints) c = KIT_NO_CONSTRAINT;
  // Leg 0 already has the right index from the default.
  legs[1].leg_index = 1;
}

walker::~walker() = default;

walker* walker_from_object(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  // The subtype test is what makes the static_cast valid, so an object with this subtype has to be
  // a walker.
  return v && v->subtype == VEHICLE_SUBTYPE_WALKER ? static_cast<walker*>(v) : nullptr;
}

walker* walker_from_handle(object_handle handle) { return walker_from_object(object_from_handle(handle)); }

// The names are tested before the flag, so a mini row stays mini even if it carries the flamer
// flag. A null row counts as combat.
int walker_kind_of_row(const vehicle_info* row) {
  if (!row) return WALKER_KIND_COMBAT;
  for (const char* name : MINI_ROWS)
    if (row->name && strcasecmp(row->name, name) == 0) return WALKER_KIND_MINI;
  return (row->flags & VEHICLE_INFO_WALKER_FLAMER) ? WALKER_KIND_FLAMER : WALKER_KIND_COMBAT;
}

const char* const* walker_leg_bone_names(int kind) { return kind == WALKER_KIND_MINI ? MINI_LEG_BONES : LEG_BONES; }

float walker_foot_radius(int kind) { return FOOT_RADIUS[kind_index(kind)]; }

void walker_box_growth(int kind, vector3* grow_min, vector3* grow_max) {
  *grow_min = GROW_MIN[kind_index(kind)];
  *grow_max = GROW_MAX[kind_index(kind)];
}

anim_controller* walker_controller(const walker* w) { return static_cast<anim_controller*>(w->anim_controller); }

// Gives -1 without a controller, without a base slot, or when the base slot is not in use.
int walker_base_state(const walker* w) {
  const anim_controller* c = walker_controller(w);
  return c && c->base_slot && (c->base_slot->flags & ANIM_SLOT_IN_USE) ? c->base_slot->action : -1;
}

// Looks for the id among the action slots only; base-layer and layer slots are passed over.
// Without a controller the loop does not start and the answer is false.
bool walker_action_plays(const walker* w, int id) {
  const anim_controller* c = walker_controller(w);
  for (int i = 0; c && i < c->slot_count; ++i) {
    const anim_slot& s = c->slots[i];
    if (!(s.flags & ANIM_SLOT_IN_USE) || (s.flags & (ANIM_SLOT_BASE_LAYER | ANIM_SLOT_LAYER))) continue;
    // A play that is done or fading out no longer counts, so an attack reads as over while it is
    // still blending away.
    if (anim_player_is_anim_done(c->player, s.play) || anim_player_is_fading_out(c->player, s.play)) continue;
    if (anim_controller_slot_matches(i, id, c)) return true;
  }
  return false;
}

// ---- the vehicle's operations ----

void walker::get_local_bbox(vector3* min, vector3* max) {
  vector3 pose_min, pose_max;
  // model_active is tested besides model_present because the rig is only usable between a
  // stream-in and the next stream-out.
  if (!model_present || !model_active || !anim_player_get_pose_bounds(rig_id, &pose_min, &pose_max)) {
    *min = vector3{-NO_MODEL_BOX, -NO_MODEL_BOX, -NO_MODEL_BOX};
    *max = vector3{NO_MODEL_BOX, NO_MODEL_BOX, NO_MODEL_BOX};
    return;
  }
  // The pose bounds are widened by the kind's margins: grow_min is negative on each axis and
  // grow_max positive, so a mini walker's box gains 0.4 on both sides in x.
  vector3 grow_min, grow_max;
  walker_box_growth(walker_kind, &grow_min, &grow_max);
  *min = pose_min + grow_min;
  *max = pose_max + grow_max;
}

void walker::get_world_bbox(vector3* min, vector3* max) {
  vector3 lo, hi;
  get_local_bbox(&lo, &hi);
  if (!model_present || !model_active) {
    *min = position + lo;
    *max = position + hi;
    return;
  }
  *min = vector3{1e30f, 1e30f, 1e30f};
  *max = vector3{-1e30f, -1e30f, -1e30f};
  for (int c = 0; c < 8; ++c) {
    // The three bits of c pick the low or high side of x, y and z: c = 5 gives hi.x, lo.y, hi.z.
    const vector3 corner{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
    const vector3 p = vector3_to_world(corner, position, orientation);
    *min = vector3{std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z)};
    *max = vector3{std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z)};
  }
}

bool walker::serialize_prop_block(prop_block* block, bool read) {
  if (!vehicle::serialize_prop_block(block, read)) return false;
  // Writing stores the row's name, from which reading finds the row again, and a zero byte for the
  // ground-position key. A walker without a row or a row name cannot be written.
  if (!read) {
    const uint8_t no = 0;
    return info && info->name && prop_block_add_string(info->name, block, pk_vehicle_type) &&
           prop_block_set_value(block, pk_pos_at_ground.hash, &no, 1);
  }
  // The vehicle's reading found the row and refused one without a rig.
  orientation = upright(orientation);
  // The body transform is copied after the orientation was made upright, so both start level and
  // equal.
  body_orientation = orientation;
  body_position = position;
  walker_flags = 0;
  walk_speed = -1.0f;
  input_side = input_forward = 0.0f;
  thrust_fuel = thrust_speed = 0.0f;
  charge_meter = charge_time = 0.0f;
  // Reset to the "none" values that the later checks test for, such as rig_id < 0 and thrust_sound
  // != -1.
  rig_id = -1;
  thruster_effect = OBJECT_HANDLE_NONE;
  thrust_sound = -1;
  ground_object = OBJECT_HANDLE_NONE;
  timestamp_set(landing_timer, 0);
  // Only the host of a running match marks the walker as replicated and registers it.
  if (multi_match_active() && multi_is_host()) {
    replication |= REPLICATION_REPLICATED;
    multiplayer_services_get().walker_multi_object_register(this, WALKER_REPLICATION_CLASS);
  }
  return true;
}

bool walker::stream_in_out(bool in) {
  if (!in) {
    // The walker's own pieces are torn down before the vehicle's stream-out releases the model
    // they hang on.
    walker_model_release(this);
    const bool done = vehicle::stream_in_out(false);
    model_active = 0;
    return done;
  }
  if (!vehicle::stream_in_out(true) || !model_present) return false;
  model_active = 1;
  // The part numbers belong to the model just loaded, so old ones are cleared first; a model
  // without a foot part keeps -1 for that side.
  foot_parts[0] = foot_parts[1] = -1;
  for (uint32_t i = 0; i < model.part_count; ++i) {
    // A part without a definition gets an empty name, which matches neither foot.
    const char* name = model.parts[i].def ? model.parts[i].def->name : "";
    if (strcasecmp(name, "l-foot") == 0) foot_parts[0] = static_cast<int32_t>(i);
    if (strcasecmp(name, "r-foot") == 0) foot_parts[1] = static_cast<int32_t>(i);
  }
  blocking_animation = -1;
  ground_normal = vector3{0.0f, 1.0f, 0.0f};
  // The kind has to be settled before the thruster tag below, which only mini walkers look up.
  walker_kind = walker_kind_of_row(info);
  is_mini = walker_kind == WALKER_KIND_MINI ? 1 : 0;
  height_offset = 0.0f;
  thruster_tag = is_mini ? find_tag(THRUSTER_PROP) : -1;
  // A walker whose pieces cannot be made does not stay in the world half built: the flag is
  // lowered again and the object is destroyed.
  if (!walker_model_init(this)) {
    model_active = 0;
    object_destroy(this, &world_main(), false);
    return false;
  }
  return true;
}

void walker::on_destroy() {
  vehicle::on_destroy();
  vehicle_effect_stop(thruster_effect);
  // walker_on_destroyed also stops this sound and sets it to -1, so a walker that was wrecked
  // first does not stop it a second time here.
  if (thrust_sound != -1) audio_services_get().vehicle_foley_stop(thrust_sound, 0);
  thrust_sound = -1;
}

// The foot body carries the walker, so it is the one placed when the bodies are to move. The
// vehicle's version is told not to move a body, since the chassis is driven toward its bone around
// the physics step.
void walker::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  if (move_body && foot_body != BODY_NONE) {
    physkit_body_set_transform(foot_body, new_position, new_orientation);
  }
  vehicle::set_transform(new_position, new_orientation, false);
}

bool walker::get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) {
  if (!model_present || !model_active || vehicle_tag_kind(tag) != VEHICLE_TAG_PROP || rig_id < 0)
    return vehicle::get_tag_local_transform(tag, offset, out_orientation);
  // A prop point's tag follows the rig bone of its name when the rig has one.
  const int point = vehicle_tag_point(tag);
  // A point outside the mesh's list is left to the vehicle's answer, without the height offset.
  if (!model.mesh || point < 0 || point >= static_cast<int>(model.mesh->prop_points.size()))
    return vehicle::get_tag_local_transform(tag, offset, out_orientation);
  if (!vehicle::get_tag_local_transform(tag, offset, out_orientation)) return false;
  // Raises the point by the same offset that walker_bone_world adds to the bones, so that attached
  // things stay level with the drawn rig.
  offset->y += height_offset;
  return true;
}

// The first case that holds wins: charging, falling, attacking, crouching, then the resting value
// of the kind. Asking also sets WALKER_ENERGY_QUERIED, so the call changes the walker.
float walker::get_class_factor() {
  walker_flags |= WALKER_ENERGY_QUERIED;
  if (walker_flags & WALKER_CHARGING) return 10.0f * charge_meter;
  // Grows with the square of the fall speed beyond 2: at -12 the excess is 10, which gives 100 *
  // 0.02 = 2.
  if (vertical_speed < -2.0f) return (vertical_speed + 2.0f) * (vertical_speed + 2.0f) * 0.02f;
  if (walker_action_plays(this, WALKER_SLOT_ATTACK)) return is_mini ? 10.0f : 30.0f;
  if (walker_base_state(this) == WALKER_ANIM_CROUCH) return 0.01f;
  if (!is_mini) return 5.0f;
  return (walker_flags & WALKER_THRUSTING) && vertical_speed > 1.0f ? 10.0f : 0.01f;
}

void walker::on_parent_event(int event) {
  // The mount vehicle was destroyed: with 1 the walker goes with it.
  if (event == 1 && !is_being_destroyed()) object_destroy(this, &world_main(), false);
}

// The body of the vehicle the walker stands on, if the ground is a vehicle; the second test keeps
// a walker from naming itself.
body_handle walker::get_extra_body() {
  vehicle* under = vehicle_from_handle(ground_object);
  return under && under != this ? under->body : BODY_NONE;
}

void walker::class_pre_physics(float dt) { walker_pre_physics_update(this, dt); }
void walker::class_post_physics(float dt) { walker_post_physics_update(this, dt); }

// ---- destruction and queries ----

void walker_on_destroyed(walker* w) {
  if (!w) return;
  vehicle_effect_stop(w->thruster_effect);
  if (w->thrust_sound != -1) audio_services_get().vehicle_foley_stop(w->thrust_sound, 0);
  w->thrust_sound = -1;
  // The actions come off while the bodies they act on still exist. Without a physics world this is
  // skipped, but the pointers are cleared all the same.
  if (kit_world* world = physics_world_get()) {
    vehicle_antigravity_remove(world, w->chassis_antigravity);
    vehicle_antigravity_remove(world, w->foot_antigravity);
    if (w->body != BODY_NONE) kit_world_remove_actions_of(world, w->body);
  }
  w->chassis_antigravity = nullptr;
  w->foot_antigravity = nullptr;
  // Puts the object where the chassis body's pose is; false leaves the foot body alone, as it is
  // released just below.
  w->set_transform(w->body_position, w->body_orientation, false);
  if (w->body != BODY_NONE) physkit_entity_remove_property(w->body, PHYSICS_PROPERTY_NO_TRANSFORM_SYNC);
  if (w->foot_body != BODY_NONE) physkit_rigid_body_release(w->foot_body);
  // Both the walker and its contact record name the foot body, so both are cleared once it is
  // released.
  w->foot_body = BODY_NONE;
  w->contact.aux_body = BODY_NONE;
}

int walker_current_attack(walker* w) {
  const anim_controller* c = w ? walker_controller(w) : nullptr;
  if (!c || !walker_action_plays(w, WALKER_SLOT_ATTACK)) return 0;
  // No slot found leaves the action at -1, which matches no melee and ends in 0.
  const int slot = anim_controller_find_slot(WALKER_SLOT_ATTACK, c);
  const int action = slot >= 0 ? c->slots[slot].action : -1;
  if (action == WALKER_ANIM_MELEE) return 1;
  if (action == WALKER_ANIM_MELEE2 || action == WALKER_ANIM_MELEE4) return 2;
  if (action == WALKER_ANIM_MELEE3) return 3;
  return 0;
}

int walker_attack_of(object* obj) {
  walker* w = walker_from_object(obj);
  return w ? walker_current_attack(w) : 0;
}

// Idle means exactly the stand state with no attack playing; aiming, crouching and walking are not
// idle.
bool walker_is_idle(walker* w) {
  return w && !walker_action_plays(w, WALKER_SLOT_ATTACK) && walker_base_state(w) == WALKER_ANIM_STAND;
}

// Each kind has its own set of numbers, and they overlap: 36 is accepted for combat and mini
// walkers but not for the flamer. The default branch serves the mini kind and any value outside
// the three.
bool walker_can_break(const walker* w, int n) {
  if (!w) return false;
  switch (w->walker_kind) {
    case WALKER_KIND_COMBAT: return in_range(n, 34, 38) || in_range(n, 48, 52);
    case WALKER_KIND_FLAMER:
      return n == 10 || n == 12 || n == 14 || n == 16 || n == 21 || n == 24 || n == 27 || n == 29;
    default: return in_range(n, 29, 32) || in_range(n, 36, 39);
  }
}

vector3 walker_velocity(const walker* w, float frame_time) {
  if (!w || frame_time <= 0.0f) return vector3{};
  return (w->position - w->spawn_position) * (1.0f / frame_time);
}

// The result is true whatever the lookups find, so a caller learns of a missing effect from the
// stored values and not from the return.
bool walker_load_effects() {
  g_effects.footstep_decal = decal_info_index("civ_walker_footstep");
  g_effects.thruster_effect = effect_find_index("veh_walker_thruster_a");
  g_effects.large_smash = explosion_info_from_name("large_walker_smash");
  g_effects.small_smash = explosion_info_from_name("small_walker_smash");
  return true;
}

const walker_effects& walker_effects_get() { return g_effects; }
