// Objects from zone and layer files and saved zone states: creation rules, the parent-first batch,
// collect / compress / reload, reserving serials, layers.
#include "world/zone_objects.h"
#include "world/level_objects/start_nodes.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/compress.h"
#include "physics/collision_filter.h"
#include "tests/world/world_fixture.h"
#include "tests/world/zone_fixture.h"
#include "weapons/item.h"
#include "world/object_classes.h"
#include "world/object_names.h"
#include "world/zone_files.h"
#include "world/zone_left_out.h"
#include "world/zone_state.h"

namespace {

using namespace zone_test;

// Builds zone and layer images in memory, registers them as loaded files and checks which objects
// a world ends up with, mostly by looking up their handles. A zone's round trip is load,
// zone_state_collect, zone_state_compress, then the pending deletes; the next load of the same
// zone reads the state left in its buffer beside the file. The tests share the fixture's world and
// image bytes, and also process-wide settings (match state, left-out list, open collect session,
// registered files) that TearDown puts back. The object_batches tests go one level lower and hand
// objects made from records straight to object_add_batch.
constexpr const char* K_ZONE = "terr_07_08";
constexpr const char* K_ZONE_FILE = "terr_07_08.zvkzone_pc";

// A class that writes a large buffer property: its records fill a state quickly.
class bulky_object : public object {
 public:
  const char* get_class_name() override { return "test_bulky"; }
  void release() override;
  // A write adds the 60000 bytes after the base's own properties and fails if the block cannot
  // take them. A read stops after the base, so the payload costs room in a state but is never
  // looked at on the way back.
  bool serialize_prop_block(prop_block* block, bool read) override {
    if (!object::serialize_prop_block(block, read)) return false;
    if (read) return true;
    static uint8_t payload[60000];
    prop_record* record = prop_block_add(block, pk_shape_state, sizeof payload, PROP_TYPE_BUFFER);
    if (!record) return false;
    memcpy(prop_record_value(record), payload, sizeof payload);
    return true;
  }
};

// Built on first use and then shared by the registered create function and release(), so an object
// goes back to the pool it was taken from. With 16 slots it is smaller than the 40 records of the
// full-pool test and larger than the nine objects of the oversized collect.
object_class_pool<bulky_object, 16>& bulky_pool() {
  static object_class_pool<bulky_object, 16> pool("test bulky");
  return pool;
}
void bulky_object::release() { bulky_pool().give_back(this); }

// A class whose property write refuses (a mover whose removal is pending).
class refusing_object : public object {
 public:
  const char* get_class_name() override { return "test_refusing"; }
  void release() override;
  // The && ends a write before the base runs, so it fails with nothing added here. A read still
  // reaches the base, which lets the tests create the object from a property block like one of
  // another class.
  bool serialize_prop_block(prop_block* block, bool read) override {
    return read && object::serialize_prop_block(block, read);
  }
};
object_class_pool<refusing_object, 4>& refusing_pool() {
  static object_class_pool<refusing_object, 4> pool("test refusing");
  return pool;
}
void refusing_object::release() { refusing_pool().give_back(this); }

// A constraint class (type 18) with room for more than one batch takes.
class test_constraint : public object {
 public:
  const char* get_class_name() override { return "test_constraint"; }
  void release() override;
};
// The batch test makes 513 of these. With 520 slots the pool cannot be what stops the last one, so
// the loss of one object has to come from the batch's own limit of 512.
object_class_pool<test_constraint, 520>& constraint_pool() {
  static object_class_pool<test_constraint, 520> pool("test constraints");
  return pool;
}
void test_constraint::release() { constraint_pool().give_back(this); }

bool test_classes_register() {
  // SetUp calls this before each test, but the static runs the registrations once per process and
  // keeps their result, so a failed one fails each later SetUp too. The && chain stops at the
  // first refusal. The last number of each call matches the size of that class's pool: 16, 4 and
  // 520.
  static const bool registered = [] {
    // The three calls write their id to this one local and nothing reads it; the tests name their
    // classes by string.
    uint32_t id;
    return object_type_registry_register(
               &id, "test_bulky", [] { return static_cast<object*>(bulky_pool().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = 4;
                 *subtype = 0xff;
               },
               [] { return 1; }, [] { return "test_bulky"; }, 0, 16) &&
           object_type_registry_register(
               &id, "test_refusing", [] { return static_cast<object*>(refusing_pool().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = 4;
                 *subtype = 0xff;
               },
               [] { return 1; }, [] { return "test_refusing"; }, 0, 4) &&
           object_type_registry_register(
               &id, "test_constraint", [] { return static_cast<object*>(constraint_pool().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = OBJECT_TYPE_CONSTRAINT;
                 *subtype = 0xff;
               },
               [] { return 1; }, [] { return "test_constraint"; }, 0, 520);
  }();
  return registered;
}

class zone_objects : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_classes_register()) << thread_scratch_text();
    world_test::SetUp();
    g_multi_match = {};
  }
  // A failed ASSERT leaves a test at once and skips the clean-up at its end, so whatever outlives
  // the fixture is put back here: the match state, the left-out list and a collect session that
  // may still be open.
  void TearDown() override {
    g_multi_match = {};
    zone_left_out_clear();
    zone_state_abandon();
    world_test::TearDown();
    // The registered files refer to bytes in images_, which is destroyed after TearDown, so they
    // are dropped while those bytes still exist.
    zone_files_reset();
  }

  // Registers the image under `name` (the bytes stay with the test) and returns its record.
  const zone_file* register_file(const std::string& name, std::vector<uint8_t> bytes) {
    // Earlier files must stay readable as more are added. When images_ grows, its inner vectors
    // are moved and keep their heap buffers, so a data() pointer registered before still holds. A
    // container that copied its elements on growth would break this.
    images_.push_back(std::move(bytes));
    EXPECT_TRUE(zone_file_loaded(name.c_str(), images_.back().data(), static_cast<uint32_t>(images_.back().size())))
        << thread_scratch_text();
    return zone_file_find(name.c_str());
  }

  // Asks for the removal of each object, then runs the pending deletes that carry it out. Tests
  // call this before they remove the zone or load the same file again, since the same handles are
  // about to be used once more.
  void destroy_all() {
    for (int i = w_->object_count - 1; i >= 0; --i) object_destroy(w_->objects[i], w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }

  std::vector<std::vector<uint8_t>> images_;
  vector3 centre_ = zone_center_from_name(K_ZONE);
};

TEST_F(zone_objects, records_become_objects_by_the_creation_rules_and_children_follow_their_parents) {
  // Column 7 and row 8 give the top byte (7 << 4) | 8 = 0x78, so the parent is 0x78000001 and the
  // cell agrees with the name terr_07_08. The other tests number their level objects the same way.
  const object_handle parent = level_handle(7, 8, 1), child = level_handle(7, 8, 2), zone_h = level_handle(7, 8, 3),
                      world_level = level_handle(7, 8, 4), never = level_handle(7, 8, 5),
                      unknown = level_handle(7, 8, 6);
  const std::vector<record_desc> descs = {
      {"navpoint", child, centre_, parent},  // the child's record comes first
      {"object_guard_node", parent, centre_ + vector3{1, 0, 0}, OBJECT_HANDLE_NONE,
       ZONE_RECORD_SPATIAL | ZONE_RECORD_FLAG_A6, "parent"},
      {"obj_zone", zone_h, centre_},
      {"ladder", world_level, centre_, OBJECT_HANDLE_NONE, ZONE_RECORD_WORLD_LEVEL},
      {"ladder", never, centre_, OBJECT_HANDLE_NONE, ZONE_RECORD_NEVER_CREATED},
      {"no_such_class", unknown, centre_},
  };
  // The records are the same in both rows; one header flag decides whether the ladder marked
  // ZONE_RECORD_WORLD_LEVEL is made.
  const struct {
    uint32_t header_flags;
    bool world_level_created;
  } rows[] = {{0, false}, {ZONE_FLAG_CREATE_WORLD_LEVEL, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.header_flags);
    const zone_file* file = register_file(K_ZONE_FILE, zone_bytes(descs, row.header_flags));
    world_zone* z = zone(K_ZONE);
    ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
    object* p = object_from_handle(w_, parent);
    object* c = object_from_handle(w_, child);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent_handle, parent);
    EXPECT_EQ(p->first_child, c);
    EXPECT_TRUE(p->has_flag_b(OBJECT_B_FIXED_HANDLE));
    EXPECT_TRUE(p->has_flag_d(OBJECT_D_ATTACHES));
    EXPECT_TRUE(p->has_flag_a(OBJECT_A_RECORD_FLAG_20));
    // The child's record carries no flags while its parent's has two, so a clear bit here shows
    // that the flag comes from an object's own record and is not handed down.
    EXPECT_FALSE(c->has_flag_d(OBJECT_D_ATTACHES));
    EXPECT_STREQ(object_get_name(p), "parent");
    EXPECT_NE(object_from_handle(w_, zone_h), nullptr);
    object* wl = object_from_handle(w_, world_level);
    EXPECT_EQ(wl != nullptr, row.world_level_created);
    if (wl) {
      EXPECT_TRUE(wl->has_flag_b(OBJECT_B_WORLD_LEVEL));
    }
    EXPECT_EQ(object_from_handle(w_, never), nullptr);
    EXPECT_EQ(object_from_handle(w_, unknown), nullptr);
    // Of six records, the parent, the child and the zone object are made in both rows. The
    // world-level ladder is the fourth when the header allows it; the never-created ladder and the
    // unknown class add nothing.
    EXPECT_EQ(w_->object_count, row.world_level_created ? 4 : 3);
    // 0.2 x the file size is below the base; created world-level records add their share.
    EXPECT_EQ(z->state_capacity,
              ZONE_STATE_BASE_CAPACITY + (row.world_level_created ? ZONE_STATE_WORLD_LEVEL_EXTRA : 0));
    // Both rows use the same handles, zone name and file name, so objects, zone and file all go
    // before the next row registers its own image.
    destroy_all();
    world_zone_remove(w_, z);
    zone_file_unloaded(K_ZONE_FILE);
  }
}

// The sinks in these tests capture nothing, so what they write to needs static storage: this
// vector here, and a static pointer to a local vector in the next test.
std::vector<std::string> g_zone_warnings;

// More records of a class than its pool holds: the pool's objects are made, and the refusals of
// the rest make one warning with their count, not one line each.
TEST_F(zone_objects, records_past_a_full_pool_are_refused_with_one_warning) {
  std::vector<record_desc> descs;
  for (uint32_t i = 0; i < 40; ++i) descs.push_back({"test_bulky", level_handle(7, 8, i + 1), centre_});
  // Fails for a different reason than the full pool, which is why two warnings are expected below
  // and not one with a count of all the refusals.
  descs.push_back({"no_such_class", level_handle(7, 8, 41), centre_});
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes(descs, 0));
  world_zone* z = zone(K_ZONE);
  // Read before the load, so that the expected numbers follow the slots really free instead of
  // assuming all 16.
  const int free_before = bulky_pool().pool().free_count();
  g_zone_warnings.clear();
  debug_set_sink([](const char* line) { g_zone_warnings.push_back(line); });
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  debug_set_sink(nullptr);
  EXPECT_EQ(bulky_pool().pool().free_count(), 0);
  int made = 0;
  for (uint32_t i = 0; i < 40; ++i) made += object_from_handle(w_, level_handle(7, 8, i + 1)) != nullptr;
  EXPECT_EQ(made, free_before);
  ASSERT_EQ(g_zone_warnings.size(), 2u);
  char first[64];
  // Records are made in file order, so the first one refused comes right after the last free slot.
  // With 16 slots free, ids 1 to 16 are made and the text is "24 objects not created (the first
  // 0x78000011)", since id 17 is 0x11.
  snprintf(first, sizeof first, "%d objects not created (the first 0x%08x)", 40 - free_before,
           level_handle(7, 8, uint32_t(free_before) + 1));
  EXPECT_NE(g_zone_warnings[0].find(first), std::string::npos) << g_zone_warnings[0];
  EXPECT_NE(g_zone_warnings[0].find("\"test_bulky\" objects is full"), std::string::npos) << g_zone_warnings[0];
  EXPECT_NE(g_zone_warnings[1].find("not created"), std::string::npos) << "another reason: its own warning";
  destroy_all();
  world_zone_remove(w_, z);
  zone_file_unloaded(K_ZONE_FILE);
}

