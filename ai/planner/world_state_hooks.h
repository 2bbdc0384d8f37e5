#pragma once
// What the world-state computation (ai/planner/world_state.h) asks of the layers above the
// planner: the awareness facts (ai/perception/awareness_checks.h), the squad's guard post and convoy,
// the ambient prop carried and the disturbance to look at. Each default answers as if nothing were
// known; the game installs the owners' answers (game/awareness_wiring.cpp).

#include <cstdint>

class npc;
struct npc_ai_info;

struct world_state_hooks {
  // A "first contact" fact for the current target.
  bool (*first_contact_with_target)(const npc_ai_info* info);
  // Any "enemy location" fact.
  bool (*knows_enemy_location)(const npc_ai_info* info);
  // A "closest ally" fact.
  bool (*ally_near)(const npc_ai_info* info);
  // The age of the first "last contact" fact in milliseconds (-1: none).
  int32_t (*last_contact_age)(const npc_ai_info* info);
  // The character stands at its squad's guard post.
  bool (*at_guard_post)(const npc_ai_info* info);
  // The character's squad has a convoy.
  bool (*in_convoy)(const npc_ai_info* info);
  // The character carries an ambient prop.
  bool (*holds_ambient_prop)(const npc* n);
  // The current disturbance was made by a human and is not looked at yet.
  bool (*disturbance_to_look_at)(npc_ai_info* info);
};
world_state_hooks& world_state_hooks_get();
void world_state_hooks_reset();
