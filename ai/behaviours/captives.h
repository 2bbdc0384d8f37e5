#pragma once
// Captives: a character trapped in a building or a jail cowers until the player frees it, then
// runs off (leaving an unsafe building first); a tied-up hostage calls for help while the player is
// away and is untied by the player's interaction; a hostage seated in a vehicle waits; a wounded
// companion limps after the player and, far behind and out of view, is put at a free cell behind
// the camera. A captive whose step another plan ends while it is still captive is killed; the
// goals that can end it are few and deliberate: the custom behaviour goal (60000) gives way only to
// the scripted animation, the duty, vehicle and recovery goals rated above it, and the tied-up goal
// (90300) only to waiting, leaving a vehicle, getting back on the mesh, recovery, scripted orders,
// despawning now and the squad duties rated 95000 and above.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "world/object_handle.h"

class npc;

constexpr int32_t CUSTOM_KIND_TRAPPED_BUILDING = 1;
constexpr int32_t CUSTOM_KIND_TRAPPED_JAIL = 2;
constexpr int32_t CUSTOM_KIND_FOLLOW_WOUNDED = 9;

constexpr int32_t CAPTIVE_ACTION_COST = 100;
constexpr int32_t CAPTIVE_VEHICLE_HOSTAGE_COST = 90;
constexpr float CAPTIVE_BLEND = 0.3f;
constexpr int32_t CAPTIVE_TRAPPED_STATE = 10;  // "cower stand"
constexpr int32_t CAPTIVE_TIED_STATE = 238;    // "crouch hands tied"
constexpr uint32_t CAPTIVE_UNTIE_FLAGS = 16448;
constexpr int32_t CAPTIVE_HELP_LINE = 3;
constexpr int32_t CAPTIVE_THANKS_LINE = 8;
constexpr int32_t CAPTIVE_THANKS_PRIORITY = 3;
constexpr int CAPTIVE_HELP_KIND = 3;                       // the kind of line a hostage's call is
constexpr float CAPTIVE_HELP_RANGE_SQUARED = 16.0f;        // 4 m: nearer, no call for help
constexpr float CAPTIVE_HELP_SIGHT_SQUARED = 225.0f;       // 15 m with a clear line: the call waits
constexpr float CAPTIVE_UNPROTECT_RANGE_SQUARED = 900.0f;  // 30 m
constexpr int32_t CAPTIVE_SEATING_STATE = 7;               // still taking its seat
constexpr int CAPTIVE_RESCUED_SPEED = 3;
constexpr float CAPTIVE_FOLLOW_NEAR_SQUARED = 16.0f;  // 4 m: it stops
constexpr float CAPTIVE_FOLLOW_FAR_SQUARED = 625.0f;  // 25 m: out of view it is put behind the camera
constexpr float CAPTIVE_FOLLOW_SPEED_LIMIT = 1.8f;    // m/s while in view

// Frees a trapped character (parameter 1, a re-plan asked for): false unless it is trapped.
bool captive_free_trapped(npc* n);
// Assigns "trapped in building" (or jail) to the character; false without an AI record.
bool captive_trap(npc* n, bool jail);
// The hostage activities' and the player's flags: tied up, being freed.
void captive_set_tied(npc* n, bool tied);
void captive_set_being_freed(npc* n, bool on);
bool captive_tied(const npc* n);
bool captive_being_freed(const npc* n);

// Since start-up: captives freed (a trapped one thanked, a hostage untied), captives killed
// because their step ended while still captive, and calls for help started.
int captives_freed();
int captives_killed();
int captive_help_calls();

class custom_trapped_action : public civilian_row_action {
 public:
  custom_trapped_action() : civilian_row_action("custom_trapped_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_rescued_action : public civilian_row_action {
 public:
  custom_rescued_action() : civilian_row_action("custom_rescued_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class tied_up_action : public civilian_row_action {
 public:
  tied_up_action() : civilian_row_action("tied_up_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class vehicle_hostage_action : public civilian_row_action {
 public:
  vehicle_hostage_action() : civilian_row_action("vehicle_hostage_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class custom_follow_wounded : public civilian_row_action {
 public:
  custom_follow_wounded() : civilian_row_action("custom_follow_wounded") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
