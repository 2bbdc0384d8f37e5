// Debris objects under a driven clock: grace, lifetimes with delay and fade, strong pushes, and
// creation records that did not come from this game.
#include <gtest/gtest.h>

#include <cstring>

#include "base/clock.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/mesh.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"

namespace {

// Drives debris on a test clock and checks when pieces vanish, fade, sound or are refused. The
// fixture makes pieces at one fixed place; run_ms then moves the clock, runs the update pass and
// carries out the pending deletions, so a piece ended by a pass is gone by the next check. Tests
// keep the handle rather than the pointer across those steps, since the object may no longer
// exist. The clock and the hooks are shared by the whole process, so SetUp puts them back to their
// defaults before a test starts.
constexpr vector3 PLACE{10, 5, 10};

class debris_test : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    game_clock_reset();
    debris_hooks_reset();
    // One test puts its own lambda in this hook. Setting the default again here and in TearDown
    // keeps that lambda out of other tests.
    audio_services_get().impact_foley = audio_services_defaults().impact_foley;
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    debris_hooks_reset();
    audio_services_get().impact_foley = audio_services_defaults().impact_foley;
    world_test::TearDown();
  }
  // EXPECT reports a null but does not stop, and the null is returned, so callers assert on the
  // result before they use it.
  object_debris* piece(uint8_t kept, float mass = 2.0f) {
    debris_create_info info;
    info.position = PLACE;
    info.mass = mass;
    info.kept = kept;
    object_debris* d = debris_create(info, zone_);
    EXPECT_NE(d, nullptr) << message();
    return d;
  }
  // Runs the pass every 100 ms for `ms` milliseconds.
  void run_ms(int ms) {
    // Time moves in whole steps of 100 ms, so 1900 gives 19 passes and 150 would give two. The
    // clock takes microseconds and moves before the pass, so the last pass sees the full time.
    for (int t = 0; t < ms; t += 100) {
      game_clock_advance(100 * 1000ll, 100 * 1000ll);
      debris_update_pass();
      world_run_pending(w_, PENDING_DELETE);
    }
  }
  static bool alive(object_handle h) { return object_from_handle(h) != nullptr; }
  world_zone* zone_ = nullptr;
};

