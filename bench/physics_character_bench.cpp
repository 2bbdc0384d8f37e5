// The physics kit's character proxies against Bullet's kinematic character controller (the anchor,
// a simpler controller without a manifold, a plane solver or listeners): 64 walkers cross a scene
// of boxes and ramps for 600 steps of 1/60 s, turning a quarter every 2 s. Both move the same
// capsules with the same wish velocities and gravity, and both step their world once a frame.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <cmath>
#include <vector>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

// Walks the same 64 capsules through the same blocks with the kit's character proxies and with
// Bullet's kinematic controllers, and times the 600 steps alone. Each iteration builds a fresh
// world with the timer paused, runs the steps, then pauses again to read the end positions and
// tear everything down. scene_blocks, start_of and wish_of feed both benchmarks, so layout, starts
// and headings are equal. The travelled counter shows whether the walkers got about equally far on
// both sides.
constexpr int WALKERS = 64;
constexpr int STEPS = 600;
constexpr float STEP = 1.0f / 60.0f;
constexpr float SPEED = 3.0f;
constexpr float GRAVITY = 9.8f;
constexpr float RADIUS = 0.4f;
constexpr float HEIGHT = 1.8f;  // the capsule's top; its bottom floats 0.06 above the walker's position
constexpr float FLOAT_HEIGHT = 0.06f;
constexpr float MARGIN = 0.04f;

// The half extents are the outer size, margin included; each benchmark converts them to what its
// library expects.
struct block {
  btVector3 center, half;
  float tilt;  // about z, radians (ramps)
};

// 36 crates and 16 ramps on a 60 m ground.
std::vector<block> scene_blocks() {
  std::vector<block> out;
  // The ground's top face lies at height 0, as its centre is 0.5 below and its half height is 0.5.
  out.push_back({btVector3(0, -0.5f, 0), btVector3(30, 0.5f, 30), 0.0f});
  for (int i = 0; i < 36; ++i) {
    out.push_back(
        {btVector3(float(i % 6) * 7.0f - 17.5f, 0.5f, float(i / 6) * 7.0f - 17.5f), btVector3(0.5f, 0.5f, 0.5f), 0.0f});
  }
  for (int i = 0; i < 16; ++i) {
    float tilt = (i % 2 ? 0.35f : -0.35f);
    // A ramp is centred at ground level, so one end is buried and the other rises to about 3 sin
    // 0.35 + 0.3 cos 0.35 = 1.31. The sign of the tilt decides which end that is.
    out.push_back({btVector3(float(i % 4) * 12.0f - 18.0f + 3.5f, 0.0f, float(i / 4) * 12.0f - 18.0f + 3.5f),
                   btVector3(3.0f, 0.3f, 1.5f), tilt});
  }
  return out;
}

// An 8 by 8 grid with a spacing of 6, which 64 walkers fill exactly, starting 0.05 above the
// ground.
btVector3 start_of(int i) {
  return btVector3(float(i % 8) * 6.0f - 21.0f + 1.7f, 0.05f, float(i / 8) * 6.0f - 21.0f + 1.7f);
}

btVector3 wish_of(int i, int step) {
  // The integer division holds a heading for 120 steps: step 250 gives 2 quarter turns, the
  // reverse of the start. Over 600 steps the first four legs cancel out, so an unhindered walker
  // ends one leg, 3 x 2 = 6 m, from its start.
  float angle = float(i) * 2.399963f + float(step / 120) * 1.5707964f;
  return btVector3(std::cos(angle) * SPEED, 0.0f, std::sin(angle) * SPEED);
}

// Mean straight-line distance from start to end, not the length of the path. Both lists must be
// equally long and not empty, since the sum is divided by their size.
float travelled(const std::vector<btVector3>& from, const std::vector<btVector3>& to) {
  float sum = 0.0f;
  for (size_t i = 0; i < from.size(); ++i) sum += (to[i] - from[i]).length();
  return sum / float(from.size());
}

