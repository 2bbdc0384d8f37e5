#pragma once
// The calling thread's draw state: the fields the immediate drawing API reads and writes, the
// shader selection, the values behind the shader constant registers the renderer owns, the world
// matrices and the camera matrices with their products. Every drawing thread has one (its renderer
// context's); the operations below act on the calling thread's state manager and device.
//
// Constant registers owned here (four floats each): pixel 0 (scalar, 0, 0, 0), pixel 1 base colour
// times tint, pixel 2 and 15 vectors with w = 1, pixel 3 fog colour; vertex 0..3 the transposed
// view-projection, 4 the camera vector, 7 (and pixel 7) the time vector, 12 the vertex parameters,
// 16..18 the transposed world matrix relative to the render origin, 19 the render origin.

#include <cstdint>

#include "base/matrix.h"
#include "render/core/rl_base_object.h"
#include "render/device/rl_device.h"

struct rl_renderer;

// Flag bits.
constexpr uint32_t RL_STATE_IN_FORCE = 0x1;         // the draw state is in force
constexpr uint32_t RL_STATE_DEPTH_ONLY = 0x2;       // the thread is in a depth-only pass
constexpr uint32_t RL_STATE_MATERIAL_ALPHA = 0x4;   // the bound material switched alpha testing on
constexpr uint32_t RL_STATE_DEFAULT_GROUP_0 = 0x8;  // material binds default to technique group 0
constexpr uint32_t RL_STATE_SCISSOR = 0x10;
constexpr uint32_t RL_STATE_MULTISAMPLE = 0x20;
constexpr uint32_t RL_STATE_DIRTY = 0x40;  // changed since the last capture

constexpr int RL_WORLD_STACK_SIZE = 16;

// Culling values: 0 back faces, 1 front faces, 2 none, 3 the thread's default.
constexpr uint32_t RL_CULL_BACK = 0, RL_CULL_FRONT = 1, RL_CULL_NONE = 2, RL_CULL_DEFAULT = 3;

// Everything `rl_state_manager_copy` copies.
struct rl_state_fields {
  uint32_t flags = RL_STATE_DEFAULT_GROUP_0;
  float draw_color[4] = {};
  int32_t texture = -1;
  int32_t video_planes[3] = {-1, -1, -1};
  int32_t custom_material = -1;
  int32_t vertex_format = -1;
  uint32_t shader_type = 0;
  uint32_t shader_variant = 0;
  int32_t technique = -1;
  uintptr_t bound_shader = 0;
  uint32_t state_word = 0;
  uint32_t cull = 0;
  uint32_t default_cull = 0;
  uint32_t lazy_mode = 0;
  float base_color[4] = {};
  float tint[4] = {};
  float pixel_scalar = 0.0f;
  uint32_t spare_word = 0;
  vector3 camera_vector;  // camera position minus the render origin
  vector3 render_origin;
  float fog_color[4] = {};
  float ps_vector2[4] = {};
  float ps_vector15[4] = {};
  float vs_params[4] = {};
  float time_vector[4] = {};
  uint32_t target_width = 0;
  uint32_t target_height = 0;
  int32_t depth_bias = 0;  // 0..4
  rl_rect scissor;
  int32_t world_index = 0;
  matrix43 world[RL_WORLD_STACK_SIZE];
  matrix44 view;
  matrix44 projection;
  matrix44 viewport;  // clip space to pixels
  matrix44 view_projection;
  matrix44 view_projection_viewport;
  matrix44 world_view_projection;
  matrix44 matrix8;  // written by its users, sent as registers 8..11
};

constexpr uint32_t RL_STATE_MANAGER_TAG = 0x01657ABB;

class rl_state_manager final : public rl_base_object, public rl_state_fields {
 public:
  // From the pool (`rl_state_manager_new`); null when it is empty.
  static rl_state_manager* create();
  // Destroys the manager and stacks its slot again when it is one of the pool's.
  void release() override;

  uint32_t debug_tag = 0;
  uint32_t uncopied[3] = {};  // words of their users that a copy leaves alone

 private:
  friend rl_state_manager* rl_state_manager_new();
  rl_state_manager() = default;
  ~rl_state_manager() override = default;
};

// The managers of the renderer: the main one and one per thread that holds a private device, ten
// slots on a last-in first-out free stack (slot 9 is handed out first, a returned slot next).
// Taking and returning run under a lock, as threads switch devices at any time.
constexpr int RL_STATE_MANAGER_CAPACITY = 10;
// A freshly constructed manager carrying the tag, or null when all ten are held.
rl_state_manager* rl_state_manager_new();
// Stacks the ten slots again, slot 0 at the bottom; false (nothing changed) while any is held.
bool rl_state_manager_pool_init();
// The slot of a manager of the pool (0..9), -1 for any other address.
int rl_state_manager_slot(const rl_state_manager* state);
int rl_state_managers_in_use();

void rl_state_manager_copy(rl_state_manager* destination, const rl_state_manager* source);
void rl_state_manager_release(rl_state_manager* state);

// ---- setters that store, mark the state dirty and upload their registers (false: no context) ----
bool rl_state_set_base_color(float r, float g, float b, float a);
bool rl_state_set_tint(float r, float g, float b, float a);
bool rl_state_set_fog_color(float r, float g, float b, float a);
bool rl_state_set_time_vector(float x, float y, float z, float w);
// The fourth value is stored; the register receives 1.
bool rl_state_set_ps_vector2(float x, float y, float z, float w);
bool rl_state_set_ps_vector15(float x, float y, float z, float w);
// Register 12 receives the second, first, third and fourth value in that order.
bool rl_state_set_vs_params(float a, float b, float c, float d);
bool rl_state_set_pixel_scalar(float scalar);
bool rl_state_set_camera_vector(const vector3& camera_vector);
// World-stack index := 0, world matrix 0 := the matrix.
bool rl_state_set_world(const matrix43& world);
// Uploads vertex registers 16..19 (world relative to the render origin, the origin) and 0..3.
bool rl_state_commit_transforms();
// Uploads vertex registers 0..3 (the view-projection, transposed).
bool rl_state_upload_view_projection();
// Rebuilds the viewport (clip space to pixels) matrix and the products.
bool rl_state_set_screen_size(uint32_t width, uint32_t height);
// view-projection, view-projection-viewport and world-view-projection, in double precision.
bool rl_state_update_matrices();
// Stores the index and makes the renderer's vertex format of that index pending (0..29).
bool rl_state_set_vertex_format(uint32_t index, rl_renderer* renderer);

// ---- snapshot records ----
constexpr uint32_t RL_STATE_RECORD_MAGIC = 0x21436587u;
constexpr uint32_t RL_STATE_RECORD_SIZE = 236;
// Writes a record at the next 4-byte aligned position from `position` (or at position + *count
// when position is aligned; callers pass 0). *count becomes the bytes skipped plus the record's
// size. False, writing nothing, when that exceeds `room`.
bool rl_state_capture(uint8_t* position, const rl_state_manager* state, uint32_t* count, uint32_t room);
// Restores the record at base + *offset through the setters and advances *offset. A record whose
// magic is wrong, or that does not fit within `size` bytes of base, changes nothing (false).
bool rl_state_restore(const uint8_t* base, uint32_t* offset, uint32_t size);
