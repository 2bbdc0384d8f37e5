// The scripts' world queries in the running demo: "player_in_zone" answers the demo zone's grid
// cell (8, 8) packed in its zone id and no other; "player_in_building" holds for the demo house
// while the player stands under its roof and not once he stands beside it; and
// "player_in_trigger_region" on the tower's sphere region follows the player's run through it in
// `demo_trigger.txt`, frame by frame.
#include <cstdio>
#include <string>

#include "base/console.h"
#include "base/mempool.h"
#include "base/xml.h"
#include "script/script_arguments.h"
#include "script/script_nodes.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/trigger_region.h"
#include "world/world.h"

namespace script_functions_game {
namespace {

constexpr object_handle HOUSE = 0x88000010;          // the demo house's mover
constexpr object_handle TOWER_TRIGGER = 0x88000103;  // "demo_tower_trigger", a 5 m sphere at (95, 10, -97)

// A function element's value in the running game (true or false), the node given back at once; -1
// when it does not parse.
int ask(const std::string& text) {
  fixed_mempool<4096> xml{"script query xml"};
  const xml_node* root = xml_parse_text(text.c_str(), &xml);
  script_node* node = root ? script_parse_argument(root, nullptr) : nullptr;
  if (!node) return -1;
  const int answer = node->value_as_flag() ? 1 : 0;
  node->release();
  return answer;
}

std::string object_arg(object_handle handle) {
  char text[40];
  std::snprintf(text, sizeof text, "<object>%x</object>", handle);
  return text;
}

std::string in_zone(int x, int y) {
  return "<function>player_in_zone<number>" + std::to_string(x) + "</number><number>" + std::to_string(y) +
         "</number></function>";
}

uint32_t g_frame = 0;
int g_previous = 0;  // the trigger query's answer of the frame before

// ---- the zone and the house ----

constexpr uint32_t HOUSE_FRAMES = 120;
constexpr uint32_t UNDER_ROOF_FRAME = 20, ASK_UNDER_FRAME = 50, BESIDE_FRAME = 60, ASK_BESIDE_FRAME = 90;
constexpr char UNDER_ROOF[] = "teleport_player 61 11 -50 0";  // the house's box is x 55..65, z -54..-46
constexpr char BESIDE[] = "teleport_player 69 11 -50 0";      // 4 m east of its east wall

enum house_note : int {
  NOTE_ZONE_8_8,
  NOTE_ZONE_8_7,
  NOTE_ZONE_7_8,
  NOTE_UNDER_ROOF,
  NOTE_BESIDE,
  NOTE_UNDER_X,  // where the player stood when asked (centimetres)
  NOTE_UNDER_Z,
  NOTE_BESIDE_X,
  NOTE_BESIDE_Z,
  NOTE_MOVED,  // both teleports ran
};

void note_place(int x_note, int z_note) {
  const object* p = object_from_handle(local_player_handle());
  if (!p) return;
  g_demo.notes[x_note] = static_cast<int32_t>(p->position.x * 100.0f);
  g_demo.notes[z_note] = static_cast<int32_t>(p->position.z * 100.0f);
}

void observe_house(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  const std::string building = "<function>player_in_building" + object_arg(HOUSE) + "</function>";
  if (g_frame == UNDER_ROOF_FRAME) n[NOTE_MOVED] = console_execute(UNDER_ROOF);
  if (g_frame == ASK_UNDER_FRAME) {
    n[NOTE_ZONE_8_8] = ask(in_zone(8, 8));
    n[NOTE_ZONE_8_7] = ask(in_zone(8, 7));
    n[NOTE_ZONE_7_8] = ask(in_zone(7, 8));
    n[NOTE_UNDER_ROOF] = ask(building);
    note_place(NOTE_UNDER_X, NOTE_UNDER_Z);
  }
  if (g_frame == BESIDE_FRAME) n[NOTE_MOVED] += console_execute(BESIDE);
  if (g_frame == ASK_BESIDE_FRAME) {
    n[NOTE_BESIDE] = ask(building);
    note_place(NOTE_BESIDE_X, NOTE_BESIDE_Z);
  }
}

class script_functions_game : public demo_game {
 protected:
  void SetUp() override {
    g_frame = 0;
    g_previous = 0;
  }
};

TEST_F(script_functions_game, player_in_zone_reads_the_zone_ids_cell_and_player_in_building_the_house_over_him) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, HOUSE_FRAMES, observe_house);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_MOVED], 2) << "both teleports ran";
  EXPECT_EQ(n[NOTE_ZONE_8_8], 1);
  EXPECT_EQ(n[NOTE_ZONE_8_7], 0);
  EXPECT_EQ(n[NOTE_ZONE_7_8], 0);
  EXPECT_NEAR(n[NOTE_UNDER_X], 6100, 50);
  EXPECT_NEAR(n[NOTE_UNDER_Z], -5000, 50);
  EXPECT_EQ(n[NOTE_UNDER_ROOF], 1) << "under the roof";
  EXPECT_NEAR(n[NOTE_BESIDE_X], 6900, 50);
  EXPECT_NEAR(n[NOTE_BESIDE_Z], -5000, 50);
  EXPECT_EQ(n[NOTE_BESIDE], 0) << "beside the house";
}

