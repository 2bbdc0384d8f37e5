/*
 * Hands out references into per-slot tables, so callers read and write a character's threat
 * record, oppression stage and confronted civilian in place. A record belongs to the handle that
 * last used its AI slot and is wiped when another handle asks for it. Characters without an AI
 * record get a static spare, reset on each such request, so nothing written there lasts and two of
 * these references alias.
 */
#include "ai/civilian/threat_state.h"

#include <cmath>

#include "ai/npc_ai_info.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"

namespace {

ai_threat_state g_records[NPC_AI_INFOS_MAX];

// cos 5 degrees, computed once at start-up.
const float g_facing_threshold = std::cos(5.0f * 3.14159265f / 180.0f);

}  // namespace

ai_threat_state& ai_threat_state_of(const npc* n) {
  static ai_threat_state spare;
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || info->slot >= NPC_AI_INFOS_MAX) {
    spare = ai_threat_state{};
    return spare;
  }
  ai_threat_state& s = g_records[info->slot];
  // Slots are reused, so without this owner check a new character would inherit the taunt, watch
  // point and partner request of the previous one.
  if (s.owner != n->handle) {
    s = ai_threat_state{};
    s.owner = n->handle;
  }
  return s;
}

int32_t& oppression_state(const npc* n) {
  static int32_t spare = OPPRESS_NONE;
  if (!n || !n->ai_info) {
    spare = OPPRESS_NONE;
    return spare;
  }
  return n->ai_info->goal_memory.confrontation_stage;
}

object_handle& oppressed_civilian(const npc* n) {
  static object_handle spare = OBJECT_HANDLE_NONE;
  if (!n || !n->ai_info) {
    spare = OBJECT_HANDLE_NONE;
    return spare;
  }
  return n->ai_info->goal_memory.confronted;
}

void ai_threat_states_clear() {
  for (ai_threat_state& s : g_records) s = ai_threat_state{};
}

bool human_id_cleared(const human* h) {
  const npc* n = h && !h->is_player ? ai_npc_of(const_cast<human*>(h)) : nullptr;
  return n && (n->npc_flags[0] & NPC_F0_ID_CLEARED) != 0;
}

void npc_set_id_cleared(npc* n) {
  if (n) n->npc_flags[0] |= NPC_F0_ID_CLEARED;
}

uint8_t civilian_disposition(const npc* n) {
  const uint16_t traits = n && n->ai_info ? n->ai_info->personality : 0;
  if (traits & AI_TRAIT_STANDS_UP_TO_ARMY) return DISPOSITION_STANDS_UP;
  if (traits & AI_TRAIT_FREEZES_COWERS) return DISPOSITION_COWERS;
  if (traits & AI_TRAIT_FLEES_ARMY) return DISPOSITION_FLEES;
  return 0;
}

float ai_facing_threshold() { return g_facing_threshold; }

bool npc_faces(const npc* n, const vector3& direction) {
  if (!n) return false;
  const vector3 f = n->orientation.forward;
  // The threshold is about 0.996, so a zero direction is never faced; height is ignored.
  return f.x * direction.x + f.z * direction.z >= g_facing_threshold;
}

void drop_offhand_items(human* h) {
  for (int i = 0; h && i < OFFHAND_ITEMS_MAX && h->off_hand_item_handle != OBJECT_HANDLE_NONE; ++i)
    human_remove_off_hand_item(h);
}
