#pragma once
// Material effects: the projected decals (impact marks and the like) that a renderable instance
// carries in a ring. `rl_decal` is the part of a decal the ring, the fade and the decal groups use;
// planar decals (render/scene/decals.h) derive from it. The hooks below default to the decal
// registry and the planar decals; tests may put their own in.

#include <cstdint>

#include "base/matrix.h"
#include "render/core/rl_base_object.h"

class rl_renderable_instance;
class rl_planar_decal;
struct decal_request;

class rl_decal : public rl_base_object {
 public:
  // Slot 3: the material the effect draws with.
  virtual uint32_t get_material_handle() const { return material_handle; }
  // The planar decal this is, or null.
  virtual const rl_planar_decal* as_planar_decal() const { return nullptr; }

  // The decal group's circular ring (render/scene/decals.h).
  rl_decal* group_next = nullptr;
  rl_decal* group_previous = nullptr;
  // The owner's effect ring.
  rl_decal* effect_next = nullptr;
  rl_decal* effect_previous = nullptr;
  rl_renderable_instance* owner = nullptr;
  // Milliseconds of the renderer's frame clock; a total lifetime of -1 never expires.
  uint32_t birth_ms = 0;
  int32_t fade_ms = 0;
  int32_t lifetime_ms = -1;
  float alpha = 1.0f;
  int32_t effect_id = -1;
  int32_t group_id = -1;
  // While not 0 the instance does not upload the decal's shader constants.
  uint32_t constants_switch = 0;
  uint32_t flags = 0;  // RL_DECAL_FLAG_*
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t material_handle = 0;
};
constexpr uint32_t RL_DECAL_FLAG_REQUEST = 0x8;  // the request's flag byte (drawn without culling)
constexpr uint32_t RL_DECAL_FLAG_FADING = 0x10;  // fading by request

// The built decal code the hooks default to (render/scene/decals.cpp).
rl_decal* planar_decal_from_effect(const decal_request* request, const vector3& position, const matrix43& transform);
int32_t rl_decal_queue_request(const decal_request* request, int32_t group_id, rl_renderable_instance* owner);
int32_t rl_decal_registry_add(int32_t group_id, rl_decal* decal);
void rl_decal_registry_remove(rl_decal* decal);
// Forgets the instance in requests waiting for the hand-off (its destruction).
void rl_decal_requests_forget(const rl_renderable_instance* instance);

// Ages one decal at `now_ms`: false when its time is over; otherwise its alpha is 1.0 until the
// last fade duration of its lifetime and then falls linearly (computed in double precision).
bool rl_decal_update_fade(rl_decal* decal, uint32_t now_ms);

struct rl_decal_hooks {
  // Makes a decal for the owner from the request (planar decals of box requests); null when none.
  rl_decal* (*make)(const decal_request* request, const vector3& position,
                    const matrix43& transform) = planar_decal_from_effect;
  // While the render thread draws: keeps the request for the hand-off and answers the group id
  // (a fresh one for -1), or -1 when it cannot be kept.
  int32_t (*queue)(const decal_request* request, int32_t group_id,
                   rl_renderable_instance* owner) = rl_decal_queue_request;
  // Files the decal under the group (a fresh id for -1) and answers the id.
  int32_t (*group_add)(int32_t group_id, rl_decal* decal) = rl_decal_registry_add;
  void (*group_remove)(rl_decal* decal) = rl_decal_registry_remove;
};
rl_decal_hooks& rl_decal_hooks_get();

// The group operations through the hooks (a fresh id counter and nothing to remove while none).
int32_t rl_decal_group_add(int32_t group_id, rl_decal* decal);
void rl_decal_group_remove(rl_decal* decal);

// Ages every decal of an effect ring (`rl_decal_update_fade`); a decal whose time is over leaves
// its owner's ring and its group and is released.
void rl_decal_update_fades(rl_decal* ring, uint32_t now_ms);
