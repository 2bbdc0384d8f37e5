// The animation library core: registry, name hash, markers, players and bone leases.

#include "characters/anim/anim_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/hash.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "characters/anim/anim_keys.h"
#include "tools/asset_file_writer.h"

namespace {

// A bindable animation image of `frames` frames at 60 per second with the given default blends
// (frames at 30 per second) and no tracks.
std::vector<uint8_t> clip_image(uint16_t frames, uint8_t blend_in, uint8_t blend_out) {
  // Starting from all zeros leaves every field not written below at zero. The frame count goes in
  // low byte first: 120 frames store 0x78 then 0x00. The blends are single bytes, so 255 is their
  // limit.
  std::vector<uint8_t> bytes(0x40, 0);
  bytes[6] = static_cast<uint8_t>(frames & 0xFF);
  bytes[7] = static_cast<uint8_t>(frames >> 8);
  bytes[8] = blend_in;
  bytes[9] = blend_out;
  const float one = 1.0f;  // total root rotation: the identity
  // The float goes in by memcpy because the byte buffer promises no float alignment. Offset 12 is
  // the fourth float of the rotation starting at 0x0c, so with the zeros before it this gives (0,
  // 0, 0, 1).
  memcpy(&bytes[0x0c + 12], &one, 4);
  bytes[0x2c] = 0x30;
  return bytes;
}

// A rig image of `bones` bones in a chain, each 0.1 m above its parent.
std::vector<uint8_t> chain_rig(int bones, const char* name = "chain") {
  rig_desc d;
  d.name = name;
  for (int i = 0; i < bones; ++i) {
    char bone[16];
    snprintf(bone, sizeof bone, "b%d", i);
    // The parent index i - 1 makes bone 0 the root with -1. The first vector undoes the height
    // summed along the chain (bone 3 gets -0.3), while the second is the constant step from the
    // parent.
    d.bones.push_back({bone, i - 1, {0.0f, -0.1f * static_cast<float>(i), 0.0f}, {0.0f, 0.1f, 0.0f}});
  }
  std::vector<uint8_t> out;
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one. After a failure the caller still runs with whatever is in `out`.
  EXPECT_TRUE(rig_image_write(d, &out));
  return out;
}

// The library keeps its tables in global state, so each test starts from an init and can count on
// index 0 for its first name. Bound images are held by pointer and the tests' vectors die with the
// test body, so the second init also drops those entries before other suites run.
class anim_lib_test : public ::testing::Test {
 protected:
  void SetUp() override { anim_lib_init(); }
  void TearDown() override { anim_lib_init(); }
};

// ---- registry ----

TEST_F(anim_lib_test, a_name_added_twice_has_one_entry_in_any_case) {
  const int a = anim_add_name("walk.anim");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(anim_add_name("walk.anim"), a);
  EXPECT_EQ(anim_add_name("WALK.ANIM"), a);
  EXPECT_EQ(anim_find("Walk.Anim"), a);
  EXPECT_EQ(anim_add_name("run.anim"), 1);
  EXPECT_EQ(anim_registry_count(), 2);
  EXPECT_EQ(anim_find("sprint.anim"), -1);
  EXPECT_STREQ(anim_get_name(a), "walk.anim");
}

TEST_F(anim_lib_test, names_that_do_not_fit_the_registry_copy_are_refused_not_cut) {
  // The size includes the terminator, so ANIM_NAME_SIZE - 1 characters is the longest name that
  // fits. One more must be refused, since a cut copy could match a different name.
  const std::string longest(ANIM_NAME_SIZE - 1, 'a');
  EXPECT_GE(anim_add_name(longest.c_str()), 0);
  const std::string too_long(ANIM_NAME_SIZE, 'a');
  EXPECT_EQ(anim_add_name(too_long.c_str()), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "longer than"), nullptr);
  EXPECT_EQ(anim_add_name(""), -1);
  EXPECT_EQ(anim_add_name(nullptr), -1);
  EXPECT_EQ(anim_find(nullptr), -1);
}