// A record whose box or placement holds a NaN or an infinity is skipped with a warning naming the
// file and the object; the file's other records are created.
TEST_F(zone_objects, a_record_with_numbers_that_are_not_finite_is_skipped_with_a_warning) {
  const object_handle good = level_handle(7, 8, 1), bad = level_handle(7, 8, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    // One signature serves all the cases: both bad values are passed in, and each case uses one of
    // them. The box cases leave the properties finite and the placement cases leave the box
    // finite, so each depends on a single check of the loader.
    void (*spoil)(zone_object_record*, float, float);
  } cases[] = {
      {"box min", [](zone_object_record* r, float n, float) { r->box.min.x = n; }},
      {"box max", [](zone_object_record* r, float, float i) { r->box.max.z = i; }},
      {"just_pos",
       [](zone_object_record* r, float n, float) {
         const float xyz[3] = {0, n, 0};
         prop_block_set_value(&r->properties, pk_just_pos.hash, xyz, sizeof xyz);
       }},
      {"op",
       [](zone_object_record* r, float, float i) {
         // make_record has already stored a finite just_pos. It is dropped so that the op
         // transform is the record's one placement; its position is finite and the infinity sits
         // in the matrix alone.
         prop_block_free(&r->properties);
         matrix33 turned;
         turned.right.x = i;
         prop_block_set_transform(&r->properties, pk_op, {1, 2, 3}, turned);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zone_image image;
    ASSERT_TRUE(zone_image_add(&image, make_record({"navpoint", good, centre_})));
    // The image is put together by hand because the record has to be changed between make_record
    // and zone_image_add, a point that zone_bytes gives no access to.
    zone_object_record spoiled = make_record({"navpoint", bad, centre_});
    c.spoil(&spoiled, nan, inf);
    ASSERT_TRUE(zone_image_add(&image, spoiled));
    memory_sink sink;
    ASSERT_TRUE(zone_image_write(image, 0, 0, sink));
    const zone_file* file = register_file(K_ZONE_FILE, sink.bytes());
    std::vector<std::string> warnings;
    static std::vector<std::string>* seen;
    seen = &warnings;
    debug_set_sink([](const char* line) { seen->push_back(line); });
    world_zone* z = zone(K_ZONE);
    // An EXPECT, not an ASSERT: the test must go on to remove the sink, which writes through a
    // pointer to this pass's local vector.
    EXPECT_TRUE(zone_load_objects(w_, z, file, false)) << message();
    debug_set_sink(nullptr);
    EXPECT_NE(object_from_handle(w_, good), nullptr);
    EXPECT_EQ(object_from_handle(w_, bad), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    // 0x78000002 is level_handle(7, 8, 2), the spoiled record. Naming the file and the handle is
    // what lets someone find the record in the data.
    for (const char* part : {K_ZONE_FILE, "0x78000002", "not finite", "skipped"})
      EXPECT_NE(warnings[0].find(part), std::string::npos) << warnings[0] << " lacks " << part;
    destroy_all();
    world_zone_remove(w_, z);
    zone_file_unloaded(K_ZONE_FILE);
  }
}

TEST_F(zone_objects, in_a_match_records_are_created_only_for_the_current_mode) {
  const object_handle mode1 = level_handle(7, 8, 1), mode2 = level_handle(7, 8, 2), zone_h = level_handle(7, 8, 3);
  // 0x0200 and 0x0400 are 0x0100 shifted left by modes 1 and 2. The image does not depend on the
  // match, so it is registered once and loaded again for each row into a new zone.
  const zone_file* file =
      register_file(K_ZONE_FILE, zone_bytes({{"navpoint", mode1, centre_, OBJECT_HANDLE_NONE, 0x0200},
                                             {"navpoint", mode2, centre_, OBJECT_HANDLE_NONE, 0x0400},
                                             {"obj_zone", zone_h, centre_}}));
  const struct {
    multi_match_state match;
    bool mode1, mode2;
  } rows[] = {
      {{0, 0, -1, 0}, true, true},  // single player: every record
      {{1, 1, 1, 0}, true, false},  // mode 1: mask 0x0200
      {{1, 1, 2, 0}, false, true},
      {{1, 1, 1, 1}, true, true},  // the local party mode does not filter
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.match.game_mode);
    g_multi_match = row.match;
    world_zone* z = zone(K_ZONE);
    ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
    EXPECT_EQ(object_from_handle(w_, mode1) != nullptr, row.mode1);
    EXPECT_EQ(object_from_handle(w_, mode2) != nullptr, row.mode2);
    EXPECT_NE(object_from_handle(w_, zone_h), nullptr);  // the zone object always
    g_multi_match = {};
    destroy_all();
    world_zone_remove(w_, z);
  }
}

TEST_F(zone_objects, a_collected_state_recreates_the_runtime_objects_and_the_listed_level_objects) {
  const object_handle zone_h = level_handle(7, 8, 1), kept = level_handle(7, 8, 2), gone = level_handle(7, 8, 3);
  const zone_file* file = register_file(
      K_ZONE_FILE,
      zone_bytes({{"obj_zone", zone_h, centre_}, {"navpoint", kept, centre_}, {"navpoint", gone, centre_}}));
  world_zone* z = zone(K_ZONE);
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  // Its record stays in the file, so the reload further down has to learn from the saved state
  // that this navpoint is not to come back.
  ASSERT_TRUE(object_destroy_by_handle(gone, w_, false));

  prop_block block;
  float xyz[3] = {centre_.x + 3, 1, centre_.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const uint8_t initial = 1;
  // A property of player_start itself, not of the object base. Finding it set after the reload
  // shows that the state carries what a class adds, besides position, name and parent.
  prop_block_set_value(&block, pk_initial_spawn.hash, &initial, 1);
  prop_block_add_string("spawn", &block, pk_display_name);
  object* start = object_create(w_, class_id("player_start"), &block, z, OBJECT_HANDLE_NONE);
  object* ladder = create("ladder", centre_ + vector3{5, 0, 0}, z, "rungs");
  object* child = create("ladder", centre_ + vector3{6, 0, 0}, z, "child", start->handle);
  ASSERT_TRUE(start && ladder && child) << message();
  ASSERT_EQ(child->parent_handle, start->handle);
  const object_handle runtime[] = {start->handle, ladder->handle, child->handle};
  // Finishes the removal of the navpoint destroyed above, so that it has left the world before the
  // collect gathers the zone's objects.
  world_run_pending(w_, PENDING_DELETE);

  ASSERT_TRUE(zone_state_collect(w_, z)) << message();
  EXPECT_NE(object_from_handle(w_, kept), nullptr);  // nothing goes before the state is compressed
  // Compress is the step that fills the zone's buffer and gives up the collected objects; they
  // leave the world in the pending deletes after it.
  ASSERT_TRUE(zone_state_compress(z, w_)) << message();
  EXPECT_GT(z->state_bytes, 0);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(w_->object_count, 1);  // the zone object is never collected
  // The objects are gone but their serials stay taken. Were they free, a new run-time object could
  // be given a handle that the saved state is going to bring back.
  for (object_handle h : runtime) EXPECT_TRUE(zone_serial_used(z, handle_serial(h)));
  destroy_all();

  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  EXPECT_NE(object_from_handle(w_, zone_h), nullptr);
  EXPECT_NE(object_from_handle(w_, kept), nullptr);
  // The file alone would create this one again. With a state present, a level object returns if
  // the state lists it, as it does the kept one.
  EXPECT_EQ(object_from_handle(w_, gone), nullptr);
  player_start* start_again = player_start_from_object(object_from_handle(w_, runtime[0]));
  ASSERT_NE(start_again, nullptr);
  EXPECT_TRUE(start_again->initial_spawn);
  EXPECT_STREQ(object_get_name(start_again), "spawn");
  EXPECT_EQ(start_again->position.x, centre_.x + 3);
  object* ladder_again = object_from_handle(w_, runtime[1]);
  ASSERT_NE(ladder_again, nullptr);
  EXPECT_STREQ(ladder_again->get_class_name(), "ladder");
  EXPECT_STREQ(object_get_name(ladder_again), "rungs");
  object* child_again = object_from_handle(w_, runtime[2]);
  ASSERT_NE(child_again, nullptr);
  EXPECT_EQ(child_again->parent_handle, runtime[0]);
  // The zone object from the file, the kept navpoint, and the three run-time objects: start,
  // ladder and child.
  EXPECT_EQ(w_->object_count, 5);

  // Reserving the same state in a fresh zone marks exactly the run-time serials.
  std::vector<uint8_t> state(z->state_buffer, z->state_buffer + z->state_bytes);
  // State bytes and capacity are copied out first, because the zone that holds them is removed
  // before they are put into a new one.
  const int32_t capacity = z->state_capacity;
  destroy_all();
  world_zone_remove(w_, z);
  z = zone(K_ZONE);
  ASSERT_TRUE(zone_state_buffer_allocate(z, capacity));
  memcpy(z->state_buffer, state.data(), state.size());
  // Set by hand with the copied bytes, as it tells how much of the buffer is state; the capacity
  // may be larger.
  z->state_bytes = static_cast<int32_t>(state.size());
  ASSERT_TRUE(zone_reserve_from_file(w_, K_ZONE_FILE, file)) << message();
  EXPECT_EQ(w_->object_count, 0);
  int used = 0;
  // Goes through the whole range of serials, so a mark made for a level object, such as the
  // navpoint the state also lists, would raise the count above 3.
  for (uint32_t serial = 0; serial < ZONE_SERIALS; ++serial) used += zone_serial_used(z, serial);
  EXPECT_EQ(used, 3);
  for (object_handle h : runtime) EXPECT_TRUE(zone_serial_used(z, handle_serial(h)));
}

// Items go through the zone's state naming their rows by index: they come back with the same
// rows, and a state naming an index past the table (the table shrank since) makes no item.
TEST_F(zone_objects, items_in_a_zone_state_come_back_with_their_rows_by_index) {
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes({{"obj_zone", level_handle(7, 8, 1), centre_}}));
  world_zone* z = zone(K_ZONE);
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  // The order gives the indices: "first" is 0, "second" 1 and "third" 2. The items below use 2 and
  // 0, one that a shorter table loses and one that it keeps.
  ASSERT_TRUE(item_rows_load({"first", "second", "third"}));
  object_handle made[2] = {};
  const char* rows[2] = {"third", "first"};
  for (int i = 0; i < 2; ++i) {
    prop_block block;
    ASSERT_TRUE(item_create_props_init(&block, centre_ + vector3{float(i), 1, 0}, matrix33(), item_info_find(rows[i]),
                                       ITEM_NO_BODY, COLLISION_INFO_ITEM, -1.0f));
    object* it = object_create(w_, class_id("item"), &block, z, OBJECT_HANDLE_NONE);
    ASSERT_NE(it, nullptr) << message();
    made[i] = it->handle;
  }
  // Collect, compress and the pending deletes store the items and take them out; destroy_all then
  // removes the zone object, which is not collected. The lambda returns nothing, as the ASSERT
  // macros require.
  const auto unload = [&] {
    ASSERT_TRUE(zone_state_collect(w_, z)) << message();
    ASSERT_TRUE(zone_state_compress(z, w_)) << message();
    world_run_pending(w_, PENDING_DELETE);
    destroy_all();
  };
  unload();
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  for (int i = 0; i < 2; ++i) {
    item* again = item_from_object(object_from_handle(w_, made[i]));
    ASSERT_NE(again, nullptr) << rows[i];
    EXPECT_EQ(again->info, item_info_find(rows[i])) << rows[i];
  }
  // The second state has to be written while the old table is loaded, so that it still names index
  // 2 for "third". The table is replaced after this and before the next load.
  unload();
  // The table now holds two rows: "third" (index 2) is past it, "first" is still row 0.
  ASSERT_TRUE(item_rows_load({"first", "other"}));
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  EXPECT_EQ(object_from_handle(w_, made[0]), nullptr) << "an index past the table makes no item";
  item* kept = item_from_object(object_from_handle(w_, made[1]));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->info, item_info_find("first"));
}

TEST_F(zone_objects, an_unload_whose_state_does_not_fit_keeps_every_object_and_the_old_state) {
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes({{"navpoint", level_handle(7, 8, 1), centre_}}));
  world_zone* z = zone(K_ZONE);
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  for (int i = 0; i < 4; ++i) ASSERT_NE(create("ladder", centre_ + vector3{float(i), 0, 0}, z, "a ladder"), nullptr);
  const int objects = w_->object_count;
  // 16 bytes are too few for the compressed records but enough for a 9-byte marker, which stands
  // for an older state and is compared byte for byte after the failure.
  ASSERT_TRUE(zone_state_buffer_allocate(z, 16));
  memcpy(z->state_buffer, "old state", 9);
  z->state_bytes = 9;

  ASSERT_TRUE(zone_state_collect(w_, z)) << message();
  // The collect above succeeds because its records fit in memory. The size of the zone's buffer
  // matters first here, once the compressed length is known.
  EXPECT_FALSE(zone_state_compress(z, w_));
  EXPECT_NE(message().find("passes its 16 bytes"), std::string::npos) << message();
  // Would remove any object already marked for deletion, so an unchanged count afterwards means
  // the failed compress had marked none.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(w_->object_count, objects);
  for (int i = 0; i < w_->object_count; ++i) EXPECT_FALSE(w_->objects[i]->is_being_destroyed());
  EXPECT_EQ(z->state_bytes, 9);
  EXPECT_EQ(memcmp(z->state_buffer, "old state", 9), 0);
  // A failure closes the session as well; the next collect in this test starts from there.
  EXPECT_FALSE(zone_state_session_open());

  // Records past the 495,120 bytes of the pool fail the collect the same way.
  ASSERT_TRUE(zone_state_buffer_allocate(z, 1 << 20));
  // Eight payloads are 480000 bytes and would fit, the ninth makes 540000. The buffer is now 1 MB,
  // so it is the record pool that runs out, and the failure comes from the collect instead of the
  // compress.
  for (int i = 0; i < 9; ++i) ASSERT_NE(create("test_bulky", centre_, z), nullptr) << message();
  const int with_bulky = w_->object_count;
  EXPECT_FALSE(zone_state_collect(w_, z));
  EXPECT_NE(message().find("495120"), std::string::npos) << message();
  EXPECT_FALSE(zone_state_session_open());
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(w_->object_count, with_bulky);
  EXPECT_EQ(z->state_bytes, 0);
}

