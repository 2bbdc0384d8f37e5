/*
 * Connects the frame's ambient occlusion, mask, luminance, composite and post-chain steps to the
 * compositors held in `r->post`. Static initialisation puts the hook functions into the shared
 * hook table, and they turn the renderer's targets and the frame's records into the compositors'
 * own input types. Order within a frame matters: the outline settings copied for the mask are read
 * again by the composite, and the quarter-size blur feeds depth of field and distortion.
 * Rebuilding needs a renderer context on the calling thread and otherwise waits behind
 * `rebuild_pending` until a frame begins.
 */
#include "render/scene/scene_renderer_post.h"

#include <new>

#include "base/message.h"
#include "base/random.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/resources/light.h"
#include "render/scene/batched_pass.h"
#include "render/scene/hdr_settings.h"
#include "render/scene/particle_passes.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility.h"

namespace {

// A post target that draws into (and reads) a target of the renderer's table at the given size.
rl_post_target view_of(rl_render_target& target, uint32_t width, uint32_t height) {
  rl_post_target out;
  out.texture = rl_render_target_device_texture(&target);
  out.view = target.colour_view;
  out.width = width;
  out.height = height;
  return out;
}

// This overload leaves `texture` at its default, so the result can be drawn into but names nothing
// to read from.
rl_post_target view_of(const rl_color_target& target, uint32_t width, uint32_t height) {
  rl_post_target out;
  out.view = target;
  out.width = width;
  out.height = height;
  return out;
}

// Returns a reference, so the frame's own record must outlive its use. The fallback is a
// function-local static, filled once on first use and shared by later frames that bring no
// settings.
const hdr_settings& settings_of(const rl_scene_frame& frame) {
  static const hdr_settings defaults = [] {
    hdr_settings s;
    hdr_settings_defaults(s);
    return s;
  }();
  return frame.hdr != nullptr ? *frame.hdr : defaults;
}

rl_color_correction correction_of(const rl_scene_frame& frame) {
  rl_color_correction out;
  if (frame.colour_correction == nullptr) return out;
  for (int i = 0; i < 3; ++i) out.color[i] = frame.colour_correction[i];
  out.intensity = frame.colour_correction[4];
  return out;
}

rl_post_camera camera_of(const rl_scene_frame& frame) {
  rl_post_camera out;
  const rl_camera* camera = frame.camera;
  if (camera == nullptr) return out;
  // The general camera values come first; the effect fields are written after this call, so they
  // replace whatever it left in them.
  rl_post_camera_from(camera, &out);
  const rl_camera_effects& e = camera->effects;
  out.depth_of_field = e.dof_enabled != 0;
  for (int i = 0; i < 4; ++i) out.focal[i] = e.dof_focal[i];
  out.override_blur_percent = e.blur_override;
  out.distortion[0] = e.distortion_scale;
  out.distortion[1] = e.distortion_blur_scale;
  out.motion_blur = e.motion_blur_enabled != 0;
  out.motion_camera_based = e.motion_blur_mode != 0;
  out.blur_scale = e.motion_blur_amount;
  out.radial_radius = e.radial_blur_radius;
  out.radial_position[0] = e.radial_blur_centre[0];
  out.radial_position[1] = e.radial_blur_centre[1];
  return out;
}

rl_light* light_of(const rl_scene_frame& frame) {
  // The frame's pointer is not typed as a light, so the kind is checked before the downcast; an
  // object of another kind counts as no light.
  if (frame.light == nullptr || frame.light->kind != RL_KIND_LIGHT) return nullptr;
  return static_cast<rl_light*>(frame.light);
}

rl_texture_handle texture_of(rl_scene_renderer* r, rl_scene_target target) {
  return rl_render_target_device_texture(&r->targets[target]);
}

// ---- step 12 ----

void ambient_occlusion(rl_scene_renderer* r, rl_scene_frame& frame) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  // Result and work target share the half size, while the depth they are computed from is the
  // linear depth texture.
  rl_post_target target = view_of(r->targets[RL_TARGET_AMBIENT_OCCLUSION], r->half_size[0], r->half_size[1]);
  rl_post_target work = view_of(r->targets[RL_TARGET_AMBIENT_OCCLUSION_WORK], r->half_size[0], r->half_size[1]);
  rl_ssao_render(camera_of(frame), &p->ssao, p->post, &target, &work, texture_of(r, RL_TARGET_LINEAR_DEPTH));
}

