// Piece owners, piece groups and their caches, piece transforms, the box inertia and the dynamic
// link side test of destroyable shapes.
#include <cstring>

#include "base/hash.h"
#include "destruction/destroyable_shape.h"
#include "world/object.h"

namespace {

bool valid(const zvk_destroyable_shape* shape, uint32_t piece) {
  return shape && shape->state && piece < shape->base->piece_count;
}

bool valid_group(const zvk_destroyable_shape* shape, uint32_t group) {
  return shape && shape->state && group < shape->base->group_count;
}

// The pieces of a group: from its first piece, as many as its count, within the building.
template <typename F>
void each_group_piece(const zvk_destroyable_shape* shape, uint32_t group, F&& visit) {
  // A group is a run of consecutive piece indices. First piece 10 with a count of 3 visits 10, 11
  // and 12; in a building of 12 pieces it stops after 11.
  const destroyable_group_state& g = shape->state->groups[group];
  for (uint32_t i = 0; i < g.piece_count; ++i) {
    const uint32_t piece = g.first_piece + i;
    if (piece >= shape->base->piece_count) return;
    visit(piece);
  }
}

}  // namespace

// Both outputs are set to default values first, so an invalid piece or a shape without a mover
// still leaves them defined. The piece's position is turned by the mover's orientation alone; the
// group's orientation enters only the resulting matrix.
void destroyable_shape_piece_transform(uint32_t piece, const zvk_destroyable_shape* shape, vector3* position,
                                       matrix33* orientation) {
  *position = vector3{};
  *orientation = matrix33{};
  if (!valid(shape, piece) || !shape->owner_mover) return;
  const object* mover = shape->owner_mover;
  const destroyable_piece& p = shape->base->pieces[piece];
  *position = mover->position + vector3_rotated(p.position, mover->orientation);
  const matrix33 group = p.group < shape->base->group_count ? shape->base->groups[p.group].orientation : matrix33{};
  matrix33_multiply(*orientation, group, mover->orientation);
}

// A piece records its owner either as a shape pointer or as an object handle, and
// PIECE_STATE_OWNER_HANDLE tells which one counts, so each branch writes all three fields. Ring
// membership and PIECE_STATE_OWNER_SHAPE are not touched here; destroyable_shape_set_piece handles
// those.
void destroyable_shape_assign_owner(object* owner, uint32_t piece, zvk_destroyable_shape* shape) {
  if (!valid(shape, piece)) return;
  destroyable_piece_state& p = shape->state->pieces[piece];
  zvk_destroyable_shape* owner_shape = owner ? destroyable_shape_hooks_get().mover_shape(owner) : nullptr;
  if (owner_shape) {
    p.owner_shape = owner_shape;
    p.owner_handle = OBJECT_HANDLE_NONE;
    p.flags &= ~PIECE_STATE_OWNER_HANDLE;
  } else if (owner && destroyable_shape_hooks_get().is_general_mover(owner)) {
    p.owner_shape = nullptr;
    p.owner_handle = owner->handle;
    p.flags |= PIECE_STATE_OWNER_HANDLE;
  } else {
    p.owner_shape = nullptr;
    p.owner_handle = OBJECT_HANDLE_NONE;
    p.flags &= ~PIECE_STATE_OWNER_HANDLE;
  }
}

object* destroyable_shape_piece_owner(uint32_t piece, const zvk_destroyable_shape* shape) {
  if (!valid(shape, piece)) return nullptr;
  const destroyable_piece_state& p = shape->state->pieces[piece];
  if (p.flags & PIECE_STATE_OWNER_HANDLE) {
    object* o = destroyable_shape_hooks_get().object_from_handle(p.owner_handle);
    // The handle may no longer resolve, or may resolve to another kind of object, so the kind is
    // tested again on each call.
    return o && destroyable_shape_hooks_get().is_general_mover(o) ? o : nullptr;
  }
  return p.owner_shape ? p.owner_shape->owner_mover : nullptr;
}

