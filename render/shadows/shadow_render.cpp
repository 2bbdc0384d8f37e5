/*
 * Draws the casters of one shadow map into the shared shadow-map target and projects that map into
 * the screen shadow mask before the target is used again. shadow_map_draw is the entry: it runs
 * the caster pass, puts the mask channel's blend variant into the state word, refills the one
 * projector record and starts the projection. The projection first runs the stencil pass, then
 * sets the shader's values and draws a full-screen quad limited to the marked pixels. The shader
 * indices and the filter family live in g_setup, so rl_clb_projector_setup must have succeeded
 * before a projection draws anything. Each pass changes the device state and puts back only part
 * of it, so the order of the passes matters.
 */
#include "render/shadows/shadow_render.h"

#include <algorithm>
#include <cmath>

#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/post/compositor.h"
#include "render/resources/dyn_texture.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/batched_pass.h"
#include "render/scene/scene_renderer_state.h"
#include "render/scene/terrain_renderer.h"
#include "render/shadows/shadow_fit.h"

// The order must follow rl_projector_param, because the setup stores the index found for name i in
// params[i] and set_param looks it up by enum value.
const char* const RL_PROJECTOR_PARAM_NAMES[RL_PROJECTOR_PARAM_COUNT] = {
    "Shadow_map_matrix",     "Shadow_fade_params",    "Shadow_percent_params",  "Near_clip_params",
    "Near_far_depth_params", "Shadow_map_dimensions", "Shadow_map_low_offsets", "Shadow_map_hi_offsets"};
const char* const RL_PROJECTOR_SAMPLER_NAMES[RL_PROJECTOR_SAMPLER_COUNT] = {"Depth_map", "Shadow_map_point",
                                                                            "Shadow_map_linear"};
// Three groups of four, one group per filter family, in the order rl_clb_projector_technique
// computes its row. Moving a name changes the technique a map gets.
const char* const RL_PROJECTOR_TECHNIQUE_NAMES[RL_PROJECTOR_TECHNIQUE_COUNT] = {
    "Original",          "High_lod",       "Medium_lod",      "Low_lod",         "Original_fetch4",   "High_lod_fetch4",
    "Medium_lod_fetch4", "Low_lod_fetch4", "Original_fetch1", "High_lod_fetch1", "Medium_lod_fetch1", "Low_lod_fetch1"};

