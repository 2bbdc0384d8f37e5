#pragma once
// The planner's knowledge: actions, production rules and goals, each one shared object of its own
// class, holding no per-character data (an action keeps what it must remember for a character in
// that character's npc_ai_info). Constructing an action or a goal appends it to its registry, so
// the registries keep the order of construction; the plan search tries actions in that order.
//
// The virtual operations are declared in their slot order:
//   ai_action:  0 destructor, 1 plan_cost, 2 base_cost, 3 on_plan_adopted, 4 enter, 5 update, 6 exit
//   ai_goal:    0 destructor, 1 evaluate, 2 before_planning, 3 on_plan_found

#include <cstdint>

#include "ai/planner/world_state.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object;
class ai_goal;
struct ai_plan_node;

// What a phase (enter, update, exit) answers.
enum ai_phase_status : int {
  AI_STATUS_FAILED = 0,   // the plan ends
  AI_STATUS_DONE = 1,     // the phase is complete
  AI_STATUS_RUNNING = 2,  // call again next frame
};

// Bits of ai_action::flags; the planner does not use bits 3 to 7.
constexpr uint8_t AI_ACTION_PRODUCTION_RULE = 0x1;  // planning only, never executed
constexpr uint8_t AI_ACTION_HAS_ENTER = 0x2;
constexpr uint8_t AI_ACTION_HAS_EXIT = 0x4;

constexpr int AI_ACTION_REGISTRY_CAPACITY = 320;
constexpr int AI_GOAL_REGISTRY_CAPACITY = 128;

// The parameters of one plan step, filled by the action's plan_cost during the search; it lives
// only while the search's node pool is not reused, so an action copies what it needs when its plan
// is adopted. Starting values: zero vector, 0.0, words 0, handles none, flag false.
struct ai_step_context {
  vector3 position{0.0f, 0.0f, 0.0f};
  float value = 0.0f;
  int32_t words[4] = {};
  object_handle objects[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int32_t word = 0;
  object_handle more_objects[3] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  bool flag = false;
};

// One planning run's goal parameters: built by ai_goal_context_init, filled by the goal's
// before_planning, read by every cost call of the search, handed to on_plan_found. Starting values:
// objects null, kinds, keys and handles -1, words 0, positions zero, radius -1.0, flags clear.
struct ai_goal_context {
  const ai_goal* goal = nullptr;
  object* target = nullptr;         // the goal's target, also the object the awareness tracks
  object* second_object = nullptr;  // a watched NPC, the driver of a manned vehicle's turret
  // The roadblock's handle, or for the cover-stance goal the cover pose to switch to.
  uint32_t roadblock_or_pose = OBJECT_HANDLE_NONE;
  object* building = nullptr;  // the destroyable building to smash
  object* patrol = nullptr;
  object* convoy = nullptr;
  object* weapon = nullptr;         // the weapon to fight with
  object* escort_object = nullptr;  // the object to guard, defend, accompany or escort
  object* vehicle = nullptr;        // the vehicle to ride, man or fly, or the projectile to dodge
  int32_t awareness_kind = -1;      // the kind holding the target's entry; -1: by object
  int32_t awareness_key = -1;       // -1, or the object type the entry must carry
  int32_t look_state = -1;          // entered when the target is applied; -1 keeps the current one
  int32_t aim_mode = 0;             // 0 automatic, 1 look only, 2 aim
  int32_t look_value = -1;          // handed to the awareness with the look state; -1 unchanged
  vector3 destination{0.0f, 0.0f, 0.0f};
  vector3 evade_direction{0.0f, 0.0f, 0.0f};
  float radius = -1.0f;
  int32_t level = 0;
  int32_t confrontation = -1;  // the NPC's confrontation participant id
  int32_t confrontation_kind = -1;
  int32_t goal_data = -1;        // the search goals' participant id
  object* guard_node = nullptr;  // the node the watch goal watches from
  uint8_t flags = 0;             // AI_CONTEXT_* (ai/goals/goal_rules.h)
};

class ai_action {
 public:
  // Stores the name and the two states, clears flag bits 0 to 2 and appends the action to the
  // registry; a full registry leaves it out (it is then never planned) with a start-up warning.
  ai_action(const char* display_name, const ai_world_state& preconditions, const ai_world_state& effects);
  ai_action(const ai_action&) = delete;
  ai_action& operator=(const ai_action&) = delete;