// The state is the zone as it was collected: an object that writes no record is left out (the
// unload goes on), and a run-time object made in the zone before the compress goes with it.
TEST_F(zone_objects, an_object_without_a_record_is_left_out_and_one_made_after_the_collect_goes_with_the_zone) {
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes({{"navpoint", level_handle(7, 8, 1), centre_}}));
  world_zone* z = zone(K_ZONE);
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  object* refusing = create("test_refusing", centre_, z);
  object* kept = create("ladder", centre_ + vector3{1, 0, 0}, z, "kept");
  ASSERT_TRUE(refusing && kept) << message();
  const object_handle refusing_h = refusing->handle, kept_h = kept->handle;

  ASSERT_TRUE(zone_state_collect(w_, z)) << message();
  // Made between the two steps, so the collected records know nothing of it, yet it belongs to the
  // zone that is about to go.
  object* late = create("ladder", centre_ + vector3{2, 0, 0}, z, "late");
  ASSERT_NE(late, nullptr) << message();
  const object_handle late_h = late->handle;
  ASSERT_TRUE(zone_state_compress(z, w_)) << message();
  world_run_pending(w_, PENDING_DELETE);
  for (object_handle h : {refusing_h, kept_h, late_h}) EXPECT_EQ(object_from_handle(w_, h), nullptr) << h;
  // No record in the state needs the serials of these two, so they are free for new objects. The
  // kept ladder's serial stays reserved because its record will ask for that handle again.
  EXPECT_FALSE(zone_serial_used(z, handle_serial(refusing_h)));
  EXPECT_FALSE(zone_serial_used(z, handle_serial(late_h)));
  EXPECT_TRUE(zone_serial_used(z, handle_serial(kept_h)));
  destroy_all();

  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  EXPECT_NE(object_from_handle(w_, kept_h), nullptr);
  EXPECT_EQ(object_from_handle(w_, refusing_h), nullptr);
  EXPECT_EQ(object_from_handle(w_, late_h), nullptr);
}

