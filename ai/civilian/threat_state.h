#pragma once
// What the threats, the oppression and the threatened civilians keep for a character between
// thinks, beside the confrontation family's `warned` and `line_wait` (ai_confront_state): the
// chosen taunt, the watch point, the oppress stage, the flee point and the partner-animation
// request.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;

// Oppression states: a soldier's is the way it deals with the civilian (1 beat, 2 execute, 3 ID
// check); a civilian's is what it was ordered (4 kneel, 5 show the ID) or 6 refused or denied.
constexpr int32_t OPPRESS_NONE = 0;
constexpr int32_t OPPRESS_BEAT = 1;
constexpr int32_t OPPRESS_EXECUTE = 2;
constexpr int32_t OPPRESS_ID_CHECK = 3;
constexpr int32_t OPPRESS_ORDERED_KNEEL = 4;
constexpr int32_t OPPRESS_ORDERED_ID = 5;
constexpr int32_t OPPRESS_REFUSED = 6;

// Disposition bits (at most one set): the civilian traits rolled when the AI starts
// (ai_personality_roll_traits).
constexpr uint8_t DISPOSITION_STANDS_UP = 0x04;
constexpr uint8_t DISPOSITION_COWERS = 0x08;
constexpr uint8_t DISPOSITION_FLEES = 0x10;
uint8_t civilian_disposition(const npc* n);

// The request a paired animation writes on each of its humans: the action, the partner offset and
// the two state fields (2 while paired).
struct partner_anim_request {
  const char* action = nullptr;
  vector3 offset{0.0f, 0.0f, 0.0f};
  int32_t state = 0;
  int32_t second = 0;
};

struct ai_threat_state {
  object_handle owner = OBJECT_HANDLE_NONE;
  const char* taunt = nullptr;            // the taunt chosen when the plan was adopted
  vector3 watch_point{0.0f, 0.0f, 0.0f};  // zero: none
  int32_t oppress_stage = 0;
  vector3 flee_point{0.0f, 0.0f, 0.0f};
  partner_anim_request partner;
};
// The ID-cleared flag: bit 22 of the NPC's first flag word, set when a soldier approved its ID.
constexpr uint32_t NPC_F0_ID_CLEARED = 1u << 22;
bool human_id_cleared(const human* h);
void npc_set_id_cleared(npc* n);

// The oppression state and the oppressed civilian live in the goals' memory (the stage and the
// confronted civilian that the oppress goal writes); a spare for a character without an AI record.
int32_t& oppression_state(const npc* n);
object_handle& oppressed_civilian(const npc* n);

// The character's record (a spare, fresh one for a character without an AI record); a new
// character in an AI slot starts afresh.
ai_threat_state& ai_threat_state_of(const npc* n);
// Every record forgotten (a new level).
void ai_threat_states_clear();

// An NPC faces a direction when its forward axis and the horizontal unit direction have a dot
// product of at least cos 5 degrees (computed at start-up).
float ai_facing_threshold();
bool npc_faces(const npc* n, const vector3& direction);

// Up to five items held at the human's off-hand point (the ID card) are taken off and destroyed.
constexpr int OFFHAND_ITEMS_MAX = 5;
void drop_offhand_items(human* h);