// Two names with equal checksums. The checksum is linear over equal-length texts, so flipping a
// set of letters whose single flips change the checksum by vectors that sum to zero keeps it; 40
// flips of 32-bit vectors always hold such a set, found by elimination.
bool find_crc_pair(std::string* a, std::string* b) {
  constexpr int FLIPS = 40;
  const std::string base = std::string(FLIPS, 'a') + ".anim";
  const uint32_t crc = name_crc(base.c_str(), 0);
  // Rows are kept sorted from largest to smallest, and no two share a top bit. That order lets one
  // pass over them reduce a new vector fully.
  std::vector<std::pair<uint32_t, uint64_t>> rows;  // reduced vector, the flips that make it
  for (int i = 0; i < FLIPS; ++i) {
    std::string flipped = base;
    flipped[i] = 'b';
    uint32_t v = crc ^ name_crc(flipped.c_str(), 0);
    // The set needs 64 bits because there are 40 flips; shifting a plain int by 32 or more would
    // be undefined.
    uint64_t set = uint64_t{1} << i;
    for (const auto& [row, row_set] : rows) {
      // The xor makes v smaller exactly when v has the row's top bit set. For v = 0110 and row
      // 0101 the result is 0011, so the row is applied; for v = 0011 it would be 0110, so the row
      // is skipped.
      if ((v ^ row) < v) {
        v ^= row;
        set ^= row_set;
      }
    }
    // A nonzero remainder is independent of the rows so far and becomes a new row. Zero means the
    // flips in `set` cancel out. The set is not empty then: it holds flip i itself, which no
    // earlier row can contain.
    if (v) {
      rows.push_back({v, set});
      std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      continue;
    }
    *a = base;
    *b = base;
    for (int k = 0; k < FLIPS; ++k)
      if (set >> k & 1) (*b)[k] = 'b';
    return true;
  }
  // Rows have distinct top bits in 32-bit values, so at most 32 can exist and the 33rd flip at the
  // latest reduces to zero. The loop therefore returns before this point.
  return false;
}

TEST_F(anim_lib_test, two_names_with_equal_checksums_get_two_entries) {
  std::string a, b;
  ASSERT_TRUE(find_crc_pair(&a, &b));
  // The search takes the checksum's linearity for granted, so the pair is checked against the real
  // function before the rest of the test relies on it.
  ASSERT_EQ(name_crc(a.c_str(), 0), name_crc(b.c_str(), 0));
  const int ia = anim_add_name(a.c_str());
  const int ib = anim_add_name(b.c_str());
  ASSERT_GE(ia, 0);
  ASSERT_GE(ib, 0);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(anim_find(a.c_str()), ia);
  EXPECT_EQ(anim_find(b.c_str()), ib);
  // Equal checksums send both names to the same starting place in the hash, so finding the second
  // one takes at least two probes.
  EXPECT_GE(anim_name_hash_probe_bound(), 2);
  // The first of the colliding names is removed on purpose: a lookup that stopped at its emptied
  // place would no longer reach the second.
  anim_unregister(a.c_str());
  EXPECT_EQ(anim_find(a.c_str()), -1);
  EXPECT_EQ(anim_find(b.c_str()), ib);
}

TEST_F(anim_lib_test, a_full_registry_refuses_then_reuses_the_first_nameless_entry) {
  char name[32];
  for (int i = 0; i < ANIM_REGISTRY_CAPACITY; ++i) {
    snprintf(name, sizeof name, "clip%d", i);
    ASSERT_EQ(anim_add_name(name), i);
  }
  EXPECT_EQ(anim_add_name("one.more"), -1);
  // The higher index is freed first, so the results 3 and then 7 show that reuse goes by lowest
  // index and not by order of release.
  anim_unregister("clip7");
  anim_unregister("clip3");
  EXPECT_EQ(anim_add_name("one.more"), 3);
  EXPECT_EQ(anim_add_name("two.more"), 7);
  EXPECT_EQ(anim_find("clip3"), -1);
  EXPECT_EQ(anim_find("clip3874"), 3874);
}

