/*
 * Gives each activity test the same starting point and turns what the activities do into data it
 * can compare. SetUp resets the clock, generators, districts and manager, then fills service slots
 * with functions that note their calls. frames() drives the clock and the manager and traces state
 * changes, while a script listener collects the status events. TearDown takes the test classes out
 * of the table before it frees them.
 */
#include "tests/activities/activity_bed.h"

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "activities/audio_services.h"
#include "activities/ui_services.h"
#include "ai/campaign/alert_level.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "base/clock.h"
#include "base/random.h"
#include "script/script_listeners.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level_objects/activity_nodes.h"

namespace activity_testing {

namespace {

constexpr int EVENT_STATUS_CHANGE = 8;
constexpr uint32_t BED_SEED = 1234;

// The service functions and the listener have no fixture at hand, so they reach the running test
// through these pointers. Both are null between tests, when anything heard is dropped.
std::vector<std::string>* g_observed = nullptr;
std::vector<status_event>* g_events = nullptr;

void note(const std::string& text) {
  if (g_observed) g_observed->push_back(text);
}
// A null name is noted as a dash, so a sound without one reads "sound -".
std::string named(const char* what, const char* name) { return std::string(what) + " " + (name ? name : "-"); }

// The observer installed over the activities' services: each call is noted, the answers are the
// stand-ins' (nothing shown, every persona done).
void music_start(int intensity) { note("music " + std::to_string(intensity)); }
void music_stop(bool) { note("music stop"); }
void sound_play(const char* name) { note(named("sound", name)); }
void kiosk_unlock(const activity_record*) { note("kiosk"); }
void tool_tip_show(const char* name) { note(named("tool tip", name)); }
void handbook_unlock(const char* name) { note(named("handbook", name)); }
void highlights_removed() { note("highlights removed"); }
void gps_cleared() { note("gps clear"); }

int heard_status(const script_event_record* record, script_listener*) {
  // The answer 0 below keeps the listener in the pool for the tests that follow.
  if (g_events) g_events->push_back({record->words[0], record->words[1], record->words[2]});
  return 0;
}

// One listener serves the whole process, as a second would record each event twice. If the pool is
// full the flag stays false and the next SetUp tries again.
void listen_status_once() {
  static bool listening = false;
  if (listening) return;
  script_listener filled;
  filled.event_id = EVENT_STATUS_CHANGE;
  filled.callback = heard_status;
  listening = script_add_listener(filled) != nullptr;
}

}  // namespace

void activity_bed::SetUp() {
  activity_world::SetUp();
  game_clock_reset();
  random_seed(BED_SEED);
  activity_random_seed(BED_SEED);
  g_multi_match = multi_match_state{};
  alert_level_set(0);
  district_stand_in_clear();
  ASSERT_TRUE(district_stand_in_add(DISTRICT_HARBOUR, "harbour", true));
  ASSERT_TRUE(district_stand_in_add(DISTRICT_HILLS, "hills", false));
  district_set_viz_control(DISTRICT_HARBOUR, 0.25f);
  district_set_viz_control(DISTRICT_HILLS, 0.75f);
  activity_manager() = activity_manager_state{};
  // A pending node waits while a checkpoint or its reload is asked for: no test inherits one.
  level_flags() = 0;
  level_second_flags() = 0;
  activity_totals_clear();
  activities_audio_services_reset();
  activities_ui_services_reset();
  activities_audio_services& audio = activities_audio_services_get();
  audio.music_start = music_start;
  audio.music_stop = music_stop;
  audio.sound_play = sound_play;
  audio.kiosk_lines_unlock = kiosk_unlock;
  activities_ui_services& ui = activities_ui_services_get();
  ui.tool_tip_show = tool_tip_show;
  ui.handbook_unlock = handbook_unlock;
  ui.highlight_remove_all = highlights_removed;
  ui.gps_clear = gps_cleared;
  g_observed = &observed_;
  g_events = &events_;
  listen_status_once();
  activity_world_init();
  // Taken after the world's initialisation, so the trace starts from the state it leaves.
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    last_state_[type] = activity_table_entry(type)->s.state;
    last_phase_[type] = activity_table_entry(type)->s.phase;
  }
  observed_.clear();
  events_.clear();
}

void activity_bed::TearDown() {
  g_multi_match = multi_match_state{};
  // Must come before owned_ is cleared, or the table would point at freed classes.
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) activity_table_replace(type, nullptr);
  activity_world_init();
  activity_manager() = activity_manager_state{};
  owned_.clear();
  g_observed = nullptr;
  g_events = nullptr;
  activities_audio_services_reset();
  activities_ui_services_reset();
  alert_level_set(0);
  district_stand_in_clear();
  activity_world::TearDown();
}

// The bed owns the instance until TearDown, so one replaced by a later install of its type stays
// valid. The unload call is itself counted, so calls[OP_WORLD_UNLOAD] does not start at zero.
// Retaking the last state and phase keeps the swap out of the trace.
template <class counting>
counting* activity_bed::install(int type) {
  auto made = std::make_unique<counting>(type);
  counting* a = made.get();
  owned_.push_back(std::move(made));
  activity_table_replace(type, a);
  a->on_world_unload();
  last_state_[type] = a->s.state;
  last_phase_[type] = a->s.phase;
  return a;
}

test_modal* activity_bed::modal(int type) { return install<test_modal>(type); }
test_free* activity_bed::free_activity(int type) { return install<test_free>(type); }

object* activity_bed::node() {
  prop_block block;
  at(&block, {2, 0, 2});
  text(&block, pk_delivery_type, "parcel");
  number(&block, pk_pair_number, 1);
  flag(&block, pk_start_node, true);
  return make("object_delivery_node", &block);
}

// The clock takes thousandths of a millisecond, so 33 ms becomes 33,000; the long long factor
// keeps large advances from overflowing an int.
void activity_bed::advance(int ms) { game_clock_advance(ms * 1000ll, ms * 1000ll); }

void activity_bed::frames(int count, int ms) {
  for (int i = 0; i < count; ++i) {
    advance(ms);
    ++frame_;
    activity_manager_update(false);
    note_changes();
  }
}

// Compares once a frame, so a state entered and left within one update is not traced.
void activity_bed::note_changes() {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_table_entry(type);
    if (a->s.state == last_state_[type] && a->s.phase == last_phase_[type]) continue;
    trace_.push_back({frame_, type, a->s.state, a->s.phase});
    last_state_[type] = a->s.state;
    last_phase_[type] = a->s.phase;
  }
}

std::vector<trace_entry> activity_bed::trace_of(int type) const {
  std::vector<trace_entry> out;
  for (const trace_entry& e : trace_)
    if (e.type == type) out.push_back(e);
  return out;
}

// Phase changes repeat a state in the trace; neighbours that match are merged, so 2, 2, 3, 2 gives
// 2, 3, 2.
std::vector<int> activity_bed::states_of(int type) const {
  std::vector<int> out;
  for (const trace_entry& e : trace_)
    if (e.type == type && (out.empty() || out.back() != e.state)) out.push_back(e.state);
  return out;
}

}  // namespace activity_testing
