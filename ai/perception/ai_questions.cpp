/*
 * Passes guard-post, convoy and ambient-prop questions on to helpers, answers false for the target
 * building and cover firing positions, and holds two counters that are cleared together.
 */
#include "ai/perception/ai_questions.h"

#include "ai/ai_helpers.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_props.h"
#include "characters/npc.h"

bool ai_npc_inside_target_building(const npc_ai_info*) { return false; }
bool ai_npc_at_guard_post(const npc_ai_info* info) { return ai_at_guard_post(info); }
bool ai_npc_in_convoy(const npc_ai_info* info) { return ai_get_squad_convoy(info) != nullptr; }
bool ai_cover_offers_firing_position(const object*) { return false; }
// The kind the character carries, however it came by it (the population or an action node).
bool ai_npc_holds_ambient_prop(const npc* n) { return n && human_ambient_prop(n) != nullptr; }

namespace {
int g_combat_list_count = 0;
int g_combat_list_calls = 0;
}  // namespace

void ai_attack_slots_reset() { ai_attack_slots_clear(); }
void ai_combat_frame_list_clear() {
  g_combat_list_count = 0;
  g_combat_list_calls = 0;
}
int ai_combat_frame_list_count() { return g_combat_list_count + g_combat_list_calls; }

// Null counts as not controlled, and any non-zero value counts as controlled.
bool ai_npc_under_script_control(const npc* n) { return n && n->script_control != 0; }

void ai_stop_moving(npc* n) {
  if (!n) return;
  // Only these two fields are zeroed here, and the NPC's AI record is not touched.
  n->move_direction = vector3{0.0f, 0.0f, 0.0f};
  n->move_target = vector3{0.0f, 0.0f, 0.0f};
}
