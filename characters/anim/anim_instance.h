#pragma once
// Animation instances: what an animated owner (a character, an animated item, a preview) holds.
// Each ties an `anim_controller`, the controller's player and the renderer's skinned mesh together.
// Records come from a fixed pool of 296 on a free list; attached ones are on the used list, which
// the per-frame pass walks. Most owner operations forward to the controller. Main thread only.

#include <cstdint>

#include "base/matrix.h"

class prop_block;
class rl_morph_container;
class rl_skin_instance;
struct anim_controller;
struct character_mesh;
struct rig_instance;

constexpr int ANIM_INSTANCES_MAX = 296;
// Curves of the player applied as morph weights at most.
constexpr int ANIM_INSTANCE_MORPH_CURVES_MAX = 20;
// The owner's property keys (value records): the owner byte and the owner value.
constexpr uint32_t ANIM_INSTANCE_PROP_OWNER_BYTE = 1;
constexpr uint32_t ANIM_INSTANCE_PROP_OWNER_VALUE = 4;

struct anim_instance {
  int32_t player = -1;  // -1 while no rig is attached
  anim_controller* controller = nullptr;
  uint32_t reserved = 0;
  float owner_value = 0.0f;
  uint8_t bytes[2] = {};
  uint8_t owner_byte = 255;
  uint8_t extra_byte = 0;
  uint32_t words[3] = {};
  anim_instance* next = nullptr;
  anim_instance* previous = nullptr;
  float radius = 0.0f;  // the largest extent of the skin's box
  const rig_instance* rig = nullptr;
  rl_skin_instance* skin = nullptr;
  uint8_t has_skin = 0;
  bool in_use = false;
  bool owns_controller = true;  // false: the owner keeps the controller when the record goes
};

// Builds the free list (every record free); records still in use are not given back.
void anim_instances_init();
// Detaches and frees every record and its controller (tests and shut-down).
void anim_instances_clear();
int anim_instances_free_count();
int anim_instances_attached_count();

// A record with a controller for the named set, the owner value stored, the owner byte 255 and no
// player; null with a reason when no controller or no record can be had.
anim_instance* anim_instance_alloc(float value, const char* set_name);
// A record around a controller its owner keeps (an item's, taken when the item was made): freeing
// the record leaves the controller to the owner. Null with a reason without a controller or a free
// record.
anim_instance* anim_instance_alloc_around(anim_controller* controller, float value);
// Detaches the record, frees its controller (when it owns it) and returns it to the free list.
void anim_instance_free(anim_instance* instance);
// A player for the record's rig and map key, a skin with its bones (the renderer's pool checked
// first; the held palette `bone_reserve` first when it is free, -1 for none), bounds and radius;
// the controller's player is set and the record joins the used list. False with a reason, and
// nothing kept, on any failure.
bool anim_instance_attach(anim_instance* instance, const rig_instance* rig, int32_t bone_reserve = -1);
// The attached skin made anew over `mesh` (same bones, visibility and material table): a new
// skin is taken first and takes over the old one's bones, so a failure (no mesh, no free skin)
// keeps the old one and leaves its reason. True without change when the skin already draws that mesh.
bool anim_instance_remake_skin(anim_instance* instance, const character_mesh* mesh);
// With a skin: releases it, frees the player, clears the controller's player and leaves the used
// list.
void anim_instance_detach(anim_instance* instance);
// The skin's bounds from the box, its transform, and unless skip_bones its bones, the first curves
// as morph weights and the level of detail from the mesh's LOD records.
void anim_instance_sync_skin(const vector3& box_max, const vector3& box_min, anim_instance* instance,
                             const vector3& position, const matrix33& orientation, int32_t lod, bool skip_bones);
// The morph container of the record's mesh: filed under the mesh's name (the record's own name
// when the mesh carries none) in the container that brought the mesh in; null when none loaded.
const rl_morph_container* anim_instance_morph_container(const anim_instance* instance);
// The skin's bounding volume as a box; zero without a skin.
void anim_instance_get_bbox(const anim_instance* instance, vector3* min, vector3* max);
// The box around the player's model matrices; the standing box of the character height without
// a valid pose.
void anim_instance_get_pose_bbox(const anim_instance* instance, vector3* max, vector3* min);
// The skin's bounding sphere; zero without a skin.
void anim_instance_get_sphere(const anim_instance* instance, vector3* centre, float* radius);
// Ages the library's buffers, then clears the bone states of every attached player.
void anim_instances_frame();
// Reads or writes the owner byte and the owner value in the owner's properties; false when reading
// finds a record of the wrong size, or writing cannot add one.
bool anim_instance_serialize(prop_block* props, anim_instance* instance, bool reading);

// The height of the standing box without a pose (1.8 m at start).
float anim_character_height();
void anim_set_character_height(float height);

// ---- owner operations (forwards to the controller) ----
// Stores the set; state -1 restarts the current base state (and its substate) in the new set.
bool anim_change_anim_set(anim_instance* instance, const char* set, float blend, int state, int substate);
void anim_set_base_state(anim_instance* instance, float blend, int state, int action_group, int transition_action,
                         int transition_group);
int anim_base_state_id(const anim_instance* instance);
bool anim_base_state_is(const anim_instance* instance, int state);
// Flag 0x10 added unless 0x20 or 0x40 is set; weight 1.
int anim_play_action_on_owner(anim_instance* instance, int action, int param, uint32_t flags, float blend);
// By action: the controller's stop; otherwise the slot playing action stops its play with a
// blend-out of frames / 30 s.
int anim_stop(anim_instance* instance, int action, int frames, bool by_action);

// Placements (forwards to the controller's root-motion blends of the slot of id; -1 when none):
// the animation's root lands on the target, the heading blends to the target's, the heading and
// position blend towards a partner's placement.
int anim_align_position(anim_instance* instance, int id, const vector3& reference_position,
                        const matrix33& reference_orientation, const vector3& target, float duration);
int anim_blend_heading(anim_instance* instance, int id, matrix33& orientation, const matrix33& target, float duration);
int anim_blend_heading_to_partner(anim_instance* instance, int id, const matrix33& target_orientation,
                                  matrix33& orientation, const vector3& target_position, const vector3& position,
                                  float duration);

// The used list's first record (the per-frame walks).
anim_instance* anim_instances_first_attached();