namespace {

// Degrees to radians; the camera's field of view is in degrees, so 90 x 0.017453 x 0.5 gives about
// 0.785 for the tangent.
constexpr float DEGREES = 0.017453f;
// The projection's fade reciprocals are kept finite: a fade of the smallest normal float (no
// fade) would make its terms overflow in the shader's single-precision arithmetic.
constexpr float FADE_RECIPROCAL_MAX = 1.0e6f;
// The stride serves both quad formats: six floats of four bytes are 24 bytes.
constexpr uint32_t QUAD_FORMAT = 17, STENCIL_FORMAT = 11, VERTEX_STRIDE = 24;
constexpr uint32_t FLAG_DEFAULT_GROUP_0 = RL_STATE_DEFAULT_GROUP_0;  // flag bit 3
// The depth mode whose stencil test passes on the slice's mark (1) without writing it.
constexpr int32_t SLICE_DEPTH_MODE = 6;

// Filled by rl_clb_projector_setup and only read afterwards; its ready flag gates the projection.
rl_clb_projector_setup_data g_setup;
// The one projector record every projection uses.
rl_clb_projector g_projector;

// The word with the named fields replaced (negative: kept).
rl_state_word word_with(rl_state_word w, int32_t blend_mode, int32_t depth_variant, int32_t depth_mode, int32_t cull,
                        int32_t blend_variant) {
  // Every field is cleared before its new value is ORed in, so nothing of the old value survives:
  // depth mode 6 clears 0x1E00 and sets 0xC00. The values are not masked, so a caller must keep
  // each within its field; a cull of 4 would land in the blend variant's bits.
  if (blend_mode >= 0) w = (w & ~0x1Fu) | uint32_t(blend_mode);
  if (depth_variant >= 0) w = (w & ~(7u << 6)) | uint32_t(depth_variant) << 6;
  if (depth_mode >= 0) w = (w & ~(0xFu << 9)) | uint32_t(depth_mode) << 9;
  if (cull >= 0) w = (w & ~(3u << 13)) | uint32_t(cull) << 13;
  if (blend_variant >= 0) w = (w & ~(7u << 15)) | uint32_t(blend_variant) << 15;
  return w;
}

void use_word(rl_state_word word, rl_renderer* renderer) {
  rl_draw_set_state(&word, true);
  rl_state_apply(&word, renderer, true);
  rl_state_select_rasterizer(renderer);
}

// A camera-facing quad at distance d, as a strip of format 11 vertices (positions only).
void draw_slice_quad(rl_device* device, const rl_camera* camera, float d) {
  // The quad fills the view exactly at distance d, since its half sizes are d times the tangents
  // of the half angles: at d = 100 with a 90 degree horizontal angle it reaches about 100 to
  // either side.
  float vertical = 0.0f, horizontal = 0.0f;
  rl_camera_get_fov(camera, &vertical, &horizontal);
  const matrix33& o = camera->transform.orientation;
  const vector3 c = camera->transform.position + o.forward * d;
  const float x = d * std::tan(horizontal * DEGREES * 0.5f), y = d * std::tan(vertical * DEGREES * 0.5f);
  // Strip order is bottom left, top left, bottom right, top right, so four vertices make the two
  // triangles drawn below.
  const vector3 corners[4] = {c - o.right * x - o.up * y, c - o.right * x + o.up * y, c + o.right * x - o.up * y,
                              c + o.right * x + o.up * y};
  // Six floats per vertex keep the common stride; only the first three carry the position and the
  // rest stay 0.
  float vertices[4][6] = {};
  for (int i = 0; i < 4; ++i) {
    vertices[i][0] = corners[i].x;
    vertices[i][1] = corners[i].y;
    vertices[i][2] = corners[i].z;
  }
  rl_device_commit_state(device);
  device->draw_user(0, 2, vertices, VERTEX_STRIDE);
}

// The casters the visibility manager marked with the map's pass bit: the terrain's, the batched
// pass's items and extras (own-draw flag: material kept, no effects), then the shadow list's.
void draw_casters_of_pass(rl_scene_renderer* sr, rl_camera* camera, const rl_shadow_map_job& job,
                          const rl_entity_list& shadow_list) {
  // Without a pass bit no caster is drawn, but the caller has already cleared the map, so the
  // projection still reads a valid, empty map.
  if (job.pass_bit == 0) return;
  if (rl_terrain_renderer* terrain = rl_terrain_renderer_get()) terrain->draw_shadow_casters(job.pass_bit);
  if (sr->batched_pass != nullptr) sr->batched_pass->render(nullptr, camera, job.pass_bit, true);
  // Both limits are needed: the count may be less than the list's capacity and must not lead past
  // the end of the array.
  for (int32_t i = 0; i < shadow_list.count && i < RL_SHADOW_LIST_CAPACITY; ++i) {
    rl_scene_entity* e = shadow_list.entities[i];
    // The kind is tested before the cast, which is only valid for renderable instances; the layer
    // mask then keeps the entities visibility marked for this map.
    if (e != nullptr && e->kind == RL_KIND_INSTANCE && (e->layer_mask & job.pass_bit) != 0)
      static_cast<rl_renderable_instance*>(e)->draw(nullptr, nullptr, 1 | RL_DRAW_KEEP_MATERIAL);
  }
}

void shadow_casters_draw(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, rl_render_target* map,
                         uint32_t width, uint32_t height, const matrix44& caster, const rl_shadow_map_job& job,
                         const rl_entity_list& shadow_list) {
  // Fills the map from the light's view, then puts back the state word, matrices, depth range and
  // viewport. The render target is not put back: the projection binds the mask itself, and
  // shadow_pass_render restores the frame's targets at the end.
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (!rl_context_get(&device, &s)) return;
  const rl_state_block& pending = device->data().pending;
  // Copies are needed because pending is a reference to the live state block, which the calls
  // below overwrite.
  const rl_rect saved_viewport = pending.viewport;
  const float saved_min = pending.depth_min, saved_max = pending.depth_max;
  const matrix44 saved_view = s->view, saved_projection = s->projection;
  const rl_state_word saved_word = s->state_word;
  s->flags |= RL_STATE_DEPTH_ONLY | FLAG_DEFAULT_GROUP_0;
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();

  rl_device_set_render_targets_cached(device, map->colour_view, {});
  rl_device_set_viewport(device, {0, 0, int32_t(width), int32_t(height)});
  rl_device_set_depth_range(device, 0.0f, 1.0f);
  // Depth written and tested, no colour written to a depth-format map (red only to a float one),
  // the second depth-bias level.
  rl_state_word word = word_with(s->state_word, 0, 4, 0, 1, device->supports_depth_texture() ? 1 : 2);
  // Bits 20 to 22 hold the depth-bias level, which word_with does not cover.
  word = (word & ~(7u << 20)) | 2u << 20;
  use_word(word, renderer);
  rl_device_commit_state(device);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Colour and depth both start at 1, the far end of the depth range set above, so a texel no
  // caster covers holds the farthest depth in either kind of map.
  device->clear(white, RL_CLEAR_COLOR | RL_CLEAR_DEPTH, 1.0f, 0);
  const int32_t off = 0;
  device->set_vs_bool_constants(3, &off, 1);

  // The caster matrix already holds the whole light transform, so it takes the place of the view
  // and the projection is left at its default.
  s->view = caster;
  s->projection = matrix44{};
  rl_state_update_matrices();
  rl_state_commit_transforms();
  draw_casters_of_pass(sr, camera, job, shadow_list);

  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
  // The casters may have left a material bound, so it is released before the caller's state word
  // returns.
  rl_material_handle_unbind();
  rl_draw_set_state(&saved_word, true);
  s->view = saved_view;
  s->projection = saved_projection;
  rl_state_update_matrices();
  rl_state_commit_transforms();
  s->flags &= ~RL_STATE_DEPTH_ONLY;
  rl_device_set_depth_range(device, saved_min, saved_max);
  rl_device_set_viewport(device, saved_viewport);
}

// The count is in registers of four floats: the receiver matrix passes 4 and hands over 16 floats,
// the other parameters one register each.
void set_param(rl_projector_param p, const float* values, int32_t count = 1) {
  rl_post_set_param(g_setup.params[p], reinterpret_cast<const float(*)[4]>(values), count);
}

void rl_clb_projector_draw(rl_clb_projector* projector, rl_renderer* renderer, rl_scene_renderer* sr, rl_camera* camera,
                           rl_scene_entity* light, const rl_texture_handle& depth, const rl_texture_handle& map,
                           uint32_t map_width, uint32_t map_height, const rl_shadow_params& params, int32_t slot) {
  // Multiplies nothing into the mask but subtracts from it, so the results of earlier maps in the
  // same channel stay and add up. The order is stencil marks, shader values, quad, then release of
  // the samplers.
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (!g_setup.ready || camera == nullptr || !rl_context_get(&device, &s)) return;
  const rl_render_target& mask = sr->targets[RL_TARGET_SCREEN_SHADOW_MASK];
  rl_device_set_render_targets_cached(device, mask.colour_view, sr->depth_full);
  // Runs before the technique is selected because it binds its own shader, and before the state
  // word is saved because it leaves the slice's depth mode in that word.
  rl_clb_projector_stencil_pass(renderer, camera, projector->split_type);

  rl_post_select(g_setup.shader, rl_clb_projector_technique(g_setup.filter_family, slot));
  rl_projector_values v;
  // The same render origin must have been used for the fit, since the receiver matrix expects
  // positions relative to it.
  rl_clb_projector_values(v, camera, s->render_origin, map_width, map_height, params, projector->split_type);
  set_param(RL_PARAM_NEAR_CLIP, v.near_clip);
  set_param(RL_PARAM_NEAR_FAR_DEPTH, v.near_far_depth);
  rl_post_set_sampler(g_setup.samplers[RL_SAMPLER_DEPTH_MAP], depth);
  // Family 2 does its own comparison on single fetches and so reads the map through the point
  // sampler; the other families use the linear one. Only one of the two is bound.
  rl_post_set_sampler(g_setup.samplers[g_setup.filter_family == 2 ? RL_SAMPLER_MAP_POINT : RL_SAMPLER_MAP_LINEAR], map);
  set_param(RL_PARAM_MAP_DIMENSIONS, v.dimensions);
  set_param(RL_PARAM_MAP_LOW_OFFSETS, v.low_offsets);
  set_param(RL_PARAM_MAP_HI_OFFSETS, v.hi_offsets);
  set_param(RL_PARAM_SHADOW_MAP_MATRIX, v.matrix[0], 4);
  set_param(RL_PARAM_SHADOW_FADE, v.fade);
  set_param(RL_PARAM_SHADOW_PERCENT, v.percent);
  // The drop shadow passes no light, so nothing is applied for it.
  if (light != nullptr && light->kind == RL_KIND_LIGHT) static_cast<rl_light*>(light)->apply();
  rl_state_commit_transforms();

  const rl_state_word saved_word = s->state_word;
  const rl_state_block& pending = device->data().pending;
  const rl_rect saved_viewport = pending.viewport;
  const float saved_min = pending.depth_min, saved_max = pending.depth_max;
  // The depth-stencil target stays bound: the projection shades only the pixels its stencil pass
  // marked (the map's slice), where alone its term can be above 0.
  rl_device_set_render_targets_cached(device, mask.colour_view, sr->depth_full);
  // Source alpha, one, reverse subtract: the channel is lowered by the shader's term; clamped
  // samplers; no depth test, the stencil equal to the slice's mark; the blend variant (red or
  // green) kept.
  const rl_state_word word = word_with(saved_word, 10, 0, SLICE_DEPTH_MODE, 0, -1) | 0x20u;
  const uint32_t width = sr->full_size[0], height = sr->full_size[1];
  rl_device_set_viewport(device, {0, 0, int32_t(width), int32_t(height)});
  rl_device_set_depth_range(device, 0.0f, 1.0f);
  s->target_width = width;
  s->target_height = height;
  const float half = device->half_pixel_offset();
  // Half-pixel offset and pixel size in texture units: an offset of 0.5 at a width of 1920 gives
  // about 0.00026, and the pixel size is about 0.00052.
  const float target[4] = {half / float(width), half / float(height), 1.0f / float(width), 1.0f / float(height)};
  device->set_vs_float_constants(14, target, 1);
  device->set_ps_float_constants(14, target, 1);
  use_word(word, renderer);
  const float no_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The flags name no buffer: the mask must keep what earlier maps subtracted, and the stencil
  // must keep the marks just made.
  rl_clear_float(renderer, no_colour, 0, 1.0f);
  rl_state_set_vertex_format(QUAD_FORMAT, renderer);
  // The positions are already in clip space and cover the whole target; the last two floats are
  // texture coordinates with v running down.
  const float quad[4][6] = {{-1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {-1, -1, 0, 1, 0, 1}, {1, -1, 0, 1, 1, 1}};
  rl_device_commit_state(device);
  device->draw_user(0, 2, quad, VERTEX_STRIDE);

  rl_draw_set_state(&saved_word, true);
  rl_device_set_viewport(device, saved_viewport);
  rl_device_set_depth_range(device, saved_min, saved_max);
  // The shadow map becomes a render target again for the next map, so it must not stay bound as a
  // texture. All three samplers are released, whichever of the two map samplers was used.
  for (int32_t sampler : g_setup.samplers) rl_post_set_sampler(sampler, {});
  // The blend variant is kept here too; shadow_map_draw puts the caller's word back afterwards.
  const rl_state_word after = word_with(saved_word, 5, 4, 1, 1, -1);
  rl_draw_set_state(&after, true);
  rl_state_commit_transforms();
}

}  // namespace

const rl_clb_projector_setup_data& rl_clb_projector_setup_get() { return g_setup; }

void rl_clb_projector_setup() {
  // Starting from the defaults clears ready, so a failed repeat of the setup cannot leave an
  // earlier success in force.
  g_setup = rl_clb_projector_setup_data{};
  g_setup.shader = rl_shader_find("clb_projector");
  if (g_setup.shader < 0) return;
  for (int32_t i = 0; i < RL_PROJECTOR_PARAM_COUNT; ++i)
    g_setup.params[i] = rl_post_find_param(g_setup.shader, RL_PROJECTOR_PARAM_NAMES[i]);
  for (int32_t i = 0; i < RL_PROJECTOR_SAMPLER_COUNT; ++i)
    g_setup.samplers[i] = rl_post_find_sampler(g_setup.shader, RL_PROJECTOR_SAMPLER_NAMES[i]);
  for (int32_t i = 0; i < RL_PROJECTOR_TECHNIQUE_COUNT; ++i)
    g_setup.techniques[i] = rl_post_find_technique(g_setup.shader, RL_PROJECTOR_TECHNIQUE_NAMES[i]);
  g_setup.stencil_shader = rl_shader_find("stencil_opt");
  if (g_setup.stencil_shader < 0) return;
  rl_device* device = rl_context_device();
  // The hardware comparison is preferred, then the four-sample fetch. Without a device the family
  // is 0.
  g_setup.filter_family = device == nullptr || device->supports_shadow_compare() ? 0
                          : device->uses_df24_depth()                            ? 1
                                                                                 : 2;
  // Set last, so every index above has been looked up by the time a projection can pass the gate.
  g_setup.ready = true;
}

// The setup holds only indices and flags, so there is nothing to free.
void rl_clb_projector_shutdown() {}

int32_t rl_clb_projector_technique(int32_t family, int32_t slot) {
  // A slot outside the table falls back to slot 0 rather than reading past it.
  if (slot < 0 || slot >= RL_SHADOW_MAP_SLOT_COUNT) slot = 0;
  // Family 1 with filter level 2 gives row 6, Medium_lod_fetch4. A level of 3 is lowered to 2 and
  // gives the same row, so it does not reach the fourth name of the group.
  const int32_t row = std::clamp(family, 0, 2) * 4 + std::min(SHADOW_MAP_TABLE[slot].filter_level, 2);
  return g_setup.techniques[row];
}

void rl_clb_projector_init(rl_clb_projector* p, const bbox& box, int32_t split_type) {
  // Every field the record adds is written, because the same record last described another map.
  p->handle = -1;
  p->position = vector3{};
  p->orientation = matrix33{};
  p->box_min = box.min;
  p->box_max = box.max;
  p->split_type = split_type;
}

void rl_clb_projector_values(rl_projector_values& out, const rl_camera* camera, const vector3& render_origin,
                             uint32_t map_width, uint32_t map_height, const rl_shadow_params& params,
                             int32_t split_type) {
  float vertical = 0.0f, horizontal = 0.0f;
  rl_camera_get_fov(camera, &vertical, &horizontal);
  const float n = camera->near_distance, f = camera->far_distance;
  const float w = float(map_width), h = float(map_height);
  // Near and far distance, then the half width and half height of the view at the near distance,
  // from which a view ray can be built for a pixel.
  const float near_clip[4] = {n, f, n * std::tan(horizontal * DEGREES / 2.0f), n * std::tan(vertical * DEGREES / 2.0f)};
  // Terms for depth conversion: n = 0.5 and f = 100 give 2, 50 and 99.5. The near distance must
  // not be 0.
  const float near_far[4] = {1.0f / n, f * n, f - n, 0.0f};
  const float dimensions[4] = {w, h, 1.0f / w, 1.0f / h};
  // One-texel steps to the four diagonal neighbours: a map 1024 wide steps by about 0.00098. The
  // low pair has negative v, the high pair positive v.
  const float low[4] = {-1.0f / w, -1.0f / h, 1.0f / w, -1.0f / h};
  const float hi[4] = {-1.0f / w, 1.0f / h, 1.0f / w, 1.0f / h};
  std::copy(near_clip, near_clip + 4, out.near_clip);
  std::copy(near_far, near_far + 4, out.near_far_depth);
  std::copy(dimensions, dimensions + 4, out.dimensions);
  std::copy(low, low + 4, out.low_offsets);
  std::copy(hi, hi + 4, out.hi_offsets);
  // Camera space to origin-relative world, then the receiver matrix.
  const matrix33& o = camera->transform.orientation;
  // The origin is subtracted here because the receiver matrix was built for origin-relative
  // positions; a world position would look up the wrong place.
  const vector3 p = camera->transform.position - render_origin;
  const matrix44 c = {{{o.right.x, o.right.y, o.right.z, 0.0f},
                       {o.up.x, o.up.y, o.up.z, 0.0f},
                       {o.forward.x, o.forward.y, o.forward.z, 0.0f},
                       {p.x, p.y, p.z, 1.0f}}};
  matrix44 m;
  // Vectors are rows, with the translation in the last row, so the camera matrix comes first and
  // the receiver matrix second.
  matrix44_multiply(m, c, params.matrix);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) out.matrix[r][k] = m.m[r][k];
  float range[4];
  shadow_fade_range(split_type, camera, range);
  const float inv_near = std::min(range[2], FADE_RECIPROCAL_MAX), inv_far = std::min(range[3], FADE_RECIPROCAL_MAX);
  out.fade[0] = inv_near;
  out.fade[1] = inv_far;
  // The distances are scaled by the capped reciprocals, so (d - near) / length can be had as d x
  // fade[0] - fade[2]. With near 10 and a fade length of 2 these are 0.5 and 5, which gives 1 at d
  // = 12. Using the uncapped reciprocals here would break that match.
  out.fade[2] = range[0] * inv_near;
  out.fade[3] = range[1] * inv_far;
  out.percent[0] = params.strength;
  out.percent[1] = out.percent[2] = out.percent[3] = 0.0f;
}

