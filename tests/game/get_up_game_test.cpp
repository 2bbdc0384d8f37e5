// A character knocked down against a wall in the running demo: once its body comes to rest it
// gets up at a free standing spot the search finds beside the wall, clear of it.
#include <cmath>
#include <cstdio>

#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "characters/standing_spot.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object.h"

namespace {

constexpr uint32_t FRAMES = 420;
constexpr int64_t FRAME_US = 33333;
constexpr float WALL_GAP = 0.2f;  // from the character's centre to the wall's face (its radius is 0.35)
constexpr float WALL_HALF_THICKNESS = 0.25f;

enum note_index : int {
  NOTE_KNOCKED_DOWN,    // frame the guard went down (0: never)
  NOTE_UP,              // frame it stood again (0: never)
  NOTE_CLEARANCE_MM,    // from its centre to the wall's face once up
  NOTE_SPOT_STATUS,     // the standing test of where it stands once up
  NOTE_SEARCH_TESTS,    // candidate tests run between the fall and the get-up
  NOTE_HEIGHT_MOVE_MM,  // height change from where it fell
  NOTE_MOVE_MODE,
  NOTE_SPOT_CLEARANCE_MM,  // from the centre to the wall's face as the get-up starts
};

uint32_t g_frame = 0;
float g_wall_face_x = 0.0f;
float g_fall_height = 0.0f;
int64_t g_tests_before = 0;
kit_object_id g_wall = KIT_NO_OBJECT;

// The wall's owner: the standing test's room query sees bodies through the objects that own them.
class wall_object : public object {
 public:
  const char* get_class_name() override { return "test wall"; }
  void release() override {}
};
wall_object g_wall_owner;

void place_wall(const npc* n) {
  kit_body_info body;
  body.shape = kit_shape_create_box({WALL_HALF_THICKNESS, 1.5f, 3.0f}, 0.0f);
  g_wall_face_x = n->position.x + WALL_GAP;
  body.position = {g_wall_face_x + WALL_HALF_THICKNESS, n->position.y + 1.5f, n->position.z};
  body.motion_type = KIT_MOTION_FIXED;
  body.filter_info = collision_filter_make(0, 0);
  g_wall = kit_body_create(body);
  kit_shape_remove_reference(body.shape);
  kit_world_add_body(physics_world_get(), g_wall, false);
  physics_entity_add_flush();
  g_wall_owner.handle = 0x7e57;
  g_wall_owner.position = {g_wall_face_x + WALL_HALF_THICKNESS, n->position.y + 1.5f, n->position.z};
  kit_object_set_property(g_wall, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&g_wall_owner)));
}

void knock_down(npc* n) {
  place_wall(n);
  g_fall_height = n->position.y;
  g_tests_before = standing_candidate_tests_run();
  if (human_enter_ragdoll(n, true, 4)) g_demo.notes[NOTE_KNOCKED_DOWN] = static_cast<int32_t>(g_frame);
}

void stood_up(const npc* n) {
  int32_t* notes = g_demo.notes;
  notes[NOTE_UP] = static_cast<int32_t>(g_frame);
  notes[NOTE_CLEARANCE_MM] = static_cast<int32_t>(std::lround((g_wall_face_x - n->position.x) * 1000.0f));
  notes[NOTE_SEARCH_TESTS] = static_cast<int32_t>(standing_candidate_tests_run() - g_tests_before);
  notes[NOTE_HEIGHT_MOVE_MM] = static_cast<int32_t>(std::lround((n->position.y - g_fall_height) * 1000.0f));
  notes[NOTE_MOVE_MODE] = n->move_mode;
  standing_candidate here;
  here.point = n->position;
  here.ignore = n->handle;
  standing_candidate_test(&here, n->position);
  notes[NOTE_SPOT_STATUS] = here.status;
  kit_world_remove_body(physics_world_get(), g_wall);
  kit_object_remove_reference(g_wall);
}

void observe(float) {
  ++g_frame;
  npc* n = demo_guard();
  if (!n || g_demo.notes[NOTE_UP] != 0) return;
  if (g_demo.notes[NOTE_KNOCKED_DOWN] == 0) {
    const bool standing = human_on_ground(n) && !(n->human_flags[0] & HUMAN_F0_FALLING) &&
                          n->move_mode == HUMAN_MODE_STOPPED && n->ragdoll_state == HUMAN_RAGDOLL_NONE;
    if (standing && g_wall == KIT_NO_OBJECT) knock_down(n);  // once: a refused knock-down is not retried
    return;
  }
  if (n->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP && g_demo.notes[NOTE_SPOT_CLEARANCE_MM] == 0)
    g_demo.notes[NOTE_SPOT_CLEARANCE_MM] = static_cast<int32_t>(std::lround((g_wall_face_x - n->position.x) * 1000.0f));
  if (n->ragdoll_state == HUMAN_RAGDOLL_NONE) stood_up(n);
}

class get_up_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

// The spot must hold once the get-up plays: moving the human there moves its character controller
// too, which the controller pass copies back into the position every frame.
TEST_F(get_up_game, a_character_knocked_down_against_a_wall_gets_up_at_a_free_spot_beside_it) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_KNOCKED_DOWN], 0) << "the guard was never knocked down";
  ASSERT_GT(n[NOTE_UP], 0) << "the guard never got up";
  std::printf("down at frame %d, up at frame %d, %d mm from the wall (%d mm as it began), %d candidate tests\n",
              n[NOTE_KNOCKED_DOWN], n[NOTE_UP], n[NOTE_CLEARANCE_MM], n[NOTE_SPOT_CLEARANCE_MM], n[NOTE_SEARCH_TESTS]);
  EXPECT_GE(n[NOTE_CLEARANCE_MM], 350 - 1) << "it stands clear of the wall";
  EXPECT_LT(n[NOTE_CLEARANCE_MM], 3000) << "it stands beside the wall";
  EXPECT_GT(n[NOTE_SEARCH_TESTS], 0) << "the spot came from the search";
  EXPECT_EQ(n[NOTE_SPOT_STATUS], STANDING_FREE);
  EXPECT_LT(std::abs(n[NOTE_HEIGHT_MOVE_MM]), 500);
  EXPECT_EQ(n[NOTE_MOVE_MODE], HUMAN_MODE_STOPPED);
}

}  // namespace
