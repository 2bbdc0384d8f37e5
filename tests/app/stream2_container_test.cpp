/*
 * Drives streamed containers through their life: added by name, loaded when referenced, unloaded
 * when released, or failed with a reason. A reference queues the reads, device threads carry them
 * out, and stream2_pump on the owning thread hands over finished loads and completes unloads, so a
 * state changes when the test pumps or waits. g_log records the load and unload callbacks and
 * counts wrong bytes. Many tests end by checking that the system allocator is idle and the request
 * count is full again, which shows that the path taken, including a refused one, gave back what it
 * took.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/random.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

using stream2_containers = stream2_fixture;

TEST_F(stream2_containers, load_and_unload_through_the_device_threads) {
  // Covers a prim with both parts, one with a CPU part alone and one with a GPU part alone: 3
  // prims but 4 parts to read.
  stream2_container* c =
      make("block_a", {{"rock.cchk_pc", 3000, 777}, {"tree.cchk_pc", 41, 0}, {"wall.cchk_pc", 0, 5}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(stream2_container_find("BLOCK_A"), c);
  EXPECT_EQ(stream2_container_find("block_b"), nullptr);
  EXPECT_EQ(stream2_container_state(c), STREAM2_NOT_LOADED);

  uint32_t cpu = 0, cpu_align = 0, gpu = 0, gpu_align = 0;
  ASSERT_TRUE(stream2_container_memory_needs(c, &cpu, &cpu_align, &gpu, &gpu_align));
  EXPECT_EQ(cpu, 3008u + 41u);  // the second prim's CPU part starts 16-aligned
  // 777 rounds up to 784 so that the next part starts aligned; the last part gets no padding, so 5
  // stays 5.
  EXPECT_EQ(gpu, 784u + 5u);
  EXPECT_EQ(cpu_align, 16u);

  ASSERT_TRUE(stream2_container_add_ref(c));
  EXPECT_TRUE(stream2_busy());
  EXPECT_EQ(stream2_container_state(c), STREAM2_LOADING);
  ASSERT_TRUE(stream2_container_wait(c)) << thread_scratch_text();  // a second reference
  EXPECT_EQ(c->ref_count, 2);
  EXPECT_FALSE(stream2_busy());
  EXPECT_EQ(g_log.loads, 3);
  EXPECT_EQ(g_log.bad_bytes, 0);
  uint64_t done = 0, total = 0;
  stream2_container_progress(c, &done, &total);
  // Progress counts the bytes of the parts, 3823, not the 3838 that the blocks take with
  // alignment.
  EXPECT_EQ(done, 3000u + 777 + 41 + 5);
  EXPECT_EQ(total, done);
  int prims = 0;
  for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p)) {
    EXPECT_TRUE(p->loaded) << p->name;
    ++prims;
  }
  EXPECT_EQ(prims, 3);

  // Two references are held, add_ref's and the wait's, so the first release changes nothing. The
  // second marks the container as unloading, and the next pump completes the unload.
  stream2_container_release(c);
  EXPECT_EQ(stream2_container_state(c), STREAM2_LOADED);
  stream2_container_release(c);
  EXPECT_EQ(stream2_container_state(c), STREAM2_UNLOADING);
  stream2_pump();
  EXPECT_EQ(stream2_container_state(c), STREAM2_NOT_LOADED);
  EXPECT_EQ(g_log.unloads, 3);
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);

  // A reference taken while unloading keeps it; loading again reads it again.
  ASSERT_TRUE(stream2_container_wait(c));
  stream2_container_release(c);
  ASSERT_TRUE(stream2_container_add_ref(c));
  stream2_pump();
  EXPECT_EQ(stream2_container_state(c), STREAM2_LOADED);
  EXPECT_EQ(g_log.unloads, 3);
  stream2_container_unload_now(c);
  EXPECT_EQ(stream2_container_state(c), STREAM2_NOT_LOADED);
  // Two full reads of 3 prims make 6; the add_ref that kept the container did not read again.
  EXPECT_EQ(g_log.loads, 6);
  EXPECT_EQ(g_log.unloads, 6);
}

TEST_F(stream2_containers, damaged_files_fail_with_a_reason_and_stay_failed) {
  const std::vector<uint8_t> good = container_bytes("good", {{"a.cchk_pc", 100, 50}, {"b.cchk_pc", 60, 0}});
  // Overwrites one 32-bit word of the good file. The header takes 24 bytes and a directory entry
  // 24, so 24 is the entry of a and 48 that of b; within an entry the name is at 0, the CPU offset
  // and size at 8 and 12, and the GPU offset at 16.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  struct damage {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The word at 4 holds two halves: 0x00020001 is count 2 with version 1, and 0xffff0002 is
  // version 2 with a count of 65535.
  const damage cases[] = {
      {"short_header", std::vector<uint8_t>(good.begin(), good.begin() + 10), "header"},
      {"wrong_magic", patched(0, 0x12345678), "magic"},
      {"old_version", patched(4, 0x00020001), "version"},  // parts 16-aligned
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 20), "truncated"},
      {"name_outside", patched(24, 9999), "names table"},
      {"huge_count", patched(4, 0xffff0002), "count"},
      // Parts lie in directory order, 4096-aligned, each after the last one's end, inside the file:
      // a at 4096 (100 bytes) and 8192 (50), b at 12288 (60); the file ends at 16384.
      {"part_past_end", patched(24 + 12, 100000), "past the end"},
      {"offset_past_end", patched(48 + 8, 16384), "past the end"},
      {"over_directory", patched(24 + 8, 0), "overlaps the directory"},
      {"over_earlier", patched(48 + 8, 8192), "overlaps"},
      {"misaligned", patched(24 + 8, 4096 + 16), "misaligned"},
      {"empty_with_offset", patched(48 + 16, 12288), "empty prim part"},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.name);
    put(std::string(d.name) + ".str2_pc", d.bytes);
    stream2_container* c = stream2_container_add(d.name, 15, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(stream2_container_wait(c));
    EXPECT_EQ(stream2_container_state(c), STREAM2_FAILED);
    EXPECT_NE(strstr(stream2_container_error(c), d.name), nullptr) << stream2_container_error(c);
    EXPECT_NE(strstr(stream2_container_error(c), d.reason), nullptr) << stream2_container_error(c);
    // Failure is final for this container: a later reference is refused and not counted, so nobody
    // comes to hold a container without data.
    EXPECT_FALSE(stream2_container_add_ref(c));
    EXPECT_EQ(c->ref_count, 0);
  }
  // Adding does not report a missing file; it shows when the wait tries to load it.
  stream2_container* missing = stream2_container_add("missing", 15, nullptr);
  EXPECT_FALSE(stream2_container_wait(missing));
  EXPECT_EQ(stream2_container_state(missing), STREAM2_FAILED);
  EXPECT_EQ(g_log.loads, 0);
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
}

TEST_F(stream2_containers, a_file_cut_after_its_directory_was_read_fails_the_read) {
  stream2_container* c = make("shrinks", {{"a.cchk_pc", 5000, 0}});
  uint32_t cpu, ca, gpu, ga;
  ASSERT_TRUE(stream2_container_memory_needs(c, &cpu, &ca, &gpu, &ga));  // reads the directory
  std::vector<uint8_t> bytes = container_bytes("shrinks", {{"a.cchk_pc", 5000, 0}});
  // The part lies at 4096 and runs to 9096. The file shrinks from 12288 to 8192 bytes, so the
  // directory already read still promises 904 bytes that are gone.
  bytes.resize(bytes.size() - 4096);  // into the part
  put("shrinks.str2_pc", bytes);
  EXPECT_FALSE(stream2_container_wait(c));
  EXPECT_NE(strstr(stream2_container_error(c), "shrinks"), nullptr) << stream2_container_error(c);
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
}

// 1024 prims whose CPU parts all name the same 4 MB would need 4 GB of blocks (0 once summed in 32 bits).
TEST_F(stream2_containers, parts_sharing_bytes_are_refused_before_memory_is_taken) {
  std::vector<prim_sizes> prims;
  // Written with empty parts first, which gives a valid header, directory and names table that are
  // then patched by hand.
  for (int i = 0; i < STREAM2_FILE_MAX_PRIMS; ++i) prims.push_back({"p" + std::to_string(i) + ".cchk_pc", 0, 0});
  std::vector<uint8_t> bytes = container_bytes("shared", prims);
  auto put_u32 = [&](size_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); };
  uint32_t data_offset = 0;
  // The word at 12 is where part data starts; using it keeps the patched parts clear of the
  // directory and aligned.
  memcpy(&data_offset, &bytes[12], 4);
  const uint32_t part = 4 << 20;
  for (size_t i = 0; i < prims.size(); ++i) {
    put_u32(24 + i * 24 + 8, data_offset);
    put_u32(24 + i * 24 + 12, part);
  }
  bytes.resize(data_offset + part);
  // The file size in the header has to match the grown file, so that the overlap is what gets
  // refused.
  put_u32(16, static_cast<uint32_t>(bytes.size()));
  put("shared.str2_pc", bytes);
  stream2_container* c = stream2_container_add("shared", 15, nullptr);
  EXPECT_FALSE(stream2_container_wait(c));
  EXPECT_NE(strstr(stream2_container_error(c), "shared.str2_pc: prim part overlaps"), nullptr)
      << stream2_container_error(c);
  EXPECT_EQ(stream2_prims_used(), 0);
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
}

// Loose sets sum real file sizes: blocks past 4 GB, or past what the allocator can ever give, are
// refused before anything is allocated or read. The files are sparse: they take no disk space.
TEST_F(stream2_containers, sets_too_large_for_their_blocks_are_refused_before_memory_is_taken) {
  auto sparse = [&](const std::string& name, uint64_t size) {
    put(name, "");
    std::filesystem::resize_file(dir.path + name, size);
  };
  // 64 bits wide, since 3 GB does not fit an int and 5 GB does not fit 32 bits.
  const uint64_t gb = uint64_t{1} << 30;
  sparse("big_a.cchk_pc", 3 * gb);
  sparse("big_b.cchk_pc", 3 * gb);
  struct oversized {
    const char* set;
    std::vector<const char*> files;
    const char* reason;
  };
  // Two files of 3 GB break a 32-bit sum; one alone still fits 32 bits and so reaches the
  // allocator's own limit.
  const oversized cases[] = {
      {"past_4gb", {"big_a.cchk_pc", "big_b.cchk_pc"}, "more than a container can hold"},  // 2 GB in 32 bits
      {"past_allocator", {"big_a.cchk_pc"}, "more than its allocator ever holds"},
  };
  for (const oversized& o : cases) {
    SCOPED_TRACE(o.set);
    ASSERT_TRUE(stream2_set_begin(o.set, nullptr, 15, 0));
    for (const char* file : o.files) ASSERT_TRUE(stream2_set_add(file, CHUNK_TYPE, 0)) << thread_scratch_text();
    stream2_container* c = stream2_set_end();
    EXPECT_FALSE(stream2_container_wait(c));
    EXPECT_NE(strstr(stream2_container_error(c), o.reason), nullptr) << stream2_container_error(c);
    EXPECT_TRUE(stream2_system_allocator_get()->idle());
    EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
  }
  // A GPU side that no block can take refuses the file when it is added.
  put("small.cchk_pc", part_bytes("small.cchk_pc", 16));
  sparse("small.gchk_pc", 5 * gb);
  ASSERT_TRUE(stream2_set_begin("gpu_too_large", nullptr, 15, 0));
  // Naming the CPU file brings in the GPU file of the same name. 5 GB cut to 32 bits would look
  // like 1 GB, so the size has to be checked before it is narrowed.
  EXPECT_FALSE(stream2_set_add("small.cchk_pc", CHUNK_TYPE, 0));
  EXPECT_NE(strstr(thread_scratch_text(), "small.gchk_pc: too large"), nullptr) << thread_scratch_text();
  // The refused file leaves the set open, so it still has to be ended.
  stream2_set_end();
}

TEST_F(stream2_containers, release_while_loading_cancels_the_reads) {
  stream2_container* c = make("cancelled", {{"a.cchk_pc", 4000, 4000}});
  // With the devices held no read can finish, so the release is sure to meet a load in progress.
  stream2_devices_hold(true);
  ASSERT_TRUE(stream2_container_add_ref(c));
  stream2_pump();
  // One request is for the CPU part, one for the GPU part.
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT - 2);
  stream2_container_release(c);
  // No pump is needed here: the queued reads are dropped and the memory is back as soon as the
  // release returns.
  EXPECT_EQ(stream2_container_state(c), STREAM2_NOT_LOADED);
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
  stream2_devices_hold(false);
  EXPECT_EQ(g_log.loads, 0);
}

TEST_F(stream2_containers, raised_priority_reads_first) {
  stream2_container* low = make("low", {{"l.cchk_pc", 3000, 3000}});
  stream2_container* high = make("high", {{"h.cchk_pc", 3000, 3000}});
  // Held until both loads are queued and the priority is changed; otherwise a reader could take
  // the parts of low first.
  stream2_devices_hold(true);
  ASSERT_TRUE(stream2_container_add_ref(low));
  ASSERT_TRUE(stream2_container_add_ref(high));
  stream2_pump();
  stream2_container_raise_priority(high, 254);
  stream2_container_raise_priority(high, 128);  // never lowered
  EXPECT_EQ(high->priority, 254);
  stream2_devices_hold(false);
  // The requests stay until the pump releases them: read the order the readers took them first.
  while (stream2_requests_in_flight() > 0) stream2_devices_wait_any(50);
  const stream2_prim* l = stream2_container_first_prim(low);
  const stream2_prim* h = stream2_container_first_prim(high);
  // Both requests of high are compared with the CPU request of low: raising the priority has to
  // move the GPU read as well.
  EXPECT_LT(stream2_request_start_order(h->cpu_request), stream2_request_start_order(l->cpu_request));
  EXPECT_LT(stream2_request_start_order(h->gpu_request), stream2_request_start_order(l->cpu_request));
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(low) == STREAM2_LOADED; }));
}

TEST_F(stream2_containers, a_full_slot_pool_refuses_and_the_load_waits_for_a_slot) {
  stream2_slot_allocator slots;
  const stream2_slot_class classes[] = {{4096, 1024, 2}};
  ASSERT_TRUE(slots.init(16, 16, nullptr, classes, 1, "test slots"));
  stream2_container* c[3];
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i);
    c[i] = make("slot_" + n, {{"p" + n + ".cchk_pc", 4000, 1000}}, &slots);
  }
  for (stream2_container* each : c) ASSERT_TRUE(stream2_container_add_ref(each));
  // Two readers may finish the first two in either order.
  ASSERT_TRUE(pump_until([&] {
    return stream2_container_state(c[0]) == STREAM2_LOADED && stream2_container_state(c[1]) == STREAM2_LOADED;
  }));
  // Having no slot is not an error: the third container stays in loading and is tried again by
  // later pumps.
  EXPECT_EQ(stream2_container_state(c[2]), STREAM2_LOADING);
  EXPECT_EQ(slots.slots_used(), 2);
  void* cpu = nullptr;
  void* gpu = nullptr;
  EXPECT_FALSE(slots.allocate_pair(16, 16, &cpu, 16, 16, &gpu, "extra"));
  EXPECT_NE(strstr(thread_scratch_text(), "no free slot"), nullptr) << thread_scratch_text();
  EXPECT_FALSE(stream2_container_wait(c[2]));  // nothing can make room while both stay referenced
  // The failed wait gave back the reference it took; the one from add_ref stays, so the load is
  // still wanted.
  EXPECT_EQ(c[2]->ref_count, 1);

  stream2_container_release(c[0]);
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(c[2]) == STREAM2_LOADED; }));
  EXPECT_EQ(g_log.bad_bytes, 0);

  // 5000 bytes exceed the 4096 of the one slot class, so no release could help, and the load fails
  // with a reason instead of waiting.
  stream2_container* big = make("too_big", {{"big.cchk_pc", 5000, 0}}, &slots);
  EXPECT_FALSE(stream2_container_wait(big));
  EXPECT_NE(strstr(stream2_container_error(big), "allocator"), nullptr) << stream2_container_error(big);

  stream2_container_release(c[1]);
  stream2_container_release(c[2]);
  // The unloads finish here, while slots still exists; it is a local, and the blocks have to go
  // back to it.
  stream2_pump();
  EXPECT_TRUE(slots.idle());
}

TEST_F(stream2_containers, sets_from_loose_files_and_at_most_two_open) {
  put("door.cchk_pc", part_bytes("door.cchk_pc", 300));
  put("door.gchk_pc", part_bytes("door.gchk_pc", 200));
  put("rail.cchk_pc", part_bytes("rail.cchk_pc", 90));
  stream2_container* gathered[4] = {};
  ASSERT_TRUE(container_collect_begin(gathered, 4));
  ASSERT_TRUE(stream2_set_begin("outer", nullptr, 15, 0));
  ASSERT_TRUE(stream2_set_add("door.cchk_pc", CHUNK_TYPE, 0));
  // Open sets stack up: files go to the set begun last, and stream2_set_end closes that one first.
  ASSERT_TRUE(stream2_set_begin("inner", nullptr, 15, 0));
  EXPECT_FALSE(stream2_set_begin("third", nullptr, 15, 0));
  EXPECT_EQ(stream2_sets_open(), 2);
  // Refused files leave no trace in the set, so inner ends up with one prim.
  EXPECT_FALSE(stream2_set_add("absent.cchk_pc", CHUNK_TYPE, 0));
  EXPECT_FALSE(stream2_set_add("rail.cchk_pc", 99, 0));  // unregistered type
  ASSERT_TRUE(stream2_set_add("rail.cchk_pc", CHUNK_TYPE, 0));
  stream2_container* inner = stream2_set_end();
  stream2_container* outer = stream2_set_end();
  EXPECT_EQ(stream2_set_end(), nullptr);
  EXPECT_EQ(container_collect_end(), 2);
  // Containers are gathered in the order their sets end, so inner comes before outer.
  EXPECT_EQ(gathered[0], inner);
  EXPECT_EQ(gathered[1], outer);
  EXPECT_EQ(stream2_container_find("outer"), outer);

  ASSERT_TRUE(stream2_container_wait(outer)) << thread_scratch_text();
  ASSERT_TRUE(stream2_container_wait(inner)) << thread_scratch_text();
  EXPECT_EQ(g_log.bad_bytes, 0);
  // The 200 bytes come from door.gchk_pc, which was found through its CPU file and not added by
  // name.
  EXPECT_EQ(outer->gpu_bytes, 200u);
  EXPECT_EQ(inner->prim_count, 1);
  stream2_container_unload_now(outer);
  stream2_container_unload_now(inner);
  EXPECT_EQ(g_log.unloads, g_log.loads);
}

TEST_F(stream2_containers, collections_nest_eleven_deep_and_keep_to_their_capacity) {
  // One row more than may be open, for the begin that is refused.
  stream2_container* storage[STREAM2_MAX_COLLECTIONS + 1][2] = {};
  for (int i = 0; i < STREAM2_MAX_COLLECTIONS; ++i) ASSERT_TRUE(container_collect_begin(storage[i], 2)) << i;
  EXPECT_FALSE(container_collect_begin(storage[STREAM2_MAX_COLLECTIONS], 2));
  stream2_container* a = make("c_a", {{"a.cchk_pc", 16, 0}});
  stream2_container* b = make("c_b", {{"b.cchk_pc", 16, 0}});
  EXPECT_TRUE(container_collect_add(a));
  EXPECT_TRUE(container_collect_add(b));
  EXPECT_FALSE(container_collect_add(a));  // full
  EXPECT_EQ(storage[STREAM2_MAX_COLLECTIONS - 1][1], b);
  EXPECT_EQ(container_collect_end(), 2);
  // The outer collections are empty: a container goes to the innermost one alone.
  for (int i = 1; i < STREAM2_MAX_COLLECTIONS; ++i) EXPECT_EQ(container_collect_end(), 0);
  // -1 tells that no collection is open, as distinct from 0 for an empty one.
  EXPECT_EQ(container_collect_end(), -1);
}

TEST_F(stream2_containers, other_threads_are_refused) {
  stream2_container* c = make("owned", {{"a.cchk_pc", 16, 0}});
  // Each starts at the opposite of what is expected, so a value left unset would fail.
  bool added = true, busy = false, blocks = false;
  std::thread([&] {
    added = stream2_container_add_ref(c);
    busy = stream2_busy();
    blocks = stream2_blocks_video_start();
  }).join();
  EXPECT_FALSE(added);
  // Another thread is told busy and blocking although nothing is loading; the owning thread, asked
  // about video below, gets the real answer.
  EXPECT_TRUE(busy);
  EXPECT_TRUE(blocks);
  EXPECT_EQ(c->ref_count, 0);
  EXPECT_FALSE(stream2_blocks_video_start());
  EXPECT_FALSE(stream2_disc_device_is_paused());
  stream2_disc_device_pause();
  EXPECT_FALSE(stream2_disc_device_is_paused());
}

TEST_F(stream2_containers, names_known_from_lists_before_their_containers) {
  // A comment line, a blank line, CRLF and LF endings and outer spaces: three names have to
  // remain.
  put("always_loaded.slw3", "# resident\r\nui_loading_dust_0\r\n\r\n  skybox_day  \nhud\n");
  // With no list passed in, the names end up in the list found at index 0.
  ASSERT_TRUE(stream_list_load("always_loaded.slw3", nullptr, 0, 0)) << thread_scratch_text();
  stream2_name_list* resident = stream_lists_get(0);
  EXPECT_NE(name_table_find(resident, "SKYBOX_DAY"), STREAM2_NAME_NONE);
  EXPECT_NE(name_table_find(resident, "hud"), STREAM2_NAME_NONE);
  EXPECT_EQ(name_table_find(resident, "# resident"), STREAM2_NAME_NONE);
  EXPECT_EQ(resident->count(), 3u);

  put("bad.slw3", "fine\n" + std::string(70, 'n') + "\n");
  EXPECT_FALSE(stream_list_load("bad.slw3", resident, 0, 0));
  EXPECT_NE(strstr(thread_scratch_text(), "bad.slw3: line 2"), nullptr) << thread_scratch_text();
  EXPECT_FALSE(stream_list_load("absent.slw3", resident, 0, 0));

  // The name gets a slot before a container exists; adding the container later fills that slot and
  // does not take a new one.
  uint32_t slot = stream2_name_table_add("city_block");
  ASSERT_NE(slot, STREAM2_NAME_NONE);
  EXPECT_EQ(stream2_name_table_find("CITY_BLOCK"), slot);
  EXPECT_EQ(stream2_name_table_container(slot), nullptr);
  EXPECT_EQ(stream2_container_find("city_block"), nullptr);
  stream2_container* c = make("city_block", {{"a.cchk_pc", 16, 0}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(stream2_name_table_container(slot), c);
  EXPECT_EQ(stream2_container_find("city_block"), c);
  EXPECT_EQ(make("city_block", {{"a.cchk_pc", 16, 0}}), nullptr);  // taken
  EXPECT_EQ(stream2_name_table_find("nowhere"), STREAM2_NAME_NONE);
}

TEST_F(stream2_containers, corrupted_directories_are_refused_or_stay_in_bounds) {
  const std::vector<uint8_t> good = container_bytes("fuzz", {{"a.cchk_pc", 64, 32}, {"b.cchk_pc", 48, 0}});
  // The fixed seed gives the same 500 damaged inputs on each run, so a failure can be repeated.
  mt_random_generator random(99);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> bytes = good;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      // XOR with 1 to 255 changes the byte it hits; XOR with 0 would leave it as it was.
      bytes[random.next() % 120] ^= static_cast<uint8_t>(1 + random.next() % 255);  // header, directory, names
    }
    if (round % 7 == 0) bytes.resize(random.next() % bytes.size());
    cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<stream2_file_entry> entries;
    // Either outcome is fine, as some changes still leave a valid directory. An accepted one has
    // to keep its parts inside the file and its names terminated; the sums are 64-bit so that a
    // wrap cannot pass for a small end.
    if (stream2_file_read_directory(file, "fuzz.str2_pc", &entries)) {
      for (const stream2_file_entry& e : entries) {
        EXPECT_LE(uint64_t{e.cpu_offset} + e.cpu_size, bytes.size());
        EXPECT_LE(uint64_t{e.gpu_offset} + e.gpu_size, bytes.size());
        EXPECT_LT(strlen(e.name), STREAM2_NAME_SIZE);
      }
    } else {
      EXPECT_NE(strstr(thread_scratch_text(), "fuzz.str2_pc"), nullptr) << thread_scratch_text();
    }
    cf_close(file);
  }
}

TEST_F(stream2_containers, categories_carry_their_kind_and_owners_add_callbacks) {
  ASSERT_TRUE(stream_categories_register());
  struct kind_case {
    int number;
    const char* name;
    int kind;
  } cases[] = {
      {20, "Human", STREAM2_CATEGORY_PER_INSTANCE},
      {27, "Small Weapon", STREAM2_CATEGORY_PER_INSTANCE},
      {15, "Chunk Load", STREAM2_CATEGORY_SHARED},
      {37, "Landmark LODs", STREAM2_CATEGORY_SHARED},
  };
  for (const kind_case& c : cases) {
    const stream2_category* category = stream_category_get(c.number);
    ASSERT_NE(category, nullptr) << c.name;
    EXPECT_STREQ(category->name, c.name);
    EXPECT_EQ(category->kind, c.kind) << c.name;
  }
  // The numbers 1 and 2 are kinds, not categories.
  EXPECT_EQ(stream_category_get(1), nullptr);
  EXPECT_EQ(stream_category_get(2), nullptr);
  // 0 and 3 lie just outside the two kinds, one on each side, and are refused.
  EXPECT_FALSE(stream_category_register(40, "No kind", 0, nullptr, nullptr));
  EXPECT_FALSE(stream_category_register(40, "No kind", 3, nullptr, nullptr));

  // Static, so that a lambda without captures can reach it; it is set to 0 by hand because a
  // static keeps its value when the test is repeated.
  static int loaded;
  loaded = 0;
  ASSERT_TRUE(stream_category_set_callbacks(
      20, [](stream2_container*) { ++loaded; }, nullptr));
  EXPECT_FALSE(stream_category_set_callbacks(41, nullptr, nullptr));
  // Setting callbacks leaves the registered kind alone.
  EXPECT_EQ(stream_category_get(20)->kind, STREAM2_CATEGORY_PER_INSTANCE);
  stream2_container* c = make("npc_bob", {{"bob.cchk_pc", 100, 100}}, nullptr, 20);
  ASSERT_TRUE(stream2_container_wait(c));
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(c->category->kind, STREAM2_CATEGORY_PER_INSTANCE);
}

TEST_F(stream2_containers, wait_also_waits_for_the_pending_containers_of_its_category) {
  stream2_slot_allocator full;
  const stream2_slot_class classes[] = {{64, 64, 1}};
  ASSERT_TRUE(full.init(16, 16, nullptr, classes, 1, "one small slot"));
  stream2_container* first = make("chunk_a", {{"a.cchk_pc", 16, 16}}, nullptr, 15);
  stream2_container* second = make("chunk_b", {{"b.cchk_pc", 1 << 16, 1 << 16}}, nullptr, 15);
  stream2_container* broken = make("chunk_c", {{"c.cchk_pc", 16, 0}}, nullptr, 15);
  stream2_container* other = make("preload", {{"p.cchk_pc", 16, 16}}, &full, 16);
  stream2_container* blocked = make("preload_2", {{"q.cchk_pc", 16, 16}}, &full, 16);
  // Overwritten after adding and before a load reads it, so the failure comes while the containers
  // are loading.
  put("chunk_c.str2_pc", "damaged");
  // The one slot of full goes to other, which leaves blocked without room for as long as other
  // stays referenced.
  for (stream2_container* each : {second, broken, other, blocked}) ASSERT_TRUE(stream2_container_add_ref(each));
  stream2_container_raise_priority(first, 200);  // read before the large one
  ASSERT_TRUE(stream2_container_wait(first)) << thread_scratch_text();
  // With the small container read first, finding second loaded at this point shows that the wait
  // went on for it.
  EXPECT_EQ(stream2_container_state(second), STREAM2_LOADED);
  EXPECT_EQ(stream2_container_state(broken), STREAM2_FAILED);  // waited for, not reported
  // Another category's container that cannot find room does not hold the wait up.
  EXPECT_EQ(stream2_container_state(blocked), STREAM2_LOADING);
  EXPECT_EQ(g_log.bad_bytes, 0);
  for (stream2_container* each : {first, second, other, blocked}) stream2_container_release(each);
  // Completes the unloads while full still exists, since two of these containers allocate from
  // that local.
  stream2_pump();
}

namespace {

// A stream type whose reader accepts "good*" files, refuses "bad*" ones with a reason and "quiet*"
// ones without one.
constexpr int PICKY_TYPE = 5;
std::vector<std::string> g_said;
int g_picky_unloads = 0;
int g_category_loads = 0;

bool picky_load(const char* name, stream2_container*, void*, uint32_t, void*, uint32_t) {
  if (strncmp(name, "bad", 3) == 0) msg_set("%s: its header is damaged\n", name);
  return strncmp(name, "good", 4) == 0;
}

}  // namespace

// Each refused file is said once with the reader's reason; the container fails rather than passing
// for loaded, and the files its reader accepted are unloaded again.
TEST_F(stream2_containers, a_refused_file_is_said_and_fails_its_container) {
  const stream2_ext_pair pairs[] = {{".cpick_pc", nullptr}};
  ASSERT_TRUE(stream_type_register(
      PICKY_TYPE, "Picky", 16, 16, picky_load, [](const char*, stream2_container*) { ++g_picky_unloads; }, pairs, 1));
  ASSERT_TRUE(stream_category_register(
      41, "Picky", STREAM2_CATEGORY_SHARED, [](stream2_container*) { ++g_category_loads; }, nullptr));
  g_said.clear();
  g_picky_unloads = g_category_loads = 0;
  debug_set_sink([](const char* line) { g_said.push_back(line); });
  const std::vector<uint8_t> part(64, 7);
  // The two refused files lie between accepted ones, so good_b shows that handing over goes on
  // after a refusal.
  const stream2_file_prim prims[] = {{"good_a.cpick_pc", PICKY_TYPE, part.data(), 64, nullptr, 0},
                                     {"bad.cpick_pc", PICKY_TYPE, part.data(), 64, nullptr, 0},
                                     {"quiet.cpick_pc", PICKY_TYPE, part.data(), 64, nullptr, 0},
                                     {"good_b.cpick_pc", PICKY_TYPE, part.data(), 64, nullptr, 0}};
  memory_sink sink;
  ASSERT_TRUE(stream2_file_write(sink, prims, 4));
  put("mixed.str2_pc", sink.bytes());
  stream2_container* c = stream2_container_add("mixed", 41, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(stream2_container_wait(c));
  debug_set_sink(nullptr);

  const struct {
    const char* file;
    const char* reason;
  } said[] = {{"bad.cpick_pc", "bad.cpick_pc: its header is damaged\n"}, {"quiet.cpick_pc", "gave no reason"}};
  ASSERT_EQ(g_said.size(), std::size(said));
  for (size_t i = 0; i < std::size(said); ++i) {
    EXPECT_NE(g_said[i].find(std::string("mixed: ") + said[i].file + " refused"), std::string::npos) << g_said[i];
    EXPECT_NE(g_said[i].find(said[i].reason), std::string::npos) << g_said[i];
  }
  EXPECT_EQ(stream2_container_state(c), STREAM2_FAILED);
  // The container keeps the first reason, the one for bad, and not that of quiet, which came
  // later.
  EXPECT_NE(strstr(thread_scratch_text(), "bad.cpick_pc refused: bad.cpick_pc: its header is damaged"), nullptr)
      << thread_scratch_text();
  EXPECT_EQ(g_picky_unloads, 2) << "both accepted files are unloaded again";
  // The category's load callback is for whole containers, so one that failed does not reach it.
  EXPECT_EQ(g_category_loads, 0);
  EXPECT_FALSE(stream2_container_add_ref(c));
  EXPECT_TRUE(stream2_system_allocator_get()->idle());
}

// However the reads end, the loads that finish together are handed over in the order they were
// queued: a large container asked for first loads before a small one asked for after it, both when
// pumping until idle and when every pump waits for its reads (runs with a fixed frame time).
TEST_F(stream2_containers, loads_that_finish_together_are_handed_over_in_queue_order) {
  for (bool every_pump_waits : {false, true}) {
    SCOPED_TRACE(every_pump_waits ? "every pump waits" : "pumped until idle");
    // The loaded list is compared as a whole, so names from the first round must go.
    g_log = callback_log{};
    // A name that is taken cannot be added again, so the two rounds use different ones.
    const std::string tag = every_pump_waits ? "w" : "i";
    // 512 KB against 16 bytes: the small read is likely to end first, and that order must not show
    // in the callbacks.
    stream2_container* large = make("large_" + tag, {{"large_" + tag + ".cchk_pc", 256 * 1024, 256 * 1024}});
    stream2_container* small = make("small_" + tag, {{"small_" + tag + ".cchk_pc", 16, 0}});
    ASSERT_TRUE(large && small);
    stream2_set_wait_for_reads(every_pump_waits);
    ASSERT_TRUE(stream2_container_add_ref(large));
    ASSERT_TRUE(stream2_container_add_ref(small));
    // One pump is enough when it waits for the reads it started.
    if (every_pump_waits)
      stream2_pump();
    else
      stream2_pump_until_idle();
    // The setting outlasts this round, so it is turned off before the releases pump again.
    stream2_set_wait_for_reads(false);
    EXPECT_EQ(stream2_container_state(large), STREAM2_LOADED);
    EXPECT_EQ(stream2_container_state(small), STREAM2_LOADED);
    EXPECT_FALSE(stream2_busy());
    const std::vector<std::string> expected = {"large_" + tag + ".cchk_pc", "small_" + tag + ".cchk_pc"};
    EXPECT_EQ(g_log.loaded, expected);
    EXPECT_EQ(g_log.bad_bytes, 0);
    stream2_container_release(large);
    stream2_container_release(small);
    stream2_pump();
  }
}
