#pragma once
// What a character does when nothing else is wanted, and how it changes the way it stands. The
// "idle" and "wait" goals are met by one of three idle steps chosen by cost: standing idle on
// foot (200), the "sam" idle of characters whose definition asks for it (50), and sitting idle in
// a vehicle (100, or 100000 as a last resort). Every idle step sets the character's idled flag
// once it has idled for 10 s. The posture steps get a fallen character up, lay it prone, let it
// scramble to its feet away from danger, salute, and step aside for someone who wants to pass.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class navpoint;
class npc;

constexpr int32_t IDLE_TIMER_MS = 10000;  // idling this long sets the idled flag
constexpr int32_t IDLE_VEHICLE_COST = 100;
constexpr int32_t IDLE_VEHICLE_LAST_RESORT = 100000;
constexpr int32_t IDLE_SAM_COST = 50;
constexpr int32_t IDLE_SAM_FIDGET_MIN_MS = 15000;
constexpr int32_t IDLE_SAM_FIDGET_MAX_MS = 25000;
constexpr int IDLE_SAM_TAG = 997;
constexpr int IDLE_SAM_BASE_STATE = 318;  // "sam stand"
constexpr uint32_t IDLE_SAM_FIDGET_FLAGS = 16;
constexpr float IDLE_SAM_BLEND_SECONDS = 0.3f;

constexpr int POSTURE_STANDING = 0;
constexpr int POSTURE_CROUCHED = 1;
constexpr int POSTURE_PRONE = 2;
constexpr int32_t GET_UP_COST = 100;
constexpr int32_t SCRAMBLE_COST = 50;
constexpr int POSTURE_TAG = 985;
constexpr uint32_t POSTURE_PLAY_FLAGS = 16448;
constexpr float POSTURE_RATE_MIN = 0.85f;
constexpr float POSTURE_RATE_MAX = 1.15f;
constexpr int32_t PRONE_SETTLE_MS = 200;
constexpr int32_t SCRAMBLE_STOP_MS = 400;
constexpr int SCRAMBLE_STOP_MODE = 10;
constexpr int SCRAMBLE_MOVE_SPEED = 3;
constexpr uint32_t SALUTE_FLAGS = 32;
constexpr int SALUTE_STOP_MODE = 5;
constexpr int32_t MAKE_WAY_GIVE_UP_MS = 3000;
constexpr float MAKE_WAY_ARRIVED_SQUARED = 0.09f;  // 0.3 m
constexpr float MAKE_WAY_STEP = 2.0f;
constexpr float MAKE_WAY_COS_45 = 0.7071068f;
constexpr float MAKE_WAY_NAVPOINT_REACH = 2.0f;  // the navpoint a character off the mesh stands at
constexpr int MAKE_WAY_NAVPOINTS = 8;
constexpr int32_t ALERT_REFRESH_MS = 1500;

// The character's idled flag: set once it has idled for 10 s, kept afterwards.
bool npc_has_idled(const npc* n);
// Whether the character's definition asks for the "sam" idle animations.
bool npc_uses_sam_idle(const npc* n);
// The get-up animation for a body whose root bone's forward axis has this vertical component:
// "fwd getup" lying face down (negative), else "back getup".
const char* get_up_animation_for(float forward_y);
// The cost of idling in a vehicle the character sits in: the last resort for a destroyed vehicle,
// a character of the civilians' team, or a passenger that may not ride it; else 100.
int32_t idle_vehicle_cost(bool destroyed, int team, bool passenger_refused);
// Whether the goal's desired state wants one of the danger bits (evading and dodging, fleeing
// debris, fleeing, fleeing an unsafe building).
bool goal_wants_danger(const ai_goal* goal);
// The side-step point for a character making way. On the foot mesh: the first probe that reaches
// its end along twice the requester's side, then the other side, then twice its heading. Off the
// mesh: a step along a link of the navpoint it stands at (make_way_graph_side_step). False when
// there is none.
bool make_way_side_step(const vector3& position, const vector3& heading, const vector3& side, vector3* out);
// On the navpoint graph: up to 2 m along the link (to a path navpoint, a transition or a placed
// transition) that turns farthest from the requester's heading, at least 45 degrees; false
// without such a link.
bool make_way_graph_side_step(const navpoint* at, const vector3& heading, vector3* out);

class idle_action : public civilian_row_action {
 public:
  idle_action() : civilian_row_action("idle_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class idle_vehicle_action : public civilian_row_action {
 public:
  idle_vehicle_action() : civilian_row_action("idle_vehicle_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class idle_sam_action : public civilian_row_action {
 public:
  idle_sam_action() : civilian_row_action("idle_sam_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class get_up_action : public civilian_row_action {
 public:
  get_up_action() : civilian_row_action("get_up_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class go_prone_action : public civilian_row_action {
 public:
  go_prone_action() : civilian_row_action("go_prone_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class scramble_to_feet_action : public civilian_row_action {
 public:
  scramble_to_feet_action() : civilian_row_action("scramble_to_feet_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class salute_action : public civilian_row_action {
 public:
  salute_action() : civilian_row_action("salute_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class move_out_of_way_action : public civilian_row_action {
 public:
  move_out_of_way_action() : civilian_row_action("move_out_of_way_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
