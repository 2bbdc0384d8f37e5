#pragma once
// What the mission scripts ask of the activities: the names behind four enumerated argument types,
// the mission's critical area and the activities' part of a mission's completion, and what the
// event atoms and the world queries ask of the running activities. The game installs the
// activities' answers in one place; until then every name is unknown, no activity runs and there is
// no critical area.

#include <cstdint>

struct script_activity_services {
  // The vehicle rail record of that name, -1 when none.
  int (*vrail_index)(const char* name);
  // The continuous-attack record of that name as its own lookup answers.
  int (*continuous_attack_index)(const char* name);
  // The air-bomb table row of that name, -1 when none.
  int (*air_bomb_index)(const char* name);
  // "Withdraw" 1, "Standard" 2, "Attack" 3; 4 for any other name.
  int (*raid_state_from_name)(const char* name);
  // The mission's critical area around a loaded object (false when the object does not exist);
  // the script action's clear (centre, radius and state, unless the area has failed, then its
  // countdown removed); the countdown removed (the mission's end).
  bool (*critical_area_enable)(uint32_t centre, float radius);
  void (*critical_area_clear)();
  void (*critical_area_disable)();
  // A mission was completed: the activities' hold bit 1 cleared (and their blocks, once every
  // district is liberated).
  void (*mission_completed)();
  // The riding-shotgun activity is the current modal activity (the building events are not heard
  // then).
  bool (*riding_shotgun_current)();
  // The raid node of a stance change (event 9's first word) is the given raid node or its parent.
  bool (*raid_event_node_matches)(uint32_t event_node, uint32_t node);
  // The two house-arrest nodes are the same or one is the other's parent.
  bool (*house_arrest_nodes_related)(uint32_t a, uint32_t b);
  // Whether one of the running air-bomb slots uses the air-bomb table row.
  bool (*air_bomb_running)(int row);
  // The squad of the running courier activity, -1 when none runs.
  uint32_t (*courier_squad_handle)();
  // The framework's switches of the scripts' spawning actions: a block bit of every modal activity
  // cleared; the ambient block (every modal activity but the timed delivery and the demolitions
  // master cancelled when unblocked, then blocked); every free activity but the continuous attack
  // and the mission vehicle rail cancelled when unblocked and blocked, or every free activity's bit
  // cleared.
  void (*unblock_modal)(int bit);
  void (*block_ambient_modal)();
  void (*block_diversions)(int bit);
  void (*unblock_diversions)(int bit);
  // A raid node's raid offered at it, offensive or defensive by the node's definition.
  void (*raid_spawn_activity)(uint32_t raid_node);
  // A squad spawn node's loaded squad handed to the first active or current activity that takes it.
  void (*release_squad)(uint32_t squad_node);
};
// The block bit the scripts' spawning actions set and clear.
constexpr int SCRIPT_ACTIVITY_BLOCK_BIT = 2;
script_activity_services& script_activity_services_get();
void script_activity_services_reset();
