// A tank attack in the running game, at 30 frames a second: "attack_buildings 1 demo_house" sends one
// squad of the "Tanks" group against the demo's house from a spawn region of the start zone that is
// 150 to 350 m from the house and more than 150 m from the player (without one, outside the grown
// box on the terrain); the squad's orders are listed with the tank's minimap marker, and once
// "explode demo_house" has brought the house down the orders are freed on the next frame and the
// marker goes. Two runs mark the same frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/campaign/campaign_services.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/campaign/tank_attacks.h"
#include "base/console.h"
#include "destruction/destruction_console.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_start_zone.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t ATTACK_FRAME = 5, EXPLODE_FRAME = 60, FRAMES = 200;
// The spawn region: east of the start, about 309 m from the house and 269 m from the player.
constexpr float REGION_X = 330.0f, REGION_Z = -200.0f;

enum note : int {
  NOTE_LISTED_FRAME,
  NOTE_LISTED,
  NOTE_HOUSE_METRES,
  NOTE_PLAYER_METRES,
  NOTE_TANK,
  NOTE_ON_GROUND,
  NOTE_MARKERS,
  NOTE_MARKERS_RECORDED,
  NOTE_QUALIFIED,
  NOTE_FALLEN_FRAME,
  NOTE_FREED_FRAME,
  NOTE_MARKERS_AFTER,
  NOTE_ORDERS_LEFT,
};

uint32_t g_frame = 0;
std::string g_data;
int32_t g_orders = -1;

