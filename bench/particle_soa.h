#pragma once
// The particle benchmarks' anchor: a plain struct-of-arrays loop applying gravity, wind, a magnet,
// drag and integration to a set of particles, the arithmetic floor of the engine's simulated
// particles. With a cone spread the wind blows, for each particle and step, along a direction drawn
// within that cone about its axis (two draws of a Mersenne twister, the roll's sine and cosine, a
// turn into the cone's frame), as the engine's wind filter does with a spread.

#include <cmath>
#include <random>
#include <vector>

struct particle_soa {
  std::vector<float> px, py, pz, vx, vy, vz, w;

  explicit particle_soa(int n) : px(n), py(n), pz(n), vx(n), vy(n), vz(n), w(n, 1.0f) {
    for (int k = 0; k < n; ++k) {
      px[k] = float(k % 30) * 0.1f;
      py[k] = float(k % 7) * 0.2f;
      pz[k] = float(k % 11) * 0.3f;
      vy[k] = 2.0f;
    }
  }

  std::mt19937 generator{5489u};
  float cone_spread = 0.0f;  // 0: the wind blows along +z only

  float unit() { return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f); }

  void step(float h) {
    const float drag = 0.1f, gravity = 9.8f, wind = 1.5f, strength = 2.0f, radius2 = 1.0f;
    const int n = static_cast<int>(px.size());
    for (int k = 0; k < n; ++k) {
      vy[k] -= gravity * h * w[k];
      if (cone_spread > 0.0f) {
        // The cone's axis is +z, so its frame is the identity's columns x, y, z.
        const float c = (1.0f - cone_spread) + unit() * cone_spread;
        const float roll = 6.2831853f * unit();
        const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
        const float push = wind * h * w[k];
        vx[k] += s * std::cos(roll) * push;
        vy[k] += s * std::sin(roll) * push;
        vz[k] += c * push;
      } else {
        vz[k] += wind * h * w[k];
      }
      const float ex = -px[k] + vx[k] * h, ey = -py[k] + vy[k] * h, ez = 4.0f - pz[k] + vz[k] * h;
      const float m = ex * ex + ey * ey + ez * ez;
      if (m > radius2) {
        const float s = strength * h / m;
        vx[k] += ex * s;
        vy[k] += ey * s;
        vz[k] += ez * s;
      } else if (m > 0.0f) {
        const float s = 1.0f / (m + 1.0f);
        vx[k] *= s;
        vy[k] *= s;
        vz[k] *= s;
      }
      px[k] += vx[k] * h;
      py[k] += vy[k] * h;
      pz[k] += vz[k] * h;
      vx[k] -= vx[k] * drag * h;
      vy[k] -= vy[k] * drag * h;
      vz[k] -= vz[k] * drag * h;
    }
  }
};
