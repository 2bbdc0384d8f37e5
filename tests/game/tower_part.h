#pragma once
// The part a blast cut off the demo tower, followed through its physics body: the building movers
// that break off the tower share the placed tower's shape key.

#include <cmath>

#include "base/geometry.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_console.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "world/object_stream.h"
#include "world/world.h"

// The world box of a building mover's pieces placed by its body's transform (where the physics
// has the mover, whatever its object record or its model say); false without a body or pieces.
inline bool body_pieces_box(const zvk_mover* m, vector3* min, vector3* max) {
  vector3 at;
  matrix33 frame;
  if (!m || !m->shape || m->body == BODY_NONE || !physkit_body_get_transform(m->body, &at, &frame)) return false;
  bool any = false;
  destroyable_shape_for_each_piece(m->shape, [&](uint16_t piece) {
    const destroyable_piece& d = m->shape->base->pieces[piece];
    vector3 lo, hi;
    bbox_transform_min_max(lo, hi, d.box_min, d.box_max, frame, at);
    *min = any ? vector3{std::fmin(min->x, lo.x), std::fmin(min->y, lo.y), std::fmin(min->z, lo.z)} : lo;
    *max = any ? vector3{std::fmax(max->x, hi.x), std::fmax(max->y, hi.y), std::fmax(max->z, hi.z)} : hi;
    any = true;
  });
  return any;
}

// The building mover that broke off the placed tower with the most pieces, or null.
inline zvk_mover* tower_part_largest() {
  const zvk_mover* tower = destruction_building_named("demo_tower");
  if (!tower || !tower->shape) return nullptr;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  zvk_mover* best = nullptr;
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || o->subtype != OBJECT_SUBTYPE_ZVK_MOVER) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (m == tower || !m->shape || m->shape->key != tower->shape->key || !(m->mover_flags & MOVER_DEBRIS)) continue;
    if (!best || m->shape->owned_count > best->shape->owned_count) best = m;
  }
  return best;
}
