// The demo's mission start node shows its marker effect in the running game. The bomb tags in the
// running demo, replaying "demo_bomb_tags.txt" with its input script at 30
// frames a second: the player walks over the three tags (the third brings the bomb out at its spot),
// walks on to the demo car and gets in with the use key, drives it east over the bomb with the walk
// key and the car takes it in; the car ends armed with the player at its wheel, and the messages
// came in order.
#include <cstring>

#include "app/gameplay_tables.h"
#include "app/input_script.h"
#include "base/console.h"
#include "characters/player.h"
#include "characters/player_interaction_state.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/level_objects/start_nodes.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FRAMES = 600;
constexpr object_handle BOMB_SPOT = 0x880000b3;  // the demo's bomb spot of pair 1
constexpr int MESSAGES_MAX = 8;

enum note : int {
  NOTE_TAGS_ON_FOOT,       // tags found before the player got into the car
  NOTE_VEHICLE_OFFERED,    // the interaction slot offered the car before he got in
  NOTE_BOARDING_FRAME,     // the frame he began to get in (his vehicle set)
  NOTE_SEATED_FRAME,       // the frame he sat at the wheel
  NOTE_BOMB_SEEN,          // the spot's bomb lay in the world
  NOTE_ARMED_FRAME,        // the frame the car was armed
  NOTE_DRIVER_WHEN_ARMED,  // the player sat at the wheel of the armed car
  NOTE_CAR_MOVED_MM,       // how far east the car had gone when it was armed
  NOTE_ARMED_PAIR,
  NOTE_SPOT_COLLECTED,
  NOTE_CAR_ARMED_AT_END,
  NOTE_MESSAGE_COUNT,
  NOTE_MESSAGES,  // the recorded messages by code, MESSAGES_MAX of them
  NOTE_END = NOTE_MESSAGES + MESSAGES_MAX,
  NOTE_CAR_START_X_MM,
  NOTE_FRAME,
};
static_assert(NOTE_FRAME < DEMO_NOTES);

// The messages the bomb tags may show, by code (0 any other).
constexpr const char* MESSAGE_TEXTS[] = {"",
                                         "HM_BFTP_TAGS_FOUND 2",
                                         "HM_BFTP_TAG_FOUND",
                                         "HM_BFTP_SPAWN_BOMB",
                                         "HM_BFTP_GET_A_CAR",
                                         "HM_BFTP_CAR_ALREADY_ARMED"};
constexpr int MESSAGE_CODES = sizeof MESSAGE_TEXTS / sizeof MESSAGE_TEXTS[0];

int32_t code_of(const char* text) {
  for (int i = 1; i < MESSAGE_CODES; ++i)
    if (std::strcmp(text, MESSAGE_TEXTS[i]) == 0) return i;
  return 0;
}

int32_t mm(float metres) { return static_cast<int32_t>(metres * 1000.0f); }

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  player* p = local_player_get();
  vehicle* car = vehicle_console_find("demo_car");
  if (!p || !car) return;
  if (frame == 1) {
    n[NOTE_BOARDING_FRAME] = n[NOTE_SEATED_FRAME] = n[NOTE_ARMED_FRAME] = -1;
    n[NOTE_CAR_START_X_MM] = mm(car->position.x);
  }
  const bool in_car = p->vehicle_handle == car->handle;
  if (!in_car && p->interaction.kind == INTERACTION_KIND_VEHICLE && p->interaction.target == car->handle)
    n[NOTE_VEHICLE_OFFERED] = 1;
  if (in_car && n[NOTE_BOARDING_FRAME] < 0) {
    n[NOTE_BOARDING_FRAME] = frame;
    n[NOTE_TAGS_ON_FOOT] = bftp_node_count_found_tags();
  }
  const bool at_wheel = in_car && vehicle_get_seat_index(p, &car->interaction) == 0 && p->movement_state == 9;
  if (at_wheel && n[NOTE_SEATED_FRAME] < 0) n[NOTE_SEATED_FRAME] = frame;
  const object_bftp_node* spot = bftp_node_from_object(object_from_handle(BOMB_SPOT));
  if (spot && object_from_handle(spot->bomb)) n[NOTE_BOMB_SEEN] = 1;
  if (car->bomb_armed == 1 && n[NOTE_ARMED_FRAME] < 0) {
    n[NOTE_ARMED_FRAME] = frame;
    n[NOTE_DRIVER_WHEN_ARMED] = at_wheel;
    n[NOTE_CAR_MOVED_MM] = mm(car->position.x) - n[NOTE_CAR_START_X_MM];
  }
  n[NOTE_ARMED_PAIR] = bftp_armed_pair();
  n[NOTE_SPOT_COLLECTED] = spot && (spot->flags & BFTP_COLLECTED) ? 1 : 0;
  n[NOTE_CAR_ARMED_AT_END] = car->bomb_armed;
  const activity_hooks_record& r = activity_hooks_record_get();
  n[NOTE_MESSAGE_COUNT] = r.message_count;
  for (int i = 0; i < r.message_count && i < MESSAGES_MAX; ++i) n[NOTE_MESSAGES + i] = code_of(r.messages[i]);
}

