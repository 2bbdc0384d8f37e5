/*
 * Builds small XML tables as text, parses them in memory and checks which meshes, animation files
 * and interaction anim sets the container code collects from them. The text comes from
 * vehicle_xml, table and animation; with_table parses it, passes the root to the collecting call
 * and closes it, after which the case reads the filled list or plan. A collecting call returns
 * false once its fixed table is full, and the reason is then read from the thread's message
 * buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "vehicles/tables/vehicle_containers.h"

namespace {

bool every_file_exists(const char*) { return true; }
// Plays the part of the file lookup with files missing: a name beginning with "walk" counts as
// absent, so the walk.anim of a set has to be left out of the plan.
bool no_walk_files(const char* name) { return strncmp(name, "walk", 4) != 0; }

std::string vehicle_xml(const std::string& mesh, const std::string& interaction) {
  return "<Vehicle><Name>v</Name><Mesh_Name><Filename>" + mesh + "</Filename></Mesh_Name>" +
         (interaction.empty() ? "" : "<Vehicle_Interaction>" + interaction + "</Vehicle_Interaction>") +
         "<Foley><Wavebank>bank</Wavebank></Foley></Vehicle>";
}

std::string table(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

// Closes the tree as soon as read returns, so what the cases look at afterwards must have been
// copied out of it. The ASSERT leaves only this function: after a failed parse read never runs and
// the caller goes on with an empty result.
template <typename fn>
void with_table(const std::string& text, fn read) {
  xml_node* root = xtbl_open_text(text.c_str());
  ASSERT_NE(root, nullptr);
  read(root);
  xtbl_close(root);
}

std::string animation(const std::string& file) { return "<Animation><Filename>" + file + "</Filename></Animation>"; }

}  // namespace

TEST(vehicle_containers_test, meshes_are_listed_once_and_a_package_skips_the_base_meshes) {
  auto base = std::make_unique<vehicle_parse_info_list>();
  auto own = std::make_unique<vehicle_parse_info_list>();
  // CAR.cmesh repeats car.cmesh in another case, so three records give two entries. The first
  // record stays, which is why entry 0 still has its interaction "car".
  with_table(table(vehicle_xml("car.cmesh", "car") + vehicle_xml("CAR.cmesh", "") + vehicle_xml("van.cmesh", "")),
             [&](const xml_node* t) { EXPECT_TRUE(vehicle_parse_infos_read(t, base.get(), nullptr)); });
  ASSERT_EQ(base->count, 2);
  EXPECT_STREQ(base->items[0].interaction, "car");
  EXPECT_STREQ(base->items[0].wavebank, "bank");
  // With the base list as third argument, van.cmesh is already known there and is skipped;
  // bus.cmesh alone enters the package's own list.
  with_table(table(vehicle_xml("van.cmesh", "") + vehicle_xml("bus.cmesh", "")),
             [&](const xml_node* t) { EXPECT_TRUE(vehicle_parse_infos_read(t, own.get(), base.get())); });
  ASSERT_EQ(own->count, 1);
  EXPECT_STREQ(own->items[0].mesh, "bus.cmesh");
  char name[VEHICLE_CONTAINER_NAME_SIZE];
  ASSERT_TRUE(vehicle_container_name(name, sizeof name, "car.cmesh"));
  EXPECT_STREQ(name, "car.ccar_pc");
}

TEST(vehicle_containers_test, animations_are_added_once_without_preloads_or_missing_files) {
  anim_files_preloaded_clear();
  // The preloaded names are state shared beyond this case, hence the clearing before the mark and
  // again at the end.
  ASSERT_TRUE(anim_file_mark_preloaded("shared_idle.anim"));
  std::string state = "<State><ID>a</ID>" + animation("open.anim") + animation("Shared_Idle.anim") + "</State>";
  // The same state stands in the set twice, yet open.anim is listed once. Shared_Idle.anim matches
  // the preloaded name without regard to case, walk.anim has no file, and close.anim comes from
  // the action, which leaves two files.
  std::string set = "<Skeleton_Set><Groups><Group><States>" + state + state + "<State>" + animation("walk.anim") +
                    "</State></States><Actions><Action>" + animation("close.anim") +
                    "</Action></Actions></Group></Groups></Skeleton_Set>";
  auto plan = std::make_unique<vehicle_container_plan>();
  with_table(table(set),
             [&](const xml_node* t) { EXPECT_TRUE(vehicle_container_add_anim_set(t, no_walk_files, plan.get())); });
  ASSERT_EQ(plan->file_count, 2);
  EXPECT_STREQ(plan->files[0], "open.anim_pc");
  EXPECT_STREQ(plan->files[1], "close.anim_pc");
  anim_files_preloaded_clear();
}

TEST(vehicle_containers_test, every_full_table_refuses_with_a_message_naming_the_entry) {
  std::string states;
  // The bound is inclusive, so one animation more than the plan holds is written. Names count from
  // a0, which makes a50 the first that finds no place.
  for (int i = 0; i <= VEHICLE_CONTAINER_FILES_MAX; ++i) states += animation("a" + std::to_string(i) + ".anim");
  auto plan = std::make_unique<vehicle_container_plan>();
  snprintf(plan->name, sizeof plan->name, "car.ccar_pc");
  with_table(table("<State>" + states + "</State>"), [&](const xml_node* t) {
    EXPECT_FALSE(vehicle_container_add_animations(t->child, every_file_exists, plan.get()));
  });
  EXPECT_EQ(plan->file_count, VEHICLE_CONTAINER_FILES_MAX);
  EXPECT_NE(strstr(thread_message_buffer(), "\"a50.anim_pc\""), nullptr) << thread_message_buffer();

  std::string meshes;
  for (int i = 0; i <= VEHICLE_CONTAINER_MESH_MAX; ++i) meshes += vehicle_xml("m" + std::to_string(i) + ".cmesh", "");
  auto list = std::make_unique<vehicle_parse_info_list>();
  with_table(table(meshes), [&](const xml_node* t) { EXPECT_FALSE(vehicle_parse_infos_read(t, list.get(), nullptr)); });
  EXPECT_NE(strstr(thread_message_buffer(), "\"m100.cmesh\""), nullptr) << thread_message_buffer();

  std::string records;
  for (int i = 0; i <= VEHICLE_CONTAINER_INTERACTION_MAX; ++i)
    records += "<Vehicle><Name>i" + std::to_string(i) + "</Name><Anim_Set>s</Anim_Set></Vehicle>";
  auto sets = std::make_unique<vehicle_interaction_anim_sets>();
  with_table(table(records),
             [&](const xml_node* t) { EXPECT_FALSE(vehicle_interaction_anim_sets_read(t, sets.get())); });
  EXPECT_EQ(sets->count, VEHICLE_CONTAINER_INTERACTION_MAX);
  // The refused entry is named, while those read before it stay usable: I3 is still found, without
  // regard to case.
  EXPECT_NE(strstr(thread_message_buffer(), "\"i50\""), nullptr) << thread_message_buffer();
  EXPECT_STREQ(vehicle_interaction_anim_set_of(sets.get(), "I3"), "s");
}
