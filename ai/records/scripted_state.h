#pragma once
// What the scripted, despawn and walk-away actions keep for one character between thinks: the
// animation being played with its stage, timer and stored facing, and the walk-away's remembered
// point, re-plan timer, attempt counter and no-route flag; the idled and making-way flags; the
// captive, story, lookout, saboteur and terrorize actions' counter, voice line, bomb, destination
// and marks.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

// Bits of ai_scripted_state::marks.
constexpr uint8_t SCRIPTED_MARK_CUSTOM_ANIM = 0x1;      // a scripted base state holds the body
constexpr uint8_t SCRIPTED_MARK_BEING_FREED = 0x2;      // the player unties the hostage
constexpr uint8_t SCRIPTED_MARK_LOOKOUT = 0x4;          // "spawn_vururedo_lookout" made it
constexpr uint8_t SCRIPTED_MARK_SABOTEUR = 0x8;         // "spawn_saboteur" made it
constexpr uint8_t SCRIPTED_MARK_DROPPING_OFF = 0x10;    // the drop-off driver let its squad out
constexpr uint8_t SCRIPTED_MARK_PREFER_ENEMIES = 0x20;  // the terrorizer shoots enemies first

struct ai_scripted_state {
  int32_t anim = -1;  // the animation action being played (-1 none)
  int32_t stage = 0;
  timestamp timer;
  vector3 facing{0.0f, 0.0f, 1.0f};  // horizontal, normalised
  vector3 point{0.0f, 0.0f, 0.0f};   // the walk-away's (or drive's) remembered point
  timestamp action_timer;            // the walk-away's re-plan timer
  int32_t attempts = 0;              // the flight-point search's attempt counter
  bool no_route = false;
  object_handle plan_navpoint = OBJECT_HANDLE_NONE;  // the door a building is entered by
  object_handle plan_building = OBJECT_HANDLE_NONE;  // the building it enters
  int32_t speed = 1;                                 // the walk out of a building
  bool idled = false;                                // it has idled for 10 s (kept once set)
  bool making_way = false;                           // it steps aside for someone
  object_handle road = OBJECT_HANDLE_NONE;           // the road an escape hops along
  // missing: the character's own despawn object; the request that names one stores it here.
  object_handle despawn_object = OBJECT_HANDLE_NONE;
  // The captive, story, lookout, saboteur and terrorize actions (ai/behaviours/captives.h,
  // story_characters.h, lookout_saboteur.h, terrorize.h).
  int32_t counter = 0;                             // the untie started, the battle cry played, ...
  int32_t line = -1;                               // the chosen voice line
  object_handle bomb = OBJECT_HANDLE_NONE;         // the saboteur's bomb weapon
  int32_t bomb_count = 0;                          // its inventory count when the plant began
  object_handle destination = OBJECT_HANDLE_NONE;  // the terrorize destination
  int32_t reroll_ms = 0;                           // milliseconds since the last prefer-enemies roll
  // missing: these marks in the character flag words; SCRIPTED_MARK_* keeps them here.
  uint8_t marks = 0;
};