class bomb_tags_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(bomb_tags_game, the_player_walks_over_three_tags_gets_into_the_car_and_drives_it_over_the_bomb) {
  input_ = "demo_bomb_tags_input.txt";
  const demo_result r = run("demo_bomb_tags.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_TAGS_ON_FOOT], 3) << "all three tags found on foot";
  EXPECT_EQ(n[NOTE_BOMB_SEEN], 1) << "the third tag brought the bomb out at its spot";
  EXPECT_EQ(n[NOTE_VEHICLE_OFFERED], 1) << "the use key's slot held the car";
  ASSERT_GT(n[NOTE_BOARDING_FRAME], 0) << "he got in through the use key (the script names no boarding)";
  ASSERT_GT(n[NOTE_SEATED_FRAME], n[NOTE_BOARDING_FRAME]) << "he walked to the door and sat at the wheel";
  ASSERT_GT(n[NOTE_ARMED_FRAME], n[NOTE_SEATED_FRAME]) << "the car was armed once he drove it";
  EXPECT_EQ(n[NOTE_DRIVER_WHEN_ARMED], 1);
  // The bomb lies 15 m east of the car's start and is taken within 5 m.
  EXPECT_GE(n[NOTE_CAR_MOVED_MM], 9000);
  EXPECT_LE(n[NOTE_CAR_MOVED_MM], 15000);
  EXPECT_EQ(n[NOTE_CAR_ARMED_AT_END], 1);
  EXPECT_EQ(n[NOTE_ARMED_PAIR], 1);
  EXPECT_EQ(n[NOTE_SPOT_COLLECTED], 1);
  // The three finds' messages in order, and nothing refused on the way (no "get a car", no
  // "already armed").
  ASSERT_EQ(n[NOTE_MESSAGE_COUNT], 3);
  EXPECT_EQ(n[NOTE_MESSAGES + 0], 1);
  EXPECT_EQ(n[NOTE_MESSAGES + 1], 2);
  EXPECT_EQ(n[NOTE_MESSAGES + 2], 3);
}

// The demo's mission start node, available from the start, stands in the world with its marker: a
// live effect of the effect table's mission-marker row at the node. A checkpoint's reload releases
// the level with the marker live and starts it again: the start succeeds (no handle of the old
// level is handed out twice) and the node stands with one marker, not the saved one beside a new.
constexpr object_handle MISSION_START = 0x880000b4;
constexpr uint32_t RELOAD_FRAME = 20;
constexpr int NOTE_MARKER_LIVE = 0, NOTE_MARKER_ROW_FOUND = 1, NOTE_MARKER_FRAME = 2, NOTE_MARKERS_AT_NODE = 3,
              NOTE_LEVEL_STARTS = 4;

bool g_count_starts = false;
bool g_reload = false;
bool count_level_start(int) {
  if (g_count_starts) ++g_demo.notes[NOTE_LEVEL_STARTS];
  return true;
}

// Effects standing at the node.
int32_t effects_at(const vector3& at) {
  const world& w = world_main();
  int32_t n = 0;
  for (int i = 0; i < w.object_count; ++i) {
    const object_effect* e = object_effect_from_object(w.objects[i]);
    if (e && !e->is_being_destroyed() && vector3_distance_squared(e->position, at) < 0.01f) ++n;
  }
  return n;
}

void observe_marker(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_MARKER_FRAME]);
  const object_mission_start_node* node = mission_start_node_from_handle(MISSION_START);
  const object_effect* marker = node ? object_effect_from_handle(node->marker_effect) : nullptr;
  g_demo.notes[NOTE_MARKER_LIVE] = marker && vector3_distance_squared(marker->position, node->position) < 0.01f ? 1 : 0;
  g_demo.notes[NOTE_MARKER_ROW_FOUND] = node != nullptr;
  g_demo.notes[NOTE_MARKERS_AT_NODE] = node ? effects_at(node->position) : 0;
  if (frame == RELOAD_FRAME && g_reload) console_execute("checkpoint");
}

TEST_F(bomb_tags_game, the_demo_mission_start_node_shows_its_marker_effect) {
  g_reload = false;
  const demo_result r = run(nullptr, 30, observe_marker);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_MARKER_ROW_FOUND], 1) << "the node is placed";
  EXPECT_EQ(r.notes[NOTE_MARKER_LIVE], 1) << "its marker effect lives at the node";
  EXPECT_EQ(r.notes[NOTE_MARKERS_AT_NODE], 1) << "one marker";
}

class mission_marker_reload : public demo_game {
 protected:
  static void SetUpTestSuite() { gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "test", count_level_start); }
  void SetUp() override { g_count_starts = g_reload = true; }
  void TearDown() override { g_count_starts = g_reload = false; }
};

TEST_F(mission_marker_reload, a_checkpoint_reload_with_the_marker_live_starts_the_level_again_with_one_marker) {
  const demo_result r = run(nullptr, 40, observe_marker);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_LEVEL_STARTS], 2) << "the reload started the level again";
  EXPECT_EQ(r.notes[NOTE_MARKER_ROW_FOUND], 1);
  EXPECT_EQ(r.notes[NOTE_MARKER_LIVE], 1) << "the node made its marker again";
  EXPECT_EQ(r.notes[NOTE_MARKERS_AT_NODE], 1) << "the old level's marker was not brought back beside it";
}

}  // namespace
