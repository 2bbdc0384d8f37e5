#pragma once
// The two per-thread states a renderer context holds besides its device and state manager: the
// shader-library state (without which a thread binds no shader) and the primitive renderer's batch
// state. Each has one shared default that main contexts use; private contexts own their own.

#include <cstdint>

#include "render/core/rl_base_object.h"

class rl_shader_library_state final : public rl_base_object {
 public:
  // Null when out of memory. Creation counts the live states and keeps their maximum.
  static rl_shader_library_state* create();
  void release() override;

  int32_t base_word = -1;
  int32_t reserved[2] = {-1, -1};

 private:
  rl_shader_library_state() = default;
  ~rl_shader_library_state() override;
};

int32_t rl_shader_library_state_live_count();
int32_t rl_shader_library_state_peak_count();
// The shared default, made on first use (null when out of memory).
rl_shader_library_state* rl_shader_library_state_shared();

// MINIMAL: the primitive renderer is not built; its per-thread state only records whether the
// thread draws at once or into the deferred batch.
class rl_primitive_renderer_state final : public rl_base_object {
 public:
  static rl_primitive_renderer_state* create();
  void release() override;

  bool deferred = false;

 private:
  rl_primitive_renderer_state() = default;
};

rl_primitive_renderer_state* rl_primitive_renderer_state_shared();