TEST_F(zone_objects, a_damaged_or_oversized_saved_state_is_refused_and_creates_nothing) {
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes({{"obj_zone", level_handle(7, 8, 1), centre_},
                                                                 {"navpoint", level_handle(7, 8, 2), centre_}}));
  std::vector<uint8_t> version_35 = zone_bytes({}, ZONE_FLAG_NO_INDEX);
  // Overwrites the four bytes at offset 4, where the image has its version. The image is otherwise
  // whole and holds no records, so the version is the one thing to refuse.
  put_u32(&version_35, 4, 35);
  const struct {
    const char* state;
    std::vector<uint8_t> image;  // deflated below unless raw
    bool raw;
    const char* reason;
  } rows[] = {
      {"inflates past 512 KB", std::vector<uint8_t>(ZONE_STATE_IMAGE_MAX + 1, 0), false, "past 512 KB"},
      {"wrong version", version_35, false, "version 35"},
      {"not a zlib stream", std::vector<uint8_t>(64, 0x5a), true, "damaged"},
      {"cut short", zone_bytes({}, ZONE_FLAG_NO_INDEX), false, "ends early"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    std::vector<uint8_t> state = row.image;
    if (!row.raw) {
      state.clear();
      ASSERT_TRUE(zlib_deflate_all(&state, row.image.data(), row.image.size(), 1));
      // The reason text doubles as the switch for this row. Half of a good stream starts correctly
      // and then runs out, unlike the raw 0x5a bytes, which are no zlib stream from the start.
      if (std::string(row.reason) == "ends early") state.resize(state.size() / 2);
    }
    world_zone* z = zone(K_ZONE);
    ASSERT_TRUE(zone_state_buffer_allocate(z, static_cast<int32_t>(state.size())));
    memcpy(z->state_buffer, state.data(), state.size());
    z->state_bytes = static_cast<int32_t>(state.size());
    EXPECT_FALSE(zone_load_objects(w_, z, file, false));
    EXPECT_NE(message().find(row.reason), std::string::npos) << message();
    // The file's own two records are good, but a refused state stops the load before they are
    // made. Creating them anyway would bring the zone back without what the state had recorded.
    EXPECT_EQ(w_->object_count, 0);
    EXPECT_EQ(w_->handle_count, 0);
    world_zone_remove(w_, z);
  }
}

