/*
 * Exercises loading and unloading of vehicle mesh containers, from small made-up descriptions up
 * to the demo car streamed from files. Most cases take the fixture's sample description, change a
 * field or two, turn it into a CPU and a GPU half with write and hand both to load. The outcome is
 * then read back through vehicle_mesh_find or, after a refusal, from thread_scratch_text. The mesh
 * table, the shape registry and the live render object counts are shared state, so several cases
 * also compare them with their starting values through nothing_made.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/thread.h"
#include "base/whole_file.h"
#include "platform/physics/kit_shape.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/vehicles/vehicle_mesh_fixture.h"
#include "tools/tool_files.h"

namespace {

// The box a registered shape covers.
void shape_box(int slot, vector3* min, vector3* max) {
  kit_vec3 lo, hi;
  // A failed ASSERT returns from this helper only, not from the test that called it; the caller
  // then goes on with min and max as they were.
  ASSERT_TRUE(kit_shape_get_aabb(shape_registry_get(slot), kit_transform{}, 0.0f, &lo, &hi));
  *min = {lo.x, lo.y, lo.z};
  *max = {hi.x, hi.y, hi.z};
}

void expect_near(const vector3& got, const vector3& want, float tolerance, const char* what) {
  // The comparison is |got - want| <= tolerance, so a tolerance of 0 asks for equal values, and a
  // NaN component fails whatever the tolerance.
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST_F(vehicle_mesh_test, only_version_27_loads_and_its_unload_gives_back_everything_it_made) {
  // The direct neighbours of 27 are tried, so a loader that accepted older or newer containers
  // would fail here.
  for (uint32_t version : {26u, 28u}) {
    vehicle_mesh_desc d = sample();
    d.version = version;
    EXPECT_FALSE(load("car.ccar_pc", write(d)));
    EXPECT_NE(strstr(thread_scratch_text(), "Vehicle mesh car: version"), nullptr) << thread_scratch_text();
    EXPECT_EQ(vehicle_mesh_find("car"), nullptr);
    EXPECT_TRUE(nothing_made());
  }
  ASSERT_TRUE(load("car.ccar_pc", write(sample()))) << thread_scratch_text();
  vehicle_mesh* m = vehicle_mesh_find("car");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(vehicle_mesh_find("CAR.ccar_pc"), m) << "names without regard to case or extension";
  // Four shapes of the packfile and the wheel's box; the render mesh and both materials.
  EXPECT_EQ(shape_registry_free_count(), free_shapes_ - 5);
  EXPECT_EQ(rl_mesh_live_count(), live_meshes_ + 1);
  EXPECT_EQ(rl_material_live_count(), live_materials_ + 2);
  EXPECT_NE(m->material_map, nullptr);
  EXPECT_NE(m->morph, nullptr);
  // Slot order is part of the contract: 0 is the chassis, 1 belongs to part 0, and 4, the last, is
  // the box made for the wheel, part 1. The four packfile shapes thus fill 0 to 3.
  ASSERT_EQ(m->shape_slots.size(), 5u);
  EXPECT_EQ(m->chassis_shape, m->shape_slots[0]);
  EXPECT_EQ(m->parts[0].shape, m->shape_slots[1]);
  EXPECT_EQ(m->parts[1].shape, m->shape_slots[4]) << "the wheel's box comes after the packfile's shapes";
  for (int slot : m->shape_slots) EXPECT_GT(slot, 0) << "slot 0 is the registry's own box";

  // A refused duplicate must leave the first record in place: the same pointer is found
  // afterwards, and a single unload is enough to empty the table.
  EXPECT_FALSE(load("car.ccar_pc", write(sample()))) << "the name is taken";
  EXPECT_EQ(vehicle_mesh_find("car"), m);
  vehicle_mesh_on_unload("car.ccar_pc", nullptr);
  EXPECT_EQ(vehicle_mesh_find("car"), nullptr);
  EXPECT_TRUE(nothing_made());
}

TEST_F(vehicle_mesh_test, all_parts_of_class_1_become_class_3_and_one_other_class_keeps_them_all) {
  ASSERT_TRUE(load("all_one", write(sample()))) << thread_scratch_text();
  // With no other class in the vehicle, every part's 1 is turned into 3. The next load shows the
  // opposite case: a single 2 among the parts leaves the 1s alone.
  for (const vehicle_mesh_part& p : vehicle_mesh_find("all_one")->parts) EXPECT_EQ(p.damage_class, 3u) << p.name;
  vehicle_mesh_desc d = sample();
  d.parts[2].damage_class = 2;
  ASSERT_TRUE(load("one_two", write(d))) << thread_scratch_text();
  const vehicle_mesh* m = vehicle_mesh_find("one_two");
  const uint32_t want[] = {1, 1, 2, 1};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m->parts[i].damage_class, want[i]) << m->parts[i].name;
}

TEST_F(vehicle_mesh_test, shapes_of_minus_1_get_boxes_of_their_sub_meshes) {
  vehicle_mesh_desc d = sample();
  // A chassis shape of -1 means the packfile gives none, so the loader has to make a box from the
  // sub-mesh. The sample's wheel already takes this path, as its own slot in the first test shows.
  d.chassis_shape = -1;
  ASSERT_TRUE(load("car", write(d))) << thread_scratch_text();
  const vehicle_mesh* m = vehicle_mesh_find("car");
  // The chassis sub-mesh spans (-1 0 -2)..(1 1 2): a centred box 0.8 m high, with its convex
  // shell of 0.05 around it.
  vector3 min, max;
  shape_box(m->chassis_shape, &min, &max);
  // The shell adds 0.05 on both sides of each axis: 2 + 0.1 = 2.1 in x, 0.8 + 0.1 = 0.9 in y and 4
  // + 0.1 = 4.1 in z. The height comes from the fixed 0.8, not from the sub-mesh, which is 1 high.
  expect_near(max - min, {2.1f, 0.9f, 4.1f}, 0.001f, "chassis box");
  // The sub-mesh itself is centred at y = 0.5, so a centre of zero shows that the chassis box does
  // not follow it.
  expect_near((max + min) * 0.5f, {0, 0, 0}, 0.001f, "chassis box centre");
  // The wheel's sub-mesh spans (-0.1 -0.4 -0.4)..(0.1 0.4 0.4): its box, a mass of 60.
  const vehicle_mesh_part& wheel = m->parts[1];
  shape_box(wheel.shape, &min, &max);
  expect_near(min, {-0.1f, -0.4f, -0.4f}, 0.011f, "wheel box");
  expect_near(max, {0.1f, 0.4f, 0.4f}, 0.011f, "wheel box");
  expect_near(wheel.centre_of_mass, {0, 0, 0}, 1e-5f, "wheel centre of mass");
  // The sides are 0.2, 0.8 and 0.8 and 60 / 12 is 5. About x that gives 5 * (0.64 + 0.64) = 6.4;
  // about y and z it gives 5 * (0.04 + 0.64) = 3.4.
  expect_near({wheel.inertia.right.x, wheel.inertia.up.y, wheel.inertia.forward.z}, {6.4f, 3.4f, 3.4f}, 1e-4f,
              "60 / 12 times the sums of the squared sides");
  EXPECT_EQ(wheel.inertia.right.y, 0.0f);
}

TEST_F(vehicle_mesh_test, degenerate_inertia_and_non_finite_centres_of_mass_are_repaired) {
  vehicle_mesh_desc d = sample();
  // Part 0 has both values bad, while part 2 below pairs a sound tensor with a bad centre.
  // Together they show that the two repairs are decided separately.
  d.parts[0].inertia = matrix33{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  d.parts[0].centre_of_mass = {std::numeric_limits<float>::quiet_NaN(), 1, 2};
  d.parts[2].inertia = matrix33{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
  d.parts[2].centre_of_mass = {0, std::numeric_limits<float>::infinity(), 0};
  // One diagonal entry that is tiny but not zero is enough to make the chassis tensor count as
  // degenerate. Only the up row is compared later, as the other two already hold identity values.
  d.chassis_inertia = matrix33{{1, 0, 0}, {0, 0.0005f, 0}, {0, 0, 1}};
  ASSERT_TRUE(load("car", write(d))) << thread_scratch_text();
  const vehicle_mesh* m = vehicle_mesh_find("car");
  // Diagonal raised to 0.1, then scaled to a diagonal of length 0.5.
  const float each = 0.5f / std::sqrt(3.0f);
  const matrix33& body = m->parts[0].inertia;
  // Three entries of 0.1 have a length of 0.1 * sqrt(3) = 0.173; scaling that to 0.5 multiplies by
  // about 2.89 and leaves roughly 0.289 in each.
  expect_near({body.right.x, body.up.y, body.forward.z}, {each, each, each}, 1e-4f, "repaired diagonal");
  expect_near(m->parts[0].centre_of_mass, {0, 0, 0}, 0.0f, "a non-finite centre becomes zero");
  const matrix33& door = m->parts[2].inertia;
  // The length of (2, 3, 4) is about 5.39, not 0.5, so the exact match also proves that scaling is
  // kept to repaired tensors.
  expect_near({door.right.x, door.up.y, door.forward.z}, {2, 3, 4}, 0.0f, "a sound tensor stays");
  expect_near(m->parts[2].centre_of_mass, {0, 0, 0}, 0.0f, "a non-finite centre becomes zero");
  expect_near(m->chassis_inertia.up, {0, 1, 0}, 0.0f, "a degenerate chassis tensor becomes the identity");
}

TEST_F(vehicle_mesh_test, the_records_keep_what_the_description_gave) {
  vehicle_mesh_desc d = sample();
  // A value far from the real mean, so that a loader which copied the stored centre would be
  // caught.
  d.point_sets[0].stored_centre = {9, 9, 9};
  ASSERT_TRUE(load("car", write(d))) << thread_scratch_text();
  const vehicle_mesh* m = vehicle_mesh_find("car");
  ASSERT_EQ(m->point_sets.size(), 1u);
  expect_near(m->point_sets[0].centre, {1, 1, 0}, 1e-6f, "the mean of the points, not the stored centre");
  // Part materials: matched rows give their name CRC, an unknown name keeps its hash.
  EXPECT_EQ(m->parts[0].material, name_crc("metal"));
  EXPECT_EQ(m->parts[2].material, name_crc("glass"));
  EXPECT_EQ(m->parts[3].material, vehicle_material_name_hash("glassy"));
  EXPECT_EQ(vehicle_material_name_hash("METAL"), vehicle_material_name_hash("metal"));
  // For two letters the first is shifted left by 6 and the second is XORed in: 'a' is 0x61, which
  // becomes 0x1840, and with 'b' (0x62) the result is 0x1822.
  EXPECT_EQ(vehicle_material_name_hash("ab"), (uint32_t{'a'} << 6) ^ 'b');
  // The tree, the hinge, the prop points and the group.
  EXPECT_EQ(vehicle_mesh_part_find(m, "glass"), 3);
  EXPECT_EQ(m->parts[3].parent, 2);
  ASSERT_EQ(m->parts[2].children.size(), 1u);
  EXPECT_EQ(m->parts[2].children[0], 3);
  EXPECT_TRUE(m->parts[2].has_hinge);
  EXPECT_FLOAT_EQ(m->parts[2].hinge.max_angle, 1.2f);
  EXPECT_EQ(m->parts[2].kind, stri_hash("Door"));
  const prop_point* exhaust = vehicle_prop_point_find(m->prop_points, "exhaust");
  ASSERT_NE(exhaust, nullptr);
  expect_near(exhaust->transform.position, {0, 0.2f, -2}, 0.0f, "exhaust");
  EXPECT_EQ(vehicle_prop_point_find(m->prop_points, "engine"), nullptr);
  ASSERT_EQ(m->prop_groups.size(), 1u);
  EXPECT_EQ(m->prop_groups[0].name_crc(), name_crc("headlight"));
  EXPECT_EQ(m->prop_groups[0].on_submesh(), 1);
  EXPECT_EQ(m->prop_groups[0].off_submesh(), 2);
  EXPECT_EQ(m->prop_groups[0].points.size(), 1u);
  ASSERT_EQ(m->constraints.size(), 1u);
  EXPECT_EQ(m->constraints[0].kind, VEHICLE_CONSTRAINT_HINGE);
  // Constraints count parts from 1 because 0 stands for the chassis. A value of 3 therefore means
  // parts[2], the part whose kind is checked as "Door" above.
  EXPECT_EQ(m->constraints[0].part, 3) << "part n - 1 is the door";
  EXPECT_EQ(m->constraints[0].other, 0) << "the chassis";
  EXPECT_TRUE(m->prop_animations.empty()) << "no point animated: no block B";
  // Block B holds the points up to the last animated one; those before it stay put.
  vehicle_mesh_desc animated = sample();
  animated.prop_points.push_back(animated.prop_points[0]);
  animated.prop_points[1].animated = true;
  animated.prop_points[1].deform_offset = {0.1f, 0.2f, 0.3f};
  animated.prop_points[1].deform_rotation = {0.0f, 0.6f, 0.0f, 0.8f};
  ASSERT_TRUE(load("animated", write(animated))) << thread_scratch_text();
  const vehicle_mesh* a = vehicle_mesh_find("animated");
  // The last animated point has index 1, so two entries are stored. Entry 0 is a filler with no
  // offset and a rotation whose w is 1, which keeps entry i matched to prop point i.
  ASSERT_EQ(a->prop_animations.size(), 2u);
  expect_near(a->prop_animations[0].offset, {0, 0, 0}, 0.0f, "an unanimated point");
  EXPECT_FLOAT_EQ(a->prop_animations[0].rotation.w, 1.0f);
  expect_near(a->prop_animations[1].offset, {0.1f, 0.2f, 0.3f}, 0.0f, "the animated point");
  EXPECT_FLOAT_EQ(a->prop_animations[1].rotation.y, 0.6f);
  EXPECT_FLOAT_EQ(a->prop_animations[1].rotation.w, 0.8f);
  // Without a morph the GPU half ends with the mesh.
  vehicle_mesh_desc plain = sample();
  plain.has_morph = false;
  ASSERT_TRUE(load("plain", write(plain))) << thread_scratch_text();
  EXPECT_EQ(vehicle_mesh_find("plain")->morph, nullptr);
  // m comes from the first load and is read again after two more, so a record has to keep its
  // address while others are added.
  EXPECT_EQ(m->morph_gpu_offset % 64, 0u);
}

// The sample with its first prop point animated (block B written).
void animate_first(vehicle_mesh_desc& d) {
  // Block B is written only when some point is animated; without this change the block_b cases
  // would have no block to damage.
  d.prop_points[0].animated = true;
  d.prop_points[0].deform_offset = {0.1f, 0.2f, 0.3f};
}

TEST_F(vehicle_mesh_test, damaged_containers_are_refused_with_the_field_named_and_nothing_made) {
  using patch = std::function<void(std::vector<uint8_t>&)>;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct damage {
    const char* what;
    // Changes the description before it is written, for damage the writer itself can express. An
    // empty function skips the step.
    std::function<void(vehicle_mesh_desc&)> desc;
    // Patches the finished CPU half, for damage that no description can give; the GPU half is left
    // alone.
    patch bytes;
  };
  // Many patches follow an offset stored in the container: get32 reads where a block starts and
  // put32 writes into that block. The numbers are therefore tied to the layout, and a layout
  // change has to be carried over here. The two part counts form a pair: 67 breaks the limit
  // itself, while 66 passes it and must be refused because the parts do not fit.
  const damage cases[] = {
      {"header truncated", nullptr, [](auto& b) { b.resize(100); }},
      {"part_count above 66", nullptr, [](auto& b) { put32(b, VEHICLE_AT_PART_COUNT, 67); }},
      {"parts", nullptr, [](auto& b) { put32(b, VEHICLE_AT_PART_COUNT, 66); }},
      {"prop_points", nullptr, [](auto& b) { put32(b, get32(b, 68), 0x10000000u); }},
      {"mesh", nullptr, [](auto& b) { put32(b, 36, static_cast<uint32_t>(b.size() + 16)); }},
      {"material record offset", nullptr, [](auto& b) { put32(b, get32(b, 44), static_cast<uint32_t>(b.size())); }},
      {"part parent index", nullptr, [](auto& b) { put32(b, part_at(1, 16), 9); }},
      {"part child index", nullptr, [](auto& b) { put32(b, get32(b, part_at(2, 24)), 40); }},
      {"part submesh index", nullptr, [](auto& b) { put32(b, part_at(0, 116), 99); }},
      {"part submesh index", nullptr, [](auto& b) { put32(b, part_at(1, 116), 0xFFFFFFFFu); }},  // shape -1
      {"prop point group submesh index", nullptr, [](auto& b) { put32(b, get32(b, 144) + 8, 99); }},
      {"part shape index", nullptr, [](auto& b) { put32(b, part_at(0, 180), 4); }},
      {"part mopp index", nullptr, [](auto& b) { put32(b, part_at(0, 184), 0); }},
      {"constraint part index", nullptr, [](auto& b) { b[get32(b, 32) + 68] = 9; }},
      {"part tree has a cycle", nullptr, [](auto& b) { put32(b, part_at(2, 16), 3); }},
      {"part transform", nullptr, [nan](auto& b) { memcpy(b.data() + part_at(0, 64), &nan, 4); }},
      {"point set without points", nullptr, [](auto& b) { put32(b, get32(b, 156), 0); }},
      {"packfile shape count", nullptr, [](auto& b) { put32(b, get32(b, 16) + 12, 100000); }},
      {"Failed to load the collision models!", nullptr, [](auto& b) { put32(b, get32(b, 16) + 12, 5); }},
      {"morph", nullptr, [](auto& b) { put32(b, get32(b, 56), 0); }},
      {"MOPP block", [](vehicle_mesh_desc& d) { d.mopp_count = 1; },
       [](auto& b) { put32(b, get32(b, get32(b, 24)), 0); }},
      {"door_record part index",
       [](vehicle_mesh_desc& d) {
         // The sample's parts used in these tests run from 0 to 3, so 4 is the first index beyond
         // them.
         d.has_door_record = true;
         d.door_part = 4;
       },
       nullptr},
      // The prop point animations: more than the vehicle has points, a value not finite, an
      // offset at the very end of the half.
      {"block_b prop point animations", animate_first, [](auto& b) { put32(b, get32(b, 12), 99); }},
      {"block_b prop point animation value", animate_first,
       [nan](auto& b) { memcpy(b.data() + get32(b, 12) + 4 + 24, &nan, 4); }},
      {"block_b", animate_first, [](auto& b) { put32(b, 12, static_cast<uint32_t>(b.size())); }},
  };
  for (const damage& c : cases) {
    vehicle_mesh_desc d = sample();
    if (c.desc) c.desc(d);
    vehicle_files f = write(d);
    if (c.bytes) c.bytes(f.cpu);
    // Each case uses the same name, and a taken name is refused, so a record left behind by one
    // case would spoil the message of the next.
    EXPECT_FALSE(load("bad.ccar_pc", f)) << c.what;
    const char* message = thread_scratch_text();
    // The collision model failure is reported without the container's name and is compared as it
    // stands; for the rest, the field must follow the prefix directly. The search accepts further
    // text after the field.
    const std::string want = strncmp(c.what, "Failed", 6) == 0 ? c.what : std::string("Vehicle mesh bad: ") + c.what;
    EXPECT_NE(strstr(message, want.c_str()), nullptr) << c.what << ": " << message;
    EXPECT_EQ(vehicle_mesh_find("bad"), nullptr) << c.what;
    EXPECT_TRUE(nothing_made()) << c.what;
  }
}

TEST_F(vehicle_mesh_test, a_full_shape_registry_refuses_the_container_instead_of_naming_slot_0) {
  // Leave room for the packfile's four shapes only: the wheel's box finds none.
  kit_shape* filler = physics_sphere_shape_create(1.0f);
  std::vector<int> taken;
  while (shape_registry_free_count() > 4) {
    // Each slot gets a reference of its own to the one filler shape, while the reference from its
    // creation stays with the test until the last slot has been released.
    kit_shape_add_reference(filler);
    taken.push_back(shape_registry_add(filler));
  }
  EXPECT_FALSE(load("car", write(sample())));
  EXPECT_NE(strstr(thread_scratch_text(), "Vehicle mesh car: box shape (the shape registry is full)"), nullptr)
      << thread_scratch_text();
  EXPECT_EQ(vehicle_mesh_find("car"), nullptr);
  // The load needs five slots and gets four before it fails, so a count of 4 shows that the shapes
  // already registered were handed back.
  EXPECT_EQ(shape_registry_free_count(), 4) << "the packfile's shapes went back";
  for (int slot : taken) shape_registry_release(slot);
  kit_shape_remove_reference(filler);
  EXPECT_TRUE(nothing_made());
}

TEST_F(vehicle_mesh_test, a_33rd_container_is_refused_with_a_message) {
  const vehicle_files f = write(sample());
  // The names run from car0 to car31, which makes car32 the 33rd. One unload, of car7 from the
  // middle, must be enough to let it in.
  for (int i = 0; i < VEHICLE_MESH_TABLE_SIZE; ++i)
    ASSERT_TRUE(load(("car" + std::to_string(i)).c_str(), f)) << i << ": " << thread_scratch_text();
  EXPECT_FALSE(load("car32", f));
  EXPECT_NE(strstr(thread_scratch_text(), "Vehicle mesh car32: the vehicle mesh table is full"), nullptr)
      << thread_scratch_text();
  EXPECT_EQ(vehicle_mesh_find("car32"), nullptr);
  vehicle_mesh_on_unload("car7", nullptr);
  EXPECT_TRUE(load("car32", f)) << "an unload makes room";
}

TEST_F(vehicle_mesh_test, the_table_is_used_on_the_main_thread_only) {
  const vehicle_files f = write(sample());
  ASSERT_TRUE(load("car", f));
  // Both start as true, the opposite of what is expected, so the checks cannot pass unless the
  // thread has really stored its results.
  bool found = true, loaded = true;
  std::thread other([&] {
    found = vehicle_mesh_find("car") != nullptr;
    // The loader is given pointers into this copy, which ends with the lambda. That fits a load
    // that is expected to be refused.
    vehicle_files copy = f;
    loaded = vehicle_mesh_on_load("other", nullptr, copy.cpu.data(), static_cast<uint32_t>(copy.cpu.size()),
                                  copy.gpu.data(), static_cast<uint32_t>(copy.gpu.size()));
    vehicle_mesh_on_unload("car", nullptr);
  });
  // Joining first makes the thread's writes visible and free of races when the main thread reads
  // the two flags.
  other.join();
  EXPECT_FALSE(found);
  EXPECT_FALSE(loaded);
  EXPECT_NE(vehicle_mesh_find("car"), nullptr) << "an unload off the main thread does nothing";
}

// The demo car, written from its description, streams in as a loose-file set through type 10.
TEST_F(vehicle_mesh_test, the_demo_car_streams_in_through_stream_type_10) {
  std::vector<uint8_t> text;
  ASSERT_TRUE(read_whole_file((build_paths::source_dir() + "/content/vehicles/demo_car.txt").c_str(), text));
  // The file comes in as raw bytes, but the parser takes a plain C string, so the text needs its
  // terminator.
  text.push_back(0);
  vehicle_mesh_desc d;
  std::string error;
  ASSERT_TRUE(vehicle_desc_build_text(reinterpret_cast<const char*>(text.data()), &d, &error)) << error;
  const vehicle_files f = write(d);
  scratch_dir dir;
  ASSERT_TRUE(write_whole_file((dir.path + "demo_car.ccar_pc").c_str(), f.cpu));
  ASSERT_TRUE(write_whole_file((dir.path + "demo_car.gcar_pc").c_str(), f.gpu));
  cf_init(dir.path.c_str());
  // Shutting down first gives the streaming layer a fresh start with the scratch folder as its
  // root, whatever state it was in before.
  stream2_shutdown();
  ASSERT_TRUE(stream2_init(true));
  ASSERT_TRUE(stream_category_register(40, "Vehicle test", STREAM2_CATEGORY_PER_INSTANCE, nullptr, nullptr));
  // Category 40 and the stream type must both be registered before the set is built, since the set
  // names the category and its entry names the type.
  ASSERT_TRUE(vehicle_mesh_stream_type_register());
  ASSERT_TRUE(stream2_set_begin("demo_car_set", nullptr, 40, 0));
  // Only the .ccar_pc file is named; the .gcar_pc file with the GPU half lies beside it under the
  // same base name.
  ASSERT_TRUE(stream2_set_add("demo_car.ccar_pc", VEHICLE_MESH_STREAM_TYPE, 0)) << thread_scratch_text();
  stream2_container* c = stream2_set_end();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(stream2_container_wait(c)) << stream2_container_error(c);
  const vehicle_mesh* m = vehicle_mesh_find("demo_car");
  ASSERT_NE(m, nullptr);
  int wheels = 0, doors = 0;
  for (const vehicle_mesh_part& p : m->parts) {
    // A true comparison adds 1. Doors count only when they also have a hinge, so a door that lost
    // its hinge record lowers the total.
    wheels += p.kind == stri_hash("Front Wheel") || p.kind == stri_hash("Rear Wheel");
    doors += p.kind == stri_hash("Door") && p.has_hinge;
  }
  EXPECT_EQ(wheels, 4);
  EXPECT_EQ(doors, 2);
  for (const char* name : {"exhaust", "engine", "gas_tank", "turret_mount", "Taillight_Point_Glare"})
    EXPECT_NE(vehicle_prop_point_find(m->prop_points, name), nullptr) << name;
  EXPECT_NE(m->morph, nullptr);
  // About 4.2 x 1.8 x 1.5 m.
  vector3 min, max;
  rl_mesh_get_submesh_bbox(m->mesh, m->chassis_submesh, &min, &max);
  // Only the chassis sub-mesh is measured, which is why y is 1.2 here and not the 1.5 of the whole
  // car.
  expect_near(max - min, {1.8f, 1.2f, 4.2f}, 0.01f, "the body");
  stream2_container_release(c);
  // The container is unloaded at once, so the table can be checked on the next line; streaming is
  // then shut down before the file layer it was started on.
  stream2_container_unload_now(c);
  EXPECT_EQ(vehicle_mesh_find("demo_car"), nullptr);
  stream2_shutdown();
  cf_shutdown();
}

}  // namespace