// ---- step 19: white where the sky marked the stencil ----

void sun_shaft_mask(rl_scene_renderer* r, rl_scene_frame&) {
  if (r->post == nullptr) return;
  // The multisampled depth is used only when the setting is on and its view exists; a non-zero
  // level with a zero view still falls back to the full-size depth.
  const bool multisampled = r->settings.multisample_level != 0 && r->depth_multisampled.view != 0;
  rl_compositor_mask_stencil(r->post->post, r->targets[RL_TARGET_SUN_SHAFT_MASK].colour_view, r->full_size[0],
                             r->full_size[1], multisampled ? r->depth_multisampled : r->depth_full);
}

// ---- step 21 ----

void copy_outline_settings(rl_scene_post* p, const rl_scene* scene) {
  // Reset first, so that a frame without a scene does not keep the colours and layer modes of an
  // earlier one.
  p->outline_settings = rl_outline_settings{};
  if (scene == nullptr) return;
  for (int c = 0; c < 2; ++c) {
    const vector4& colour = scene->outline_colours[c];
    const float values[4] = {colour.x, colour.y, colour.z, colour.w};
    for (int i = 0; i < 4; ++i) p->outline_settings.color[c][i] = values[i];
  }
  for (int i = 0; i < RL_OUTLINE_LAYERS; ++i) p->outline_settings.layer_mode[i] = int32_t(scene->outline_layers[i]);
}

// The frame's batched items and extras of the layer's view (its bit in the layer masks the
// visibility manager wrote), drawn with the forced layer material; nothing when the manager built
// no view for the layer this frame.
void draw_outline_layer(void* context, int32_t, uint32_t render_pass_bit) {
  auto* r = static_cast<rl_scene_renderer*>(context);
  // Shifting a 32-bit one by 32 or more is undefined, so such a bit number draws nothing. Bit 5,
  // for example, gives the mask 32.
  if (r->batched_pass == nullptr || render_pass_bit >= 32) return;
  r->batched_pass->render(nullptr, nullptr, 1u << render_pass_bit, true);
}

void outline_mask(rl_scene_renderer* r, rl_scene_frame& frame) {
  rl_scene_post* p = r->post;
  if (p == nullptr || !p->outline_ready) return;
  // The copy stays in `p` because `composite` consults it later in the frame, both to decide
  // whether outlines are drawn and to draw them.
  copy_outline_settings(p, frame.scene);
  rl_outline_layer_source layers;
  layers.draw = draw_outline_layer;
  layers.context = r;
  // Without a manager, `render_pass_bit` keeps the defaults of `rl_outline_layer_source`.
  if (rl_visibility_manager* manager = rl_visibility_manager_of(frame.scene))
    for (int32_t i = 0; i < RL_OUTLINE_LAYERS; ++i) layers.render_pass_bit[i] = manager->layer_views[i];
  const rl_post_target edge = view_of(r->targets[RL_TARGET_QUARTER_OUTLINE], r->quarter_size[0], r->quarter_size[1]);
  rl_outline_compositor_render_mask(p->outline, p->outline_settings, p->post, frame.camera, light_of(frame), &edge,
                                    layers);
}

void hdr_prepare(rl_scene_renderer* r, rl_scene_frame& frame) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  // Points at the fifth float of the scene's fog record, not at a copy; null when the frame has no
  // scene.
  const float* fog = frame.scene != nullptr ? frame.scene->fog + 4 : nullptr;
  const rl_post_target particle_fog = view_of(r->targets[RL_TARGET_LUMINANCE], 1, 1);
  rl_hdr_compositor_prepare_luminance(p->hdr, p->post, fog, &particle_fog, texture_of(r, RL_TARGET_SCENE_COLOUR),
                                      settings_of(frame), correction_of(frame));
}

