// The pieces' child shapes, made from a parsed base once its chunk's collision shapes exist (the
// chunk build), and dropped again.
#include "destruction/destroyable_base.h"

#include "platform/physics/kit_shape.h"

namespace {

// The rows are taken as unit vectors, so 0.999 on the diagonal allows a tilt of about 2.6 degrees
// per axis. A group within that loses its small rotation and gets the wrapper that holds a
// position alone.
bool rows_near_axes(const matrix33& m) {
  constexpr float AXIS_DOT = 0.999f;
  return m.right.x >= AXIS_DOT && m.up.y >= AXIS_DOT && m.forward.z >= AXIS_DOT;
}

}  // namespace

bool destroyable_base_resolve_shapes(destroyable_base* base, destroyable_shape_lookup lookup) {
  if (!base || !lookup) return false;
  for (uint32_t i = 0; i < base->piece_count; ++i) {
    destroyable_piece_shape& s = base->piece_shapes[i];
    kit_shape* shape = lookup(s.shape < DESTROYABLE_SHAPE_SLOTS ? s.shape : DESTROYABLE_NO_SHAPE);
    if (!shape) continue;
    const destroyable_piece& p = base->pieces[i];
    const int type = kit_shape_type(shape);
    if (type != KIT_SHAPE_SPHERE && type != KIT_SHAPE_BOX && type != KIT_SHAPE_CONVEX_VERTICES) {
      // The shared shape itself becomes the child, so it needs a reference of its own:
      // destroyable_base_release_shapes drops one reference per child, whether that is a wrapper
      // or a shared shape.
      kit_shape_add_reference(shape);
      s.child = shape;
      continue;
    }
    const matrix33& m = base->groups[p.group].orientation;
    if (rows_near_axes(m)) {
      s.child = kit_shape_create_translate(shape, kit_vec(p.position));
    } else {
      kit_transform t;
      t.rotation = kit_rotation_from_matrix33(m);
      t.translation = kit_vec(p.position);
      s.child = kit_shape_create_transform(shape, t);
    }
    if (!s.child) return false;
  }
  return true;
}

void destroyable_base_release_shapes(destroyable_base* base) {
  if (!base || !base->piece_shapes) return;
  for (uint32_t i = 0; i < base->piece_count; ++i) {
    destroyable_piece_shape& s = base->piece_shapes[i];
    if (s.child) kit_shape_remove_reference(s.child);
    // Clearing the pointer keeps a second call from dropping the same reference twice.
    s.child = nullptr;
  }
}
