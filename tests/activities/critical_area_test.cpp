// The mission's critical area under a driven clock: a probe for the player walking in and out of
// a 10 m circle around a probe, the scripts' events heard through a listener, the HUD message and
// the voice line observed; its saved section read back and refused; the scripts' clear.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "activities/activity_manager.h"
#include "activities/audio_services.h"
#include "activities/critical_area.h"
#include "activities/ui_services.h"
#include "app/missions.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "script/script_listeners.h"
#include "script/script_timers.h"
#include "tests/activities/critical_area_section.h"
#include "tests/world/level_objects/activity_fixture.h"
#include "world/script_event_ids.h"

namespace {

// Each test moves a player probe, steps a clock by hand and compares a list of texts with the
// expected one. The fixture adds script listeners and swaps the message and voice services for
// functions that append to that list through g_heard, so events and warnings come out in one
// order. The exact frame counts in the tests rest on the order of updates in frames(). entered()
// and left() bring the area to its two usual starting points, inside and just outside.
constexpr float RADIUS = 10.0f;
// The countdown is 8 s, so it takes 80 of these frames to run out.
constexpr int FRAME_MS = 100;
constexpr const char* MESSAGE_ID = "MISS_AREA_WARN";
constexpr const char* MESSAGE_TEXT = "Go back to the convoy";

// What the area told the scripts, the HUD and the audio, one text each ("event 56", "event 26
// MISS_CRIT_AREA_FAIL", "message Go back to the convoy 4.0", "voice mis_area_back").
std::vector<std::string>* g_heard = nullptr;

void hear(const std::string& text) {
  if (g_heard) g_heard->push_back(text);
}
// The record's pointer is read as a C string, so this may only be registered for events that carry
// text or nothing there. An event without text gives "event 56" with no trailing space.
int heard_event(const script_event_record* record, script_listener*) {
  std::string text = "event " + std::to_string(record->id);
  if (record->pointer) text += " " + std::string(static_cast<const char*>(record->pointer));
  hear(text);
  return 0;
}
const char* loc_text(const char* id) { return std::string(id) == MESSAGE_ID ? MESSAGE_TEXT : nullptr; }
int32_t shown_message(const char* text, float seconds) {
  char line[128];
  std::snprintf(line, sizeof line, "message %s %.1f", text, static_cast<double>(seconds));
  hear(line);
  return 1;
}
bool voice(object_handle, const char* line) {
  hear(std::string("voice ") + line);
  return true;
}

class critical_area_test : public activity_world {
 protected:
  // The base world has to be up before the probes are placed. The mission is made current by
  // setting its index directly, without running the mission flow's start.
  void SetUp() override {
    activity_world::SetUp();
    game_clock_reset();
    script_timers_reset();
    critical_area_reset();
    activity_totals_clear();
    g_heard = &heard_;
    for (int id : {SCRIPT_EVENT_PLAYER_ENTERS_CRITICAL_AREA, SCRIPT_EVENT_MISSION_FAILURE}) {
      script_listener filled;
      filled.event_id = id;
      filled.callback = heard_event;
      listeners_.push_back(script_add_listener(filled));
      ASSERT_NE(listeners_.back(), nullptr);
    }
    activities_ui_services_get().loc_text = loc_text;
    activities_ui_services_get().secondary_message = shown_message;
    activities_audio_services_get().player_voice_line = voice;
    const int index = mission_add("convoy_escort", MISSION_FLAG_UNLOCKED);
    ASSERT_GE(index, 0);
    mission_ = mission_at(index);
    std::snprintf(mission_->critical_area_message, sizeof mission_->critical_area_message, "%s", MESSAGE_ID);
    mission_flow.running_mission = index;
    centre_object_ = probe(centre_, zone_);
    player_ = probe(centre_ + vector3{30, 0, 0}, zone_);
    ASSERT_TRUE(centre_object_ && player_) << message();
    local_player_set_handle(player_->handle);
  }
  void TearDown() override {
    // The listeners go before g_heard is cleared, and both before the fixture is destroyed, since
    // the list they write to is its member.
    for (script_listener* l : listeners_) script_remove_listener(l);
    g_heard = nullptr;
    local_player_set_handle(OBJECT_HANDLE_NONE);
    critical_area_reset();
    script_timers_reset();
    activities_ui_services_reset();
    activities_audio_services_reset();
    activity_totals_clear();
    activity_world::TearDown();
  }

