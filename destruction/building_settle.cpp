/*
 * Runs a breadth-first visit over a building's pieces once the building is out of view, repairing
 * links or dropping pieces as it goes. The check disarms the building, seeds one static queue with
 * the held pieces and lets each queued piece add its neighbours. Visit marks on the pieces keep
 * the walk from entering a piece twice, and they stay set until the clear call removes them.
 */
#include "destruction/building_settle.h"

#include "base/random.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/zvk_mover.h"
#include "render/scene/render_world.h"
#include "world/materials.h"

namespace {

// Every piece enters the visit once (it is marked as it enters), so the queue holds at most all
// pieces of a building.
constexpr uint32_t VISIT_CAPACITY = PIECE_NONE;

struct visit_queue {
  uint16_t pieces[VISIT_CAPACITY];
  uint32_t count = 0;
};
visit_queue g_visit;  // main thread only

destroyable_piece_state& state_of(const zvk_destroyable_shape* shape, uint32_t piece) {
  return shape->state->pieces[piece];
}

uint32_t other_piece(const destroyable_link& link, uint32_t piece) {
  const uint32_t a = static_cast<uint16_t>(link.piece_a), b = static_cast<uint16_t>(link.piece_b);
  return a == piece ? b : a;
}

bool regrows(const zvk_destroyable_shape* shape, uint32_t piece) {
  const destruction_material* material = material_from_id(shape->base->pieces[piece].material_id);
  return material && (material->flags & MATERIAL_ALLOW_REGROW);
}

void enter(zvk_destroyable_shape* shape, uint32_t piece) {
  state_of(shape, piece).flags |= PIECE_MARK_SETTLE_VISITED;
  if (g_visit.count < VISIT_CAPACITY) g_visit.pieces[g_visit.count++] = static_cast<uint16_t>(piece);
}

// The walk out of one visited piece: each intact link to an unvisited piece of the shape either
// loses a regrowing neighbour to debris or is reset to full strength and carries the visit on.
void spread(zvk_destroyable_shape* shape, uint32_t piece) {
  const destroyable_piece_state& p = state_of(shape, piece);
  for (int k = 0; k < p.intact_links; ++k) {
    const uint16_t link = shape->state->link_lists[p.link_list + k];
    const uint32_t other = other_piece(shape->base->links[link], piece);
    if (!destroyable_shape_owns(shape, other) || (state_of(shape, other).flags & PIECE_MARK_SETTLE_VISITED)) continue;
    // The draw runs from 0 to 99, so 0 to 89 break the neighbour and 90 to 99 keep it.
    if (regrows(shape, other) && random_int_range(0, 99) < BUILDING_SETTLE_BREAK_CHANCE) {
      // The neighbour is marked but not queued: the visit does not go on through it, and what lies
      // behind it is reached only over other links.
      state_of(shape, other).flags |= PIECE_MARK_SETTLE_VISITED;
      destroyable_shape_remove_piece(shape, other, true);
      continue;
    }
    destroyable_shape_restore_link(link, shape);
    enter(shape, other);
  }
}

void settle(zvk_destroyable_shape* shape) {
  g_visit.count = 0;
  const uint32_t count = shape->base->piece_count;
  for (uint32_t piece = 0; piece < count; ++piece) {
    if (!destroyable_shape_owns(shape, piece)) continue;
    const bool anchored = (state_of(shape, piece).flags & PIECE_ANCHORED) != 0;
    // All held pieces are marked before the first spread, so a regrowing piece that is anchored or
    // indestructible is never drawn for breaking.
    if (anchored || (shape->base->pieces[piece].flags & PIECE_INDESTRUCTIBLE)) enter(shape, piece);
  }
  // The count is read again on each pass because spread appends to the queue while this loop
  // drains it.
  for (uint32_t i = 0; i < g_visit.count; ++i) spread(shape, g_visit.pieces[i]);
}

}  // namespace

bool building_settle_check(zvk_mover* mover) {
  if (!mover || !(mover->zvk_flags & ZVK_SETTLE_CHECK)) return false;
  if (camera_frustum_test_box(mover->world_box.min, mover->world_box.max)) return false;
  // Disarmed before the remaining tests, so a building that fails them, say with damage 1.5, is
  // not tested again each frame.
  mover->zvk_flags &= ~ZVK_SETTLE_CHECK;
  zvk_destroyable_shape* shape = mover->shape;
  if (mover->mtype != 0 || mover->damage_percent < BUILDING_SETTLE_DAMAGE || !shape || !shape->state) return false;
  settle(shape);
  mover->zvk_flags |= ZVK_SETTLE_CLEAR;
  return true;
}

void building_settle_clear(zvk_mover* mover) {
  if (!mover) return;
  mover->zvk_flags &= ~ZVK_SETTLE_CLEAR;
  zvk_destroyable_shape* shape = mover->shape;
  if (!shape || !shape->state) return;
  // Goes over every piece, owned or not, because pieces broken away in the settle carry the mark
  // too. A mark left behind would make a later visit skip its piece.
  for (uint32_t piece = 0; piece < shape->base->piece_count; ++piece)
    state_of(shape, piece).flags &= ~PIECE_MARK_SETTLE_VISITED;
}