TEST_F(anim_lib_test, binding_keeps_the_first_data_and_resident_data_survives_unbinding) {
  const std::vector<uint8_t> first = clip_image(120, 6, 9), second = clip_image(30, 0, 0);
  const int walk = anim_add_name("walk.anim");
  EXPECT_FALSE(anim_is_loaded(walk));
  EXPECT_EQ(anim_get_image(walk), nullptr);
  EXPECT_EQ(anim_bind(walk, first.data(), static_cast<uint32_t>(first.size()), false), walk);
  // The second bind reports success with the same index but changes nothing. Its data is ignored
  // and so is its resident flag, which is why anim_is_resident is still false below.
  EXPECT_EQ(anim_bind(walk, second.data(), static_cast<uint32_t>(second.size()), true), walk);
  uint32_t size = 0;
  EXPECT_EQ(anim_get_data(walk, &size), first.data());
  EXPECT_EQ(size, first.size());
  ASSERT_NE(anim_get_image(walk), nullptr);
  EXPECT_EQ(anim_get_image(walk)->frames, 120u);
  EXPECT_FLOAT_EQ(anim_get_duration(walk), 2.0f);
  // 120 frames at 60 per second last 2 seconds, and 9600 ticks for them makes 4800 ticks per
  // second.
  EXPECT_EQ(anim_get_length_ticks(walk), 9600);
  int32_t in = 0, out = 0;
  // The return value is the blend-in time. Blend frames run at 30 per second, or 160 ticks each: 6
  // * 160 = 960 in and 9 * 160 = 1440 out, the latter being 0.3 seconds.
  EXPECT_EQ(anim_get_blend_times(walk, &in, &out), 960);
  EXPECT_EQ(out, 1440);
  EXPECT_FLOAT_EQ(anim_get_blend_out_seconds(walk), 0.3f);
  EXPECT_FALSE(anim_is_resident(walk));
  anim_unbind(walk);
  EXPECT_FALSE(anim_is_loaded(walk));
  EXPECT_EQ(anim_get_duration(walk), 0.0f);

  const int run = anim_add_name("run.anim");
  // Registering binds by name in any case, but the name must already be in the registry; an
  // unknown one gives -1, as the next test shows.
  EXPECT_EQ(anim_register("RUN.anim", second.data(), static_cast<uint32_t>(second.size()), true), run);
  // Neither unbinding nor unregistering touches a resident entry. Only anim_lib_unload_all takes
  // its data away, and even then the name keeps its index, so indices held elsewhere stay
  // meaningful.
  anim_unbind(run);
  anim_unregister("run.anim");
  EXPECT_TRUE(anim_is_loaded(run));
  EXPECT_EQ(anim_find("run.anim"), run);
  anim_lib_unload_all();
  EXPECT_FALSE(anim_is_loaded(run));
  EXPECT_EQ(anim_find("run.anim"), run);
}

TEST_F(anim_lib_test, bad_indices_and_refused_images_bind_nothing) {
  const std::vector<uint8_t> clip = clip_image(10, 0, 0);
  EXPECT_EQ(anim_bind(-1, clip.data(), static_cast<uint32_t>(clip.size()), false), -1);
  // The registry is still empty here, so index 0 is inside the table but names no entry.
  EXPECT_EQ(anim_bind(0, clip.data(), static_cast<uint32_t>(clip.size()), false), -1);
  EXPECT_EQ(anim_register("nothing.anim", clip.data(), static_cast<uint32_t>(clip.size()), false), -1);
  const int idle = anim_add_name("idle.anim");
  // Eight bytes end before the header does, so the image is refused, and the message must name the
  // clip so that a bad asset can be traced.
  EXPECT_EQ(anim_bind(idle, clip.data(), 8, false), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "idle.anim"), nullptr) << thread_scratch_text();
  EXPECT_EQ(anim_bind(idle, nullptr, 0, false), -1);
  EXPECT_FALSE(anim_is_loaded(idle));
  // The three values are below the table, inside it but past the used entries, and just past its
  // end. Queries answer with null or zero, and unbinding does nothing.
  for (int bad : {-1, 5, ANIM_REGISTRY_CAPACITY}) {
    EXPECT_FALSE(anim_is_loaded(bad));
    EXPECT_EQ(anim_get_image(bad), nullptr);
    EXPECT_EQ(anim_get_duration(bad), 0.0f);
    EXPECT_EQ(anim_get_blend_times(bad, nullptr, nullptr), 0);
    EXPECT_EQ(anim_get_name(bad), nullptr);
    anim_unbind(bad);
  }
}

TEST_F(anim_lib_test, reset_tables_builds_the_key_scale_table_and_empties_the_registry) {
  anim_add_name("walk.anim");
  anim_marker_name_add("foot");
  anim_lib_reset_tables();
  EXPECT_TRUE(anim_keys_scale_table_built());
  EXPECT_EQ(anim_registry_count(), 0);
  EXPECT_EQ(anim_find("walk.anim"), -1);
  EXPECT_EQ(anim_marker_name_count(), 0);
}

