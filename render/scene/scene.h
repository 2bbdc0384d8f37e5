#pragma once
// `rl_scene`: the container of the rendered world: its four partitions (scene entities and
// instances, lights, low-detail terrain pieces, landmarks), its sun light, visibility manager,
// scene renderer and occluder list, the per-frame environment records the render-world glue
// copies in, and the render origin every world position is made relative to before it reaches a
// shader. The game has one scene, made by the render world's start-up, which also makes it the
// current default scene that new scene entities join.
//
// Membership (adding and removing entities, lights, low-detail and landmark instances) is in
// scene_membership.h.

#include <cstdint>

#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/scene/hdr_settings.h"
#include "render/scene/partition.h"

class rl_occluder;
class rl_scene_entity;

constexpr int RL_SCENE_PARTITION_COUNT = 4;
constexpr int RL_SCENE_PARTITION_ENTITIES = 0, RL_SCENE_PARTITION_LIGHTS = 1, RL_SCENE_PARTITION_LOW_LOD = 2,
              RL_SCENE_PARTITION_LANDMARKS = 3;
constexpr int32_t RL_SCENE_OCCLUDER_CAPACITY = 1000;
// The render origin moves to a candidate farther than this ...
constexpr float RL_SCENE_REORIGIN_DISTANCE = 20.0f;
// ... when the renderer's frame counter is more than this past the last move (or wrapped below it).
constexpr uint32_t RL_SCENE_REORIGIN_FRAMES = 30;

// The overlay record (20 words), written by the render-world glue before it is enabled.
struct rl_scene_overlay {
  uint8_t enabled = 0;
  uint8_t flag = 1;
  float first = 40.0f;
  float second = 10.0f;
  float values[16] = {};
  uint32_t last = 0;
};

class alignas(16) rl_scene final : public rl_base_object {
 public:
  // The construction values; creates the visibility manager through its hook.
  rl_scene();
  // Releases the sun light, the visibility manager, the owned scene renderer and the partitions,
  // and frees the occluder array when the scene owns it.
  ~rl_scene() override;
  // Live count - 1, then the scene is deleted.
  void release() override;

  bool setup_done = false;
  // Occluder list (filled by the occluders themselves); the set-up gives it a 1000-entry array.
  rl_occluder** occluders = nullptr;
  int32_t occluder_capacity = 0;
  int32_t occluder_count = 0;
  bool owns_occluders = false;
  int32_t reserved_word = -1;
  uint32_t visibility_frame = 0;  // advanced once per visibility computation
  float fog[8] = {0.0f, 1.0f, 0.01f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  // Colour (four), intensity, then 1, 0, 1, 0, 1.
  float colour_correction[10] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  hdr_settings hdr;  // filled by its defaults at construction
  bool distortion = false;
  float particle_lighting[11] = {};
  vector4 ambient{0.3f, 0.3f, 0.3f, 1.0f};
  vector4 back_ambient{0.3f, 0.3f, 0.3f, 1.0f};
  // The `rl_light` the sun-light hook made (held as an entity: the scene does not depend on the
  // light class).
  rl_scene_entity* sun_light = nullptr;
  rl_scene_entity* main_light_override = nullptr;  // not owned
  // Held as base objects: the scene makes both through the hooks their own classes install.
  rl_base_object* visibility_manager = nullptr;
  rl_base_object* owned_scene_renderer = nullptr;
  rl_base_object* scene_renderer = nullptr;
  rl_partition_system* partitions[RL_SCENE_PARTITION_COUNT] = {};
  vector4 outline_colours[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  uint32_t outline_layers[4] = {};
  float far_fade_near = 65.0f;
  float far_fade_far = 75.0f;
  uint32_t far_fade_word = 0;
  vector3 render_origin;
  int32_t reorigin_frame = -1;  // renderer frame of the last move
  int32_t entity_count = 0;
  int32_t light_count = 0;
  int32_t explosion = -1;
  float time_seconds = 0.0f;
  float night_factor = 0.0f;
  uint32_t time_word = 0;
  uint32_t entity_kind_masks[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  rl_scene_overlay overlay;
  uint8_t last_byte = 0;
};

// What later parts of the renderer make for a scene; each is null until that part installs it.
struct rl_scene_hooks {
  // Creates and initialises the scene's visibility manager (at construction).
  rl_base_object* (*create_visibility_manager)(rl_scene* scene);
  // Creates the scene renderer, initialises it with the device's size and the renderer's requested
  // quality and stores the scene in it (at the set-up).
  rl_base_object* (*create_scene_renderer)(rl_scene* scene);
  // Makes the sun light (directional, colour (0, 0, 0, 1), near 10000, far 10001, at the origin
  // with a box of half-size 10001), which joins the current scene's lights as every light does.
  // The light class installs `rl_light_create_sun` here.
  rl_scene_entity* (*create_sun_light)();
};
rl_scene_hooks& rl_scene_hooks_get();

// Allocates (16-byte aligned) and constructs a scene; null when out of memory. Counts it live.
rl_scene* rl_scene_new();
int32_t rl_scene_live_count();
int32_t rl_scene_peak_count();

// The set-up, once, after the four partitions are stored: the occluder array, the scene renderer,
// the sun light (taken out of the light partition at once, or by render command 3 while commands
// are deferred), the outline settings reset. The scene is the default scene during it.
void rl_scene_setup(rl_scene* scene);

// Moves the render origin to the candidate when it is more than 20 m away and the renderer's
// frame counter is more than 30 past the frame of the last move, or below it (wrapped).
void rl_scene_reorigin(rl_scene* scene, const vector3& candidate);
// The same at a given frame counter.
void rl_scene_reorigin_at(rl_scene* scene, const vector3& candidate, uint32_t frame);

// The scene new entities join (null when none).
rl_scene* rl_scene_default();
void rl_scene_set_default(rl_scene* scene);

#include "render/scene/scene_membership.h"
