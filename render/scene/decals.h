#pragma once
// Decals: the registry that groups them under 32-bit ids (so one placement can be tinted, faded or
// destroyed at once), the pool of decal requests kept for the hand-off while the render thread
// draws, and planar decals: a box projected onto the owner instance's own geometry, kept relative
// to it, with their pool, the program-wide ring of live planar decals (oldest first, recycled when
// the pool runs out) and the shader constants in vertex registers 45..51.
//
// Registers of a planar decal: 45 tint x k (k = tint alpha x the decal's alpha); 46 the ramps
// (1 / (b - a), -a / (b - a), 1 / (c - d), -d / (c - d)); 47 the local position; 48..50 the local
// orientation's rows; 51 (1 / size x, 1 / size y, 1 / size z, age in ms).

#include <cstdint>

#include "base/matrix.h"
#include "render/resources/material_effect.h"

struct decal_request;
class rl_object_pool;
class rl_renderable_instance;

constexpr int RL_DECAL_REGISTRY_SIZE = 2048;
constexpr int RL_DECAL_REQUEST_POOL_SIZE = 256;
constexpr int RL_PLANAR_DECAL_POOL_SIZE = 256;
constexpr uint32_t RL_PLANAR_DECAL_TAG = 0x21436587;
// The narrowest ramp and the smallest box side the constants divide by: equal ramp ends make a
// hard step at that value, and a box side of 0 (or less) is refused.
constexpr float RL_DECAL_MIN_RAMP_WIDTH = 0.0001f;

constexpr int RL_DECAL_REG_TINT = 45;
constexpr int RL_DECAL_REG_RAMPS = 46;
constexpr int RL_DECAL_REG_POSITION = 47;
constexpr int RL_DECAL_REG_ORIENTATION = 48;  // three rows, 48..50
constexpr int RL_DECAL_REG_SIZE = 51;

// ---- the registry ----

// While the render thread draws: queues the request (command 4) for the instance under the group
// (a fresh id, reserved in the registry, for -1) and answers true; false with a reason when the
// request pool is full. Otherwise the request is applied at once (`add_material_effect`): true
// when a decal was made, and the group id becomes the one it was filed under.
bool rl_decal_create(const decal_request* request, int32_t* group_id, rl_renderable_instance* instance);
// Destroys every decal of the group (each leaves its owner's ring and is released) and the id;
// queued as command 5 while the render thread draws.
void rl_decal_group_destroy(int32_t group_id);
void rl_decal_group_set_tint(int32_t group_id, const float tint[4]);
// Every decal not already fading by request fades out over `duration_ms` from now.
void rl_decal_group_fade_out(int32_t group_id, int32_t duration_ms);
// The group's first decal slot (null for an id reserved before any decal); null when the id is
// not registered.
rl_decal** rl_decal_group_find(int32_t group_id);
int rl_decal_group_count();
// Flags, tint, alpha 1.0, birth now, fade and lifetime from the request.
void rl_decal_init_from_request(rl_decal* decal, const decal_request* request);
// A box request's box (size x 0.5 either side); other kinds leave min and max untouched.
void rl_decal_request_bbox(vector3* min, vector3* max, const decal_request* request);
// Requests waiting for the hand-off.
int rl_decal_requests_queued();
// Empties the registry and the request pool (tests, shut-down); decals are not released.
void rl_decal_registry_reset();

// ---- planar decals ----

class rl_planar_decal final : public rl_decal {
 public:
  // Back to its pool at once (never deferred); out of the live ring first.
  void release() override;
  ~rl_planar_decal() override;
  const rl_planar_decal* as_planar_decal() const override { return this; }

  uint32_t tag = RL_PLANAR_DECAL_TAG;
  vector3 local_position;
  matrix33 local_orientation;
  vector3 box_min;
  vector3 box_max;
  rl_planar_decal* live_next = nullptr;
  rl_planar_decal* live_previous = nullptr;
  uint8_t in_live_ring = 0;
  // Size x, y, z and ramps a, b, c, d; the material handle is the base's.
  float params[7] = {};
};

rl_object_pool& rl_planar_decal_pool();
// From the pool (null when empty); nothing but the tag, the live-ring byte and the constants
// switch is set up.
rl_planar_decal* rl_planar_decal_new();
// The oldest linked decal; null when the ring is empty.
rl_planar_decal* rl_planar_decal_live_head();
int rl_planar_decal_live_count();
// Box, request values, parameters and the placement relative to the owner's transform. False with
// a reason (the decal unchanged) for a box side that is not above 0.
bool planar_decal_fill(rl_planar_decal* decal, const decal_request* request, const vector3& owner_position,
                       const matrix33& owner_orientation);
// Registers 45, 46 and 51; and 47..50 (the placement), on the calling thread's device.
void planar_decal_set_vertex_constants(const rl_planar_decal* decal);
void planar_decal_set_placement_constants(const rl_planar_decal* decal);
// The values those registers get (tests and tools).
void planar_decal_vertex_constants(const rl_planar_decal* decal, uint32_t now_ms, float out45[4], float out46[4],
                                   float out51[4]);

// ---- drawing an instance's effects ----

// The decal state word: from w0, depth variant 1, depth-bias level 1, the scissor bit when asked,
// and the translucent blend mode (5 when bit 3 of the state manager's flags is set, 2 otherwise).
uint32_t rl_decal_state_word(uint32_t w0, uint32_t manager_flags, bool scissor);
// The effects drawing of mesh instances (and of compound parts), in sorted order: under the decal
// state word, per effect its box projected by the transform it is drawn with as the scissor
// rectangle (skipped when empty on the target), its material as the forced handle, its constants,
// then `draw`. Nothing in a depth-only pass. The forced handle is -1 and w0 in force again at the
// end.
struct rl_effect_draw_target {
  void* owner = nullptr;
  // The drawn transform of the effect (the instance's, or its part's); false skips the effect.
  bool (*transform)(void* owner, const rl_decal* effect, matrix43* out) = nullptr;
  // Draws the geometry the effect lies on with the forced material.
  void (*draw)(void* owner, const rl_decal* effect, const matrix43& transform) = nullptr;
};
void rl_draw_projected_effects(const rl_effect_draw_target& target, int32_t count, rl_decal* const* effects);
// The skin instance's way: no box, no scissor, no culling change; the geometry drawn per effect.
void rl_draw_skinned_effects(void (*draw)(void* owner), void* owner, int32_t count, rl_decal* const* effects);
