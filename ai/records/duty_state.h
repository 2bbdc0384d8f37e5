#pragma once
// What the duty, squad and vehicle goals record for one character when their plans are adopted,
// and the character's own duty timers: what it follows, rides, patrols or escorts, where it goes
// and how fast, the corpse it examines, its salute timers, the node and move-away timers.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct ai_duty_state {
  object_handle follow = OBJECT_HANDLE_NONE;  // the object to follow or move with
  object_handle vehicle_in_use = OBJECT_HANDLE_NONE;
  int32_t road_index = -1;
  object_handle patrol = OBJECT_HANDLE_NONE;
  object_handle convoy = OBJECT_HANDLE_NONE;
  float convoy_speed = 0.0f;
  object_handle building = OBJECT_HANDLE_NONE;  // the building piece to smash
  bool has_destination = false;
  vector3 destination{0.0f, 0.0f, 0.0f};
  float arrival_radius = -1.0f;
  float speed = -1.0f;
  object_handle noticed_corpse = OBJECT_HANDLE_NONE;
  // Saluting: this character's own timer (saluting again once it elapses), and, on the saluted
  // side, who saluted and when to reply.
  timestamp salute_timer;
  object_handle saluter = OBJECT_HANDLE_NONE;
  timestamp salute_reply_timer;
  // The idle timestamp: when the character last became idle (unset: not idle).
  // missing: the idle actions of the ambient behaviours; nothing sets it.
  timestamp idle_since;
  // The action node a script gave the character (its forced node, cleared when the entry starts),
  // the same node kept while the character uses it (cleared when the use ends), and the timer its
  // use restarts.
  object_handle scripted_node = OBJECT_HANDLE_NONE;
  object_handle scripted_node_in_use = OBJECT_HANDLE_NONE;
  timestamp node_timer;
  bool node_claim_lost = false;
  // The vehicle assigned to the character (its second vehicle handle), and the pull-over timer.
  object_handle assigned_vehicle = OBJECT_HANDLE_NONE;
  timestamp pull_over_timer;
  // Stepping out of a human's way: the timer and the human that asked (none: nobody asked).
  timestamp move_away_timer;
  object_handle move_away_asker = OBJECT_HANDLE_NONE;
};
