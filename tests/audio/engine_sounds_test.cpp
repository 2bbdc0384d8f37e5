// The engine-sound records and instances, the level their values give the loop, and the hold that
// silences them.

#include <string>

#include "audio/audiolib/engine_sounds.h"
#include "tests/audio/audiolib_fixture.h"

// A record reference carries the caller's number in its low 16 bits and the record's place,
// counted from 1, above them. Number 7 in the first place gives 7 + 65536 = 65543.
TEST_F(audiolib_test, engine_sound_records_and_references) {
  EXPECT_EQ(audiolib_engine_sound_add("early", 1, -1), -1) << "no table yet";
  ASSERT_TRUE(audiolib_engine_sound_table_alloc(4));
  // Asking again for the size already allocated is accepted; only a different size is refused.
  EXPECT_TRUE(audiolib_engine_sound_table_alloc(4));
  EXPECT_FALSE(audiolib_engine_sound_table_alloc(8)) << "allocated once";
  const foley_id motor = add_foley("motor");
  const int32_t car = audiolib_engine_sound_add("Car_Engine", 7, motor);
  const int32_t truck = audiolib_engine_sound_add("truck", 9, motor);
  EXPECT_EQ(car, 7 | 1 << 16);
  EXPECT_EQ(truck, 9 | 2 << 16);
  // Added as Car_Engine, so the lookup ignores case.
  EXPECT_EQ(audiolib_engine_sound_find("car_engine"), car);
  EXPECT_EQ(audiolib_engine_sound_find("bus"), -1);
  struct reference_case {
    int32_t reference;
    bool valid;
  };
  // Both halves must agree with a record. A bare 7 names no place, place 3 is past the two
  // records, and number 8 doesn't match the 7 stored in place 1.
  const reference_case references[] = {{car, true},          {truck, true},        {7, false},
                                       {7 | 3 << 16, false}, {8 | 1 << 16, false}, {-1, false}};
  for (const reference_case& c : references) EXPECT_EQ(engine_sound_ref_valid(c.reference), c.valid) << c.reference;

  const vector3 at{0.0f, 0.0f, 2.0f};
  const int32_t first = engine_sound_start(car, at, vector3{});
  ASSERT_NE(first, -1);
  EXPECT_TRUE(engine_sound_instance_valid(first));
  engine_sound_stop(first);
  EXPECT_FALSE(engine_sound_instance_valid(first));
  const int32_t second = engine_sound_start(car, at, vector3{});
  // The freed slot is used again, so the low half is the same. Only the upper half tells the two
  // apart and keeps the old handle from reaching the new sound.
  EXPECT_EQ(second & 0xffff, first & 0xffff);
  EXPECT_FALSE(engine_sound_instance_valid(first)) << "the old generation stays stale";
  EXPECT_TRUE(engine_sound_instance_valid(second));
}

TEST_F(audiolib_test, the_hold_silences_engine_sounds_for_its_time) {
  ASSERT_TRUE(audiolib_engine_sound_table_alloc(1));
  const int32_t car = audiolib_engine_sound_add("car", 1, add_foley("motor"));
  const int32_t h = engine_sound_start(car, vector3{0.0f, 0.0f, 2.0f}, vector3{});
  ASSERT_NE(h, -1);
  engine_sound_set_params(h, 0.8f, 0.0f, 0.0f, 0.0f);
  run_ms(100);
  const double heard = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
  ASSERT_GT(heard, 0.05);
  audiolib_engine_sounds_hold(200);
  // Read straight after the hold begins, with no step between, so the block offsets below count
  // from its start. Block 5 lies inside the 200 ms and block 30 after it.
  const size_t held = frame_now();
  run_ms(400);
  EXPECT_LT(block_level(held + 5 * AUDIO_BLOCK_FRAMES), 1e-4);
  // The same instance comes back to its earlier level by itself; its parameters are not set again.
  EXPECT_NEAR(block_level(held + 30 * AUDIO_BLOCK_FRAMES) / heard, 1.0, 0.05);
  ASSERT_EQ(audiolib_stop_all(true, false), 0);
  EXPECT_FALSE(engine_sound_instance_valid(h));
}

// The expected share is the foley's volume times intensity over full intensity, capped at 1. The
// soft loop at 20 of 80 gives 0.5 * 0.25 = 0.125, and the loud one at 160 stays at 1.
TEST_F(audiolib_test, an_engine_sound_plays_its_loop_at_the_foleys_volume_times_its_share_of_full_intensity) {
  const foley_id loud_loop = add_foley("loud_motor");
  const foley_id soft_loop = add_foley("soft_motor", CUE_TONE, [](foley_desc_foley& r) { r.volume = 0.5f; });
  ASSERT_TRUE(audiolib_engine_sound_table_alloc(2));
  const int32_t loud = audiolib_engine_sound_add("loud", 1, loud_loop);
  const int32_t soft = audiolib_engine_sound_add("soft", 2, soft_loop);
  for (int32_t record : {loud, soft}) audiolib_engine_sound_get(record)->full_intensity = 80.0f;
  struct level_case {
    int32_t record;
    float intensity;
    double share;  // of the loud loop at full intensity
  };
  const level_case cases[] = {{loud, 80.0f, 1.0}, {loud, 40.0f, 0.5},   {loud, 160.0f, 1.0},
                              {soft, 80.0f, 0.5}, {soft, 20.0f, 0.125}, {soft, 0.0f, 0.0}};
  double full = 0.0;
  for (const level_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record == loud ? 1 : 2) + " at " + std::to_string(c.intensity));
    const int32_t h = engine_sound_start(c.record, vector3{0.0f, 0.0f, 2.0f}, vector3{});
    ASSERT_NE(h, -1);
    engine_sound_set_params(h, c.intensity, 0.0f, 0.0f, 0.0f);
    run_ms(100);
    const double heard = block_level(frame_now() - AUDIO_BLOCK_FRAMES);
    // The first case sets the reference for all the others, so the loud loop at full intensity
    // must stay first in the list.
    if (full == 0.0) full = heard;
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(heard / full, c.share, 0.02);
    engine_sound_stop(h);
    // Lets the stopped loop die away before the next case is measured.
    run_ms(300);
  }
}
