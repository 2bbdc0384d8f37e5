#pragma once
// The sound stimuli buildings raise for non-player characters: a building hit by a character or a
// vehicle, a part of a building that breaks away, and a building creaking under stress.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class zvk_mover;

constexpr float DAMAGE_STIMULUS_MIN = 10.0f;
constexpr int32_t DAMAGE_STIMULUS_MS = 5000;
constexpr int DAMAGE_STIMULUS_TIMERS = 256;

struct building_stimuli_hooks {
  // The driver of a vehicle (none: OBJECT_HANDLE_NONE).
  object_handle (*vehicle_driver)(object* vehicle);
  // The size class of a footprint area for "Concrete" (0..2, -1 none).
  int (*collapse_size_class)(float area);
  // Queues a stimulus for the non-player characters (the characters' stimulus classes): damage to
  // a building by an attacker at a position, a collapse, stress gathered; false when it was not
  // queued. Clear forgets every queued one (level start and end). The game installs the
  // characters' stimulus queue; the defaults queue nothing.
  bool (*damage_raise)(object_handle building, object_handle attacker, const vector3& position, float amount);
  bool (*collapse_raise)(object_handle building);
  bool (*stress_raise)(object_handle building, float stress);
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