// Marks with 1 the pixels whose scene depth lies in the slice (behind the near quad, in front of
// the far one); the projection then shades those pixels alone. Five stencil clears and eight
// quads a frame (no near quad for split type 0) against five full-screen projections.
void rl_clb_projector_stencil_pass(rl_renderer* renderer, rl_camera* camera, int32_t split_type) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (camera == nullptr || !rl_context_get(&device, &s)) return;
  const rl_state_word saved = s->state_word;
  const uint32_t white = 0xFFFFFFFFu;
  // Type 0 gets one quad fewer than the others and so starts one lower; all types must end on 1,
  // the value the projection's stencil test looks for.
  rl_clear(&white, renderer, RL_CLEAR_STENCIL, 1.0f, split_type == 0 ? 2 : 3);
  s->flags |= RL_STATE_DEPTH_ONLY;
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
  rl_state_set_vertex_format(STENCIL_FORMAT, renderer);
  s->shader_type = 1;
  s->shader_variant = 0;
  rl_shader_library_bind(rl_shader_library::instance(), g_setup.stencil_shader, 0, 0);
  // Blend variant 1 writes no colour, so the quads change the stencil and leave the mask alone.
  rl_state_word word = word_with(saved, 0, 1, 4, 0, 1);
  use_word(word, renderer);
  float range[4];
  shadow_fade_range(split_type, camera, range);
  if (split_type != 0) draw_slice_quad(device, camera, range[0]);
  use_word(word_with(word, -1, -1, 5, -1, -1), renderer);
  // The far quad stands beyond the far distance by the length of the far fade, so pixels that are
  // still fading out are marked as well: far 20 with a reciprocal of 0.5 puts it at 22.
  draw_slice_quad(device, camera, range[1] + 1.0f / range[3]);
  // Built from the saved word, not the quads' word, so the mask channel's blend variant chosen by
  // shadow_map_draw reaches the projection.
  const rl_state_word after = word_with(saved, -1, -1, SLICE_DEPTH_MODE, -1, -1);
  rl_draw_set_state(&after, true);
  s->flags &= ~RL_STATE_DEPTH_ONLY;
}

