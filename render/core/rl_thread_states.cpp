/*
 * Creates the per-thread state objects, counts the shader-library ones and hands out one shared
 * default of each class. The defaults are made without a lock: threads may race to build one, but
 * a single pointer is published and all callers get it.
 */
#include "render/core/rl_thread_states.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int32_t> g_shader_states_live{0};
std::atomic<int32_t> g_shader_states_peak{0};

// The shared default of a state class, made on first use by whichever thread gets there first.
template <typename T>
T* shared_state(std::atomic<T*>& shared) {
  // Acquire pairs with the release half of the exchange below, so a thread that sees the pointer
  // also sees the finished object.
  T* state = shared.load(std::memory_order_acquire);
  if (state != nullptr) return state;
  T* made = T::create();
  if (made == nullptr) return nullptr;
  // A failed exchange loads the winner's pointer into state, which is returned once the losing
  // copy is released.
  if (shared.compare_exchange_strong(state, made, std::memory_order_acq_rel)) return made;
  made->release();
  return state;
}

std::atomic<rl_shader_library_state*> g_shared_shader_state{nullptr};
std::atomic<rl_primitive_renderer_state*> g_shared_primitive_state{nullptr};

}  // namespace

rl_shader_library_state* rl_shader_library_state::create() {
  rl_shader_library_state* state = new (std::nothrow) rl_shader_library_state();
  if (state == nullptr) return nullptr;
  int32_t live = g_shader_states_live.fetch_add(1) + 1;
  int32_t peak = g_shader_states_peak.load();
  // A failed exchange reloads peak, so the loop stops once another thread has stored a maximum at
  // least as high.
  while (live > peak && !g_shader_states_peak.compare_exchange_weak(peak, live)) {
  }
  return state;
}

rl_shader_library_state::~rl_shader_library_state() { g_shader_states_live.fetch_sub(1); }

void rl_shader_library_state::release() { delete this; }

int32_t rl_shader_library_state_live_count() { return g_shader_states_live.load(); }
int32_t rl_shader_library_state_peak_count() { return g_shader_states_peak.load(); }

rl_shader_library_state* rl_shader_library_state_shared() { return shared_state(g_shared_shader_state); }

rl_primitive_renderer_state* rl_primitive_renderer_state::create() {
  return new (std::nothrow) rl_primitive_renderer_state();
}

void rl_primitive_renderer_state::release() { delete this; }

rl_primitive_renderer_state* rl_primitive_renderer_state_shared() { return shared_state(g_shared_primitive_state); }
