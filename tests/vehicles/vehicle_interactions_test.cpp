/*
 * Feeds small vehicle tables, built as XML text in memory, through the interaction table reader
 * and checks the records that come out. The string helpers nest: waypoints go into a vehicle,
 * vehicles into a table, and the fixture parses the result into its own arena and string block.
 * Names that cannot be matched are expected to become -1, 0 or a dropped flag without failing the
 * read, while oversized or surplus records make it return false. The last test reads the demo
 * table from the source tree and requires its references to resolve.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/build_paths.h"
#include "vehicles/tables/vehicle_interactions.h"

namespace {

// The table is attached to the two buffers beside it, so a fixture must stay at one address while
// in use. It contains both buffers whole, which is why the tests create it on the heap.
struct interaction_fixture {
  alignas(16) unsigned char arena[VEHICLE_INTERACTION_ARENA_SIZE];
  char strings[VEHICLE_INTERACTION_STRINGS_SIZE];
  vehicle_interaction_table table;
  interaction_fixture() { vehicle_interactions_attach(&table, arena, sizeof arena, strings, sizeof strings); }

  // Adds to whatever the table already holds, so calling it twice stacks a package on the base
  // records. False can mean unparsable text or a refused record, so tests expecting false also
  // check the count or the message. The collected problems are not examined here.
  bool read(const std::string& records, int package) {
    std::string text = "<root><Table>" + records + "</Table></root>";
    xml_node* root = xtbl_open_text(text.c_str());
    if (!root) return false;
    table_problems problems{"vehicle interaction table", "test"};
    bool ok = vehicle_interactions_read(&table, root, package, &problems);
    // The tree is gone before any test looks at the table, so the records must not depend on its
    // text.
    xtbl_close(root);
    return ok;
  }
};

// A null seat leaves the Seat element out, while empty flag strings still write empty elements.
// Arguments are pasted in unescaped, so they must already be valid XML.
std::string waypoint(const char* name, const char* seat, const char* node_flags, const char* attributes) {
  std::string text =
      std::string("<Waypoint><Name>") + name + "</Name><Pos><X>1</X><Y>0</Y><Z>2</Z></Pos><Heading>90</Heading>";
  if (seat) text += std::string("<Seat>") + seat + "</Seat>";
  return text + "<Node_Type>" + node_flags + "</Node_Type><Attributes>" + attributes + "</Attributes></Waypoint>";
}

// The single flag written here is the one the first test expects in the record's flags.
std::string interaction_vehicle(const char* name, const std::string& waypoints, const std::string& transitions = "") {
  return std::string("<Vehicle><Name>") + name +
         "</Name><Anim_Set>none</Anim_Set><Vehicle_Interaction_Flags><Flag>Player_prompt_only_at_entry</Flag>"
         "</Vehicle_Interaction_Flags><Waypoints>" +
         waypoints + "</Waypoints><Waypoint_transitions>" + transitions + "</Waypoint_transitions></Vehicle>";
}

std::string plain_vehicle(const char* name) { return interaction_vehicle(name, waypoint("a", nullptr, "", "")); }

}  // namespace

TEST(vehicle_interactions_test, waypoints_take_seats_node_types_and_exact_attributes) {
  auto f = std::make_unique<interaction_fixture>();
  std::string points =
      waypoint("driver_seat", "DRIVER", "", "<Flag>Short Range</Flag>") +
      waypoint("rear", "passenger_2", "<Flag>exit node</Flag>", "<Flag>short range</Flag>") +
      waypoint("out", "no_such_seat", "<Flag>Enter Node</Flag><Flag>Exit Dive</Flag><Flag>Bogus</Flag>",
               "<Flag>Last Choice</Flag><Flag>Eject on Explosion</Flag>");
  ASSERT_TRUE(f->read(interaction_vehicle("car", points), -1));
  ASSERT_EQ(f->table.count, 1);
  // The record was written as "car"; finding it as "CAR" shows that lookup ignores case.
  const vehicle_interaction_info* car = vehicle_interaction_find_in(&f->table, "CAR");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->flags, VEHICLE_INTERACTION_PROMPT_AT_ENTRY);
  ASSERT_EQ(car->waypoint_count, 3);
  const vehicle_interaction_waypoint* w = car->waypoints;
  // Node_Type is empty here, so naming a seat is what makes this a seat node; the attribute is
  // then combined with that type.
  EXPECT_EQ(w[0].node_flags, VEHICLE_NODE_SEAT | VEHICLE_NODE_SHORT_RANGE);
  EXPECT_EQ(w[0].seat, 0);
  // A seat with a node-type flag keeps the flag's type, its seat and its count; the attribute in
  // the wrong case is not one.
  EXPECT_EQ(w[1].node_flags, VEHICLE_NODE_EXIT);
  EXPECT_EQ(w[1].seat, 2);
  // The valid seats are 0 and 2, so 3 matches one past the highest index, not the number of seats
  // in use.
  EXPECT_EQ(car->seat_count, 3);
  // The last matching flag wins; an unknown seat gives -1.
  EXPECT_EQ(w[2].node_flags, VEHICLE_NODE_EXIT_DIVE | VEHICLE_NODE_LAST_CHOICE | VEHICLE_NODE_EJECT_ON_EXPLOSION);
  EXPECT_EQ(w[2].seat, -1);
  EXPECT_FLOAT_EQ(w[2].position[2], 2.0f);
  EXPECT_EQ(w[0].component_index, -1);
  EXPECT_EQ(vehicle_interaction_find_in(&f->table, "other"), nullptr);
}

TEST(vehicle_interactions_test, a_table_without_seats_has_no_seat_count) {
  auto f = std::make_unique<interaction_fixture>();
  ASSERT_TRUE(f->read(interaction_vehicle("bike", waypoint("a", nullptr, "<Flag>Enter Node</Flag>", "")), -1));
  EXPECT_EQ(f->table.records[0].seat_count, 0);
  EXPECT_EQ(f->table.records[0].waypoints[0].node_flags, VEHICLE_NODE_ENTER);
}

TEST(vehicle_interactions_test, transitions_resolve_waypoints_by_name_and_read_their_steps) {
  auto f = std::make_unique<interaction_fixture>();
  // List order gives the indexes used below: seat is 0 and door is 1.
  std::string points = waypoint("seat", "driver", "", "") + waypoint("door", nullptr, "<Flag>Enter Node</Flag>", "");
  std::string moves =
      "<Waypoint_transition><Name>DOOR</Name><Destination>seat</Destination><Door>door_lf</Door>"
      "<Interactions><Interaction><Action>open door</Action><Anim_Action>x</Anim_Action><Anim_State>y</Anim_State>"
      "</Interaction><Interaction><Action>Dance</Action><Anim_Action>x</Anim_Action><Anim_State>y</Anim_State>"
      "</Interaction></Interactions></Waypoint_transition>"
      "<Waypoint_transition><Name>nowhere</Name><Destination>door</Destination><Interactions/>"
      "</Waypoint_transition>";
  ASSERT_TRUE(f->read(interaction_vehicle("car", points, moves), -1));
  const vehicle_interaction_info& car = f->table.records[0];
  ASSERT_EQ(car.transition_count, 2);
  const vehicle_interaction_transition& in = car.transitions[0];
  // "DOOR" matches the waypoint "door" despite its case, giving index 1.
  EXPECT_EQ(in.from, 1);
  EXPECT_EQ(in.to, 0);
  EXPECT_STREQ(in.door, "door_lf");
  EXPECT_EQ(in.door_part, -1);
  EXPECT_EQ(in.door_open_foley, -1);
  ASSERT_EQ(in.interaction_count, 2);
  EXPECT_EQ(in.interactions[0].action, 2);
  // An unknown action becomes 0, not -1, and its step is kept, so the step count stays 2.
  EXPECT_EQ(in.interactions[1].action, 0);
  EXPECT_EQ(in.interactions[0].anim_action, -1);
  // A transition whose start is unknown is kept too, with -1 in place of the index, so users must
  // check before indexing.
  EXPECT_EQ(car.transitions[1].from, -1);
  EXPECT_EQ(car.transitions[1].to, 1);
  // A missing Door element gives a null pointer, not an empty string.
  EXPECT_EQ(car.transitions[1].door, nullptr);
}

TEST(vehicle_interactions_test, a_package_rolls_back_exactly_and_adds_at_most_three_records) {
  auto f = std::make_unique<interaction_fixture>();
  ASSERT_TRUE(f->read(plain_vehicle("base_a") + plain_vehicle("base_b"), -1));
  // These four values together describe how full the table is; unloading must bring back every
  // one.
  int count = f->table.count;
  size_t used = f->table.used;
  size_t strings = f->table.strings.used();
  uint32_t names = f->table.strings.count();

  // The mark must come after the base read and before the package read, since unloading returns to
  // this point.
  vehicle_interactions_mark(&f->table);
  // The fourth package record is refused with its message, not written past the spares.
  EXPECT_FALSE(f->read(plain_vehicle("p1") + plain_vehicle("p2") + plain_vehicle("p3") + plain_vehicle("p4"), 0));
  EXPECT_NE(strstr(thread_message_buffer(), "refused"), nullptr) << thread_message_buffer();
  // Two base records plus three from the package make five; p4 is the one left out.
  EXPECT_EQ(f->table.count, count + 3);
  EXPECT_NE(vehicle_interaction_find_in(&f->table, "p3"), nullptr);
  EXPECT_EQ(vehicle_interaction_find_in(&f->table, "p4"), nullptr);
  EXPECT_EQ(f->table.records[0].waypoints[0].name, vehicle_interaction_find_in(&f->table, "base_a")->waypoints[0].name);

  vehicle_interactions_unload_dlc(&f->table);
  EXPECT_EQ(f->table.count, count);
  EXPECT_EQ(f->table.used, used);
  EXPECT_EQ(f->table.strings.used(), strings);
  EXPECT_EQ(f->table.strings.count(), names);
  EXPECT_EQ(vehicle_interaction_find_in(&f->table, "p1"), nullptr);
}

TEST(vehicle_interactions_test, oversized_records_are_refused_and_the_rest_read) {
  auto f = std::make_unique<interaction_fixture>();
  std::string many;
  // The inclusive bound makes one waypoint more than the maximum.
  for (int i = 0; i <= VEHICLE_INTERACTION_WAYPOINT_MAX; ++i)
    many += waypoint(("w" + std::to_string(i)).c_str(), nullptr, "", "");
  // False does not mean nothing was read: "huge" is dropped and "after" is still added.
  EXPECT_FALSE(f->read(interaction_vehicle("huge", many) + plain_vehicle("after"), -1));
  EXPECT_EQ(f->table.count, 1);
  EXPECT_NE(vehicle_interaction_find_in(&f->table, "after"), nullptr);

  // A full arena stops the read; the records before it stay.
  auto small = std::make_unique<interaction_fixture>();
  // Attaching again replaces the constructor's setup with only 2048 bytes of arena. The string
  // block keeps its full size, so the arena is what runs out.
  vehicle_interactions_attach(&small->table, small->arena, 2048, small->strings, sizeof small->strings);
  std::string half;
  for (int i = 0; i < 20; ++i) half += waypoint(("w" + std::to_string(i)).c_str(), nullptr, "", "");
  std::string records;
  for (int i = 0; i < 10; ++i) records += interaction_vehicle(("v" + std::to_string(i)).c_str(), half);
  EXPECT_FALSE(small->read(records, -1));
  // How many records fit depends on structure sizes, so the test accepts any count from 1 to 9.
  EXPECT_GT(small->table.count, 0);
  EXPECT_LT(small->table.count, 10);
  EXPECT_LE(small->table.used, 2048u);
  EXPECT_NE(strstr(thread_message_buffer(), "full"), nullptr) << thread_message_buffer();
}

TEST(vehicle_interactions_test, the_demo_table_reads_with_every_step_resolved) {
  auto f = std::make_unique<interaction_fixture>();
  std::string path = build_paths::source_dir() + "/content/" + VEHICLE_INTERACTIONS_FILE;
  std::string text;
  // If the file cannot be opened, the text stays empty and the later checks fail the test.
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    fclose(file);
  }
  xml_node* root = xtbl_open_text(text.c_str());
  ASSERT_NE(root, nullptr);
  table_problems problems{"vehicle interaction table", VEHICLE_INTERACTIONS_FILE};
  EXPECT_TRUE(vehicle_interactions_read(&f->table, root, -1, &problems));
  xtbl_close(root);
  // A successful read is not enough, because unknown names do not make it fail; the problem list
  // is checked as well.
  EXPECT_TRUE(problems.report()) << thread_message_buffer();
  const vehicle_interaction_info* car = vehicle_interaction_find_in(&f->table, "demo_car");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->seat_count, 2);
  for (int i = 0; i < car->transition_count; ++i) {
    const vehicle_interaction_transition& move = car->transitions[i];
    // An unresolved waypoint name would show up as -1, as in the transition test above.
    EXPECT_GE(move.from, 0) << i;
    EXPECT_GE(move.to, 0) << i;
    for (int s = 0; s < move.interaction_count; ++s) {
      EXPECT_GE(move.interactions[s].anim_action, 0) << i << "/" << s;
      EXPECT_GE(move.interactions[s].anim_state, 0) << i << "/" << s;
    }
  }
}
