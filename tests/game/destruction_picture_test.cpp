// The demo tower seen from the south in a small window of an X server, the game run in this
// process on the GL device with a clock driven at 30 frames a second and the demo camera rows set
// to look up at the tower from its foot. Before the scripted charge the tower's upper levels show
// their materials' colours; once what fell has come to rest the sky shows where they stood, and a
// piece mover resting on the ground shows its piece's material. Every probe is a piece's own
// place, taken from the world at the captured frame and projected through the demo camera.
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/level_flow.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "app/tweak.h"
#include "destruction/destroyable_shape.h"
#include "destruction/general_mover.h"
#include "destruction/zvk_mover.h"
#include "game/destruction_wiring.h"
#include "game/render_wiring.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "tests/app/shell_fixture.h"
#include "tests/game/picture_fork.h"
#include "tests/game/picture_probes.h"
#include "tests/render/demo_probes.h"
#include "tools/png_image.h"
#include "vehicles/tables/vehicle_tables.h"
#include "world/camera_position.h"
#include "world/level/world_startup.h"
#include "world/materials.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;
// A few frames show the standing tower; twenty seconds after the charge what fell lies still (a
// part of the upper levels that falls against the tower's foot rocks there for a dozen seconds).
constexpr uint32_t BEFORE_FRAMES = 6, AFTER_FRAMES = 600;
constexpr int64_t FRAME_US = 33333;

// 11 m south of the tower's face, 7.5 m above its foot, looking across at its upper levels: they
// stand against the sky (the rays to them pass under the roof slab), the debris at the foot is in
// view below, and the camera's own place keeps that debris from the debris cleanup (it leaves what
// lies within 15 m of the camera).
const demo_probes::camera_pose POSE{{95.0f, 17.5f, -97.0f}, 0.0f, 5.0f, 70.0f};

constexpr int PIECES_MAX = 64;
enum piece_holder : uint8_t { HELD_BY_NOTHING = 0, HELD_BY_TOWER, HELD_BY_PART, HELD_BY_MOVER };

// Where one piece of the tower is at the end of the run's last frame.
struct piece_place {
  uint8_t holder = HELD_BY_NOTHING;
  bool metal = false;
  bool resting = false;  // a piece mover or a part broken off the tower lying still on the terrain
  vector3 centre;
};

// What a run found (plain data: it crosses the pipe from the forked run).
struct picture_result {
  int exit_code = -1;
  int piece_count = 0;
  piece_place pieces[PIECES_MAX];
};
picture_result g_result;

bool is_tower(const object_mover* m) { return std::strcmp(m->chunk_name, "demo_tower") == 0; }

bool is_metal(uint8_t material) {
  const destruction_material* m = material_from_id(material);
  return m && strcasecmp(m->name, "metal") == 0;
}

// A piece mover or a part broken off the tower lies still on the terrain: hardly moving, the
// bottom of its box within 30 cm of the ground under it.
bool resting_on_ground(object* mover) {
  if (mover->body == BODY_NONE || vector3_length(physkit_body_get_linear_velocity(mover->body)) > 0.05f) return false;
  vector3 position, low, high;
  matrix33 orientation;
  float ground = 0.0f;
  return physkit_body_get_transform(mover->body, &position, &orientation) &&
         physkit_body_shape_bbox_at(mover->body, position, orientation, &low, &high) &&
         terrain_height_at(0.5f * (low.x + high.x), 0.5f * (low.z + high.z), true, &ground, nullptr) &&
         low.y - ground < 0.3f;
}

