// The surface-constraint solver of the character proxy. Each plane asks that the proxy's velocity
// relative to the plane's own does not point into it (v . n >= u . n, plus the recovery speed while
// the proxy is inside). The velocity closest to the wanted one under the planes it touches is
// found by a small active-set search (at most three planes hold at once; where more would, the
// lowest priority gives way). Time then runs forward to the next event: a plane at a gap is
// reached, or a plane the proxy was inside lets go of it. Static friction holds the proxy still
// against a plane where its tangential push is small against its push into the plane.

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_character_types.h"

namespace {

constexpr float GAP_EPSILON = 1e-5f;
constexpr float VIOLATION_EPSILON = 1e-5f;
constexpr float TIME_EPSILON = 1e-7f;
// Planes whose Gram determinant is below this count as dependent: two planes within about 1.8
// degrees of parallel or opposed. Solved apart, such planes ask huge opposite multipliers (a proxy
// caught between a car's floor and roof was flung at 240 m/s).
constexpr float SINGULAR = 1e-3f;

struct plane {
  btVector3 n;
  btVector3 u;
  float gap = 0.0f;
  int priority = 0;
  float bias = 0.0f;  // the bound v . n >= bias while active
  bool active = false;
  bool excluded = false;
};

struct active_set {
  int index[3] = {};
  int size = 0;
  bool has(int i) const {
    return (size > 0 && index[0] == i) || (size > 1 && index[1] == i) || (size > 2 && index[2] == i);
  }
  void remove_at(int k) {
    for (int j = k; j + 1 < size; ++j) index[j] = index[j + 1];
    --size;
  }
};

float det3(const float m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Solves sum_j lambda_j (n_j . n_k) = rhs_k over the set; false when the planes are dependent.
bool solve_gram(const plane* p, const active_set& s, const float* rhs, float* lambda) {
  float g[3][3];
  for (int a = 0; a < s.size; ++a) {
    for (int b = 0; b < s.size; ++b) g[a][b] = p[s.index[a]].n.dot(p[s.index[b]].n);
  }
  if (s.size == 1) {
    lambda[0] = rhs[0];
    return true;
  }
  if (s.size == 2) {
    float det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
    if (det < SINGULAR) return false;
    lambda[0] = (rhs[0] * g[1][1] - g[0][1] * rhs[1]) / det;
    lambda[1] = (g[0][0] * rhs[1] - g[1][0] * rhs[0]) / det;
    return true;
  }
  float det = det3(g);
  if (det < SINGULAR) return false;
  for (int c = 0; c < 3; ++c) {
    float m[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) m[r][k] = k == c ? rhs[r] : g[r][k];
    }
    lambda[c] = det3(m) / det;
  }
  return true;
}

// The lower priority of two planes gives way; on a tie the one that asks less of the wanted velocity.
int weaker(const plane* p, const btVector3& want, int a, int b) {
  if (p[a].priority != p[b].priority) return p[a].priority < p[b].priority ? a : b;
  float need_a = p[a].bias - want.dot(p[a].n), need_b = p[b].bias - want.dot(p[b].n);
  return need_a < need_b ? a : b;
}

// The velocity closest to `want` that the active planes allow; `held` gets the planes that hold it.
btVector3 project(plane* p, int count, const btVector3& want, active_set* held) {
  active_set s;
  btVector3 v = want;
  for (int pass = 0; pass < 4 * count + 8; ++pass) {
    int worst = -1;
    float worst_violation = -VIOLATION_EPSILON;
    for (int i = 0; i < count; ++i) {
      if (!p[i].active || p[i].excluded || s.has(i)) continue;
      float violation = v.dot(p[i].n) - p[i].bias;
      if (violation < worst_violation) {
        worst_violation = violation;
        worst = i;
      }
    }
    if (worst < 0) break;
    if (s.size == 3) {
      // Four planes cannot hold at once: the weakest of them gives way for good.
      int out = worst;
      for (int k = 0; k < 3; ++k) out = weaker(p, want, out, s.index[k]);
      p[out].excluded = true;
      if (out == worst) continue;
      for (int k = 0; k < 3; ++k) {
        if (s.index[k] == out) s.remove_at(k);
      }
    }
    s.index[s.size++] = worst;
    for (;;) {
      float rhs[3], lambda[3];
      for (int k = 0; k < s.size; ++k) rhs[k] = p[s.index[k]].bias - want.dot(p[s.index[k]].n);
      if (!solve_gram(p, s, rhs, lambda)) {
        // Dependent planes (parallel or opposed): the weaker of the newest and another gives way.
        int out = s.index[s.size - 1];
        for (int k = 0; k + 1 < s.size; ++k) out = weaker(p, want, out, s.index[k]);
        p[out].excluded = true;
        for (int k = 0; k < s.size; ++k) {
          if (s.index[k] == out) {
            s.remove_at(k);
            break;
          }
        }
        if (s.size == 0) {
          v = want;
          break;
        }
        continue;
      }
      // A plane that would pull the proxy towards itself does not hold it.
      int pulling = -1;
      for (int k = 0; k < s.size; ++k) {
        if (lambda[k] < 0.0f && (pulling < 0 || lambda[k] < lambda[pulling])) pulling = k;
      }
      if (pulling >= 0 && s.size > 1) {
        s.remove_at(pulling);
        continue;
      }
      v = want;
      for (int k = 0; k < s.size; ++k) v += lambda[k] * p[s.index[k]].n;
      break;
    }
  }
  *held = s;
  return v;
}

// Static friction: a plane pushed into hard enough against its tangential push keeps the proxy at
// the plane's velocity. Returns the plane that sticks, or -1.
int sticking_plane(const plane* p, const kit_surface_constraint* c, const active_set& held, const btVector3& want,
                   const btVector3& up) {
  int best = -1;
  for (int k = 0; k < held.size; ++k) {
    int i = held.index[k];
    btVector3 r = want - p[i].u;
    float into = -r.dot(p[i].n);
    if (into <= 0.0f) continue;
    btVector3 tangent = r + into * p[i].n;
    float mu = c[i].static_friction +
               (tangent.dot(up) > 0.0f ? c[i].extra_up_static_friction : c[i].extra_down_static_friction);
    if (mu <= 0.0f || tangent.length() > mu * into) continue;
    if (best < 0 || p[i].priority > p[best].priority) best = i;
  }
  return best;
}

btVector3 solve_velocity(plane* p, const kit_surface_constraint* c, int count, const btVector3& want,
                         const btVector3& up, uint8_t* touched) {
  for (int i = 0; i < count; ++i) p[i].excluded = false;
  active_set held;
  btVector3 v = project(p, count, want, &held);
  int stick = sticking_plane(p, c, held, want, up);
  if (stick >= 0) {
    for (int i = 0; i < count; ++i) p[i].excluded = false;
    v = project(p, count, p[stick].u, &held);
  } else if (held.size == 1) {
    // Sliding along one plane: dynamic friction scales the velocity along it.
    int i = held.index[0];
    float keep = c[i].dynamic_friction;
    if (keep != 1.0f && keep >= 0.0f) {
      btVector3 r = v - p[i].u;
      float normal = r.dot(p[i].n);
      v = p[i].u + normal * p[i].n + (r - normal * p[i].n) * keep;
    }
  }
  for (int k = 0; k < held.size; ++k) touched[held.index[k]] = 1;
  return v;
}

}  // namespace