  // The player this far from the centre along x (the height never counts).
  void stand_at(float x) { player_->position = centre_ + vector3{x, 5, 0}; }
  // Frames of the driven clock, each the timers' update and the area's.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      // Times 1000 turns the 100 ms into 100000 microseconds, and the ll suffix does the product
      // in 64 bits.
      game_clock_advance(FRAME_MS * 1000ll, FRAME_MS * 1000ll);
      // The timers run first so that a countdown reaching zero is seen by the area in the same
      // frame; the other way round the failure would come one frame late.
      script_timers_update();
      critical_area_update();
    }
  }
  // Enabled around the centre with the player 30 m out, then walked in for a frame.
  void entered() {
    // Some tests call this in a loop, so texts from the pass before are dropped first. A failed
    // ASSERT_ returns from this helper alone; the caller goes on.
    heard_.clear();
    ASSERT_TRUE(critical_area_enable(centre_object_->handle, RADIUS)) << message();
    stand_at(0);
    frames(1);
    ASSERT_EQ(heard_, std::vector<std::string>{"event 56"});
    heard_.clear();
  }
  // Walked out for a frame after entering: warned, the countdown shown.
  void left() {
    entered();
    stand_at(RADIUS + 0.5f);
    frames(1);
  }

  mission_record* mission_ = nullptr;
  object* centre_object_ = nullptr;
  object* player_ = nullptr;
  std::vector<std::string> heard_;
  std::vector<script_listener*> listeners_;
};

const std::string WARNING = std::string("message ") + MESSAGE_TEXT + " 4.0";
const std::string FAILURE = std::string("event 26 ") + CRITICAL_AREA_FAIL_REASON;

TEST_F(critical_area_test, enabled_while_the_player_is_outside_it_neither_warns_nor_fails_until_he_first_enters) {
  ASSERT_TRUE(critical_area_enable(centre_object_->handle, RADIUS)) << message();
  // The enable's countdown waits hidden.
  const int32_t hidden = critical_area().countdown;
  ASSERT_NE(script_timer_at(hidden), nullptr);
  EXPECT_EQ(script_timer_displayed(), -1);
  frames(200);  // 20 s: the hidden countdown has run out long ago
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(critical_area().flags, CRITICAL_AREA_ENABLED);
  // 9.9 m out along x and 40 m above: inside, the first entry.
  player_->position = centre_ + vector3{9.9f, 40, 0};
  // The height is ignored: the straight distance is about 41.2 m, yet 9.9 m along the ground
  // counts as inside. Entering also drops the hidden countdown, so no timer is left in use.
  frames(1);
  EXPECT_EQ(heard_, std::vector<std::string>{"event 56"});
  EXPECT_EQ(critical_area().flags, CRITICAL_AREA_ENABLED | CRITICAL_AREA_ARMED | CRITICAL_AREA_INSIDE);
  EXPECT_EQ(critical_area().countdown, -1);
  EXPECT_EQ(script_timers_in_use(), 0);
}