// Every frame, late: the clock moves on by a 30th of a second, the main camera stands where the
// demo camera shows the world, and every piece of the tower is recorded where its holder puts it.
void observe(float) {
  shell_test::g_now_us += FRAME_US;
  camera_set_world_position(POSE.position);
  g_result.piece_count = 0;
  for (piece_place& place : g_result.pieces) place = piece_place{};
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    if (!o || o->is_being_destroyed()) continue;
    if (std::strcmp(o->get_class_name(), "zvk_mover") == 0) {
      auto* b = static_cast<zvk_mover*>(o);
      if (!is_tower(b) || !b->shape) continue;
      const destroyable_base* base = b->shape->base;
      g_result.piece_count = static_cast<int>(base->piece_count);
      for (uint32_t p = 0; p < base->piece_count && p < PIECES_MAX; ++p) {
        if (!destroyable_shape_owns(b->shape, p)) continue;
        piece_place& place = g_result.pieces[p];
        place.holder = (b->mover_flags & MOVER_DEBRIS) ? HELD_BY_PART : HELD_BY_TOWER;
        place.metal = is_metal(base->pieces[p].material_id);
        place.centre = vector3_to_world(base->pieces[p].position, b->position, b->orientation);
        place.resting = place.holder == HELD_BY_PART && resting_on_ground(b);
      }
    } else if (std::strcmp(o->get_class_name(), "general_mover") == 0) {
      auto* g = static_cast<general_mover*>(o);
      const zvk_destroyable_shape* shape = g->piece_shape();
      if (!is_tower(g) || !shape || g->piece < 0 || g->piece >= PIECES_MAX) continue;
      piece_place& place = g_result.pieces[g->piece];
      place.holder = HELD_BY_MOVER;
      place.metal = is_metal(shape->base->pieces[g->piece].material_id);
      place.centre = vector3_to_world(shape->base->pieces[g->piece].position, g->position, g->orientation);
      place.resting = resting_on_ground(g);
    }
  }
}

// The demo camera rows take the test's pose once the tweak tables are read.
bool camera_rows_step() { return picture_camera_rows_set(POSE); }

// The level flow's player creation replaced (after the game's wiring).
bool without_local_player(bool (*create)()) {
  level_world flow = level_world_get();
  flow.player_create = create;
  level_world_install(flow);
  return true;
}

// The demo car's row loses its stream container once the vehicle tables are read, so the zone's
// car record creates no vehicle.
bool no_demo_car_step() {
  const int row = vehicle_info_index_by_name("demo_car");
  if (row >= 0) vehicle_table_records()[row].stream_container = nullptr;
  return true;
}

// The run's own set-up: the world streams around the demo camera, not a player; the picture's
// debris comes to rest as it did before the demo had a local player and its car, whose bodies
// would join the physics world; the demo camera rows take the test's pose.
bool prepare_run() {
  stream_follow_player() = false;
  const auto no_player = [] { return true; };
  return without_local_player(no_player) && startup_hook_add(STARTUP_SECOND_INIT, "no demo car", no_demo_car_step) &&
         startup_hook_add(STARTUP_SECOND_INIT, "test camera rows", camera_rows_step);
}

class destruction_picture : public picture_test {
 protected:
  // One run of `frames` app frames on the clock the observer drives, the script played (none when
  // null), its last frame captured to NAME.png.
  picture_result capture(const char* name, const char* script, uint32_t frames) {
    picture_fork_run run = run_named(name, frames, "picture observer", observe);
    run.frame_us = 0;
    run.environment = {{"ZVK_DEMO_CAMERA", "1"}};  // the probes are placed through the demo pose
    if (script) run.arguments = {"-script", script};
    run.prepare = prepare_run;
    return picture_fork(run, &g_result);
  }
  std::string file(const char* name) const { return home_.path + name + ".png"; }
};

using demo_probes::rgb;

// A capture and the camera its probes are projected through (at the capture's size).
class projected_frame {
 public:
  explicit projected_frame(const std::string& file) {
    loaded_ = png_read(file.c_str(), frame_) && frame_.width == WIDTH && frame_.height == HEIGHT;
  }
  bool loaded() const { return loaded_; }
  // The colour at a world point; false when the point is off the screen.
  bool at(const vector3& point, rgb* out) const {
    float x, y, depth;
    if (!rl_project_to_screen(point, false, &x, &y, &depth) || x < 2 || y < 2 || x > WIDTH - 3 || y > HEIGHT - 3)
      return false;
    *out = demo_probes::sample(frame_, x, y);
    return true;
  }

