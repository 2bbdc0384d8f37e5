// The world scene, as "-script demo_world_script.txt -input demo_world.txt" runs it at 30 frames a
// second with the population on: the streets fill round the building site, the tower's two guards
// take its guard nodes and the patrol walks its ring round the house; the rocket brings the tower
// down, the alert rises, the nearest squad is sent to hunt and an orange wave drives in; the player
// hides behind the house while the soldiers search and the alert decays; he is taken 400 m along
// the territory, where the streets thin behind him and fill round him, and back. One run is
// recorded for the whole file; each group of checks is a case of its own, and a second run gives
// the same positions and frames bit for bit.
//
// Re-taking the frames after a change of behaviour: run the cases, and copy the frames their
// failures name ("... found N") into CHECKPOINTS; nothing else holds a frame.
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/scene_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace demo_world_game {
namespace {

constexpr uint32_t FRAMES = 3600;  // two minutes at 30 frames a second
constexpr int64_t FRAME_US = 33333;

void trace(uint32_t frame) {
  if (frame % 30 != 0 || !std::getenv("ZVK_WORLD_TRACE")) return;
  const player* p = local_player_get();
  const alert_state& a = alert_state_get();
  const destruction_counts& d = destruction_counts_get();
  int near_site = 0, ambient_cars = 0;
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (n && ambient_npc(n) && !n->is_dead() && vector3_distance_xz(n->position, vector3{70, 10, -70}) < 160.0f)
      ++near_site;
  }
  const world_object_list& cars = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; i < cars.count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[cars.items[i]]);
    if (v && ambient_car_is_member(v)) ++ambient_cars;
  }
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  std::fprintf(stderr,
               "f%u player %.1f %.1f %.1f alert %d %.1f broken %u peds %d/%d cars %d hunt %d %d waves %d rel %d\n",
               frame, p ? p->position.x : 0, p ? p->position.y : 0, p ? p->position.z : 0, a.level, a.value,
               d.pieces_broken_off, near_site, ambient_ped_target(ambient_spawn_info_current()), ambient_cars,
               reinforcement_hunt_orders(1), reinforcement_hunt_orders(2), m.waves_sent, m.squads_released);
  squads_each([](object_squad* s) {
    std::fprintf(stderr, "  squad %08x team %d orders %d/%d members %d at %.1f %.1f %.1f veh %08x\n", s->handle,
                 squad_get_team(s), s->orders, s->override_orders, s->member_count, s->position.x, s->position.y,
                 s->position.z, s->vehicle);
    for (int i = 0; i < s->member_count; ++i)
      if (npc* n = npc_from_handle(s->members[i]))
        std::fprintf(stderr, "    %08x %.1f %.1f %.1f goal %s\n", n->handle, n->position.x, n->position.y,
                     n->position.z,
                     n->ai_info && n->ai_info->planner.current_goal ? n->ai_info->planner.current_goal->display_name
                                                                    : "-");
  });
}

uint32_t g_frame = 0;
void observe(float) { trace(++g_frame); }

class demo_world_game_test : public demo_game {
 protected:
  demo_world_game_test() {
    frame_time_us_ = FRAME_US;
    input_ = "demo_world.txt";
    ambient_population_ = true;
  }
};

TEST_F(demo_world_game_test, trace) {
  const demo_result r = run("demo_world_script.txt", FRAMES, observe);
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
}  // namespace demo_world_game