void bm_kit_character_proxies(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  for (auto _ : state) {
    state.PauseTiming();
    kit_world_info info;
    info.gravity = {0, -GRAVITY, 0};
    kit_world* world = kit_world_create(info);
    std::vector<kit_shape*> shapes;
    for (const block& b : scene_blocks()) {
      // The margin is taken off the half extents and handed over as the box's radius, so the outer
      // size matches Bullet's: a crate becomes 0.46 + 0.04.
      kit_shape* s = kit_shape_create_box({b.half.x() - MARGIN, b.half.y() - MARGIN, b.half.z() - MARGIN}, MARGIN);
      shapes.push_back(s);
      kit_body_info body;
      body.shape = s;
      body.position = {b.center.x(), b.center.y(), b.center.z()};
      // Quaternion for a turn of tilt about z, in x, y, z, w order, hence the half angles.
      body.rotation = {0, 0, std::sin(b.tilt / 2), std::cos(b.tilt / 2)};
      body.motion_type = KIT_MOTION_FIXED;
      kit_object_id id = kit_body_create(body);
      kit_world_add_body(world, id, true);
      kit_object_remove_reference(id);
    }
    // The end centres lie at 0.46 and 1.4, so with the radius of 0.4 the capsule reaches from 0.06
    // to 1.8 above the walker's position.
    kit_shape* capsule = kit_shape_create_capsule({0, RADIUS + FLOAT_HEIGHT, 0}, {0, HEIGHT - RADIUS, 0}, RADIUS);
    shapes.push_back(capsule);
    std::vector<kit_character_proxy*> proxies;
    std::vector<btVector3> from, to;
    for (int i = 0; i < WALKERS; ++i) {
      btVector3 p = start_of(i);
      kit_transform t;
      t.translation = {p.x(), p.y(), p.z()};
      kit_object_id phantom = kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, capsule, t, 0);
      kit_world_add_phantom(world, phantom);
      kit_character_info ci;
      ci.position = t.translation;
      ci.shape_phantom = phantom;
      proxies.push_back(kit_character_proxy_create(ci));
      // Dropped only after the world and the proxy have both been given the phantom.
      kit_object_remove_reference(phantom);
      from.push_back(p);
    }
    state.ResumeTiming();
    for (int s = 0; s < STEPS; ++s) {
      for (int i = 0; i < WALKERS; ++i) {
        kit_vec3 v = kit_character_proxy_velocity(proxies[size_t(i)]);
        btVector3 wish = wish_of(i, s);
        // The wish replaces the horizontal velocity, while the vertical part carries over from the
        // last step so that falling builds up. A walker at rest gets -9.8 / 60 = -0.163.
        kit_character_proxy_set_velocity(proxies[size_t(i)], {wish.x(), v.y - GRAVITY * STEP, wish.z()});
        kit_character_proxy_integrate(proxies[size_t(i)], STEP);
      }
      kit_world_step(world, STEP);
    }
    state.PauseTiming();
    // Positions must be read before the proxies are destroyed, and the proxies go before the world
    // that holds their phantoms.
    for (kit_character_proxy* p : proxies) {
      kit_vec3 at = kit_character_proxy_position(p);
      to.push_back(btVector3(at.x, at.y, at.z));
      kit_character_proxy_destroy(p);
    }
    state.counters["travelled"] = travelled(from, to);
    kit_world_destroy(world);
    for (kit_shape* s : shapes) kit_shape_remove_reference(s);
    // The timer has to be running again here, because the next iteration opens with PauseTiming.
    state.ResumeTiming();
  }
  kit_system_shutdown();
}