// Stands in for the zone load: makes the objects one at a time from records, then passes both
// arrays to the batch in one call. This gives a test full control over the order of the records
// and their parent links.
class object_batches : public zone_objects {
 protected:
  // Creates objects for the descs in order; null where creation fails.
  void make(const std::vector<record_desc>& descs, bool with_properties = true) {
    for (const record_desc& desc : descs) {
      records_.push_back(make_record(desc));
      if (!with_properties) records_.back().properties = prop_block();
      // A failed creation is stored as null and not skipped, so that objects_[i] and records_[i]
      // keep describing the same entry; the batch gets the two arrays with one count.
      objects_.push_back(object_create_from_record(&records_.back(), w_));
      // Before the batch is added, array_index is the object's place in objects_. Afterwards the
      // constraint test reads it as the order in which the world took the objects.
      if (objects_.back()) objects_.back()->array_index = static_cast<uint16_t>(objects_.size() - 1);
    }
  }
  void add() { object_add_batch(w_, static_cast<int>(objects_.size()), objects_.data(), records_.data()); }

  std::vector<zone_object_record> records_;
  std::vector<object*> objects_;
};

TEST_F(object_batches, deep_or_looping_not_valid_chains_are_released_and_give_back_their_slots) {
  world_zone* z = zone(K_ZONE);
  ASSERT_NE(z, nullptr);
  const int navpoints_before = world_class_objects_used("navpoint");
  std::vector<record_desc> descs;
  // 17 objects, each the parent of the one before: the first added has 16 not-valid ancestors.
  for (uint32_t i = 0; i < 17; ++i)
    descs.push_back(
        {"navpoint", level_handle(7, 8, 100 + i), centre_, i < 16 ? level_handle(7, 8, 101 + i) : OBJECT_HANDLE_NONE});
  // Two objects naming each other as parent.
  descs.push_back({"navpoint", level_handle(7, 8, 200), centre_, level_handle(7, 8, 201)});
  descs.push_back({"navpoint", level_handle(7, 8, 201), centre_, level_handle(7, 8, 200)});
  // A child before its parent: added after it.
  descs.push_back({"navpoint", level_handle(7, 8, 300), centre_, level_handle(7, 8, 301)});
  descs.push_back({"navpoint", level_handle(7, 8, 301), centre_});
  make(descs);
  add();
  // The whole chain goes, even its root 116, which names no parent. A root without a parent is no
  // problem in itself: 301 below has none either and stays.
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(object_from_handle_any(w_, level_handle(7, 8, 100 + i)), nullptr);
  EXPECT_EQ(object_from_handle_any(w_, level_handle(7, 8, 200)), nullptr);
  EXPECT_EQ(object_from_handle_any(w_, level_handle(7, 8, 201)), nullptr);
  object* child = object_from_handle(w_, level_handle(7, 8, 300));
  object* parent = object_from_handle(w_, level_handle(7, 8, 301));
  ASSERT_TRUE(child && parent);
  EXPECT_EQ(parent->first_child, child);
  // 21 navpoints were made: 17 in the chain, 2 in the loop and 2 in the good pair. The first 19
  // must hand back their pool slots, leaving 2 more in use than before.
  EXPECT_EQ(world_class_objects_used("navpoint"), navpoints_before + 2);
  EXPECT_EQ(w_->handle_count, 2);
  EXPECT_EQ(w_->defer_stream, 0);
}

