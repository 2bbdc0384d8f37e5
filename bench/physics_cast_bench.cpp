// The physics kit's casts against bare Bullet's (the anchor) over one scene of 10,000 fixed boxes
// and spheres: 100,000 closest-hit rays, 100,000 all-hits rays and 10,000 sphere casts. Both sides
// run the same layer test per object (the kit through its filter, Bullet through needsCollision)
// and the same collectors' work.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

// Times closest-hit rays, all-hits rays and sphere casts through the kit and through Bullet,
// against twin copies of one grid of bodies. the_scene builds both copies and the ray lists on its
// first call and returns the same static scene afterwards, and each benchmark calls it ahead of
// its timed loop, so the building is not measured. The filters on both sides end in layers_meet,
// whose table is all zero until the_scene fills it. Queries carry layer 1 on both sides, so the
// hits counters of a pair can be compared directly.
constexpr int SIDE = 100;  // SIDE x SIDE bodies
constexpr int RAYS = 100000;
// Must not exceed RAYS, because the sphere casts reuse the first CASTS entries of the down rays.
constexpr int CASTS = 10000;
constexpr float SPACING = 3.0f;
constexpr float RADIUS = 0.04f;

// Bit b of row a is set when layer a may meet layer b.
uint64_t layer_rows[64];

// The first argument picks the row, so the order matters: the_scene clears bit 4 in the rows,
// which makes layers_meet(1, 4) false but layers_meet(4, 1) true. The querying side must come
// first. Masking with 63 keeps both the index and the shift in range.
bool layers_meet(uint32_t a, uint32_t b) { return (layer_rows[a & 63] >> (b & 63)) & 1; }

// Layers 0 to 4 take turns, so 2,000 of the 10,000 bodies fall in layer 4 and cost a filter call
// without giving a hit.
uint32_t layer_of(int i) { return uint32_t(i % 5); }

// Body 205 is column 5 of row 2 and stands at (15, 1, 6).
btVector3 place(int i) { return btVector3(float(i % SIDE) * SPACING, float(i % 3), float(i / SIDE) * SPACING); }

struct ray {
  btVector3 from, to;
};

// Rays from above slanting down into the grid, and rays along the rows (for many hits).
std::vector<ray> rays(bool along_rows) {
  std::vector<ray> out;
  // The fixed seed restarts the sequence on each call, so runs are repeatable.
  uint32_t seed = 7;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly; divided by 2^24 they give a fraction from 0 up to,
    // but not including, 1.
    return float(seed >> 8) / float(1 << 24) * range;
  };
  for (int i = 0; i < RAYS; ++i) {
    float x = next(SIDE * SPACING), z = next(SIDE * SPACING);
    if (along_rows) {
      // Snaps z to the row at or below it, then shifts by up to 0.4 either way: z = 100 gives row
      // 33 at 99, so the ray runs between 98.6 and 99.4.
      float row = float(int(z / SPACING)) * SPACING + next(0.8f) - 0.4f;
      // At height 0.5 the ray can cross bodies centred at 0 and 1 but passes under those at 2. Its
      // 30 units span about ten places of the row.
      out.push_back({btVector3(x, 0.5f, row), btVector3(x + 30.0f, 0.5f, row)});
    } else {
      out.push_back({btVector3(x, 20.0f, z), btVector3(x + next(6.0f) - 3.0f, -5.0f, z + next(6.0f) - 3.0f)});
    }
  }
  return out;
}

// Both worlds and what they are built from. The scene stays alive until the program ends, and the
// bodies of each side share one box and one ball shape.
struct scene {
  kit_world* world = nullptr;
  btDefaultCollisionConfiguration* configuration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btDbvtBroadphase* broadphase = nullptr;
  btCollisionWorld* bullet = nullptr;
  btBoxShape* box = nullptr;
  btSphereShape* ball = nullptr;
  std::vector<btCollisionObject*> objects;
  kit_shape* kit_box = nullptr;
  kit_shape* kit_ball = nullptr;
  kit_shape* kit_probe = nullptr;
  btSphereShape* probe = nullptr;
  std::vector<ray> down, along;
};

