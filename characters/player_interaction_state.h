#pragma once
// The player's interaction slot (characters/player_interaction.h): the best candidate found, with
// its kind and action. One inside every player.

#include <cstdint>

#include "world/object_handle.h"

class player;

using interaction_action = bool (*)(player* p, bool execute);

// Interaction kinds (bit k of the control context's interaction mask allows kind k; -1: every
// context allows it).
constexpr int32_t INTERACTION_KIND_ANY = -1;
constexpr int32_t INTERACTION_KIND_TURRET = 4;
constexpr int32_t INTERACTION_KIND_PICK_UP = 6;
constexpr int32_t INTERACTION_KIND_VEHICLE = 7;
constexpr int32_t INTERACTION_KIND_AMMO_BOX = 9;
constexpr int32_t INTERACTION_KIND_MISSION = 12;
constexpr int32_t INTERACTION_KIND_ACTIVITY_A = 13;
constexpr int32_t INTERACTION_KIND_ACTIVITY_C = 14;
constexpr int32_t INTERACTION_KIND_ACTIVITY_E = 15;
constexpr int32_t INTERACTION_KIND_ACTIVITY_B = 16;
constexpr int32_t INTERACTION_KIND_SAFEHOUSE = 17;
constexpr int32_t INTERACTION_KIND_ACTIVITY_D = 18;

// A candidate and the slot: six 32-bit values (the action a function pointer).
struct interaction_candidate {
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t kind = INTERACTION_KIND_ANY;
  int32_t prompt = 0;
  float score = -1.0f;
  float distance = -1.0f;  // squared
  interaction_action action = nullptr;
};