TEST_F(object_batches, constraints_come_last_and_at_most_512_of_a_batch) {
  world_zone* z = zone(K_ZONE);
  ASSERT_NE(z, nullptr);
  std::vector<record_desc> descs;
  // The first constraint hangs from an object whose record comes after all of them.
  for (uint32_t i = 0; i < 513; ++i)
    descs.push_back({"test_constraint", level_handle(7, 8, 1000 + i), centre_,
                     i == 0 ? level_handle(7, 8, 5) : OBJECT_HANDLE_NONE});
  descs.push_back({"navpoint", level_handle(7, 8, 5), centre_});
  make(descs, false);
  add();
  EXPECT_EQ(constraint_pool().pool().used_count(), 512);
  // Ids run from 1000 to 1512, so this is the 513th and last constraint. The limit keeps the
  // earlier ones in batch order and drops what comes after them.
  EXPECT_EQ(object_from_handle_any(w_, level_handle(7, 8, 1512)), nullptr);
  object* first = object_from_handle(w_, level_handle(7, 8, 1000));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parent_handle, level_handle(7, 8, 5));
  // Constraints are added after every other object of the batch.
  object* navpoint = object_from_handle(w_, level_handle(7, 8, 5));
  ASSERT_NE(navpoint, nullptr);
  EXPECT_LT(navpoint->array_index, first->array_index);
  destroy_all();
}

