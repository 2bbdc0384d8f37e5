// The scripted charge on the demo tower leaves blast, crumble and shake records for the tower's
// render model: the building's update in the frame plays them (pieces around the blast are shaken
// out of place on the model) and frees them, so none is held once the tower has settled and the
// record pools never fill up.
#include "app/gameplay.h"
#include "destruction/building_render_model.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "tests/game/demo_game.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 600;

// The most blast records and crumble seeds held after the step of one frame, the most pieces of
// the demo's buildings shaken out of place at once, and the records held in the last frame.
constexpr int NOTE_BLASTS_SEEN = 0, NOTE_SEEDS_SEEN = 1, NOTE_DISPLACED_SEEN = 2, NOTE_BLASTS_LAST = 3,
              NOTE_SEEDS_LAST = 4, NOTE_SHAKES_LAST = 5;

int displaced_pieces() {
  int displaced = 0;
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || o->subtype != 1) continue;
    const zvk_destroyable_shape* shape = static_cast<zvk_mover*>(o)->shape;
    if (!shape) continue;
    for (uint32_t p = 0; p < shape->base->piece_count; ++p)
      displaced += (shape->state->pieces[p].flags & PIECE_MARK_DISPLACED) != 0;
  }
  return displaced;
}

void note_max(int n, int value) {
  if (value > g_demo.notes[n]) g_demo.notes[n] = value;
}

// After the physics step's destruction (which leaves the records) and before the frame's
// moved-objects pass (which plays them). The demo's concrete is not marked jittery: the run marks
// it so, that the blast shakes the tower's concrete pieces.
void observe_records(float) {
  const uint8_t concrete = material_id_from_name("Concrete");
  if (concrete != MATERIAL_NONE) materials_main().materials[concrete].flags |= MATERIAL_ALLOW_JITTER;
  note_max(NOTE_BLASTS_SEEN, building_blast_count());
  note_max(NOTE_SEEDS_SEEN, building_crumble_seed_count());
  note_max(NOTE_DISPLACED_SEEN, displaced_pieces());
}

// At the end of the frame, after the moved objects' updates: what is still held then was not
// played. A fragment still rocking on the ground leaves a new crumble seed in its contact's frame,
// which that frame's update takes.
void observe_end_of_frame(float) {
  g_demo.notes[NOTE_BLASTS_LAST] = building_blast_count();
  g_demo.notes[NOTE_SEEDS_LAST] = building_crumble_seed_count();
  g_demo.notes[NOTE_SHAKES_LAST] = building_shake_count();
}

void add_end_of_frame_observer() { world_pass_add(WORLD_PASS_WORLD_UPDATE, "test end of frame", observe_end_of_frame); }

class building_shake_game : public demo_game {
 protected:
  building_shake_game() {
    demo_camera_ = true;
    before_run_ = add_end_of_frame_observer;
  }
};

TEST_F(building_shake_game, the_charge_shakes_the_tower_pieces_and_every_record_is_freed) {
  const demo_result r = run("demo_explosion.txt", FRAMES, observe_records);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GE(r.notes[NOTE_BLASTS_SEEN], 1) << "the charge left a blast on the tower";
  EXPECT_GE(r.notes[NOTE_SEEDS_SEEN], 1) << "pieces broken off left crumble seeds";
  EXPECT_GE(r.notes[NOTE_DISPLACED_SEEN], 1) << "the blast shook pieces out of place on the model";
  const struct {
    int held;
    const char* what;
  } records[] = {{NOTE_BLASTS_LAST, "blast records"}, {NOTE_SEEDS_LAST, "crumble seeds"}, {NOTE_SHAKES_LAST, "shakes"}};
  for (const auto& c : records) EXPECT_EQ(r.notes[c.held], 0) << c.what << " held at the end";
}

}  // namespace
