// The kit step over Bullet's discrete dynamics world: Bullet's own single step, taken apart so that
// the kit's hooks run where the kit promises them (contact points after collision detection and
// before the solver, post-collide before the solver), with the kit's per-body velocity limits and
// its keyframed bodies, which move by their velocity.

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

class kit_dynamics_world : public btDiscreteDynamicsWorld {
 public:
  kit_dynamics_world(kit_world* kit, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_kit_(kit) {}

  // The step's own bookkeeping of every moving body rides on Bullet's passes over them: the
  // transform before the step in the gravity pass (the first), the border crossings in the
  // activation pass (the last). A step Bullet does not take (too short) leaves them to `finish_step`.
  void start_step(kit_vector<kit_object_id>* crossings) {
    previous_pending_ = true;
    crossings_ = crossings;
  }
  void finish_step();

  void add_non_static(btRigidBody* body) {
    if (m_nonStaticRigidBodies.findLinearSearch(body) == m_nonStaticRigidBodies.size()) {
      m_nonStaticRigidBodies.push_back(body);
    }
  }
  void remove_non_static(btRigidBody* body) { m_nonStaticRigidBodies.remove(body); }
  kit_world* kit() const { return m_kit_; }

 protected:
  // Bullet would derive a kinematic body's velocity from how its transform moved; the kit's
  // keyframed bodies move by their velocity instead (limit_and_move).
  void saveKinematicState(btScalar) override {}

  void applyGravity() override {
    const bool remember = previous_pending_;
    previous_pending_ = false;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* r = m_nonStaticRigidBodies[i];
      if (remember) remember_previous(static_cast<kit_rigid_body*>(r));
      if (r->isActive()) r->applyGravity();
    }
  }

  // Bullet's pass, body by body as Bullet does it.
  void updateActivationState(btScalar step) override {
    kit_vector<kit_object_id>* crossings = crossings_;
    crossings_ = nullptr;
    const int count = m_nonStaticRigidBodies.size();
    for (int i = 0; i < count; ++i) {
      btRigidBody* r = m_nonStaticRigidBodies[i];
      if (!r) continue;
      // The border look reads each body's broad-phase proxy, which lies apart from the body.
      if (crossings && i + PROXIES_AHEAD < count && m_nonStaticRigidBodies[i + PROXIES_AHEAD]) {
        if (const btBroadphaseProxy* p = m_nonStaticRigidBodies[i + PROXIES_AHEAD]->getBroadphaseHandle()) {
          __builtin_prefetch(&p->m_aabbMin);
          __builtin_prefetch(&p->m_aabbMax);
        }
      }
      update_activation(r, step);
      if (crossings) find_border_crossing(static_cast<kit_rigid_body*>(r), crossings);
    }
  }

  void internalSingleStepSimulation(btScalar step) override {
    predictUnconstraintMotion(step);
    btDispatcherInfo& info = getDispatchInfo();
    info.m_timeStep = step;
    info.m_stepCount = 0;
    info.m_debugDraw = getDebugDrawer();
    m_kit_->collision_pass = true;
    {
      kit_world_lock lock(m_kit_);
      kit_contacts_before_detection(m_kit_);
      createPredictiveContacts(step);
      for (int i = 0; i < m_predictiveManifolds.size(); ++i)
        kit_contacts_note_manifold(m_kit_, m_predictiveManifolds[i]);
      performDiscreteCollisionDetection();
      kit_contacts_after_detection(m_kit_);
    }
    kit_world_notify(m_kit_, [&](kit_world_listener* l) { l->post_collide(m_kit_, step); });
    kit_actions_apply(m_kit_, step);
    kit_constraints_before_solve(m_kit_, step);
    calculateSimulationIslands();
    getSolverInfo().m_timeStep = step;
    solveConstraints(getSolverInfo());
    limit_and_move(step);
    integrateTransforms(step);
    updateActions(step);
    updateActivationState(step);
  }

 private:
  // The kit's per-body velocity limits hold after every solve; keyframed bodies move now.
  void limit_and_move(btScalar step) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* r = m_nonStaticRigidBodies[i];
      if (!r->isActive()) continue;
      if (r->isKinematicObject()) {
        btTransform moved;
        btTransformUtil::integrateTransform(r->getWorldTransform(), r->getLinearVelocity(), r->getAngularVelocity(),
                                            step, moved);
        r->setWorldTransform(moved);
        continue;
      }
      if (r->getLinearVelocity().length2() <= m_kit_->lowest_linear_limit * m_kit_->lowest_linear_limit &&
          r->getAngularVelocity().length2() <= m_kit_->lowest_angular_limit * m_kit_->lowest_angular_limit) {
        continue;
      }
      const kit_body* b = static_cast<const kit_body*>(kit_object_of(r));
      limit(r->getLinearVelocity(), b->max_linear_velocity, [r](const btVector3& v) { r->setLinearVelocity(v); });
      limit(r->getAngularVelocity(), b->max_angular_velocity, [r](const btVector3& v) { r->setAngularVelocity(v); });
    }
  }

  template <class F>
  static void limit(const btVector3& v, float most, F&& set) {
    btScalar length2 = v.length2();
    if (length2 > most * most) set(v * (most / btSqrt(length2)));
  }

  static void update_activation(btRigidBody* r, btScalar step) {
    r->updateDeactivation(step);
    if (!r->wantsSleeping()) {
      if (r->getActivationState() != DISABLE_DEACTIVATION) r->setActivationState(ACTIVE_TAG);
      return;
    }
    if (r->isStaticOrKinematicObject()) {
      r->setActivationState(ISLAND_SLEEPING);
      return;
    }
    if (r->getActivationState() == ACTIVE_TAG) r->setActivationState(WANTS_DEACTIVATION);
    if (r->getActivationState() == ISLAND_SLEEPING) {
      r->setAngularVelocity(btVector3(0, 0, 0));
      r->setLinearVelocity(btVector3(0, 0, 0));
    }
  }

  static constexpr int PROXIES_AHEAD = 8;

  void remember_previous(kit_rigid_body* r);
  void find_border_crossing(kit_rigid_body* r, kit_vector<kit_object_id>* crossings);

  kit_world* m_kit_;
  bool previous_pending_ = false;
  kit_vector<kit_object_id>* crossings_ = nullptr;
};

