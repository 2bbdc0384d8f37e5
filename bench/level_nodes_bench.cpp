// The level nodes' searches against the plain work at their core, side by side on the same nodes.
// "action_node_find_for_human": 100 characters, each asking for its candidate nodes within 20 m
// among the full pool of 608 action nodes (seeded over 200 x 200 m, four types with different
// team and mode flags, one node in 16 disabled; patrol, ambient-pedestrian and ambient-action
// modes in turn). The anchor ("spatial sphere query") is the object spatial index's sphere query
// alone (object_query_sphere over the static partition, type 28) at the same 100 points with the
// same radius. "cover_node_rate": the full pool of 5,120 cover nodes (seeded over 300 x 300 m with
// seeded headings, arcs and firing sides) rated against 8 target points by one character with a
// 60 m weapon, without the other-user walk and without the line-of-fire ray; the anchor is the
// defensive-arc test alone (the flat direction to the target and its two dot products against the
// node's cosine) over the same nodes and targets.
// The characters are stand-ins (object_dummy) that answer the nodes' human question through the
// node hooks from a table; the game's other node hooks are installed, and as no human holds a
// node the users' walk over the living humans ends at once.
// Measured (side by side, load about 29 to 34, five runs): the 100 searches take 1.20 to 1.56 ms (median
// of the rounds) against 4.53 to 6.49 ms for the sphere queries, ours / anchor 0.24 to 0.27 (436
// candidates kept of the 1,896 nodes in the spheres): the nodes' own box query walks the 608 pool
// slots with a box test each (about 20 ns a node), while the index answers each query by adding
// its box to the partition's three-axis sweep (the new endpoints sorted into place, the overlapping
// pairs recorded) and taking it out again. The 40,960 ratings take 1.35 to 1.96 ms against 0.70 to
// 0.94 ms for the arcs alone, ours / anchor 1.9 to 2.2 (about 33 ns a rating; 15,079 protect, as
// many as the arcs hold, and 643 can fire): the availability timestamp and the handle and hook
// calls, and for the 37 % that protect the firing sides, the human's answer through the hook, the
// range and the offensive arc.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/message.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "game/level_nodes_wiring.h"
#include "physics/queries.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/node_geometry.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/zone_grid.h"

namespace {

constexpr int HUMANS = 100;
constexpr int ACTION_NODES = ACTION_NODE_CAPACITY;
constexpr int COVER_NODES = COVER_NODE_CAPACITY;
constexpr int TARGETS = 8;
constexpr float ACTION_RADIUS = 20.0f;
constexpr float ACTION_AREA = 200.0f;
constexpr float COVER_AREA = 300.0f;
constexpr float WEAPON_RANGE = 60.0f;

uint32_t next(uint32_t* state) { return *state = *state * 1664525u + 1013904223u; }
float unit(uint32_t* state) { return static_cast<float>(next(state) >> 8) / 16777216.0f; }

// What each stand-in character answers the nodes.
std::unordered_map<object_handle, node_human_info> g_people;

bool bench_human_info(object_handle human, node_human_info* out) {
  const auto found = g_people.find(human);
  if (found == g_people.end()) return false;
  *out = found->second;
  return true;
}

const char* const TYPE_NAMES[] = {"bench lean", "bench smoke", "bench sit", "bench watch"};

bool load_types() {
  const std::string state = node_anim_state(1, 2);
  return node_types_load(node_type_record(TYPE_NAMES[0], "allow_korrid allow_patrol reusable", state) +
                         node_type_record(TYPE_NAMES[1], "allow_viz allow_ambient_peds reusable", state) +
                         node_type_record(TYPE_NAMES[2], "allow_korrid allow_viz allow_ambient_peds reusable", state) +
                         node_type_record(TYPE_NAMES[3], "allow_vururedo allow_patrol reusable", state)) == 4;
}

matrix33 heading(float radians) {
  matrix33 m;
  matrix33_rotation_y(m, radians);
  return m;
}

struct node_world {
  std::vector<object*> humans;
  std::vector<cover_node*> covers;
  std::vector<vector3> targets;
  object_handle rater = OBJECT_HANDLE_NONE;
  bool ready = false;

  node_world() { ready = build(); }

