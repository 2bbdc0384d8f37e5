#pragma once
// Every question destruction/ asks of the activities and the game states above them: an override
// that holds building damage and stress back, the damage and kills an activity counts, the
// districts a destroyed mover frees. The activities' installer in game/ fills the table; until they
// are built no activity runs and nothing is counted.

#include <cstdint>

#include "world/object_handle.h"

class general_mover;
class object_mover;
class zvk_mover;

struct destruction_activity_services {
  // A game-state override is active (buildings take no damage and register no stress).
  bool (*override_active)();
  // An activity runs in state 4.
  bool (*activity_state4)();
  // A building's damage, told to the activities.
  void (*activity_damage)(zvk_mover* mover, float delta, float old_damage);
  void (*activity_notify_damage)(zvk_mover* building);
  void (*activity_mark_relevant)(object_handle a, object_handle b);
  void (*note_damager)(zvk_mover* building, object_handle cause, bool repair);
  // The destruction event, activity notice and destroyed-mover bookkeeping of a chunk object.
  void (*general_mover_destroyed)(general_mover* mover, object_handle attacker);
  // A game-state override that does not allow stress.
  bool (*stress_forbidden)();
  // The activity system is told of a hit of `kind` (3 bullet, 5 melee, 2 explosion).
  void (*activity_hit)(object_mover* mover, object_handle attacker, int kind);
  // Districts: liberated, and a loss of occupying-army control (with the HUD message or not).
  bool (*district_liberated)(uint32_t district);
  void (*district_control_lose)(uint32_t district, float amount, bool with_message);
};
destruction_activity_services& destruction_activity_services_get();
void destruction_activity_services_reset();
