// The mass changer: Bullet's sequential impulse solver with per-contact scaling of each body's
// inverse mass and inertia. Bullet applies a row's impulse through each body's own inverse mass,
// so a scaled contact needs rows of its own: after Bullet has built its rows, those of pairs with
// a mass change get their angular parts, effective mass and right-hand sides scaled, and for that
// solve the row functions become ours, which apply the linear part with the row's factor. Steps
// without a mass change keep Bullet's own (vectorised) row functions.

#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

class kit_contact_solver : public btSequentialImpulseConstraintSolver {
 public:
  explicit kit_contact_solver(kit_world* world) : m_world_(world) {}

  // The factors of a row, (1, 1) for rows without a mass change.
  void row_factors(const btSolverConstraint& c, btScalar* fa, btScalar* fb) const {
    if (find(c, m_tmpSolverContactConstraintPool, m_contact_factors_, fa, fb)) return;
    if (find(c, m_tmpSolverContactFrictionConstraintPool, m_friction_factors_, fa, fb)) return;
    if (find(c, m_tmpSolverContactRollingFrictionConstraintPool, m_rolling_factors_, fa, fb)) return;
    *fa = *fb = 1.0f;
  }

 protected:
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override {
    bool changed = m_world_->mass_changed_pairs > 0;
    if (changed) start_cold(manifolds, count);
    // Bullet's own loop, each manifold's new rows checked while its points are in the cache.
    for (int i = 0; i < count; ++i) {
      int first = m_tmpSolverContactConstraintPool.size();
      convertContact(manifolds[i], info);
      bounce_early(first, info);
    }
    if (changed && scale_rows()) install();
  }

  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int count,
                                         const btContactSolverInfo& info) override {
    if (m_installed_) restore();
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, count, info);
  }

 private:
  static bool find(const btSolverConstraint& c, const btConstraintArray& pool, const kit_vector<btScalar>& factors,
                   btScalar* fa, btScalar* fb) {
    size_t n = size_t(pool.size());
    if (n == 0 || factors.size() < 2 * n) return false;
    uintptr_t offset = reinterpret_cast<uintptr_t>(&c) - reinterpret_cast<uintptr_t>(&pool[0]);
    size_t index = offset / sizeof(btSolverConstraint);
    if (index >= n) return false;  // below the pool's start the unsigned offset is huge
    *fa = factors[2 * index];
    *fb = factors[2 * index + 1];
    return true;
  }

  // A point found a little before the bodies touch would bounce them by its restitution less the
  // gap per step: Bullet's row asks for a separating speed of (bounce - closing - gap / step).
  // That loses most of a bounce across the collision tolerance, so a bouncing row that closes
  // within this step drops the gap term: the bounce keeps its full speed, up to one tolerance
  // early. The closing speed is read back from the row: without a bounce its right-hand side is
  // (closing - gap / step) times the effective mass, with one (closing (1 + e) - gap / step).
  void bounce_early(int first, const btContactSolverInfo& info) {
    btScalar step = info.m_timeStep;
    for (int i = first; i < m_tmpSolverContactConstraintPool.size(); ++i) {
      btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
      const auto* pt = static_cast<const btManifoldPoint*>(c.m_originalContactPoint);
      btScalar gap = pt->m_distance1, e = pt->m_combinedRestitution;
      if (gap <= 0.0f || e <= 0.0f || c.m_jacDiagABInv <= 0.0f) continue;
      btScalar closing = (c.m_rhs / c.m_jacDiagABInv + gap / step) / (1.0f + e);
      if (closing > info.m_restitutionVelocityThreshold && closing * step >= gap) {
        c.m_rhs += gap / step * c.m_jacDiagABInv;
      }
    }
  }

  // Bullet starts each row from last step's impulse, applied through unscaled masses before we see
  // the row: changed pairs start from zero instead.
  void start_cold(btPersistentManifold** manifolds, int count) {
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < manifolds[i]->getNumContacts(); ++j) {
        btManifoldPoint& pt = manifolds[i]->getContactPoint(j);
        const kit_pair_state* pair = kit_contact_pair_of(pt);
        if (!pair || !pair->change_mass) continue;
        pt.m_appliedImpulse = 0.0f;
        pt.m_appliedImpulseLateral1 = 0.0f;
        pt.m_appliedImpulseLateral2 = 0.0f;
      }
    }
  }

  bool scale_rows() {
    size_t contacts = size_t(m_tmpSolverContactConstraintPool.size());
    m_contact_factors_.assign(2 * contacts, 1.0f);
    bool any = false;
    for (size_t i = 0; i < contacts; ++i) {
      btSolverConstraint& c = m_tmpSolverContactConstraintPool[int(i)];
      const auto& pt = *static_cast<const btManifoldPoint*>(c.m_originalContactPoint);
      const kit_pair_state* pair = kit_contact_pair_of(pt);
      if (!pair || !pair->change_mass) continue;
      bool same_order = kit_contact_first_body(pt) == pair->body[0];
      m_contact_factors_[2 * i] = pair->inverse_mass_factor[same_order ? 0 : 1];
      m_contact_factors_[2 * i + 1] = pair->inverse_mass_factor[same_order ? 1 : 0];
      scale_row(c, m_contact_factors_[2 * i], m_contact_factors_[2 * i + 1]);
      any = true;
    }
    if (!any) return false;
    follow_contacts(m_tmpSolverContactFrictionConstraintPool, &m_friction_factors_);
    follow_contacts(m_tmpSolverContactRollingFrictionConstraintPool, &m_rolling_factors_);
    return true;
  }

  // Friction rows name their contact row in m_frictionIndex and take its factors.
  void follow_contacts(btConstraintArray& pool, kit_vector<btScalar>* factors) {
    size_t rows = size_t(pool.size());
    factors->assign(2 * rows, 1.0f);
    for (size_t i = 0; i < rows; ++i) {
      btSolverConstraint& c = pool[int(i)];
      size_t contact = size_t(c.m_frictionIndex);
      if (contact >= m_contact_factors_.size() / 2) continue;
      btScalar fa = m_contact_factors_[2 * contact], fb = m_contact_factors_[2 * contact + 1];
      if (fa == 1.0f && fb == 1.0f) continue;
      (*factors)[2 * i] = fa;
      (*factors)[2 * i + 1] = fb;
      scale_row(c, fa, fb);
    }
  }

  // The row's effective mass is 1 / (fa dA + fb dB + the rest), dA and dB each body's share; the
  // right-hand sides were made with the old effective mass and scale with it.
  void scale_row(btSolverConstraint& c, btScalar fa, btScalar fb) {
    if (c.m_jacDiagABInv == 0.0f) return;
    const btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
    const btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
    btScalar da = c.m_contactNormal1.dot(c.m_contactNormal1 * a.internalGetInvMass()) +
                  c.m_relpos1CrossNormal.dot(c.m_angularComponentA);
    btScalar db = c.m_contactNormal2.dot(c.m_contactNormal2 * b.internalGetInvMass()) +
                  c.m_relpos2CrossNormal.dot(c.m_angularComponentB);
    btScalar rest = 1.0f / c.m_jacDiagABInv - da - db;
    btScalar total = fa * da + fb * db + rest;
    btScalar scale = total > SIMD_EPSILON ? (1.0f / total) / c.m_jacDiagABInv : 0.0f;
    c.m_jacDiagABInv *= scale;
    c.m_rhs *= scale;
    c.m_rhsPenetration *= scale;
    c.m_cfm *= scale;
    c.m_angularComponentA *= fa;
    c.m_angularComponentB *= fb;
  }

  void install();
  void restore() {
    m_resolveSingleConstraintRowGeneric = m_saved_[0];
    m_resolveSingleConstraintRowLowerLimit = m_saved_[1];
    m_resolveSplitPenetrationImpulse = m_saved_[2];
    m_installed_ = false;
  }

  kit_world* m_world_;
  kit_vector<btScalar> m_contact_factors_, m_friction_factors_, m_rolling_factors_;
  bool m_installed_ = false;
  btSingleConstraintRowSolver m_saved_[3] = {};
};