float horizontal_metres(const vector3& a, const vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

void note_spawn(int32_t* n, const zvk_mover* house) {
  const orders* o = orders_from_id(tank_orders_at(0));
  object_squad* s = orders_squad(o);
  const object* player = object_from_handle(local_player_handle());
  if (!s || !player) return;
  g_orders = o->id;
  n[NOTE_LISTED_FRAME] = static_cast<int32_t>(g_frame);
  n[NOTE_LISTED] = tank_orders_count();
  n[NOTE_HOUSE_METRES] = static_cast<int32_t>(horizontal_metres(s->position, house->position));
  n[NOTE_PLAYER_METRES] = static_cast<int32_t>(horizontal_metres(s->position, player->position));
  const object* tank = object_from_handle(s->vehicle);
  n[NOTE_TANK] = tank && tank->type == OBJECT_TYPE_VEHICLE;
  n[NOTE_ON_GROUND] = tank && std::fabs(tank->position.y - s->position.y) < 3.0f;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  zvk_mover* house = destruction_building_named("demo_house");
  if (g_frame == ATTACK_FRAME) console_execute("attack_buildings 1 demo_house");
  if (g_frame == EXPLODE_FRAME) console_execute("explode demo_house");
  if (g_frame > ATTACK_FRAME && n[NOTE_LISTED_FRAME] == 0 && house) note_spawn(n, house);
  object_handle markers[TANK_ORDERS_MAX];
  const int marked = tank_markers(markers, TANK_ORDERS_MAX);
  if (g_frame < EXPLODE_FRAME) {
    n[NOTE_MARKERS] = marked;
    n[NOTE_MARKERS_RECORDED] = campaign_notices_get().minimap_markers;
    n[NOTE_QUALIFIED] = house && orders_building_qualifies(house->handle);
    return;
  }
  const bool stands = house && orders_building_qualifies(house->handle);
  if (!stands && n[NOTE_FALLEN_FRAME] == 0) n[NOTE_FALLEN_FRAME] = static_cast<int32_t>(g_frame);
  if (tank_orders_count() == 0 && n[NOTE_FREED_FRAME] == 0) n[NOTE_FREED_FRAME] = static_cast<int32_t>(g_frame);
  if (n[NOTE_FREED_FRAME] != 0) n[NOTE_MARKERS_AFTER] += marked;
  n[NOTE_ORDERS_LEFT] = orders_from_id(g_orders) != nullptr;
}

// Without a spawn region: where the squad stands against the house's box grown by 100 m along x
// and z, and its height over the terrain.
enum fallback_note : int { NOTE_FALLBACK_SQUAD, NOTE_OUTSIDE_BOX, NOTE_ON_CORNER, NOTE_CM_OVER_TERRAIN };

void observe_fallback(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  if (g_frame == ATTACK_FRAME) console_execute("attack_buildings 1 demo_house");
  zvk_mover* house = destruction_building_named("demo_house");
  const object_squad* s = orders_squad(orders_from_id(tank_orders_at(0)));
  if (g_frame <= ATTACK_FRAME || n[NOTE_FALLBACK_SQUAD] || !house || !s) return;
  n[NOTE_FALLBACK_SQUAD] = 1;
  vector3 lo, hi;
  house->get_world_bbox(&lo, &hi);
  lo.x -= TANK_BOX_MARGIN, lo.z -= TANK_BOX_MARGIN, hi.x += TANK_BOX_MARGIN, hi.z += TANK_BOX_MARGIN;
  const vector3 p = s->position;
  n[NOTE_OUTSIDE_BOX] = p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z;
  const auto near = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
  n[NOTE_ON_CORNER] = (near(p.x, lo.x) || near(p.x, hi.x)) && (near(p.z, lo.z) || near(p.z, hi.z));
  float ground = 0.0f;
  n[NOTE_CM_OVER_TERRAIN] = terrain_height_at(p.x, p.z, false, &ground, nullptr)
                                ? static_cast<int32_t>(std::lround((p.y - ground) * 100.0f))
                                : -100000;
}

class tank_attack_game : public demo_game {
 protected:
  void SetUp() override {
    frame_time_us_ = FRAME_US;
    before_run_ = [] { setenv("ZVK_DATA", g_data.c_str(), 1); };
  }
  demo_result run_fallback() {
    g_frame = 0;
    before_run_ = nullptr;
    return run(nullptr, ATTACK_FRAME + 10, observe_fallback);
  }
  demo_result run_once() {
    g_frame = 0;
    g_orders = -1;
    return run(nullptr, FRAMES, observe);
  }
  scratch_dir data_;
};

TEST_F(tank_attack_game, a_tank_squad_goes_for_the_house_and_its_orders_go_when_the_house_falls) {
  // A spawn region for VIZ vehicles east of the start.
  const std::string zone =
      demo_start_zone_with(demo_spawn_region(0x88800300u, REGION_X, 22.0f, REGION_Z, 5.0f, false, "VIZ"));
  ASSERT_FALSE(zone.empty());
  ASSERT_EQ(demo_data_with_start_zone(data_.path, zone, "tank_zone.xml"), "");
  g_data = data_.path;

  const demo_result r = run_once();
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_LISTED_FRAME], 0) << "a tank squad was listed";
  EXPECT_EQ(n[NOTE_LISTED], 1);
  EXPECT_GE(n[NOTE_HOUSE_METRES], 150);
  EXPECT_LE(n[NOTE_HOUSE_METRES], 350);
  EXPECT_GE(n[NOTE_PLAYER_METRES], 150);
  EXPECT_EQ(n[NOTE_TANK], 1) << "the squad has its tank";
  EXPECT_EQ(n[NOTE_ON_GROUND], 1);
  EXPECT_EQ(n[NOTE_QUALIFIED], 1) << "the house stands as a target before the blast";
  EXPECT_EQ(n[NOTE_MARKERS], 1) << "the tank is marked on the minimap";
  EXPECT_GT(n[NOTE_MARKERS_RECORDED], 0);
  ASSERT_GT(n[NOTE_FALLEN_FRAME], 0) << "the blast brought the house down";
  ASSERT_GT(n[NOTE_FREED_FRAME], 0);
  EXPECT_EQ(n[NOTE_FREED_FRAME], n[NOTE_FALLEN_FRAME] + 1) << "freed on the frame after";
  EXPECT_EQ(n[NOTE_ORDERS_LEFT], 0);
  EXPECT_EQ(n[NOTE_MARKERS_AFTER], 0) << "the marker went with the orders";

  const demo_result again = run_once();
  ASSERT_EQ(again.exit_code, 0);
  for (int i : {NOTE_LISTED_FRAME, NOTE_HOUSE_METRES, NOTE_FALLEN_FRAME, NOTE_FREED_FRAME})
    EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

// The demo has no spawn region: the squad stands where the fallbacks put it, a nav point outside the
// grown box or a corner of it, on the terrain.
TEST_F(tank_attack_game, without_a_spawn_region_the_squad_stands_outside_the_grown_box_on_the_terrain) {
  const demo_result r = run_fallback();
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_FALLBACK_SQUAD], 1) << "a tank squad was listed";
  EXPECT_TRUE(n[NOTE_OUTSIDE_BOX] || n[NOTE_ON_CORNER]);
  EXPECT_LE(std::abs(n[NOTE_CM_OVER_TERRAIN]), 100) << "on the terrain";
}

}  // namespace
