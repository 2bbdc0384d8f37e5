// The camera in the running game: published every frame, and what the render hand-off copies for
// the render thread is what the camera published; without a local player it holds the demo pose.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "render/core/camera.h"
#include "render/scene/render_world.h"
#include "tests/game/demo_game.h"
#include "tests/render/demo_probes.h"
#include "tests/world/world_fixture.h"
#include "world/camera_position.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 120;

enum note : int {
  NOTE_FRAMES_SEEN,
  NOTE_HANDOFF_MATCHES,      // frames whose hand-off camera equals the last publish
  NOTE_EXTERNAL_MODE,        // frames in the external mode
  NOTE_WORLD_POSITION_SAME,  // frames whose world camera position equals the last publish
  NOTE_DISTANCES_MATCH       // frames whose hand-off camera has the controller's three distances
};

bool same(const vector3& a, const vector3& b) { return vector3_distance_squared(a, b) < 1e-8f; }

// The observer runs in the middle of the frame: the hand-off and the publish it sees are both of
// the frame before.
void observe(float) {
  int32_t* notes = g_demo.notes;
  ++notes[NOTE_FRAMES_SEEN];
  const camera_controller& c = camera_record();
  const rl_camera* handed = render_world_main_camera();
  if (handed && same(handed->transform.position, c.published_position) &&
      same(handed->transform.orientation.forward, c.published_orientation.forward) &&
      std::fabs(handed->field_of_view - c.fov) < 1e-5f)
    ++notes[NOTE_HANDOFF_MATCHES];
  if (handed && handed->near_distance == c.near_clip && handed->far_distance == c.far_clip &&
      handed->second_far_distance == c.render_distance)
    ++notes[NOTE_DISTANCES_MATCH];
  if (c.mode == CAMERA_MODE_EXTERNAL) ++notes[NOTE_EXTERNAL_MODE];
  if (same(camera_world_position(), c.published_position)) ++notes[NOTE_WORLD_POSITION_SAME];
  // Where the demo pose put the camera, kept for the comparison with the tweak table.
  g_demo.places[0] = {0, 'c', c.published_position.x, c.published_position.y, c.published_position.z};
  g_demo.place_count = 1;
}

class camera_wiring : public demo_game {};
// The demo pose's cases: the camera holds it although the local player exists.
class camera_demo_pose : public demo_game {
 protected:
  camera_demo_pose() { demo_camera_ = true; }
};

TEST_F(camera_demo_pose, the_camera_is_published_every_frame_and_handed_to_the_renderer) {
  const demo_result r = run("demo_explosion.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int seen = r.notes[NOTE_FRAMES_SEEN];
  ASSERT_GT(seen, 100);
  // The first frame's hand-off comes after the first observation.
  EXPECT_GE(r.notes[NOTE_HANDOFF_MATCHES], seen - 1);
  EXPECT_GE(r.notes[NOTE_DISTANCES_MATCH], seen - 1) << "near, far and render distance";
  EXPECT_EQ(r.notes[NOTE_EXTERNAL_MODE], seen);
  EXPECT_EQ(r.notes[NOTE_WORLD_POSITION_SAME], seen);
  const std::string tweaks = demo_probes::content_text("tweak_table.xtbl");
  EXPECT_NEAR(r.places[0].x, demo_probes::tweak_value(tweaks, "Demo_camera_x"), 1e-4f);
  EXPECT_NEAR(r.places[0].y, demo_probes::tweak_value(tweaks, "Demo_camera_y"), 1e-4f);
  EXPECT_NEAR(r.places[0].z, demo_probes::tweak_value(tweaks, "Demo_camera_z"), 1e-4f);
}

// ---- the on-foot camera following a player who walks backwards into the demo tower ----

enum walk_note : int {
  WALK_TOWER_FOUND,
  WALK_PLAYER_MADE,
  WALK_ON_FOOT_AT_START,
  WALK_BEHIND_AT_START,  // the camera half a metre or more behind the player after the start
  WALK_FRAMES,           // frames walked
  WALK_ON_FOOT_FRAMES,   // of them in the on-foot mode
  WALK_INSIDE_FRAMES,    // of them with the camera inside one of the tower's pieces' boxes
  WALK_PLAYER_AT_WALL,   // the player reached the wall
};
constexpr int WALK_FRAMES_WANTED = 300;
constexpr float WALK_START = 1.3f;  // metres in front of the wall
constexpr float WALK_SPEED = 1.0f;  // metres a second, a backwards walk
constexpr float WALK_STOP = 0.4f;   // the player's back this far from the wall

object* g_walker = nullptr;
bbox g_tower;
const zvk_mover* g_tower_mover = nullptr;

bool find_tower(bbox* out) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed() || std::strcmp(o->get_class_name(), "zvk_mover") != 0) continue;
    if (std::strcmp(static_cast<object_mover*>(o)->chunk_name, "demo_tower") != 0) continue;
    *out = o->world_box;
    g_tower_mover = static_cast<const zvk_mover*>(o);
    return true;
  }
  return false;
}