  // 0. Takes the action out of the registry (the others keep their order).
  virtual ~ai_action();
  // 1. The cost of the step before `node`, negative when the action cannot serve here. May fill
  // the step context and add bits to the candidate (more conditions for earlier steps).
  virtual int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                        const ai_plan_node* node);
  // 2. -1: never applicable.
  virtual int base_cost(npc* n, const ai_goal_context& goal);
  // 3. Called for every executable step of an adopted plan, in execution order.
  virtual void on_plan_adopted(npc* n, const ai_step_context& step);
  // 4. The enter phase; `previous` is the step that ran before (or null).
  virtual int enter(npc* n, const ai_action* previous);
  // 5. The update phase, every frame while it answers 2; every executable action defines it.
  virtual int update(npc* n) = 0;
  // 6. The exit phase; `next` is the following step's action (or null).
  virtual int exit(npc* n, const ai_action* next);

  bool is_production_rule() const { return (flags & AI_ACTION_PRODUCTION_RULE) != 0; }
  bool has_enter() const { return (flags & AI_ACTION_HAS_ENTER) != 0; }
  bool has_exit() const { return (flags & AI_ACTION_HAS_EXIT) != 0; }

  ai_world_state preconditions;
  ai_world_state effects;
  const char* display_name;
  uint8_t flags = 0;
};

// A rewrite rule of the search: a condition also holds when another one holds. Costs 0, so it
// never becomes a step of an executed plan; its update fails.
class ai_production_rule : public ai_action {
 public:
  ai_production_rule(const char* display_name, const ai_world_state& preconditions, const ai_world_state& effects);
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class ai_goal {
 public:
  // Stores the desired state and the name and appends the goal to the registry; a full registry
  // leaves it out with a start-up warning.
  ai_goal(const char* display_name, const ai_world_state& desired);
  ai_goal(const ai_goal&) = delete;
  ai_goal& operator=(const ai_goal&) = delete;

  // 0. Takes the goal out of the registry.
  virtual ~ai_goal();
  // 1. The goal's priority for this character now; 0 or less: not a candidate.
  virtual int evaluate(npc* n, const ai_world_state& current) = 0;
  // 2. Fills the context before the search; false refuses the goal.
  virtual bool before_planning(ai_goal_context& context, npc* n);
  // 3. Called when a plan for the goal has been adopted.
  virtual void on_plan_found(npc* n, const ai_goal_context& context);

  ai_world_state desired;
  const char* display_name;
};

struct ai_action_registry {
  ai_action* actions[AI_ACTION_REGISTRY_CAPACITY] = {};
  int count = 0;
};
struct ai_goal_registry {
  ai_goal* goals[AI_GOAL_REGISTRY_CAPACITY] = {};
  int count = 0;
};
const ai_action_registry& ai_actions();
const ai_goal_registry& ai_goals();
// Puts `replacement` (already constructed, so appended to the registry) in the slot at `index`;
// the action that held the slot leaves the registry and the others keep their places. False for a
// bad index or an unregistered replacement.
bool ai_action_registry_replace(int index, ai_action* replacement);
// Objects constructed while their registry was full (never planned).
int ai_actions_refused();
int ai_goals_refused();

// Every desired bit of the goal holds in the state.
bool ai_goal_is_satisfied(const ai_goal* goal, const ai_world_state& state);
// The idle goal's condition, and the idle goal: the first registered goal that desires exactly
// ws_idle (null when none is registered). It is never rated, only planned as the fallback.
ai_world_state ai_idle_condition();
const ai_goal* ai_idle_goal();
// Whether the action is an idle one (it produces ws_idle).
bool ai_action_is_idle(const ai_action* action);
// Whether the action is the "scramble to feet" step that gets a lying character up.
bool ai_action_is_scramble_to_feet(const ai_action* action);

ai_goal_context ai_goal_context_init(const ai_goal* goal);
