#pragma once
// The renderer's per-frame overflow record: every fixed per-frame table raises one bit of the
// overflow word when it runs full; the scene renderer clears the word at the start of a frame,
// and the run's word keeps every bit any frame raised (the game prints it at exit).

#include <cstdint>

#include "render/core/rl_base_object.h"

constexpr uint32_t RL_OVERFLOW_INSTANCE_STREAM = 0x02;
constexpr uint32_t RL_OVERFLOW_BATCH_INSTANCES = 0x04;
constexpr uint32_t RL_OVERFLOW_BATCH_ITEMS = 0x08;
constexpr uint32_t RL_OVERFLOW_PROJECTORS = 0x10;
constexpr uint32_t RL_OVERFLOW_BATCH_PARTS = 0x20;
constexpr uint32_t RL_OVERFLOW_DEFORMATION_WEIGHTS = 0x100;
constexpr uint32_t RL_OVERFLOW_BATCH_EXTRAS = 0x200;
constexpr uint32_t RL_OVERFLOW_BATCH_RESERVATIONS = 0x400;
constexpr uint32_t RL_OVERFLOW_RENDER_GROUP_NODES = 0x800;
constexpr uint32_t RL_OVERFLOW_VISIBILITY_LIST = 0x1000;

class rl_renderer_metrics final : public rl_base_object {
 public:
  // Null when out of memory (the heap gives 16-byte alignment). Live and peak counts are kept.
  static rl_renderer_metrics* create();
  void release() override;

  // Start of a frame: the last frame's bits go into the run's word and the frame's word clears.
  void frame_begin() {
    run_overflow |= overflow;
    overflow = 0;
    primitives = 0;
    draw_calls = 0;
  }
  // One draw of the frame and the primitives it drew.
  void count_draw(uint64_t primitive_count) {
    primitives += primitive_count;
    ++draw_calls;
  }
  // Every bit raised in the run so far, the running frame's included.
  uint32_t run_overflow_word() const { return run_overflow | overflow; }

  uint32_t overflow = 0;
  uint32_t run_overflow = 0;
  // Object pools that ran empty (the class registry's counted takes).
  uint32_t exhausted_pools = 0;
  // The frame's statistics of the draws that count themselves (compiled groups, elements).
  uint64_t primitives = 0;
  uint32_t draw_calls = 0;

 private:
  rl_renderer_metrics() = default;
  ~rl_renderer_metrics() override;
};

int32_t rl_renderer_metrics_live_count();
int32_t rl_renderer_metrics_peak_count();