TEST_F(critical_area_test, leaving_warns_at_once_and_fails_the_mission_eight_seconds_later) {
  left();
  EXPECT_EQ(heard_, std::vector<std::string>{WARNING});
  const int32_t countdown = critical_area().countdown;
  EXPECT_EQ(script_timer_displayed(), countdown);
  // Still the full 8000 ms: the area creates the countdown after that frame's timer update, so it
  // first loses time in the next frame.
  EXPECT_EQ(script_timer_get_time(countdown), CRITICAL_AREA_COUNTDOWN_MS);
  // 8000 / 100 - 1 = 79 frames leave 100 ms on the countdown, and the next frame takes it to zero.
  frames(CRITICAL_AREA_COUNTDOWN_MS / FRAME_MS - 1);  // 7.9 s out, no second warning meanwhile
  EXPECT_EQ(heard_, std::vector<std::string>{WARNING});
  frames(1);
  EXPECT_EQ(heard_, (std::vector<std::string>{WARNING, FAILURE}));
  EXPECT_TRUE(critical_area().flags & CRITICAL_AREA_FAILED);
  // A failed area is done: no more events, warnings or entries.
  frames(100);
  stand_at(0);
  frames(10);
  EXPECT_EQ(heard_.size(), 2u);
  EXPECT_EQ(activity_totals_get().critical_area_warnings, 1);
  EXPECT_EQ(activity_totals_get().critical_area_failures, 1);
}

TEST_F(critical_area_test, returning_with_half_a_second_left_removes_the_countdown_and_raises_the_entry_again) {
  left();
  // (8000 - 500) / 100 = 75 frames, leaving exactly 500 ms.
  frames((CRITICAL_AREA_COUNTDOWN_MS - 500) / FRAME_MS);
  EXPECT_EQ(script_timer_get_time(critical_area().countdown), 500);
  stand_at(3);
  frames(1);
  EXPECT_EQ(heard_, (std::vector<std::string>{WARNING, "event 56"}));
  EXPECT_EQ(critical_area().countdown, -1);
  EXPECT_EQ(script_timer_displayed(), -1);
  EXPECT_EQ(script_timers_in_use(), 0);
  frames(200);
  EXPECT_EQ(heard_.size(), 2u);
  // Out again after the 4 s between warnings: warned at once, a fresh countdown.
  stand_at(-20);
  frames(1);
  EXPECT_EQ(heard_.back(), WARNING);
  EXPECT_EQ(script_timer_get_time(critical_area().countdown), CRITICAL_AREA_COUNTDOWN_MS);
  EXPECT_FALSE(critical_area().flags & CRITICAL_AREA_FAILED);
  EXPECT_EQ(activity_totals_get().critical_area_warnings, 2);
}