// ---- the tower's trigger region ----

constexpr uint32_t TRIGGER_FRAMES = 260;

enum trigger_note : int {
  NOTE_ASKED,         // frames on which the query answered
  NOTE_DISAGREED,     // frames on which it differed from the region's own test of the player's place
  NOTE_INSIDE,        // frames it held
  NOTE_FIRST_INSIDE,  // the first frame it held (0: none)
  NOTE_LAST_INSIDE,
  NOTE_TURNS,  // how often the answer changed
};

void observe_trigger(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  const object* p = object_from_handle(local_player_handle());
  const trigger_region* region = trigger_region_from_handle(TOWER_TRIGGER);
  const int answer = ask("<function>player_in_trigger_region" + object_arg(TOWER_TRIGGER) + "</function>");
  if (!p || !region || answer < 0) return;
  if (n[NOTE_ASKED]++ == 0) g_previous = answer;
  n[NOTE_DISAGREED] += answer != static_cast<int>(trigger_region_contains_point(region, p->position));
  n[NOTE_TURNS] += answer != g_previous;
  g_previous = answer;
  if (!answer) return;
  ++n[NOTE_INSIDE];
  if (!n[NOTE_FIRST_INSIDE]) n[NOTE_FIRST_INSIDE] = static_cast<int32_t>(g_frame);
  n[NOTE_LAST_INSIDE] = static_cast<int32_t>(g_frame);
}

TEST_F(script_functions_game, player_in_trigger_region_follows_the_run_through_the_towers_sphere) {
  frame_time_us_ = 33333;
  input_ = "demo_trigger_input.txt";
  const demo_result r = run("demo_trigger.txt", TRIGGER_FRAMES, observe_trigger);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_ASKED], 200) << "the region and the player were there";
  EXPECT_EQ(n[NOTE_DISAGREED], 0);
  EXPECT_GT(n[NOTE_FIRST_INSIDE], 30) << "only once the player runs";
  EXPECT_GT(n[NOTE_INSIDE], 5);
  EXPECT_EQ(n[NOTE_TURNS], 2) << "in once and out once";
  EXPECT_EQ(n[NOTE_LAST_INSIDE] - n[NOTE_FIRST_INSIDE] + 1, n[NOTE_INSIDE]) << "one stretch of frames";
  EXPECT_LT(n[NOTE_LAST_INSIDE], static_cast<int32_t>(TRIGGER_FRAMES)) << "out again by the end";
}

}  // namespace
}  // namespace script_functions_game
