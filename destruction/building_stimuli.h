#pragma once
// The sound stimuli buildings raise for non-player characters: a building hit by a character or a
// vehicle, a part of a building that breaks away, and a building creaking under stress.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"
#include "destruction/npc_sound_info.h"
#include "world/object_handle.h"

class object;
class zvk_mover;

constexpr float DAMAGE_STIMULUS_MIN = 10.0f;
constexpr int32_t DAMAGE_STIMULUS_MS = 5000;
constexpr int DAMAGE_STIMULUS_TIMERS = 256;

struct npc_sound_info_building_damage : npc_sound_info {
  object_handle attacker = OBJECT_HANDLE_NONE;
  object_handle building = OBJECT_HANDLE_NONE;
  vector3 position;
  float damage = 0.0f;
};
struct npc_sound_info_building_collapse : npc_sound_info {
  object_handle building = OBJECT_HANDLE_NONE;
};
struct npc_sound_info_stress : npc_sound_info {
  object_handle building = OBJECT_HANDLE_NONE;
  float stress = 0.0f;
};

struct building_stimuli_hooks {
  // The driver of a vehicle (none: OBJECT_HANDLE_NONE).
  object_handle (*vehicle_driver)(object* vehicle);
  // The size class of a footprint area for "Concrete" (0..2, -1 none).
  int (*collapse_size_class)(float area);
  // Raises a filled record of `size` bytes for the non-player characters; false when it was not
  // raised. Clear gives every raised one back (level start and end).
  // MINIMAL: the AI installs its stimulus list; until then nothing is raised.
  bool (*sound_raise)(const npc_sound_info& record, size_t size);
  void (*sound_clear)();
};
building_stimuli_hooks& building_stimuli_hooks_get();
void building_stimuli_hooks_reset();

// A handled hit: damage at `position` by `attacker` (a human, or a vehicle through its driver);
// one stimulus per building per 5000 ms, none below damage 10.
void building_damage_stimulus(zvk_mover* building, object* attacker, const vector3& position, float damage);
// A part of a fixed building fell: the collapse sound plays once per part and, when it plays, the
// stimulus is raised.
void building_collapse_stimulus(zvk_mover* building, zvk_mover* part);
void building_stress_stimulus(object_handle building, float value);
// Forgets the damage timers (level start).
void building_stimuli_reset();