 private:
  rgba_image frame_;
  bool loaded_ = false;
};

// The family of a material's colour, whatever the light on the face: the demo's metal is drawn a
// steel grey with blue at least its red (the sky has far more), its concrete a warm grey with red
// above green above blue (the green ground has more green than red, the sky more blue than red).
bool shows_material(const rgb& c, bool metal) {
  if (metal) return c.b >= c.r - 4.0f && c.b < c.r + 25.0f && std::fabs(c.g - c.r) < 12.0f;
  return c.r > c.b + 10.0f && c.r >= c.g - 2.0f && c.g >= c.b - 2.0f;
}

const char* material_name(bool metal) { return metal ? "metal" : "concrete"; }

// How the light on the ground changed between the captures (the day moves on while the debris
// settles): the change at a place 10 m beside the tower's foot, where nothing falls.
rgb light_change(const projected_frame& before, const projected_frame& after) {
  const vector3 place{85.0f, demo_probes::GROUND_Y, -82.0f};
  rgb was, is;
  if (!before.at(place, &was) || !after.at(place, &is)) return {};
  return {is.r - was.r, is.g - was.g, is.b - was.b};
}

// The bare ground beside a resting piece in the capture after the charge: the first of a few
// places around it that shows the same colour as before the charge (once the light's change is
// taken out), so no other debris, dust or scorch lies there (debris often lies in a heap, and the
// place beside one piece is another).
bool bare_ground_beside(const projected_frame& before, const projected_frame& after, const vector3& centre, rgb* out) {
  const rgb light = light_change(before, after);
  constexpr float OFFSETS[][2] = {{-3.0f, 2.0f}, {3.0f, 2.0f}, {-3.0f, -2.0f}, {3.0f, -2.0f},
                                  {-4.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 3.0f},   {-5.0f, 4.0f},
                                  {7.0f, 0.0f},  {0.0f, 7.0f}, {7.0f, 5.0f},   {-7.0f, 5.0f}};
  constexpr float UNCHANGED = 12.0f;
  for (const auto& offset : OFFSETS) {
    const vector3 place{centre.x + offset[0], demo_probes::GROUND_Y, centre.z + offset[1]};
    rgb was, is;
    if (before.at(place, &was) && after.at(place, &is) &&
        rgb{was.r + light.r, was.g + light.g, was.b + light.b}.distance(is) < UNCHANGED) {
      *out = is;
      return true;
    }
  }
  return false;
}

void print_colour(const char* label, const rgb& c) { std::printf(" %s %5.1f %5.1f %5.1f", label, c.r, c.g, c.b); }

