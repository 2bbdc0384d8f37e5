/*
 * Keeps the single ambient army event in a function-local static and answers questions about an
 * NPC by comparing its squad handle with the two stored there, reading the live record through one
 * shared reference.
 */
#include "ai/records/amb_viz_record.h"

#include "ai/records/npc_ai_record.h"
#include "characters/npc.h"

amb_viz_event& amb_viz_event_get() {
  static amb_viz_event record;
  return record;
}

// ---- members ----

namespace {

const amb_viz_event& g_record = amb_viz_event_get();

object_handle squad_of(const npc* n) { return n && n->ai_info ? n->ai_info->squad : OBJECT_HANDLE_NONE; }

}  // namespace

bool amb_viz_member(const npc* n) {
  const object_handle squad = squad_of(n);
  // Both none checks matter: without them an NPC with no squad would match an unset squad_b.
  return g_record.squad_a != OBJECT_HANDLE_NONE && squad != OBJECT_HANDLE_NONE &&
         (squad == g_record.squad_a || squad == g_record.squad_b);
}

bool amb_viz_civ_member(const npc* n) {
  const object_handle squad = squad_of(n);
  return g_record.squad_b != OBJECT_HANDLE_NONE && squad == g_record.squad_b;
}

bool amb_viz_member_arrived(const npc* n) {
  return amb_viz_member(n) ? (g_record.flags & AMB_VIZ_SEEN_OR_ARRIVED) != 0 : true;
}

vector3 amb_viz_member_anchor(const npc* n) {
  return amb_viz_member(n) ? g_record.anchor_position : vector3{0.0f, 0.0f, 0.0f};
}