namespace {

// The solver whose scaled rows are being solved (Bullet's row functions get no context).
thread_local const kit_contact_solver* current_solver = nullptr;

// One row, Bullet's sequential impulse with the row's factors on the linear parts: the impulse
// change is (rhs - cfm applied - J dv effective mass), clamped to the row's limits. The push form
// works on the split impulse's push velocities, which move penetrating bodies apart.
template <bool push>
btScalar solve_row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, bool upper) {
  btScalar fa, fb;
  current_solver->row_factors(c, &fa, &fb);
  btSimdScalar& applied = push ? c.m_appliedPushImpulse : c.m_appliedImpulse;
  const btVector3& linear_a = push ? a.internalGetPushVelocity() : a.internalGetDeltaLinearVelocity();
  const btVector3& angular_a = push ? a.internalGetTurnVelocity() : a.internalGetDeltaAngularVelocity();
  const btVector3& linear_b = push ? b.internalGetPushVelocity() : b.internalGetDeltaLinearVelocity();
  const btVector3& angular_b = push ? b.internalGetTurnVelocity() : b.internalGetDeltaAngularVelocity();
  btScalar delta = (push ? c.m_rhsPenetration : c.m_rhs) - btScalar(applied) * c.m_cfm;
  delta -= (c.m_contactNormal1.dot(linear_a) + c.m_relpos1CrossNormal.dot(angular_a)) * c.m_jacDiagABInv;
  delta -= (c.m_contactNormal2.dot(linear_b) + c.m_relpos2CrossNormal.dot(angular_b)) * c.m_jacDiagABInv;
  btScalar sum = btScalar(applied) + delta;
  btScalar limited = sum < c.m_lowerLimit ? c.m_lowerLimit : upper && sum > c.m_upperLimit ? c.m_upperLimit : sum;
  delta -= sum - limited;
  applied = limited;
  btVector3 push_a = c.m_contactNormal1 * a.internalGetInvMass() * fa;
  btVector3 push_b = c.m_contactNormal2 * b.internalGetInvMass() * fb;
  if (push) {
    a.internalApplyPushImpulse(push_a, c.m_angularComponentA, delta);
    b.internalApplyPushImpulse(push_b, c.m_angularComponentB, delta);
  } else {
    a.internalApplyImpulse(push_a, c.m_angularComponentA, delta);
    b.internalApplyImpulse(push_b, c.m_angularComponentB, delta);
  }
  return c.m_jacDiagABInv != 0.0f ? delta / c.m_jacDiagABInv : 0.0f;
}

btScalar row_generic(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return solve_row<false>(a, b, c, true);
}

btScalar row_lower_limit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return solve_row<false>(a, b, c, false);
}

btScalar row_split(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  return c.m_rhsPenetration == 0.0f ? 0.0f : solve_row<true>(a, b, c, false);
}

}  // namespace

void kit_contact_solver::install() {
  m_saved_[0] = m_resolveSingleConstraintRowGeneric;
  m_saved_[1] = m_resolveSingleConstraintRowLowerLimit;
  m_saved_[2] = m_resolveSplitPenetrationImpulse;
  m_resolveSingleConstraintRowGeneric = row_generic;
  m_resolveSingleConstraintRowLowerLimit = row_lower_limit;
  m_resolveSplitPenetrationImpulse = row_split;
  current_solver = this;
  m_installed_ = true;
}

kit_contact_solver* kit_contact_solver_create(kit_world* world) { return new kit_contact_solver(world); }
void kit_contact_solver_destroy(kit_contact_solver* solver) { delete solver; }
btConstraintSolver* kit_contact_solver_bullet(kit_contact_solver* solver) { return solver; }
