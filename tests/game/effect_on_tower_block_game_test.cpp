// An effect made on a piece of the demo tower sits at that piece, hangs from the tower and moves
// with it; anything but a building holding the piece gets no effect.
#include <cmath>
#include <cstring>

#include "base/matrix.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_console.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "world/world.h"

namespace {

// Index into the tower base's pieces array: the demo tower needs at least four pieces for the
// position read below to stay in range.
constexpr int TOWER_PIECE = 3;
constexpr int PIECE_NOTE_MADE = 0, PIECE_NOTE_HOSTED = 1, PIECE_NOTE_AT_PIECE_CM = 2, PIECE_NOTE_GIVEN_PLACE = 3,
              PIECE_NOTE_REFUSED = 4;

zvk_mover* the_tower() { return destruction_building_named("demo_tower"); }

// Called every frame but acts on the tenth call only, inside the run's 20 frames. A return before
// the effect exists leaves PIECE_NOTE_MADE short of the expected 1.
void make_effects_on_piece(float) {
  static uint32_t frame = 0;
  if (++frame != 10) return;
  zvk_mover* t = the_tower();
  const int row = effect_find_index("fire_loop");
  if (!t || !t->shape || row < 0) return;
  const object_handle made = effect_create_on_mover_piece(row, t->handle, TOWER_PIECE, true, nullptr, nullptr);
  const object_effect* e = object_effect_from_handle(made);
  g_demo.notes[PIECE_NOTE_MADE] = e != nullptr;
  if (!e) return;
  g_demo.notes[PIECE_NOTE_HOSTED] = e->parent_handle == t->handle;
  // Piece positions are in the tower's own frame, so the offset is turned by its orientation
  // before the tower's world position is added.
  const vector3 piece = t->position + vector3_rotated(t->shape->base->pieces[TOWER_PIECE].position, t->orientation);
  // Rounded to whole centimetres: an error of 0.004 m gives 0 and passes, 0.006 m gives 1 and
  // fails.
  g_demo.notes[PIECE_NOTE_AT_PIECE_CM] =
      static_cast<int32_t>(std::lround(vector3_distance(e->position, piece) * 100.0f));
  const vector3 given = t->position + vector3{0.0f, 2.0f, 0.0f};
  const object_effect* placed =
      object_effect_from_handle(effect_create_on_mover_piece(row, t->handle, TOWER_PIECE, false, &given, nullptr));
  // A failed creation gives a null here and the note reads 0, with no distance taken.
  g_demo.notes[PIECE_NOTE_GIVEN_PLACE] = placed && vector3_distance(placed->position, given) < 0.01f;
  // Refused: a piece the tower lacks, a negative piece, an effect row on no building, no row.
  const object_handle refused[] = {
      effect_create_on_mover_piece(row, t->handle, static_cast<int>(t->shape->base->piece_count), false, nullptr,
                                   nullptr),
      effect_create_on_mover_piece(row, t->handle, -1, false, nullptr, nullptr),
      effect_create_on_mover_piece(row, made, 0, false, nullptr, nullptr),
      effect_create_on_mover_piece(-1, t->handle, TOWER_PIECE, false, nullptr, nullptr),
  };
  // Each refusal adds 1, so one effect made by mistake leaves 3 instead of 4. The third case
  // passes the handle of the effect made above, which tests the kind of host and not the piece
  // number.
  for (object_handle h : refused) g_demo.notes[PIECE_NOTE_REFUSED] += h == OBJECT_HANDLE_NONE;
}

class effect_on_tower_block : public demo_game {};

TEST_F(effect_on_tower_block, sits_at_the_piece_hangs_from_the_tower_and_refuses_what_is_no_such_piece) {
  const demo_result r = run(nullptr, 20, make_effects_on_piece);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[PIECE_NOTE_MADE], 1);
  EXPECT_EQ(r.notes[PIECE_NOTE_HOSTED], 1);
  EXPECT_EQ(r.notes[PIECE_NOTE_AT_PIECE_CM], 0);
  EXPECT_EQ(r.notes[PIECE_NOTE_GIVEN_PLACE], 1);
  EXPECT_EQ(r.notes[PIECE_NOTE_REFUSED], 4);
}

}  // namespace
