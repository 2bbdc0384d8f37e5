// The engine-sound records and instances, and the hold that silences them.

#include "audio/audiolib/engine_sounds.h"
#include "tests/audio/audiolib_fixture.h"

TEST_F(audiolib_test, engine_sound_records_and_references) {
  EXPECT_EQ(audiolib_engine_sound_add("early", 1, -1), -1) << "no table yet";
  ASSERT_TRUE(audiolib_engine_sound_table_alloc(4));
  EXPECT_TRUE(audiolib_engine_sound_table_alloc(4));
  EXPECT_FALSE(audiolib_engine_sound_table_alloc(8)) << "allocated once";
  const foley_id motor = add_foley("motor");
  const int32_t car = audiolib_engine_sound_add("Car_Engine", 7, motor);
  const int32_t truck = audiolib_engine_sound_add("truck", 9, motor);
  EXPECT_EQ(car, 7 | 1 << 16);
  EXPECT_EQ(truck, 9 | 2 << 16);
  EXPECT_EQ(audiolib_engine_sound_find("car_engine"), car);
  EXPECT_EQ(audiolib_engine_sound_find("bus"), -1);
  struct reference_case {
    int32_t reference;
    bool valid;
  };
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
  const size_t held = frame_now();
  run_ms(400);
  EXPECT_LT(block_level(held + 5 * AUDIO_BLOCK_FRAMES), 1e-4);
  EXPECT_NEAR(block_level(held + 30 * AUDIO_BLOCK_FRAMES) / heard, 1.0, 0.05);
  ASSERT_EQ(audiolib_stop_all(true, false), 0);
  EXPECT_FALSE(engine_sound_instance_valid(h));
}
