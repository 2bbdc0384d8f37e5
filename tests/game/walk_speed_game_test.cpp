// A non-player character walking the demo walk cycle on the flat demo ground with no speed asked
// (`desired_speed` -1) moves at the clip's root speed.
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim_player.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 110;
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t START_FRAME = 40;  // it has streamed in and stands on the ground
// The measured stretch: a second of walking once the walk has blended in.
constexpr uint32_t MEASURE_FROM = START_FRAME + 30;
constexpr uint32_t MEASURE_TO = MEASURE_FROM + 30;
constexpr float DISTANCE = 6.0f;  // far enough that it is still walking at the end
constexpr int NOTE_PLACED = 0, NOTE_STARTED = 1, NOTE_WALKING = 2, NOTE_DESIRED = 3, NOTE_ROOT_SPEED_UM = 4,
              NOTE_SPEED_UM = 5, NOTE_STILL_ON_PATH = 6, NOTE_RATE = 7, NOTE_SCALE = 8, NOTE_ROOT_VEL = 9,
              NOTE_VEL = 10;

object_handle g_handle = OBJECT_HANDLE_NONE;
anim_player g_player;
vector3 g_from;
uint32_t g_frame = 0;
int g_walking_frames = 0;

npc* walker() { return npc_from_handle(g_handle); }

void place() {
  // Beside the local player, which stands at the stream centre (on top of it, it would walk off
  // the player's head and fall).
  const vector3 centre = world_main().stream_position;
  vector3 at{centre.x, centre.y, centre.z + 4.0f};
  float ground = 0.0f;
  if (terrain_height_at(at.x, at.z, false, &ground, nullptr)) at.y = ground;
  prop_block block;
  float xyz[3] = {at.x, at.y + 0.5f, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
  npc* n = static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
  // The test makes the character instance and streams it in, as the path walk test does.
  if (!n || !human_create_character_instance(n) || !human_stream_in_out(n, true)) return;
  const anim_controller* c = human_anim_controller(n);
  if (!c) return;
  g_player.handle = c->player;
  n->anim = &g_player;
  g_handle = n->handle;
  g_demo.notes[NOTE_PLACED] = 1;
}

void start() {
  npc* n = walker();
  if (!n) return;
  vector3 target = n->position + vector3{DISTANCE, 0.0f, 0.0f};
  float height = 0.0f;
  if (terrain_height_at(target.x, target.z, false, &height, nullptr)) target.y = height;
  g_demo.notes[NOTE_STARTED] = human_start_path_move(n, target, HUMAN_ACTION_ON_FOOT, HUMAN_SUB_WALK, 0, 0) ? 1 : 0;
}

void measure() {
  npc* n = walker();
  if (!n) return;
  if (g_frame > MEASURE_FROM && g_frame <= MEASURE_TO && human_anim_base_state_is(n, "walk")) ++g_walking_frames;
  if (g_frame == MEASURE_FROM) {
    g_from = n->position;
    const anim_controller* c = human_anim_controller(n);
    g_demo.notes[NOTE_ROOT_SPEED_UM] =
        c ? static_cast<int32_t>(std::lround(anim_controller_root_speed(c, ANIM_ID_BASE_SLOT) * 1e6f)) : 0;
    g_demo.notes[NOTE_DESIRED] = static_cast<int32_t>(std::lround(n->desired_speed * 1000.0f));
  }
  if (g_frame == MEASURE_TO) {
    const float seconds = static_cast<float>(MEASURE_TO - MEASURE_FROM) / 30.0f;
    g_demo.notes[NOTE_SPEED_UM] =
        static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_from) / seconds * 1e6f));
    g_demo.notes[NOTE_WALKING] = g_walking_frames;
    g_demo.notes[NOTE_STILL_ON_PATH] = n->move_mode == HUMAN_MODE_PATH ? 1 : 0;
    g_demo.notes[NOTE_RATE] = static_cast<int32_t>(n->anim_rate * 1000.0f);
    g_demo.notes[NOTE_SCALE] = static_cast<int32_t>(n->speed_scale * 1000.0f);
    g_demo.notes[NOTE_ROOT_VEL] = static_cast<int32_t>(vector3_length(n->root_motion_velocity) * 1000.0f);
    g_demo.notes[NOTE_VEL] = static_cast<int32_t>(vector3_length(n->velocity) * 1000.0f);
  }
}

void observe(float) {
  ++g_frame;
  if (g_frame == 1) demo_guards_at_peace();  // the walker is a VIZ soldier beside the Korid player
  if (g_frame == PLACE_FRAME) place();
  if (g_frame == START_FRAME) start();
  if (g_frame >= MEASURE_FROM) measure();
}

// At 30 frames a second, as the stretch's marks count them.
class walk_speed : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }
};

TEST_F(walk_speed, a_walker_with_no_speed_asked_moves_at_its_walk_clips_root_speed) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  ASSERT_EQ(r.notes[NOTE_STARTED], 1);
  EXPECT_EQ(r.notes[NOTE_DESIRED], -1000) << "the walk asks for no speed";
  EXPECT_EQ(r.notes[NOTE_WALKING], static_cast<int32_t>(MEASURE_TO - MEASURE_FROM)) << "it walked the whole stretch";
  EXPECT_EQ(r.notes[NOTE_STILL_ON_PATH], 1);
  const float root = static_cast<float>(r.notes[NOTE_ROOT_SPEED_UM]) * 1e-6f;
  const float speed = static_cast<float>(r.notes[NOTE_SPEED_UM]) * 1e-6f;
  ASSERT_GT(root, 0.05f) << "the demo walk clip moves its root";
  EXPECT_NEAR(speed, root, root * 0.05f) << r.notes[NOTE_RATE] << " " << r.notes[NOTE_SCALE] << " "
                                         << r.notes[NOTE_ROOT_VEL] << " " << r.notes[NOTE_VEL];
}

}  // namespace
