// Facial animation: the blink's timing at two frame rates, the viseme table, the lip sync of a
// record through its pairs (a sound not yet playing holds it, equal neighbours merge on the
// neighbour channel, short strong pairs are damped, the end clears the lips and the id), and the
// distance beyond which a face keeps its weights.
#include "characters/human_face.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"
#include "characters/human_voice.h"
#include "render/scene/game_camera.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "tests/characters/human_instance_fixture.h"

namespace {

constexpr int CH_VISEME = 2, CH_NEIGHBOUR = 3, CH_EXPRESSION = 4;
constexpr int SOUND = 7;

void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// Frames of the blink at a frame rate until the state has the flag; the time they took in ms.
float blink_until(human_face_block* face, float dt, uint8_t flag) {
  float elapsed = 0.0f;
  for (int i = 0; i < 1000 && !(face->flags & flag); ++i) {
    advance_ms(static_cast<int>(dt * 1000.0f + 0.5f));
    face_blink_update(face, dt);
    elapsed += dt;
  }
  return elapsed * 1000.0f;
}

TEST(face_blink, closes_holds_and_opens_in_the_same_time_at_30_and_60_frames_a_second) {
  for (float dt : {1.0f / 30.0f, 1.0f / 60.0f}) {
    clock_set_stepped_source();
    human_face_block face;
    human_face_init(&face);
    // Closing: 0.6 at 1 / 0.2 per second takes 0.12 s (to the frame that reaches it).
    const float closing = blink_until(&face, dt, FACE_EYES_SHUT);
    EXPECT_GE(closing, 120.0f - 1.0f) << dt;
    EXPECT_LT(closing, 120.0f + dt * 1000.0f) << dt;
    EXPECT_FLOAT_EQ(face.channels[0].weight, FACE_BLINK_SHUT);
    EXPECT_FLOAT_EQ(face.channels[1].weight, FACE_BLINK_SHUT);
    // Held 10 ms, then opening with the next blink 1 to 12 s away.
    advance_ms(FACE_BLINK_HOLD_MS);
    face_blink_update(&face, dt);
    EXPECT_TRUE(face.flags & FACE_EYES_OPENING) << dt;
    const int32_t next = timestamp_time_left(face.blink_timer);
    EXPECT_GE(next, FACE_BLINK_GAP_MIN_MS - 10);
    EXPECT_LE(next, FACE_BLINK_GAP_MAX_MS);
    float opening = dt * 1000.0f;
    for (int i = 0; i < 100 && (face.flags & FACE_EYES_OPENING); ++i) {
      advance_ms(static_cast<int>(dt * 1000.0f + 0.5f));
      face_blink_update(&face, dt);
      opening += dt * 1000.0f;
    }
    EXPECT_GE(opening, 90.0f - 1.0f) << dt;
    EXPECT_LT(opening, 90.0f + dt * 1000.0f) << dt;
    EXPECT_FLOAT_EQ(face.blink_weight, 0.0f);
    EXPECT_FALSE(face.flags & FACE_EYES_CLOSING) << "the next blink waits for its timer";
  }
}

TEST(face_visemes, codes_1_to_8_show_poses_27_to_34_and_the_rest_the_resting_pose) {
  const int cases[][2] = {{0x00, 26}, {0x01, 27}, {0x58, 34}, {0x09, 26}, {0xff, 26}, {0x34, 30}};
  for (const auto& c : cases) EXPECT_EQ(face_viseme_pose(c[0]), c[1]) << c[0];
}

// The lip sync of records handed over by the audio seam.
std::vector<uint8_t> g_record;
int g_sound_state = FACE_SOUND_PLAYING;

bool test_record(const voice_persona*, int32_t id, lip_sync_record* out) {
  if (id != 1) return false;
  out->data = g_record.data();
  out->size = static_cast<int32_t>(g_record.size());
  return true;
}
int32_t test_length(int) { return 2000; }
int test_state(int) { return g_sound_state; }

// A record of pairs (code, 30 ms units) with the expression code.
std::vector<uint8_t> record(int expression, const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
  const int length = 2 + 2 * static_cast<int>(pairs.size());
  std::vector<uint8_t> r{static_cast<uint8_t>((expression << 4) | (length >> 8)), static_cast<uint8_t>(length & 0xff)};
  for (const auto& p : pairs) {
    r.push_back(p.first);
    r.push_back(p.second);
  }
  return r;
}

class lip_sync : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_set_stepped_source();
    audio_services_reset();
    interface_services_reset();
    audio_services_get().lip_sync_data = test_record;
    audio_services_get().sound_length_ms = test_length;
    audio_services_get().foley_get_state = test_state;
    g_sound_state = FACE_SOUND_PLAYING;
    human_face_init(&face_);
    h_.voice.persona = reinterpret_cast<voice_persona*>(&persona_);
    h_.voice_sound = SOUND;
    face_.lip_sync_id = 1;
    face_.flags |= FACE_LIP_SYNC_START;
  }
  void TearDown() override {
    audio_services_reset();
    interface_services_reset();
  }
  // Starts the line (the clock begins 50 ms in), then moves it to `ms` into the line.
  void at(int ms) {
    human_lip_sync_update(&h_, &face_);
    advance_ms(ms - FACE_LIP_SYNC_LEAD_MS);
    human_lip_sync_update(&h_, &face_);
  }
  int persona_ = 0;
  npc h_;
  human_face_block face_;
};

