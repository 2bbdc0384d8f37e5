#pragma once
// The character listener: how a walking human treats the surfaces its proxy touches (standing,
// walls, slopes, moving ground), what happens when two humans meet, and what a body receives when
// a human walks into it (knock-downs, stumbles and ragdolls from impacts, pushes).

#include "base/vector.h"
#include "platform/physics/kit_character.h"
#include "world/object_handle.h"

class object;
struct character_controller;

constexpr float CHARACTER_WALL_LIMIT = 0.64278764f;  // cos 50 degrees
constexpr float CHARACTER_HUMAN_SLOPE_LIMIT = 0.38f;

// Whether a walking human pushes the object aside rather than being blocked by it: any human, and
// a loose mover or debris whose rules allow it that is light enough (any weight with `force`) and
// small enough (the character collision tweaks).
bool object_is_pushed_away(object* obj, bool force);

class character_listener : public kit_character_listener {
 public:
  void process_constraints(kit_character_proxy* proxy, const kit_character_contact* manifold, int count,
                           kit_constraint_list* constraints) override;
  void character_interaction(kit_character_proxy* proxy, kit_character_proxy* other,
                             const kit_character_contact& contact) override;
  void object_interaction(kit_character_proxy* proxy, const kit_object_interaction_event& event,
                          kit_object_interaction_result* result) override;

  vector3 up{0.0f, 1.0f, 0.0f};
  object_handle human = OBJECT_HANDLE_NONE;
  float wall_limit = CHARACTER_WALL_LIMIT;
  character_controller* controller = nullptr;
};