TEST_F(destruction_picture, the_charge_takes_the_upper_levels_out_of_the_picture_and_debris_shows_where_it_lies) {
  const picture_result before = capture("before", nullptr, BEFORE_FRAMES);
  const picture_result after = capture("after", "demo_explosion.txt", AFTER_FRAMES);
  ASSERT_EQ(before.exit_code, 0);
  ASSERT_EQ(after.exit_code, 0);
  ASSERT_EQ(before.piece_count, 42);
  ASSERT_EQ(after.piece_count, 42);

  demo_probes::projection_renderer projection;
  ASSERT_TRUE(projection.bound);
  ASSERT_TRUE(rl_state_set_screen_size(WIDTH, HEIGHT));
  rl_camera* camera = rl_camera_new();
  ASSERT_NE(camera, nullptr);
  demo_probes::place_camera(camera, POSE);
  const projected_frame shot_before(file("before")), shot_after(file("after"));
  ASSERT_TRUE(shot_before.loaded());
  ASSERT_TRUE(shot_after.loaded());

  for (int p = 0; p < before.piece_count; ++p)
    ASSERT_EQ(before.pieces[p].holder, HELD_BY_TOWER) << "piece " << p << " before the charge";

  // The upper levels: the tower's pieces on the face toward the camera 8 m and more above its
  // foot that the charge took from it. Where each stood the standing tower shows the piece's
  // material; after the charge the sky shows there, as it does 5 m beside it. (Clouds drift over
  // the sky, so the place and the sky beside it share only the sky's blue cast, not one colour.)
  int upper = 0;
  for (int p = 0; p < before.piece_count; ++p) {
    const piece_place& was = before.pieces[p];
    if (was.centre.y < 18.0f || was.centre.z > -86.0f || after.pieces[p].holder == HELD_BY_TOWER) continue;
    rgb standing, gone, sky;
    ASSERT_TRUE(shot_before.at(was.centre, &standing)) << "piece " << p << " is off the screen";
    ASSERT_TRUE(shot_after.at(was.centre, &gone));
    ASSERT_TRUE(shot_after.at(was.centre + vector3{5.0f, 0.0f, 0.0f}, &sky));
    std::printf("piece %2d (%s) at %.2f %.2f %.2f:", p, material_name(was.metal), was.centre.x, was.centre.y,
                was.centre.z);
    print_colour("before", standing);
    print_colour("after", gone);
    print_colour("sky beside", sky);
    std::printf("\n");
    EXPECT_TRUE(shows_material(standing, was.metal)) << "piece " << p << " shows " << material_name(was.metal);
    EXPECT_GT(standing.distance(sky), 40.0f) << "piece " << p << " stands out of the sky before the charge";
    EXPECT_GT(gone.b, gone.r + 8.0f) << "piece " << p << ": the sky shows where it stood";
    EXPECT_FALSE(shows_material(gone, was.metal)) << "piece " << p << " is gone from where it stood";
    EXPECT_GT(gone.distance(standing), 40.0f) << "piece " << p << " is gone from where it stood";
    EXPECT_GT(sky.b, sky.r + 8.0f) << "the sky beside piece " << p;
    ++upper;
  }
  EXPECT_GE(upper, 3) << "upper-level pieces the charge took";

  // Debris resting on the ground (a piece mover, or a piece of a part broken off the tower): its
  // place shows the piece, not the bare ground beside it, and a metal piece shows metal, which the
  // ground does not. (The ground under the sun passes
  // the concrete colour rule, so only the difference tells a concrete piece from the ground; which
  // pieces come to rest in view changes with anything that draws from the game's random numbers.)
  int resting = 0;
  for (int p = 0; p < after.piece_count; ++p) {
    const piece_place& lies = after.pieces[p];
    if (lies.holder == HELD_BY_TOWER || !lies.resting) continue;
    // The heavy part that falls from the top lands hard enough to sink its lowest pieces into the
    // ground, where they do not show.
    if (lies.centre.y < demo_probes::GROUND_Y) continue;
    rgb piece, ground;
    if (!shot_after.at(lies.centre, &piece)) continue;
    // A piece lying inside the charge's scorch mark has no unchanged ground beside it: skipped.
    if (!bare_ground_beside(shot_before, shot_after, lies.centre, &ground)) continue;
    std::printf("piece %2d (%s) rests at %.2f %.2f %.2f:", p, material_name(lies.metal), lies.centre.x, lies.centre.y,
                lies.centre.z);
    print_colour("shows", piece);
    print_colour("ground beside", ground);
    std::printf("\n");
    EXPECT_GT(piece.distance(ground), 30.0f) << "piece " << p << " does not stand out of the ground beside it";
    if (lies.metal) {
      EXPECT_TRUE(shows_material(piece, true)) << "piece " << p << " shows metal";
      EXPECT_FALSE(shows_material(ground, true)) << "the ground beside piece " << p;
    }
    ++resting;
  }
  EXPECT_GE(resting, 1) << "debris resting on the ground in view";
  rl_camera_make_current(nullptr);
  camera->release();
}

}  // namespace
