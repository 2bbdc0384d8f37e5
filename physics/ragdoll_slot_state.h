#pragma once
// The records of a ragdoll slot (the pool is ragdoll_slots.h): its body table, bodies and joints,
// the pose cache, the flags, hits, contacts and timers; and the table of slots itself, eight
// static slots that the ragdolls' parts (their build, poses and impulses) find by index.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "physics/body.h"
#include "physics/body_actions.h"
#include "platform/physics/kit_constraint.h"
#include "render/assets/anim_bones.h"
#include "world/object_handle.h"

struct anim_player;

constexpr int RAGDOLL_SLOT_COUNT = 8;
constexpr int RAGDOLL_SLOT_TABLE_SIZE = 16;
constexpr int RAGDOLL_BODY_COUNT = 12;
// The body of the rig's "root" bone: its place and velocity are the whole ragdoll's (body 0 is the
// head).
constexpr int RAGDOLL_BODY_ROOT = 1;
constexpr int RAGDOLL_JOINT_COUNT = 11;
constexpr int32_t RAGDOLL_ACTIVE_MS = 30000;
constexpr int32_t RAGDOLL_IGNORE_MS = 2000;

// Body property keys of ragdoll bodies.
constexpr uint32_t RAGDOLL_PROPERTY_SLOT = 1;
constexpr uint32_t RAGDOLL_PROPERTY_MARK = 7;

// The limbs that dismemberment marks for removal.
enum ragdoll_limb { RAGDOLL_LIMB_RIGHT_LEG, RAGDOLL_LIMB_LEFT_LEG, RAGDOLL_LIMB_RIGHT_ARM, RAGDOLL_LIMB_LEFT_ARM };

struct ragdoll_body_entry {
  int16_t bone = -1;
  int16_t end_bone = -1;
  float radius = 0.0f;
  float mass = 0.0f;
  vector3 shape_end;  // the capsule's end (the head's sphere centre) in the body's frame, as built
};

// A joint as built: its kit data with the pivot and axes kept in body A's frame, so it is placed
// where A stands when the joints enter the world.
struct ragdoll_joint_def {
  kit_constraint_info info;
  float twist_turn = 0.0f;  // ragdoll joints: A's twist axis turned about the plane axis
  int8_t body_a = -1;
  int8_t body_b = -1;
};

struct ragdoll_slot {
  anim_player* owner_rig = nullptr;  // non-null: in use
  object_handle owner = OBJECT_HANDLE_NONE;
  object_handle ignored_object = OBJECT_HANDLE_NONE;
  timestamp ignore_timer;
  // The body table (count -1 while none is filled) and what the build made.
  int body_count = -1;
  ragdoll_body_entry table[RAGDOLL_BODY_COUNT];
  body_handle bodies[RAGDOLL_BODY_COUNT];
  // The bone's model rotation when the body was built: a body's rotation is kept relative to it.
  matrix33 bone_rotation[RAGDOLL_BODY_COUNT];
  int joint_count = 0;
  ragdoll_joint_def joint_defs[RAGDOLL_JOINT_COUNT];
  physkit_constraint joints[RAGDOLL_JOINT_COUNT];
  vector3 joint_offsets[RAGDOLL_JOINT_COUNT];
  // The pose cache: per rig bone a local transform, the driving body (-1 none) and the filled mark.
  matrix43 cache[ANIM_PLAYER_MAX_BONES];
  int8_t bone_body[ANIM_PLAYER_MAX_BONES] = {};
  uint8_t filled[ANIM_PLAYER_MAX_BONES] = {};
  // Flags.
  bool in_world = false;
  bool joints_added = false;
  bool acceleration_on = false;
  bool pending_hit = false;
  bool contact_mark = false;
  bool landing_mark = false;
  bool limb_marks[4] = {};
  uint8_t joints_now = 0;
  float limit_stiffness = -1.0f;  // what the joints' limits were last given (-1 none yet)
  // Hits.
  vector3 pending_velocity;
  vector3 pending_point;
  uint8_t hit[RAGDOLL_BODY_COUNT] = {};
  float weight[RAGDOLL_BODY_COUNT] = {};
  float hit_age[RAGDOLL_BODY_COUNT] = {};
  // Contacts and timers.
  int32_t general_contacts = 0;
  int32_t vehicle_contacts = 0;
  timestamp active_timer;
  timestamp stiffness_timer;
  timestamp effect_timer;
  int32_t impact_effects = 0;  // impact effects asked for (the effect itself is the effects side's)
};

struct ragdoll_counters {
  int in_use = 0;
  int created = 0;
};
extern ragdoll_counters g_ragdoll_counters;

// The slot of an index, null outside the table or for an empty entry.
ragdoll_slot* ragdoll_slot_get(int index);
// The slot in use (it has an owner rig), else null.
ragdoll_slot* ragdoll_slot_in_use(int index);
// Entries the pool walks: the eight slots once the table is set up, none before.
int ragdoll_slot_table_count();
// The slot's place in the table.
int ragdoll_slot_index(const ragdoll_slot* slot);
// The pool's start-up: the table points at the eight static slots.
void ragdoll_slot_table_init();