// The answer is cached in the group and worked out again when GROUP_STATE_OWNER_STALE is set,
// which attaching and detaching a piece do. Null means either no owner or several.
object* destroyable_group_owner(zvk_destroyable_shape* shape, uint32_t group) {
  if (!valid_group(shape, group)) return nullptr;
  destroyable_group_state& g = shape->state->groups[group];
  if (g.flags & GROUP_STATE_OWNER_STALE) {
    object* common = nullptr;
    bool first = true, mixed = false;
    each_group_piece(shape, group, [&](uint32_t piece) {
      const destroyable_piece_state& p = shape->state->pieces[piece];
      // A piece held by handle counts as having no owner here, so owners A, A and a handle make
      // the group mixed and the result null.
      object* owner = (p.flags & PIECE_STATE_OWNER_HANDLE) || !p.owner_shape ? nullptr : p.owner_shape->owner_mover;
      if (first)
        common = owner;
      else if (owner != common)
        mixed = true;
      first = false;
    });
    g.owner = mixed ? nullptr : common;
    g.flags &= ~GROUP_STATE_OWNER_STALE;
  }
  return g.owner;
}

bool destroyable_group_is_sound(zvk_destroyable_shape* shape, uint32_t group) {
  if (!valid_group(shape, group)) return false;
  destroyable_group_state& g = shape->state->groups[group];
  if (g.flags & GROUP_STATE_SOUND_STALE) {
    bool sound = true;
    each_group_piece(shape, group, [&](uint32_t piece) {
      if (shape->state->pieces[piece].flags & (PIECE_STATE_UNSOUND_A | PIECE_STATE_UNSOUND_B)) sound = false;
    });
    // The old answer is cleared together with the stale bit; otherwise a group that had become
    // unsound would keep its earlier GROUP_STATE_SOUND.
    g.flags = static_cast<uint8_t>((g.flags & ~(GROUP_STATE_SOUND_STALE | GROUP_STATE_SOUND)) |
                                   (sound ? GROUP_STATE_SOUND : 0));
  }
  return (g.flags & GROUP_STATE_SOUND) != 0;
}

// Appends behind the `count` entries already in `out` and returns the new count, so calls for
// several groups can be chained. Pieces beyond the capacity are left out without notice.
int destroyable_group_owned_pieces(const zvk_destroyable_shape* shape, uint32_t group, uint32_t* out, int count,
                                   int capacity) {
  if (!valid_group(shape, group)) return count;
  each_group_piece(shape, group, [&](uint32_t piece) {
    const destroyable_piece_state& p = shape->state->pieces[piece];
    if (count < capacity && (p.flags & PIECE_STATE_OWNER_SHAPE) && p.owner_shape) out[count++] = piece;
  });
  return count;
}

int destroyable_group_by_name(const zvk_destroyable_shape* shape, const char* name) {
  if (!shape || !shape->base || !name) return -1;
  const uint32_t crc = name_crc(name);
  for (uint32_t i = 0; i < shape->base->group_count; ++i) {
    if (shape->base->groups[i].name_crc == crc) return static_cast<int>(i);
  }
  return -1;
}

const destroyable_group* destroyable_group_record(const zvk_destroyable_shape* shape, uint32_t group) {
  return shape && shape->base && group < shape->base->group_count ? &shape->base->groups[group] : nullptr;
}

// The inertia of a solid box about its centre, from half extents. With mass 12 and half extents 1,
// 2, 3, a third of the mass is 4, and the diagonal becomes 4*(4+9)=52, 4*(1+9)=40 and 4*(1+4)=20.
matrix33 destroyable_shape_box_inertia(const zvk_destroyable_shape* shape) {
  const vector3 h = (shape->box_max - shape->box_min) * 0.5f;
  const float third = shape->total_mass / 3.0f;
  matrix33 m;
  m.right = {third * (h.y * h.y + h.z * h.z), 0.0f, 0.0f};
  m.up = {0.0f, third * (h.x * h.x + h.z * h.z), 0.0f};
  m.forward = {0.0f, 0.0f, third * (h.x * h.x + h.y * h.y)};
  return m;
}

// Of two different movers joined piece to piece, the one with the higher handle is the dependent
// side: for handles 5 and 9, 9 gets true and 5 gets false. A mover whose link has no piece at the
// other end is dependent whatever the handles.
bool dynamic_link_is_dependent(const dynamic_link* link, object_handle mover) {
  if (!link) return false;
  int side = link->movers[0] == mover ? 0 : link->movers[1] == mover ? 1 : -1;
  if (side < 0 || link->pieces[side] == PIECE_NONE) return false;
  const int other = 1 - side;
  if (link->pieces[other] == PIECE_NONE) return true;
  return link->movers[other] < mover;
}
