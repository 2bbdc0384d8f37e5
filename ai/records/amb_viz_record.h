#pragma once
// The one ambient army event record (ai/civilian/amb_viz_events.h runs the events): its kind, its
// two squads, its anchor and marks, and what the AI's goals and the event actions read of it for a
// character.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;

enum amb_viz_event_kind : int32_t {
  AMB_VIZ_NONE = 0,
  AMB_VIZ_FLY_BY = 2,
  AMB_VIZ_DRIVE_BY = 3,
  AMB_VIZ_DUMP_CIVILIAN = 4,
  AMB_VIZ_HARASS_PLAYER = 5,
};

// flags: bit 0 for a fly-by, the squad was seen intact; for the ground kinds, the squad arrived
// near the anchor position. Bit 1: a vehicle spawn reservation is held.
constexpr uint32_t AMB_VIZ_SEEN_OR_ARRIVED = 0x1;
constexpr uint32_t AMB_VIZ_RESERVED = 0x2;

struct amb_viz_event {
  int32_t kind = AMB_VIZ_NONE;
  object_handle squad_a = OBJECT_HANDLE_NONE;  // the army squad
  object_handle squad_b = OBJECT_HANDLE_NONE;  // the civilian squad of a dump
  timestamp poll_timer;
  object_handle anchor = OBJECT_HANDLE_NONE;  // fly-by: the player; ground kinds: the road near him
  vector3 anchor_position;                    // fly-by: the player then; ground: the road node
  uint32_t flags = 0;
};

amb_viz_event& amb_viz_event_get();

// ---- members (what the AI's goals and the event actions read) ----
// The event has an army squad and the NPC's squad is one of the event's two.
bool amb_viz_member(const npc* n);
// The NPC's squad is the event's civilian squad.
bool amb_viz_civ_member(const npc* n);
// True for an NPC that is no member, else the event's arrived mark.
bool amb_viz_member_arrived(const npc* n);
// The anchor position for members, else the zero vector.
vector3 amb_viz_member_anchor(const npc* n);