// ---- markers ----

TEST_F(anim_lib_test, marker_names_are_limited_in_length_and_number) {
  EXPECT_EQ(anim_marker_name_add("left foot"), 0);
  EXPECT_EQ(anim_marker_name_add("LEFT FOOT"), 0);
  EXPECT_EQ(anim_marker_name_find("Left Foot"), 0);
  // 31 characters plus the terminator are the most a marker name may take; 32 are refused.
  EXPECT_EQ(anim_marker_name_add(std::string(31, 'm').c_str()), 1);
  EXPECT_EQ(anim_marker_name_add(std::string(32, 'm').c_str()), -1);
  char name[16];
  // Counting starts at 2 because two names are already stored. The loop fills the table to its 28
  // entries, so the next new name is refused while "marker5" is still found.
  for (int i = 2; i < ANIM_MARKER_NAME_CAPACITY; ++i) {
    snprintf(name, sizeof name, "marker%d", i);
    EXPECT_EQ(anim_marker_name_add(name), i);
  }
  EXPECT_EQ(anim_marker_name_add("the 29th"), -1);
  EXPECT_EQ(anim_marker_name_find("the 29th"), -1);
  EXPECT_EQ(anim_marker_name_add("marker5"), 5);
  EXPECT_STREQ(anim_marker_name_get(0), "left foot");
  EXPECT_EQ(anim_marker_name_get(28), nullptr);
}

TEST_F(anim_lib_test, markers_are_stored_once_in_one_run_per_animation) {
  const int walk = anim_add_name("walk.anim"), run = anim_add_name("run.anim");
  const int left = anim_marker_name_add("left foot"), right = anim_marker_name_add("right foot");
  EXPECT_EQ(anim_marker_add(walk, left, 3), 0);
  // Adding the same animation, marker and frame again returns the existing index and stores
  // nothing, so the total stays at 4 below.
  EXPECT_EQ(anim_marker_add(walk, left, 3), 0);
  EXPECT_EQ(anim_marker_add(walk, right, 18), 1);
  EXPECT_EQ(anim_marker_add(walk, left, 33), 2);
  EXPECT_EQ(anim_marker_count(walk), 3);
  EXPECT_EQ(anim_marker_add(run, right, 7), 3);
  // walk's run is closed by run's marker.
  EXPECT_EQ(anim_marker_add(walk, right, 48), -1);
  // The duplicate search comes before the check for a closed run, so a marker that is already
  // stored still gives its index.
  EXPECT_EQ(anim_marker_add(walk, left, 3), 0);
  EXPECT_EQ(anim_marker_total(), 4);
  // The last argument counts occurrences of this marker within the animation, not places in its
  // run. Marker frames are 160 ticks long, so frame 3 is at tick 480 and the second left foot, at
  // frame 33, is at 5280.
  EXPECT_EQ(anim_marker_time(left, walk, 0), 480);
  EXPECT_EQ(anim_marker_time(left, walk, 1), 33 * 160);
  EXPECT_EQ(anim_marker_time(left, walk, 2), -1);
  EXPECT_EQ(anim_marker_time(right, walk, 0), 18 * 160);
  EXPECT_EQ(anim_marker_time(left, run, 0), -1);
  EXPECT_TRUE(anim_has_marker(run, right));
  int name = -1;
  int32_t ticks = 0;
  // Here the number is a place in the animation's run whatever the marker name: place 1 is the
  // right foot at frame 18, or 2880 ticks.
  EXPECT_TRUE(anim_marker_get(walk, 1, &name, &ticks));
  EXPECT_EQ(name, right);
  EXPECT_EQ(ticks, 2880);
  EXPECT_FALSE(anim_marker_get(walk, 3, &name, &ticks));
  // Each tuple has one bad value: animation index -1, a marker name never added, marker name -1,
  // an animation never added, and a negative frame.
  for (auto [index, marker, frame] :
       {std::tuple{-1, left, 0}, {walk, 5, 0}, {walk, -1, 0}, {9, left, 0}, {walk, left, -1}}) {
    EXPECT_EQ(anim_marker_add(index, marker, frame), -1);
  }
}

