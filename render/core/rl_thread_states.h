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

// The primitive renderer's per-thread batch (render/core/primitive_renderer.h): empty (kind -1) or
// open with a kind, a stride and a state word; in immediate mode its vertices live in the
// immediate buffer, in deferred mode in the shared vertex ring.
constexpr int32_t RL_PRIM_IMMEDIATE = 0;
constexpr int32_t RL_PRIM_DEFERRED = 1;

class rl_primitive_renderer_state final : public rl_base_object {
 public:
  static rl_primitive_renderer_state* create();
  void release() override;

  bool frame_open = false;  // a deferred frame was begun and not yet ended
  int32_t mode = RL_PRIM_IMMEDIATE;
  int32_t vertices = 0;  // join vertices included
  int32_t reserves = 0;
  int32_t first_offset = -1;
  int32_t next_offset = 0;
  int32_t kind = -1;
  int32_t stride = 0;
  uint32_t state_word = 0;
  uint8_t* join_source = nullptr;  // a pending copy that completes a strip join
  uint8_t* join_target = nullptr;

 private:
  rl_primitive_renderer_state() = default;
};

rl_primitive_renderer_state* rl_primitive_renderer_state_shared();
