// A machine of the running game: the mining machine's blade, made beside the player start, takes
// the grinder's handlers from its properties when it comes into the world, and a human touching it
// while its motor runs is hurt and knocked down into a ragdoll by the characters' own damage and
// ragdoll code.
#include "characters/human.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "destruction/general_mover.h"
#include "destruction/level_object_services.h"
#include "destruction/machine_movers.h"
#include "services/script_services.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"

namespace {

constexpr uint32_t FRAMES = 90;
constexpr uint32_t MAKE_FRAME = 10;

// The humans touched, each in its own frame.
constexpr int TOUCH_GUARD = 0, TOUCH_PLAYER = 1, TOUCHES = 2;
constexpr uint32_t TOUCH_FRAME[TOUCHES] = {20, 50};

// Notes; the last four hold one note per human touched.
constexpr int NOTE_FRAME = 0, NOTE_MADE = 1, NOTE_GRINDER_CHOSEN = 2, NOTE_HUMAN_FOUND = 3,
              NOTE_HEALTH_BEFORE = NOTE_HUMAN_FOUND + TOUCHES, NOTE_HEALTH_AFTER = NOTE_HEALTH_BEFORE + TOUCHES,
              NOTE_KNOCKED_DOWN = NOTE_HEALTH_AFTER + TOUCHES;

object_handle g_blade = OBJECT_HANDLE_NONE;
object_handle g_touched[TOUCHES] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};

// The blade as the level would place it: the demo crate's chunk under the mining blade's
// properties, standing still on the ground.
object_handle make_blade(const vector3& at) {
  prop_block block;
  const uint32_t key = 0x100;
  bool ok = prop_block_set_transform(&block, pk_op, at, matrix33{});
  ok = ok && prop_block_add_string("demo_crate", &block, pk_chunk_name);
  ok = ok && prop_block_set_value(&block, pk_uid.hash, &key, sizeof key);
  ok = ok && prop_block_add_string("0101machine_big_mining_a_blade", &block, pk_props);
  world& w = world_main();
  object* o =
      ok ? object_create(&w, object_type_id("general_mover"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE)
         : nullptr;
  prop_block_free(&block);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

human* touched_human(int which) {
  if (which == TOUCH_GUARD) return demo_guard();
  return human_of(object_from_handle(local_player_handle()));
}

void note_human(int which) {
  const human* h = human_of(object_from_handle(g_touched[which]));
  if (!h) return;
  g_demo.notes[NOTE_HEALTH_AFTER + which] = static_cast<int32_t>(h->hit_points);
  if (h->ragdoll_state != HUMAN_RAGDOLL_NONE || h->ragdoll_slot >= 0) g_demo.notes[NOTE_KNOCKED_DOWN + which] = 1;
}

void grind(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == MAKE_FRAME) {
    // The level objects' constraint motors are not part of the game yet: this blade's runs.
    destruction_level_object_services_get().motor_running = [](object* m) { return m && m->handle == g_blade; };
    const human* guard = demo_guard();
    if (!guard) return;
    g_blade = make_blade(guard->position + vector3{2.0f, 0.0f, 0.0f});
    object_mover* blade = dynamic_cast<object_mover*>(object_from_handle(g_blade));
    g_demo.notes[NOTE_MADE] = blade != nullptr;
    g_demo.notes[NOTE_GRINDER_CHOSEN] = blade &&
                                        machine_mover_handler_of(blade, SCRIPT_EVENT_MOVER_STREAMED_IN) != nullptr &&
                                        machine_mover_handler_of(blade, SCRIPT_EVENT_BUILDING_DAMAGED) == nullptr;
  }
  for (int which = 0; which < TOUCHES; ++which) {
    if (frame == TOUCH_FRAME[which]) {
      human* h = touched_human(which);
      g_demo.notes[NOTE_HUMAN_FOUND + which] = h != nullptr;
      if (!h || g_blade == OBJECT_HANDLE_NONE) continue;
      g_touched[which] = h->handle;
      g_demo.notes[NOTE_HEALTH_BEFORE + which] = static_cast<int32_t>(h->hit_points);
      // The touch as the physics layer's contact raises it: the blade, then the human.
      script_services_get().raise_event(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, g_blade, h->handle);
    }
    if (frame > TOUCH_FRAME[which]) note_human(which);
  }
}

class machine_game : public demo_game {};

TEST_F(machine_game, the_mining_blade_hurts_and_knocks_down_the_humans_that_touch_it) {
  const demo_result r = run(nullptr, FRAMES, grind);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_MADE], 1) << "the blade came into the world";
  EXPECT_EQ(r.notes[NOTE_GRINDER_CHOSEN], 1) << "its properties chose the grinder's handlers";
  const char* names[TOUCHES] = {"the guard", "the player"};
  for (int which = 0; which < TOUCHES; ++which) {
    ASSERT_EQ(r.notes[NOTE_HUMAN_FOUND + which], 1) << names[which];
    EXPECT_LT(r.notes[NOTE_HEALTH_AFTER + which], r.notes[NOTE_HEALTH_BEFORE + which]) << names[which] << " is hurt";
    EXPECT_EQ(r.notes[NOTE_KNOCKED_DOWN + which], 1) << names[which] << " is knocked down";
  }
}

}  // namespace
