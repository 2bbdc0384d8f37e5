/*
 * Turns XML descriptions into chunk files through the chunk tool and checks the result by two
 * roads: the tool's own info listing, and a load through the game's streaming into the chunk
 * registry. The loads share one order of start: physics kit, shape registry, file system on the
 * test's folder, streaming, its categories, and then the chunk step or type. The fixture's
 * TearDown undoes this from the other end, chunks first and the kit last. Bad input is tested on
 * both roads, by the tool's exit code and by the message a failed start-up step leaves.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/message.h"
#include "destruction/chunk_registry.h"
#include "destruction/destroyable_base.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/tools/tool_run.h"
#include "world/materials.h"

namespace {

// Two groups (one turned), six pieces (one convex, one indestructible), listed and found links.
const char DESCRIPTION[] = R"(<chunk>
  <content_stamp>0x77</content_stamp>
  <static_shape>0</static_shape>
  <materials><material>concrete</material><material>steel</material></materials>
  <destroyable>
    <auto_links>true</auto_links>
    <group><name>wall</name></group>
    <group><name>roof</name><orientation>0 1 0 -1 0 0 0 0 1</orientation></group>
    <piece><position>0.5 0.5 0</position><material>concrete</material></piece>
    <piece><position>1.5 0.5 0</position><material>concrete</material></piece>
    <piece><position>2.5 0.5 0</position><material>steel</material><flags>indestructible</flags></piece>
    <piece><position>0.5 1.5 0</position><material>concrete</material><hit_points>42</hit_points></piece>
    <piece>
      <position>1.5 1.5 0</position><group>1</group><material>concrete</material>
      <points>-0.5 -0.5 -0.5  0.5 -0.5 -0.5  0 0.5 -0.5  0 0 0.5</points>
    </piece>
    <piece><position>9 9 9</position><material>concrete</material><flags>shatter non_structural</flags></piece>
    <link><a>5</a><b>0</b><area>0.25</area></link>
  </destroyable>
  <general_object><name>sign</name><box>0.5 1 0.1</box><submesh>2</submesh></general_object>
  <instance><key>0x100</key><name>house</name><index>0</index><destroyable>true</destroyable></instance>
  <instance><key>0x200</key><name>sign</name><index>0</index></instance>
  <tag><name>door</name><parent>wall</parent><position>1 0 0</position></tag>
  <light><name>porch</name></light>
</chunk>)";

class cmd_chunk_test : public tool_dir_test {
 protected:
  // Chunks go first, while the streaming and the shapes they were loaded with are still up. The
  // first three calls run even for a test that only used the tool; the shape registry and the kit
  // are shut down only if the kit was started, the registry before the kit.
  void TearDown() override {
    chunk_registry_unload_all();
    stream2_shutdown();
    cf_shutdown();
    if (kit_started_) {
      shape_registry_shutdown();
      EXPECT_EQ(kit_system_shutdown(), 0);
    }
  }
  // Set directly after the kit has started, so a fatal check later in the test still gets it shut
  // down, and one at the start itself leaves nothing to undo.
  bool kit_started_ = false;
};

TEST_F(cmd_chunk_test, create_then_info_and_a_streamed_load_agree_with_the_description) {
  const std::string out = dir_.path + "house.cchk_pc";
  tool_result r = run_command(tool_chunk_main, {"create", out, write("house.xml", DESCRIPTION)});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("1 destroyables, 6 pieces"), std::string::npos) << r.output;
  r = run_command(tool_chunk_main, {"info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  // Shapes are numbered pieces first: pieces 0 to 5 take shapes 0 to 5, so shape 4 is the convex
  // piece and shape 6 the sign's box, seven in all. The listed link stays first, though its pieces
  // 5 and 0 are far apart; the other eight are found, such as 0 to 1 with the full 1 by 1 face
  // they share. Piece 0, a unit box around (0.5, 0.5, 0), spans (0, 0, -0.5) to (1, 1, 0.5). The
  // "0 groups" of the summary are not the destroyable's, which has two.
  for (const char* line :
       {"content stamp 0x00000077",
        "2 materials, 1 general objects, 1 destroyables, 1 tags, 2 instances, 0 groups, 1 lights, "
        "7 collision shapes",
        "destroyable 0: 6 pieces, 9 links, 2 groups", "piece 0: box (0 0 -0.5) - (1 1 0.5)", "hit points 42",
        "link 0: pieces 5 0 area 0.25", "link 1: pieces 0 1 area 1", "first piece 4 rows (0 1 0) (-1 0 0) (0 0 1)",
        "instance 0: key 0x00000100 name house index 0 destroyable", "general object 0: sign",
        "tag 0: door parent wall", "light 0: porch", "collision shape 4: convex", "collision shape 6: box"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  // The texture list names one bitmap container for "pc" (and a file of another kind, left out).
  write("house_tex.cqbm_pc", "pixels");
  write("house.tlist",
        "<tlist><rule><platform>pc<source>house_tex.cqbm_pc</source><source>house.peg</source></platform>"
        "</rule></tlist>");
  // The game's road: the container request of the "Chunk Load" category, the "Chunks" type.
  ASSERT_TRUE(kit_system_init(kit_system_info{}));
  kit_started_ = true;
  shape_registry_init();
  chunk_registry_init();
  // Makes the test's folder the data root, so the names below carry no path.
  cf_init(dir_.path.c_str());
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  ASSERT_TRUE(stream_categories_register());
  ASSERT_TRUE(chunk_stream_register()) << thread_scratch_text();
  const stream2_ext_pair bitmaps[] = {{".cqbm_pc", ".gqbm_pc"}};
  ASSERT_TRUE(stream_type_register(
      1, "Bitmaps", 16, 16, [](const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; },
      [](const char*, stream2_container*) {}, bitmaps, 1));
  ASSERT_TRUE(chunk_container_load("house.cchk_pc", 0, false, nullptr)) << thread_scratch_text();
  // The file exists under the folder, but a name that climbs out with ".." is refused for its
  // form, and the message says so.
  EXPECT_FALSE(chunk_container_load("../house.cchk_pc", 0, false, nullptr));
  EXPECT_NE(strstr(thread_scratch_text(), "not a safe data name"), nullptr);
  // The request named house.cchk_pc, yet the container goes by the name with the .zvkchunkx
  // extension.
  stream2_container* c = stream2_container_find("house.zvkchunkx");
  ASSERT_NE(c, nullptr);
  // The turns are bounded, so a load that never finishes ends in the check below with the
  // container's error and does not hang the run. The state is read again after the pump so that no
  // wait follows a load that has just finished.
  for (int i = 0; i < 2000 && stream2_container_state(c) != STREAM2_LOADED; ++i) {
    stream2_pump();
    if (stream2_container_state(c) != STREAM2_LOADED) stream2_devices_wait_any(50);
  }
  ASSERT_EQ(stream2_container_state(c), STREAM2_LOADED) << stream2_container_error(c);
  int prims = 0;
  // One for the chunk and one for the bitmap of the texture list; house.peg must not add a third.
  for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p)) ++prims;
  EXPECT_EQ(prims, 2);
  const chunk_record* house = chunk_find_by_name("house");
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(house->content_stamp, 0x77u);
  ASSERT_EQ(house->destroyable_count, 1u);
  const destroyable_base* b = house->destroyables[0];
  EXPECT_EQ(b->piece_count, 6u);
  EXPECT_EQ(b->link_count, 9u);
  EXPECT_EQ(b->group_count, 2u);
  EXPECT_EQ(b->pieces[2].flags & PIECE_INDESTRUCTIBLE, PIECE_INDESTRUCTIBLE);
  // Key 0x200 belongs to the sign's instance, which has index 0 among the general objects; key
  // 0x100 is the destroyable's.
  EXPECT_EQ(chunk_general_object_by_key(0x200, house, nullptr), 0);
  EXPECT_STREQ(chunk_instance_name(chunk_id_of(house), 0x100), "house");
  stream2_container_release(c);
  // The release alone does not finish the unload; pumping does. The chunk leaves the registry with
  // its container, so house and b must not be read after this loop.
  for (int i = 0; i < 2000 && stream2_container_state(c) != STREAM2_NOT_LOADED; ++i) stream2_pump();
  EXPECT_EQ(chunk_find_by_name("house"), nullptr);
}

// A general object drawn in a material gets the render mesh's record after the pieces'.
TEST_F(cmd_chunk_test, a_drawn_general_object_names_the_mesh_record_after_the_pieces) {
  // Two pieces and two general objects, of which only "board" names a material. Neither object
  // gives a submesh, so the numbers in the listing are the tool's own.
  const char* text = R"(<chunk><materials><material>wood</material></materials>
    <destroyable><piece><material>wood</material></piece><piece><position>1 0 0</position><material>wood</material></piece></destroyable>
    <general_object><name>board</name><box>0.6 0.3 0.025</box><material>wood</material></general_object>
    <general_object><name>hidden</name><box>0.5 0.5 0.5</box></general_object></chunk>)";
  const std::string out = dir_.path + "sign.cchk_pc";
  ASSERT_EQ(run_command(tool_chunk_main, {"create", out, write("sign.xml", text)}).code, 0);
  const tool_result r = run_command(tool_chunk_main, {"info", out});
  ASSERT_EQ(r.code, 0) << r.output;
  // The two pieces hold mesh records 0 and 1, so the board gets 2. Its shape is 3, not 2: unlike
  // the house, this description has no static_shape element set to 0.
  EXPECT_NE(r.output.find("general object 0: board shape 3 second shape 65535 submesh 2"), std::string::npos)
      << r.output;
  // Without a material the object gets no mesh record, shown as -1, but it still has a collision
  // shape, the next after the board's.
  EXPECT_NE(r.output.find("general object 1: hidden shape 4 second shape 65535 submesh -1"), std::string::npos)
      << r.output;
}

TEST_F(cmd_chunk_test, the_preload_table_loads_its_chunks_once) {
  ASSERT_EQ(run_command(tool_chunk_main, {"create", dir_.path + "house.cchk_pc", write("house.xml", DESCRIPTION)}).code,
            0);
  // The table names the container, with .zvkchunkx, and not the .cchk_pc file that the tool wrote.
  write("preload_chunks.xtbl",
        "<root><Table><preload_chunks><Chunk><Filename>house.zvkchunkx</Filename></Chunk></preload_chunks>"
        "</Table></root>");
  ASSERT_TRUE(kit_system_init(kit_system_info{}));
  kit_started_ = true;
  shape_registry_init();
  cf_init(dir_.path.c_str());
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  ASSERT_TRUE(stream_categories_register());
  // This test calls neither chunk_registry_init nor chunk_stream_register; the start-up step
  // follows the categories directly and leaves the chunk loaded, with no pumping here.
  ASSERT_TRUE(chunk_startup_step()) << thread_scratch_text();
  EXPECT_NE(chunk_find_by_name("house"), nullptr);
  // A second preload succeeds without loading again: the registry still counts one chunk.
  EXPECT_TRUE(chunk_preload());
  EXPECT_EQ(chunk_registry_used_count(), 1);
  stream2_name_list* always = stream_lists_get(0);
  ASSERT_NE(always, nullptr);
  // List 0 holds the chunk under its file name, although the table gave the container's.
  EXPECT_NE(name_table_find(always, "house.cchk_pc"), STREAM2_NAME_NONE);
}

// A preload that fails leaves the start-up step a reason naming what failed: the chunk, its texture
// list, or the file its reader refused and why.
TEST_F(cmd_chunk_test, a_failed_preload_names_the_chunk_and_the_reason) {
  ASSERT_EQ(run_command(tool_chunk_main, {"create", dir_.path + "house.cchk_pc", write("house.xml", DESCRIPTION)}).code,
            0);
  std::ifstream in(dir_.path + "house.cchk_pc", std::ios::binary);
  // The extra parentheses round the first iterator keep this from being read as a function
  // declaration. The whole chunk is kept in memory because the rows below overwrite the file.
  const std::string house((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The texture list the tool wrote beside the chunk, cut in half.
  std::ifstream list_in(dir_.path + "house.tlist", std::ios::binary);
  const std::string list((std::istreambuf_iterator<char>(list_in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(list.empty());
  // A named string, since a row keeps only a pointer into it and needs it alive until the loop
  // ends.
  const std::string half_list = list.substr(0, list.size() / 2);
  const struct {
    const char* chunk;
    const char* tlist;  // null: none
    size_t cut;         // bytes of the chunk file kept (0: all)
    // Every one of these texts must be in the message, in any order.
    std::vector<std::string> named;
    bool half_table = false;  // the preload table cut in half
  } rows[] = {
      {"ghost", nullptr, 0, {"chunk ghost.cchk_pc", "ghost.cchk_pc: missing"}},
      {"house",
       "<tlist><rule><platform>pc<source>gone_tex.cqbm_pc</source></platform></rule></tlist>",
       0,
       {"chunk house", "texture list house.tlist", "gone_tex.cqbm_pc: missing"}},
      {"house", half_list.c_str(), 0, {"chunk house", "texture list house.tlist", "house.tlist"}},
      {"house", nullptr, 200, {"house.zvkchunkx", "house.cchk_pc refused: Chunk house.cchk_pc is not a chunk file"}},
      // A garbled chunk name, and a table that does not read, name the table.
      {"gh\xff\xffst", nullptr, 0, {"gh\xff\xffst.cchk_pc: missing", "listed in preload_chunks.xtbl"}},
      {"house", nullptr, 0, {"preload_chunks.xtbl: "}, true},
  };
  // The kit and the shape registry start once for all rows; the file system, the streaming and the
  // chunks start anew in each.
  ASSERT_TRUE(kit_system_init(kit_system_info{}));
  kit_started_ = true;
  shape_registry_init();
  for (const auto& row : rows) {
    // Each row starts from a known file: the row with a cut of 200 gets the first 200 bytes, the
    // others the whole chunk. The temporary stream closes here, before the loader reads.
    std::ofstream(dir_.path + "house.cchk_pc", std::ios::binary) << (row.cut ? house.substr(0, row.cut) : house);
    // Clears the list of the tool or of an earlier row. Otherwise the cut-off chunk's row would
    // still find the half list of the row before it.
    std::remove((dir_.path + "house.tlist").c_str());
    if (row.tlist) write("house.tlist", row.tlist);
    const std::string table = std::string("<root><Table><preload_chunks><Chunk><Filename>") + row.chunk +
                              ".zvkchunkx</Filename></Chunk></preload_chunks></Table></root>";
    write("preload_chunks.xtbl", row.half_table ? table.substr(0, table.size() / 2) : table);
    cf_init(dir_.path.c_str());
    ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
    ASSERT_TRUE(stream_categories_register());
    const stream2_ext_pair bitmaps[] = {{".cqbm_pc", ".gqbm_pc"}};
    ASSERT_TRUE(stream_type_register(
        1, "Bitmaps", 16, 16, [](const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; },
        [](const char*, stream2_container*) {}, bitmaps, 1));
    // The step must report the failure itself; the message is read next, before the shutdown
    // calls.
    EXPECT_FALSE(chunk_startup_step()) << row.chunk;
    for (const std::string& text : row.named)
      EXPECT_NE(std::string(thread_scratch_text()).find(text), std::string::npos) << text << "\n"
                                                                                  << thread_scratch_text();
    // The same order as in TearDown, so the next row can start these parts again. After the last
    // row TearDown repeats the three calls.
    chunk_registry_unload_all();
    stream2_shutdown();
    cf_shutdown();
  }
}

TEST_F(cmd_chunk_test, bad_descriptions_and_files_are_refused_with_a_reason) {
  // Each description has a single thing wrong, and its reason is a part of the message that names
  // it, such as group 3 where no group was declared.
  const struct {
    const char* text;
    const char* reason;
  } rows[] = {
      {"<zone/>", "root element must be <chunk>"},
      {"<chunk><destroyable><piece><material>x</material></piece></destroyable></chunk>",
       "material \"x\" is not among"},
      {"<chunk><materials><material>a</material></materials><destroyable><piece><material>a</material>"
       "<group>3</group></piece></destroyable></chunk>",
       "group 3 does not exist"},
      {"<chunk><destroyable><piece><position>1 2</position></piece></destroyable></chunk>", "three numbers"},
      {"<chunk><destroyable><piece><flags>wobbly</flags></piece></destroyable></chunk>", "unknown piece flag"},
      {"<chunk><destroyable><link><a>0</a><b>1</b></link></destroyable></chunk>", "link 0: pieces 0 and 1"},
      {"<chunk><materials><material>a</material></materials><general_object><box>1 1 1</box><submesh>0</submesh>"
       "<material>a</material></general_object></chunk>",
       "needs a <box> and no <submesh>"},
      {"<chunk><materials><material>a</material></materials><general_object><name>g</name><box>1 1 1</box>"
       "<material>b</material></general_object></chunk>",
       "drawn in material \"b\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    tool_result r = run_command(tool_chunk_main, {"create", dir_.path + "x.cchk_pc", write("bad.xml", row.text)});
    // A description that is refused gives 1; the wrong output extension below gives 2, like a
    // wrong command.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find(row.reason), std::string::npos) << r.output;
  }
  // An empty chunk is a good description, as the stitch run below shows, so the 2 is for the
  // output's name.
  EXPECT_EQ(run_command(tool_chunk_main, {"create", dir_.path + "x.zvkzone_pc", write("ok.xml", "<chunk/>")}).code, 2);
  // Lies beside junk.cchk_pc as its second file, so the refusal is about the content of the first
  // and not about a missing partner.
  write("junk.gchk_pc", "gpu");
  tool_result r = run_command(tool_chunk_main, {"info", write("junk.cchk_pc", "not a chunk at all")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("not a chunk file"), std::string::npos) << r.output;
  ASSERT_EQ(
      run_command(tool_chunk_main, {"create", dir_.path + "s.cstch_pc", write("ok.xml", "<chunk/>"), "--stitch"}).code,
      0);
  // info reads the stitch form as well, with no option to tell it which form it is given.
  EXPECT_EQ(run_command(tool_chunk_main, {"info", dir_.path + "s.cstch_pc"}).code, 0);
}

}  // namespace