void shadow_map_draw(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, rl_scene_entity* light,
                     const matrix44& caster, rl_shadow_params& params, const rl_shadow_map_job& job,
                     const rl_entity_list& shadow_list) {
  // Draws and projects one map in a single call, because all maps share one target and the next
  // call clears it.
  rl_state_manager* s = rl_context_state_manager();
  if (sr == nullptr || s == nullptr) return;
  rl_render_target* map = &sr->targets[RL_TARGET_SHADOW_MAP];
  uint32_t width = 0, height = 0, levels = 0;
  rl_texture_get_size(rl_render_target_texture(map), &width, &height, &levels);
  const rl_texture_handle map_texture = rl_render_target_device_texture(map);
  // A target without a size ends here, before the projection divides by its width and height.
  if (width == 0 || height == 0) return;
  shadow_casters_draw(sr, renderer, camera, map, width, height, caster, job, shadow_list);
  // Must be set before the projection, which copies the strength into the shader's percent
  // parameter.
  params.strength = job.strength;
  const rl_state_word saved = s->state_word;
  // The blend variant picks the mask channel; the projection keeps this field while it replaces
  // the others.
  const rl_state_word word = word_with(saved, -1, -1, -1, -1, job.blend_variant);
  rl_draw_set_state(&word, true);
  rl_clb_projector_init(&g_projector, job.fit_box, job.split_type);
  const rl_texture_handle depth = rl_render_target_device_texture(&sr->targets[RL_TARGET_LINEAR_DEPTH]);
  rl_clb_projector_draw(&g_projector, renderer, sr, camera, light, depth, map_texture, width, height, params, job.slot);
  rl_draw_set_state(&saved, true);
}