void bm_bullet_kinematic_characters(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghost_pairs;
    // Lets the ghost objects record their overlaps. The controllers sweep against that record, so
    // without the callback they would find nothing to collide with.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
    btSequentialImpulseConstraintSolver solver;
    auto* world = new btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &configuration);
    world->setGravity(btVector3(0, -GRAVITY, 0));
    std::vector<btBoxShape*> shapes;
    std::vector<btRigidBody*> bodies;
    for (const block& b : scene_blocks()) {
      auto* s = new btBoxShape(b.half);
      shapes.push_back(s);
      // A mass of zero makes the body static.
      btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, s);
      info.m_startWorldTransform = btTransform(btQuaternion(btVector3(0, 0, 1), b.tilt), b.center);
      bodies.push_back(new btRigidBody(info));
      world->addRigidBody(bodies.back());
    }
    // Bullet takes the distance between the end centres, not the full height: 1.8 - 0.06 - 0.8 =
    // 0.94, the same as 1.4 - 0.46 in the kit's capsule.
    btCapsuleShape capsule(RADIUS, HEIGHT - FLOAT_HEIGHT - 2 * RADIUS);
    // Bullet's capsule is centred on its origin, so the ghost sits 0.06 + 1.74 / 2 = 0.93 above
    // the walker's position. The offset is added at the start and taken off again before the
    // distance is measured.
    float center = FLOAT_HEIGHT + (HEIGHT - FLOAT_HEIGHT) * 0.5f;
    std::vector<btPairCachingGhostObject*> ghosts;
    std::vector<btKinematicCharacterController*> controllers;
    std::vector<btVector3> from, to;
    for (int i = 0; i < WALKERS; ++i) {
      auto* ghost = new btPairCachingGhostObject();
      ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), start_of(i) + btVector3(0, center, 0)));
      ghost->setCollisionShape(&capsule);
      ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
      // The last argument is the step height; the crates, 1 m tall, are too high to be stepped
      // onto.
      auto* controller = new btKinematicCharacterController(ghost, &capsule, 0.35f);
      controller->setGravity(btVector3(0, -GRAVITY, 0));
      world->addCollisionObject(
          ghost, btBroadphaseProxy::CharacterFilter,
          btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::CharacterFilter);
      // As an action, the controller is moved from inside stepSimulation, not by a call of its
      // own.
      world->addAction(controller);
      ghosts.push_back(ghost);
      controllers.push_back(controller);
      from.push_back(start_of(i));
    }
    state.ResumeTiming();
    for (int s = 0; s < STEPS; ++s) {
      // The walk direction is a displacement per step, not a velocity: 3 / 60 = 0.05 m.
      for (int i = 0; i < WALKERS; ++i) controllers[size_t(i)]->setWalkDirection(wish_of(i, s) * STEP);
      // Zero substeps makes Bullet advance by exactly the time given, in one step, with no
      // remainder carried over.
      world->stepSimulation(STEP, 0, STEP);
    }
    state.PauseTiming();
    for (int i = 0; i < WALKERS; ++i) {
      to.push_back(ghosts[size_t(i)]->getWorldTransform().getOrigin() - btVector3(0, center, 0));
      // The world keeps plain pointers, so the action and the ghost are taken out before they are
      // deleted.
      world->removeAction(controllers[size_t(i)]);
      world->removeCollisionObject(ghosts[size_t(i)]);
      delete controllers[size_t(i)];
      delete ghosts[size_t(i)];
    }
    state.counters["travelled"] = travelled(from, to);
    for (btRigidBody* b : bodies) {
      world->removeRigidBody(b);
      delete b;
    }
    // Deleted by hand so that it goes before the shapes below and before the solver, broad phase
    // and dispatcher, which are locals it refers to.
    delete world;
    for (btBoxShape* s : shapes) delete s;
    state.ResumeTiming();
  }
  kit_system_shutdown();
}

}  // namespace

// Each iteration already covers 64 x 600 = 38,400 walker updates, so three are enough to run.
BENCHMARK(bm_bullet_kinematic_characters)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bm_kit_character_proxies)->Unit(benchmark::kMillisecond)->Iterations(3);
