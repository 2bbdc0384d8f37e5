#pragma once
// Effect objects: every running effect is a world object of class "object_effect" (type 4) that
// owns at most one particle instance, a plain sound and an attack-loop-release sound, follows a
// host object or the camera, fades and pauses by distance, and dies when its particles, its sounds
// or its stop request say so. Game code creates one by effect-table row with the effect_create
// family, keeps its handle, and stops it with object_effect_stop. One pass a frame updates them.
// Effects live on the main thread; the effect pool and the parameter-override pool have locks
// because objects may be created while other threads create theirs.

#include <cstdint>

#include "base/geometry.h"
#include "base/matrix.h"
#include "world/object.h"

struct effect_info;
struct effect_instance;

constexpr const char* OBJECT_EFFECT_CLASS_NAME = "object_effect";
constexpr uint8_t OBJECT_EFFECT_TYPE = 4;
constexpr int OBJECT_EFFECTS_MAX = 512;
constexpr int EFFECT_PARAM_OVERRIDES_MAX = 3072;
// Indices of the effect parameters callers set most (the whole list is in effect_params.h).
constexpr int EFFECT_PARAM_OBJECT_SPEED = 0;
constexpr int EFFECT_PARAM_OBJECT_SIZE = 1;
// Particle renderables an effect with a visual needs free to be created.
constexpr int EFFECT_RENDERABLES_RESERVE = 20;
constexpr int EFFECT_CATEGORIES = 3;
// Any coordinate at or beyond this puts an effect at EFFECT_FAR_PLACE on every axis.
constexpr float EFFECT_FAR_LIMIT = 1e7f;
constexpr float EFFECT_FAR_PLACE = 1e6f;

using effect_hook_fn = void (*)(void* user);

class object_effect final : public object {
 public:
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return OBJECT_EFFECT_CLASS_NAME; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // Kept in zone states while running.
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void on_destroy() override;
  // Render preparation.
  void update_render() override;
  void on_parent_event(int event) override;
  void release() override;

  effect_instance* instance = nullptr;
  uint8_t state = 0;  // 1 streamed in
  vector3 host_offset;
  matrix33 host_orientation;
  int32_t host_tag = -1;
  const effect_info* row = nullptr;
  object_handle source = OBJECT_HANDLE_NONE;
  int32_t stop_level = -1;
  vector3 last_position;
  bool attached_to_camera = false;
  bool attached_to_camera_orient = false;
  bool stop_when_host_destroyed = false;
  bool apply_params = true;
  float age = 0.0f;
  effect_hook_fn pre_update = nullptr;
  effect_hook_fn post_update = nullptr;
  effect_hook_fn render_hook = nullptr;
  void* hook_user = nullptr;
  bool bbox_dirty = true;
  int32_t sky_element = -1;
  int32_t category = 0;
  int32_t visual = -1;
  bool looping = false;
  bool visible = false;
  bool vfx_kill_particles = false;
  float kill_fade_time = 0.0f;
  float kill_timer = 0.0f;
  bool faded_out = false;
  float saved_time = 0.0f;
  bbox effect_box;
  bbox swept_box;
  int32_t sound = -1;
  int32_t sound_alr = -1;
  int32_t sound_instance = -1;
  int32_t sound_alr_instance = -1;
  float volume = 1.0f;
  bool kill_sound_when_done = false;
  bool sound_follows_effect = false;
  int32_t first_override = -1;  // ring of parameter overrides
  int32_t override_count = 0;
};

// Registers the class with the world's class registry (type 4, pool of 512); once, before the
// world starts. False with the registry's reason.
bool object_effect_class_register();

// Creates an effect of the row at the place (or on the host, at its tag); its handle, or
// OBJECT_HANDLE_NONE: no row, a dedicated host, a culled visual without a sound, fewer than 20
// free particle renderables, a full pool, or a visual whose template is not loaded.
object_handle effect_create(const effect_info* row, const vector3& position, const matrix33& orientation, bool looping,
                            object_handle host, int host_tag, object_handle source, float volume,
                            bool attached_to_camera, int category);
// The same by row index (none for an index outside the table).
object_handle effect_create_by_index(int row, const vector3& position, const matrix33& orientation, bool looping,
                                     object_handle host, int host_tag, object_handle source, float volume,
                                     bool attached_to_camera, int category);
// At the host's place, or its attach point `host_tag` (-1: none), attached to it.
object_handle effect_create_on_object(object_handle host, const effect_info* row, int host_tag, bool looping,
                                      object_handle source, float volume);
object_handle effect_create_on_object_by_index(object_handle host, int row, int host_tag, bool looping,
                                               object_handle source, float volume);

// On a piece of a building mover: at the piece's world transform unless a place and orientation
// are given, hosted by the mover; OBJECT_HANDLE_NONE when the handle is not a building mover that
// holds the piece (the reason in the message buffer) or the effect cannot be made.
object_handle effect_create_on_mover_piece(int row, object_handle mover, int piece, bool looping,
                                           const vector3* position, const matrix33* orientation);

// The effect behind the object or handle; null when it is not an effect.
object_effect* object_effect_from_object(object* obj);
object_effect* object_effect_from_handle(object_handle handle);

// Stop levels: 0 clears looping; 1 stops emission (or starts the kill fade) and lets the sounds go;
// levels only rise (-1 and anything not above the current level do nothing).
void object_effect_stop(object_effect* effect, int level);
// A level-1 stop only while the effect runs.
void object_effect_stop_soft(object_effect* effect);
void object_effect_stop_if_host_bound(object_effect* effect);
// An expression parameter's value (a full override pool drops it). Before each of the effect's
// updates (and its render preparation) its values are written into the game variables of their
// parameters (indices 0 to 13; other indices are kept but written nowhere).
void object_effect_set_param(object_effect* effect, int index, float value);
// The parameter's value, false when it has no override.
bool object_effect_param(const object_effect* effect, int index, float* value);
void object_effect_set_tint(object_effect* effect, const float rgba[4]);
// Moves the effect to the host (its tag, -1 none), keeping its place relative to it.
void object_effect_attach(object_effect* effect, object_handle host, int tag);
void object_effect_detach(object_effect* effect);
// One frame of one effect (also run by the code that owns effects of its own).
void object_effect_update(object_effect* effect, float dt);
// The per-frame pass over every effect of the world.
void object_effect_pass(float frame_time);
void object_effect_destroy_all();

// The effect that holds the screen blur, OBJECT_HANDLE_NONE when none does.
object_handle object_effect_blur_owner();
// Live effect objects, and those counted in a category (1 or 2; 0 is never counted).
int effect_object_count();
int effect_category_count(int category);
int effect_param_overrides_used();

// The sky: the orbital an effect stands for, and the offset from the camera at which the sun's
// effect last placed itself.
void object_effect_set_orbital(object* effect, int orbital);
vector3 object_effect_sun_offset();

// The free particle renderables the creation checks; tests and tools may set another counter.
using effect_renderables_fn = int (*)();
void effect_renderables_counter_set(effect_renderables_fn counter);
// Whether this machine is a multiplayer host without a local player (no effect is made there).
using effect_dedicated_fn = bool (*)();
void effect_dedicated_host_check_set(effect_dedicated_fn check);
