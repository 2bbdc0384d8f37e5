/*
 * Runs the frame's shadow work as two steps that the scene renderer calls through hooks. The views
 * step gives the visibility manager one caster volume per map; the scene step clears the screen
 * shadow mask, draws the four sun maps and, when wanted, the drop shadow's map into it, and fills
 * the frame's shadow record. The two are tied by index: the manager's view numbers become the pass
 * bits that pick each map's casters, so both must go through SUN_SPLITS in the same order. The
 * start-up steps are registered during static initialisation and install or clear the hooks. Notes
 * on the maps drawn are kept until the next shadow pass.
 */
#include "render/shadows/shadow_system.h"

#include <new>

#include "base/console.h"
#include "render/assets/time_of_day.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/scene/batched_pass.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/visibility.h"
#include "render/shadows/shadow_fit.h"
#include "render/shadows/shadow_render.h"

namespace {

// Objects made by create and not yet released, and the highest that number has been.
int32_t g_live = 0;
int32_t g_peak = 0;
rl_shadow_frame_notes g_notes;

constexpr float SUN_STRENGTH = 0.95f, DROP_STRENGTH = 0.4f;
// Blend variants that name a mask channel. The sun maps share red and the drop shadow has green to
// itself, so the two can be told apart in the mask.
constexpr int32_t MASK_RED = 2, MASK_GREEN = 3;
// The split types of the four sun maps, in the order of the visibility manager's shadow views.
constexpr int32_t SUN_SPLITS[RL_SHADOW_VIEW_COUNT] = {0, 1, 2, RL_SHADOW_SPLIT_FAR};

// View index 5 gives 32. An index outside 0 to 31 gives 0, which draws no casters and avoids a
// shift beyond the word.
uint32_t pass_bit(int32_t index) { return index >= 0 && index < 32 ? 1u << index : 0u; }

// The volume's planes as the visibility manager takes them.
int32_t volume_planes(const view_frustum& volume, plane* out) {
  // The count is capped because callers pass an array of exactly VIEW_FRUSTUM_MAX_PLANES planes.
  const int32_t count = volume.plane_count < VIEW_FRUSTUM_MAX_PLANES ? volume.plane_count : VIEW_FRUSTUM_MAX_PLANES;
  for (int32_t i = 0; i < count; ++i) out[i] = {volume.planes[i].normal, volume.planes[i].d};
  return count;
}

bool drop_shadow_wanted(vector3* light_position) {
  // Both steps ask this, so the culling volume and the map depend on the same two conditions: the
  // switch and a live camera light. The position is written only when the answer is true.
  return rl_shadow_system::m_drop_shadow_enabled && shadow_drop_light(light_position);
}

void note(const rl_shadow_map_job& job, const vector3& toward) {
  // Maps beyond the capacity are drawn but not noted.
  if (g_notes.count < RL_SHADOW_NOTE_CAPACITY)
    g_notes.maps[g_notes.count++] = {job.slot, job.strength, job.blend_variant, job.split_type, toward, 0u};
}

void draw_map(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, rl_scene_entity* light,
              const matrix44& caster, rl_shadow_params& record, rl_shadow_map_job& job,
              const rl_entity_list& shadow_list, const vector3& toward) {
  note(job, toward);
  // The counter runs on across maps, so the difference taken around the draw is this map's share.
  const uint64_t before = rl_batch_instances_drawn();
  shadow_map_draw(sr, renderer, camera, light, caster, record, job, shadow_list);
  if (g_notes.count > 0)
    g_notes.maps[g_notes.count - 1].batched_casters = uint32_t(rl_batch_instances_drawn() - before);
}

void draw_sun_maps(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, rl_scene_entity* light,
                   const vector3& origin, const rl_shadow_passes& passes, const rl_entity_list& shadow_list) {
  // Used only for the notes; the fit works out its own direction from the light.
  const vector3 toward = shadow_toward_light(light, camera->transform.position);
  for (int32_t i = 0; i < RL_SHADOW_VIEW_COUNT; ++i) {
    // Slot and split type differ for the last map: index 3 is slot 3 but split type 4, the far
    // map.
    const int32_t split = SUN_SPLITS[i];
    matrix44 caster;
    // Each map has its own record for its receiver matrix; the materials' record is a different
    // one, filled at the end of shadow_pass_render.
    rl_shadow_params record;
    rl_shadow_map_job job;
    rl_shadow_system::get();
    shadow_split_fit(caster, record, camera, light, origin, i, split, &job.fit_box);
    // With a first view of 4, the third map (i = 2) takes view 6 and so bit 64. The manager must
    // have been given the volumes in this same order.
    job.pass_bit = pass_bit(passes.first + i);
    job.strength = SUN_STRENGTH;
    job.blend_variant = MASK_RED;
    job.split_type = split;
    job.slot = i;
    draw_map(sr, renderer, camera, light, caster, record, job, shadow_list, toward);
  }
}

void draw_drop_map(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, const vector3& origin,
                   const vector3& light_position, const rl_shadow_passes& passes, const rl_entity_list& shadow_list) {
  matrix44 caster;
  rl_shadow_params record;
  rl_shadow_map_job job;
  rl_shadow_system::get();
  drop_shadow_fit(origin, caster, record, camera, light_position, &job.fit_box);
  job.pass_bit = pass_bit(passes.drop);
  job.strength = DROP_STRENGTH;
  job.blend_variant = MASK_GREEN;
  // Split type 0 has no near quad in the stencil pass, so the mark starts at the camera, and the
  // fade is that of the first cascade.
  job.split_type = 0;
  job.slot = RL_SHADOW_SLOT_DROP;
  // No light entity is passed: the camera light is only a position, and the projection skips
  // applying a light when it gets null.
  draw_map(sr, renderer, camera, nullptr, caster, record, job, shadow_list,
           vector3_normalized_safe(light_position - camera->transform.position));
}

// Each switch is a boolean console variable: an argument sets it, none toggles it.
void drop_shadow_command() {
  rl_shadow_system::m_drop_shadow_enabled = console_bool_variable(
      rl_shadow_system::m_drop_shadow_enabled, "Rl_drop_shadow_enabled", "rl_shadow_system::m_drop_shadow_enabled");
}
void stabilize_command() {
  rl_shadow_system::m_shadow_map_uniform_stabilize =
      console_bool_variable(rl_shadow_system::m_shadow_map_uniform_stabilize, "Rl_shadow_map_stabilize",
                            "rl_shadow_system::m_shadow_map_uniform_stabilize");
}
const console_command* const DROP_COMMAND = console_command_create(
    "Rl_drop_shadow_enabled", "Toggles rl_shadow_system::m_drop_shadow_enabled", 0, drop_shadow_command);
const console_command* const STABILIZE_COMMAND = console_command_create(
    "Rl_shadow_map_stabilize", "Toggles rl_shadow_system::m_shadow_map_uniform_stabilize", 0, stabilize_command);

bool start_step() {
  // Reports success even without a system object, since the hooks are free functions that do not
  // depend on it.
  rl_shadow_system* system = rl_shadow_system::get();
  if (system != nullptr) system->start();
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.shadow_views = rl_shadow_views_step;
  hooks.shadows = rl_shadow_scene_step;
  return true;
}

void stop_step() {
  // The hooks are cleared before the system goes, so the scene renderer has no shadow step left to
  // call once it is released.
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.shadow_views = nullptr;
  hooks.shadows = nullptr;
  rl_shadow_system_release();
}

bool projector_start() {
  rl_clb_projector_setup();
  return true;
}

// The initialiser runs before main, so the factory's step table must already be usable then. The
// value only exists to make the lambda run.
[[maybe_unused]] const bool INSTALLED = [] {
  rl_factory_step_get(RL_STEP_SHADOW_SYSTEM).start = start_step;
  rl_factory_step_get(RL_STEP_SHADOW_SYSTEM).stop = stop_step;
  rl_factory_step_get(RL_STEP_PROJECTOR).start = projector_start;
  rl_factory_step_get(RL_STEP_PROJECTOR).stop = rl_clb_projector_shutdown;
  return true;
}();

}  // namespace

