#pragma once
// A bed for the ambient army events: the car bed's world and player, the three squad definitions
// and the three vehicle groups of the events in both group lists, a spawn type set in which the
// bed's car type can be reserved, cars made for the squads by the level hooks, and the alert,
// districts, flagged zones and road spawn points clean. The spawner is reset at the bed's start.

#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/civilian/amb_viz_events.h"
#include "ai/navigation/ai_queue.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "ai/road_spawn_points.h"
#include "app/gameflow.h"
#include "base/xtbl.h"
#include "render/scene/render_world.h"
#include "services/script_services.h"
#include "tests/ai/civilian/ambient_vehicle_bed.h"
#include "world/districts.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/territories.h"
#include "world/zone_flags.h"

namespace amb_viz_testing {

using ambient_vehicle_testing::advance_ms;

constexpr const char* SQUADS =
    "<root><Table>"
    "<Squads><Name>basic_squad_1</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
    "<Squads><Name>basic_squad_2</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
    "<Squads><Name>civilian_squad_1</Name><team_name>Civilian</team_name><member_count>1</member_count></Squads>"
    "</Table></root>";
constexpr const char* SQUAD_GROUPS =
    "<root><Table>"
    "<Vehicle_Spawn_Group><Name>VIZ_flyer</Name><Vehicle>test_sedan</Vehicle></Vehicle_Spawn_Group>"
    "<Vehicle_Spawn_Group><Name>Default VIZ</Name><Vehicle>test_sedan</Vehicle></Vehicle_Spawn_Group>"
    "<Vehicle_Spawn_Group><Name>Default VIZ NoTurret</Name><Vehicle>test_sedan</Vehicle></Vehicle_Spawn_Group>"
    "</Table></root>";
constexpr const char* POPULATION_GROUPS =
    "<root><Table>"
    "<spawn_group_vehicle><name>VIZ_flyer</name><vehicle_list><vehicle_type>test_sedan</vehicle_type>"
    "</vehicle_list></spawn_group_vehicle>"
    "</Table></root>";

class amb_viz_bed : public ambient_vehicle_testing::ambient_vehicle_bed {
 protected:
  void SetUp() override {
    ambient_vehicle_bed::SetUp();
    g_bed = this;
    // The zones around the bed's own, so that squads placed a few hundred metres off have one.
    for (const char* name : {"terr_06_06", "terr_06_07", "terr_06_08", "terr_07_06", "terr_07_08", "terr_08_06",
                             "terr_08_07", "terr_08_08"})
      ASSERT_NE(world_zone_add(w_, name), nullptr) << name;
    gameflow_reset();
    behaviour_hooks_reset();
    alert_state_edit().level = 0;
    zone_cell_flags_clear();
    district_stand_in_clear();
    road_spawn_points_clear();
    squad_definitions_load_text(SQUADS);
    load_squad_groups();
    reservations_prepare();
    load_population_groups();
    level_area_hooks_get().vehicle_create = [](const char*, const vector3& p, const matrix33& o) {
      vehicle* v = g_bed->car(p - g_bed->origin_);
      if (v) v->orientation = o;
      return v ? v->handle : OBJECT_HANDLE_NONE;
    };
    player_ = local_player();
    ASSERT_NE(player_, nullptr) << thread_scratch_text();
    amb_viz_reset();
  }
  void TearDown() override {
    // The drivers' path requests stay with the bed.
    ai_queue_clear(ai_path_request_queue());
    amb_viz_clear();
    amb_viz_set_enabled(true);
    road_spawn_points_clear();
    camera_view_clear();
    level_area_hooks_reset();
    script_services_reset();
    behaviour_hooks_reset();
    gameflow_reset();
    alert_state_edit().level = 0;
    zone_cell_flags_clear();
    district_stand_in_clear();
    spawn_groups_clear();
    spawn_group_sources_reset();
    squad_tables_clear();
    spawn_types_clear();
    spawn_type_services_reset();
    spawn_reservations_reset();
    g_bed = nullptr;
    ambient_vehicle_bed::TearDown();
  }

  static void squad_definitions_load_text(const char* text) {
    squad_tables_clear();
    if (!text) return;
    xml_node* t = xtbl_open_text(text);
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
  }
  static void load_squad_groups() {
    xml_node* t = xtbl_open_text(SQUAD_GROUPS);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(spawn_vehicle_groups_load_from(t), 3);
    xtbl_close(t);
  }
  void load_population_groups() {
    spawn_groups_clear();
    spawn_group_sources_get().vehicle_find = [](const char*) -> const vehicle_info* { return &g_bed->info_; };
    xml_node* t = xtbl_open_text(POPULATION_GROUPS);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(spawn_group_vehicle_read(t, -1), 1);
    xtbl_close(t);
  }
  // The bed's car type streams from a container that is always there and takes every reference.
  void reservations_prepare() {
    spawn_type_services_get() = {
        [](stream2_container*) { return true; },
        [](stream2_container*) {},
        [](const stream2_container*) { return 0; },
        [](int, const stream2_container*, spawn_type_object*, int) { return 0; },
        [](object_handle) {},
        [] { return OBJECT_HANDLE_NONE; },
        [] { return OBJECT_HANDLE_NONE; },
    };
    spawn_types_clear();
    spawn_reservations_set_package(-1);
    spawn_reservations_reset();
    info_.stream_container = reinterpret_cast<stream2_container*>(&container_);
    info_.spawn_resource_index = spawn_type_register_vehicle(info_.stream_container);
  }

  // A straight road along x through the player's position at z, with nodes every `spacing` metres
  // from -reach to +reach.
  object_path_road* road_through_player(float z = 0.0f, float reach = 300.0f, float spacing = 10.0f) {
    std::vector<float> xs;
    for (float x = -reach; x <= reach + 0.01f; x += spacing) xs.push_back(x);
    return road_along_x(xs, z);
  }
  // Squads that are not on their way out.
  static int squad_count() {
    int n = 0;
    squads_each([&](object_squad* s) { n += s->is_being_destroyed() ? 0 : 1; });
    return n;
  }
  // Ends the event and takes its squads' cars (which live on) out of the world at once.
  void end_and_clear_cars() {
    for (object_handle h : {amb_viz_event_get().squad_a, amb_viz_event_get().squad_b})
      if (object* car = squad_get_vehicle(squad_from_handle(h))) object_destroy(car, w_, false);
    amb_viz_end();
    world_run_pending(w_, PENDING_DELETE);
  }
  object_squad* squad_a() { return squad_from_handle(amb_viz_event_get().squad_a); }
  static void elapse_cooldowns() {
    amb_viz_cooldowns& c = amb_viz_cooldowns_get();
    for (timestamp* t : {&c.fly_by, &c.dump_civilian, &c.harass_player}) timestamp_set(*t, 0);
  }
  // Everything with z beyond the plane through `z` is out of view.
  static void view_only_below_z(float z) {
    view_frustum view;
    view.plane_count = 1;
    view.planes[0].normal = {0.0f, 0.0f, 1.0f};
    view.planes[0].d = -z;
    view.planes[0].nearest_corner = 0;
    view.planes[0].farthest_corner = 7;
    camera_view_set(view);
  }

  char container_ = 0;
  static inline amb_viz_bed* g_bed = nullptr;
  player* player_ = nullptr;
};

}  // namespace amb_viz_testing
