/*
 * Puts lambdas in place of the music control's library and world hooks, all of them working on two
 * static objects, so a case steers the control by setting fields and checks it by reading the
 * recorded calls. The fixture's SetUp renews both objects before it installs the hooks, then
 * rebuilds the control and points it at the fixture's own records. TearDown drops that control and
 * resets the hooks, so nothing of a case reaches the next one. A case sets the fields first and
 * then calls the control, or lets select_at set clock and level and run one selection.
 */
#pragma once
// The music control's test bed: a music system that keeps a table's state id and records what it
// is asked ("start 7 34", "transition 7 102", "stop 7 5000"), a driven clock and library mode, a
// world of one player with answers set by the case, and one music record per progression name,
// all playing the table "demo.mtbl".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/music_hooks.h"
#include "world/level/saved_world.h"

namespace music_testing {

struct fake_library {
  int64_t now = 0;
  int mode = 3;
  // A start sets it and a stop of the same table puts it back to -1; a transition leaves it alone.
  int current = -1;  // the playing table
  int state_id = 0;
  bool busy = false;
  bool forced = false;
  bool limited = false;
  std::vector<std::string> calls;
};

struct fake_world {
  bool has_player = true;
  bool dead = false;
  float hit_points = 100.0f;
  bool safehouse = false;
  int alert = 0;
  int hour = 12;
  std::string zone = "terr01_01_01";
};

// The hooks' lambdas capture nothing, so they reach the case's state through this static object
// and the one below.
inline fake_library& lib() {
  static fake_library l;
  return l;
}
inline fake_world& place() {
  static fake_world w;
  return w;
}

inline void call(const std::string& text) { lib().calls.push_back(text); }

// Begins with a copy of the hooks in place, so a hook that is not replaced here keeps its present
// function.
inline music_library_hooks fake_library_hooks() {
  music_library_hooks h = music_library_hooks_get();
  h.frontend_music_ready = [] { return 1; };
  h.mode = [] { return lib().mode; };
  h.now_ms = [] { return lib().now; };
  // Whatever the file, the handle is 7, which is the 7 in the call texts the tests expect.
  h.load_table = [](const char* file, int* out) {
    call(std::string("load ") + file);
    *out = 7;
    return 0;
  };
  h.start = [](int table, int id, float) {
    call("start " + std::to_string(table) + " " + std::to_string(id));
    lib().current = table;
    lib().state_id = id;
    return 0;
  };
  h.transition = [](bool, int table, int id, float, int) {
    call("transition " + std::to_string(table) + " " + std::to_string(id));
    lib().state_id = id;
    return 0;
  };
  // The state id drops to 0 for any table, but the playing table is cleared only when it is the
  // one stopped.
  h.stop = [](int table, int fade) {
    call("stop " + std::to_string(table) + " " + std::to_string(fade));
    if (table == lib().current) lib().current = -1;
    lib().state_id = 0;
    return 0;
  };
  h.busy = [](int) { return lib().busy; };
  h.can_leave = [] { return true; };
  h.current_table = [] { return lib().current; };
  h.state_id = [](int table) { return table == lib().current ? lib().state_id : 0; };
  h.set_limited = [](bool limited) { lib().limited = limited; };
  h.forced = [] { return lib().forced; };
  h.clear_forced = [] { lib().forced = false; };
  h.play = [](const char* name) {
    call(std::string("play ") + name);
    return 1;
  };
  h.playing = [](int32_t) { return false; };
  h.stop_sound = [](int32_t, int32_t) {};
  return h;
}

inline music_world_hooks fake_world_hooks() {
  music_world_hooks h = music_world_hooks_get();
  // Without a player the output is left untouched and the answer is false.
  h.player = [](music_player_state* out) {
    if (!place().has_player) return false;
    out->hit_points = place().hit_points;
    out->max_hit_points = 100;
    out->dead = place().dead;
    return true;
  };
  // Visits nobody, so no character adds anything to the intensity.
  h.npcs_visit = [](void (*)(npc*, void*), void*) {};
  h.alert_level = [] { return place().alert; };
  h.in_safehouse = [] { return place().safehouse; };
  h.multiplayer_match = [] { return false; };
  // The pointer leads into the zone string itself and holds until a case assigns another zone.
  h.zone_name = [](const vector3&) { return place().zone.c_str(); };
  h.in_raider_region = [](const vector3&) { return false; };
  h.clock_hour = [] { return place().hour; };
  h.content_package = [] { return -1; };
  return h;
}

class music_bed : public ::testing::Test {
 protected:
  void SetUp() override {
    lib() = fake_library();
    place() = fake_world();
    music_library_hooks_get() = fake_library_hooks();
    music_world_hooks_get() = fake_world_hooks();
    // A new control has no records, so this comes before the assignments at the end of SetUp.
    music_control_get() = music_control();
    saved_world().music_index = 0;
    const char* names[] = {"MUS_PROGRESSION_01_DAY",      "MUS_PROGRESSION_01_NIGHT",    "MUS_PROGRESSION_02_DAY",
                           "MUS_PROGRESSION_02_NIGHT",    "MUS_PROGRESSION_03_DAY",      "MUS_PROGRESSION_03_NIGHT",
                           "MUS_PROGRESSION_01_VURUREDO", "MUS_PROGRESSION_02_VURUREDO", "MUS_PROGRESSION_03_VURUREDO"};
    for (int i = 0; i < RECORDS; ++i) {
      records_[i] = music_record();
      snprintf(records_[i].name, sizeof records_[i].name, "%s", names[i]);
      snprintf(records_[i].table_file, sizeof records_[i].table_file, "demo.mtbl");
    }
    // The control keeps a pointer to the fixture's member array, not a copy; TearDown replaces the
    // control before the array goes.
    music_control_get().records = records_;
    music_control_get().record_count = RECORDS;
    music_control_get().ready = true;
    music_control_get().theme_state = MUSIC_THEME_PROGRESSION;
  }
  void TearDown() override {
    music_control_get() = music_control();
    music_library_hooks_reset();
    music_world_hooks_reset();
    saved_world().music_index = 0;
  }
  // The level the state selection reads, and one selection at the clock's time.
  static int select_at(int64_t at_ms, int level) {
    lib().now = at_ms;
    // The level is written directly, past the calculation of the intensity, so a case picks it
    // freely. The clock hook and the argument carry the same time.
    music_control_get().intensity.level = level;
    music_state_update(at_ms, 0);
    return music_control_get().state;
  }

  static constexpr int RECORDS = 9;
  music_record records_[RECORDS];
};

}  // namespace music_testing
