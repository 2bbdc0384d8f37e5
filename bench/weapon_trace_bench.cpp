// Traced penetrating shots (weapon_trace_shot: the game layer's all-hits ray with the shot filter,
// the 50-node hit list and the nodes' records) against the same all-hits ray casts issued to the
// physics layer directly with a plain sort of the hits by distance (the anchor), over one scene of
// a few hundred fixed bodies owned by objects: crates and the pieces of a building's walls.
// 10,000 shots per iteration on each side.
//
// "weapon_trace_vs_bullet" times the traced shots side by side, in every round, with bare Bullet
// all-hits ray tests of the same rays over the same boxes (a collision world of its own, the
// hits sorted by fraction), and gives each side's min and median, the ratios Bullet / ours and
// both sides' hit counts (bench_side_by_side.h).
// Measured (three runs at load 20 to 26 on 8 cores while other builds ran; Bullet / ours, min and
// median): 0.69-0.84 / 0.74-0.81, 43,539 hits against Bullet's 43,538. A profile puts about 90 %
// of the trace in Bullet's broad phase and convex ray casts, as on the peer's side; the game's own
// layers (the kit's broad-phase visit, the hit collector and sorted insert, the owner look-ups, the
// shot filter and the hit list) make the rest.
// Again later (three runs at load 10 to 11, the trace unchanged): 0.82-0.93 / 0.72-0.89. A flat
// profile of the pair: Bullet's tree walk and convex casts 93 %, our own layers (the broad-phase
// visit, the collector, the sorted insert, the shot's records) under 5 %, so the gap left is in
// Bullet's work for our world, not in what the trace adds.
// One run beside the other benches (load 39, unchanged): 0.86 / 0.82, 43,539 hits against 43,538.
// One run beside the other benches later (load 41, unchanged): 0.88 / 0.87, the same hits.
// An instruction profile of the pair (callgrind): ours 534 M instructions for the 10,000 shots
// against Bullet's 482 M, both sides the same 54,243 convex ray tests. What ours adds: the game
// filter asked per object passed (6.5 M, an id look-up for the owner each time), the hit's owner,
// materials and sorted insert (13.6 M), the hit list's init walk over its 50 nodes every shot
// (3 M, and 4.8 KB of stores), the shot records (8 M). With the owner read from the filter's
// record, the list taking its nodes in order without an init walk, and one owner look-up a hit:
// 531 M. Side by side, the code before and after in turn (five runs each at load 27 to 38,
// twenty rounds; Bullet / ours, min and median): before 0.84-0.89 / 0.79-0.86, after 0.77-0.93 /
// 0.79-0.87: within the machine's noise, as the 0.6 % fewer instructions would have it.
// Later (callgrind, one round of 10,000 shots each): ours 531 M instructions against Bullet's
// 482 M with its sort. Bullet's tree walk 86 M on its side against 92 M on ours (the same tree:
// optimising both trees top-down changed neither time), its narrow phase 393 M against ours 399 M;
// the kit's visit and the game filter (the layer pair, the owner read and the shot's own filter)
// 10 M, the ray layer's hits (owner, materials, sorted insert) 16 M and the trace's nodes 12 M.
// What the trace adds is 10 % of Bullet's instructions, all of it work the shot reads after; 0.95
// would leave it half of that. Side by side (three runs at load 24 to 31): 0.84-0.88 / 0.87-0.88.
// Later, unchanged (runs at load 17, 30 and 40): 0.88 / 0.89, 0.88 / 0.82, 0.86 / 0.84. A time
// profile of the shot alone: Bullet 86 % (its tree walk 24 %, the subsimplex cast and its simplex
// solver 45 %, the point's support 11 %), the game's layers 12.8 % (the broad-phase visit and game
// filter 3.5 %, the hit records and sorted insert 3.2 %, the trace and its nodes 2.3 %).
// A box test before Bullet's cast (skipping boxes the ray passes by more than the cast's 1 cm
// tolerance) kept the hits and gave no measurable change: nearly every box the broad phase hands
// over is hit. Unchanged later (load 20 to 21): 0.88-0.89 / 0.88.
// With the kit's exact box test in place of Bullet's convex cast for boxes (kit_box_ray.h; Bullet
// still walks the broad phase and answers the rays near a box's surface, edges or at a grazing
// angle): 1.52-1.70 / 1.53-1.67 (three runs at load 47 to 50, Bullet / ours, min and median); the
// builds before and after in turn (three runs each at load 33 to 37): before 0.86-0.90 /
// 0.81-0.88 (ours 80-85 ms at best), after 1.63-1.68 / 1.55-1.63 (ours 41-44 ms at best).
// "weapon_trace_hits_against_bullet" checks the hits: of Bullet's 43,539 on the trace's rays, 43,456 are ours too, in
// the same order (2 pairs closer than 2 cm come either way round); the 83 left are Bullet's false hits, whose points
// lie more than its 1 cm tolerance outside their boxes (the narrow phase before found them too). Points differ by at
// most 18.5 mm (Bullet stops short of the face, up to 2 cm along the steepest ray answered exactly) and normals by a
// dot of at least 0.94 (Bullet's is its last search direction).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/message.h"
#include "bench/bench_side_by_side.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "weapons/shot_record.h"
#include "weapons/weapon_fire.h"
#include "world/object.h"

