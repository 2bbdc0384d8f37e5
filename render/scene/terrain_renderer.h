#pragma once
// `rl_terrain_renderer`: draws the world's terrain. The culling fills three input lists with the
// visible terrain pieces (height-mesh pieces, low-detail pieces, landmarks); once a frame
// `classify` sorts the height-mesh pieces nearest first into three distance bands (near within
// 140 m, middle within 250 m, far beyond) and writes each piece's level-of-detail selector, and it
// collects the low-detail pieces to draw. The scene renderer's terrain steps then draw the bands
// and lists in the depth pre-pass, the opaque pass, the extra pass of devices without the Direct3D
// 10 features and the far-landmark pass in the reserved far depth slice. One terrain renderer
// exists; the render world's start-up makes and initialises it and installs its steps.

#include <cstdint>

#include "base/vector.h"
#include "render/core/rl_base_object.h"

class rl_camera;
class rl_scene_entity;
class rl_scene_renderer;

constexpr int32_t RL_TERRAIN_HEIGHT_INPUT_CAPACITY = 1024, RL_TERRAIN_LOW_DETAIL_CAPACITY = 100,
                  RL_TERRAIN_LANDMARK_CAPACITY = 100, RL_TERRAIN_BAND_CAPACITY = 1024;
constexpr float RL_TERRAIN_FAR_BAND_SQUARED = 62500.0f;  // 250 m
constexpr float RL_TERRAIN_LANDMARK_DEPTH_MIN = 0.9921875f;
constexpr float RL_TERRAIN_LANDMARK_NEAR_OFFSET = 20.0f;
constexpr float RL_TERRAIN_LANDMARK_FAR = 8192.0f;

// The near band's radius (a program-wide renderer setting).
extern float rl_terrain_near_radius;
// Set by the render world's start-up; the low-detail list is not drawn before.
extern uint8_t rl_render_world_ready;

struct rl_terrain_list {
  rl_scene_entity** entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  // False when full (the entry is dropped).
  bool add(rl_scene_entity* entity);
};

template <int32_t N>
struct rl_terrain_band {
  rl_scene_entity* entries[N] = {};
  int32_t count = 0;
  rl_terrain_list list() { return {entries, N, count}; }
};

// What the last far-landmark pass drew with (read by the frame checks).
struct rl_terrain_far_pass {
  float near_distance = 0.0f, far_distance = 0.0f;
  float depth_min = 0.0f, depth_max = 1.0f;
  int32_t drawn = 0;
};

class alignas(16) rl_terrain_renderer final : public rl_base_object {
 public:
  ~rl_terrain_renderer() override;
  void release() override;

  // Allocates the input lists and marks the renderer ready; false with a reason without memory.
  bool init();
  // Empties the three input lists.
  void begin_frame();
  // Distance bands and selectors from the camera position; the low-detail draw list.
  void classify(const vector3& camera_position);
  // Shader (1, 0); unless kind 2 the three bands; then the low-detail draw list when the render
  // world is ready, the kind is not 1 and the pass is not depth-only.
  void draw(uint32_t mask, int32_t pass_kind, bool flag);
  void draw_near(uint32_t mask, bool flag);
  // The three bands with flag 1, then the low-detail input list.
  void draw_shadow_casters(uint32_t mask);
  // The landmarks in the depth slice [0.9921875, 1] with near = far - 20 and far 8192.
  void draw_far_landmarks(rl_camera* camera);
  void draw_list(rl_scene_entity* const* entries, int32_t count, uint32_t mask, bool flag);
  void draw_low_detail_list(rl_scene_entity* const* entries, int32_t count, uint32_t mask);

  bool ready = false;
  rl_terrain_list height_input;
  rl_terrain_list low_detail_input;
  rl_terrain_list landmark_input;
  rl_terrain_band<RL_TERRAIN_BAND_CAPACITY> near_band;
  rl_terrain_band<RL_TERRAIN_BAND_CAPACITY> middle_band;
  rl_terrain_band<RL_TERRAIN_BAND_CAPACITY> far_band;
  rl_terrain_band<RL_TERRAIN_LOW_DETAIL_CAPACITY> low_detail;
  rl_scene_renderer* scene_renderer = nullptr;
  vector3 camera_position;
  int32_t band_capacity = RL_TERRAIN_BAND_CAPACITY;  // each band's room (lowered by the checks)
  rl_terrain_far_pass last_far_pass;
};

// Allocates (16-byte aligned) and constructs: lists empty, not ready. Live count kept.
rl_terrain_renderer* rl_terrain_renderer_new();
int32_t rl_terrain_renderer_live_count();

// The render world's start-up: makes and initialises the terrain renderer, installs its frame
// steps in the scene renderer and sets the ready byte. False with a reason.
bool rl_terrain_renderer_startup();
void rl_terrain_renderer_shutdown();
rl_terrain_renderer* rl_terrain_renderer_get();
