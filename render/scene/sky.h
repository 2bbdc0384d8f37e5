#pragma once
// The sky renderables: the skybox instance that draws up to four layers (the dome and cloud mesh
// instances the sky code builds) and, before a chosen layer, the orbitals as camera-facing
// squares, the star field (5,000 point and 1,000 billboard stars, built once from the star
// catalogue) and the meteor shower (16 meteors crossing the sky at height 200); it also keeps the
// weather's lightning flashes (at most 15) for the frame.
//
// Every draw goes through a `sky_draw_backend` (render/scene/sky_draw implements it over the
// renderer), so the draw order can be checked without a device.

#include <cstdint>

#include "base/random.h"
#include "base/vector.h"
#include "render/assets/sky_data.h"
#include "render/core/rl_base_object.h"

class rl_object_pool;

constexpr int SKYBOX_LAYERS_MAX = 4;
constexpr int SKYBOX_POOL_SIZE = 2;
constexpr uint32_t SKYBOX_CLASS_TAG = 0x44CD27A0u;

// ---- Star catalogue and star field ----

struct star_entry {
  float longitude;   // radians, (-2π, 0]
  float latitude;    // radians, [-π/2, 0.2618]
  float brightness;  // 0.0002 to 0.2679
};

constexpr int STAR_CATALOGUE_SIZE = 5456;
constexpr int STAR_BILLBOARD_ENTRIES = 1000;
constexpr int STAR_POINTS = 5000;
constexpr int STAR_BILLBOARDS = 1000;
constexpr int STAR_BILLBOARD_VERTICES = STAR_BILLBOARDS * 6;
constexpr float STAR_FIXED_SCALE = 4096.0f;

// The catalogue, ordered by falling brightness: generated once from a fixed seed.
const star_entry* star_catalogue();

// Packs one star as (latitude', longitude, size, phase) x 4096: latitude' = latitude - 15°, and
// the star is dropped (false) unless latitude' < -4°; size = max(brightness x size_scale, 0.0015).
bool star_pack(const star_entry& entry, float size_scale, float phase, int16_t out[4]);

struct rl_star_field {
  int16_t points[STAR_POINTS][4] = {};                  // 8 bytes each
  int16_t billboards[STAR_BILLBOARD_VERTICES][6] = {};  // 12 bytes each: star, then u, v
  float strength = 1.0f;
  bool built = false;
  uint32_t generation = 0;  // counts the builds, so a drawer's derived data knows when to redo it
};
rl_star_field& star_field();
// Builds both vertex arrays from the catalogue; twinkle phases come from the program's generator.
void star_field_init(rl_star_field& field);

// ---- Meteor shower ----

constexpr int METEORS = 16;
constexpr int METEOR_VERTEX_FLOATS = 9;  // start (3), line parameter, velocity (3), birth, lifetime
constexpr int METEOR_VERTEX_BYTES = METEORS * 2 * METEOR_VERTEX_FLOATS * 4;

struct meteor {
  vector3 start;
  vector3 velocity;
  float birth = 0.0f;
  float lifetime = -1.0f;  // -1: not flying
  int next_free = -1;
};

// The meteors' own generator's seed (the shower draws on the render thread).
constexpr uint32_t METEOR_SEED = 0x5EED3E7Eu;
struct rl_meteor_shower {
  float strength = 1.0f;
  mt_random_generator random{METEOR_SEED};
  meteor meteors[METEORS];
  int free_head = -1;
  float interval_min = 2.0f, interval_range = 10.0f;
  float lifetime_min = 2.5f, lifetime_range = 2.5f;
  float speed_min = 100.0f, speed_range = 100.0f;
  float last_update = 0.0f;
  float accumulated = 0.0f;
  float interval = 2.0f;
};
rl_meteor_shower& meteor_shower();
// Every meteor free (chained 0 -> 15), the clock at `now`.
void meteor_shower_init(rl_meteor_shower& shower, float now);
// Retires meteors past their lifetime and spawns new ones; the clock moves at most 0.5 s a call.
void meteor_shower_update(rl_meteor_shower& shower, float now, float view_distance);
// Two vertices per meteor, free ones included: METEOR_VERTEX_BYTES / 4 floats.
void meteor_shower_write_vertices(const rl_meteor_shower& shower, float* out);

// ---- Skybox instance ----

class rl_renderable_instance;
struct rl_skybox_renderable_instance;

constexpr int SKY_FLASHES_MAX = 15;

// A lightning flash of the weather as the sky keeps it: where it lights the sky from and how
// strongly.
struct sky_flash {
  vector3 direction;
  float strength = 0.0f;
};

// The draw state and the draws the sky goes through.
class sky_draw_backend {
 public:
  virtual ~sky_draw_backend() = default;
  // Saves the state word, the sky flag and the ambient colour; sets the sky's state (depth
  // variant 1, blend variant 4, depth bias 0), ambient (0, 0, 0, 1) and the sky flag.
  virtual void sky_begin() = 0;
  virtual void sky_end() = 0;
  virtual void set_blend_mode(int mode) = 0;
  // A layer: a mesh instance whose materials the sky code feeds, placed at the sky's position.
  virtual void draw_layer(rl_renderable_instance* layer, const vector3& position) = 0;
  // A camera-facing square at `centre` with half-size `half_size`.
  virtual void draw_orbital(const tod_orbital_render& orbital, const vector3& centre, float half_size) = 0;
  virtual void draw_stars(const rl_star_field& field) = 0;
  virtual void draw_meteors(const rl_meteor_shower& shower) = 0;
  // The renderer's time in seconds and the view camera's view distance.
  virtual float now() = 0;
  virtual float view_distance() = 0;
};

// One of the renderer's pooled classes: taken from its pool of 2 (tag SKYBOX_CLASS_TAG), given
// back by `release` (deferred while render commands are). The layers stay their maker's.
struct rl_skybox_renderable_instance : rl_base_object {
  ~rl_skybox_renderable_instance() override;
  void release() override;

  uint32_t tag = SKYBOX_CLASS_TAG;
  vector3 position;
  rl_renderable_instance* layers[SKYBOX_LAYERS_MAX] = {};
  int layer_count = 0;
  sky_flash flashes[SKY_FLASHES_MAX];
  int flash_count = 0;
  tod_orbital_render orbitals[TOD_ORBITALS_MAX];
  int orbital_count = 0;
  int insert_index = 0;
};

// An instance from the pool of 2, or null when the pool is empty.
rl_skybox_renderable_instance* skybox_instance_new();
// Adds a layer to the instance made last; false when it has 4 (or there is none).
bool skybox_instance_add_layer(rl_renderable_instance* layer);
// Gives it back to the pool (its `release`).
void skybox_instance_release(rl_skybox_renderable_instance* instance);
// The pool the renderer's factory builds (tests build it from their own memory).
rl_object_pool& skybox_instance_pool();
// Draws the layers in order with the orbitals, stars and meteors before layer insert_index (after
// the last layer when the index is at or beyond the count).
void skybox_draw(rl_skybox_renderable_instance& instance, sky_draw_backend& backend);