TEST_F(anim_lib_test, a_full_marker_table_refuses) {
  const int m = anim_marker_name_add("m");
  char name[16];
  for (int i = 0; i < ANIM_MARKER_CAPACITY; ++i) {
    // The name changes every 100 markers and anim_add_name returns the same index in between. Each
    // animation's markers are thus added back to back, as the one-run rule demands.
    if (i % 100 == 0) snprintf(name, sizeof name, "a%d", i / 100);
    ASSERT_EQ(anim_marker_add(anim_add_name(name), m, i), i);
  }
  const int last = anim_find(name);
  EXPECT_EQ(anim_marker_add(last, m, ANIM_MARKER_CAPACITY), -1);
  // Even with the table full, a marker that is already stored is found and its index returned.
  EXPECT_EQ(anim_marker_add(last, m, ANIM_MARKER_CAPACITY - 1), ANIM_MARKER_CAPACITY - 1);
}

TEST_F(anim_lib_test, only_the_first_ten_markers_have_state_bits_and_they_do_not_overlap) {
  uint32_t all = 0;
  for (int k = 0; k < ANIM_MARKERS_FIRED; ++k) {
    const uint32_t mask = anim_marker_state_mask(k);
    // Each marker owns three neighbouring bits, so k = 2 gives 7 << 6 = 0x1C0. Ten markers fill
    // bits 0 to 29.
    EXPECT_EQ(mask, 7u << (3 * k));
    EXPECT_EQ(all & mask, 0u);
    all |= mask;
  }
  // Marker 10 would need bits 30 to 32 and not fit. Shifts by a negative count or by 32 or more
  // are undefined, so the range must be tested before shifting.
  for (int k : {-1, 10, 11, 31, 40}) EXPECT_EQ(anim_marker_state_mask(k), 0u) << k;
}

// ---- players ----

TEST_F(anim_lib_test, the_pool_gives_356_players_and_the_357th_fails) {
  std::vector<int> handles;
  for (int i = 0; i < ANIM_PLAYER_CAPACITY; ++i) {
    const int h = anim_player_alloc(nullptr, -1);
    ASSERT_GE(h, 0);
    handles.push_back(h);
  }
  EXPECT_EQ(anim_player_used_count(), ANIM_PLAYER_CAPACITY);
  // Clearing the message first proves that the text checked below comes from the failed
  // allocation.
  msg_clear();
  EXPECT_EQ(anim_player_alloc(nullptr, -1), -1);
  EXPECT_STREQ(thread_scratch_text(), "Unable to allocate anim instance manager");
  const int freed = handles[17];
  anim_player_free(freed);
  const int again = anim_player_alloc(nullptr, -1);
  // A handle is the slot number plus a multiple of the capacity, and the multiple grows when a
  // slot is reused. Only one slot is free here, so the new handle must be the old one plus 356,
  // and the old one stops resolving.
  EXPECT_EQ(again, freed + ANIM_PLAYER_CAPACITY);
  EXPECT_EQ(again % ANIM_PLAYER_CAPACITY, freed % ANIM_PLAYER_CAPACITY);
  EXPECT_EQ(anim_player_resolve(freed), nullptr);
  EXPECT_NE(anim_player_resolve(again), nullptr);
}

