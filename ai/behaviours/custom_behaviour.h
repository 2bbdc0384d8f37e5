#pragma once
// Custom behaviour assignments: scripts and activities hand one non-player character a scripted
// behaviour through the first four fields of its AI record (kind, target, parameter, second
// parameter) and ask for a new plan; the "custom animation" and "custom behavior" goals then win
// the rating and the action whose cost accepts the kind runs it. Here: the kinds and their names,
// the writers, the two goals and the five actions that only animate, face or speak.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
struct npc_ai_info;

// The kinds (the assignment's first field).
constexpr int32_t CUSTOM_KIND_ANIMATE_IN_PLACE = -3;
constexpr int32_t CUSTOM_KIND_ANIMATE_TURNED = -2;  // after turning to the player
constexpr int32_t CUSTOM_KIND_NONE = 0;
constexpr int32_t CUSTOM_KIND_PLANT_BOMB = 4;
constexpr int32_t CUSTOM_KIND_LOOK_AT = 7;
constexpr int32_t CUSTOM_KIND_TURN_AND_ANIMATE = 8;
constexpr int32_t CUSTOM_KIND_ACTIVITY_INTRO = 10;
constexpr int32_t CUSTOM_KIND_FIRST = -3;
constexpr int32_t CUSTOM_KIND_LAST = 10;

constexpr int CUSTOM_ANIMATION_TAG = 1020;
constexpr uint32_t CUSTOM_ANIMATION_FLAGS = 64;
constexpr uint32_t CUSTOM_TURN_ANIMATION_FLAGS = 16;
constexpr int32_t CUSTOM_ANIMATION_PRIORITY = 60100;
constexpr int32_t CUSTOM_BEHAVIOR_PRIORITY = 60000;
constexpr int32_t CUSTOM_PLANT_BOMB_PRIORITY = 3350;
constexpr int32_t CUSTOM_ACTION_COST = 100;
constexpr float CUSTOM_COS_30 = 0.8660254f;
constexpr float CUSTOM_TURN_TOLERANCE = 0.08726f;  // 5 degrees, in radians
constexpr float CUSTOM_WATCH_TOLERANCE = 0.785385f;
constexpr float CUSTOM_WATCH_RANGE_SQUARED = 225.0f;  // 15 m
constexpr int32_t CUSTOM_TURN_SETTLE_MS = 500;
constexpr int32_t CUSTOM_TURN_HOLD_MS = 3000;
constexpr int32_t CUSTOM_INTRO_WALK_MS = 10000;
constexpr int32_t CUSTOM_INTRO_SPEAK_MS = 10000;
constexpr int32_t CUSTOM_INTRO_VOICE_PRIORITY = 8;
// The direction a turn or look takes when the flattened direction to its target is zero (the
// target straight above or below).
inline const vector3 CUSTOM_DEFAULT_DIRECTION{0.0f, 0.0f, 1.0f};

// The name of a kind 0..10 ("none" .. "activity intro"); null for any other number.
const char* custom_behaviour_kind_name(int32_t kind);

// ---- the writers ----
// Stores all four fields (kinds -3 to 10) and asks for a replan and a re-evaluation unless a
// replan is already asked for; false for a character without an AI record or an unknown kind.
bool custom_behaviour_assign(npc* n, int32_t kind, object_handle target, int32_t parameter, int32_t parameter_2);
// "play_animation": only named animation actions (322..982), only non-player characters; the
// assignment is picked up at the character's next goal rating (no replan is asked for).
bool custom_behaviour_play_animation(npc* n, int32_t action, bool turn_to_player);
// Kind 0, no target, no parameters.
void custom_behaviour_clear(npc_ai_info* info);
// The assignment's kind is not 0 ("human_is_assigned_custom_behavior").
bool custom_behaviour_assigned(const npc* n);
// Assignments written since start-up (the exit line).
int custom_behaviour_assignments_made();

// ---- the goals ----
// 60100 for kinds -3 and -2, else -1.
int custom_animation_goal_evaluate(npc* n);
// 60000 for kinds 1..10 except 4; 3350 for kind 4; else -1.
int custom_behavior_goal_evaluate(npc* n);
// Installs both evaluators on the goal table's rows.
bool custom_behaviour_goals_install();

// ---- shared steps ----
// The flattened, normalised direction from `from` to `to`; the default direction when it is zero.
vector3 custom_flat_direction(const vector3& from, const vector3& to);
// Whether the character's forward vector lies within the angle (its cosine) of the horizontal
// direction.
bool custom_facing_within(const npc* n, const vector3& direction, float cos_angle);
// Turns the character toward the horizontal direction (its desired facing).
void custom_face(npc* n, const vector3& direction);
// Both look target handles none, look state 0 and the plain look mode.
void custom_reset_look(npc* n);

// ---- the actions ----
class custom_animation_action : public civilian_row_action {
 public:
  custom_animation_action() : civilian_row_action("custom_animation_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_look_at_action : public civilian_row_action {
 public:
  custom_look_at_action() : civilian_row_action("custom_look_at_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_turn_animate_action : public civilian_row_action {
 public:
  custom_turn_animate_action() : civilian_row_action("custom_turn_animate_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_activity_intro_action : public civilian_row_action {
 public:
  custom_activity_intro_action() : civilian_row_action("custom_activity_intro_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_watch_player_action : public civilian_row_action {
 public:
  custom_watch_player_action() : civilian_row_action("custom_watch_player_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
