/*
 * Checks package sets in both run modes. A loose run gathers separate files and their dependency
 * lists into a new container; a packaged run reads a manifest and queues containers built
 * beforehand. Both follow one order of calls: open a set, begin a container, name its files, end
 * the container, close the set; calls out of that order are refused. Manifests are built in
 * memory, written to the scratch folder and loaded back, whole or damaged. Loads are judged
 * through the fixture's shared log of callbacks, and the loading tests end by checking that no
 * container reference is left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/stream2_package.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

namespace {

// Adds a second stream type, number 1 for ".cqbm_pc" names, so that dependency lists can bring in
// files of another type than the chunk they belong to. Both types use the fixture's callbacks and
// therefore share one load log.
struct stream2_packages : stream2_fixture {
  void SetUp() override {
    // The base comes first because it shuts the streamer down and starts it again; type 1 has to
    // be registered with the restarted one.
    stream2_fixture::SetUp();
    const stream2_ext_pair pairs[] = {{".cqbm_pc", ".gqbm_pc"}};
    ASSERT_TRUE(stream_type_register(1, "Textures", 16, 16, load_chunk, unload_chunk, pairs, 1));
  }
  void TearDown() override {
    // The set is closed while the streamer is still up. The packaged-run switch is global, so a
    // packaged test has to hand it back as false or the next test would not start as a loose run.
    package_set_close();
    package_set_set_packaged_run(false);
    stream2_fixture::TearDown();
  }

  // The bytes follow from the full name, extension included, so load_chunk can work them out again
  // from the name it is given.
  void put_asset(const std::string& name, size_t size) const { put(name, part_bytes(name, size)); }

  // "houses": two containers; "barn.cchk_pc" asks its caller to wait.
  static package_manifest houses() {
    // A file goes to the container added last, so the order matters: roof and door become files 0
    // and 1 under house_a, and barn becomes file 2 under house_b.
    package_manifest m;
    EXPECT_TRUE(package_manifest_add_container(&m, "house_a", 15, 0));
    EXPECT_TRUE(package_manifest_add_file(&m, "roof.cchk_pc", CHUNK_TYPE, 0));
    EXPECT_TRUE(package_manifest_add_file(&m, "door.cchk_pc", CHUNK_TYPE, 0));
    EXPECT_TRUE(package_manifest_add_container(&m, "house_b", 16, 0x8));
    EXPECT_TRUE(package_manifest_add_file(&m, "barn.cchk_pc", CHUNK_TYPE, PACKAGE_FILE_WAIT));
    return m;
  }

  static std::vector<uint8_t> manifest_bytes(const package_manifest& m) {
    memory_sink sink;
    EXPECT_TRUE(package_manifest_write(sink, m)) << thread_scratch_text();
    return sink.bytes();
  }
};

}  // namespace

TEST_F(stream2_packages, manifests_round_trip_and_damaged_ones_are_refused_by_name) {
  const std::vector<uint8_t> good = manifest_bytes(houses());
  put("good.asm_pc", good);
  package_manifest m;
  ASSERT_TRUE(package_manifest_load("good.asm_pc", &m)) << thread_scratch_text();
  ASSERT_EQ(m.containers.size(), 2u);
  ASSERT_EQ(m.files.size(), 3u);
  EXPECT_STREQ(m.containers[1].name, "house_b");
  EXPECT_EQ(m.containers[1].category, 16);
  EXPECT_EQ(m.containers[1].flags, 0x8);
  EXPECT_EQ(m.containers[1].first_file, 2u);
  // The lookup ignores case, and `container` is an index into m.containers, so 1 means house_b.
  EXPECT_EQ(package_manifest_find_file(m, "BARN.cchk_pc")->container, 1);
  EXPECT_EQ(package_manifest_find_file(m, "BARN.cchk_pc")->flags, PACKAGE_FILE_WAIT);
  EXPECT_EQ(package_manifest_find_container(m, "house_c"), nullptr);

  // Every cut of the file is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    put("cut.asm_pc", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)));
    EXPECT_FALSE(package_manifest_load("cut.asm_pc", &m)) << size;
    EXPECT_NE(strstr(thread_scratch_text(), "cut.asm_pc"), nullptr) << thread_scratch_text();
    // Before the first cut, m still holds two containers from the good load, so a refused load has
    // to empty it as well as return false.
    EXPECT_TRUE(m.containers.empty());
  }
  // Works on a fresh copy, so each patched case has exactly one wrong byte.
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  struct damage {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Offsets into the good file: the name length 7 is at 12, "house_a" at 13 to 19 and its category
  // at 20. The counts are little-endian, containers at 6 and files at 8, so 0xff at 10 turns a
  // file count of 3 into 0xff0003. File counts of 200, 2 and 4 against three real files reach
  // three different checks.
  const damage cases[] = {
      {patched(0, 'X'), "not a package manifest"},
      {patched(4, 2), "version"},
      {patched(6, 0), "count out of range"},
      {patched(10, 0xff), "count out of range"},  // file count 0xff0003
      {patched(8, 200), "larger than the file"},
      {patched(8, 2), "more files than counted"},
      {patched(8, 4), "fewer files than counted"},
      {patched(13, '/'), "container name"},  // "/ouse_a" would leave the data folder
      {patched(12, 0), "container name"},
      {patched(12, 64), "container name"},
      {patched(20, 0), "category"},
      {patched(38, 0), "stream type"},
      {trailing, "bytes after"},
  };
  for (const damage& d : cases) {
    put("bad.asm_pc", d.bytes);
    EXPECT_FALSE(package_manifest_load("bad.asm_pc", &m)) << d.reason;
    EXPECT_NE(strstr(thread_scratch_text(), "bad.asm_pc"), nullptr) << thread_scratch_text();
    // The reason is compared too, so a case cannot pass because some other check refused the file
    // first.
    EXPECT_NE(strstr(thread_scratch_text(), d.reason), nullptr) << thread_scratch_text();
  }
  // Stretched to 4 GB (a hole): refused before it is read.
  put("huge.asm_pc", good);
  // off_t widens the 4 before the shift, since 4 << 30 does not fit a 32-bit int.
  ASSERT_EQ(truncate((dir.path + "huge.asm_pc").c_str(), off_t{4} << 30), 0);
  EXPECT_FALSE(package_manifest_load("huge.asm_pc", &m));
  EXPECT_NE(strstr(thread_scratch_text(), "huge.asm_pc: larger than the most containers"), nullptr)
      << thread_scratch_text();

  package_manifest bad;
  EXPECT_FALSE(package_manifest_add_file(&bad, "a.cchk_pc", CHUNK_TYPE, 0));  // no container yet
  EXPECT_FALSE(package_manifest_add_container(&bad, "../up", 15, 0));
  EXPECT_FALSE(package_manifest_add_container(&bad, "a", 255, 0));
  memory_sink sink;
  // The refused adds above left nothing behind, so `bad` is still empty.
  EXPECT_FALSE(package_manifest_write(sink, bad));  // no containers
}

TEST_F(stream2_packages, loose_run_gathers_listed_files_and_their_lists) {
  put_asset("rock.cchk_pc", 500);
  put_asset("rock.gchk_pc", 64);
  put_asset("moss.cqbm_pc", 70);
  put_asset("bark.cqbm_pc", 30);
  put_asset("sand.cqbm_pc", 20);
  put_asset("lamp.cchk_pc", 40);
  // Only the pc block counts, so sand.cqbm_pc is not taken from here. moss.gpeg_pc has no file on
  // disk and is passed over without failing the list.
  put("rock.tlist",
      "<rule><platform>xbox<source>sand.cqbm_pc</source></platform>"
      "<platform>pc<source>moss.cqbm_pc</source><source>moss.gpeg_pc</source><source>bark.cqbm_pc</source>"
      "</platform></rule>");
  // The comment and the blank line are skipped, which leaves sand.cqbm_pc as lamp's one
  // dependency.
  put("lamp.slw3", "# lit\nsand.cqbm_pc\n\n");

  EXPECT_FALSE(package_set_load_container("early", 15));  // no set open
  ASSERT_TRUE(package_set_open(PACKAGE_SET_WAIT, nullptr, "chunk_containers", nullptr)) << thread_scratch_text();
  // One set at a time: this open is refused and chunk_containers stays the open set, as the skip
  // calls below rely on.
  EXPECT_FALSE(package_set_open(0, nullptr, "foliage_containers", nullptr));
  EXPECT_EQ(package_set_manifest(), nullptr);
  EXPECT_FALSE(package_set_load_list("rock.cchk_pc", CHUNK_TYPE, false));  // no container begun
  EXPECT_EQ(package_set_container_end(false, false), nullptr);

  stream2_container* gathered[2] = {};
  ASSERT_TRUE(container_collect_begin(gathered, 2));
  ASSERT_TRUE(package_set_load_container("block_1", 15));
  // Starts as true, so the expected false proves that the call wrote it.
  bool wait = true;
  ASSERT_TRUE(package_set_load_list("rock.cchk_pc", CHUNK_TYPE, true, &wait)) << thread_scratch_text();
  EXPECT_FALSE(wait);
  ASSERT_TRUE(package_set_load_list("lamp.cchk_pc", CHUNK_TYPE, true)) << thread_scratch_text();
  // A missing file is refused on its own; the container under way keeps what it has and is still
  // completed below.
  EXPECT_FALSE(package_set_load_list("gone.cchk_pc", CHUNK_TYPE, false));
  EXPECT_NE(strstr(thread_scratch_text(), "gone.cchk_pc"), nullptr);
  // bark came in through rock's list. The skip takes it out whatever the case of the name, a
  // second skip finds nothing left, and a set name other than the open one matches nothing.
  EXPECT_TRUE(package_set_skip_file("chunk_containers", "BARK.cqbm_pc"));
  EXPECT_FALSE(package_set_skip_file("chunk_containers", "bark.cqbm_pc"));
  EXPECT_FALSE(package_set_skip_file("items_containers", "moss.cqbm_pc"));
  stream2_container* c = package_set_container_end(false, true);
  ASSERT_NE(c, nullptr) << thread_scratch_text();
  EXPECT_EQ(container_collect_end(), 1);
  EXPECT_EQ(gathered[0], c);

  // Waiting mode: loaded on return, one reference for the caller.
  EXPECT_EQ(stream2_container_state(c), STREAM2_LOADED);
  EXPECT_EQ(c->ref_count, 1);
  EXPECT_EQ(c->category_number, 15);
  // Each file is followed by its dependencies, so sand comes last, from lamp's list, and the
  // skipped bark is absent.
  EXPECT_EQ(g_log.loaded, (std::vector<std::string>{"rock.cchk_pc", "moss.cqbm_pc", "lamp.cchk_pc", "sand.cqbm_pc"}));
  EXPECT_EQ(g_log.bad_bytes, 0);
  // All of it is rock.gchk_pc; the other files were written without a GPU side.
  EXPECT_EQ(c->gpu_bytes, 64u);

  // Asking again finds the container and takes another reference; `no_wait` only queues.
  ASSERT_TRUE(package_set_load_container("block_1", 15));
  // Only rock is named this time, yet the same container comes back: block_1 is matched by its
  // name, not by its contents.
  ASSERT_TRUE(package_set_load_list("rock.cchk_pc", CHUNK_TYPE, false));
  EXPECT_EQ(package_set_container_end(true, false), c);
  EXPECT_EQ(c->ref_count, 2);
  ASSERT_TRUE(package_set_load_container("block_2", 15));
  ASSERT_TRUE(package_set_load_list("lamp.cchk_pc", CHUNK_TYPE, false));
  stream2_container* d = package_set_container_end(true, false);
  ASSERT_NE(d, nullptr);
  // The set was opened with PACKAGE_SET_WAIT, but `no_wait` wins, so the load is still under way
  // on return.
  EXPECT_EQ(stream2_container_state(d), STREAM2_LOADING);

  // Closing keeps what was loaded.
  package_set_close();
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(d) == STREAM2_LOADED; }));
  EXPECT_EQ(stream2_container_state(c), STREAM2_LOADED);
  // One release for each container_end call that returned c.
  stream2_container_release(c);
  stream2_container_release(c);
  stream2_container_unload_now(d);
  // Pumped before the counts are compared, so that an unload left to the pump is done by then.
  stream2_pump();
  EXPECT_EQ(stream2_references_held(), 0);
  EXPECT_EQ(g_log.unloads, g_log.loads);
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
}

TEST_F(stream2_packages, a_damaged_or_unsafe_dependency_list_refuses_the_file) {
  put_asset("ok.cqbm_pc", 10);
  // The search starts before the trailing slash: "/tmp/ab/" gives "ab/". Put after "../", it leads
  // out of the data folder and back in, so the file exists and only the form of the name can be
  // the reason for refusal.
  const std::string folder_name = dir.path.substr(dir.path.rfind('/', dir.path.size() - 2) + 1);
  struct bad_list {
    const char* stem;
    const char* list;  // the list file's extension
    std::string text;
    const char* reason;  // with the list or the name, in the refusal
  };
  const bad_list cases[] = {
      {"wall", ".slw3", "ok.cqbm_pc\nnot_an_asset.txt\n", "not_an_asset.txt"},
      {"gate", ".tlist", "<rule><platform>pc<source>x.cqbm_pc</platform>", "gate.tlist"},
      // Names that reach files outside the data folder, which exist.
      {"abs", ".slw3", dir.path + "ok.cqbm_pc\n", "abs.slw3: line 1: \"/"},
      {"up", ".slw3", "# outside\n../" + folder_name + "ok.cqbm_pc\n", "up.slw3: line 2: \"../"},
      {"tex", ".tlist", "<rule><platform>pc<source>" + dir.path + "ok.cqbm_pc</source></platform></rule>",
       "not a safe data name"},
      // A comment longer than the line buffer: its tail, past 255 characters, is no name.
      {"long", ".slw3", "# " + std::string(253, '-') + "ok.cqbm_pc\n", "long.slw3: line 1: longer than"},
  };
  ASSERT_TRUE(package_set_open(0, nullptr, "chunk_containers", nullptr));
  // All cases share this container, so a refusal must leave it open; otherwise the next case would
  // fail for a different reason.
  ASSERT_TRUE(package_set_load_container("walls", 15));
  for (const bad_list& c : cases) {
    SCOPED_TRACE(c.stem);
    // The chunk itself exists, so the refusal can only come from its list.
    put_asset(std::string(c.stem) + ".cchk_pc", 10);
    put(std::string(c.stem) + c.list, c.text);
    EXPECT_FALSE(package_set_load_list((std::string(c.stem) + ".cchk_pc").c_str(), CHUNK_TYPE, true));
    EXPECT_NE(strstr(thread_scratch_text(), c.reason), nullptr) << thread_scratch_text();
  }
  // No lists are asked for here: the file's own name goes through the same check.
  EXPECT_FALSE(package_set_load_list("../escape.cchk_pc", CHUNK_TYPE, false));
  EXPECT_NE(strstr(thread_scratch_text(), "not a safe data name"), nullptr) << thread_scratch_text();
}

TEST_F(stream2_packages, packaged_run_reads_the_manifest_and_queues_prebuilt_containers) {
  put("houses.asm_pc", manifest_bytes(houses()));
  put("house_a.str2_pc", container_bytes("house_a", {{"roof.cchk_pc", 300, 100}, {"door.cchk_pc", 50, 0}}));
  put("house_b.str2_pc", container_bytes("house_b", {{"barn.cchk_pc", 80, 16}}));
  // Four bytes only, so the file ends before the version.
  put("broken.asm_pc", std::string("ASM1"));
  // Set before the opens below, because the mode decides whether open looks for "<name>.asm_pc".
  package_set_set_packaged_run(true);

  EXPECT_FALSE(package_set_open(0, nullptr, "missing", nullptr));
  EXPECT_NE(strstr(thread_scratch_text(), "missing.asm_pc"), nullptr) << thread_scratch_text();
  EXPECT_FALSE(package_set_open(0, nullptr, "broken", nullptr));
  EXPECT_NE(strstr(thread_scratch_text(), "broken.asm_pc"), nullptr) << thread_scratch_text();

  ASSERT_TRUE(package_set_open(0, nullptr, "houses", nullptr)) << thread_scratch_text();
  EXPECT_EQ(stream2_name_table_add_set(package_set_manifest()), 2);
  uint32_t slot = stream2_name_table_find("HOUSE_B");
  ASSERT_NE(slot, STREAM2_NAME_NONE);
  // The name table knows every container of the manifest before it is loaded; the slot stays null
  // until house_b is queued.
  EXPECT_EQ(stream2_name_table_container(slot), nullptr);
  ASSERT_NE(package_set_find_file("Door.cchk_pc"), nullptr);
  EXPECT_EQ(package_set_find_file("window.cchk_pc"), nullptr);

  EXPECT_FALSE(package_set_load_container("house_c", 15));
  // The manifest says 15 for house_a, but the category passed here wins, as the check for 30
  // shows.
  ASSERT_TRUE(package_set_load_container("house_a", 30));
  bool wait = true;
  ASSERT_TRUE(package_set_load_list("roof.cchk_pc", CHUNK_TYPE, true, &wait));
  EXPECT_FALSE(wait);
  // Being in the manifest is not enough: the file has to belong to the container that was begun.
  EXPECT_FALSE(package_set_load_list("barn.cchk_pc", CHUNK_TYPE, false));  // house_b's file
  stream2_container* a = package_set_container_end(false, false);
  ASSERT_NE(a, nullptr) << thread_scratch_text();
  EXPECT_EQ(a->category_number, 30);

  ASSERT_TRUE(package_set_load_container("house_b", 16));
  // barn carries PACKAGE_FILE_WAIT in the manifest, which is handed back through `wait`; roof has
  // no flags and gave false.
  ASSERT_TRUE(package_set_load_list("barn.cchk_pc", CHUNK_TYPE, false, &wait));
  EXPECT_TRUE(wait);
  stream2_container* b = package_set_container_end(false, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(stream2_name_table_container(slot), b);
  // Both loads may still be under way; closing the set does not cancel them.
  package_set_close();

  ASSERT_TRUE(pump_until(
      [&] { return stream2_container_state(a) == STREAM2_LOADED && stream2_container_state(b) == STREAM2_LOADED; }));
  // roof, door and barn. door was never asked for, but a prebuilt container is loaded whole.
  EXPECT_EQ(g_log.loads, 3);
  EXPECT_EQ(g_log.bad_bytes, 0);
  stream2_container_unload_now(a);
  stream2_container_unload_now(b);
  EXPECT_EQ(stream2_references_held(), 0);
  EXPECT_EQ(g_log.unloads, 3);
}

TEST_F(stream2_packages, list_mode_queues_every_container_of_a_manifest) {
  put("houses.asm_pc", manifest_bytes(houses()));
  put("house_a.str2_pc", container_bytes("house_a", {{"roof.cchk_pc", 30, 10}}));
  put("house_b.str2_pc", container_bytes("house_b", {{"barn.cchk_pc", 80, 16}}));
  stream2_slot_allocator slots;
  // Both containers must fit this one class; the check for two used slots further down shows that
  // each takes one.
  const stream2_slot_class classes[] = {{256, 256, 2}};
  ASSERT_TRUE(slots.init(16, 16, nullptr, classes, 1, "list slots"));

  cfile* file = cf_open("houses.asm_pc", "rb");
  ASSERT_NE(file, nullptr);
  // Returns how many containers were queued, or -1 when the manifest is refused. No package set is
  // open here, and the categories come from the manifest.
  EXPECT_EQ(stream2_read_container_list(file, &slots, "houses.asm_pc"), 2) << thread_scratch_text();
  // The list can be closed before the containers have loaded, since they are read from their own
  // files.
  cf_close(file);
  stream2_container* a = stream2_container_find("house_a");
  stream2_container* b = stream2_container_find("house_b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->category_number, 16);
  ASSERT_TRUE(pump_until(
      [&] { return stream2_container_state(a) == STREAM2_LOADED && stream2_container_state(b) == STREAM2_LOADED; }));
  EXPECT_EQ(slots.slots_used(), 2);

  const std::vector<uint8_t> whole = manifest_bytes(houses());
  // 20 bytes end right after "house_a" (12 + 1 + 7), just before its category.
  put("cut.asm_pc", std::vector<uint8_t>(whole.begin(), whole.begin() + 20));
  file = cf_open("cut.asm_pc", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(stream2_read_container_list(file, &slots, "cut.asm_pc"), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "cut.asm_pc"), nullptr) << thread_scratch_text();
  cf_close(file);

  // The containers live in `slots`, a local, so they have to be unloaded before it goes out of
  // scope.
  stream2_container_unload_now(a);
  stream2_container_unload_now(b);
  EXPECT_TRUE(slots.idle());
  EXPECT_EQ(stream2_references_held(), 0);
}
