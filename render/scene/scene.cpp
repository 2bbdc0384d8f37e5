/*
 * Creates, counts and tears down scenes, and moves their render origin. rl_scene_new constructs
 * and counts a scene; rl_scene_setup then runs once on it, adding the occluder array and, through
 * the hook table, the scene renderer and the sun light. One pointer names the default scene, and
 * set-up borrows it because a new light joins whichever scene it names. release lowers the count,
 * and the destructor lets go of what the scene owns.
 */
#include "render/scene/scene.h"

#include <cstdlib>
#include <new>

#include "base/hook_table.h"
#include "base/message.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/resources/scene_entity.h"

namespace {

rl_scene* g_default_scene = nullptr;
const rl_scene_hooks DEFAULT_HOOKS{};
rl_scene_hooks g_hooks = DEFAULT_HOOKS;
int32_t g_live = 0;
int32_t g_peak = 0;

void reset_outlines(rl_scene* scene) {
  for (vector4& colour : scene->outline_colours) colour = vector4{0.0f, 0.0f, 0.0f, 1.0f};
  for (uint32_t& layer : scene->outline_layers) layer = 0;
}

// The sun lights the scene through the scene renderer and the shadow system, not through the
// light partition: it is taken out of it again right after it joined.
void setup_sun_light(rl_scene* scene) {
  // The light class installs the hook; without it the scene has no sun.
  if (g_hooks.create_sun_light == nullptr) return;
  scene->sun_light = g_hooks.create_sun_light();
  if (scene->sun_light == nullptr) return;
  rl_scene_detach_light(scene, scene->sun_light);
}

}  // namespace

HOOK_TABLE_DEFINE(rl_scene_hooks, g_hooks, DEFAULT_HOOKS);

rl_scene_hooks& rl_scene_hooks_get() { return g_hooks; }

rl_scene::rl_scene() {
  hdr_settings_defaults(hdr);
  if (g_hooks.create_visibility_manager != nullptr) visibility_manager = g_hooks.create_visibility_manager(this);
}

rl_scene::~rl_scene() {
  // Cleared first, so that rl_scene_default cannot hand out a scene that is being deleted.
  if (g_default_scene == this) g_default_scene = nullptr;
  if (sun_light != nullptr) sun_light->release();
  if (visibility_manager != nullptr) visibility_manager->release();
  // Set-up makes scene_renderer an alias of this pointer, so only the owned one is released.
  if (owned_scene_renderer != nullptr) owned_scene_renderer->release();
  // Every partition the scene holds goes with it (the render world made all four for it).
  for (rl_partition_system*& partition : partitions) {
    if (partition != nullptr) partition->release();
    partition = nullptr;
  }
  if (owns_occluders) std::free(occluders);
  occluders = nullptr;
}

void rl_scene::release() {
  --g_live;
  delete this;
}

rl_scene* rl_scene_new() {
  auto* scene = new (std::nothrow) rl_scene;
  if (scene == nullptr) {
    msg_set("No memory for the render scene.");
    return nullptr;
  }
  ++g_live;
  if (g_live > g_peak) g_peak = g_live;
  return scene;
}

int32_t rl_scene_live_count() { return g_live; }
int32_t rl_scene_peak_count() { return g_peak; }

void rl_scene_setup(rl_scene* scene) {
  if (scene == nullptr || scene->setup_done) return;
  // The sun-light hook takes no scene, so the new light can find this one only through the default
  // pointer.
  rl_scene* remembered = rl_scene_default();
  rl_scene_set_default(scene);

  // Set before the work, so a step that fails below is not tried again by a second call.
  scene->setup_done = true;
  size_t bytes = sizeof(rl_occluder*) * RL_SCENE_OCCLUDER_CAPACITY;
  // aligned_alloc wants a size that is a multiple of the alignment: 1000 pointers of 8 bytes make
  // 8000, which is 500 times 16, and the rounding keeps this true for other capacities.
  scene->occluders = static_cast<rl_occluder**>(std::aligned_alloc(16, (bytes + 15) & ~size_t(15)));
  if (scene->occluders != nullptr) {
    scene->occluder_capacity = RL_SCENE_OCCLUDER_CAPACITY;
    scene->occluder_count = 0;
    scene->owns_occluders = true;
  } else {
    msg_set("No memory for the scene's occluder list; occluders stay unlisted.");
  }

  if (g_hooks.create_scene_renderer != nullptr) {
    scene->owned_scene_renderer = g_hooks.create_scene_renderer(scene);
    scene->scene_renderer = scene->owned_scene_renderer;
  }
  setup_sun_light(scene);

  rl_scene_set_default(remembered);
  reset_outlines(scene);
}

void rl_scene_reorigin_at(rl_scene* scene, const vector3& candidate, uint32_t frame) {
  if (scene == nullptr) return;
  if (!(vector3_length(candidate - scene->render_origin) > RL_SCENE_REORIGIN_DISTANCE)) return;
  // The last frame is compared unsigned: -1 (never moved) counts as a wrapped counter.
  uint32_t last = static_cast<uint32_t>(scene->reorigin_frame);
  // After a move at frame 100, frame 130 is refused (30 is not more than 30) and 131 passes. The
  // initial -1 reads as 4294967295, so the first move does not have to wait.
  if (!(frame < last || frame - last > RL_SCENE_REORIGIN_FRAMES)) return;
  scene->render_origin = candidate;
  scene->reorigin_frame = static_cast<int32_t>(frame);
}

void rl_scene_reorigin(rl_scene* scene, const vector3& candidate) {
  rl_renderer* renderer = rl_renderer::instance();
  rl_scene_reorigin_at(scene, candidate, renderer != nullptr ? renderer->frame_count : 0);
}

rl_scene* rl_scene_default() { return g_default_scene; }

void rl_scene_set_default(rl_scene* scene) { g_default_scene = scene; }
