#pragma once
// The vehicle benchmarks' anchor: Bullet's own raycast vehicles (btRaycastVehicle) in a Bullet world
// of their own, four wheels each (two front wheels that steer, two rear wheels that drive), on
// ground shapes the benchmark gives. Bullet's vehicle has no engine, gears or brakes: a benchmark
// drives it with a force per rear wheel and steers it by the kit's steering rule.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

// The car: its chassis box (its centre `box_y` above the body's origin, which is the centre of
// mass), mass, wheel radius and hardpoints (about the body's origin; front left, front right, rear
// left, rear right), spring stiffness and damping per unit of chassis mass, the spring's free length
// (Bullet's rest length), tyre friction and roll influence.
struct bullet_vehicle_spec {
  float half_x = 0.0f, half_y = 0.0f, half_z = 0.0f;
  float box_y = 0.0f;
  float mass = 0.0f;
  float radius = 0.0f;
  btVector3 hardpoints[4];
  float stiffness = 0.0f, damping = 0.0f;
  float free_length = 0.0f;
  float friction = 0.0f;
  float roll = 0.0f;
  float gravity = 9.8f;
  int solver_iterations = 4;  // the game's physics world's (its solver preset 5)
};

struct bullet_vehicles {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btDefaultVehicleRaycaster raycaster{&world};
  bullet_vehicle_spec spec;
  btBoxShape box;
  btCompoundShape hull{false, 1};  // the box moved off the centre of mass, when it is
  std::vector<btRigidBody*> bodies;
  std::vector<btRaycastVehicle*> cars;

  explicit bullet_vehicles(const bullet_vehicle_spec& s) : spec(s), box(btVector3(s.half_x, s.half_y, s.half_z)) {
    world.setGravity(btVector3(0.0f, -spec.gravity, 0.0f));
    world.getSolverInfo().m_numIterations = spec.solver_iterations;
    btTransform child = btTransform::getIdentity();
    child.setOrigin(btVector3(0.0f, spec.box_y, 0.0f));
    hull.addChildShape(child, &box);
  }
  bullet_vehicles(const bullet_vehicles&) = delete;
  bullet_vehicles& operator=(const bullet_vehicles&) = delete;
  ~bullet_vehicles() {
    for (btRaycastVehicle* v : cars) {
      world.removeVehicle(v);
      delete v;
    }
    for (btRigidBody* b : bodies) {
      world.removeRigidBody(b);
      delete b;
    }
  }

  // A fixed body of the shape (the caller keeps it) with its origin at `at`.
  void add_ground(btCollisionShape* shape, const btVector3& at) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
    info.m_startWorldTransform.setOrigin(at);
    info.m_friction = 1.0f;
    bodies.push_back(new btRigidBody(info));
    world.addRigidBody(bodies.back());
  }

  // A car with its centre of mass at `at`, upright, facing +z.
  void add_car(const btVector3& at) {
    const float m = spec.mass, x = spec.half_x, y = spec.half_y, z = spec.half_z;
    const btVector3 inertia(m / 3.0f * (y * y + z * z), m / 3.0f * (x * x + z * z), m / 3.0f * (x * x + y * y));
    btCollisionShape* shape = spec.box_y != 0.0f ? static_cast<btCollisionShape*>(&hull) : &box;
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, shape, inertia);
    info.m_startWorldTransform.setOrigin(at);
    auto* chassis = new btRigidBody(info);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis);
    bodies.push_back(chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = spec.stiffness;
    tuning.m_suspensionCompression = spec.damping;
    tuning.m_suspensionDamping = spec.damping;
    tuning.m_maxSuspensionTravelCm = spec.free_length * 100.0f;
    tuning.m_frictionSlip = spec.friction;
    tuning.m_maxSuspensionForce = 1e6f;
    auto* v = new btRaycastVehicle(tuning, chassis, &raycaster);
    v->setCoordinateSystem(0, 1, 2);
    for (int w = 0; w < 4; ++w) {
      btWheelInfo& wheel = v->addWheel(spec.hardpoints[w], btVector3(0, -1, 0), btVector3(-1, 0, 0), spec.free_length,
                                       spec.radius, tuning, w < 2);
      wheel.m_rollInfluence = spec.roll;
    }
    world.addVehicle(v);
    cars.push_back(v);
  }

  // Car k's input: `steer` of the maximum angle, falling with the square of the speed above the
  // full-angle speed (the kit's rule), and `force` on each rear wheel.
  void drive(size_t k, float steer, float max_angle, float full_angle_speed, float force) {
    btRaycastVehicle* v = cars[k];
    float angle = steer * max_angle;
    const float speed = std::fabs(v->getCurrentSpeedKmHour() / 3.6f);
    if (speed > full_angle_speed) angle *= (full_angle_speed / speed) * (full_angle_speed / speed);
    v->setSteeringValue(angle, 0);
    v->setSteeringValue(angle, 1);
    v->applyEngineForce(force, 2);
    v->applyEngineForce(force, 3);
  }

  btVector3 position(size_t k) const { return cars[k]->getRigidBody()->getWorldTransform().getOrigin(); }
  std::vector<btVector3> positions() const {
    std::vector<btVector3> out;
    for (size_t k = 0; k < cars.size(); ++k) out.push_back(position(k));
    return out;
  }
};