TEST_F(zone_objects, layers_load_world_level_objects_kept_out_of_zone_states) {
  world_zone* z = zone(K_ZONE);
  ASSERT_NE(z, nullptr);
  std::vector<record_desc> big;
  // The limit is exclusive: a layer with exactly LAYER_RECORDS_MAX records is already refused, and
  // none of its objects is made.
  for (uint32_t i = 0; i < LAYER_RECORDS_MAX; ++i) big.push_back({"navpoint", level_handle(7, 8, 10 + i), centre_});
  register_file("big.layer_pc", zone_bytes(big, ZONE_FLAG_NO_INDEX));
  register_file("small.layer_pc",
                zone_bytes({{"navpoint", level_handle(7, 8, 1), centre_},
                            {"ladder", level_handle(7, 8, 2), centre_, level_handle(7, 8, 1)},
                            {"ladder", level_handle(7, 8, 3), centre_, OBJECT_HANDLE_NONE, ZONE_RECORD_NEVER_CREATED}},
                           ZONE_FLAG_NO_INDEX));
  object_handle handles[LAYER_RECORDS_MAX];
  int count = -1;
  EXPECT_FALSE(layer_load(w_, "big", handles, &count));
  EXPECT_NE(message().find("512 records"), std::string::npos) << message();
  EXPECT_EQ(w_->object_count, 0);
  EXPECT_FALSE(layer_load(w_, "missing", handles, &count));

  ASSERT_TRUE(layer_load(w_, "small", handles, &count)) << message();
  // Three records, one of them marked never created; the count and the handle array cover the
  // objects really made.
  ASSERT_EQ(count, 2);
  for (int i = 0; i < count; ++i) {
    object* obj = object_from_handle(w_, handles[i]);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(obj->has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE));
  }
  object* root = object_from_handle(w_, level_handle(7, 8, 1));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->has_flag_b(OBJECT_B_WORLD_LEVEL));
  ASSERT_TRUE(zone_state_buffer_allocate(z, 4096));
  ASSERT_TRUE(zone_state_collect(w_, z)) << message();
  ASSERT_TRUE(zone_state_compress(z, w_)) << message();  // nothing of the layer is written
  world_run_pending(w_, PENDING_DELETE);
  // Both layer objects are still in the world after the pending deletes. Being kept out of the
  // state also means that the zone's unload does not take them along.
  EXPECT_EQ(w_->object_count, 2);
}

