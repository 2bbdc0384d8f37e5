#pragma once
// The scene renderer's compositors: the post-processing toolbox, the HDR compositor, the outline
// compositor and the post effects (ambient occlusion, depth of field, distortion, motion blur),
// made with the renderer and driven from its frame steps 12 (ambient occlusion), 19 (sun-shaft
// mask), 21 (outline mask and luminance) and 22 (tone-mapped composite and post chain). They are
// installed as the default hooks of those steps; a test may still put its own hook in place.

#include "render/post/compositor.h"
#include "render/post/hdr_compositor.h"
#include "render/post/outline_compositor.h"
#include "render/post/post_effects.h"

class rl_scene_renderer;

struct rl_scene_post {
  rl_compositor* post = nullptr;
  rl_hdr_compositor* hdr = nullptr;
  rl_outline_compositor* outline = nullptr;
  bool outline_ready = false;  // its shaders were found and its targets made
  rl_depth_of_field depth_of_field;
  rl_distortion distortion;
  rl_motion_blur motion_blur;
  rl_ssao ssao;
  // The post chain's blur table, built each frame for the quarter size.
  rl_blur_table blur_table;
  // The scene's outline settings, copied at step 21 for the frame.
  rl_outline_settings outline_settings;
  // A reset or resize came on a thread without a renderer context (the main thread at the
  // hand-off): the targets are made again at the next frame.
  bool rebuild_pending = false;
};

// Creates the compositors at the renderer's full size and settings; false with a reason when one
// cannot be had (the renderer then draws without them). The SSAO random texture is seeded from the
// program's generator.
bool rl_scene_post_init(rl_scene_renderer* renderer);
// At the start of a frame (render thread): the compositors made when missing, the targets made
// again after a reset or resize that could not make them.
void rl_scene_post_frame_begin(rl_scene_renderer* renderer);
void rl_scene_post_release(rl_scene_renderer* renderer);
// The renderer's new full size into every compositor.
void rl_scene_post_resize(rl_scene_renderer* renderer);
// Around a device reset (and a change of settings): the compositors' own targets. Without a
// renderer context on the thread these only mark the targets for the next frame.
void rl_scene_post_release_targets(rl_scene_renderer* renderer);
void rl_scene_post_create_targets(rl_scene_renderer* renderer);
// The switches the HDR and outline compositors read follow the renderer's settings.
void rl_scene_post_apply_settings(rl_scene_renderer* renderer);