TEST_F(lip_sync, a_sound_not_yet_playing_keeps_the_start_pending_and_the_face_unchanged) {
  g_record = record(0, {{0x91, 4}});
  g_sound_state = 2;
  face_.channels[CH_VISEME].weight = 0.25f;
  human_lip_sync_update(&h_, &face_);
  EXPECT_TRUE(face_.flags & FACE_LIP_SYNC_START);
  EXPECT_FLOAT_EQ(face_.channels[CH_VISEME].weight, 0.25f);
  g_sound_state = FACE_SOUND_PLAYING;
  human_lip_sync_update(&h_, &face_);
  EXPECT_FALSE(face_.flags & FACE_LIP_SYNC_START);
  EXPECT_EQ(face_.line_duration, 2000);
  EXPECT_GE(face_.expression_strength, 0.5f);
  EXPECT_LT(face_.expression_strength, 1.0f);
}

TEST_F(lip_sync, two_pairs_with_one_viseme_put_the_whole_weight_on_the_neighbour_channel) {
  g_record = record(0, {{0x93, 4}, {0x93, 4}});  // 120 ms each, intensity 0.6
  at(90);                                        // past the first pair's middle
  EXPECT_FLOAT_EQ(face_.channels[CH_VISEME].weight, 0.0f);
  EXPECT_EQ(face_.channels[CH_NEIGHBOUR].pose, face_viseme_pose(0x3));
  EXPECT_GT(face_.channels[CH_NEIGHBOUR].weight, 0.0f);
}

TEST_F(lip_sync, a_short_strong_pair_is_damped_and_a_longer_one_is_not) {
  struct row {
    uint8_t units;
    float damping;
  };
  for (const row& r : {row{2, 0.4f}, row{3, 1.0f}}) {  // 60 ms and 90 ms
    SetUp();
    // A 90 ms pair leads; the tested pair of intensity step 9 (0.6) is the last, seen at its middle.
    g_record = record(0, {{0x01, 3}, {0x95, r.units}});
    at(90 + r.units * FACE_PAIR_UNIT_MS / 2);
    // The pair's weight sits on the viseme channel, or on the neighbour channel when that already
    // shows the same viseme (it did, as the next pair, during the first).
    EXPECT_EQ(face_.channels[CH_VISEME].pose, face_viseme_pose(0x5));
    EXPECT_NEAR(face_.channels[CH_VISEME].weight + face_.channels[CH_NEIGHBOUR].weight, 0.6f * r.damping, 1e-4f)
        << int(r.units);
  }
}

TEST_F(lip_sync, past_the_last_pair_the_lips_fall_to_zero_and_the_line_is_over) {
  g_record = record(2, {{0xf1, 3}, {0xf2, 3}});
  at(100);
  EXPECT_GT(face_.channels[CH_EXPRESSION].weight, 0.0f);
  EXPECT_EQ(face_.channels[CH_EXPRESSION].pose, FACE_POSE_EXPRESSION_BASE + 2);
  advance_ms(200);
  human_lip_sync_update(&h_, &face_);
  for (int c : {CH_VISEME, CH_NEIGHBOUR, CH_EXPRESSION}) EXPECT_FLOAT_EQ(face_.channels[c].weight, 0.0f) << c;
  EXPECT_EQ(face_.lip_sync_id, -1);
}

TEST_F(lip_sync, a_record_whose_length_runs_past_its_data_reads_only_what_is_there) {
  g_record = record(0, {{0x91, 4}});
  g_record[0] = 0x0f;  // a length of 0xf00 bytes over four
  at(60);
  EXPECT_EQ(face_.channels[CH_VISEME].pose, face_viseme_pose(0x1));
  advance_ms(200);
  human_lip_sync_update(&h_, &face_);
  EXPECT_EQ(face_.lip_sync_id, -1);
}

// Through the human's update: a face 30 m away (field of view 45 degrees: no correction) keeps its
// weights; nearer it blinks.
TEST_F(human_instance_test, a_face_beyond_30_metres_keeps_its_weights) {
  character_rig(3);
  ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  human_face_block* face = human_face_of(&npc_);
  ASSERT_NE(face, nullptr);
  game_camera_record saved = game_camera();
  game_camera().eye_flag = false;
  face->channels[0].weight = 0.3f;
  // The distance is corrected for the field of view: 25 m seen at 90 degrees counts as 60 m.
  struct distance_case {
    float field_of_view;
    float metres;
  } far[] = {{45.0f, 30.5f}, {90.0f, 25.0f}};
  for (const distance_case& c : far) {
    game_camera().field_of_view = c.field_of_view;
    game_camera().base_position = npc_.position + vector3{0.0f, 0.0f, c.metres};
    frame_timer_tick();
    human_face_update(&npc_);
    EXPECT_FLOAT_EQ(face->channels[0].weight, 0.3f) << c.metres << " m at " << c.field_of_view;
    EXPECT_EQ(face->flags, 0) << c.metres << " m at " << c.field_of_view;
  }
  game_camera().field_of_view = 45.0f;
  game_camera().base_position = npc_.position + vector3{0.0f, 0.0f, 5.0f};
  frame_timer_tick();
  human_face_update(&npc_);
  EXPECT_TRUE(face->flags & FACE_EYES_CLOSING) << "the first blink starts at once";
  game_camera() = saved;
}

}  // namespace
