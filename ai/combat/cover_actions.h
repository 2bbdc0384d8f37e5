#pragma once
// The planner's cover actions: go to a cover node, settle into its pose, step out to shoot and back
// in, switch sides, reload, hide from a threat in the node's arc, fight from defensive cover and
// leave cover. The node is chosen while planning (ai/combat/cover_choice.h) and adopted by the
// NPC when the plan is taken (cover_adopt_node), so the earlier steps of the plan already see it.

#include <cstdint>

#include "ai/planner/planner_types.h"

class cover_node;
class npc;

constexpr int COVER_GO_COST = 100;
constexpr int COVER_TRANSITION_COST = 20;
constexpr int COVER_STEP_COST = 20;
constexpr int COVER_DODGE_COST = 50;
constexpr int COVER_RELOAD_COST = 50;
constexpr int COVER_ATTACK_COST = 100;
constexpr int COVER_DEFENSIVE_ATTACK_COST = 50;
constexpr int COVER_DEFENSIVE_RELOAD_COST = 30;
constexpr int32_t COVER_STEP_MS = 300;
constexpr int32_t COVER_UNREACHABLE_MS = 20000;
constexpr int32_t COVER_MOVE_HOLD_MS = 3000;
constexpr int COVER_ENTRY_TAG = 1005;
constexpr int COVER_SWITCH_TAG = 1006;
constexpr uint32_t COVER_ENTRY_FLAGS = 16448;
// Block reasons written with the block timestamp.
constexpr uint8_t COVER_REASON_NO_POSE = 0x5;
constexpr uint8_t COVER_REASON_NO_STEP = 0x6;
constexpr uint8_t COVER_REASON_UNREACHABLE = 0x2;

// The registry rows of the cover actions, in order of `cover_action_make`.
constexpr int COVER_ACTION_CLASSES = 11;
extern const char* const COVER_ACTION_CLASS_NAMES[COVER_ACTION_CLASSES];
// The action of class index i (built once); null past the count.
ai_action* cover_action_make(int index);
void cover_actions_release();

// The step's cover node becomes the NPC's: a different node makes it leave its cover first and
// clears the per-node timestamp.
void cover_adopt_node(npc* n, const ai_step_context& step);
// The alert state of the table for the NPC's current goal: the go-to and transition column, or the
// step-out column.
int cover_alert_for_goal(const npc* n, bool has_threat, bool step_out);
