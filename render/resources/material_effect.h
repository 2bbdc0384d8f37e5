#pragma once
// Material effects: the projected decals (impact marks and the like) that a renderable instance
// carries in a ring. `rl_decal` is the part of a decal the ring, the fade and the decal groups use;
// planar decals derive from it.
//
// MINIMAL: planar decals, their pool, the decal request pool and the decal-group registry are not
// built. Their entry points are the hooks below, empty until that code installs them: without a
// decal maker no effect is made, and groups only hand out fresh ids.

#include <cstdint>

#include "base/matrix.h"
#include "render/core/rl_base_object.h"

class rl_renderable_instance;
struct decal_request;

class rl_decal : public rl_base_object {
 public:
  // Slot 3: the material the effect draws with.
  virtual uint32_t get_material_handle() const { return material_handle; }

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
  uint8_t use_constants = 0;
  uint32_t material_handle = 0;
};

// Ages one decal at `now_ms`: false when its time is over; otherwise its alpha is 1.0 until the
// last fade duration of its lifetime and then falls linearly (computed in double precision).
bool rl_decal_update_fade(rl_decal* decal, uint32_t now_ms);

struct rl_decal_hooks {
  // Makes a decal for the owner from the request (planar decals of box requests); null when none.
  rl_decal* (*make)(const decal_request* request, const vector3& position, const matrix43& transform) = nullptr;
  // While the render thread draws: keeps the request for the hand-off and answers the group id
  // (a fresh one for -1), or -1 when it cannot be kept.
  int32_t (*queue)(const decal_request* request, int32_t group_id, rl_renderable_instance* owner) = nullptr;
  // Files the decal under the group (a fresh id for -1) and answers the id.
  int32_t (*group_add)(int32_t group_id, rl_decal* decal) = nullptr;
  void (*group_remove)(rl_decal* decal) = nullptr;
};
rl_decal_hooks& rl_decal_hooks_get();

// The group operations through the hooks (a fresh id counter and nothing to remove while none).
int32_t rl_decal_group_add(int32_t group_id, rl_decal* decal);
void rl_decal_group_remove(rl_decal* decal);
