/*
 * Answers the planner's questions about a character with constants or one field read; the two
 * calls taking the character accept null.
 */
#include "ai/planner/ai_questions.h"

#include "characters/npc.h"

bool ai_npc_inside_target_building(const npc_ai_info*) { return false; }
bool ai_cover_offers_firing_position(const object*) { return false; }

bool ai_npc_under_script_control(const npc* n) { return n && n->script_control != 0; }

void ai_stop_moving(npc* n) {
  if (!n) return;
  n->move_direction = vector3{0.0f, 0.0f, 0.0f};
  n->move_target = vector3{0.0f, 0.0f, 0.0f};
}
