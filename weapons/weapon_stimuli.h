#pragma once
// The stimuli weapons raise for the AI: a weapon was fired, and a round struck something.

#include "base/vector.h"
#include "destruction/npc_sound_info.h"
#include "world/object_handle.h"

struct weapon_info;

constexpr int32_t NPC_SOUND_FIREARM = 4;
constexpr int32_t NPC_SOUND_BULLET_STRIKE = 5;

struct npc_sound_info_firearm : npc_sound_info {
  object_handle source = OBJECT_HANDLE_NONE;
  const weapon_info* info = nullptr;
};

struct npc_sound_info_bullet_strike : npc_sound_info_firearm {
  vector3 point;
};

static_assert(sizeof(npc_sound_info_bullet_strike) <= NPC_SOUND_BLOCK_SIZE, "a stimulus fits a block");
