// Character containers and heads: the files of a character's container in listing order with
// their stream types, the prop items, the category of the player's containers, the load callback
// (rig instance, the ten bone indices of the demo skeleton, props, head slots) and the unload
// callback, head records and head slots with their limits, and the head drawn for a human.
#include "characters/character_containers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "app/stream2_file.h"
#include "app/stream2_manifest.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "render/assets/mesh_libraries.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/build_paths.h"
#include "tools/asset_desc.h"
#include "tools/asset_file_writer.h"

namespace {

// Files that exist for the plans: every name listed here.
std::set<std::string> g_present;
// Stands in for the check on the disk that the plan makes for optional files, so a test decides
// which files exist by filling the set.
bool present(const char* name) { return g_present.count(name) != 0; }

// The four items cover the ways a category is read: a full prop, a prop that brings its meshes
// alone, an item that is no character prop, and a prop without a mesh of its own.
constexpr const char* ITEMS =
    "<Item><Name>hat</Name><streaming_category>Character prop</streaming_category>"
    "<Mesh><Filename>hat.smesh</Filename></Mesh><character_mesh><Filename>hat_c.cmesh</Filename></character_mesh></"
    "Item>"
    "<Item><Name>badge</Name><streaming_category>character prop mesh only</streaming_category>"
    "<Mesh><Filename>badge.smesh</Filename></Mesh><character_mesh><Filename>badge_c.cmesh</Filename>"
    "</character_mesh></Item>"
    "<Item><Name>rifle</Name><streaming_category>player weapon</streaming_category>"
    "<Mesh><Filename>rifle.smesh</Filename></Mesh></Item>"
    "<Item><Name>lod_head</Name><streaming_category>Character prop</streaming_category></Item>";

struct file_case {
  const char* name;
  int type;
};

class character_containers_test : public ::testing::Test {
 protected:
  // The parsed tree is closed at the end while the items are used by the tests, so the records
  // must hold their names in the pool and not point into the tree.
  void SetUp() override {
    g_present.clear();
    items_.clear();
    rig_instances_clear();
    character_tables_clear();
    const std::string text = std::string("<root><Table>") + ITEMS + "</Table></root>";
    xml_node* parsed = xtbl_open_text(text.c_str());
    ASSERT_NE(parsed, nullptr);
    ASSERT_TRUE(character_prop_items_read(parsed, &pool_, &items_)) << thread_scratch_text();
    xtbl_close(parsed);
  }
  // These tables and service hooks outlast the fixture, so they are put back here; otherwise the
  // next test in the same process would start with this one's state.
  void TearDown() override {
    rig_instances_clear();
    character_tables_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
  }

  // The plan of one "Character" element's inner XML.
  bool plan(const std::string& inner, character_container_plan* out) {
    // Wraps the inner XML so that the lookup finds it as a table row. The tree is closed before
    // returning, so the plan must carry its own copies of the names. False means either that the
    // text did not parse or that the plan was refused.
    const std::string text = "<root><Table><Character>" + inner + "</Character></Table></root>";
    xml_node* parsed = xtbl_open_text(text.c_str());
    if (!parsed) return false;
    const bool ok = character_container_plan_build(xml_find_child(parsed, "Character"), &items_, present, out);
    xtbl_close(parsed);
    return ok;
  }

  static void expect_files(const character_container_plan& p, const std::vector<file_case>& files) {
    // The count is checked with a fatal assertion, so the loop below cannot run past the planned
    // files. It ends this helper alone; the calling test goes on.
    ASSERT_EQ(p.file_count, static_cast<int>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_STREQ(p.files[i].name, files[i].name) << i;
      EXPECT_EQ(p.files[i].stream_type, files[i].type) << files[i].name;
    }
  }