kit_dynamics_world* kit_dynamics_world_create(kit_world* world) {
  return new kit_dynamics_world(world, world->dispatcher, world->broadphase, kit_contact_solver_bullet(world->solver),
                                world->configuration);
}

void kit_dynamics_world_destroy(kit_dynamics_world* dynamics) { delete dynamics; }
btDiscreteDynamicsWorld* kit_dynamics_bullet(kit_dynamics_world* dynamics) { return dynamics; }
void kit_dynamics_add_non_static(kit_dynamics_world* dynamics, btRigidBody* body) { dynamics->add_non_static(body); }
void kit_dynamics_remove_non_static(kit_dynamics_world* dynamics, btRigidBody* body) {
  dynamics->remove_non_static(body);
}

// Every moving Bullet body is a kit body's. A dynamic body asleep now whose transform was taken
// while it slept has not moved since: Bullet moves only awake bodies, wakes them before it moves
// them and puts a moved dynamic body to sleep only in a later step's islands, before that step's
// moves. Keyframed bodies may fall asleep right after a move, so they are always taken.
void kit_dynamics_world::remember_previous(kit_rigid_body* r) {
  const bool asleep = !r->isActive() && !r->isKinematicObject();
  if (asleep && r->marked(kit_rigid_body::PREVIOUS_ASLEEP)) return;
  r->previous = r->getWorldTransform();
  r->set_mark(kit_rigid_body::PREVIOUS_ASLEEP, asleep);
}

// A body whose box no longer lies wholly inside the broad-phase box, once per crossing. The box is
// the one the broad phase took at the start of the step (one step behind, but free).
void kit_dynamics_world::find_border_crossing(kit_rigid_body* r, kit_vector<kit_object_id>* crossings) {
  if (!r->isActive()) return;
  const kit_world_info& info = m_kit_->info;
  const btVector3& min = r->getBroadphaseHandle()->m_aabbMin;
  const btVector3& max = r->getBroadphaseHandle()->m_aabbMax;
  bool inside = min.x() >= info.broad_phase_min.x && min.y() >= info.broad_phase_min.y &&
                min.z() >= info.broad_phase_min.z && max.x() <= info.broad_phase_max.x &&
                max.y() <= info.broad_phase_max.y && max.z() <= info.broad_phase_max.z;
  if (inside == !r->marked(kit_rigid_body::OUTSIDE_BORDER)) return;
  if (!inside) crossings->push_back(kit_object_of(r)->id);
  r->set_mark(kit_rigid_body::OUTSIDE_BORDER, !inside);
}

void kit_dynamics_world::finish_step() {
  if (previous_pending_) {
    previous_pending_ = false;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      remember_previous(static_cast<kit_rigid_body*>(m_nonStaticRigidBodies[i]));
  }
  if (crossings_) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      find_border_crossing(static_cast<kit_rigid_body*>(m_nonStaticRigidBodies[i]), crossings_);
    crossings_ = nullptr;
  }
}

namespace {

void apply_border_behaviour(kit_world* w, const kit_vector<kit_object_id>& left) {
  for (kit_object_id id : left) {
    kit_body* b = kit_body_lookup(id);
    if (!b || b->world != w) continue;
    if (w->info.border_behaviour == KIT_BORDER_FIX_ENTITY) kit_body_set_motion_type(id, KIT_MOTION_FIXED);
    if (w->info.border_behaviour == KIT_BORDER_REMOVE_ENTITY) kit_world_remove_body(w, id);
  }
}

}  // namespace

bool kit_dynamics_step(kit_dynamics_world* dynamics, float step_length) {
  kit_world* w = dynamics->kit();
  kit_memory_report_safe_point();
  w->stepping = true;
  w->step_length = step_length;
  kit_vector<kit_object_id> left;
  dynamics->start_step(&left);
  dynamics->stepSimulation(step_length, 0, step_length);
  dynamics->finish_step();
  for (kit_object_id id : left) kit_world_notify(w, [&](kit_world_listener* l) { l->entity_left_broad_phase(w, id); });
  kit_regions_after_step(w);
  kit_world_notify(w, [&](kit_world_listener* l) { l->post_simulation(w); });
  w->stepping = false;
  w->islands_valid = false;
  apply_border_behaviour(w, left);
  kit_constraints_after_step(w);
  kit_memory_report_safe_point();
  return true;
}