  bool build() {
    if (!bench_wiring_install() || !world_module_init()) return fail("world");
    level_nodes_wiring_install_hooks();
    level_node_hooks_get().human_info = bench_human_info;
    spatial_index_level_start();  // the sweeps the nodes' entries go into
    action_node_types_clear();
    if (!load_types()) return fail("action node types");
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_07_07");
    const vector3 centre = zone_center_from_name("bench_07_07");
    uint32_t state = 1508;
    for (int i = 0; i < ACTION_NODES; ++i) {
      prop_block block;
      const vector3 at =
          centre + vector3{(unit(&state) - 0.5f) * ACTION_AREA, 0.0f, (unit(&state) - 0.5f) * ACTION_AREA};
      prop_block_set_transform(&block, pk_op, at, heading(unit(&state) * 6.2832f));
      prop_block_add_string(TYPE_NAMES[next(&state) >> 30], &block, pk_animation_type);
      action_node* n = action_node_from_object(
          object_create(w, object_type_id("object_action_node"), &block, zone, OBJECT_HANDLE_NONE));
      if (!n) return fail("action node");
      if ((next(&state) >> 28) == 0) n->disabled = 0x10;
    }
    for (int i = 0; i < HUMANS + 1; ++i) {
      prop_block block;
      const vector3 at =
          centre + vector3{(unit(&state) - 0.5f) * ACTION_AREA, 0.0f, (unit(&state) - 0.5f) * ACTION_AREA};
      const float xyz[3] = {at.x, at.y, at.z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      object* o = object_create(w, object_type_id("object_dummy"), &block, zone, OBJECT_HANDLE_NONE);
      if (!o) return fail("character stand-in");
      node_human_info info;
      info.team = static_cast<int32_t>(next(&state) >> 30);
      info.alive = info.npc = true;
      info.female = (next(&state) >> 31) != 0;
      info.weapon_range = WEAPON_RANGE;
      g_people[o->handle] = info;
      if (i < HUMANS)
        humans.push_back(o);
      else
        rater = o->handle;
    }
    for (int i = 0; i < COVER_NODES; ++i) {
      prop_block block;
      const vector3 at = centre + vector3{(unit(&state) - 0.5f) * COVER_AREA, 0.0f, (unit(&state) - 0.5f) * COVER_AREA};
      prop_block_set_transform(&block, pk_op, at, heading(unit(&state) * 6.2832f));
      // "cnp": defensive left and right, offensive left and right, then the flags (low, sides).
      const uint8_t def_left = static_cast<uint8_t>(30 + (next(&state) >> 25) % 91);
      const uint8_t def_right = static_cast<uint8_t>(30 + (next(&state) >> 25) % 91);
      const uint8_t cnp[6] = {def_left,
                              def_right,
                              static_cast<uint8_t>(def_left / 2),
                              static_cast<uint8_t>(def_right / 2),
                              static_cast<uint8_t>((next(&state) >> 24) & 0xf),
                              0};
      prop_block_set_value(&block, pk_cnp.hash, cnp, sizeof cnp);
      cover_node* n =
          cover_node_from_object(object_create(w, object_type_id("cover_node"), &block, zone, OBJECT_HANDLE_NONE));
      if (!n) return fail("cover node");
      covers.push_back(n);
    }
    for (int i = 0; i < TARGETS; ++i)
      targets.push_back(centre + vector3{(unit(&state) - 0.5f) * COVER_AREA, 1.5f, (unit(&state) - 0.5f) * COVER_AREA});
    spatial_index_flush_all();
    return true;
  }

  static bool fail(const char* what) {
    fprintf(stderr, "level nodes: %s: %s\n", what, thread_scratch_text());
    return false;
  }
};

node_world& fixture() {
  static node_world instance;
  return instance;
}

// Every character's candidates, in the three modes in turn; the number found.
int find_all(const node_world& f) {
  object_handle out[ACTION_NODE_CAPACITY];
  int found = 0;
  for (int i = 0; i < HUMANS; ++i)
    found += action_node_find_for_human(f.humans[static_cast<size_t>(i)]->handle, ACTION_RADIUS, i % 3 == 0, i % 3 == 1,
                                        out, ACTION_NODE_CAPACITY);
  return found;
}

int spheres_all(const node_world& f) {
  object_handle out[ACTION_NODE_CAPACITY];
  int found = 0;
  for (const object* h : f.humans)
    found += object_query_sphere(h->position, ACTION_RADIUS, SPATIAL_STATIC, ACTION_NODE_OBJECT_TYPE, -1, out,
                                 ACTION_NODE_CAPACITY, nullptr, nullptr);
  return found;
}

// Over every node and target: how many ratings protect (1 or 2) and how many can fire (2).
struct ratings {
  int protect = 0;
  int fire = 0;
};

ratings rate_all(const node_world& f) {
  ratings r;
  for (const vector3& target : f.targets)
    for (const cover_node* n : f.covers) {
      const int rating = cover_node_rate(f.rater, n, target, false, false, true);
      r.protect += rating > 0;
      r.fire += rating == 2;
    }
  return r;
}

// The defensive-arc test alone: the nodes whose arcs hold the target.
int arcs_all(const node_world& f) {
  int inside = 0;
  for (const vector3& target : f.targets)
    for (const cover_node* n : f.covers) {
      vector3 d = target - n->position;
      const float length = vector3_length(d);
      d = length > 1e-6f ? d * (1.0f / length) : vector3{};
      const bool right_side = vector3_dot(d, n->orientation.right) >= 0.0f;
      inside += vector3_dot(d, n->orientation.forward) >= cos_deg(right_side ? n->def_right : n->def_left);
    }
  return inside;
}

void bm_action_node_find_for_human(benchmark::State& state) {
  node_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no nodes");
  bench_side_by_side sides;
  int ours = 0, peer = 0;
  for (auto _ : state)
    sides.round(
        state, [&] { ours = find_all(f); }, [&] { peer = spheres_all(f); });
  sides.report(state);
  state.counters["candidates"] = ours;
  state.counters["in_spheres"] = peer;
}

void bm_cover_node_rate(benchmark::State& state) {
  node_world& f = fixture();
  if (!f.ready) return state.SkipWithError("no nodes");
  bench_side_by_side sides;
  ratings ours;
  int peer = 0;
  for (auto _ : state)
    sides.round(
        state, [&] { ours = rate_all(f); }, [&] { peer = arcs_all(f); });
  sides.report(state);
  state.counters["protecting"] = ours.protect;
  state.counters["can_fire"] = ours.fire;
  state.counters["in_arcs"] = peer;
}

BENCHMARK(bm_action_node_find_for_human)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_cover_node_rate)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
