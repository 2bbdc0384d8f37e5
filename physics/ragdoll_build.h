#pragma once
// Ragdoll construction: twelve bodies built from a character's rig bones (capsules from bone to
// end bone, a sphere for the head) in the character's model space, and the eleven joints that
// join them (ragdoll joints with their cone, plane and twist limits, limited hinges for knees and
// elbows). The joints enter the world later (ragdoll_add_joints); the inertia-tree optimiser runs
// once they are in.

#include <cstdint>

#include "physics/ragdoll_slot_state.h"

struct anim_player;
class human_record;

constexpr float RAGDOLL_INERTIA_FACTOR = 1.5f;

// The body that each body hangs from (-1 for the root).
extern const int8_t RAGDOLL_PARENT_BODY[RAGDOLL_BODY_COUNT];
// The joints' names in creation order (neck, lower spine, ..., left elbow).
enum ragdoll_joint {
  RAGDOLL_JOINT_NECK,
  RAGDOLL_JOINT_LOWER_SPINE,
  RAGDOLL_JOINT_UPPER_SPINE,
  RAGDOLL_JOINT_RIGHT_HIP,
  RAGDOLL_JOINT_LEFT_HIP,
  RAGDOLL_JOINT_RIGHT_KNEE,
  RAGDOLL_JOINT_LEFT_KNEE,
  RAGDOLL_JOINT_RIGHT_SHOULDER,
  RAGDOLL_JOINT_LEFT_SHOULDER,
  RAGDOLL_JOINT_RIGHT_ELBOW,
  RAGDOLL_JOINT_LEFT_ELBOW,
};

// Fills the body table from the rig's bone names; false (count -1) when a bone is missing.
bool ragdoll_fill_body_table(ragdoll_slot* slot, const anim_player* player);
// The body's capsule end in its own frame (model axes), as built; the head's sphere centre.
vector3 ragdoll_body_shape_end(int index, int body);
// Builds the ragdoll of the human in the slot: body table, bodies and joint definitions.
bool ragdoll_build(int index, human_record* human);
// The asymmetric cone range as a symmetric one: half-width and the turn of A's twist axis about
// the plane axis (minus the centre; 0 when the centre is negligible).
void ragdoll_cone_symmetric(float cone_min, float cone_max, float* half_width, float* twist_turn);
// Creates the slot's joints in the world from their definitions and tunes the tree's inertias.
bool ragdoll_create_joints(ragdoll_slot* slot);
