// The planner's search over the action registry's rows (the test cost table in force)
// against a textbook regressive A*: a std::priority_queue of open entries and a
// std::unordered_map from the 160-bit remaining state to its node, over the same registry, the
// same costs and the same rules (no step may need what a later step produces, no step that makes
// no progress, 100 per remaining bit as the heuristic). "ai_plan_search": 10,000 searches, round
// robin over the (state, goal) pairs for which the anchor finds a plan among every goal of the
// goal table from four typical states (on foot unarmed, on foot with ammunition, on foot with a
// loaded firearm drawn, at the wheel of a vehicle); both find plans of equal cost (checked).
// Measured (side by side, default preset, load about 8, two runs): 10,000 searches over 412 pairs
// take 46.8-53.6 ms against 48.2-56.8 ms for the anchor (peer / ours 1.03-1.06 median): about
// 190,000-210,000 searches a second, 4.7-5.4 us a search. Eight replans a frame at about 5 us each
// take about 40 us, well under the 100 us each that the frame's budget leaves them. The search
// runs over the table's rows alone (see registry_of_rows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "bench/bench_side_by_side.h"
#include "tests/ai/registry_costs.h"

namespace {

constexpr int SEARCHES = 10000;

struct plan_pair {
  ai_world_state current;
  const ai_goal* goal;
};

struct state_hash {
  size_t operator()(const ai_world_state& s) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : s.w) h = (h ^ w) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct state_equal {
  bool operator()(const ai_world_state& a, const ai_world_state& b) const { return ai_world_state_equal(a, b); }
};

// The anchor: textbook regressive A*; the cost of the plan found, -1 when none.
int anchor_search(const ai_world_state& current, const ai_goal* goal, const ai_goal_context& context) {
  struct node {
    ai_world_state remaining, accumulated;
    int32_t g;
    bool closed;
  };
  struct entry {
    int32_t f;
    uint32_t order;
    int32_t index;
    int32_t g;
    bool operator<(const entry& o) const { return f != o.f ? f > o.f : order > o.order; }
  };
  std::vector<node> nodes;
  std::unordered_map<ai_world_state, int32_t, state_hash, state_equal> index_of;
  std::priority_queue<entry> open;
  uint32_t order = 0;
  const auto h = [](const ai_world_state& s) { return AI_PLAN_HEURISTIC_PER_BIT * ai_world_state_bit_count(s); };
  const ai_world_state root = ai_world_state_and(goal->desired, ai_world_state_complement(current));
  nodes.push_back({root, {}, 0, false});
  index_of.emplace(root, 0);
  open.push({h(root), order++, 0, 0});
  const ai_world_state not_current = ai_world_state_complement(current);
  const ai_action_registry& registry = ai_actions();
  while (!open.empty()) {
    const entry e = open.top();
    open.pop();
    node& n = nodes[e.index];
    if (n.closed || e.g != n.g) continue;
    n.closed = true;
    if (!ai_world_state_any(n.remaining)) return n.g;
    const node from = n;  // `nodes` may grow below
    for (int i = 0; i < registry.count; ++i) {
      ai_action* a = registry.actions[i];
      if (!ai_world_state_intersects(a->effects, from.remaining)) continue;
      if (ai_world_state_intersects(a->preconditions, from.accumulated)) continue;
      const ai_world_state candidate =
          ai_world_state_union(ai_world_state_and(from.remaining, ai_world_state_complement(a->effects)),
                               ai_world_state_and(a->preconditions, not_current));
      const int cost = a->base_cost(nullptr, context);
      if (cost < 0) continue;
      if (ai_world_state_equal(ai_world_state_and(from.remaining, candidate), from.remaining)) continue;
      const int32_t g = from.g + cost;
      const ai_world_state accumulated = ai_world_state_union(from.accumulated, a->effects);
      auto found = index_of.find(candidate);
      if (found != index_of.end()) {
        node& same = nodes[found->second];
        if (same.closed || same.g <= g) continue;
        same.g = g;
        same.accumulated = accumulated;
        open.push({g + h(candidate), order++, found->second, g});
        continue;
      }
      const int32_t index = static_cast<int32_t>(nodes.size());
      nodes.push_back({candidate, accumulated, g, false});
      index_of.emplace(candidate, index);
      open.push({g + h(candidate), order++, index, g});
    }
  }
  return -1;
}

ai_world_state state_of(std::initializer_list<int> bits) { return ai_world_state_of(bits); }

std::vector<plan_pair> pairs_with_plans() {
  const ai_world_state states[] = {
      state_of({9, 47, 58, 136, 137, 145, 153}),
      state_of({0, 9, 47, 58, 136, 137, 145, 153}),
      state_of({0, 1, 2, 4, 9, 47, 58, 136, 137, 145, 153}),
      state_of({9, 49, 58, 136, 137, 145, 153}),
  };
  std::vector<plan_pair> pairs;
  for (const ai_world_state& s : states)
    for (int i = 0; i < ai_goals().count; ++i) {
      const ai_goal* g = ai_goals().goals[i];
      if (ai_goal_is_satisfied(g, s)) continue;
      if (anchor_search(s, g, ai_goal_context_init(g)) >= 0) pairs.push_back({s, g});
    }
  return pairs;
}

// The registry of the table's rows alone: the behaviour classes compute their costs from the
// character, which a search without one cannot give them, so every row plans at the test table's
// cost. The game's registry (with the behaviours) is built again afterwards.
void registry_of_rows(bool rows_only) {
  ai_action_registry_release();
  ai_behaviour_rows_enable(!rows_only);
  ai_action_registry_build();
}

void bm_ai_plan_search(benchmark::State& state) {
  registry_of_rows(true);
  ai_action_cost_override(registry_test_costs());
  const std::vector<plan_pair> pairs = pairs_with_plans();
  ai_planner_state planner;
  ai_plan_step_pool_init();
  ai_planner_init(&planner, nullptr);
  // Both find plans of the same cost for every pair.
  int mismatched = 0;
  for (const plan_pair& p : pairs) {
    ai_goal_context context = ai_goal_context_init(p.goal);
    const bool found = ai_plan_for_goal(&planner, p.current, p.goal, context);
    if (!found || ai_plan_last_cost() != anchor_search(p.current, p.goal, context)) {
      ++mismatched;
      std::fprintf(stderr, "ai_plan_search: \"%s\": ours %d, anchor %d\n", p.goal->display_name,
                   found ? ai_plan_last_cost() : -1, anchor_search(p.current, p.goal, context));
    }
  }
  if (pairs.empty() || mismatched) state.SkipWithError("the searches disagree");
  bench_side_by_side timing;
  int64_t cost_sum = 0, anchor_sum = 0;
  for (auto _ : state) {
    timing.round(
        state,
        [&] {
          for (int i = 0; i < SEARCHES; ++i) {
            const plan_pair& p = pairs[static_cast<size_t>(i) % pairs.size()];
            ai_goal_context context = ai_goal_context_init(p.goal);
            ai_plan_for_goal(&planner, p.current, p.goal, context);
            cost_sum += ai_plan_last_cost();
          }
        },
        [&] {
          for (int i = 0; i < SEARCHES; ++i) {
            const plan_pair& p = pairs[static_cast<size_t>(i) % pairs.size()];
            anchor_sum += anchor_search(p.current, p.goal, ai_goal_context_init(p.goal));
          }
        });
  }
  benchmark::DoNotOptimize(cost_sum);
  benchmark::DoNotOptimize(anchor_sum);
  timing.report(state);
  const double median = bench_side_by_side::median(timing.ours);
  state.counters["pairs"] = static_cast<double>(pairs.size());
  state.counters["searches_per_s"] = median > 0.0 ? SEARCHES / median : 0.0;
  state.counters["search_us"] = median * 1e6 / SEARCHES;
  ai_plan_clear(&planner);
  ai_plan_step_pool_init();
  ai_action_cost_override(nullptr);
  registry_of_rows(false);
}

}  // namespace

BENCHMARK(bm_ai_plan_search)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
