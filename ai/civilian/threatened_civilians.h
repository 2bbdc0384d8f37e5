#pragma once
// The civilian's side of the soldiers' threats: it leaves a restricted area, runs from the soldiers
// who threatened it, stands up to them or cowers as its disposition says, kneels when ordered and
// shows its ID when asked, sometimes refusing. The flee point comes from a best-first search over
// the foot mesh's cells for the nearest cell that a rating function accepts (rating 0 or less).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class human;
class npc;
struct nav_cell;

constexpr int THREAT_POSITIONS_MAX = 15;
constexpr float THREAT_REACH = 25.0f;
constexpr int32_t KNEEL_HOLD_MS = 20000;

// The refusal chances every civilian shares (percent, 50 at start, within 0..100): a refusal lowers
// its chance by 10, an obedience raises it by 10.
struct civilian_refusal_chances {
  int32_t knee = 50;
  int32_t id = 50;
};
civilian_refusal_chances& civilian_refusal_chances_get();
void civilian_refusal_chances_reset();
// The chance after a refusal or an obedience.
int32_t refusal_chance_after(int32_t chance, bool refused);

// ---- the flee point search ----
using flee_rating = float (*)(const vector3& point, const void* context);
struct threat_positions {
  vector3 points[THREAT_POSITIONS_MAX];
  int count = 0;
};
// 1 inside a restricted area or its border zone, else 0.
float restricted_area_rating(const vector3& point, const void* context);
// 25 minus the distance to the nearest threat (never below 0); 0 without threats.
float threat_rating(const vector3& point, const void* context);
// The living humans of the civilian's "unfriendly" list, in list order, at most 15.
void collect_unfriendly_positions(npc* civilian, threat_positions* out);
// The centre of the nearest acceptable cell (by path cost) other than the start cell; false when
// the open list runs empty first. Runs on the shared cell-search scratch.
bool nav_search_acceptable_point(nav_cell* start, flee_rating rating, const void* context, vector3* out);
// The search from the civilian's own foot cell; false without one.
bool find_acceptable_point_near(npc* civilian, flee_rating rating, const void* context, vector3* out);
// Keeps the flee point (1) while it lies 1 m or more away and is still acceptable, unless forced;
// otherwise searches a new one: 1 found, 0 none.
int flee_point_update(npc* civilian, bool force, flee_rating rating, const void* context);
// 1 when the civilian's own position is acceptable, else runs to the flee point: 2 under way, 0
// when the walk fails.
int flee_move(npc* civilian, flee_rating rating, const void* context);
// The NPC of the awareness entry after `entry` (the first with null) in the civilian's
// "unfriendly" list; players and non-humans are skipped. Null at the end.
npc* npc_iter_next(npc* civilian, npc* after);

// ---- the six classes ----
class flee_restricted_region_action : public civilian_row_action {
 public:
  flee_restricted_region_action() : civilian_row_action("flee_restricted_region_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class flee_threatening_npc_action : public civilian_row_action {
 public:
  flee_threatening_npc_action() : civilian_row_action("flee_threatening_npc_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The confront and cower answers share their cost (by disposition), their adoption and their entry.
class threatened_answer_action : public civilian_row_action {
 public:
  threatened_answer_action(const char* class_name, uint8_t disposition, int cost)
      : civilian_row_action(class_name), disposition_(disposition), cost_(cost) {}
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;

 private:
  uint8_t disposition_;
  int cost_;
};

class confront_threatening_npc_action : public threatened_answer_action {
 public:
  confront_threatening_npc_action();
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class cower_from_threatening_npc_action : public threatened_answer_action {
 public:
  cower_from_threatening_npc_action();
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class get_on_knees_action : public civilian_row_action {
 public:
  get_on_knees_action() : civilian_row_action("get_on_knees_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class civilian_show_id_action : public civilian_row_action {
 public:
  civilian_show_id_action() : civilian_row_action("civilian_show_id_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