namespace {

constexpr int CRATES = 200;
constexpr int WALLS = 8;
constexpr int PIECES_PER_WALL = 25;  // 5 x 5 pieces of 1 m
constexpr int SHOTS = 10000;
constexpr float FIELD = 40.0f;

class bench_owner : public object {
 public:
  const char* get_class_name() override { return "bench"; }
  void release() override {}
};

uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

float random_float(uint32_t& seed, float range) { return float(next_random(seed)) / float(1 << 24) * range; }

struct shot_line {
  vector3 from, to;
};

// A body layer that both shot layers meet.
collision_filter_info shot_layer() {
  for (uint32_t layer = 1; layer < 64; ++layer) {
    const collision_filter_info info = collision_filter_make(layer, 0);
    if (collision_pair_enabled(SHOT_RAY_INFO, info) && collision_pair_enabled(SHOT_RAY_PENETRATING_INFO, info))
      return info;
  }
  return 0;
}

// The same boxes in a bare Bullet collision world.
// Bullet's objects are made on its own aligned heap, as its headers ask.
struct bullet_scene {
  btDefaultCollisionConfiguration* configuration = new btDefaultCollisionConfiguration();
  btCollisionDispatcher* dispatcher = new btCollisionDispatcher(configuration);
  btDbvtBroadphase* broadphase = new btDbvtBroadphase();
  btCollisionWorld* world = new btCollisionWorld(dispatcher, broadphase, configuration);
  btBoxShape* crate = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
  btBoxShape* piece = new btBoxShape(btVector3(0.5f, 0.5f, 0.1f));
  std::vector<btCollisionObject*> objects;

  void add(btCollisionShape* shape, const vector3& at) {
    auto* o = new btCollisionObject();
    o->setCollisionShape(shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
    // Fixed boxes never pair with each other (crates overlap): the rays meet them all.
    world->addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                              btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    world->updateSingleAabb(o);
    objects.push_back(o);
  }
};

struct bullet_all_hits : btCollisionWorld::RayResultCallback {
  std::vector<std::pair<btScalar, const btCollisionObject*>>* hits;
  explicit bullet_all_hits(std::vector<std::pair<btScalar, const btCollisionObject*>>* out) : hits(out) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    hits->push_back({r.m_hitFraction, r.m_collisionObject});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

struct trace_scene {
  std::vector<bench_owner> owners{size_t(CRATES + WALLS * PIECES_PER_WALL)};
  std::vector<shot_line> shots;
  bullet_scene bullet;

  void add(int index, kit_shape* shape, vector3 at, collision_filter_info info) {
    bullet.add(index < CRATES ? static_cast<btCollisionShape*>(bullet.crate) : bullet.piece, at);
    kit_body_info body;
    body.shape = shape;
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = info;
    body.position = {at.x, at.y, at.z};
    kit_object_id id = kit_body_create(body);
    owners[size_t(index)].handle = 0x0102ff00u + uint32_t(index);
    owners[size_t(index)].position = at;
    kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&owners[size_t(index)])));
    kit_world_add_body(physics_world_get(), id, false);
  }

