#pragma once
// Alert shouts: the stimuli non-player characters raise themselves to pass on what they know to
// their allies (a disturbance, an unfriendly person, an enemy, a corpse), and the threaten shout
// that warns the people round someone a character threatens. They belong to the characters'
// stimulus family (characters/stimuli.h): every shout is posted as a copy into the one pending
// queue and heard at the next drain within its class's default radius.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/stimuli.h"
#include "world/object_handle.h"

class human;
class npc;
struct ai_awareness;
struct ai_awareness_entry;

constexpr float ALERT_SHOUT_RADIUS = 25.0f;
constexpr float ALERT_SHOUT_THREATEN_RADIUS = 5.0f;
constexpr int32_t ALERT_SHOUT_THREAT_MS = 10000;
constexpr int32_t ALERT_SHOUT_DISTURBANCE_GAP_MIN_MS = 5000;
constexpr int32_t ALERT_SHOUT_DISTURBANCE_GAP_MAX_MS = 10000;

// The described fact of a disturbance shout: an awareness entry without its list links.
struct alert_shout_fact {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 position;
  uint32_t flags = 0;
  timestamp time;  // unset until a description is copied in
  float value = -1.0f;
  int8_t kind = -1;
  int8_t object_type = -1;
};

// The four shouts an NPC raises to its allies: heard by NPCs allied with the shouter (itself
// included), 25 m.
class alert_shout : public npc_sound_info {
 public:
  bool can_hear(npc* listener) override;
  float default_radius() override { return ALERT_SHOUT_RADIUS; }

 protected:
  explicit alert_shout(int32_t class_kind) : npc_sound_info(class_kind) {}
};

class alert_shout_disturbance : public alert_shout {
 public:
  alert_shout_disturbance() : alert_shout(NPC_SOUND_ALERT_DISTURBANCE) {}
  // The shouter and the fact it turns to look at (none: the copy's time stays unset).
  alert_shout_disturbance(npc* shouter, const ai_awareness_entry* description);
  void react(npc* listener) override;
  alert_shout_fact disturbance;
};

class alert_shout_unfriendly : public alert_shout {
 public:
  alert_shout_unfriendly() : alert_shout(NPC_SOUND_ALERT_UNFRIENDLY) {}
  void react(npc* listener) override;
  object_handle unfriendly = OBJECT_HANDLE_NONE;
};

class alert_shout_enemy : public alert_shout {
 public:
  alert_shout_enemy() : alert_shout(NPC_SOUND_ALERT_ENEMY) {}
  void react(npc* listener) override;
  object_handle enemy = OBJECT_HANDLE_NONE;
};

class alert_shout_corpse : public alert_shout {
 public:
  alert_shout_corpse() : alert_shout(NPC_SOUND_ALERT_CORPSE) {}
  void react(npc* listener) override;
  object_handle corpse = OBJECT_HANDLE_NONE;
  object_handle suspect = OBJECT_HANDLE_NONE;
};

// Raised by the threatened human about the soldier that threatens it: heard within 5 m by NPCs
// unfriendly to the soldier (the threatened human itself among them), who note the soldier as
// unfriendly (their threaten timers run 15000 ms); then the threatened human's runs 10000 ms.
class alert_shout_threaten : public npc_sound_info {
 public:
  alert_shout_threaten() : npc_sound_info(NPC_SOUND_ALERT_THREATEN) {}
  void broadcast(int sound) override;
  void react(npc* listener) override;
  bool can_hear(npc* listener) override;
  float default_radius() override { return ALERT_SHOUT_THREATEN_RADIUS; }
  object_handle soldier = OBJECT_HANDLE_NONE;
};

// ---- posting (any thread; false when the pool of the batch is full and the shout is dropped) ----
bool alert_shout_threaten_post(human* threatened, object_handle soldier);
bool alert_shout_corpse_post(npc* shouter, object_handle corpse, object_handle suspect);
bool alert_shout_enemy_post(npc* shouter, object_handle enemy);
bool alert_shout_unfriendly_post(npc* shouter, object_handle unfriendly);
// One disturbance shout at most per random 5000 to 10000 ms among all NPCs: false when the shared
// timer holds it back or the pool is full.
bool alert_shout_disturbance_post(npc* shouter, const ai_awareness_entry* description);
// The shared disturbance timer unset again (level load).
void alert_shout_disturbance_timer_reset();

// ---- hearing ----
// What a listener does with the disturbance, unfriendly and enemy shouts it hears, once they are
// counted: the reactions install them at start-up (ai/reactions/stimulus_reactions.h; until then a
// shout is only counted), so the shouts call them without depending on the reactions.
struct ai_shout_reactions {
  void (*disturbance_heard)(ai_awareness* a, const alert_shout_fact& fact);
  void (*unfriendly_heard)(ai_awareness* a, human* unfriendly);
  void (*enemy_heard)(ai_awareness* a, npc* shouter, human* enemy);
};
void ai_shout_reactions_install(const ai_shout_reactions& reactions);
