// The object hierarchy: respawn roots, restored handles, section 13 of the saved world, removed
// objects of unloaded zones, area clearing around restored objects, descendant walks.
#include <algorithm>

#include "base/cfile.h"
#include "tests/world/stream_fixture.h"

namespace {

using namespace stream_test;
using zone_test::level_handle;
using zone_test::make_record;
using zone_test::record_desc;
using zone_test::zone_bytes;

// Checks which level objects are brought back and how that knowledge is saved. Zone records feed
// the respawn roots, while two sets of handles, removed and restored, are written to and read from
// a section of the saved world. A removed object returns in a fixed order: hierarchy_reset_pass
// marks the old copy for destruction, world_run_pending deletes it, and hierarchy_restore_pass
// creates it again and drops its handle from the removed set. The sets outlive single calls, so
// tests that need them empty call object_hierarchy_init.
constexpr const char* ZONE_NAME = "terr_07_08";

// Enters a node as a zone record would.
void enter(object_handle handle, object_handle parent, uint16_t flags, object_handle first_child = OBJECT_HANDLE_NONE) {
  zone_object_record record;
  record.handle = handle;
  record.parent = parent;
  record.flags = flags;
  record.first_child = first_child;
  // Registers the record only and creates no object, so the root tests work on handles alone.
  hierarchy_register_record(&record);
}

// Builds the section by hand: a 2-byte count and 4-byte handles for the removed set, then the same
// for the restored set, low byte first. section({1}, {}) gives 01 00, 01 00 00 00, 00 00, which is
// 8 bytes.
std::vector<uint8_t> section(std::initializer_list<uint32_t> removed, std::initializer_list<uint32_t> restored) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(removed.size()), 2);
  for (uint32_t h : removed) put(h, 4);
  put(static_cast<uint32_t>(restored.size()), 2);
  for (uint32_t h : restored) put(h, 4);
  return bytes;
}

// Takes its own copy of the bytes, which stays alive until the file is closed. A failed open
// counts as a refusal, just like a failed read.
bool read_section(std::vector<uint8_t> bytes) {
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb");
  const bool ok = file && hierarchy_sets_read(file);
  if (file) cf_close(file);
  return ok;
}

class object_hierarchy_test : public stream_world {
 protected:
  void SetUp() override {
    stream_world::SetUp();
    centre_ = zone_center_from_name(ZONE_NAME);
  }

  // Registers the zone file, enters its records in the hierarchy, creates its objects.
  world_zone* load_zone(const std::vector<record_desc>& descs) {
    const zone_file* file = register_zone_file(ZONE_NAME, zone_bytes(descs));
    world_zone* z = zone(ZONE_NAME);
    // EXPECT is used because ASSERT returns without a value, which a method returning a zone can't
    // do. After a failure the loading therefore carries on.
    EXPECT_TRUE(zone_reserve_from_file(w_, (std::string(ZONE_NAME) + ZONE_EXTENSION).c_str(), file)) << message();
    EXPECT_TRUE(zone_load_objects(w_, z, file, false)) << message();
    z->state = ZONE_STATE_OBJECTS_CREATED;
    return z;
  }

  vector3 centre_;
};

TEST_F(object_hierarchy_test, respawn_roots_cover_their_subtrees_and_run_time_handles_are_never_restored) {
  const object_handle top = level_handle(7, 8, 1), inner = level_handle(7, 8, 2), late_parent = level_handle(7, 8, 3),
                      early_child = level_handle(7, 8, 4), world_level = level_handle(7, 8, 5);
  enter(top, OBJECT_HANDLE_NONE, ZONE_RECORD_RESPAWN_ROOT, inner);
  enter(inner, top, ZONE_RECORD_RESPAWN_ROOT);
  EXPECT_TRUE(respawn_roots_contains(top));
  EXPECT_FALSE(respawn_roots_contains(inner));  // inside a root's subtree

  // A root entered after a root below it takes its place.
  enter(early_child, late_parent, ZONE_RECORD_RESPAWN_ROOT);
  // Its parent has not been entered yet, so for now it stands as a root of its own.
  EXPECT_TRUE(respawn_roots_contains(early_child));
  // The parent names early_child as its first child, which links it down to the root already held.
  enter(late_parent, OBJECT_HANDLE_NONE, ZONE_RECORD_RESPAWN_ROOT, early_child);
  EXPECT_TRUE(respawn_roots_contains(late_parent));
  EXPECT_FALSE(respawn_roots_contains(early_child));

  // The world-level flag wins over the root flag.
  enter(world_level, OBJECT_HANDLE_NONE, ZONE_RECORD_RESPAWN_ROOT | ZONE_RECORD_WORLD_LEVEL);
  EXPECT_FALSE(respawn_roots_contains(world_level));

  const object_handle runtime = 0x78ff0001u;
  // A run-time handle in the section does not make the read fail; it just never counts as
  // restored.
  ASSERT_TRUE(read_section(section({}, {runtime, top}))) << message();
  EXPECT_FALSE(hierarchy_is_restored(runtime));
  EXPECT_TRUE(hierarchy_is_restored(inner));  // through its parent
  EXPECT_FALSE(hierarchy_is_restored(late_parent));
}