TEST_F(anim_lib_test, stale_and_missing_handles_resolve_to_nothing_and_every_call_refuses) {
  const std::vector<uint8_t> image = chain_rig(4);
  const anim_rig* rig = anim_rig_register("chain", image.data(), static_cast<uint32_t>(image.size()), false);
  ASSERT_NE(rig, nullptr);
  const int stale = anim_player_alloc(rig, -1);
  anim_player_free(stale);
  int live = -1;
  // Players are freed and allocated until one lands in the stale handle's slot, whatever order the
  // pool hands slots out in. Only then does the stale handle point at a slot in use, where a
  // missing generation check would show.
  for (int i = 0; i < ANIM_PLAYER_CAPACITY && live % ANIM_PLAYER_CAPACITY != stale; ++i) {
    if (live >= 0) anim_player_free(live);
    live = anim_player_alloc(rig, -1);
  }
  ASSERT_EQ(live, stale + ANIM_PLAYER_CAPACITY);
  // The four handles are the "none" value, an old generation of the live slot, a negative number
  // other than -1, and a generation of the live slot not handed out yet.
  for (int h : {-1, stale, -357, live + ANIM_PLAYER_CAPACITY}) {
    EXPECT_EQ(anim_player_resolve(h), nullptr) << h;
    EXPECT_EQ(anim_player_rig(h), nullptr);
    // The pointer starts as a non-null junk value, its own address, so the null check below proves
    // that the refusing call cleared it.
    matrix43* model = reinterpret_cast<matrix43*>(&model);
    EXPECT_FALSE(anim_player_get_model_matrices(h, &model));
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(anim_player_get_bone_count(h), 0);
    EXPECT_EQ(anim_player_get_bone_matrices(h), nullptr);
    EXPECT_FALSE(anim_player_alloc_bones(h));
    EXPECT_FALSE(anim_player_alloc_curves(h));
    EXPECT_FALSE(anim_player_link(h, live));
    // These three return nothing, so their refusal is checked after the loop: the live player must
    // still be allocated with its rig.
    anim_player_set_ready(h);
    anim_player_clear_bone_states(h);
    anim_player_free(h);
  }
  // The live player was not touched by the calls through the stale handle.
  EXPECT_EQ(anim_player_used_count(), 1);
  EXPECT_NE(anim_player_resolve(live), nullptr);
  EXPECT_EQ(anim_player_rig(live), rig);
  EXPECT_EQ(anim_lib_lease_count(ANIM_LEASE_SMALL_BONES), 0);
}

TEST_F(anim_lib_test, a_player_starts_with_its_defaults_and_instance_map) {
  const std::vector<uint8_t> image = chain_rig(3);
  const anim_rig* rig = anim_rig_register("chain", image.data(), static_cast<uint32_t>(image.size()), true);
  ASSERT_NE(rig, nullptr);
  const uint32_t bones[5] = {0, 1, 2, 4, 3};
  ASSERT_GE(anim_rig_instance_map_create(rig, 77, 5, bones), 0);
  const int h = anim_player_alloc(rig, 77);
  const anim_player_record* r = anim_player_resolve(h);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rig_flags, ANIM_RIG_IN_USE | ANIM_RIG_PERSISTENT);
  EXPECT_EQ(r->linked, -1);
  EXPECT_EQ(r->linked_bones[0], -1);
  EXPECT_EQ(r->bounds_min.x, -0.5f);
  EXPECT_EQ(r->bounds_max.y, 1.8f);
  EXPECT_EQ(r->sync_speed, 1.0f);
  EXPECT_EQ(r->instance_map, anim_rig_instance_map_find(77));
  // Instance 77 has a map of 5 bones, which takes precedence over the rig's own 3. Instance 78 has
  // no map, so the count falls back to the rig.
  EXPECT_EQ(anim_player_get_bone_count(h), 5);
  EXPECT_EQ(anim_player_get_bone_count(anim_player_alloc(rig, 78)), 3);
}

TEST_F(anim_lib_test, linked_players_map_bones_by_name) {
  rig_desc d;
  d.name = "prop";
  d.bones = {{"Grip", -1, {}, {}}, {"b1", 0, {}, {}}, {"nothing", 1, {}, {}}};
  std::vector<uint8_t> prop_image, human_image = chain_rig(3, "human");
  ASSERT_TRUE(rig_image_write(d, &prop_image));
  const anim_rig* prop = anim_rig_register("prop", prop_image.data(), static_cast<uint32_t>(prop_image.size()), 0);
  const anim_rig* human = anim_rig_register("human", human_image.data(), static_cast<uint32_t>(human_image.size()), 0);
  const int a = anim_player_alloc(prop, -1), b = anim_player_alloc(human, -1);
  // Entry i of linked_bones is the index in b's rig of the bone that has the same name as bone i
  // of a, or -1 if there is none. Only "b1" occurs in both rigs here.
  EXPECT_TRUE(anim_player_link(a, b));
  const anim_player_record* r = anim_player_resolve(a);
  EXPECT_EQ(r->linked, b);
  EXPECT_EQ(r->linked_bones[0], -1);
  EXPECT_EQ(r->linked_bones[1], 1);
  EXPECT_EQ(r->linked_bones[2], -1);
  // Linking to -1 is how a link is removed; the bone map must be cleared with it so that no index
  // into the old partner's rig remains.
  EXPECT_TRUE(anim_player_link(a, -1));
  EXPECT_EQ(r->linked, -1);
  EXPECT_EQ(r->linked_bones[1], -1);
}