void kit_solver_solve(const kit_solver_input& in, kit_solver_output* out) {
  *out = kit_solver_output{};
  int count = in.count < KIT_SOLVER_CAPACITY ? in.count : KIT_SOLVER_CAPACITY;
  if (count < 0 || !in.constraints) count = 0;
  plane p[KIT_SOLVER_CAPACITY];
  for (int i = 0; i < count; ++i) {
    const kit_surface_constraint& c = in.constraints[i];
    p[i].n = bt_vec(c.normal);
    float length = p[i].n.length();
    p[i].n = length > 1e-6f ? p[i].n / length : btVector3(0, 0, 0);
    p[i].u = bt_vec(c.velocity);
    float speed = p[i].u.length();
    if (speed > in.max_surface_velocity && speed > 0.0f) p[i].u *= in.max_surface_velocity / speed;
    p[i].gap = c.distance;
    p[i].priority = c.priority;
  }
  btVector3 want = bt_vec(in.velocity), up = bt_vec(in.up);
  btVector3 displacement(0, 0, 0), v = want;
  float remaining = in.delta_time > 0.0f ? in.delta_time : 0.0f;
  for (int event = 0; event < 4 * count + 8 && remaining > TIME_EPSILON; ++event) {
    for (int i = 0; i < count; ++i) {
      p[i].active = p[i].gap <= GAP_EPSILON && p[i].n.length2() > 0.0f;
      bool inside = p[i].gap < -GAP_EPSILON;
      p[i].bias = p[i].u.dot(p[i].n) + (inside ? in.recovery_speed : 0.0f);
    }
    v = solve_velocity(p, in.constraints, count, want, up, out->touched);
    // Run to the next event.
    float step = remaining;
    for (int i = 0; i < count; ++i) {
      float closing = (v - p[i].u).dot(p[i].n);
      if (!p[i].active && closing < 0.0f) {
        float t = p[i].gap / -closing;
        if (t < step) step = t;
      } else if (p[i].active && p[i].gap < -GAP_EPSILON && closing > 0.0f) {
        float t = -p[i].gap / closing;
        if (t < step) step = t;
      }
    }
    if (step < 0.0f) step = 0.0f;
    displacement += v * step;
    for (int i = 0; i < count; ++i) p[i].gap += (v - p[i].u).dot(p[i].n) * step;
    remaining -= step;
  }
  out->displacement = kit_from_bt(displacement);
  out->velocity = kit_from_bt(v);
  out->delta_time = (in.delta_time > 0.0f ? in.delta_time : 0.0f) - (remaining > TIME_EPSILON ? remaining : 0.0f);
}
