// The automobiles' tyre-effects pass with its track laying and the fade ring, against reading the
// wheels' contact data from the kit alone (the anchor). The demo level runs headless (null render
// device, so the tracks' decals go to the null device) for 60 frames; then 32 demo cars (the
// level's own and new ones of the row "demo_car", up to the class pool) stand in a grid on the
// demo ground around the camera, driving slow circles, and 600 frames of 1/30 s follow: each
// frame the vehicles' pass before the step and the physics step (untimed), then the tyre effects
// of every car and the ring's fade (timed, ours), then the same cars' 128 wheels' contact point,
// normal, body, spin and slips read from the kit (timed, the peer), side by side on the thread's
// CPU clock. The session runs once, in a fresh copy of this program (the game starts once per
// process); its findings come back through a pipe.
//
// Figures: see the closing note of the branch that added it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/gameplay.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "render/scene/game_camera.h"
#include "tests/app/shell_fixture.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_update.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t LEVEL_FRAMES = 60;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float FRAME = 1.0f / 30.0f;
constexpr int CARS = 32;
constexpr int COLUMNS = 8;
constexpr float CENTRE_X = 65.0f, CENTRE_Z = -108.0f;
constexpr float SPACING_X = 8.0f, SPACING_Z = 9.0f;
constexpr float GROUND_Y = 10.0f;  // the demo site's ground where no terrain answers
constexpr float CAMERA_HEIGHT = 4.0f;
constexpr float THROTTLE = 0.35f;
constexpr int32_t DRIVE_MS = 10 * 60 * 1000;

// What the session found (plain data: it crosses the pipe).
struct findings {
  bool ok = false;
  int cars = 0;
  int touching = 0;  // wheels on the ground after the last frame
  int most_tracks = 0;
  bench_side_figures side;
};
findings g_found;
bool g_measured = false;
volatile float g_sink = 0.0f;

std::vector<automobile*> gather_cars() {
  world* w = &world_main();
  std::vector<automobile*> cars;
  for (int i = 0; i < w->object_count; ++i)
    if (automobile* a = automobile_from_object(w->objects[i])) cars.push_back(a);
  while (static_cast<int>(cars.size()) < CARS) {
    prop_block block;
    float xyz[3] = {CENTRE_X, GROUND_Y + 1.0f, CENTRE_Z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("demo_car", &block, pk_vehicle_type);
    automobile* a =
        automobile_from_object(object_create(w, object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!a) break;
    cars.push_back(a);
  }
  return cars;
}

// The grid around the camera, each car streamed in with its engine running and a slow circle
// that alternates its direction.
bool place(const std::vector<automobile*>& cars) {
  const int rows = (static_cast<int>(cars.size()) + COLUMNS - 1) / COLUMNS;
  for (size_t k = 0; k < cars.size(); ++k) {
    automobile* a = cars[k];
    const int column = static_cast<int>(k) % COLUMNS, row = static_cast<int>(k) / COLUMNS;
    float x = CENTRE_X + (column - (COLUMNS - 1) * 0.5f) * SPACING_X;
    float z = CENTRE_Z + (row - (rows - 1) * 0.5f) * SPACING_Z;
    float y = GROUND_Y;
    if (!terrain_height_at(x, z, false, &y, nullptr)) y = GROUND_Y;
    if (!a->model_present && !a->stream_in_out(true)) return false;
    if (a->body == BODY_NONE) return false;
    physkit_body_set_transform(a->body, vector3{x, y + 0.6f, z}, matrix33{});
    physkit_body_set_linear_velocity(a->body, vector3{});
    physkit_body_set_angular_velocity(a->body, vector3{});
    a->set_transform(vector3{x, y + 0.6f, z}, matrix33{}, false);
    a->start_engine(false);
    if (!automobile_drive_for(a, THROTTLE, 0.0f, k % 2 ? 1.0f : -1.0f, DRIVE_MS, 0)) return false;
  }
  game_camera_record& camera = game_camera();
  camera.position = vector3{CENTRE_X, GROUND_Y + CAMERA_HEIGHT, CENTRE_Z - rows * SPACING_Z * 0.5f - 4.0f};
  camera.orientation = matrix33{};
  return true;
}

// The peer: every wheel's contact data as the kit keeps it.
void read_contacts(const std::vector<automobile*>& cars) {
  float sum = 0.0f;
  for (automobile* a : cars) {
    const hk_custom_vehicle_instance* i = a->physics_built ? a->physics.instance : nullptr;
    if (!i) continue;
    for (int w = 0; w < i->wheel_count(); ++w) {
      const kit_vehicle_wheel_info& wheel = i->wheel(w);
      sum += wheel.contact_point.x + wheel.contact_point.y + wheel.contact_point.z + wheel.contact_normal.y +
             wheel.spin_velocity + wheel.side_slip_velocity + wheel.forward_slip_velocity +
             (wheel.contact_body != KIT_NO_OBJECT ? 1.0f : 0.0f);
    }
  }
  g_sink = sum;
}

void measure(float) {
  if (g_measured || frame_timer_get().frame_count + 1 < LEVEL_FRAMES) return;
  g_measured = true;
  const std::vector<automobile*> cars = gather_cars();
  if (cars.empty() || !place(cars)) return;
  g_found.cars = static_cast<int>(cars.size());
  std::vector<double> ours, peer;
  for (int frame = 0; frame < FRAMES; ++frame) {
    vehicles_pre_physics_pass(FRAME);
    physics_world_step();
    for (automobile* a : cars) {
      vector3 position;
      matrix33 orientation;
      if (physkit_body_get_transform(a->body, &position, &orientation)) a->set_transform(position, orientation, false);
    }
    const double t0 = bench_thread_seconds();
    for (automobile* a : cars) automobile_tyre_effects(a);
    tire_tracks_fade();
    const double t1 = bench_thread_seconds();
    read_contacts(cars);
    const double t2 = bench_thread_seconds();
    ours.push_back(t1 - t0);
    peer.push_back(t2 - t1);
    g_found.most_tracks = std::max(g_found.most_tracks, tire_track_ring_live());
    game_clock_advance(FRAME_US, FRAME_US);
  }
  for (automobile* a : cars) {
    const hk_custom_vehicle_instance* i = a->physics_built ? a->physics.instance : nullptr;
    for (int w = 0; i && w < i->wheel_count(); ++w) g_found.touching += i->wheel(w).contact_body != KIT_NO_OBJECT;
  }
  g_found.side = bench_side_figures_of(ours, peer);
  g_found.ok = true;
}

void run_here() { bench_game_run("bench tyres", measure, LEVEL_FRAMES, FRAME_US); }

const findings& run_session() {
  return bench_session_findings(g_found, "ZVK_BENCH_TYRES_SESSION_FD", "vehicle_tyres_against_contact_reads", run_here);
}

void vehicle_tyres_against_contact_reads(benchmark::State& state) {
  const findings& f = run_session();
  if (!f.ok) {
    state.SkipWithError("the tyre session did not run (the demo level or its cars did not build)");
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.side.ours_median);
  state.counters["cars"] = f.cars;
  state.counters["wheels_touching"] = f.touching;
  state.counters["most_ring_decals"] = f.most_tracks;
  bench_side_figures_report_ours_over_peer(state, f.side);
}
BENCHMARK(vehicle_tyres_against_contact_reads)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