// Each override comes down to the same layers_meet lookup that bullet_allows makes, so neither
// side gets a cheaper test.
class bench_filter : public kit_filter {
 public:
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override {
    return layers_meet(a.filter_info, b.filter_info);
  }
  bool child_against_collidable(const kit_collidable& a, const kit_collidable&, uint32_t, uint32_t info) override {
    return layers_meet(a.filter_info, info);
  }
  bool child_pair(const kit_collidable&, uint32_t, uint32_t a, const kit_collidable&, uint32_t, uint32_t b) override {
    return layers_meet(a, b);
  }
  bool ray_against_collidable(uint32_t r, const kit_collidable& c) override { return layers_meet(r, c.filter_info); }
  bool ray_against_child(uint32_t r, const kit_collidable&, uint32_t, uint32_t info) override {
    return layers_meet(r, info);
  }
};
// At namespace scope because the world is given its address and is used long after the_scene has
// returned.
bench_filter filter;

scene& the_scene() {
  static scene s;
  // A non-null world marks the scene as built.
  if (s.world) return s;
  for (uint64_t& row : layer_rows) row = ~0ull & ~(1ull << 4);  // layer 4 is never hit
  kit_system_init(kit_system_info{});
  kit_world_info info;
  info.filter = &filter;
  s.world = kit_world_create(info);
  s.kit_box = kit_shape_create_box({0.5f, 0.5f, 0.5f}, RADIUS);
  s.kit_ball = kit_shape_create_sphere(0.6f);
  s.kit_probe = kit_shape_create_sphere(0.3f);
  s.configuration = new btDefaultCollisionConfiguration();
  s.dispatcher = new btCollisionDispatcher(s.configuration);
  s.broadphase = new btDbvtBroadphase();
  s.bullet = new btCollisionWorld(s.dispatcher, s.broadphase, s.configuration);
  // Bullet's half extents include the margin, so RADIUS is added here to give the same outer size,
  // 0.54, as the kit box of 0.5 with its radius around it.
  s.box = new btBoxShape(btVector3(0.5f + RADIUS, 0.5f + RADIUS, 0.5f + RADIUS));
  s.box->setMargin(RADIUS);
  s.ball = new btSphereShape(0.6f);
  s.probe = new btSphereShape(0.3f);
  // Bodies enter in a shuffled order, as streamed objects do: entered in grid order, Bullet's
  // broad-phase tree grows into a long chain that both sides would spend their time walking.
  std::vector<int> order(SIDE * SIDE);
  uint32_t seed = 11;
  for (int i = 0; i < SIDE * SIDE; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Scales the seed to an index from 0 to i: a seed of 2^31 with i = 9 gives 5. The two writes
    // below move the entry at j to the end and put i in its place, so the array is a permutation
    // of 0 to i after each round, also when j equals i.
    int j = int((uint64_t(seed) * uint64_t(i + 1)) >> 32);
    order[size_t(i)] = order[size_t(j)];
    order[size_t(j)] = i;
  }
  for (int i : order) {
    bool round = i % 4 == 0;
    btVector3 p = place(i);
    kit_body_info b;
    b.shape = round ? s.kit_ball : s.kit_box;
    b.position = {p.x(), p.y(), p.z()};
    b.motion_type = KIT_MOTION_FIXED;
    b.filter_info = layer_of(i);
    kit_object_id id = kit_body_create(b);
    kit_world_add_body(s.world, id, false);
    // Gives up the creation reference only once the world has the body; until then it is what
    // keeps the body alive.
    kit_object_remove_reference(id);
    auto* o = new btCollisionObject();
    // The cast gives both branches a common type, since sphere and box pointers do not convert to
    // each other.
    o->setCollisionShape(round ? static_cast<btCollisionShape*>(s.ball) : s.box);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
    // The user index carries the layer for bullet_allows to read back.
    o->setUserIndex(int(layer_of(i)));
    // Each object gets its broad-phase box with the contact margin as it enters, as the kit's bodies
    // do: both broad-phase trees are then built by the same steps and cost the same to walk.
    s.bullet->addCollisionObject(o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    s.bullet->updateSingleAabb(o);
    s.objects.push_back(o);
  }
  s.down = rays(false);
  s.along = rays(true);
  return s;
}

// Bullet stores the collision object in the proxy's client pointer, which is how the layer is
// reached from the broad phase.
bool bullet_allows(uint32_t info, const btBroadphaseProxy* proxy) {
  return layers_meet(info, uint32_t(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex()));
}

struct bullet_closest : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  // Replaces Bullet's own group and mask test, so the filter values given to addCollisionObject do
  // not decide what a query hits.
  bool needsCollision(btBroadphaseProxy* proxy) const override { return bullet_allows(1, proxy); }
};

