#pragma once
// Soldiers of the army challenge a human who trespasses in a restricted area. One soldier, the
// leader, walks up and warns, fires a warning shot, beats the intruder down (the melee actions) and
// finally kills; a second follows the leader; the others stand guard and shout. The confrontation
// record is the registry's (ai/ai_confrontations.h): its confronter is the leader, its backup the
// second and its warning level the escalation level (-1 until active, then 0 to 3).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/search/search_helpers.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;

constexpr float CONFRONT_CLOSE_SQUARED = 6.25f;  // 2.5 m: an intruder this close is hostile
constexpr int32_t CONFRONT_LINE_WAIT_MS = 3000;  // a warning line that cannot be played
constexpr int32_t CONFRONT_ALERT_MS = 1500;
constexpr int32_t CONFRONT_FOLLOW_GRACE_MS = 2000;
constexpr int CONFRONT_FORMATION_KIND = 6;
constexpr uint32_t HUMAN_AI_HOUSE_ARREST_GUARD = 0x8000;  // human_ai_marks: set by the house-arrest activity

// What the confrontation and the melee actions keep for a character between thinks (one record
// per AI record slot, taken over afresh by a new character in the slot).
struct ai_confront_state {
  object_handle owner = OBJECT_HANDLE_NONE;
  int32_t warned = 0;                      // the first-moving warning given (1), or the warning shot's stage (0 to 2)
  timestamp line_wait;                     // how long the soldier waits for its voice line
  timestamp follow_grace;                  // the accompanying second's grace time
  int32_t melee_move = -1;                 // the current melee attack: its move in the melee table, -1 none
  vector3 circle_point{0.0f, 0.0f, 0.0f};  // zero: none
  float circle_angle = 0.0f;
  int32_t step_counter = 0;  // 1 while lunging or turned toward the target
  // missing: the oppression that sets this flag; the melee always refreshes the alert.
  bool quiet = false;
  bool bash_said = false;   // the bash line was said in this beat-down
  uint8_t block_flags = 0;  // the melee block's stance bits
  object_handle block_reference = OBJECT_HANDLE_NONE;
};
// The character's record (a spare one for a character without an AI record).
ai_confront_state& ai_confront_state_of(const npc* n);

// ---- shared by the family ----
// human_is_speaking is ai/search/search_helpers.h's.
// The soldier's group, role and level as the family reads them (role 0 without a group).
int confront_member_role(const npc* soldier);
int confront_group_level(const npc* soldier);  // -1 while the group is not active
bool confront_group_active(const npc* soldier);
bool confront_group_timer_running(const npc* soldier);
bool confront_member_is_stationary(npc* soldier);
// The group's beat-turn bookkeeping through the registry (false / nothing without a group).
bool confront_group_claim_beat_turn(npc* soldier);
void confront_group_mark_blow(npc* soldier);
void confront_group_hand_over(npc* soldier);
void confront_member_mark_beaten(npc* soldier);

// The soldier holds the target as unfriendly, confrontable and not yet noticed as a threat.
bool confront_target_tracked(npc* soldier, const human* target);
bool confront_target_is_hostile(human* target, npc* soldier, bool ignore_closeness);
void confront_turn_hostile(npc* soldier, const char* line, human* target);
void confront_enter_alert(npc* soldier);
bool confront_may_hold_position(npc* soldier, float distance_squared);
// Every enter and update of the family: false ends the action with failure.
bool confront_tick(npc* soldier, bool may_shout, bool ignore_closeness);
// The shot of a warning: a round loaded when none is and the fire request set (2) until the weapon
// has fired (1, the burst cleared); 0 without a weapon.
int confront_warning_shot_fire(npc* soldier);
// atan2(x, z) in the horizontal plane, 0 for a vertical vector.
float vector_heading(const vector3& v);

// ---- the ten classes ----
class confront_civilian_guard_action : public civilian_row_action {
 public:
  confront_civilian_guard_action() : civilian_row_action("confront_civilian_guard_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class confront_civilian_wait_action : public civilian_row_action {
 public:
  confront_civilian_wait_action() : civilian_row_action("confront_civilian_wait_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class confront_civilian_accompany_action : public civilian_row_action {
 public:
  confront_civilian_accompany_action() : civilian_row_action("confront_civilian_accompany_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class confront_civilian_first_moving_action : public civilian_row_action {
 public:
  confront_civilian_first_moving_action() : civilian_row_action("confront_civilian_first_moving_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class confront_civilian_first_warning_action : public civilian_row_action {
 public:
  confront_civilian_first_warning_action() : civilian_row_action("confront_civilian_first_warning_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class confront_civilian_warning_shot_action : public civilian_row_action {
 public:
  confront_civilian_warning_shot_action() : civilian_row_action("confront_civilian_warning_shot_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class confront_civilian_kill_action : public civilian_row_action {
 public:
  confront_civilian_kill_action() : civilian_row_action("confront_civilian_kill_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class confront_civilian_goto_action : public civilian_row_action {
 public:
  confront_civilian_goto_action() : civilian_row_action("confront_civilian_goto_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class confront_civilian_dont_goto_rule : public ai_production_rule {
 public:
  confront_civilian_dont_goto_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class confront_civilian_beatdown_rule : public ai_production_rule {
 public:
  confront_civilian_beatdown_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};