// Objects a run leaves out are made by no load: not by the zone's load, not by a restore from
// their handles, not by a layer; they take no pool slot and the other records load as before.
// Once the list is emptied they load again.
TEST_F(zone_objects, objects_left_out_are_made_by_no_load_and_take_nothing) {
  const object_handle kept = level_handle(7, 8, 1), left = level_handle(7, 8, 2), child = level_handle(7, 8, 3);
  const std::vector<record_desc> descs = {
      {"navpoint", kept, centre_}, {"ladder", left, centre_}, {"navpoint", child, centre_, kept}};
  const zone_file* file = register_file(K_ZONE_FILE, zone_bytes(descs));
  register_file("leave.layer_pc", zone_bytes({{"ladder", left, centre_}}, ZONE_FLAG_NO_INDEX));
  const int ladders_used = world_class_objects_used("ladder");
  ASSERT_TRUE(zone_left_out_set("0x78000002")) << message();
  // Ties the text given to the list to the handle used in the records, so that a change in
  // level_handle cannot leave the test listing some other object.
  ASSERT_EQ(left, 0x78000002u);
  world_zone* z = zone(K_ZONE);
  ASSERT_TRUE(zone_load_objects(w_, z, file, true)) << message();
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  // Two loads ran, with the last argument true and then false, and the world holds just the kept
  // navpoint and its child: no ladder, and no second copy of either.
  EXPECT_EQ(w_->object_count, 2);
  EXPECT_EQ(object_from_handle_any(w_, left), nullptr);
  ASSERT_NE(object_from_handle(w_, child), nullptr);
  EXPECT_EQ(object_from_handle(w_, child)->parent_handle, kept);
  // Asking for a handle on the list is not an error: the call succeeds and makes nothing. The
  // layer load below does the same and reports a count of 0 in place of the -1 set before it.
  EXPECT_TRUE(zone_create_from_handles(w_, file, &left, 1)) << message();
  object_handle made[LAYER_RECORDS_MAX];
  int count = -1;
  EXPECT_TRUE(layer_load(w_, "leave", made, &count)) << message();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(object_from_handle_any(w_, left), nullptr);
  EXPECT_EQ(world_class_objects_used("ladder"), ladders_used) << "no pool slot taken";
  zone_left_out_clear();
  // The same call with the same handle now makes the ladder, so it was the list alone that held it
  // back before.
  EXPECT_TRUE(zone_create_from_handles(w_, file, &left, 1)) << message();
  EXPECT_NE(object_from_handle(w_, left), nullptr);
  EXPECT_EQ(w_->object_count, 3);
  destroy_all();
}

}  // namespace