// A bone count and the pool that a rig of that size must lease from.
struct lease_case {
  int bones;
  bool large;
};

// Deriving from anim_lib_test brings in its init before and after each case; the second base only
// supplies the parameter.
class anim_lease_test : public anim_lib_test, public ::testing::WithParamInterface<lease_case> {};

TEST_P(anim_lease_test, a_rig_leases_from_its_pool_and_loses_the_block_after_two_passes) {
  const lease_case c = GetParam();
  const std::vector<uint8_t> image = chain_rig(c.bones);
  const anim_rig* rig = anim_rig_register("chain", image.data(), static_cast<uint32_t>(image.size()), false);
  ASSERT_NE(rig, nullptr);
  page_mempool* pool = anim_lib_bone_pool(c.large);
  page_mempool* other = anim_lib_bone_pool(!c.large);
  EXPECT_STREQ(pool->name(), c.large ? "Animlib large bone pool" : "Animlib small bone pool");
  const uint32_t free_pages = pool->free_pages(), other_free = other->free_pages();
  const int h = anim_player_alloc(rig, -1);
  ASSERT_TRUE(anim_player_alloc_bones(h));
  EXPECT_LT(pool->free_pages(), free_pages);
  // The other pool's free pages are compared as well, so a block taken from the wrong pool cannot
  // go unnoticed.
  EXPECT_EQ(other->free_pages(), other_free);
  EXPECT_EQ(anim_lib_lease_count(c.large ? ANIM_LEASE_LARGE_BONES : ANIM_LEASE_SMALL_BONES), 1);
  const anim_player_record* r = anim_player_resolve(h);
  const size_t n = static_cast<size_t>(c.bones);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r->skin) % 16, 0u);
  // One block holds three arrays in a row: skin matrices, model matrices, then bone states. A
  // matrix takes 48 bytes, so for 40 bones the model part starts at byte 1920 and the states at
  // 3840.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r->model), reinterpret_cast<uint8_t*>(r->skin) + 48 * n);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r->bone_states), reinterpret_cast<uint8_t*>(r->skin) + 96 * n);
  EXPECT_EQ(anim_player_get_bone_matrices(h), r->skin);
  // This marks the last bone's state so that the fresh lease near the end of the test can show
  // that states are cleared up to the last bone.
  r->bone_states[n - 1].flags = 0xFFFF;
  anim_player_set_ready(h);
  matrix43* model = nullptr;
  EXPECT_TRUE(anim_player_get_model_matrices(h, &model));
  EXPECT_EQ(model, r->model);

  // A lease lasts two passes. This uses up one, and the renewal restores both, so the second pass
  // leaves the block in place and the third takes it back. A player must therefore keep asking for
  // its bones to keep them.
  anim_lib_age_buffers(false);
  EXPECT_TRUE(anim_player_alloc_bones(h));  // renewed: two more passes
  anim_lib_age_buffers(false);
  EXPECT_NE(r->skin, nullptr);
  anim_lib_age_buffers(false);
  // The record's pointers are nulled as the pages go back to the pool; otherwise r would still
  // point into memory that the next lease may hand to another player.
  EXPECT_EQ(r->skin, nullptr);
  EXPECT_EQ(r->model, nullptr);
  EXPECT_EQ(r->bone_states, nullptr);
  EXPECT_FALSE(anim_player_get_model_matrices(h, &model));
  EXPECT_EQ(pool->free_pages(), free_pages);

  ASSERT_TRUE(anim_player_alloc_bones(h));
  EXPECT_EQ(r->bone_states[n - 1].flags, 0u);
  anim_player_free(h);
  EXPECT_EQ(pool->free_pages(), free_pages);
  EXPECT_EQ(anim_lib_lease_count(c.large ? ANIM_LEASE_LARGE_BONES : ANIM_LEASE_SMALL_BONES), 0);
}

// 40 and 41 lie on the two sides of the pool boundary: 40 bones is the last small size and 41 the
// first large one.
INSTANTIATE_TEST_SUITE_P(bone_counts, anim_lease_test,
                         ::testing::Values(lease_case{1, false}, lease_case{40, false}, lease_case{41, true},
                                           lease_case{64, true}));

