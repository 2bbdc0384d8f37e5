#pragma once
// `rl_shadow_system`: the sun's shadows and the drop shadow near the camera. Each frame the scene
// renderer's shadow step renders five maps one after another into its one shadow-map target
// (three cascades over the first 60 units, the far map from 60 to 240 units, the drop shadow
// around the time of day's camera light) and projects each at once into the screen shadow mask:
// the sun's maps lower its red channel, the drop shadow its green one. The materials then read
// the mask through the frame's `rl_shadow_params`.
//
// The object is a phoenix singleton without state of its own: the two switches the console
// commands "Rl_drop_shadow_enabled" and "Rl_shadow_map_stabilize" flip are class-wide and survive
// it; every shadow function makes the instance again when it is missing. Render thread only,
// except the console commands, which may flip the switches at any time.

#include <cstdint>

#include "render/core/rl_base_object.h"
#include "render/core/rl_singleton.h"
#include "render/shadows/shadow_params.h"

class rl_camera;
class rl_scene_entity;
class rl_scene_renderer;
class rl_visibility_manager;
struct rl_renderer;
struct rl_entity_list;

class alignas(16) rl_shadow_system final : public rl_base_object, public rl_singleton_phoenix<rl_shadow_system> {
 public:
  // Allocates the instance (16-byte aligned), counts it live; null when out of memory.
  static rl_shadow_system* create();
  // Lowers the live count and destroys the instance.
  void release() override;
  void start() {}
  void stop() {}

  int32_t handle = -1;

  static inline bool m_drop_shadow_enabled = true;
  static inline bool m_shadow_map_uniform_stabilize = false;

 private:
  rl_shadow_system();
  ~rl_shadow_system() override;
};
int32_t rl_shadow_system_live_count();
int32_t rl_shadow_system_peak_count();
// Releases the instance when there is one (render-world shut-down: stop, then release).
void rl_shadow_system_release();

// The visibility passes whose bits mark the casters of each map: the four sun maps take the
// consecutive passes from `first`; `drop` is 255 without a drop-shadow pass (255: no pass, no
// casters).
struct rl_shadow_passes {
  int32_t first = 255;
  int32_t drop = 255;
};
// The visibility manager's shadow views of the frame: its first shadow view and its drop-shadow
// view (both 255 without a manager).
rl_shadow_passes shadow_passes_of(const rl_visibility_manager* manager);
// Hands the manager the caster volumes of the frame: the four sun maps' (split types 0, 1, 2, 4)
// and, while the drop shadow is on and has its light, the drop shadow's; else the drop-shadow
// view is cleared. Called before the manager's compute of the same frame.
void shadow_set_visibility_volumes(rl_visibility_manager* manager, const rl_camera* camera,
                                   const rl_scene_entity* light);

// The frame's shadows (step 11): the screen shadow mask cleared white, the five maps drawn and
// projected (none with shadow quality 0), then the frame's record switched to the mask. The
// casters of a map are what the visibility manager marked with the map's pass bit: the
// scene renderer's batched pass (its items and extras of that bit), the terrain's and the shadow
// list's.
void shadow_pass_render(rl_scene_renderer* scene_renderer, rl_renderer* renderer, rl_camera* camera,
                        rl_scene_entity* light, const rl_shadow_passes& passes, const rl_entity_list& shadow_list,
                        rl_shadow_params& out);
// Whether the drop shadow has a light this frame, and where it is (the camera light).
bool shadow_drop_light(vector3* position);

// One map of the frame as the pass draws it, in order (for traces and tests).
struct rl_shadow_map_note {
  int32_t slot;
  float strength;
  int32_t blend_variant;         // 2 red, 3 green
  int32_t split_type;            // of the projection
  vector3 toward;                // the fit's direction toward the light
  uint32_t batched_casters = 0;  // instances the batched pass drew into the map
};
constexpr int32_t RL_SHADOW_NOTE_CAPACITY = 8;
struct rl_shadow_frame_notes {
  rl_shadow_map_note maps[RL_SHADOW_NOTE_CAPACITY];
  int32_t count = 0;
};
const rl_shadow_frame_notes& rl_shadow_last_frame();

// The scene renderer's shadow steps (installed at renderer start-up, removed at shut-down): the
// caster volumes before culling, the maps at step 11 with the manager's pass indices.
struct rl_scene_frame;
void rl_shadow_views_step(rl_scene_renderer* scene_renderer, rl_scene_frame& frame);
void rl_shadow_scene_step(rl_scene_renderer* scene_renderer, rl_scene_frame& frame);
