#pragma once
// Burning humans: at most four burn at once, each with three fire effects on its body; a burning
// human loses 10 hit points a second, sets fire to humans within 1.1 m (credit going to the first
// attacker) and burns out after 20 s as a player or 5 s as a body. The burning pass runs once a
// frame at the world's hazard pass.

#include <cstdint>

#include "world/object_handle.h"

class human;

constexpr int BURNING_SLOTS = 4;
constexpr int BURNING_EFFECTS = 3;
constexpr float BURNING_DAMAGE_PER_SECOND = 10.0f;
constexpr float BURNING_SPREAD_DISTANCE_SQUARED = 1.21f;
constexpr float BURNING_OFF_SCREEN_RADIUS = 2.0f;
constexpr int32_t BURNING_PLAYER_MS = 20000;
constexpr int32_t BURNING_BODY_MS = 5000;
constexpr float BURNING_IGNITE_DAMAGE_MIN = 5.0f;
constexpr float BURNING_IGNITE_DAMAGE_MAX = 10.0f;
constexpr uint32_t HUMAN_F0_FIREPROOF = 0x02;
constexpr uint32_t HUMAN_F1_BURNING = 0x100;

struct burning_slot {
  object_handle human = OBJECT_HANDLE_NONE;
  object_handle attacker = OBJECT_HANDLE_NONE;
  object_handle effects[BURNING_EFFECTS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
};

void burning_init();
bool human_set_on_fire(human* h, human* igniter);
bool human_is_burning(const human* h);
void human_extinguish(object_handle handle);
void humans_burning_pass(float frame_time);
// The slot table (tests).
const burning_slot* burning_slots();
