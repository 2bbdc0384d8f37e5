// The "checkpoint" console command in the running demo game: once the charge has broken the tower,
// the level is saved (the autosave reaches the disk), released and started again from the save,
// and the tower comes back with exactly the pieces it held when it was saved.
#include <cstring>
#include <vector>

#include "app/save.h"
#include "base/console.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "tests/game/demo_game.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 400, SAVE_FRAME = 200, LOOK_FRAME = 380;
constexpr int NOTE_SAVED_OWNED = 0, NOTE_SAVED_LOW = 1, NOTE_SAVED_HIGH = 2, NOTE_COMMAND_TAKEN = 3, NOTE_RELEASED = 4,
              NOTE_AFTER_OWNED = 5, NOTE_AFTER_LOW = 6, NOTE_AFTER_HIGH = 7, NOTE_SAVES = 8, NOTE_AUTOSAVE = 9,
              NOTE_DISK_MATCHES_SLOT = 10, NOTE_SLOT_USED = 11;

const zvk_mover* tower() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    auto* m = static_cast<zvk_mover*>(o);
    if (std::strcmp(m->chunk_name, "demo_tower") == 0 && !(m->mover_flags & MOVER_DEBRIS)) return m;
  }
  return nullptr;
}

// The pieces the tower's shape holds: their count and a mask of their indices (42 pieces).
void note_owned(int count_note, int low_note, int high_note) {
  const zvk_mover* t = tower();
  if (!t || !t->shape) return;
  uint64_t mask = 0;
  for (uint32_t piece = 0; piece < t->shape->base->piece_count && piece < 64; ++piece)
    if (destroyable_shape_owns(t->shape, piece)) mask |= uint64_t{1} << piece;
  g_demo.notes[count_note] = static_cast<int32_t>(t->shape->owned_count);
  g_demo.notes[low_note] = static_cast<int32_t>(mask & 0xffffffffu);
  g_demo.notes[high_note] = static_cast<int32_t>(mask >> 32);
}

// The saves on disk, and whether the autosave holds the slot's body (the commit pads it).
void note_disk() {
  save_slot_info list[SAVE_LIST_MAX];
  const int n = save_list_enumerate(list);
  g_demo.notes[NOTE_SAVES] = n;
  if (n != 1) return;
  g_demo.notes[NOTE_AUTOSAVE] = list[0].autosave;
  std::vector<uint8_t> body;
  const world_save_slot& slot = saved_world().slots[0];
  g_demo.notes[NOTE_SLOT_USED] = slot.used;
  g_demo.notes[NOTE_DISK_MATCHES_SLOT] = save_read(list[0], body) && slot.used > 0 &&
                                         body.size() >= static_cast<size_t>(slot.used) &&
                                         std::memcmp(body.data(), slot.buffer, static_cast<size_t>(slot.used)) == 0;
}

// The player's command once the tower has settled; a look at the level the save started again.
void checkpoint_and_look(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == SAVE_FRAME) {
    note_owned(NOTE_SAVED_OWNED, NOTE_SAVED_LOW, NOTE_SAVED_HIGH);
    g_demo.notes[NOTE_COMMAND_TAKEN] = console_execute("checkpoint");
  } else if (frame == LOOK_FRAME) {
    // Set by the release of the running level, which only a reload does before the exit.
    g_demo.notes[NOTE_RELEASED] = level_state().objects_at_release >= 0;
    note_owned(NOTE_AFTER_OWNED, NOTE_AFTER_LOW, NOTE_AFTER_HIGH);
    note_disk();
  }
}

class checkpoint : public demo_game {};

TEST_F(checkpoint, the_command_saves_the_broken_tower_and_the_level_comes_back_from_the_save) {
  const demo_result r = run("demo_explosion.txt", FRAMES, checkpoint_and_look);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_COMMAND_TAKEN], 1);
  // Broken when it was saved: some of its 42 pieces are gone.
  EXPECT_GT(n[NOTE_SAVED_OWNED], 0);
  EXPECT_LT(n[NOTE_SAVED_OWNED], 42);
  // The running level was released and started again from the save.
  EXPECT_EQ(n[NOTE_RELEASED], 1);
  // The save reached the disk as the autosave, with the body the level started from.
  EXPECT_EQ(n[NOTE_SAVES], 1);
  EXPECT_EQ(n[NOTE_AUTOSAVE], 1);
  EXPECT_GT(n[NOTE_SLOT_USED], 0);
  EXPECT_EQ(n[NOTE_DISK_MATCHES_SLOT], 1);
  // The tower came back with exactly the pieces it held when it was saved.
  EXPECT_EQ(n[NOTE_AFTER_OWNED], n[NOTE_SAVED_OWNED]);
  EXPECT_EQ(n[NOTE_AFTER_LOW], n[NOTE_SAVED_LOW]);
  EXPECT_EQ(n[NOTE_AFTER_HIGH], n[NOTE_SAVED_HIGH]);
}

}  // namespace