  alignas(16) uint8_t buffer_[1 << 16];
  mempool pool_{buffer_, sizeof buffer_, "containers test", 8};
  character_prop_item_table items_;
};

TEST_F(character_containers_test, prop_items_keep_their_mesh_names_and_category) {
  // Looked up in capitals on purpose: item names are found in any case.
  const item_container_info* hat = character_prop_item_find(&items_, "HAT");
  ASSERT_NE(hat, nullptr);
  // The extension from the table is exchanged for that of the built file: hat.smesh becomes
  // hat.csmesh_pc and hat_c.cmesh becomes hat_c.ccmesh_pc.
  EXPECT_STREQ(hat->static_mesh, "hat.csmesh_pc");
  EXPECT_STREQ(hat->character_mesh, "hat_c.ccmesh_pc");
  EXPECT_EQ(hat->character_prop, 1);
  const item_container_info* badge = character_prop_item_find(&items_, "badge");
  ASSERT_NE(badge, nullptr);
  // The badge is recorded too, but without the flag, and this later keeps its textures out of the
  // container.
  EXPECT_EQ(badge->character_prop, 0);
  EXPECT_EQ(character_prop_item_find(&items_, "rifle"), nullptr) << "not a character prop";
  EXPECT_EQ(character_prop_item_find(nullptr, "hat"), nullptr);
}

TEST_F(character_containers_test, a_characters_files_come_in_listing_order_with_their_stream_types) {
  // The badge's textures are listed as present on purpose, so their absence from the plan is due
  // to its category. head_b.cpeg_pc is not in the set and yet expected, because a head's texture
  // file is listed without asking whether it exists.
  g_present = {"guard.cmorph_pc", "guard.cpeg_pc",   "head_a.mat_pc", "hat.cpeg_pc",
               "hat_c.cpeg_pc",   "hat_c.cmorph_pc", "badge.cpeg_pc", "badge_c.cpeg_pc"};
  character_container_plan p;
  ASSERT_TRUE(
      plan("<Name>guard</Name><Model><Filename>guard.cmesh_pc</Filename></Model>"
           "<Heads><Head><Name>head_a</Name><Lod_Head>lod_head</Lod_Head></Head>"
           "<Head><Name>head_b</Name><Lod_Head>None</Lod_Head></Head></Heads>"
           "<Props><Prop><Items><Item><Name>hat</Name><Sub_Items><Sub_Item><Name>badge</Name></Sub_Item>"
           "</Sub_Items></Item><Item><Name>rifle</Name></Item></Items></Prop><Prop/></Props>",
           &p))
      << thread_scratch_text();
  EXPECT_STREQ(p.name, "guard");
  EXPECT_EQ(p.category, HUMAN_STREAM_CATEGORY);
  // The order is the model's files, then each head, then each prop item followed by its sub-items.
  // A Lod_Head of "None" adds no mesh, and neither the rifle nor the empty Prop adds anything.
  // head_b has no material file in the set, so none is listed for it.
  expect_files(p, {{"guard.cmorph_pc", 15},
                   {"guard.ccmesh_pc", 6},
                   {"guard.cpeg_pc", 1},
                   {"lod_head.ccmesh_pc", 6},
                   {"head_a.cpeg_pc", 1},
                   {"head_a.mat_pc", 8},
                   {"head_b.cpeg_pc", 1},
                   {"hat.csmesh_pc", 5},
                   {"hat.cpeg_pc", 1},
                   {"hat_c.ccmesh_pc", 6},
                   {"hat_c.cpeg_pc", 1},
                   {"hat_c.cmorph_pc", 15},
                   {"badge.csmesh_pc", 5},
                   {"badge_c.ccmesh_pc", 6}});
}

TEST_F(character_containers_test, missing_optional_files_are_left_out) {
  character_container_plan p;
  ASSERT_TRUE(
      plan("<Name>guard</Name><Model><Filename>guard.cmesh_pc</Filename></Model>"
           "<Heads><Head><Name>head_a</Name><Lod_Head>None</Lod_Head></Head></Heads>",
           &p));
  // The set is empty here, so the morph, the model's textures and the head's material drop out,
  // while the mesh and the head's textures stay.
  expect_files(p, {{"guard.ccmesh_pc", 6}, {"head_a.cpeg_pc", 1}});
}

TEST_F(character_containers_test, the_container_name_and_category) {
  struct category_case {
    const char* inner;
    const char* container;
    int category;
  };
  // The first two rows reach the player category by different routes, one by the model and one by
  // the character's name. The last two show that a shared container replaces the name, but an
  // empty element counts as none.
  const category_case cases[] = {
      {"<Name>a</Name><Model><Filename>ruduv.cmeshx</Filename></Model>", "a", PLAYER_STREAM_CATEGORY},
      {"<Name>zvk_PC_DLC</Name><Model><Filename>x.cmesh_pc</Filename></Model>", "zvk_PC_DLC", PLAYER_STREAM_CATEGORY},
      {"<Name>b</Name><Model><Filename>x.cmesh_pc</Filename></Model><shared_container>crowd</shared_container>",
       "crowd", HUMAN_STREAM_CATEGORY},
      {"<Name>c</Name><Model><Filename>x.cmesh_pc</Filename></Model><shared_container></shared_container>", "c",
       HUMAN_STREAM_CATEGORY},
  };
  for (const category_case& c : cases) {
    character_container_plan p;
    ASSERT_TRUE(plan(c.inner, &p)) << c.inner;
    EXPECT_STREQ(p.name, c.container) << c.inner;
    EXPECT_EQ(p.category, c.category) << c.inner;
  }
  character_container_plan p;
  EXPECT_FALSE(plan("<Name>d</Name>", &p)) << "no model";
  // A name of 70 characters does not fit the plan, so it is refused and not cut short, since a cut
  // name could match another container.
  EXPECT_FALSE(plan("<Name>" + std::string(70, 'n') + "</Name><Model><Filename>x</Filename></Model>", &p));
}

TEST_F(character_containers_test, a_full_list_is_refused_with_a_message) {
  std::string heads;
  // Each head adds one texture file and the model adds its mesh, so the list would need one place
  // more than it has.
  for (int i = 0; i < CHARACTER_CONTAINER_FILES_MAX; ++i)
    heads += "<Head><Name>h" + std::to_string(i) + "</Name><Lod_Head>None</Lod_Head></Head>";
  character_container_plan p;
  EXPECT_FALSE(plan("<Name>g</Name><Model><Filename>g.cmesh_pc</Filename></Model><Heads>" + heads + "</Heads>", &p));
  EXPECT_NE(strstr(thread_scratch_text(), "more than"), nullptr) << thread_scratch_text();
  // The count stops exactly at the limit, so the file that did not fit was not written past the
  // end of the array.
  EXPECT_EQ(p.file_count, CHARACTER_CONTAINER_FILES_MAX);
}

// ---- the demo characters' packed container ----

std::string read_source(const char* relative) {
  // Falls back to the working directory when the variable is not set. A file that cannot be opened
  // gives an empty string and no error, so callers have to check what they get.
  const char* root = getenv("ZVK_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Has the same form as the check on the set above, but asks the built data folder, so this plan
// lists the optional files that the content build really made.
bool in_built_data(const char* name) { return std::ifstream(build_paths::data_dir() + "/" + name).good(); }

// Every file the demo guard's plan lists (the face morphs, mesh and textures the content build
// wrote) is held by its container in the packaged manifest and packed in its stream container
// with the plan's stream type, so a packaged run loads them all.
TEST_F(character_containers_test, the_demo_guards_packed_container_holds_every_file_of_its_plan) {
  xml_node* table = xtbl_open_text(read_source("content/character.xtbl").c_str());
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  const xml_node* guard = nullptr;
  // The loop ends as soon as the guard is found. The pointer leads into the table, so the table
  // stays open until the plan is built.
  for (const xml_node* c = xml_find_child(table, "Character"); c && !guard; c = xml_find_next(table, c, "Character")) {
    const char* name = xtbl_get_text(c, "Name");
    if (name && strcmp(name, "zvk_demo_guard") == 0) guard = c;
  }
  ASSERT_NE(guard, nullptr);
  character_container_plan p;
  ASSERT_TRUE(character_container_plan_build(guard, &items_, in_built_data, &p)) << thread_scratch_text();
  xtbl_close(table);
  std::set<std::string> planned;
  for (int i = 0; i < p.file_count; ++i) planned.insert(p.files[i].name);
  // An optional file that is missing is silently left out of the plan. Without this check, a
  // folder without built content would give a shorter plan and the comparison below would prove
  // less than it seems to.
  EXPECT_EQ(planned.count("demo_human.cmorph_pc"), 1u) << "build the content first";

  const std::string data = build_paths::data_dir() + "/";
  package_manifest m;
  cfile* file = cf_open((data + "character_containers.asm_pc").c_str(), "rb");
  ASSERT_NE(file, nullptr) << "build the content first";
  ASSERT_TRUE(package_manifest_read(file, "character_containers.asm_pc", &m)) << thread_scratch_text();
  cf_close(file);
  // The manifest says what should be in the container, and this directory what is really packed in
  // it. Each planned file is looked for in both.
  std::vector<stream2_file_entry> prims;
  file = cf_open((data + std::string(p.name) + ".str2_pc").c_str(), "rb");
  ASSERT_NE(file, nullptr) << p.name;
  ASSERT_TRUE(stream2_file_read_directory(file, p.name, &prims)) << thread_scratch_text();
  cf_close(file);
  const package_container* owner = package_manifest_find_container(m, p.name);
  ASSERT_NE(owner, nullptr) << p.name;
  for (int i = 0; i < p.file_count; ++i) {
    const character_container_file& f = p.files[i];
    SCOPED_TRACE(f.name);
    const package_file* listed = package_manifest_find_file(m, f.name);
    ASSERT_NE(listed, nullptr);
    // The manifest file stores an index into the containers, so the entry it leads to is compared
    // by address with the one found by name.
    EXPECT_EQ(&m.containers[listed->container], owner);
    EXPECT_EQ(listed->stream_type, f.stream_type);
    int packed = 0;
    // Each match adds one, so a total of 1 rules out both a missing file and one packed twice.
    for (const stream2_file_entry& e : prims) packed += strcmp(e.name, f.name) == 0 && e.stream_type == f.stream_type;
    EXPECT_EQ(packed, 1);
  }
}

// ---- the callbacks, over the demo skeleton and a container record of the test's own ----

class container_callbacks_test : public ::testing::Test {
 protected:
  // The rig goes from the skeleton's text to a description, then to an image, and is then
  // registered. It must be there before a load callback runs, because the characters name it as
  // their rig and the bone lookups need it.
  void SetUp() override {
    rig_instances_clear();
    character_tables_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    rig_desc desc;
    std::string error;
    const std::string text = read_source("content/characters/demo_human/demo_human.txt");
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(rig_desc_build_text(text.c_str(), "demo_human", &desc, &error)) << error;
    ASSERT_TRUE(rig_image_write(desc, &image_)) << thread_scratch_text();
    rig_ = anim_rig_register("demo_human.rig_pc", image_.data(), static_cast<uint32_t>(image_.size()), true);
    ASSERT_NE(rig_, nullptr) << thread_scratch_text();
    // The container records are filled by hand and never streamed. They serve as two different
    // owners for the callbacks, which the tests call directly.
    strcpy(container_.name, "guard");
    strcpy(other_.name, "other");
  }
  void TearDown() override {
    rig_instances_clear();
    character_tables_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
  }

  // Loads characters of the given inner XML and gives every one `container`.
  bool load(const std::vector<std::string>& characters, stream2_container* container) {
    std::string text = "<root><Table>";
    for (const std::string& c : characters) text += "<Character>" + c + "</Character>";
    text += "</Table></root>";
    xml_node* parsed = xtbl_open_text(text.c_str());
    if (!parsed) return false;
    const bool ok = character_table_read(parsed, "test characters", &pool_, true);
    xtbl_close(parsed);
    // The callbacks pick out characters by their container, and these containers are not known to
    // the table, so each character and each of its heads is assigned one by hand after the read.
    for (int i = 0; i < character_info_count(); ++i) {
      character_info* info = character_info_edit(i);
      info->container = container;
      for (int h = 0; h < info->head_count; ++h) info->heads[h]->container = container;
    }
    return ok;
  }

  // Writes the fields the table reader needs, with the demo skeleton as the rig. The Heads element
  // is left out altogether when there are no heads, while props must already carry its own Props
  // element.
  static std::string character(const char* name, const std::string& heads = "", const std::string& props = "") {
    return std::string("<Name>") + name +
           "</Name><Model><Filename>demo.cmesh_pc</Filename></Model><Rig><Filename>demo_human</Filename></Rig>"
           "<Anim_Set>demo</Anim_Set><Height>1.8</Height><Variation>0</Variation><Team>VIZ</Team>"
           "<max_hit_points>100</max_hit_points><knock_down_hits>1</knock_down_hits><max_speed>5</max_speed>"
           "<AimErrorPct>100</AimErrorPct><Flags></Flags><Sex>Male</Sex><Inventory></Inventory>" +
           (heads.empty() ? "" : "<Heads>" + heads + "</Heads>") + props;
  }
  static std::string head(const std::string& name) {
    return "<Head><Name>" + name + "</Name><Lod_Head>None</Lod_Head><Base_Head>none</Base_Head></Head>";
  }

  std::vector<uint8_t> image_;
  anim_rig* rig_ = nullptr;
  stream2_container container_{};
  stream2_container other_{};
  alignas(16) uint8_t buffer_[1 << 18];
  mempool pool_{buffer_, sizeof buffer_, "callbacks test", 8};
};

TEST_F(container_callbacks_test, loading_makes_the_rig_instance_and_fills_the_ten_bones_and_unloading_undoes_it) {
  ASSERT_TRUE(load({character("guard")}, &container_));
  const character_info* guard = character_info_find("guard");
  ASSERT_NE(guard, nullptr);
  character_container_loaded(&container_);
  rig_instance* record = rig_instance_find("guard", &container_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rig, rig_);
  // The names stand in the order of the character's bone array, so an entry here and the index at
  // the same place there must be changed together.
  const char* names[CHARACTER_BONE_COUNT] = {"spine", "spine1", "pelvis", "head",   "neck",
                                             "l-eye", "r-eye",  "l-calf", "r-calf", "camera"};
  for (int i = 0; i < CHARACTER_BONE_COUNT; ++i) {
    EXPECT_EQ(guard->bones[i], anim_rig_find_bone(rig_, names[i])) << names[i];
    // The comparison above would also hold if both sides were -1, so this makes sure that the
    // skeleton really has the bone.
    EXPECT_GE(guard->bones[i], 0) << names[i];
  }
  EXPECT_EQ(rig_instance_count(), 1);
  // A repeated callback must not add a second record, or one unload would leave the other behind.
  character_container_loaded(&container_);
  EXPECT_EQ(rig_instance_count(), 1) << "the second load stops at the existing rig instance";
  character_container_loaded(&other_);
  EXPECT_EQ(rig_instance_count(), 1) << "another container sets up nothing";
  character_container_unloaded(&container_);
  EXPECT_EQ(rig_instance_find("guard", &container_), nullptr);
  EXPECT_EQ(rig_instance_count(), 0);
  // Unloading puts the indices back to -1, so none is left pointing into a rig that may be gone.
  for (int bone : guard->bones) EXPECT_EQ(bone, -1);
  EXPECT_EQ(anim_rig_instance_map_live_count(), 0);
}

TEST_F(container_callbacks_test, the_rig_instance_takes_the_models_character_mesh_and_its_bone_map) {
  // The container is a fixture member and outlives the test's body, so the category it points to
  // is static and stays valid through the teardown.
  static stream2_category each{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};
  container_.category = &each;
  mesh_file_desc d;
  d.kind = MESH_FILE_CHARACTER;
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  g.store(&d.mesh);
  mesh_lod_desc lod;
  lod.box_max = {1, 1, 1};
  lod.submeshes = {{0, 0, 36, {0, 8}}};
  d.mesh.lods.push_back(lod);
  // One entry for each rig bone, each mapped to itself. The record takes its bone count from this
  // map, so the size must agree with the rig for the comparison below.
  d.bone_map.resize(rig_->bone_count);
  for (uint32_t i = 0; i < rig_->bone_count; ++i) d.bone_map[i] = i;
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(mesh_file_write(d, &cpu, &gpu)) << thread_scratch_text();
  // The mesh is loaded before the callback runs, under the name that the character's model
  // demo.cmesh_pc leads to and for the same container. In the other order the callback would find
  // no mesh to attach.
  ASSERT_TRUE(character_mesh_load("demo.ccmesh_pc", &container_, cpu.data(), static_cast<uint32_t>(cpu.size()),
                                  gpu.data(), static_cast<uint32_t>(gpu.size())))
      << thread_scratch_text();
  ASSERT_TRUE(load({character("guard")}, &container_));
  character_container_loaded(&container_);
  const rig_instance* record = rig_instance_find("guard", &container_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mesh, character_mesh_find("demo", &container_));
  // Needed beside the comparison above, which would also pass if neither the record nor the lookup
  // had a mesh.
  EXPECT_NE(record->mesh, nullptr);
  EXPECT_EQ(record->bone_count, rig_->bone_count);
  EXPECT_TRUE(record->has_map);
  // The record points at the mesh, so the record is removed first and the mesh after it.
  character_container_unloaded(&container_);
  character_mesh_unload("demo.ccmesh_pc", &container_);
  EXPECT_EQ(anim_rig_instance_map_live_count(), 0);
}

TEST_F(container_callbacks_test, prop_attachment_points_come_from_tags_then_bones) {
  // Three kinds of attachment: the first item names a tag, its sub-item names a bone, and the
  // second item names nothing.
  const std::string props =
      "<Props><Prop><Prop_Name>p</Prop_Name><Chance>100</Chance><Type>hand</Type><Items>"
      "<Item><Chance>50</Chance><Name>x</Name><Character_Prop>mainhand</Character_Prop>"
      "<Sub_Items><Sub_Item><Chance>10</Chance><Name>y</Name><Character_Prop>l-hand</Character_Prop></Sub_Item>"
      "</Sub_Items></Item><Item><Chance>50</Chance><Name>z</Name></Item></Items></Prop></Props>";
  ASSERT_TRUE(load({character("guard", "", props)}, &container_));
  character_container_loaded(&container_);
  const character_info* guard = character_info_find("guard");
  ASSERT_EQ(guard->prop_count, 1);
  const character_prop& prop = guard->props[0];
  ASSERT_EQ(prop.item_count, 2);
  EXPECT_EQ(prop.items[0].attachment_point, anim_rig_find_tag(rig_, "mainhand"));
  // Tags are numbered after the bones, so a point at or above the bone count cannot be a bone.
  EXPECT_GE(prop.items[0].attachment_point, static_cast<int>(rig_->bone_count)) << "a tag's point";
  ASSERT_EQ(prop.items[0].sub_item_count, 1);
  // No tag has this name, so the search goes on to the bones and gives the bone's own index.
  EXPECT_EQ(prop.items[0].sub_items[0].attachment_point, anim_rig_find_bone(rig_, "l-hand"));
  EXPECT_EQ(prop.items[1].attachment_point, -1) << "no character prop";
}

TEST_F(container_callbacks_test, heads_take_slots_and_a_human_gets_one_of_its_characters_heads) {
  ASSERT_TRUE(
      load({character("guard", head("ha") + head("hb") + head("hc")), character("clerk", head("hd"))}, &container_));
  EXPECT_EQ(head_info_count(), 4);
  character_container_loaded(&container_);
  const character_info* guard = character_info_find("guard");
  ASSERT_EQ(guard->head_count, 3);
  std::set<int> seen;
  // The head is drawn at random, so many draws are made. With three equally likely heads, the
  // chance that one never turns up in 200 draws is practically zero.
  for (int i = 0; i < 200; ++i) {
    const int slot = character_pick_head_slot(guard);
    ASSERT_GE(slot, 0);
    const head_slot* s = head_slot_at(slot);
    ASSERT_TRUE(s->in_use);
    EXPECT_EQ(s->container, &container_);
    EXPECT_NE(strcmp(s->head->name, "hd"), 0) << "never the other character's head";
    EXPECT_NE(s->rig_record, nullptr);
    // Slots are collected rather than heads. Each head has its own slot, so three different slots
    // mean three different heads.
    seen.insert(slot);
  }
  EXPECT_EQ(seen.size(), 3u) << "each of the three heads is drawn";
  EXPECT_EQ(character_pick_head_slot(nullptr), -1);
  character_container_unloaded(&container_);
  for (int i = 0; i < HEAD_SLOT_COUNT; ++i) EXPECT_FALSE(head_slot_at(i)->in_use) << i;
  // The character keeps its list of heads after the unload, but none of them has a slot any more,
  // so the draw must give -1 and not a stale slot.
  EXPECT_EQ(character_pick_head_slot(guard), -1) << "a drawn head without a slot";
  EXPECT_EQ(rig_instance_count(), 0) << "the heads' rig instances go with the slots";
}

TEST_F(container_callbacks_test, the_19th_head_slot_and_the_141st_head_are_refused) {
  std::vector<std::string> characters;
  // Five characters with four heads each make 20, two more than there are slots. The names run
  // from h0 to h19 and do not repeat.
  for (int c = 0; c < 5; ++c) {
    std::string heads;
    for (int h = 0; h < CHARACTER_HEADS_MAX; ++h) heads += head("h" + std::to_string(c * 4 + h));
    characters.push_back(character(("c" + std::to_string(c)).c_str(), heads));
  }
  ASSERT_TRUE(load(characters, &container_));
  EXPECT_EQ(head_info_count(), 20);
  character_container_loaded(&container_);
  int used = 0;
  for (int i = 0; i < HEAD_SLOT_COUNT; ++i) used += head_slot_at(i)->in_use;
  // The slots are filled as far as they go, and running out does not undo those already given.
  EXPECT_EQ(used, HEAD_SLOT_COUNT);
  // The last character's last two heads got no slot.
  const character_info* last = character_info_find("c4");
  // Heads are served in table order, so with 18 slots the two left over are h18 and h19, the third
  // and fourth heads of the last character.
  for (int i = 0; i < HEAD_SLOT_COUNT; ++i) {
    EXPECT_NE(head_slot_at(i)->head, last->heads[2]);
    EXPECT_NE(head_slot_at(i)->head, last->heads[3]);
  }
  character_container_unloaded(&container_);

  // Empties the head records so that the count below starts from none; the 20 heads loaded above
  // would otherwise bring the limit 20 calls earlier.
  heads_reset();
  const std::string text = "<root><Table><Head><Name>n</Name><Lod_Head>None</Lod_Head></Head></Table></root>";
  xml_node* parsed = xtbl_open_text(text.c_str());
  ASSERT_NE(parsed, nullptr);
  const xml_node* element = xml_find_child(parsed, "Head");
  // The same element is read again and again, so a repeated name is no reason to refuse a head and
  // the limit is purely one of number.
  for (int i = 0; i < HEAD_INFO_MAX; ++i) ASSERT_NE(head_info_parse(element, "many"), nullptr) << i;
  EXPECT_EQ(head_info_parse(element, "many"), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "140"), nullptr) << thread_scratch_text();
  xtbl_close(parsed);
}

TEST_F(container_callbacks_test, nothing_happens_before_the_character_table_loads) {
  // With no characters loaded there is nothing to match the container against, so both callbacks
  // must return without making or removing a record.
  character_container_loaded(&container_);
  character_container_unloaded(&container_);
  EXPECT_EQ(rig_instance_count(), 0);
  // A null container has to be tolerated as well; the test passes if the call simply returns.
  character_container_loaded(nullptr);
}

}  // namespace