struct bullet_all : btCollisionWorld::RayResultCallback {
  std::vector<btScalar>* fractions;
  explicit bullet_all(std::vector<btScalar>* out) : fractions(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return bullet_allows(1, proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    fractions->push_back(r.m_hitFraction);
    m_collisionObject = r.m_collisionObject;
    // The fraction is returned unchanged at its starting value of 1, so the ray is not shortened
    // and farther hits are still reported. Returning the hit's fraction would drop whatever lies
    // behind it.
    return m_closestHitFraction;
  }
};

struct bullet_sweep : btCollisionWorld::ClosestConvexResultCallback {
  using ClosestConvexResultCallback::ClosestConvexResultCallback;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return bullet_allows(1, proxy); }
};

void bm_bullet_closest_rays(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) {
    int hits = 0;
    for (const ray& r : s.down) {
      bullet_closest cb(r.from, r.to);
      s.bullet->rayTest(r.from, r.to, cb);
      hits += cb.hasHit();
    }
    benchmark::DoNotOptimize(hits);
    // Overwritten on each pass, so it shows the hits of one pass over the rays, not a sum.
    state.counters["hits"] = hits;
  }
}

void bm_kit_closest_rays(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) {
    int hits = 0;
    for (const ray& r : s.down) {
      kit_closest_ray_collector c;
      // The closing 1 is the ray's layer, the same 1 that the Bullet callbacks pass to
      // bullet_allows.
      kit_ray_input in{{r.from.x(), r.from.y(), r.from.z()}, {r.to.x(), r.to.y(), r.to.z()}, 1};
      kit_world_ray_cast(s.world, in, &c);
      hits += c.has_hit();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = hits;
  }
}

void bm_bullet_all_hits_rays(benchmark::State& state) {
  scene& s = the_scene();
  // Kept outside the loops because clear() keeps the capacity, so later rays seldom allocate.
  std::vector<btScalar> fractions;
  for (auto _ : state) {
    size_t hits = 0;
    for (const ray& r : s.along) {
      fractions.clear();
      bullet_all cb(&fractions);
      s.bullet->rayTest(r.from, r.to, cb);
      hits += fractions.size();
    }
    state.counters["hits"] = double(hits);
  }
}

void bm_kit_all_hits_rays(benchmark::State& state) {
  scene& s = the_scene();
  kit_all_ray_collector c;
  for (auto _ : state) {
    size_t hits = 0;
    for (const ray& r : s.along) {
      c.reset();
      kit_ray_input in{{r.from.x(), r.from.y(), r.from.z()}, {r.to.x(), r.to.y(), r.to.z()}, 1};
      kit_world_ray_cast(s.world, in, &c);
      hits += size_t(c.hits.count());
    }
    state.counters["hits"] = double(hits);
  }
}

void bm_bullet_sphere_casts(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < CASTS; ++i) {
      const ray& r = s.down[size_t(i)];
      btTransform from(btQuaternion::getIdentity(), r.from), to(btQuaternion::getIdentity(), r.to);
      bullet_sweep cb(r.from, r.to);
      s.bullet->convexSweepTest(s.probe, from, to, cb, 1.1920929e-7f);
      hits += cb.hasHit();
    }
    state.counters["hits"] = hits;
  }
}

void bm_kit_sphere_casts(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < CASTS; ++i) {
      const ray& r = s.down[size_t(i)];
      kit_linear_cast_input in;
      in.shape = s.kit_probe;
      // The rotation is left at its default, which makes no difference to a sphere.
      in.from.translation = {r.from.x(), r.from.y(), r.from.z()};
      in.to = {r.to.x(), r.to.y(), r.to.z()};
      in.filter_info = 1;
      kit_closest_cast_collector c;
      kit_world_linear_cast(s.world, in, &c);
      hits += c.has_hit();
    }
    state.counters["hits"] = hits;
  }
}

}  // namespace

// The iteration count is fixed at three because one pass already covers the full list of rays or
// casts.
BENCHMARK(bm_bullet_closest_rays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_kit_closest_rays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_bullet_all_hits_rays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_kit_all_hits_rays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_bullet_sphere_casts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_kit_sphere_casts)->Unit(benchmark::kMillisecond)->Iterations(3);
