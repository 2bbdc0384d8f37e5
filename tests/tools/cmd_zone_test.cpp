#include <fstream>
#include <sstream>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/message.h"
#include "tests/tools/tool_run.h"
#include "world/level_objects/constraint.h"
#include "world/zone_files.h"

namespace {

const char DESCRIPTION[] = R"(<zone>
  <flags>0</flags>
  <zone_hash>0x1234</zone_hash>
  <handle_list>0x78000001 0x78000002</handle_list>
  <object>
    <class>obj_zone</class>
    <prop><key>just_pos</key><vector>-255.5 0 -255.5</vector></prop>
  </object>
  <object>
    <class>navpoint</class>
    <handle>0x78001234</handle>
    <parent>0x78000001</parent>
    <box>1 2 3 4 5 6</box>
    <spatial>1</spatial>
    <flag_a6>yes</flag_a6>
    <modes>1 3</modes>
    <prop><key>display_name</key><text>Tower &amp; gate</text></prop>
    <prop><key>hitpoints</key><int>-5</int></prop>
    <prop><key>mass</key><float>2.5</float></prop>
    <prop><key>bb</key><box>0 0 0 1 1 1</box></prop>
    <prop><key>op</key><transform>10 20 30 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>owner</key><handle>0x78000001</handle></prop>
    <prop><key>shape_state</key><buffer>00ff10</buffer></prop>
    <prop><key>initial_spawn</key><byte>1</byte></prop>
    <prop><key>0x1a2b3c4d</key><int>7</int></prop>
  </object>
  <object>
    <class>ladder</class>
    <world_level>1</world_level>
    <never_created>1</never_created>
    <next_sibling>0x78001234</next_sibling>
  </object>
  <object>
    <class>my_own_class</class>
    <handle>0x78ff0001</handle>
  </object>
</zone>
)";

class cmd_zone_test : public testing::Test {
 protected:
  void TearDown() override {
    zone_files_reset();
    stream2_shutdown();
    cf_shutdown();
  }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_.path + name) << text;
    return dir_.path + name;
  }
  scratch_dir dir_;
};

TEST_F(cmd_zone_test, create_then_info_round_trips_a_description_record_by_record) {
  const std::string desc = write("zone.xml", DESCRIPTION);
  const std::string out = dir_.path + "terr_07_08.zvkzone_pc";
  tool_result r = run_command(tool_zone_main, {"create", out, desc});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("4 objects, 2 handles"), std::string::npos) << r.output;

  r = run_command(tool_zone_main, {"info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  const char* expected[] = {
      "records: 4\n",
      "handles: 2\n",
      "zone hash: 0x00001234\n",
      "flags: 0x0\n",
      "index: 4 entries in ",
      "handle list: 0x78000001 0x78000002\n",
      "record 0 at 0: obj_zone handle 0x78000001 parent none flags 0x0000\n",
      "  box: -256 -0.5 -256 -255 0.5 -255\n",
      "  just_pos floats -255.5 0 -255.5\n",
      ": navpoint handle 0x78001234 parent 0x78000001 flags 0x0a30\n",
      "  box: 1 2 3 4 5 6\n",
      "  display_name text \"Tower & gate\"\n",
      "  hitpoints value 0xfffffffb (-5, ",
      "  mass value 0x40200000 (1075838976, 2.5)\n",
      "  bb floats 0 0 0 1 1 1\n",
      "  op floats 10 20 30 1 0 0 0 1 0 0 0 1\n",
      "  owner value 0x78000001 (",
      "  shape_state buffer (3 bytes) 00ff10\n",
      "  initial_spawn value (1 bytes) 01\n",
      "  0x1a2b3c4d value 0x00000007 (7, ",
      ": ladder handle 0x78000002 parent none flags 0x0009\n",
      "  links: next sibling 0x78001234 first child none\n",
      ": class 0x",  // a class the program does not register
  };
  for (const char* line : expected) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  // A layer without a cell in its name takes handles from <cell>.
  const std::string layer_desc =
      write("layer.xml",
            "<zone><flags>4</flags><cell>2 3</cell><first_id>9</first_id><object><class>navpoint</class>"
            "</object></zone>");
  r = run_command(tool_zone_main, {"create", dir_.path + "walls.layer_pc", layer_desc});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_zone_main, {"info", dir_.path + "walls.layer_pc"});
  EXPECT_NE(r.output.find("index: none"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("navpoint handle 0x23000009"), std::string::npos) << r.output;
}