// ---- step 22 ----

bool outlines_on(const rl_scene_renderer* r) {
  // Needs a non-null `r->post`, which `composite` tests before calling. `outline_settings` must
  // already hold this frame's copy, made by `outline_mask`.
  return r->settings.switches[RL_SWITCH_OUTLINES] && r->post->outline_ready && r->post->outline_settings.any();
}

void composite(rl_scene_renderer* r, rl_scene_frame& frame, const rl_color_target& target) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  const rl_post_target destination = view_of(target, r->full_size[0], r->full_size[1]);
  // The optional inputs below keep their defaults unless the matching flag says the target was
  // filled, so the compositor is not handed a mask or glow left over from an earlier frame.
  rl_hdr_frame_inputs in;
  in.camera = frame.camera;
  if (frame.sun_in_front) in.light_shaft_mask = texture_of(r, RL_TARGET_SUN_SHAFT_MASK);
  in.correction = correction_of(frame);
  in.scene_color = texture_of(r, RL_TARGET_SCENE_COLOUR);
  if (rl_particle_passes_brightpass_written()) in.particle_brightpass = texture_of(r, RL_TARGET_QUARTER_GLOW);
  if (rl_particle_passes_glow_written()) in.particle_glow = texture_of(r, RL_TARGET_FULL_COLOUR);
  in.particle_glow_over_scene = rl_particle_passes_glow_over_scene();
  // Points at a local, so `in` is good only until this function returns.
  in.destination = &destination;
  rl_hdr_compositor_render(p->hdr, p->post, in, settings_of(frame));
  // Outlines are drawn into the same target after the tone-mapped image, so they land on top of
  // it.
  if (outlines_on(r))
    rl_outline_compositor_composite(p->outline, p->post, target, r->full_size[0], r->full_size[1], p->outline_settings,
                                    texture_of(r, RL_TARGET_QUARTER_OUTLINE));
}

// The composite (in post A) at quarter size, blurred over the diamond table into post quarter B.
void downsample(rl_scene_renderer* r, rl_scene_frame&) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  const uint32_t qw = r->quarter_size[0], qh = r->quarter_size[1];
  const rl_post_target quarter_a = view_of(r->targets[RL_TARGET_POST_QUARTER_A], qw, qh);
  const rl_post_target quarter_b = view_of(r->targets[RL_TARGET_POST_QUARTER_B], qw, qh);
  rl_compositor_downsample(p->post, texture_of(r, RL_TARGET_POST_A), &quarter_a, RL_DOWNSAMPLE_BOX, {});
  // The table depends on the target's size; building it on each call keeps it matched to the
  // quarter size after a resize.
  rl_blur_table_build_diamond(&p->blur_table, int32_t(qw), int32_t(qh));
  // The blur reads quarter A and writes quarter B, because a texture cannot be sampled while it is
  // the target being drawn.
  rl_compositor_simple_blur(p->post, texture_of(r, RL_TARGET_POST_QUARTER_A), &quarter_b, p->blur_table.table());
}

void post_stage(rl_scene_renderer* r, rl_scene_frame& frame, rl_frame_step stage, const rl_texture_handle& source,
                const rl_color_target& target) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  const rl_post_target into = view_of(target, r->full_size[0], r->full_size[1]);
  const rl_post_camera camera = camera_of(frame);
  // Filled by `downsample`, so that hook has to run before a stage that uses it; motion blur takes
  // the depth instead.
  const rl_texture_handle blurred = texture_of(r, RL_TARGET_POST_QUARTER_B);
  const rl_texture_handle depth = texture_of(r, RL_TARGET_LINEAR_DEPTH);
  switch (stage) {
    case RL_FRAME_DEPTH_OF_FIELD:
      rl_depth_of_field_render(camera, &p->depth_of_field, p->post, source, depth, blurred, &into);
      break;
    case RL_FRAME_DISTORTION:
      rl_distortion_render(&p->distortion, p->post, camera, source, texture_of(r, RL_TARGET_DISTORTION), blurred, &into,
                           false);
      break;
    case RL_FRAME_MOTION_BLUR: rl_motion_blur_render(&p->motion_blur, p->post, camera, source, depth, &into); break;
    default: break;
  }
}