rl_shadow_system::rl_shadow_system() : rl_singleton_phoenix<rl_shadow_system>(this) {}
rl_shadow_system::~rl_shadow_system() = default;

rl_shadow_system* rl_shadow_system::create() {
  // The aligned, non-throwing form returns null on failure, and the counts change only after a
  // success. Memory from here must go back through release, which uses the matching aligned
  // delete.
  auto* system = new (std::align_val_t(16), std::nothrow) rl_shadow_system();
  if (system == nullptr) return nullptr;
  if (++g_live > g_peak) g_peak = g_live;
  return system;
}

void rl_shadow_system::release() {
  // Ends the object's life and frees its storage, so the caller must not touch the pointer
  // afterwards.
  --g_live;
  this->~rl_shadow_system();
  ::operator delete(this, std::align_val_t(16));
}

int32_t rl_shadow_system_live_count() { return g_live; }
int32_t rl_shadow_system_peak_count() { return g_peak; }

void rl_shadow_system_release() {
  // Does nothing when there is no instance, so a second call is harmless once the first has
  // removed it.
  if (rl_shadow_system* system = rl_shadow_system::instance()) {
    system->stop();
    system->release();
  }
}

const rl_shadow_frame_notes& rl_shadow_last_frame() { return g_notes; }

bool shadow_drop_light(vector3* position) {
  const tod_light& light = tod_camera_light();
  // Without a live light the caller's position stays as it was; a null pointer asks only whether
  // there is one.
  if (!light.live) return false;
  if (position != nullptr) *position = light.position;
  return true;
}