  trace_scene() {
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    const collision_filter_info info = shot_layer();
    uint32_t seed = 11;
    kit_shape* crate = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.0f);
    for (int i = 0; i < CRATES; ++i)
      add(i, crate, {random_float(seed, FIELD), 0.5f + random_float(seed, 2.0f), random_float(seed, FIELD)}, info);
    kit_shape_remove_reference(crate);
    kit_shape* piece = kit_shape_create_box({0.5f, 0.5f, 0.1f}, 0.0f);
    for (int wall = 0; wall < WALLS; ++wall)
      for (int p = 0; p < PIECES_PER_WALL; ++p)
        add(CRATES + wall * PIECES_PER_WALL + p, piece,
            {10.0f + float(p % 5), 0.5f + float(p / 5), 4.0f + float(wall) * 4.5f}, info);
    kit_shape_remove_reference(piece);
    for (int i = 0; i < SHOTS; ++i) {
      const vector3 from{random_float(seed, FIELD), 1.0f + random_float(seed, 2.0f), -2.0f};
      shots.push_back({from, {random_float(seed, FIELD), 1.0f + random_float(seed, 2.0f), FIELD + 2.0f}});
    }
  }
};

trace_scene& the_scene() {
  static trace_scene* s = new trace_scene;
  return *s;
}

bool pass_all(object*, void*) { return true; }

void bm_anchor_all_hits_sorted(benchmark::State& state) {
  trace_scene& scene = the_scene();
  physics_hit_list hits;
  std::vector<std::pair<float, physics_ray_hit>> sorted;
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const shot_line& shot : scene.shots) {
      physics_ray_request request;
      request.from = shot.from;
      request.to = shot.to;
      request.filter_callback = pass_all;
      request.filter_info = SHOT_RAY_PENETRATING_INFO;
      request.hit_mode = PHYSICS_HIT_ALL;
      physics_ray_cast(&request, &hits);
      sorted.clear();
      for (int i = 0; i < hits.count(); ++i) sorted.push_back({vector3_distance(hits[i].position, shot.from), hits[i]});
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      found += int64_t(sorted.size());
      benchmark::DoNotOptimize(sorted.data());
    }
  }
  state.counters["hits"] = double(found);
  state.SetItemsProcessed(state.iterations() * SHOTS);
}
BENCHMARK(bm_anchor_all_hits_sorted)->Unit(benchmark::kMillisecond);

void bm_weapon_trace_shot(benchmark::State& state) {
  trace_scene& scene = the_scene();
  static shot_hit_list list;
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const shot_line& shot : scene.shots) {
      shot_record record;
      weapon_shot_record_init(shot.from, shot.to, &record, nullptr);
      shot_hit_list_init(&list, true);
      weapon_trace_shot(&record, &list, nullptr, true);
      found += list.count;
      benchmark::DoNotOptimize(list.head);
    }
  }
  state.counters["hits"] = double(found);
  state.SetItemsProcessed(state.iterations() * SHOTS);
}
BENCHMARK(bm_weapon_trace_shot)->Unit(benchmark::kMillisecond);

