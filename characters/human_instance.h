#pragma once
// The character instance of a human and the object operations that bring a human into the world
// and take it out: its creation properties, its hit points, team and animation instance from the
// character table, streaming in (rig instance, animation player and skin, character body, head)
// and out, removal, placement, mass and material. What a human holds of this lives in a record of
// a fixed table beside the human, taken when the instance is created and given back when the
// human is removed.

#include <cstdint>

#include "base/matrix.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim_player.h"
#include "characters/human_face_state.h"
#include "characters/human_limb_state.h"
#include "characters/human_render_state.h"
#include "physics/character_proxy.h"
#include "world/human_actor.h"

class human;
class prop_block;
struct anim_controller;
struct anim_instance;
struct rig_instance;

constexpr int HUMAN_INSTANCE_CAPACITY = HUMANS_MAX;
// The renderer's held bone palettes: the local player's skin and the skin of the item in its hand,
// so a crowd never leaves the player without them.
constexpr int32_t HUMAN_PLAYER_BONE_RESERVE = 0;
constexpr int32_t HUMAN_PLAYER_ITEM_BONE_RESERVE = 1;
// Skins the renderer's bone pools make room for: every character and the items in its two hands.
constexpr uint32_t HUMAN_SKINS_MAX = HUMANS_MAX * 3;
constexpr uint16_t HUMAN_FLAGS_PROP_SIZE = 16;
constexpr uint16_t HUMAN_NAV_CELL_PROP_SIZE = 8;
constexpr int HUMAN_DEFAULT_TEAM = 2;
constexpr const char* HUMAN_MATERIAL_NAME = "Flesh";
constexpr const char* HUMAN_PLAYER_ANIM_SET = "Player";
// The playback rate of a character before its row's variation.
constexpr float HUMAN_ANIM_RATE = 1.0f;
// Set by every property read: word 0 bits 0x300000; cleared: word 3 bit 0x400000.
constexpr uint32_t HUMAN_F0_READ_SET = 0x300000;
constexpr uint32_t HUMAN_F3_READ_CLEARED = 0x400000;

struct human_instance {
  human* owner = nullptr;
  anim_instance* anim = nullptr;
  const rig_instance* rig = nullptr;  // while streamed in
  anim_player player;                 // names the instance's library player while streamed in
  character_controller body;          // the character body while streamed in
  bool has_body = false;
  anim_motion_owner motion;  // what root motion reaches of the human
  uint32_t anim_flags = 0;   // the moved-by-animation bits
  int32_t initial_health = 0;
  int32_t initial_team = -1;
  int32_t knock_down_hits = 0;
  float knock_down_hits_value = 0.0f;
  int32_t importance = 0;
  int32_t ambient_behavior = -1;
  // What the ambient behaviour gave the human: its animation override (-1 none) with the flag that
  // a behaviour set it, and the ambient prop kind it carries (-1 none).
  int32_t anim_override = -1;
  bool behavior_override = false;
  int32_t ambient_prop = -1;
  uint32_t nav_cell[2] = {};
  int32_t head_slot = -1;
  human_render_state render;  // what the human hands the renderer each frame
  human_face_block face;
  human_limb limbs[HUMAN_LIMBS];
};

// The human's record, or null.
human_instance* human_instance_of(const human* h);
int human_instances_used();
// Gives every record back, detaching and freeing what they hold (tests and shut-down).
void human_instances_clear();

// Hit points, team (0 becomes 2) and the animation instance for the row's set with the row's rate
// variation. False with "Unable to create character instance for character '%s'!\n" in the
// thread's scratch text (nothing kept) when no record or controller can be had.
bool human_create_character_instance(human* h);
// The instance's properties, after the object's part and the character row (`h->info`) are read:
// writing "importance"; reading "npc_info" (a row pointer never read from data), "human_flags" and
// "nav_cell" (a record of the wrong size fails the read), "importance", "ambient_behavior", the
// character instance and the runtime reset. A failed read gives the record back.
bool human_instance_serialize(human* h, prop_block* block, bool read);
// Slot 5 of every human. Reading: the object's part, the character-table entry named by
// "npc_type", then the character instance's properties and the instance itself
// (human_instance_serialize: the flag words, hit points, team, animation controller); a block
// without a known entry, a damaged property or a controller that cannot be made fails the read
// (the message names the reason) and the world drops the human. Writing: the object's part,
// "npc_type" when there is an entry, and the instance's properties.
bool human_serialize_prop_block(human* h, prop_block* block, bool read);
// In: the rig instance of the row's character, the animation instance attached with its skin (its
// player becomes the human's animation player), the character body, the head slot. A character
// whose rig instance is not there streams in without a skin (logged): it is not posed or drawn.
// Out: the body released, the instance detached, the human's animation player gone. True.
bool human_stream_in_out(human* h, bool in);
// Gives back the instance, its body and the ragdoll: what names the human in other systems.
void human_release_instance(human* h);
// The box of every human: (-0.5, 0, -0.5) to (0.5, the character height, 0.5).
void human_get_local_bbox(vector3* min, vector3* max);
// The object's transform; with move_body the character body goes there and stops.
void human_set_transform(human* h, const vector3& position, const matrix33& orientation, bool move_body);
float human_get_mass(const human* h);
// The material "Flesh" and its effect index.
uint8_t human_get_material(const human* h);
uint8_t human_get_material_effect(const human* h);
// Accepts -1..3.
bool human_set_team(human* h, int team);
// Both sets of the controller become "Player" (multiplayer and party mode).
void human_use_player_anim_set(anim_controller* c);
// The start-up and world-load steps of the human module.
bool humans_module_init();
bool humans_world_init();

// The four records with their bones from the human's rig (-1 for a bone the rig lacks), no target.
void human_limbs_init(human* h, human_limb limbs[HUMAN_LIMBS]);