// Distortion reads the distortion target, which holds offsets only when the particle steps drew
// distortion particles into it this frame; the camera-based motion blur has nothing to smear when
// the camera's view-projection is last frame's.
bool post_stage_has_work(rl_scene_renderer* r, rl_scene_frame& frame, rl_frame_step stage) {
  // Depth of field has no case of its own and gets true from the default, so this hook never
  // leaves it out.
  switch (stage) {
    case RL_FRAME_DISTORTION: return rl_particle_passes_distortion_written();
    case RL_FRAME_MOTION_BLUR:
      return r->post == nullptr || !rl_motion_blur_idle(&r->post->motion_blur, camera_of(frame));
    default: return true;
  }
}

rl_hdr_switches hdr_switches_of(const rl_scene_renderer* r) {
  rl_hdr_switches s;
  s.bloom = r->settings.switches[RL_SWITCH_OUTLINES];
  s.light_shafts = r->settings.switches[RL_SWITCH_SUN_SHAFTS];
  return s;
}

// The lambda runs during static initialisation, so the hooks are installed without a call from
// anywhere. Nothing reads the constant, hence the attribute. A hook assigned later simply replaces
// the one set here.
[[maybe_unused]] const bool HOOKS_INSTALLED = [] {
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.ambient_occlusion = ambient_occlusion;
  hooks.sun_shaft_mask = sun_shaft_mask;
  hooks.outline_mask = outline_mask;
  hooks.hdr_prepare = hdr_prepare;
  hooks.hdr_composite = composite;
  hooks.post_downsample = downsample;
  hooks.post_stage = post_stage;
  hooks.post_stage_has_work = post_stage_has_work;
  return true;
}();

}  // namespace

bool rl_scene_post_init(rl_scene_renderer* r) {
  // Drops an earlier set first, so a repeated call starts from fresh objects.
  rl_scene_post_release(r);
  rl_renderer* renderer = rl_renderer::instance();
  // The comma operator stores the reason and then yields false as the result.
  if (renderer == nullptr) return msg_set("The compositors need the renderer."), false;
  auto* p = new (std::nothrow) rl_scene_post;
  if (p == nullptr) return msg_set("No memory for the scene renderer's compositors."), false;
  // Stored before the parts are created, so that the release call below can find and free a partly
  // made set.
  r->post = p;
  const uint32_t w = r->full_size[0], h = r->full_size[1];
  p->post = rl_compositor::create();
  p->hdr = rl_hdr_compositor::create();
  p->outline = rl_outline_compositor::create();
  if (p->post == nullptr || p->hdr == nullptr || p->outline == nullptr) {
    rl_scene_post_release(r);
    return msg_set("No memory for the scene renderer's compositors."), false;
  }
  // Outlines are optional: only the toolbox and the HDR compositor feed `ok`, while a failed
  // outline init just leaves `outline_ready` false.
  bool ok = rl_compositor_init(p->post, renderer, w, h);
  // The call stands before `&& ok`, so the HDR compositor is initialised even when the toolbox
  // init failed.
  ok = rl_hdr_compositor_init(renderer, p->hdr, w, h, hdr_switches_of(r), rl_query_gpu_count(renderer)) && ok;
  // The layer materials take no texture (-1).
  p->outline_ready = rl_outline_compositor_init(p->outline, w, h, -1) == 0;
  rl_depth_of_field_init(&p->depth_of_field, w, h);
  rl_distortion_init(&p->distortion);
  rl_motion_blur_init(&p->motion_blur);
  rl_device* device = nullptr;
  // Ambient occlusion is set up only on a device with the Direct3D 10 features; on others `ssao`
  // stays as constructed.
  if (rl_context_get_device(&device) && device->supports_d3d10_features()) rl_ssao_init(&p->ssao, random_uint());
  return ok;
}

