#pragma once
// Decals on the ground of a zone: the render instances of a zone object's terrain whose world
// boxes meet a sphere (the terrain's detailed pieces, the zone's static meshes and its foliage)
// are the targets, and one decal request is placed on each of them under one decal handle. Blast
// decals on the terrain and vehicles' tyre marks use them. Main thread.

#include <cstdint>

#include "base/vector.h"

class object;
class rl_renderable_instance;
struct decal_request;

constexpr int ZONE_DECAL_KIND_TERRAIN = 0;
constexpr int ZONE_DECAL_KIND_STATIC_MESH = 1;
constexpr int ZONE_DECAL_KIND_FOLIAGE = 2;
constexpr int ZONE_DECAL_TARGETS_MAX = 32;

struct zone_decal_target {
  int kind = ZONE_DECAL_KIND_TERRAIN;
  int piece = -1;  // the terrain piece: its subzone slot x 256 + its placement
  rl_renderable_instance* instance = nullptr;
};

// The targets of the zone object whose world boxes meet the sphere, at most `capacity`; 0 for an
// object that is not a zone object or a zone without its terrain. A target whose world box is
// out of date has it recomputed first.
int zone_decal_targets_collect(object* zone, const vector3& centre, float radius, zone_decal_target* out, int capacity);
// The request on every listed target under one decal handle, sized `size` (0 or less: the larger
// of the request's width and height); the handle, or -1 when no target took it.
int32_t zone_decal_targets_apply(const zone_decal_target* list, int count, const decal_request* request, float size);
