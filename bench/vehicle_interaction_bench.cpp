// The ways in and out of a vehicle: 10,000 plans on a 44-waypoint record (eight seats, each with an
// inner node, an "Enter Node", an "Exit Node" and an "Exit Dive" node, the inner nodes joined by an
// aisle of four plain nodes) carried by one demo car with eight occupants: four boarders plan their
// way in to the back seats and four seated riders their way out of the front ones, the waypoint
// claims recomputed after each round of eight plans (the best-first search with its end costs,
// outer-node probes and ownership). Timed side by side with the anchor: a plain Dijkstra over the
// same graph with a binary heap and the same step costs, to the nearest node of the goal kind,
// without probes, end costs or claims.
//
// Closing note: see the closing note of the boarding work for the figures.
#include <benchmark/benchmark.h>

#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_side_by_side.h"
#include "bench/boarding_bench_characters.h"
#include "bench/vehicle_bench_fixture.h"
#include "physics/rigid_body.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace {

using vehicle_bench::fixture;

constexpr int SEATS = 8;
constexpr int PLANS = 10000;
constexpr int ROUNDS = PLANS / VEHICLE_OCCUPANTS_MAX;

// The 44-waypoint record, built in memory.
struct graph_record {
  std::vector<vehicle_interaction_waypoint> waypoints;
  std::vector<vehicle_interaction_transition> transitions;
  transition_interaction step{0, -1, -1};
  vehicle_interaction_info info{};
  int seat[SEATS] = {}, enter[SEATS] = {};

  int add(vector3 at, int type, int seat_key = -1) {
    waypoints.push_back({"node", {at.x, at.y, at.z}, 0.0f, seat_key, nullptr, -1, static_cast<uint8_t>(type)});
    return static_cast<int>(waypoints.size()) - 1;
  }
  void link(int from, int to) {
    transitions.push_back({static_cast<int8_t>(from), static_cast<int8_t>(to), nullptr, -1, -1, -1, 1, &step});
  }
  graph_record() {
    waypoints.reserve(VEHICLE_INTERACTION_WAYPOINT_MAX);
    int aisle[4];
    for (int row = 0; row < 4; ++row) {
      aisle[row] = add({0.0f, 0.8f, 1.5f - static_cast<float>(row)}, VEHICLE_NODE_PLAIN);
      if (row > 0) {
        link(aisle[row - 1], aisle[row]);
        link(aisle[row], aisle[row - 1]);
      }
    }
    for (int s = 0; s < SEATS; ++s) {
      const float side = s % 2 == 0 ? -1.0f : 1.0f, z = 1.5f - static_cast<float>(s / 2);
      seat[s] = add({0.4f * side, 0.8f, z}, VEHICLE_NODE_SEAT, s);
      const int inner = add({0.8f * side, 0.8f, z}, VEHICLE_NODE_PLAIN);
      enter[s] = add({1.6f * side, 0.0f, z}, VEHICLE_NODE_ENTER);
      const int exit = add({1.7f * side, 0.0f, z - 0.2f}, VEHICLE_NODE_EXIT);
      const int dive = add({2.2f * side, 0.0f, z + 0.2f}, VEHICLE_NODE_EXIT_DIVE);
      link(enter[s], inner);
      link(inner, seat[s]);
      link(seat[s], inner);
      link(inner, exit);
      link(inner, dive);
      link(inner, aisle[s / 2]);
      link(aisle[s / 2], inner);
    }
    info = vehicle_interaction_info{"bench_44",
                                    0,
                                    -1,
                                    static_cast<int32_t>(waypoints.size()),
                                    waypoints.data(),
                                    static_cast<int32_t>(transitions.size()),
                                    transitions.data(),
                                    SEATS};
  }
};

struct setup {
  fixture* f = nullptr;
  vehicle* car = nullptr;
  graph_record graph;
  human* guards[VEHICLE_OCCUPANTS_MAX] = {};
  int index[VEHICLE_OCCUPANTS_MAX] = {};
  bool ready = false;
};

vector3 world_of(vehicle* v, int waypoint) {
  vector3 p;
  matrix33 m;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint, &p, &m);
  return p;
}

// Occupants 0-3 sit in seats 0-3 on their way out; 4-7 stand by the entry nodes of seats 4-7.
void place_occupant(setup& s, int i) {
  vehicle_interaction_state* state = &s.car->interaction;
  vehicle_occupant& o = state->occupants[s.index[i]];
  const bool out = i < 4;
  o.role = out ? OCCUPANT_LEAVING : OCCUPANT_ENTERING;
  o.action = out ? OCCUPANT_ACTION_BEGIN_LEAVING : OCCUPANT_ACTION_APPROACH;
  o.state = OCCUPANT_STATE_IDLE;
  o.moving = 0;
  o.exit_flags = 0;
  const int at = out ? s.graph.seat[i] : -1;
  o.from_waypoint = o.to_waypoint = static_cast<int8_t>(at);
  for (int8_t& node : o.path) node = -1;
  o.path[0] = static_cast<int8_t>(at);
  o.path_pos = o.path_end = out ? 0 : -1;
}

// The car gets the record and a ground box; eight guards become its occupants.
setup* ready_setup(benchmark::State& state) {
  static setup s;
  if (s.ready) return &s;
  s.f = vehicle_bench::shared(state);
  if (!s.f) return nullptr;
  if (!boarding_bench::load_character_rows()) {
    state.SkipWithError(
        (std::string("no character table (build the content first): ") + thread_scratch_text()).c_str());
    return nullptr;
  }
  vehicle_occupant_tables_install();
  s.car = s.f->cars[9];  // inside the bench zone on every side
  physkit_body_create_info ground;
  physkit_body_init_defaults(&ground);
  ground.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ground.box_size = vector3{20.0f, 1.0f, 20.0f};
  ground.position = s.car->position + vector3{0.0f, -1.5f, 0.0f};
  physkit_rigid_body_create(ground);
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    s.guards[i] =
        boarding_bench::make_guard(s.car->position + vector3{1.0f, 0.0f, 1.0f + 0.2f * static_cast<float>(i)}, s.car);
    if (!s.guards[i]) {
      state.SkipWithError((std::string("a guard could not be made: ") + thread_scratch_text()).c_str());
      return nullptr;
    }
  }
  s.ready = true;
  return &s;
}

