// The incoming-object prediction of 64 characters (VIZ and Korid on an 8 x 8 grid 10 m apart)
// against 40 moving objects: 16 cars driven at them (through the vehicle services, 6 to 20 m/s),
// 8 grenades in flight and 4 at rest (item boxes with bodies), 12 building pieces falling from 10
// to 30 m (movers with bodies), over 600 frames of 1/30 s; every pair is predicted each frame. The
// objects move by their velocities between frames (not timed; the pieces fall and start again).
// Ours: threat_predict with its rules by object. The anchor: the plain closest-approach estimate
// the danger passes used before (the velocity against the centre point), the same pairs.
// Counters: each side's min and median per run of 600 frames (us), the ratio ours / anchor, the
// hits each side predicted in the last frame, and the load.
// Measured (default preset, a machine at a load of 44): ours 101 to 103 ms per 600 frames (1.54
// million predictions, about 66 ns each), the anchor 49 to 50 ms; ours / anchor 2.05. In the last
// frame ours predicts 8 hits where the anchor's radius of half a box diagonal counts 19.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ai/reactions/threat_prediction.h"
#include "base/mempool.h"
#include "base/message.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "weapons/item.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int NPCS = 64;
constexpr int CARS = 16;
constexpr int GRENADES_FLYING = 8;
constexpr int GRENADES_STILL = 4;
constexpr int PIECES = 12;
constexpr int OBJECTS = CARS + GRENADES_FLYING + GRENADES_STILL + PIECES;
constexpr int FRAMES = 600;
constexpr float DT = 1.0f / 30.0f;
constexpr float SPACING = 10.0f;

// A moving object as the prediction reads it: its type, box and velocity (cars through the vehicle
// services, the others through a body of their own).
class bench_mover : public object {
 public:
  const char* get_class_name() override { return "bench_threat_object"; }
  void release() override {}
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = lo;
    *max = hi;
  }
  vector3 lo{-0.1f, -0.1f, -0.1f}, hi{0.1f, 0.1f, 0.1f};
  vector3 velocity;
  vector3 start;
  vector3 start_velocity;
  bool falls = false;
};

bench_mover* as_mover(const object* o) { return static_cast<bench_mover*>(const_cast<object*>(o)); }

struct threat_scene {
  std::vector<npc*> npcs;
  bench_mover objects[OBJECTS];
  bool ready = false;
};

void give_body(bench_mover& m) {
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = m.hi - m.lo;
  info.position = m.position;
  info.max_linear_velocity = 200.0f;
  info.owner = &m;
  m.body = physkit_rigid_body_create(info);
  if (m.body != BODY_NONE) physkit_body_set_linear_velocity(m.body, m.velocity);
}

threat_scene& scene() {
  static threat_scene s;
  if (s.ready) return s;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "threat bench tables", 8};
  if (!ai_bench_world_init(&tables)) {
    std::fprintf(stderr, "threat bench: %s\n", thread_scratch_text());
    return s;
  }
  world* w = &world_main();
  vector3 origin;
  world_zone* zone = ai_bench_zone(w, &origin);
  if (!zone) return s;
  uint32_t seed = 17;
  for (int i = 0; i < NPCS; ++i) {
    const vector3 at = origin + vector3{(i % 8) * SPACING, 0.0f, (i / 8) * SPACING};
    npc* n = ai_bench_place_npc(w, zone, i % 2 ? "korid" : "viz", at, ai_bench_unit(seed) * 6.2831853f);
    if (!n) return s;
    s.npcs.push_back(n);
  }
  character_vehicle_services& vs = character_vehicle_services_get();
  vs.vehicle_velocity = [](object* v) { return as_mover(v)->velocity; };
  vs.vehicle_get_driver = [](const object*) -> human* { return nullptr; };
  vs.vehicle_has_wheels = [](object*) { return true; };
  vs.vehicle_class = [](object*) { return 0; };
  for (int i = 0; i < OBJECTS; ++i) {
    bench_mover& m = s.objects[i];
    m.handle = 0x7b000001u + static_cast<uint32_t>(i);
    const npc* aim = s.npcs[(i * 7) % NPCS];
    const vector3 from = origin + vector3{ai_bench_unit(seed) * 70.0f, 0.0f, ai_bench_unit(seed) * 70.0f};
    if (i < CARS) {
      m.type = OBJECT_TYPE_VEHICLE;
      m.subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
      m.lo = {-1.0f, -0.75f, -2.0f};
      m.hi = {1.0f, 0.75f, 2.0f};
      m.position = from;
      m.velocity = vector3_normalized_safe(aim->position - from) * (6.0f + 14.0f * ai_bench_unit(seed));
    } else if (i < CARS + GRENADES_FLYING + GRENADES_STILL) {
      m.type = OBJECT_TYPE_ITEM;
      m.position = from + vector3{0.0f, 1.5f, 0.0f};
      const bool still = i >= CARS + GRENADES_FLYING;
      m.velocity =
          still ? vector3{} : vector3_normalized_safe(aim->position - from) * 10.0f + vector3{0.0f, 4.0f, 0.0f};
      m.falls = !still;
      give_body(m);
    } else {
      m.type = OBJECT_TYPE_MOVER;
      m.lo = {-1.0f, -0.5f, -1.0f};
      m.hi = {1.0f, 0.5f, 1.0f};
      m.position =
          aim->position + vector3{ai_bench_unit(seed) * 4.0f - 2.0f, 10.0f + 20.0f * ai_bench_unit(seed), 0.0f};
      m.falls = true;
      give_body(m);
    }
    m.start = m.position;
    m.start_velocity = m.velocity;
  }
  s.ready = true;
  return s;
}

// The objects move on by a frame (the pieces and grenades fall); back to their starts every 4 s.
void move_objects(threat_scene& s, int frame) {
  for (bench_mover& m : s.objects) {
    if (frame % 120 == 0) {
      m.position = m.start;
      m.velocity = m.start_velocity;
    }
    if (m.falls) m.velocity.y -= 9.8f * DT;
    m.position = m.position + m.velocity * DT;
    if (m.body != BODY_NONE) physkit_body_set_linear_velocity(m.body, m.velocity);
  }
}

template <class Predict>
int all_pairs(threat_scene& s, Predict&& predict) {
  int hits = 0;
  incoming_threat t;
  for (npc* n : s.npcs)
    for (bench_mover& m : s.objects) {
      predict(&t, &m, n);
      hits += t.will_hit ? 1 : 0;
    }
  return hits;
}

void ai_threat_prediction(benchmark::State& state) {
  threat_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  std::vector<double> ours, peer;
  int our_hits = 0, peer_hits = 0;
  for (auto _ : state) {
    double ours_s = 0.0, peer_s = 0.0;
    for (int frame = 0; frame < FRAMES; ++frame) {
      move_objects(s, frame);
      const double a = bench_thread_seconds();
      our_hits = all_pairs(s, threat_predict);
      const double b = bench_thread_seconds();
      peer_hits = all_pairs(s, threat_closest_approach_plain);
      const double c = bench_thread_seconds();
      ours_s += b - a;
      peer_s += c - b;
    }
    ours.push_back(ours_s);
    peer.push_back(peer_s);
  }
  bench_report_ours_over_peer(state, ours, peer, "predict", "plain", "predict_over_plain");
  state.counters["predicted_hits"] = our_hits;
  state.counters["plain_hits"] = peer_hits;
}
BENCHMARK(ai_threat_prediction)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