// The player starts 1.3 m south of the tower's face, its back to it, and the level's camera reset
// takes it; each later frame it steps backwards until its back is at the wall.
void start_walker() {
  int32_t* notes = g_demo.notes;
  if (!find_tower(&g_tower)) return;
  notes[WALK_TOWER_FOUND] = 1;
  const vector3 at{(g_tower.min.x + g_tower.max.x) * 0.5f, g_tower.min.y, g_tower.min.z - WALK_START};
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  g_walker = object_create(&world_main(), class_id("test_probe"), &block, nullptr, OBJECT_HANDLE_NONE);
  if (!g_walker) return;
  notes[WALK_PLAYER_MADE] = 1;
  g_walker->orientation = matrix33_make_euler(0.0f, 0.0f, 3.14159265f);  // facing south
  local_player_set_handle(g_walker->handle);
  camera_reset_to_player();
  notes[WALK_ON_FOOT_AT_START] = camera_record().mode == CAMERA_MODE_ON_FOOT;
}

// Inside the world box of one of the pieces the tower still holds.
bool inside_tower(const vector3& p) {
  const zvk_mover* tower = g_tower_mover;
  if (!tower || !tower->shape) return false;
  const destroyable_base* base = tower->shape->base;
  for (uint32_t i = 0; i < base->piece_count; ++i) {
    if (!destroyable_shape_owns(tower->shape, i)) continue;
    const vector3 a = vector3_to_world(base->pieces[i].box_min, tower->position, tower->orientation);
    const vector3 b = vector3_to_world(base->pieces[i].box_max, tower->position, tower->orientation);
    const vector3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const vector3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    if (p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z) return true;
  }
  return false;
}

void walk(float frame_time) {
  int32_t* notes = g_demo.notes;
  if (!g_walker) {
    if (!notes[WALK_TOWER_FOUND]) start_walker();
    return;
  }
  if (notes[WALK_FRAMES] >= WALK_FRAMES_WANTED) return;
  const camera_controller& c = camera_record();
  ++notes[WALK_FRAMES];
  if (c.mode == CAMERA_MODE_ON_FOOT) ++notes[WALK_ON_FOOT_FRAMES];
  if (inside_tower(c.position)) ++notes[WALK_INSIDE_FRAMES];
  if (notes[WALK_FRAMES] == 10)
    notes[WALK_BEHIND_AT_START] = vector3_dot(g_walker->position - c.position, g_walker->orientation.forward) > 0.5f;
  const float step = WALK_SPEED * frame_time;
  if (g_walker->position.z + step < g_tower.min.z - WALK_STOP)
    g_walker->position.z += step;
  else
    notes[WALK_PLAYER_AT_WALL] = 1;
}

TEST_F(camera_wiring, the_on_foot_camera_follows_a_player_backing_into_a_building_and_stays_outside) {
  ASSERT_TRUE(probe_class_register()) << thread_scratch_text();
  const demo_result r = run(nullptr, WALK_FRAMES_WANTED + 40, walk);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[WALK_TOWER_FOUND], 1);
  ASSERT_EQ(r.notes[WALK_PLAYER_MADE], 1);
  EXPECT_EQ(r.notes[WALK_ON_FOOT_AT_START], 1);
  EXPECT_EQ(r.notes[WALK_BEHIND_AT_START], 1);
  EXPECT_EQ(r.notes[WALK_FRAMES], WALK_FRAMES_WANTED);
  EXPECT_EQ(r.notes[WALK_ON_FOOT_FRAMES], WALK_FRAMES_WANTED);
  EXPECT_EQ(r.notes[WALK_PLAYER_AT_WALL], 1);
  EXPECT_EQ(r.notes[WALK_INSIDE_FRAMES], 0);
}

}  // namespace