// Each row is checked just before its end and at it. In the first row the lifetime is out at once,
// yet the piece lasts until the grace of 5000 ms. In the third, delay and lifetime add up: 2000 +
// 3000 = 5000. The last row sets no lifetime and is watched for 8000 ms.
TEST_F(debris_test, lifetimes_run_from_creation_the_delay_or_a_strong_push) {
  const struct {
    const char* what;
    uint8_t kept;
    int32_t delay, lifetime;
    int gone_after_ms;  // 0: stays
  } cases[] = {
      {"an unseen short-lived piece goes after its grace", 0, 0, 0, 5000},
      {"a kept piece with a lifetime", 1, 0, 3000, 3000},
      {"a delay then a lifetime", 1, 2000, 3000, 5000},
      {"a kept piece without a lifetime stays", 1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    object_debris* d = piece(c.kept);
    ASSERT_NE(d, nullptr);
    const object_handle h = d->handle;
    if (c.lifetime >= 0) debris_set_lifetime(d, c.delay, c.lifetime, false);
    const int end = c.gone_after_ms ? c.gone_after_ms : 8000;
    run_ms(end - 100);
    EXPECT_TRUE(alive(h)) << "still there 100 ms before its end";
    run_ms(100);
    EXPECT_EQ(alive(h), c.gone_after_ms == 0);
    debris_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
  }
}

// A vehicle's pieces (owned by it) fade out over its removal, or go at once when it is destroyed;
// the pieces of another owner stay.
TEST_F(debris_test, an_owners_pieces_fade_out_with_its_removal_or_go_with_it) {
  constexpr object_handle OWNER = 0x1234, OTHER = 0x5678;
  object_handle pieces[3];
  const object_handle owners[3] = {OWNER, OWNER, OTHER};
  for (int i = 0; i < 3; ++i) {
    object_debris* d = piece(1);
    ASSERT_NE(d, nullptr);
    // The owner goes into the stored record after creation. The calls below match pieces by this
    // handle value, and the test makes no owner objects.
    d->info.owner = owners[i];
    // Left alone, a piece would last 30000 + 1000 = 31000 ms, so one that is gone after 2000 ms
    // was ended by the owner's fade.
    debris_set_lifetime(d, 30000, 1000, false);
    pieces[i] = d->handle;
  }
  EXPECT_EQ(debris_fade_owned(OWNER, 2000), 2);
  run_ms(1900);
  EXPECT_TRUE(alive(pieces[0]) && alive(pieces[1])) << "still fading";
  run_ms(100);
  EXPECT_FALSE(alive(pieces[0]) || alive(pieces[1])) << "gone at the end of the removal";
  ASSERT_TRUE(alive(pieces[2]));
  EXPECT_EQ(debris_destroy_owned(OWNER), 0);
  EXPECT_EQ(debris_destroy_owned(OTHER), 1);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_FALSE(alive(pieces[2]));
  EXPECT_EQ(debris_destroy_owned(OBJECT_HANDLE_NONE), 0);
}

TEST_F(debris_test, a_kept_piece_fades_in_its_last_second_only) {
  object_debris* d = piece(1);
  ASSERT_NE(d, nullptr);
  debris_set_lifetime(d, 0, 3000, false);
  run_ms(1500);
  EXPECT_FALSE(d->fading);
  EXPECT_EQ(d->fade, 1.0f);
  // 2500 ms have passed by now, so 500 of the last 1000 ms are left and the fade is 500 / 1000 =
  // 0.5.
  run_ms(1000);
  EXPECT_TRUE(d->fading);
  EXPECT_NEAR(d->fade, 0.5f, 0.01f);
  EXPECT_FALSE(d->hidden);
}

// The limit grows with the mass: 2200 x 2 kg = 4400. The last row pushes as hard as the first, so
// only the strong argument makes the difference.
TEST_F(debris_test, only_a_strong_push_past_2200_per_kilogram_cuts_the_lifetime_to_a_fading_second) {
  const struct {
    const char* what;
    float impulse;
    bool strong;
    bool cut;
  } cases[] = {{"strong and hard", 200.0f, true, true},   // 25 x 200 = 5000 > 4400
               {"strong but soft", 150.0f, true, false},  // 3750 < 4400
               {"hard but from its own host", 200.0f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    object_debris* d = piece(1, 2.0f);
    ASSERT_NE(d, nullptr);
    // The long lifetime starts with no_fade set, so a cut shows twice: the time left falls from
    // 60000 to 1000 and no_fade is cleared.
    debris_set_lifetime(d, 0, 60000, true);
    debris_push(d, {c.impulse, 0, 0}, d->position, {}, c.strong);
    EXPECT_EQ(timestamp_time_left(d->lifetime), c.cut ? 1000 : 60000);
    EXPECT_EQ(d->no_fade, !c.cut);
    debris_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
  }
}

TEST_F(debris_test, impact_sounds_follow_the_speed_and_rearm_after_100_ms) {
  static float volume = -1.0f;
  audio_services_get().impact_foley = [](int32_t, const vector3&, float v) { volume = v; };
  debris_create_info info;
  info.position = PLACE;
  info.foley_id = 3;
  object_debris* d = debris_create(info, zone_);
  ASSERT_NE(d, nullptr) << message();
  debris_impact_sound(d, {}, 2.0f);
  EXPECT_EQ(d->impact_sounds, 0) << "below 2.5 m/s is silent";
  // 16.25 m/s lies halfway between 2.5 and 30, and half the volume is expected there.
  debris_impact_sound(d, {}, 16.25f);
  EXPECT_NEAR(volume, 0.5f, 1e-4f);
  debris_impact_sound(d, {}, 30.0f);
  EXPECT_EQ(d->impact_sounds, 1) << "not again within 100 ms";
  // No update pass runs here; moving the clock is enough to arm the sound again.
  game_clock_advance(100 * 1000ll, 100 * 1000ll);
  debris_impact_sound(d, {}, 40.0f);
  EXPECT_EQ(d->impact_sounds, 2);
  EXPECT_EQ(volume, 1.0f);
}

// A block whose "c_info" this game did not make (a zone file, a saved game, a copy of a used block)
// creates nothing; debris writes nothing a saved game keeps.
TEST_F(debris_test, a_creation_record_from_outside_the_process_is_refused_and_debris_is_never_saved) {
  debris_create_info info;
  info.position = PLACE;
  prop_block made;
  ASSERT_TRUE(debris_props_build(&made, info));
  const prop_record* r = prop_block_find(&made, pk_c_info.hash);
  ASSERT_NE(r, nullptr);
  // The forgeries start from a record this process made, so each differs from a good one only in
  // its size or in its first byte. A flip of 0 leaves that byte as it was.
  uint8_t bytes[16];
  ASSERT_EQ(prop_record_size(r), sizeof bytes);
  memcpy(bytes, prop_record_value(r), sizeof bytes);

  const struct {
    const char* what;
    uint16_t size;
    uint8_t flip;
  } cases[] = {{"a record of another size", 12, 0}, {"a forged mark", 16, 0x5a}, {"a pointer-sized record", 8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prop_block forged;
    ASSERT_TRUE(prop_block_set_transform(&forged, pk_op, PLACE, matrix33()));
    uint8_t value[16];
    memcpy(value, bytes, sizeof value);
    value[0] ^= c.flip;
    ASSERT_TRUE(prop_block_set_value(&forged, pk_c_info.hash, value, c.size));
    const int before = debris_count();
    EXPECT_EQ(object_create(w_, class_id("object_debris"), &forged, zone_, OBJECT_HANDLE_NONE), nullptr);
    EXPECT_NE(message().find("refused"), std::string::npos) << message();
    EXPECT_EQ(debris_count(), before);
  }
  // The genuine block still works after the altered copies were refused, so a refusal does not use
  // it up. Its first successful read does.
  object* first = object_create(w_, class_id("object_debris"), &made, zone_, OBJECT_HANDLE_NONE);
  ASSERT_NE(first, nullptr) << message();
  EXPECT_EQ(object_create(w_, class_id("object_debris"), &made, zone_, OBJECT_HANDLE_NONE), nullptr)
      << "a record is read once";
  EXPECT_EQ(first->get_save_kind(), SAVE_KIND_NONE);
}

// A piece made from piece data draws through its own instance: it follows the object, is seen
// while in the camera's view (so a short-lived piece outlives its grace there), shows 0 opacity
// once its lifetime is out, and gives its instance back when it goes.
TEST_F(debris_test, a_drawn_piece_follows_its_object_and_goes_unseen_only_out_of_view) {
  rl_mesh* mesh = rl_mesh_new();
  ASSERT_NE(mesh, nullptr) << message();
  // The creation record points at this local and the mesh is released in the last line, after both
  // pieces are gone. Keep that order.
  debris_piece_data data{mesh, nullptr};
  const int before = rl_destroyable_piece_live_count();
  debris_create_info info;
  info.position = PLACE;
  info.piece_data = &data;
  object_debris* d = debris_create(info, zone_);
  ASSERT_NE(d, nullptr) << message();
  const object_handle h = d->handle;
  ASSERT_NE(d->piece_instance, nullptr);
  EXPECT_EQ(rl_destroyable_piece_live_count(), before + 1);

  camera_view_clear();  // everything in view
  d->set_transform(PLACE + vector3{0, 2, 0}, d->orientation, false);
  run_ms(6000);
  ASSERT_TRUE(alive(h)) << "seen pieces outlive the grace";
  EXPECT_TRUE(d->visible);
  EXPECT_EQ(d->piece_instance->position.y, PLACE.y + 2.0f);
  EXPECT_EQ(d->piece_instance->alpha, 1.0f);

  view_frustum away;  // only z below the piece's is in view
  away.plane_count = 1;
  away.planes[0].normal = {0.0f, 0.0f, 1.0f};
  // The plane works out as z - 5. The piece at z = 10 gives 5, which is on the outer side of the
  // view.
  away.planes[0].d = -(PLACE.z - 5.0f);
  away.planes[0].nearest_corner = 0;
  away.planes[0].farthest_corner = 7;
  camera_view_set(away);
  // The grace ran out during the 6000 ms above, so one pass out of view is enough to end the
  // piece.
  run_ms(100);
  EXPECT_FALSE(alive(h)) << "unseen after the grace: gone";
  EXPECT_EQ(rl_destroyable_piece_live_count(), before);
  camera_view_reset();

  d = debris_create(info, zone_);
  ASSERT_NE(d, nullptr) << message();
  d->kept = 1;
  debris_set_lifetime(d, 0, 500, false);
  run_ms(400);
  EXPECT_GT(d->piece_instance->alpha, 0.0f);
  EXPECT_LT(d->piece_instance->alpha, 1.0f) << "fading in its last second";
  debris_update(d);
  // The piece is destroyed 100 ms before its lifetime ends, so the instance must also come back on
  // a forced removal.
  debris_destroy_all();
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(rl_destroyable_piece_live_count(), before);
  rl_mesh_release(mesh);
}

}  // namespace
