#pragma once
// The human passes of the per-frame world update, in their order: the players' update, the
// non-player characters' think pass, the hazard pass, the rig passes, the locomotion pass, (the
// physics step), the character controller pass, the post-physics pass, the players' weapon pass and
// the bone-attachment pass; and the two per-human updates most character code hangs on: the think
// update (decisions, before the physics step) and the rig update (fading, facial expressions,
// breath at night, regeneration, night lights, bounds).

#include <cstdint>

#include "app/gameplay.h"
#include "world/object_handle.h"

class human;
class object;
class player;

constexpr float HUMAN_REGEN_PLAYER_PER_SECOND = 80.0f;
constexpr float HUMAN_REGEN_SQUAD_PER_SECOND = 5.0f;
constexpr int HUMAN_FACIAL_ROWS = 10;
constexpr int HUMAN_PLAYER_EVENT_CLOSE_CALL = 55;
constexpr uint8_t MULTI_MESSAGE_PLAYER_EVENT = 0x78;

// Human flag bits of the per-frame update.
constexpr uint32_t HUMAN_F0_BREATHES = 0x8;
constexpr uint32_t HUMAN_F1_FADE_MASK = 0x10 | 0x20 | 0x40;
constexpr uint32_t HUMAN_F3_THINK_MARK = 0x1000;
constexpr uint32_t HUMAN_F3_NO_FACIAL = 0x200;
constexpr uint32_t HUMAN_F3_DESTROY_DEAD = 0x800000;
constexpr uint32_t HUMAN_F3_REGEN_MARK = 0x4000000;

// A row of the facial expression table: the action plays for values in [from, below).
struct human_facial_row {
  int32_t action;
  float from;
  float below;
};
const human_facial_row* human_facial_table();
// The rows whose range holds v, in table order; the count.
int human_facial_rows_for(float v, int32_t out[HUMAN_FACIAL_ROWS]);

// ---- the per-human updates ----
void human_think_update(human* h, float frame_time);
void human_update_rig(human* h, float frame_time);
void human_regen_update(human* h, float frame_time);
void human_update_bone_attachments(human* h);

// ---- the passes ----
void npcs_rig_update_pass(float frame_time);
void humans_locomotion_pass(float frame_time);
// The post-physics pass: every human after the physics step (characters/human_locomotion.h and
// human_ragdoll.h hold its steps).
void humans_post_physics_pass(float frame_time);
void humans_attachment_pass(float frame_time);

// The passes at their places; the game's frame list runs each through this table, whose defaults
// are the real passes; a test may put recorders in their stead.
struct human_pass_table {
  world_pass_fn players_update;
  world_pass_fn npcs_think;
  world_pass_fn hazards;
  world_pass_fn players_rig;
  world_pass_fn npcs_rig;
  world_pass_fn locomotion;
  world_pass_fn root_motion;
  world_pass_fn controllers;
  world_pass_fn post_physics;
  world_pass_fn players_weapons;
  world_pass_fn attachments;
};
human_pass_table& human_pass_table_get();
void human_pass_table_reset();

// Forgets the effect row of "char_breath" (looked up again at the next world start).
void human_passes_world_start();

// The locomotion and pose update of an active human (the locomotion pass).
void human_update_locomotion(human* h);