void shadow_pass_render(rl_scene_renderer* sr, rl_renderer* renderer, rl_camera* camera, rl_scene_entity* light,
                        const rl_shadow_passes& passes, const rl_entity_list& shadow_list, rl_shadow_params& out) {
  // Reset before the checks, so a frame that returns early reports no maps instead of the previous
  // frame's.
  g_notes.count = 0;
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (sr == nullptr || renderer == nullptr || !rl_context_get(&device, &s)) return;
  // missing: the dynamic morph instances' deformation jobs; there is nothing to wait for.
  const rl_state_block saved = device->data().pending;
  const rl_state_word saved_word = s->state_word;
  const bool saved_in_force = (s->flags & RL_STATE_IN_FORCE) != 0;

  rl_render_target& mask = sr->targets[RL_TARGET_SCREEN_SHADOW_MASK];
  rl_device_set_render_targets_cached(device, mask.colour_view, sr->depth_full);
  const uint32_t white = 0xFFFFFFFFu;
  // White means unshadowed, since the projections only subtract. The clear runs even when shadow
  // quality is 0, because the materials are told to read the mask in either case.
  rl_clear(&white, renderer, RL_CLEAR_COLOR | RL_CLEAR_STENCIL, 1.0f, 0);

  if (sr->settings.shadow_quality != 0 && camera != nullptr) {
    // Taken once for all fits; it must equal the origin the projection reads, or the receiver
    // matrices would not match the positions they are given.
    const vector3 origin = s->render_origin;
    draw_sun_maps(sr, renderer, camera, light, origin, passes, shadow_list);
    vector3 drop_light;
    if (drop_shadow_wanted(&drop_light)) draw_drop_map(sr, renderer, camera, origin, drop_light, passes, shadow_list);
  }

  rl_draw_set_state(&saved_word, saved_in_force);
  rl_device_set_render_targets_cached(device, saved.color_target, saved.depth_target);
  rl_device_set_viewport(device, saved.viewport);
  rl_device_set_depth_range(device, saved.depth_min, saved.depth_max);
  // The maps were drawn with the light's matrices, so the frame's camera is set again for the
  // passes that follow.
  if (camera != nullptr) rl_camera_set(camera);

  rl_shadow_system::get();
  out.shadow_switch = 1;
  out.screen_mask_switch = 1;
  // Shadows have faded out at 60 units; the scale of 0.8 starts the fade at 48.
  out.split = RL_SHADOW_DISTANCE;
  out.scale = 0.8f;
}

void shadow_set_visibility_volumes(rl_visibility_manager* manager, const rl_camera* camera,
                                   const rl_scene_entity* light) {
  if (manager == nullptr) return;
  plane planes[VIEW_FRUSTUM_MAX_PLANES];
  view_frustum volume;
  // The view index and the split type come from the same table that draw_sun_maps uses, so view i
  // marks the casters of map i.
  for (int32_t i = 0; i < RL_SHADOW_VIEW_COUNT; ++i) {
    shadow_split_caster_volume(volume, camera, light, SUN_SPLITS[i]);
    rl_visibility_set_shadow_volume(manager, i, planes, volume_planes(volume, planes));
  }
  vector3 drop_light;
  const bool drop = camera != nullptr && drop_shadow_wanted(&drop_light);
  if (drop) drop_shadow_caster_volume(volume, camera, drop_light);
  // Without a drop shadow the count is 0, because the array still holds the last sun map's planes.
  rl_visibility_set_drop_shadow_volume(manager, planes, drop ? volume_planes(volume, planes) : 0);
}

rl_shadow_passes shadow_passes_of(const rl_visibility_manager* manager) {
  // Without a manager the defaults of the struct are returned.
  rl_shadow_passes passes;
  if (manager != nullptr) {
    passes.first = manager->first_shadow_view;
    passes.drop = manager->drop_shadow_view;
  }
  return passes;
}

void rl_shadow_views_step(rl_scene_renderer*, rl_scene_frame& frame) {
  // Must run before visibility marks the casters, since the layer bits the maps test come from
  // these volumes.
  shadow_set_visibility_volumes(rl_visibility_manager_of(frame.scene), frame.camera, frame.light);
}

void rl_shadow_scene_step(rl_scene_renderer* sr, rl_scene_frame& frame) {
  // The view numbers come from the manager of the same scene that received the volumes, so the
  // pass bits fit the marks on the entities in the shadow list.
  const rl_shadow_passes passes = shadow_passes_of(rl_visibility_manager_of(frame.scene));
  shadow_pass_render(sr, rl_renderer::instance(), frame.camera, frame.light, passes, sr->shadow_list, frame.shadow);
}