TEST_F(object_hierarchy_test, section_13_round_trips_handle_for_handle_and_refuses_damaged_sets) {
  const std::vector<uint32_t> removed = {0x78000001u, 0x78000002u, 0x12000003u};
  const std::vector<uint32_t> restored = {0x78000010u, 0xf0000011u};
  for (uint32_t h : removed) removed_objects_add(h);
  // Reading adds to the sets and does not replace them: this section lists no removed handles, yet
  // the three added above are still there when the sets are written.
  ASSERT_TRUE(read_section(section({}, {0x78000010u, 0xf0000011u})));

  uint8_t bytes[64] = {};
  cfile* out = cf_open_memory(bytes, sizeof bytes, "wb");
  ASSERT_TRUE(hierarchy_sets_write(out));
  const int64_t size = cf_tell(out);
  cf_close(out);
  EXPECT_EQ(size, 2 + 4 * 3 + 2 + 4 * 2);
  EXPECT_EQ(bytes[0], 3);
  // The restored count starts at byte 14, after the 2-byte count and three handles of 4 bytes.
  EXPECT_EQ(bytes[14], 2);

  // Empties both sets, so that the counts below can come only from the bytes read back.
  object_hierarchy_init();
  ASSERT_TRUE(read_section(std::vector<uint8_t>(bytes, bytes + size))) << message();
  EXPECT_EQ(removed_objects_count(), 3);
  EXPECT_EQ(restored_objects_count(), 2);
  for (uint32_t h : removed) EXPECT_TRUE(removed_objects_contains(h)) << std::hex << h;
  for (uint32_t h : restored) EXPECT_TRUE(restored_objects_contains(h)) << std::hex << h;

  std::vector<uint8_t> too_many = section({}, {});
  too_many[0] = 0x01;  // 3073 handles
  // Low byte first, 0x0c01 is 12 * 256 + 1 = 3073, one above the limit.
  too_many[1] = 0x0c;
  std::vector<uint8_t> short_removed = section({1, 2}, {});
  // Keeps the count of 2 but only the first handle.
  short_removed.resize(2 + 4);
  std::vector<uint8_t> restored_past_capacity = section({1}, {});
  // Bytes 6 and 7 hold the restored count, after the removed count and its one handle. 0x0801 is 8
  // * 256 + 1 = 2049.
  restored_past_capacity[6] = 0x01;  // 2049 handles
  restored_past_capacity[7] = 0x08;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } damaged[] = {
      {"empty", {}},
      {"removed count above 3072", too_many},
      {"removed handles past the end", short_removed},
      {"restored count above 2048", restored_past_capacity},
      {"restored count missing", {1, 0, 5, 0, 0, 0}},
  };
  for (const auto& d : damaged) {
    object_hierarchy_init();
    EXPECT_FALSE(read_section(d.bytes)) << d.what;
    EXPECT_FALSE(message().empty()) << d.what;
    // A refused section leaves nothing behind, even when its removed half was readable and the
    // damage comes later.
    EXPECT_EQ(removed_objects_count() + restored_objects_count(), 0) << d.what;
  }
}

TEST_F(object_hierarchy_test, a_removed_object_waits_for_its_zone_and_comes_back_though_the_state_does_not_list_it) {
  const object_handle zone_h = level_handle(7, 8, 1), removed = level_handle(7, 8, 2), kept = level_handle(7, 8, 3);
  world_zone* z =
      load_zone({{"obj_zone", zone_h, centre_}, {"navpoint", removed, centre_}, {"navpoint", kept, centre_}});
  ASSERT_TRUE(object_destroy_by_handle(removed, w_, false));
  world_run_pending(w_, PENDING_DELETE);
  // The state is collected after the deletion, so it lists kept but not removed.
  ASSERT_TRUE(zone_state_collect(w_, z)) << message();
  ASSERT_TRUE(zone_state_compress(z, w_)) << message();
  zone_release(w_, z);
  world_run_pending(w_, PENDING_DELETE);
  ASSERT_EQ(object_from_handle(w_, kept), nullptr);

  removed_objects_add(removed);
  // With the zone unloaded there is nothing to create the object in, so the passes must leave its
  // handle waiting in the set, however many frames go by.
  for (int frame = 0; frame < 2; ++frame) {
    hierarchy_reset_pass(w_);
    world_run_pending(w_, PENDING_DELETE);
    hierarchy_restore_pass(w_);
  }
  EXPECT_TRUE(removed_objects_contains(removed));

  // Loading the zone serves the waiting handle: the object is created and its handle leaves the
  // set without another restore pass.
  ASSERT_TRUE(zone_load_objects(w_, z, zone_file_for_zone(z), false)) << message();
  EXPECT_NE(object_from_handle(w_, removed), nullptr);
  EXPECT_NE(object_from_handle(w_, kept), nullptr);
  EXPECT_FALSE(removed_objects_contains(removed));
}