TEST_F(critical_area_test, the_warning_is_the_missions_message_else_its_voice_line_on_the_player) {
  // The message wins when both are set. An id without a translation is shown as it stands, the
  // voice line is used only when the message is empty, and with neither the area stays silent but
  // still shows its countdown.
  const struct {
    const char* message;
    const char* voice_line;
    std::vector<std::string> heard;
  } cases[] = {
      {MESSAGE_ID, "mis_area_back", {WARNING}},
      {"MISS_NOT_LOCALISED", "", {"message MISS_NOT_LOCALISED 4.0"}},
      {"", "mis_area_back", {"voice mis_area_back"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    std::snprintf(mission_->critical_area_message, sizeof mission_->critical_area_message, "%s", c.message);
    std::snprintf(mission_->critical_area_voice_line, sizeof mission_->critical_area_voice_line, "%s", c.voice_line);
    heard_.clear();
    // Each pass takes two frames, so the warnings fall 200 ms apart, well within the 4 s between
    // warnings; enabling and entering again has to start that wait afresh.
    left();
    EXPECT_EQ(heard_, c.heard) << c.message << " / " << c.voice_line;
    EXPECT_EQ(script_timer_displayed(), critical_area().countdown) << c.message << " / " << c.voice_line;
    stand_at(30);
  }
}

TEST_F(critical_area_test, nothing_happens_without_a_running_mission_a_player_or_the_centre_object) {
  EXPECT_FALSE(critical_area_enable(0x7fff0001u, RADIUS));
  const int running = mission_flow.running_mission;
  // The centre case must stay last: its object is destroyed and cannot be given back, and another
  // left() would use the dead pointer.
  const struct {
    const char* missing;
    std::function<void()> take, give_back;
  } cases[] = {
      {"mission", [] { mission_flow.running_mission = -1; }, [running] { mission_flow.running_mission = running; }},
      {"player", [] { local_player_set_handle(OBJECT_HANDLE_NONE); },
       [this] { local_player_set_handle(player_->handle); }},
      {"centre",
       [this] {
         object_destroy(centre_object_, w_, false);
         // Runs the queued deletion now, so that the handle no longer finds an object when the
         // frames below are run.
         world_run_pending(w_, PENDING_DELETE);
       },
       [] {}},
  };
  for (const auto& c : cases) {
    left();
    heard_.clear();
    c.take();
    frames(CRITICAL_AREA_COUNTDOWN_MS / FRAME_MS + 10);
    EXPECT_TRUE(heard_.empty()) << c.missing;
    EXPECT_FALSE(critical_area().flags & CRITICAL_AREA_FAILED) << c.missing;
    c.give_back();
  }
}

// A section's bytes as the saved world frames them, and one read back through the area's reader.
std::vector<uint8_t> saved_area() {
  // Room to spare: the section is four 4-byte values, 16 bytes, and the vector is cut to the
  // length written. Shrinking does not move the storage, so the open stream's pointer stays valid.
  std::vector<uint8_t> bytes(64);
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
  EXPECT_TRUE(critical_area_save(file));
  bytes.resize(static_cast<size_t>(cf_tell(file)));
  cf_close(file);
  return bytes;
}
std::vector<uint8_t> section(uint32_t centre, float radius, uint32_t flags, int32_t countdown) {
  return critical_area_section_bytes(centre, radius, flags, countdown);
}
bool load_area(std::vector<uint8_t> bytes) {
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb");
  const bool ok = critical_area_load(file);
  cf_close(file);
  return ok;
}

TEST_F(critical_area_test, a_saved_area_reads_back_with_its_countdown_and_still_fails_on_time) {
  left();
  frames(30);  // 3 s of the countdown gone
  // The saved world writes the scripts' state (and their timers) before this section.
  std::vector<uint8_t> timers(4096);
  cfile* file = cf_open_memory(timers.data(), timers.size(), "wb");
  ASSERT_TRUE(script_timers_save(file));
  cf_close(file);
  const std::vector<uint8_t> area = saved_area();
  const critical_area_state before = critical_area();
  // Both are emptied so that the values checked below can only come from the saved bytes. The
  // timers are read first because the area's reader accepts a countdown only if that timer is in
  // use.
  critical_area_reset();
  script_timers_reset();
  file = cf_open_memory(timers.data(), timers.size(), "rb");
  ASSERT_TRUE(script_timers_load(file)) << message();
  cf_close(file);
  ASSERT_TRUE(load_area(area)) << message();
  EXPECT_EQ(critical_area().centre, before.centre);
  EXPECT_EQ(critical_area().radius, RADIUS);
  EXPECT_EQ(critical_area().flags, before.flags);
  EXPECT_EQ(critical_area().countdown, before.countdown);
  heard_.clear();
  // After 30 of the 80 frames 50 remain: 49 pass in silence and the fiftieth fails the mission.
  frames(49);
  EXPECT_TRUE(heard_.empty());
  frames(1);
  EXPECT_EQ(heard_, std::vector<std::string>{FAILURE});
}

TEST_F(critical_area_test, a_saved_area_outside_the_timers_or_its_values_is_refused_with_the_section_named) {
  // The first timer after a reset gets handle 0, which the table relies on: live + 1 is in range
  // but not in use, and its expected text names countdown 1.
  const int32_t live = script_timer_create(5000);
  const struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {section(0x10, 10, CRITICAL_AREA_ENABLED, 70), "saved critical area: countdown 70 is outside the script timers"},
      {section(0x10, 10, CRITICAL_AREA_ENABLED, -2), "saved critical area: countdown -2 is outside the script timers"},
      {section(0x10, 10, CRITICAL_AREA_ENABLED, live + 1),
       "saved critical area: countdown 1 is not a script timer in use"},
      {section(0x10, -1, CRITICAL_AREA_ENABLED, -1), "saved critical area: radius -1 is not a distance"},
      {section(0x10, std::numeric_limits<float>::quiet_NaN(), 1, -1), "saved critical area: radius nan"},
      {section(0x10, 10, 0x10, -1), "saved critical area: unknown flags 0x10"},
      {std::vector<uint8_t>(12), "saved critical area is cut short"},
  };
  ASSERT_EQ(live, 0);
  // The area a refused section leaves as it was; -1 and a timer in use are taken.
  ASSERT_TRUE(load_area(section(0x20, 7, CRITICAL_AREA_ENABLED | CRITICAL_AREA_ARMED, live))) << message();
  // The loaded area has centre 0x20 and radius 7, which no row uses, so a partly applied section
  // would show up in the checks.
  for (const auto& c : cases) {
    EXPECT_FALSE(load_area(c.bytes)) << c.reason;
    // rfind from position 0 can match only at the start, so this checks the beginning and leaves
    // the rest of the text free.
    EXPECT_EQ(message().rfind(c.reason, 0), 0u) << message();
    EXPECT_EQ(critical_area().centre, 0x20u) << c.reason;
    EXPECT_EQ(critical_area().radius, 7.0f) << c.reason;
    EXPECT_EQ(critical_area().flags, CRITICAL_AREA_ENABLED | CRITICAL_AREA_ARMED) << c.reason;
    EXPECT_EQ(critical_area().countdown, live) << c.reason;
  }
  EXPECT_TRUE(load_area(section(0x10, 10, CRITICAL_AREA_ENABLED, -1))) << message();
  EXPECT_EQ(critical_area().countdown, -1);
}

TEST_F(critical_area_test, the_scripts_clear_keeps_a_failed_area_and_clears_any_other) {
  // 10 frames are 1 s of the 8, so the area is armed with its countdown running; 81 frames are one
  // past the failure. The failed row comes last because the enable after the loop needs a failed
  // area to start from.
  const struct {
    const char* area;
    int out_frames;
    bool kept;
  } cases[] = {
      {"armed, counting down", 10, false},
      {"failed", CRITICAL_AREA_COUNTDOWN_MS / FRAME_MS + 1, true},
  };
  for (const auto& c : cases) {
    left();
    frames(c.out_frames);
    const critical_area_state before = critical_area();
    critical_area_clear();
    if (c.kept) {
      EXPECT_EQ(critical_area().flags, before.flags) << c.area;
      EXPECT_EQ(critical_area().centre, before.centre) << c.area;
      EXPECT_EQ(critical_area().radius, before.radius) << c.area;
      EXPECT_EQ(critical_area().countdown, before.countdown) << c.area;
    } else {
      EXPECT_EQ(critical_area().flags, 0u) << c.area;
      EXPECT_EQ(critical_area().centre, OBJECT_HANDLE_NONE) << c.area;
      EXPECT_EQ(critical_area().radius, 0.0f) << c.area;
      EXPECT_EQ(critical_area().countdown, -1) << c.area;
      // The clear also has to free the countdown's timer, not just forget its handle.
      EXPECT_EQ(script_timers_in_use(), 0) << c.area;
    }
  }
  // The next enable starts afresh from a failed area.
  ASSERT_TRUE(critical_area_enable(centre_object_->handle, RADIUS));
  // Equality, not a bit test: the failed and armed flags must be gone too.
  EXPECT_EQ(critical_area().flags, CRITICAL_AREA_ENABLED);
}

}  // namespace