// The car takes the record for the benchmark and gives the row's own back afterwards (the riding
// benchmark shares the row).
struct record_swap {
  setup& s;
  vehicle_info* row;
  const vehicle_interaction_info* saved;
  explicit record_swap(setup& bench) : s(bench), row(bench.car->info), saved(row->vehicle_interaction) {
    row->vehicle_interaction = &s.graph.info;
    vehicle_interaction_state_init(&s.car->interaction, s.car);
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
      const int at = i < 4 ? s.graph.seat[i] : s.graph.enter[i];
      s.guards[i]->set_transform(world_of(s.car, at) + vector3{0.0f, 0.0f, i < 4 ? 0.0f : -0.6f}, s.car->orientation,
                                 true);
      s.index[i] = vehicle_occupant_acquire(&s.car->interaction, s.guards[i]);
    }
  }
  ~record_swap() {
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
      if (s.index[i] >= 0 && s.car->interaction.occupants[s.index[i]].human != OBJECT_HANDLE_NONE)
        vehicle_occupant_release(&s.car->interaction, s.index[i]);
    row->vehicle_interaction = saved;
    vehicle_interaction_state_init(&s.car->interaction, s.car);
  }
};

// Ours: ROUNDS rounds of eight plans with the claims recomputed; the plans that found a way.
int plan_rounds(setup& s) {
  vehicle_interaction_state* state = &s.car->interaction;
  int found = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
      place_occupant(s, i);
      const bool ok = i < 4 ? interaction_plan_exit(state, s.index[i]) : interaction_plan_entry(state, s.index[i], i);
      found += ok ? 1 : 0;
    }
    state->flags |= INTERACTION_CLAIMS_DIRTY;
    interaction_recompute_claims(state);
  }
  return found;
}

// The anchor: Dijkstra from the seat (backwards over the transitions when entering) to the
// nearest node of the goal kind, with the same step costs.
struct dijkstra_graph {
  std::vector<std::vector<int>> forward, backward;
  explicit dijkstra_graph(const vehicle_interaction_info& info)
      : forward(static_cast<size_t>(info.waypoint_count)), backward(static_cast<size_t>(info.waypoint_count)) {
    for (int t = 0; t < info.transition_count; ++t) {
      const vehicle_interaction_transition& tr = info.transitions[t];
      forward[static_cast<size_t>(tr.from)].push_back(tr.to);
      backward[static_cast<size_t>(tr.to)].push_back(tr.from);
    }
  }
};

int dijkstra_plan(vehicle_interaction_state* state, int index, const dijkstra_graph& g, int start, bool out) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(state->owner);
  const std::vector<std::vector<int>>& edges = out ? g.forward : g.backward;
  float cost[VEHICLE_INTERACTION_WAYPOINT_MAX];
  for (float& c : cost) c = 1e30f;
  using item = std::pair<float, int>;
  std::priority_queue<item, std::vector<item>, std::greater<item>> open;
  cost[start] = 0.0f;
  open.push({0.0f, start});
  while (!open.empty()) {
    const auto [c, node] = open.top();
    open.pop();
    if (c > cost[node]) continue;
    const int type = interaction_node_type(info, node);
    if (out ? type >= VEHICLE_NODE_EXIT : type == VEHICLE_NODE_ENTER) return node;
    for (int next : edges[static_cast<size_t>(node)]) {
      const float step = interaction_node_step_cost(state, index, next);
      if (step >= INTERACTION_COST_IMPASSABLE || c + step >= cost[next]) continue;
      cost[next] = c + step;
      open.push({cost[next], next});
    }
  }
  return -1;
}

int dijkstra_rounds(setup& s, const dijkstra_graph& g) {
  vehicle_interaction_state* state = &s.car->interaction;
  int found = 0;
  for (int round = 0; round < ROUNDS; ++round)
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
      found += dijkstra_plan(state, s.index[i], g, s.graph.seat[i], i < 4) >= 0 ? 1 : 0;
  return found;
}

void vehicle_interaction_plans_side_by_side(benchmark::State& state) {
  setup* s = ready_setup(state);
  if (!s) return;
  record_swap swap(*s);
  for (int i : s->index)
    if (i < 0) {
      state.SkipWithError("the occupants could not be had");
      return;
    }
  const dijkstra_graph g(s->graph.info);
  bench_side_by_side sides;
  int ours_found = 0, peer_found = 0;
  for (auto _ : state)
    sides.round(
        state, [&] { ours_found = plan_rounds(*s); }, [&] { peer_found = dijkstra_rounds(*s, g); });
  sides.report(state);
  state.counters["plans"] = PLANS;
  state.counters["ours_found"] = ours_found;
  state.counters["peer_found"] = peer_found;
  state.counters["ours_us_per_plan"] = sides.ours.empty() ? 0.0 : bench_side_by_side::median(sides.ours) * 1e6 / PLANS;
  state.counters["peer_us_per_plan"] = sides.peer.empty() ? 0.0 : bench_side_by_side::median(sides.peer) * 1e6 / PLANS;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PLANS);
}
BENCHMARK(vehicle_interaction_plans_side_by_side)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