void weapon_trace_vs_bullet(benchmark::State& state) {
  trace_scene& scene = the_scene();
  static shot_hit_list list;
  std::vector<std::pair<btScalar, const btCollisionObject*>> hits;
  int64_t ours = 0, theirs = 0;
  bench_side_by_side rounds;
  for (auto _ : state) {
    ours = theirs = 0;
    rounds.round(
        state,
        [&] {
          for (const shot_line& shot : scene.shots) {
            shot_record record;
            weapon_shot_record_init(shot.from, shot.to, &record, nullptr);
            shot_hit_list_init(&list, true);
            weapon_trace_shot(&record, &list, nullptr, true);
            ours += list.count;
            benchmark::DoNotOptimize(list.head);
          }
        },
        [&] {
          for (const shot_line& shot : scene.shots) {
            hits.clear();
            bullet_all_hits result(&hits);
            scene.bullet.world->rayTest(btVector3(shot.from.x, shot.from.y, shot.from.z),
                                        btVector3(shot.to.x, shot.to.y, shot.to.z), result);
            std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            theirs += int64_t(hits.size());
            benchmark::DoNotOptimize(hits.data());
          }
        });
  }
  rounds.report(state);
  state.counters["hits"] = double(ours);
  state.counters["bullet_hits"] = double(theirs);
}
// Twenty rounds or so: the median of six swung by a tenth on a loaded machine.
BENCHMARK(weapon_trace_vs_bullet)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace
namespace {

// How far a point lies outside a Bullet box (below 0 inside).
float outside_box(const btCollisionObject* o, const btVector3& p) {
  const btVector3 local = (p - o->getWorldTransform().getOrigin()) * o->getWorldTransform().getBasis();
  const btVector3 half = static_cast<const btBoxShape*>(o->getCollisionShape())->getHalfExtentsWithMargin();
  float outside = -1e9f;
  for (int i = 0; i < 3; ++i) outside = std::max(outside, std::fabs(local[i]) - half[i]);
  return outside;
}

struct bullet_hit {
  btScalar fraction;
  const btCollisionObject* object;
  btVector3 normal;
};

struct bullet_all_hits_with_normals : btCollisionWorld::RayResultCallback {
  std::vector<bullet_hit>* hits;
  explicit bullet_all_hits_with_normals(std::vector<bullet_hit>* out) : hits(out) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    hits->push_back({r.m_hitFraction, r.m_collisionObject, r.m_hitNormalLocal});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

float distance_of(const shot_record& hit, const btVector3& from) {
  return (btVector3(hit.hit_point.x, hit.hit_point.y, hit.hit_point.z) - from).length();
}

// Not a timing: the traced shots' hits against Bullet's on the same rays, object by object.
// Bullet's convex-cast ray test sometimes reports a box the ray passes (its point lies farther
// than its 1 cm tolerance outside the box): those are counted apart as "bullet_false". The hits
// both find must come in the same order; "worst_point_mm" is the largest distance between the
// two sides' points of one hit, "worst_normal_dot" the smallest dot of their normals.
void weapon_trace_hits_against_bullet(benchmark::State& state) {
  trace_scene& scene = the_scene();
  static shot_hit_list list;
  std::vector<bullet_hit> theirs;
  int64_t matched = 0, bullet_false = 0, bullet_false_point = 0, ties = 0, bullet_only = 0, ours_only = 0,
          out_of_order = 0;
  double worst_point = 0, worst_dot = 1;
  for (auto _ : state) {
    for (const shot_line& shot : scene.shots) {
      shot_record record;
      weapon_shot_record_init(shot.from, shot.to, &record, nullptr);
      shot_hit_list_init(&list, true);
      weapon_trace_shot(&record, &list, nullptr, true);
      theirs.clear();
      bullet_all_hits_with_normals result(&theirs);
      // The trace's own ray starts a little behind the shot's start.
      const btVector3 start(shot.from.x, shot.from.y, shot.from.z), to(shot.to.x, shot.to.y, shot.to.z);
      const btVector3 from = start - (to - start).normalized() * SHOT_BACK_OFFSET;
      scene.bullet.world->rayTest(from, to, result);
      std::sort(theirs.begin(), theirs.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
      std::vector<const shot_record*> ours;
      for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n)) ours.push_back(&list.nodes[n].record);
      size_t next = 0;  // the next of ours in order
      std::vector<bool> taken(ours.size(), false);
      for (const bullet_hit& h : theirs) {
        const size_t index = size_t(std::find(scene.bullet.objects.begin(), scene.bullet.objects.end(), h.object) -
                                    scene.bullet.objects.begin());
        const object_handle handle = scene.owners[index].handle;
        size_t at = 0;
        while (at < ours.size() && (taken[at] || ours[at]->hit_object != handle)) ++at;
        const btVector3 point = from + (to - from) * h.fraction;
        if (at == ours.size()) {
          ++(outside_box(h.object, point) > 0.01f ? bullet_false : bullet_only);
          continue;
        }
        taken[at] = true;
        ++matched;
        if (at < next) {
          // Two hits closer than Bullet's stopping tolerance (2 cm along the ray) may come either way round.
          const double later = double(distance_of(*ours[next - 1], from)),
                       earlier = double(distance_of(*ours[at], from));
          ++(earlier < later - 0.02 ? out_of_order : ties);
        }
        next = std::max(next, at + 1);
        // Bullet's point of a box the ray does meet may lie off it too.
        if (outside_box(h.object, point) > 0.01f) {
          ++bullet_false_point;
          continue;
        }
        const vector3& p = ours[at]->hit_point;
        worst_point = std::max(worst_point, double((btVector3(p.x, p.y, p.z) - point).length()));
        const vector3& n = ours[at]->hit_normal;
        worst_dot = std::min(worst_dot, double(btVector3(n.x, n.y, n.z).dot(h.normal.normalized())));
      }
      for (bool t : taken) ours_only += !t;
    }
  }
  state.counters["matched"] = double(matched);
  state.counters["bullet_false"] = double(bullet_false);
  state.counters["bullet_false_point"] = double(bullet_false_point);
  state.counters["bullet_only"] = double(bullet_only);
  state.counters["ours_only"] = double(ours_only);
  state.counters["out_of_order"] = double(out_of_order);
  state.counters["ties"] = double(ties);
  state.counters["worst_point_mm"] = worst_point * 1000.0;
  state.counters["worst_normal_dot"] = worst_dot;
}
BENCHMARK(weapon_trace_hits_against_bullet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