TEST_F(cmd_zone_test, bad_descriptions_and_files_fail_with_a_reason) {
  const struct {
    const char* text;
    const char* reason;
  } rows[] = {
      {"<table/>", "root element"},
      {"<zone><object><handle>1</handle></object></zone>", "object 0: no <class>"},
      {"<zone><object><class>navpoint</class></object></zone>", "no <handle> and no <cell>"},
      {"<zone><object><class>a</class><handle>1</handle><prop><key>k</key><colour>1</colour></prop></object></zone>",
       "unknown property kind"},
      {"<zone><object><class>a</class><handle>1</handle><prop><key>k</key><vector>1 2</vector></prop></object></zone>",
       "needs 3 numbers"},
      {"<zone><object><class>a</class><handle>1</handle><modes>9</modes></object></zone>", "mode numbers"},
      {"<zone><object><class>a</class><handle>1</handle><box>0 0 nan 1 1 1</box></object></zone>",
       "<box> needs 6 numbers"},
      {"<zone><object><class>a</class><handle>1</handle><box>0 0 0 1 inf 1</box></object></zone>",
       "<box> needs 6 numbers"},
      {"<zone><object><class>a</class><handle>1</handle><prop><key>k</key><vector>1 1e39 2</vector></prop></object>"
       "</zone>",
       "needs 3 numbers"},
      {"<zone><object><class>a</class><handle>1</handle><prop><key>k</key><vector>1 -inf 2</vector></prop></object>"
       "</zone>",
       "needs 3 numbers"},
      {"<zone><object><class>a</class><handle>4294967296</handle></object></zone>", "bad <handle>"},
      {"<zone><object><class>a</class><handle>0x5</handle></object><object><class>b</class><handle>5</handle></object>"
       "</zone>",
       "object 1: handle 0x00000005 is an earlier object's"},
      {"<zone><object><class>a</class><handle>1</handle><prop><key>k</key><raw>0102030405</raw></prop></object>"
       "</zone>",
       "<raw> holds 5 bytes"},
      {"<zone><object>", "line"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    tool_result r = run_command(tool_zone_main, {"create", dir_.path + "x.layer_pc", write("bad.xml", row.text)});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find(row.reason), std::string::npos) << r.output;
  }
  tool_result r = run_command(tool_zone_main, {"info", write("junk.zvkzone_pc", "ZONE and nothing else")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("Please resave zone"), std::string::npos) << r.output;
  EXPECT_EQ(run_command(tool_zone_main, {"create", "only-one"}).code, 2);
  EXPECT_EQ(run_command(tool_zone_main, {"list", "x"}).code, 2);
}

TEST_F(cmd_zone_test, a_file_made_by_the_tool_loads_through_the_zones_stream_type) {
  ASSERT_EQ(
      run_command(tool_zone_main, {"create", dir_.path + "terr_07_08.zvkzone_pc", write("zone.xml", DESCRIPTION)}).code,
      0);
  cf_init(dir_.path.c_str());
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  ASSERT_TRUE(zone_files_stream_register()) << thread_scratch_text();
  ASSERT_TRUE(stream2_set_begin("terr_07_08_cell", nullptr, 18, 0));
  ASSERT_TRUE(stream2_set_add("terr_07_08.zvkzone_pc", ZONE_STREAM_TYPE, 0)) << thread_scratch_text();
  stream2_container* cell = stream2_set_end();
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(stream2_container_add_ref(cell));
  auto pump_until = [](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      stream2_pump();
      if (!done()) stream2_devices_wait_any(50);
    }
    return done();
  };
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(cell) == STREAM2_LOADED; }));
  const zone_file* file = zone_file_find("terr_07_08.zvkzone_pc");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->view.record_count, 4u);
  EXPECT_EQ(zone_stream_index_find(&file->view, 0x78001234u) > 0, true);

  stream2_container_release(cell);
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(cell) == STREAM2_NOT_LOADED; }));
  EXPECT_EQ(zone_file_find("terr_07_08.zvkzone_pc"), nullptr);
}

}  // namespace

namespace {

TEST_F(cmd_zone_test, masks_writes_the_default_and_single_cells_and_info_prints_them) {
  const std::string out = dir_.path + "terr.smsk_pc";
  tool_result r =
      run_command(tool_zone_main, {"masks", out, write("m.txt", "# masks\ndefault 0x00ffffff\ncell 10 10 0x40000\n")});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_zone_main, {"info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line :
       {"magic: 0xdaeb", "version: 1", "masks: 2304", "cell 10 10: 0x00040000", "cell 0 0: 0x00ffffff"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  for (const char* bad : {"cell 48 0 1\n", "default\n", "all 1\n"}) {
    r = run_command(tool_zone_main, {"masks", out, write("m.txt", bad)});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_NE(r.output.find("line 1"), std::string::npos) << r.output;
  }
  r = run_command(tool_zone_main, {"info", write("bad.smsk_pc", "not masks at all")});
  EXPECT_EQ(r.code, 1);
}

// A constraint template placed as a <raw> value reads back through info with its kind, frames and
// limits.
TEST_F(cmd_zone_test, a_raw_constraint_template_is_stored_whole_and_info_names_its_parts) {
  constraint_template t;
  constraint_template_init(&t);
  t.kind = CONSTRAINT_KIND_HINGE;
  t.first_frame.position = {0, 0.5f, 0};
  t.second_frame.position = {1, 2, 3};
  constraint_values v;
  v.limits_on = 1;
  v.min_limit = -0.5f;
  v.max_limit = 1.25f;
  constraint_template_set_values(&t, v);
  uint8_t bytes[CONSTRAINT_TEMPLATE_BYTES];
  constraint_template_encode(t, bytes);
  std::string hex;
  char pair[3];
  for (uint8_t b : bytes) {
    snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  const std::string desc = write("sign.xml",
                                 "<zone><object><class>constraint</class><handle>0x78000005</handle>"
                                 "<prop><key>template</key><raw>" +
                                     hex +
                                     "</raw></prop><prop><key>flags</key><raw>01</raw></prop>"
                                     "</object></zone>");
  const std::string out = dir_.path + "terr_07_08.zvkzone_pc";
  tool_result r = run_command(tool_zone_main, {"create", out, desc});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_zone_main, {"info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line : {"  template constraint template, kind 1, strength -1\n",
                           "    host frame: rows (1 0 0) (0 1 0) (0 0 1), pivot (1 2 3)\n",
                           "    limits on -0.5..1.25, friction 0, cone 0, twist 0\n", "  flags value (1 bytes) 01\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

}  // namespace