TEST_F(object_hierarchy_test, restoring_an_object_clears_the_vehicles_around_it_but_not_the_players) {
  const object_handle zone_h = level_handle(7, 8, 1), restored = level_handle(7, 8, 2);
  const vector3 spot = centre_ + vector3{50, 0, 0};
  load_zone({{"obj_zone", zone_h, centre_}, {"navpoint", restored, spot}});
  world_zone* z = zone_from_handle(restored, w_);
  object* blocking = add("test_vehicle", spot, z);
  // Half a metre from the spot, so it is in the way as much as the first vehicle; only belonging
  // to the player spares it. The third one, 40 metres off, is simply out of reach.
  object* players = add("test_vehicle", spot + vector3{0.5f, 0, 0}, z);
  object* elsewhere = add("test_vehicle", spot + vector3{40, 0, 0}, z);
  local_player_set_vehicle(players->handle);
  object* old = object_from_handle(w_, restored);

  removed_objects_add(restored);
  hierarchy_reset_pass(w_);
  EXPECT_TRUE(old->is_being_destroyed());
  // Must run between the two passes, so that the handle is free for the new object. The old
  // pointer is not to be used after this.
  world_run_pending(w_, PENDING_DELETE);
  hierarchy_restore_pass(w_);

  object* again = object_from_handle(w_, restored);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->is_being_destroyed());
  EXPECT_FALSE(removed_objects_contains(restored));
  EXPECT_TRUE(blocking->is_being_destroyed());
  EXPECT_FALSE(players->is_being_destroyed());
  EXPECT_FALSE(elsewhere->is_being_destroyed());
}

TEST_F(object_hierarchy_test, a_removed_world_level_object_comes_back_from_the_persistent_zone_each_frame) {
  const char* persistent_name = "terr_persistent_15_00";
  // The handle names zone 7, 8, while the object's record is stored in the file of the persistent
  // zone, so the handle alone does not tell where to restore it from.
  const object_handle world_level = level_handle(7, 8, 9), persistent_object = level_handle(15, 0, 1);
  const zone_file* file = register_zone_file(
      persistent_name, zone_bytes({{"obj_zone", persistent_object, centre_},
                                   {"navpoint", world_level, centre_, OBJECT_HANDLE_NONE, ZONE_RECORD_WORLD_LEVEL}},
                                  ZONE_FLAG_CREATE_WORLD_LEVEL));
  zone(ZONE_NAME);  // the zone the object's handle names, its own objects not loaded
  world_zone* persistent = zone(persistent_name);
  ASSERT_TRUE(zone_reserve_from_file(w_, (std::string(persistent_name) + ZONE_EXTENSION).c_str(), file)) << message();
  ASSERT_TRUE(zone_load_objects(w_, persistent, file, false)) << message();
  persistent->state = ZONE_STATE_OBJECTS_CREATED;
  object* old = object_from_handle(w_, world_level);
  ASSERT_NE(old, nullptr);

  removed_objects_add(world_level);
  hierarchy_reset_pass(w_);
  EXPECT_TRUE(old->is_being_destroyed());
  world_run_pending(w_, PENDING_DELETE);
  hierarchy_restore_pass(w_);
  object* again = object_from_handle(w_, world_level);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->has_flag_b(OBJECT_B_WORLD_LEVEL));
  EXPECT_FALSE(removed_objects_contains(world_level));
}

// Refuses one object and accepts the others. The data is the address of a pointer to the refused
// object, hence the double indirection.
bool refuse_first(object* obj, int, void* data) { return obj != *static_cast<object**>(data); }

TEST_F(object_hierarchy_test, descendants_are_collected_in_pre_order_through_refused_children_until_the_list_fills) {
  world_zone* z = zone(ZONE_NAME);
  object* top = add("test_streamed", centre_, z);
  object* first = add("test_streamed", centre_, z, top->handle);
  object* grandchild = add("test_streamed", centre_, z, first->handle);
  object* second = add("test_streamed", centre_, z, top->handle);
  object* items[8];
  fixed_array<object*> list{items, 8, 0};
  // False means the walk ended before the list was full.
  EXPECT_FALSE(object_collect_descendants(top, &list, nullptr, nullptr));
  ASSERT_EQ(list.count, 3);
  // The order of the two siblings is left open, but a child must directly follow its parent. First
  // is therefore at 0, or at 1 when second comes before it; at 2 there would be no place left for
  // the grandchild.
  const int at_first = static_cast<int>(std::find(items, items + 3, first) - items);
  ASSERT_LT(at_first, 2);
  EXPECT_EQ(items[at_first + 1], grandchild);
  EXPECT_NE(std::find(items, items + 3, second), items + 3);

  list.count = 0;
  EXPECT_FALSE(object_collect_descendants(top, &list, refuse_first, &first));
  EXPECT_EQ(list.count, 2);  // the refused child's own child is still taken
  EXPECT_NE(std::find(items, items + 2, grandchild), items + 2);

  fixed_array<object*> small{items, 1, 0};
  // With room for one object the walk stops early and returns true.
  EXPECT_TRUE(object_collect_descendants(top, &small, nullptr, nullptr));
  EXPECT_EQ(small.count, 1);
}

}  // namespace
