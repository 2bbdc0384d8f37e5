#pragma once
// The activity test bed: a small world in memory (one zone with activity nodes of the level
// objects' classes, two districts with their control values), a driven game clock, the seeded
// generator, a test class of each family that counts every operation the manager calls and can be
// told to refuse or to answer, an observer of the activities' audio and interface services, and a
// state trace of every change (frame, type, state, phase) beside the script events of state
// changes. A case puts its test classes in the table's places; they go back at its end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activities/activity_base.h"
#include "tests/world/level_objects/activity_fixture.h"

namespace activity_testing {

// The operations a test class counts, by their place in the operation table.
enum counted_operation : int {
  OP_RESET = 1,
  OP_LOAD = 2,
  OP_LOAD_TABLES = 7,
  OP_WORLD_UNLOAD = 9,
  OP_LEVEL_END = 10,
  OP_MAKE_READY = 11,
  OP_START = 13,
  OP_RUN = 14,
  OP_FINISH = 15,
  OP_CANCEL = 16,
  OP_CAN_RUN = 18,
  OP_RELEASE = 19,
  OP_UPDATE_WAIT = 20,
  OP_EVALUATE_LOAD = 21,
  OP_UPDATE_READY = 22,
  OP_UPDATE_STARTING = 23,
  OP_UPDATE_RUNNING = 24,
  OP_UPDATE_SHUTDOWN = 25,
  OP_UPDATE_PAUSED = 26,
  OP_REQUEST_END = 27,
  OP_UPDATE_ACTIVE = 29,
  OP_DRAW_AREA = 30,
  OP_HUMAN_EVENT = 35,
  OP_ACTION_NODE_STARTED = 37,
  OP_ACTION_NODE_USED = 38,
  OP_SAVE_STATE = 52,
  OP_LOAD_STATE = 53,
  OP_COUNT = 55,
};

// What a test class is told to answer.
struct test_answers {
  bool refuse_make_ready = false;
  bool refuse_run = false;
  bool hold_in_load = false;      // evaluate_load waits (1) unless the base gives up (2)
  bool hold_in_starting = false;  // can_run false
  bool freezes_alert = false;
  bool vetoes_player_check = false;
  bool claims = false;
  bool refuses_reinforcement = false;
};

// The counting classes: each operation the manager drives counts, then runs the family's body.
template <typename family>
class counting : public family {
 public:
  explicit counting(int32_t type) : family(type, false) {}
  int calls[OP_COUNT] = {};
  test_answers answers;

  void reset() override {
    count(OP_RESET, [&] { family::reset(); });
  }
  bool load(object* node, uint32_t district) override {
    ++calls[OP_LOAD];
    return family::load(node, district);
  }
  void load_tables() override { ++calls[OP_LOAD_TABLES]; }
  void on_world_unload() override {
    count(OP_WORLD_UNLOAD, [&] { family::on_world_unload(); });
  }
  void on_level_end() override { ++calls[OP_LEVEL_END]; }
  bool make_ready(object* node, uint32_t district) override {
    ++calls[OP_MAKE_READY];
    return !answers.refuse_make_ready && family::make_ready(node, district);
  }
  bool start() override {
    ++calls[OP_START];
    return family::start();
  }
  bool run() override {
    ++calls[OP_RUN];
    return !answers.refuse_run && family::run();
  }
  void finish() override {
    count(OP_FINISH, [&] { family::finish(); });
  }
  void cancel() override {
    count(OP_CANCEL, [&] { family::cancel(); });
  }
  bool can_run() override {
    ++calls[OP_CAN_RUN];
    return !answers.hold_in_starting && family::can_run();
  }
  void release() override {
    count(OP_RELEASE, [&] { family::release(); });
  }
  void update_wait() override { ++calls[OP_UPDATE_WAIT]; }
  int evaluate_load() override {
    ++calls[OP_EVALUATE_LOAD];
    const int base = family::evaluate_load();
    return answers.hold_in_load && base != 2 ? 1 : base;
  }
  void update_ready() override {
    count(OP_UPDATE_READY, [&] { family::update_ready(); });
  }
  void update_starting() override { ++calls[OP_UPDATE_STARTING]; }
  void update_running() override { ++calls[OP_UPDATE_RUNNING]; }
  void update_shutdown() override {
    count(OP_UPDATE_SHUTDOWN, [&] { family::update_shutdown(); });
  }
  void update_paused() override { ++calls[OP_UPDATE_PAUSED]; }
  void request_end() override {
    count(OP_REQUEST_END, [&] { family::request_end(); });
  }
  void update_active() override { ++calls[OP_UPDATE_ACTIVE]; }
  void draw_area() override { ++calls[OP_DRAW_AREA]; }
  void on_human_event(object*) override { ++calls[OP_HUMAN_EVENT]; }
  void on_action_node_started(object_handle) override { ++calls[OP_ACTION_NODE_STARTED]; }
  void on_action_node_used(object_handle) override { ++calls[OP_ACTION_NODE_USED]; }
  bool vetoes_player_check() override { return answers.vetoes_player_check; }
  bool freezes_alert() override { return answers.freezes_alert; }
  bool claims_object(const object*) override { return answers.claims; }
  bool allows_korrid_reinforcement() override { return !answers.refuses_reinforcement; }
  bool save_state(cfile* file) override {
    ++calls[OP_SAVE_STATE];
    return family::save_state(file);
  }
  bool load_state(cfile* file) override {
    ++calls[OP_LOAD_STATE];
    return family::load_state(file);
  }

 private:
  template <typename body>
  void count(int op, body&& f) {
    ++calls[op];
    f();
  }
};
using test_modal = counting<activity_base_modal>;
using test_free = counting<activity_base_free>;

// One line of the state trace.
struct trace_entry {
  int frame;
  int type;
  int state;
  int phase;
  bool operator==(const trace_entry&) const = default;
};
// A script event of a state change: type, node, state.
struct status_event {
  uint32_t type;
  uint32_t node;
  uint32_t state;
  bool operator==(const status_event&) const = default;
};

constexpr int FRAME_MS = 33;
constexpr uint32_t DISTRICT_HARBOUR = 0x10;
constexpr uint32_t DISTRICT_HILLS = 0x11;

class activity_bed : public activity_world {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A test class of the type's family in the type's place (owned by the bed).
  test_modal* modal(int type);
  test_free* free_activity(int type);
  // A counting activity of the class made for the type and put in the table.
  template <class counting>
  counting* install(int type);
  // An activity node (a delivery node, type 43, whose record is the fixture's "parcel").
  object* node();
  // Frames of the driven clock: each advances it by `ms` and runs the manager's update.
  void frames(int count, int ms = FRAME_MS);
  // Advances the clock without a frame.
  static void advance(int ms);
  // The trace entries of one type, in order.
  std::vector<trace_entry> trace_of(int type) const;
  std::vector<int> states_of(int type) const;

  int frame_ = 0;
  std::vector<trace_entry> trace_;
  std::vector<status_event> events_;
  // The observer's record of the services tables' calls, one text a call ("sound Activity_failed").
  std::vector<std::string> observed_;

 private:
  void note_changes();
  std::vector<std::unique_ptr<activity_base>> owned_;
  int last_state_[17] = {};
  int last_phase_[17] = {};
};

}  // namespace activity_testing
