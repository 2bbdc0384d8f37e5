#pragma once
// The lookout and the saboteur. A lookout runs to its ground navpoint, gives a battle cry and
// watches the player from afar; it gives up (and walks back to its spawn node to vanish within
// 20 s) once the player comes within its distance, leaves the far side or a threat is felt. A
// saboteur walks to its site, holsters and plants the bomb it carries (the inventory item
// "singularity_EBS"); one whose bomb is gone clears its assignment instead of planting nothing.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"

class npc;
class object;

constexpr int32_t CUSTOM_KIND_LOOKOUT = 3;

constexpr int32_t LOOKOUT_COST = 100;
constexpr int32_t LOOKOUT_DESPAWN_MS = 20000;
constexpr float LOOKOUT_FAR_SIDE_DOT = -0.5f;
constexpr float LOOKOUT_POST_RANGE = 1.0f;
constexpr float LOOKOUT_PATH_NEAR_SQUARED = 0.25f;
constexpr float LOOKOUT_PATH_HEIGHT = 1.0f;
constexpr uint32_t LOOKOUT_CRY_FLAGS = 16;
constexpr int LOOKOUT_RUN = 2;
constexpr float SABOTEUR_SITE_SQUARED = 0.49f;  // 0.7 m
constexpr int32_t SABOTEUR_COST = 100;
constexpr int SABOTEUR_BOMB_TAG = 987;
inline constexpr const char* SABOTEUR_BOMB_ITEM = "singularity_EBS";

// The bomb weapon the character carries (the inventory entry of the item "singularity_EBS" that
// holds a weapon), and its count; null without one.
object* saboteur_bomb(const npc* n, int32_t* count);
// The lookout gives up: the assignment cleared and, unless already asked to leave, a despawn
// requested within 20 s (a deadline nearer than that is kept) back to its spawn node.
void lookout_give_up(npc* n);
// Whether a threat stimulus (shot at, projectile, combat sound, bullet impact, explosion, damage
// taken) is in the character's awareness.
bool lookout_threatened(const npc* n);

// Since start-up: lookouts that gave up, bombs planted, saboteurs that lost their bomb.
int lookouts_given_up();
int saboteur_bombs_planted();
int saboteurs_disarmed();

class vururedo_lookout_action : public civilian_row_action {
 public:
  vururedo_lookout_action() : civilian_row_action("vururedo_lookout_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class saboteur_goto_action : public civilian_row_action {
 public:
  saboteur_goto_action() : civilian_row_action("saboteur_goto_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int update(npc* n) override;
};

class saboteur_bomb_action : public civilian_row_action {
 public:
  saboteur_bomb_action() : civilian_row_action("saboteur_bomb_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