TEST_F(anim_lib_test, a_full_pool_refuses_the_lease_and_nothing_is_evicted) {
  const std::vector<uint8_t> image = chain_rig(64);
  const anim_rig* rig = anim_rig_register("chain", image.data(), static_cast<uint32_t>(image.size()), false);
  std::vector<int> handles;
  for (;;) {
    const int h = anim_player_alloc(rig, -1);
    // This stops the test if players run out before pages, so the loop can end normally only
    // through a refused lease. The refused player is not added to the list.
    ASSERT_GE(h, 0);
    if (!anim_player_alloc_bones(h)) break;
    handles.push_back(h);
  }
  // 552,960 bytes in 6,912-byte pages hold 80 pages; a 64-bone block needs 2.
  EXPECT_EQ(handles.size(), 40u);
  for (int h : handles) EXPECT_NE(anim_player_get_bone_matrices(h), nullptr);
}

TEST_F(anim_lib_test, curve_output_is_leased_and_its_count_reset_by_the_age_pass) {
  const int h = anim_player_alloc(nullptr, -1);
  ASSERT_TRUE(anim_player_alloc_curves(h));
  anim_player_record* r = anim_player_resolve(h);
  ASSERT_NE(r->curves, nullptr);
  r->curve_count = 4;
  // The flag decides whether curve counts are reset, while leases age either way: the count
  // survives this pass, and the next one is the lease's second and takes the block.
  anim_lib_age_buffers(false);
  EXPECT_EQ(r->curve_count, 4);
  anim_lib_age_buffers(true);
  EXPECT_EQ(r->curves, nullptr);
  ASSERT_TRUE(anim_player_alloc_curves(h));
  r->curve_count = 3;
  // This is the first pass over the new lease, so the block stays and only the count returns to
  // zero.
  anim_lib_age_buffers(true);
  EXPECT_EQ(r->curve_count, 0);
  EXPECT_NE(r->curves, nullptr);
  anim_player_free(h);
  EXPECT_EQ(anim_lib_lease_count(ANIM_LEASE_CURVES), 0);
}

TEST_F(anim_lib_test, init_resets_players_rigs_and_bone_levels) {
  const std::vector<uint8_t> image = chain_rig(2);
  ASSERT_NE(anim_rig_register("chain", image.data(), static_cast<uint32_t>(image.size()), true), nullptr);
  const int h = anim_player_alloc(anim_rig_get("chain"), -1);
  ASSERT_TRUE(anim_player_alloc_bones(h));
  anim_lib_init();
  EXPECT_EQ(anim_rig_count(), 0);
  EXPECT_EQ(anim_player_used_count(), 0);
  EXPECT_EQ(anim_player_resolve(h), nullptr);
  EXPECT_EQ(anim_lib_lease_count(ANIM_LEASE_SMALL_BONES), 0);
  // The pages leased before the init must be back as well, since the players that held them can no
  // longer release them.
  EXPECT_EQ(anim_lib_bone_pool(false)->free_pages(), anim_lib_bone_pool(false)->page_count());
  for (int i = 0; i < ANIM_RIG_MAX_BONES; ++i) EXPECT_EQ(anim_lib_default_bone_levels()[i], 1);
  // Init does not start the slot's generations over: the same slot comes back one generation
  // later, so a handle kept from before the init cannot resolve to the new player.
  EXPECT_EQ(anim_player_alloc(nullptr, -1), h % ANIM_PLAYER_CAPACITY + ANIM_PLAYER_CAPACITY);
}

TEST_F(anim_lib_test, unload_all_keeps_persistent_rigs) {
  const std::vector<uint8_t> a = chain_rig(2, "a"), b = chain_rig(2, "b");
  // The last argument alone decides what happens here: true keeps a rig through
  // anim_lib_unload_all, false lets it go.
  anim_rig_register("kept", a.data(), static_cast<uint32_t>(a.size()), true);
  anim_rig_register("level", b.data(), static_cast<uint32_t>(b.size()), false);
  anim_lib_unload_all();
  EXPECT_NE(anim_rig_get("kept"), nullptr);
  EXPECT_EQ(anim_rig_get("level"), nullptr);
}

}  // namespace