void rl_scene_post_release(rl_scene_renderer* r) {
  rl_scene_post* p = r->post;
  if (p == nullptr) return;
  // Each compositor pointer is tested on its own, because init can stop with some of them still
  // null.
  if (p->hdr != nullptr) {
    rl_hdr_compositor_shutdown(p->hdr);
    p->hdr->release();
  }
  if (p->outline != nullptr) {
    rl_outline_compositor_shutdown(p->outline);
    p->outline->release();
  }
  if (p->post != nullptr) p->post->release();
  rl_ssao_release(&p->ssao);
  delete p;
  // Null makes the drawing hooks return early, turns a second release into a no-op and lets the
  // next frame begin build a new set.
  r->post = nullptr;
}

namespace {

// True when the thread can make and release the compositors' resources; else the rebuild waits.
bool can_rebuild(rl_scene_post* p) {
  // More than a test: when there is no context it also records the request, which
  // `rl_scene_post_frame_begin` picks up later.
  if (rl_context_device() != nullptr) return true;
  p->rebuild_pending = true;
  return false;
}

}  // namespace

void rl_scene_post_frame_begin(rl_scene_renderer* r) {
  // Without a context nothing changes here, so a pending rebuild stays marked for a later frame.
  if (rl_context_device() == nullptr) return;
  if (r->post == nullptr) {
    // A new set is made at the current full size, so no resize has to follow. If init left
    // `r->post` null, the next frame tries again.
    if (!rl_scene_post_init(r)) debug_printf("scene renderer compositors: %s\n", thread_scratch_text());
    return;
  }
  if (!r->post->rebuild_pending) return;
  // Cleared before the resize, because the resize can set it again through `can_rebuild`; clearing
  // it afterwards would lose that request.
  r->post->rebuild_pending = false;
  rl_scene_post_resize(r);
}

void rl_scene_post_resize(rl_scene_renderer* r) {
  rl_scene_post* p = r->post;
  if (p == nullptr || !can_rebuild(p)) return;
  const uint32_t w = r->full_size[0], h = r->full_size[1];
  // Distortion and motion blur are absent from this function because their init takes no size.
  rl_hdr_compositor_resize(p->hdr, w, h);
  if (p->outline_ready) rl_outline_compositor_resize(p->outline, w, h);
  rl_compositor_init(p->post, p->post->renderer, w, h);
  rl_depth_of_field_init(&p->depth_of_field, w, h);
}

void rl_scene_post_release_targets(rl_scene_renderer* r) {
  rl_scene_post* p = r->post;
  // Without a context nothing is released now; the mark leads to a full resize at the next frame
  // begin instead.
  if (p == nullptr || !can_rebuild(p)) return;
  rl_hdr_compositor_release_targets(p->hdr);
  rl_outline_compositor_release_targets(p->outline);
}

void rl_scene_post_create_targets(rl_scene_renderer* r) {
  rl_scene_post* p = r->post;
  if (p == nullptr || !can_rebuild(p)) return;
  // A failure is only printed, not returned, so the caller carries on and the outline targets are
  // still attempted.
  if (!rl_hdr_compositor_create_targets(p->hdr)) debug_printf("scene renderer: %s\n", thread_scratch_text());
  if (p->outline_ready && !rl_outline_compositor_create_targets(p->outline))
    debug_printf("scene renderer: %s\n", thread_scratch_text());
}

void rl_scene_post_apply_settings(rl_scene_renderer* r) {
  // Only flags change and no target is rebuilt. With no compositors yet nothing is lost, since
  // `rl_scene_post_init` reads the same settings.
  if (r->post != nullptr && r->post->hdr != nullptr) r->post->hdr->switches = hdr_switches_of(r);
}
