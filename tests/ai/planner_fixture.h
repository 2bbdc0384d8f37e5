#pragma once
// A small synthetic knowledge base for the planner's tests: actions with a stated cost, phases and
// scripted phase answers, goals with a stated priority, and a planner state with no character.

#include <memory>
#include <vector>

#include "ai/navigation/ai_queue.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/clock.h"

namespace planner_fixture {

inline void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

class test_action : public ai_action {
 public:
  test_action(const char* name, std::initializer_list<int> pre, std::initializer_list<int> eff, int cost,
              uint8_t phases = 0)
      : ai_action(name, ai_world_state_of(pre), ai_world_state_of(eff)), cost(cost) {
    flags |= phases;
  }
  int base_cost(npc*, const ai_goal_context&) override { return cost; }
  int enter(npc*, const ai_action*) override {
    ++enters;
    return enter_status;
  }
  int update(npc*) override {
    ++updates;
    return update_status;
  }
  int exit(npc*, const ai_action*) override {
    ++exits;
    return exit_status;
  }
  void on_plan_adopted(npc*, const ai_step_context&) override { ++adopted; }

  int cost;
  int enter_status = AI_STATUS_DONE;
  int update_status = AI_STATUS_DONE;
  int exit_status = AI_STATUS_DONE;
  int enters = 0;
  int updates = 0;
  int exits = 0;
  int adopted = 0;
};

class test_rule : public ai_production_rule {
 public:
  test_rule(const char* name, std::initializer_list<int> pre, std::initializer_list<int> eff)
      : ai_production_rule(name, ai_world_state_of(pre), ai_world_state_of(eff)) {}
};

class test_goal : public ai_goal {
 public:
  test_goal(const char* name, std::initializer_list<int> desired, int priority)
      : ai_goal(name, ai_world_state_of(desired)), priority(priority) {}
  int evaluate(npc*, const ai_world_state&) override {
    ++evaluations;
    return priority;
  }
  bool before_planning(ai_goal_context&, npc*) override { return accepts; }
  void on_plan_found(npc*, const ai_goal_context&) override { ++found; }

  int priority;
  bool accepts = true;
  int evaluations = 0;
  int found = 0;
};

// Bits used by the synthetic knowledge base (ordinary condition bits; the names do not matter).
constexpr int X = 100;
constexpr int Y = 101;
constexpr int G = 102;
constexpr int H = 103;

// A planner state with the search and its plan at hand (the character, when one is given, is the
// state's owner).
class planning_test : public ::testing::Test {
 protected:
  bool plan_for(const ai_goal* g, const ai_world_state& current = {}, npc* n = nullptr) {
    planner_.owner = n;
    ai_goal_context context = ai_goal_context_init(g);
    return ai_plan_for_goal(&planner_, current, g, context);
  }
  std::vector<const ai_action*> plan() const {
    std::vector<const ai_action*> steps;
    for (int i = 0; i < ai_plan_length(&planner_); ++i) steps.push_back(ai_plan_action_at(&planner_, i));
    return steps;
  }

  ai_planner_state planner_;
};

// Keeps the registries holding only what a test builds, and the shared pools and queue clean.
class planner_test : public planning_test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ai_actions().count, 0);
    ASSERT_EQ(ai_goals().count, 0);
    ai_plan_step_pool_init();
    ai_queue_clear(ai_replan_queue());
    ai_planner_init(&planner_, nullptr);
  }
  void TearDown() override {
    ai_plan_clear(&planner_);
    actions_.clear();
    goals_.clear();
    ai_plan_step_pool_init();
  }
  test_action* action(const char* name, std::initializer_list<int> pre, std::initializer_list<int> eff, int cost,
                      uint8_t phases = 0) {
    actions_.push_back(std::make_unique<test_action>(name, pre, eff, cost, phases));
    return static_cast<test_action*>(actions_.back().get());
  }
  ai_action* rule(const char* name, std::initializer_list<int> pre, std::initializer_list<int> eff) {
    actions_.push_back(std::make_unique<test_rule>(name, pre, eff));
    return actions_.back().get();
  }
  test_goal* goal(const char* name, std::initializer_list<int> desired, int priority) {
    goals_.push_back(std::make_unique<test_goal>(name, desired, priority));
    return goals_.back().get();
  }
  std::vector<std::unique_ptr<ai_action>> actions_;
  std::vector<std::unique_ptr<test_goal>> goals_;
};

}  // namespace planner_fixture
