// Buildings placed in a zone file: a chunk and a zone made by the data tool, the chunk loaded into
// the registry, the zone's three building records streamed in by the world update with fixed
// bodies whose rays hit their pieces, and released again with every pool back at its count.
#include "base/whole_file.h"
#include "destruction/building_state.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_query.h"
#include "script/script_events.h"
#include "services/script_services.h"
#include "tests/script_event_watch.h"
#include "tests/world/building_zone_fixture.h"
#include "world/explosion_info.h"
#include "world/script_event_ids.h"

namespace {

using namespace stream_test;

TEST_F(building_zone_test, zone_buildings_stream_in_with_fixed_bodies_that_rays_hit_and_release_whole) {
  const int free_shapes = shape_registry_free_count();
  ASSERT_NO_FATAL_FAILURE(load_chunk("row"));
  const zone_file* file = register_zone_file(ZONE_NAME, make_zone());
  ASSERT_NE(file, nullptr);
  const int movers = world_class_objects_used("zvk_mover"), shapes = destroyable_shape_live_count(),
            objects = w_->object_count;
  const uint32_t pages = building_state_pool_free_pages();

  world_zone* z = zone_ = zone(ZONE_NAME);
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  z->state = ZONE_STATE_OBJECTS_CREATED;
  EXPECT_EQ(world_class_objects_used("zvk_mover"), movers + 3);
  world_update(w_, true);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* m = dynamic_cast<zvk_mover*>(object_from_handle(w_, zone_test::level_handle(7, 8, i + 1)));
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->is_streamed_in());
    ASSERT_NE(m->shape, nullptr) << message();
    EXPECT_EQ(m->shape->base->piece_count, 3u);
    ASSERT_NE(m->body, BODY_NONE);
    EXPECT_EQ(physkit_body_get_motion_type(m->body), 7) << "buildings without a motion type are fixed";
    // Down through each piece, in the body's frame: the ray ends on that piece.
    for (uint32_t piece = 0; piece < 3; ++piece) {
      kit_closest_ray_collector hit;
      const float x = piece + 0.5f;
      ASSERT_TRUE(kit_body_ray_cast(m->body, kit_ray_input{{x, 5.0f, 0.5f}, {x, -5.0f, 0.5f}}, &hit));
      ASSERT_TRUE(hit.has_hit()) << piece;
      EXPECT_EQ(kit_key_path_innermost(hit.hit.path), piece);
    }
    EXPECT_EQ(m->find_piece(m->position + vector3{1.5f, 0.5f, 0.5f}, -1), 1);
  }
  EXPECT_EQ(destroyable_shape_live_count(), shapes + 3);

  release_zone();
  EXPECT_EQ(w_->object_count, objects);
  EXPECT_EQ(world_class_objects_used("zvk_mover"), movers);
  EXPECT_EQ(destroyable_shape_live_count(), shapes);
  EXPECT_EQ(building_state_pool_free_pages(), pages);
  chunk_registry_unload_all();
  EXPECT_EQ(shape_registry_free_count(), free_shapes);
}

