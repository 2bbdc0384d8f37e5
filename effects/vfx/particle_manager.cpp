/*
 * Keeps particle and tail records in static arrays and hands them out as pointers from free
 * stacks, whose counts also give the live totals and the load. Takes return null until an init has
 * threaded the pools. New limits rethread them at once only while nothing is taken. The effect
 * start-up adds the world wind, whose instance comes from the filter pool and not from these
 * three.
 */
#include "effects/vfx/particle_manager.h"

#include <algorithm>

#include "base/message.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/vfx_class_registry.h"

namespace {

// One pool: the records and a stack of the free ones.
template <class T, int32_t N>
struct particle_pool {
  alignas(128) T records[N];
  T* free[N] = {};
  int32_t free_count = 0;
  int32_t size = 0;

  // Pushes from the last record down so that takes go up through the array: with a count of 3,
  // records 2, 1 and 0 go on and the first take returns record 0. The clamp matters for the
  // default limits, which arrive here unclamped.
  void thread(int32_t count) {
    size = std::clamp(count, 0, N);
    free_count = 0;
    for (int32_t i = size - 1; i >= 0; --i) {
      records[i] = T{};
      free[free_count++] = &records[i];
    }
  }
  T* take() { return free_count > 0 ? free[--free_count] : nullptr; }
  // The reset wipes the links, tail and children too, so the caller must unlink the particle and
  // release what it holds first. It also lets take return a record as it stands, already at its
  // defaults.
  void give(T* record) {
    if (!record || record < records || record >= records + size || free_count >= size) return;
    *record = T{};
    free[free_count++] = record;
  }
};

struct manager {
  bool initialised = false;
  particle_system_limits limits{PARTICLE_SYSTEM_LIMITS.particles, VFX_SIMULATED_DEFAULT,
                                PARTICLE_SYSTEM_LIMITS.emitters};
  particle_pool<vfx_simulated_particle, VFX_SIMULATED_CAPACITY> simulated;
  particle_pool<vfx_particle, VFX_PARAMETRIC_CAPACITY> parametric;
  particle_pool<vfx_tail_point, VFX_TAIL_CAPACITY> tails;
  vfx_filter_instance* wind = nullptr;
};

manager& the_manager() {
  static manager m;
  return m;
}

vfx_camera_record g_camera;

}  // namespace

vfx_camera_record& vfx_camera() { return g_camera; }

void vfx_manager_set_limits(const particle_system_limits& limits) {
  manager& m = the_manager();
  m.limits = {std::clamp(limits.particles, 0, VFX_PARAMETRIC_CAPACITY),
              std::clamp(limits.systems, 0, VFX_SIMULATED_CAPACITY), std::clamp(limits.emitters, 0, VFX_TAIL_CAPACITY)};
  // Pools that hold no particle yet take the new counts at once.
  const bool idle = m.simulated.free_count == m.simulated.size && m.parametric.free_count == m.parametric.size &&
                    m.tails.free_count == m.tails.size;
  // One record taken from any pool holds back all three, since threading would reset records still
  // linked elsewhere. Pools never threaded also look idle, with 0 free of 0, hence the separate
  // flag.
  if (m.initialised && idle) {
    m.simulated.thread(m.limits.systems);
    m.parametric.thread(m.limits.particles);
    m.tails.thread(m.limits.emitters);
  }
}

particle_system_limits vfx_manager_limits() { return the_manager().limits; }

bool vfx_manager_init() {
  manager& m = the_manager();
  if (m.initialised) return true;
  m.simulated.thread(m.limits.systems);
  m.parametric.thread(m.limits.particles);
  m.tails.thread(m.limits.emitters);
  m.initialised = true;
  return true;
}

// With a size of zero, takes return null and gives of old pointers fall outside the range and are
// ignored. The limits, the world wind and the live peak are kept.
void vfx_manager_clear() {
  manager& m = the_manager();
  m.simulated.thread(0);
  m.parametric.thread(0);
  m.tails.thread(0);
  m.initialised = false;
}

bool vfx_manager_initialised() { return the_manager().initialised; }

bool vfx_system_init() {
  manager& m = the_manager();
  if (!vfx_manager_init()) return false;
  if (m.wind) return true;
  const vfx_class_desc* wind = vfx_class_find(VFX_FILTER_WIND_ID);
  vfx_particle_system_filter* filter = wind && wind->create_filter ? wind->create_filter() : nullptr;
  m.wind = vfx_filter_instance_new(filter);
  // A missing class, a creator returning null and an empty instance pool all end here. The
  // particle pools stay threaded, so a later call retries just the wind.
  if (!m.wind) {
    if (filter) filter->release();
    return msg_set("particle engine: no room for the world wind"), false;
  }
  m.wind->parameter1 = 1.0f;
  // No spread means the world wind starts out drawing no random numbers.
  m.wind->parameter2 = 0.0f;
  return true;
}

namespace {
int32_t g_live_peak = 0;  // the most particles of both kinds live at once

template <typename T>
T* note_live(T* taken) {
  // Counted after the record has left its stack, so the new particle is included; a refused take
  // leaves the peak alone.
  if (taken) g_live_peak = std::max(g_live_peak, vfx_particles_live());
  return taken;
}
}  // namespace

vfx_simulated_particle* vfx_simulated_take() { return note_live(the_manager().simulated.take()); }
void vfx_simulated_give(vfx_simulated_particle* particle) { the_manager().simulated.give(particle); }
vfx_particle* vfx_parametric_take() { return note_live(the_manager().parametric.take()); }
void vfx_parametric_give(vfx_particle* particle) { the_manager().parametric.give(particle); }
vfx_tail_point* vfx_tail_take() { return the_manager().tails.take(); }
void vfx_tail_give(vfx_tail_point* point) { the_manager().tails.give(point); }

int32_t vfx_simulated_free() { return the_manager().simulated.free_count; }
int32_t vfx_simulated_size() { return the_manager().simulated.size; }
int32_t vfx_parametric_free() { return the_manager().parametric.free_count; }
int32_t vfx_parametric_size() { return the_manager().parametric.size; }
int32_t vfx_particles_live() {
  return vfx_simulated_size() - vfx_simulated_free() + vfx_parametric_size() - vfx_parametric_free();
}
int32_t vfx_particles_live_peak() { return g_live_peak; }
int32_t vfx_tail_free() { return the_manager().tails.free_count; }
int32_t vfx_tail_size() { return the_manager().tails.size; }

vfx_filter_instance* vfx_world_wind() { return the_manager().wind; }

float vfx_parametric_load() {
  const int32_t size = vfx_parametric_size();
  return size > 0 ? float(size - vfx_parametric_free()) / float(size) : 0.0f;
}
