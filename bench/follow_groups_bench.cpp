// Follow groups on the demo zone's foot mesh: groups of 7 followers (kinds 0, 5, 6, 7 and 8 mixed)
// behind leaders walking scripted circles; each frame the groups' pass (with its one probe) and
// every follower's on-foot step, for 600 frames after a warm-up. The anchor in the same run moves the
// same followers straight at their leaders with a direct move (no solve, trails or probes).
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/navigation/nav_point_queries.h"
#include "ai/planner/movement_requests.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follower_movement.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_zone_load.h"
#include "characters/human_movement.h"
#include "world/nav_zones.h"

namespace {

// The NPC pool holds 100: 12 leaders and 84 followers.
constexpr int GROUPS = 12;
constexpr int FOLLOWERS = 7;
constexpr int FRAMES = 600;
constexpr int WARM_UP = 60;
constexpr int KINDS[] = {0, 5, 6, 7, 8};
constexpr float LOOP_RADIUS = 6.0f;
constexpr float LOOP_SPEED = 1.3f;  // a walk, metres a second
constexpr float FRAME = 1.0f / 30.0f;
const vector3 CENTRE{45.0f, 10.0f, -110.0f};  // the demo zone's open ground west of the player start

// Followers lie in blocks of FOLLOWERS in the order of their leaders, so follower i belongs to
// leaders[i / FOLLOWERS] and groups[i / FOLLOWERS]: follower 8 goes with entry 1. starts runs
// parallel to followers. The runs index without checks, so ready is set only once all the blocks
// are full.
struct follow_scene {
  obj_zone zone;
  world_zone* objects_zone = nullptr;
  std::vector<npc*> leaders;
  std::vector<vector3> loop_centres;
  std::vector<npc*> followers;
  std::vector<vector3> starts;
  std::vector<int32_t> groups;
  bool ready = false;
};

vector3 on_mesh(const vector3& wanted) {
  nav_handle handle = NAV_HANDLE_NONE;
  // Preset, so that a query that writes no point leaves the wanted one as the result.
  vector3 at = wanted;
  nav_find_nearest_cell(wanted, NAV_MESH_FOOT, &handle, true, NAV_AVOID_BLOCKED, &at);
  return at;
}

void place_leaders(follow_scene& s, int frame) {
  const float angle = static_cast<float>(frame) * FRAME * LOOP_SPEED / LOOP_RADIUS;
  for (size_t g = 0; g < s.leaders.size(); ++g) {
    // One radian between neighbouring leaders keeps them out of step.
    const float a = angle + static_cast<float>(g);
    npc* l = s.leaders[g];
    const vector3 p = s.loop_centres[g] + vector3{std::sin(a) * LOOP_RADIUS, 0.0f, std::cos(a) * LOOP_RADIUS};
    matrix33 facing;
    // The derivative of the circle's (sin, cos), so each leader faces along its path.
    matrix33_from_direction(facing, vector3{std::cos(a), 0.0f, -std::sin(a)});
    l->set_transform(p, facing, false);
  }
}

// Called before each side's clock starts, so both sides begin from the same places and the reset
// is not timed. The leaders need none: the next frame places them afresh.
void reset_followers(follow_scene& s) {
  for (size_t i = 0; i < s.followers.size(); ++i) {
    s.followers[i]->set_transform(s.starts[i], s.followers[i]->orientation, false);
    ai_stop_moving(s.followers[i]->ai_info);
  }
}

void run_groups(follow_scene& s, int frames, int first_frame) {
  for (int frame = 0; frame < frames; ++frame) {
    place_leaders(s, first_frame + frame);
    // After the leaders have moved and before the followers step, so both work from this frame's
    // leader positions.
    follow_groups_update();
    for (size_t i = 0; i < s.followers.size(); ++i) follow_step_on_foot(s.groups[i / FOLLOWERS], s.followers[i]);
  }
}

void run_anchor(follow_scene& s, int frames, int first_frame) {
  for (int frame = 0; frame < frames; ++frame) {
    place_leaders(s, first_frame + frame);
    for (size_t i = 0; i < s.followers.size(); ++i) {
      npc* f = s.followers[i];
      vector3 d = s.leaders[i / FOLLOWERS]->position - f->position;
      // Heading on the ground plane only; a height difference would otherwise take part of the
      // unit direction.
      d.y = 0.0f;
      vector3_normalize_safe(d);
      ai_move_direct(d, f->ai_info, 1, -1, LOOP_SPEED);
    }
  }
}

follow_scene& scene() {
  static follow_scene s;
  static bool tried = false;
  if (tried) return s;
  // Set before the work, so a failed set-up is not tried again: later calls get the scene with
  // ready still false.
  tried = true;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "follow bench tables", 8};
  if (!ai_bench_world_init(&tables) || !nav_bench_load_zone(s.zone, "demo_08_08", 0x08ff0004)) {
    std::fprintf(stderr, "follow bench: %s\n", thread_scratch_text());
    return s;
  }
  nav_mesh* foot = s.zone.nav.meshes[NAV_MESH_FOOT];
  // The zone takes the index its own cells carry, and must have it before it is attached.
  if (foot && !foot->cells.empty()) s.zone.nav.zone_index = foot->cells[0].zone_index;
  if (!foot || !nav_zone_attach(&s.zone.nav)) {
    std::fprintf(stderr, "follow bench: the foot mesh did not attach: %s\n", thread_scratch_text());
    return s;
  }
  vector3 origin;
  s.objects_zone = ai_bench_zone(&world_main(), &origin);
  if (!s.objects_zone) return s;
  follow_groups_reset();
  for (int g = 0; g < GROUPS; ++g) {
    // Four columns 16 m apart: group 6 starts from column 2, row 1, an offset of (32, 0, 16).
    // Loops 12 m across leave 4 m between neighbours before the mesh shifts the centres.
    const vector3 centre =
        on_mesh(CENTRE + vector3{static_cast<float>(g % 4) * 16.0f, 0.0f, static_cast<float>(g / 4) * 16.0f});
    npc* l = ai_bench_place_npc(&world_main(), s.objects_zone, "viz", centre, 0.0f);
    if (!l) break;
    s.leaders.push_back(l);
    s.loop_centres.push_back(centre);
    // Twelve groups over five kinds: kinds 0 and 5 get three groups, the others two.
    const int kind = KINDS[g % 5];
    int32_t group = -1;
    for (int k = 0; k < FOLLOWERS; ++k) {
      // Three abreast, each a metre further back than the one before: k = 4 stands at x 0, z -6
      // from the centre.
      const vector3 at = on_mesh(centre + vector3{static_cast<float>(k % 3) * 1.5f - 1.5f, 0.0f, -2.0f - k * 1.0f});
      npc* f = ai_bench_place_npc(&world_main(), s.objects_zone, "viz", at, 0.0f);
      if (!f) break;
      group = follow_group_join(f, l, kind);
      s.followers.push_back(f);
      s.starts.push_back(at);
    }
    s.groups.push_back(group);
  }
  // A failed placement above only breaks its loop; the shortfall is caught here.
  if (static_cast<int>(s.followers.size()) != GROUPS * FOLLOWERS || follow_groups_used() != GROUPS) {
    std::fprintf(stderr, "follow bench: %zu followers in %d groups: %s\n", s.followers.size(), follow_groups_used(),
                 thread_scratch_text());
    return s;
  }
  run_groups(s, WARM_UP, 0);
  s.ready = true;
  return s;
}

void follow_groups_frames(benchmark::State& state) {
  follow_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("the demo zone's foot mesh or the characters did not load");
    return;
  }
  std::vector<double> ours, peer;
  for (auto _ : state) {
    reset_followers(s);
    double t0 = bench_thread_seconds();
    // Starts at the frame where the warm-up ended, in every iteration.
    run_groups(s, FRAMES, WARM_UP);
    ours.push_back(bench_thread_seconds() - t0);
    reset_followers(s);
    t0 = bench_thread_seconds();
    run_anchor(s, FRAMES, WARM_UP);
    peer.push_back(bench_thread_seconds() - t0);
  }
  const bench_side_figures f = bench_side_figures_of(ours, peer);
  state.counters["followers"] = static_cast<double>(s.followers.size());
  // Seconds for the whole run turned into microseconds per frame, for all the followers together:
  // 0.06 s would give 100.
  state.counters["frame_us"] = f.ours_median * 1e6 / FRAMES;
  state.counters["anchor_frame_us"] = f.peer_median * 1e6 / FRAMES;
  state.counters["ratio"] = f.peer_median > 0.0 ? f.ours_median / f.peer_median : 0.0;
  state.counters["load"] = f.load;
}
BENCHMARK(follow_groups_frames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