// With the buildings in the world: the per-frame event pass finds them by handle, explosions
// become destruction requests, the nearest building of a type and the match's reference points.
TEST_F(building_zone_test, events_explosions_type_lists_and_reference_points_of_placed_buildings) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  zvk_mover** b = buildings_;
  script_services_get().raise_event = script_raise_event;  // the scripts' recording stand-in
  script_services_get().raise_event_value = script_raise_event_value;
  script_events_clear();
  b[1]->damage_percent = 0.4f;
  ASSERT_TRUE(object_mover_queue_damage_event(b[1]));
  ASSERT_TRUE(object_mover_queue_destruction_event(b[2]));
  object_mover_events_pass();
  EXPECT_EQ(script_event_count(), 2);
  EXPECT_EQ(object_mover_events_pending(), 0);
  EXPECT_FALSE(b[1]->mover_flags & MOVER_DAMAGE_EVENT_QUEUED);
  EXPECT_EQ(script_last_event(), SCRIPT_EVENT_BUILDING_DESTROYED);
  EXPECT_EQ(script_last_event_handle(0), b[2]->handle);
  script_services_reset();

  destruction_queue_reset();
  const explosion_info blast{"blast", 0, 0, 5.0f, 100.0f, 1000.0f};
  object_mover_apply_explosion(b[0], OBJECT_HANDLE_NONE, &blast, b[0]->position, {0, 1, 0});
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(destruction_queue_at(0)->target, b[0]->handle);
  const explosion_info harmless{"harmless", 0, EXPLOSION_NO_DESTRUCTION, 5.0f, 100.0f, 0.0f};
  object_mover_apply_explosion(b[0], OBJECT_HANDLE_NONE, &harmless, b[0]->position, {0, 1, 0});
  EXPECT_EQ(destruction_queue_count(), 1) << "an explosion flagged so makes no request";
  destruction_queue_reset();

  for (zvk_mover* each : {b[0], b[2]}) ASSERT_TRUE(building_type_list_add(1, each->handle));
  EXPECT_EQ(building_type_nearest(b[1]->position + vector3{0, 0, 4}), b[2]);
  EXPECT_EQ(building_type_nearest(b[0]->position), b[0]);
  building_type_lists_clear();
  EXPECT_EQ(building_type_nearest(b[0]->position), nullptr);

  reference_points_build();
  EXPECT_EQ(reference_point_nearest(b[0]->position), REFERENCE_POINT_NONE) << "outside a match";
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  reference_points_build();
  ASSERT_EQ(reference_point_count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i]->reference_point, i);
  EXPECT_EQ(reference_point_nearest(b[2]->position + vector3{0, 0, 100}), 2);
  reference_points_clear();
  g_multi_match = {};
  release_zone();
}

}  // namespace

namespace {

// A building whose anchors cannot be collected yet comes round again; one entry a frame.
std::vector<object_handle> g_collected;
object_handle g_refuse_once = OBJECT_HANDLE_NONE;

TEST_F(building_zone_test, the_anchor_check_list_takes_one_mover_a_frame_and_keeps_failures) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  anchor_check_clear();
  g_collected.clear();
  g_refuse_once = buildings_[1]->handle;
  zvk_mover_hooks_get().collect_anchors = [](zvk_mover* m) {
    g_collected.push_back(m->handle);
    if (m->handle != g_refuse_once) return true;
    g_refuse_once = OBJECT_HANDLE_NONE;
    return false;
  };
  for (zvk_mover* b : buildings_) ASSERT_TRUE(anchor_check_add(b->handle));
  ASSERT_TRUE(anchor_check_add(0x12345678u));  // no such mover: dropped
  anchor_check_pass(false);
  EXPECT_EQ(g_collected, std::vector<object_handle>{buildings_[0]->handle});
  EXPECT_EQ(anchor_check_count(), 3);
  anchor_check_pass(false);
  EXPECT_EQ(anchor_check_count(), 3) << "the refused building is appended again";
  anchor_check_pass(true);
  EXPECT_EQ(anchor_check_count(), 0);
  EXPECT_EQ(g_collected.size(), 4u);
  EXPECT_EQ(g_collected.back(), buildings_[1]->handle);
  for (int i = 0; i < ANCHOR_CHECK_CAPACITY; ++i) ASSERT_TRUE(anchor_check_add(buildings_[0]->handle));
  EXPECT_FALSE(anchor_check_add(buildings_[1]->handle));
  anchor_check_clear();
  zvk_mover_hooks_reset();
  release_zone();
}

}  // namespace

namespace {

// A removal scheduled on a placed building runs in the per-frame pass: a 250 ms fade-out on the
// real-time clock, then the building is marked to go when it streams out.
TEST_F(building_zone_test, the_frame_pass_fades_a_scheduled_removal_out) {
  ASSERT_NO_FATAL_FAILURE(stream_zone_in());
  zvk_mover* b = buildings_[0];
  object_mover_frame_pass(false);
  EXPECT_EQ(b->alpha, MOVER_ALPHA_FULL) << "buildings do not fade with distance";
  object_mover_schedule_removal(b, 0);
  object_mover_frame_pass(false);  // the fade starts
  g_now_us += 125000;
  object_mover_frame_pass(false);
  EXPECT_NEAR(b->alpha, 127, 1);
  g_now_us += 125000;
  object_mover_frame_pass(false);
  EXPECT_EQ(b->alpha, 0);
  EXPECT_TRUE(b->mover_flags & MOVER_REMOVED_BY_FADE);
  EXPECT_TRUE(b->has_flag_a(OBJECT_A_REMOVE_ON_STREAM_OUT));
  EXPECT_EQ(buildings_[1]->alpha, MOVER_ALPHA_FULL);
  release_zone();
}

}  // namespace
