// Rig records from rig images: bones, tags and their point numbering, rest positions, point
// transforms and rig-instance maps.
#include "characters/anim_rig_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "tools/asset_file_writer.h"

namespace {

constexpr float PI = 3.14159265f;

// A small humanoid: a spine chain with a head and two arms, hands with a grip tag each.
rig_desc human_desc() {
  // Parents come before their children, and the indices are used by the tests: the hands are bones
  // 4 and 6. For the spine chain the first vector is the negated model position, for example 1.0 +
  // 0.3 + 0.3 = 1.6 for the head, and the second is the offset from the parent.
  rig_desc d;
  d.name = "human";
  d.bones = {
      {"pelvis", -1, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
      {"spine", 0, {0.0f, -1.3f, 0.0f}, {0.0f, 0.3f, 0.0f}},
      {"head", 1, {0.0f, -1.6f, 0.0f}, {0.0f, 0.3f, 0.0f}},
      {"r-upperarm", 1, {}, {-0.2f, 0.2f, 0.0f}},
      {"r-hand", 3, {}, {-0.5f, 0.0f, 0.0f}},
      {"l-upperarm", 1, {}, {0.2f, 0.2f, 0.0f}},
      {"l-hand", 5, {}, {0.5f, 0.0f, 0.0f}},
  };
  matrix43 grip;
  grip.position = {0.0f, 0.0f, 0.1f};
  // Both grips sit 0.1 along their hand's forward axis. With seven bones they become points 7 and
  // 8, so adding a bone shifts the numbers the tests expect.
  d.tags = {{"r-grip", 4, grip}, {"l-grip", 6, grip}};
  return d;
}

// A failed write is reported but does not stop the test here, because a function that returns a
// value cannot use the fatal assertions. The registration that follows is what stops it.
std::vector<uint8_t> image_of(const rig_desc& d) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(rig_image_write(d, &out)) << thread_scratch_text();
  return out;
}

void expect_near(const vector3& a, const vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class anim_rig_test : public ::testing::Test {
 protected:
  // The rig is registered as persistent, which the flag checks rely on, and it takes the first
  // record, so tests that fill the registry start counting from 1.
  void SetUp() override {
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    image_ = image_of(human_desc());
    rig_ = anim_rig_register("human", image_.data(), static_cast<uint32_t>(image_.size()), true);
    ASSERT_NE(rig_, nullptr) << thread_scratch_text();
  }
  void TearDown() override {
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
  }

  std::vector<uint8_t> image_;
  anim_rig* rig_ = nullptr;
};

TEST_F(anim_rig_test, a_written_rig_parses_with_its_bones_tags_and_names) {
  EXPECT_STREQ(rig_->name, "human");
  EXPECT_EQ(rig_->flags, ANIM_RIG_IN_USE | ANIM_RIG_PERSISTENT);
  EXPECT_EQ(rig_->bone_count, 7u);
  EXPECT_EQ(rig_->base_bone_count, 7u);
  EXPECT_EQ(rig_->tag_count, 2u);
  EXPECT_STREQ(rig_->bones[4].name, "r-hand");
  EXPECT_EQ(rig_->bones[4].parent, 3);
  EXPECT_STREQ(rig_->tags[1].name, "l-grip");
  EXPECT_EQ(rig_->tags[1].bone, 6);
  // Points are the bones followed by the tags: 7 + 2 = 9.
  EXPECT_EQ(anim_rig_point_count(rig_), 9);
  EXPECT_EQ(anim_rig_get("HUMAN"), rig_);
  // Find gives an index and get gives the record, so turning the index back into a record must
  // lead to the same rig.
  EXPECT_EQ(anim_rig_at(anim_rig_find("human")), rig_);
}

TEST_F(anim_rig_test, bones_and_tags_are_found_by_name_in_one_point_numbering) {
  // A tag's number is the bone count plus its place in the tag list, so "r-grip" is 7 + 0 and
  // "l-grip" is 7 + 1. Each name is looked up as both a bone and a tag, which shows that neither
  // search strays into the other's names.
  struct find_case {
    const char* name;
    int bone;
    int tag;
  } cases[] = {
      {"pelvis", 0, -1}, {"R-HAND", 4, -1}, {"r-grip", -1, 7}, {"L-Grip", -1, 8}, {"tail", -1, -1}, {"", -1, -1},
  };
  for (const find_case& c : cases) {
    EXPECT_EQ(anim_rig_find_bone(rig_, c.name), c.bone) << c.name;
    EXPECT_EQ(anim_rig_find_tag(rig_, c.name), c.tag) << c.name;
  }
  EXPECT_EQ(anim_rig_find_bone(nullptr, "pelvis"), -1);
  EXPECT_EQ(anim_rig_find_tag(nullptr, "r-grip"), -1);
  EXPECT_EQ(anim_rig_find_bone(rig_, nullptr), -1);
}

TEST_F(anim_rig_test, rest_positions_sum_the_offsets_of_the_ancestors) {
  expect_near(anim_rig_rest_position(rig_, 0), {0.0f, 1.0f, 0.0f});
  expect_near(anim_rig_rest_position(rig_, 2), {0.0f, 1.6f, 0.0f});
  // The right hand adds up pelvis, spine, upper arm and hand: x is -0.2 - 0.5 = -0.7 and y is 1.0
  // + 0.3 + 0.2 = 1.5.
  expect_near(anim_rig_rest_position(rig_, 4), {-0.7f, 1.5f, 0.0f});
  // Points 7 and 8 are valid as tags, but a rest position exists for bones alone, so they get the
  // invalid position just as -1 and 64 do.
  for (int bad : {-1, 7, 8, 64}) {
    const vector3 p = anim_rig_rest_position(rig_, bad);
    EXPECT_EQ(p.x, ANIM_RIG_INVALID_POSITION.x) << bad;
    EXPECT_EQ(p.y, ANIM_RIG_INVALID_POSITION.y) << bad;
  }
  EXPECT_EQ(anim_rig_rest_position(nullptr, 0).z, ANIM_RIG_INVALID_POSITION.z);
}

TEST_F(anim_rig_test, a_tag_is_composed_with_its_bone_and_points_out_of_range_are_the_identity) {
  // The matrices start as the identity, and just the right hand is posed because the tag under
  // test hangs from it.
  matrix43 model[7];
  // The right hand turned a quarter about y (its forward axis points along world -x).
  model[4].position = {-0.7f, 1.5f, 0.0f};
  matrix33_rotation_y(model[4].orientation, -PI / 2.0f);
  const matrix43 hand = anim_rig_point_transform(rig_, model, 4);
  expect_near(hand.position, model[4].position);
  const matrix43 grip = anim_rig_point_transform(rig_, model, anim_rig_find_tag(rig_, "r-grip"));
  // The tag's 0.1 is measured along the turned hand, so the grip lands near (-0.8, 1.5, 0) and not
  // 0.1 along world z.
  expect_near(grip.position, model[4].position + model[4].orientation.forward * 0.1f);
  expect_near(grip.orientation.forward, model[4].orientation.forward);
  // With nine points, 9 is the first number out of range.
  for (int bad : {-1, 9, 100}) {
    const matrix43 m = anim_rig_point_transform(rig_, model, bad);
    expect_near(m.position, {});
    expect_near(m.orientation.right, {1.0f, 0.0f, 0.0f});
    expect_near(m.orientation.forward, {0.0f, 0.0f, 1.0f});
  }
  expect_near(anim_rig_point_transform(rig_, nullptr, 4).position, {});

  matrix43 object;
  object.position = {10.0f, 0.0f, 0.0f};
  // The local offset of 0.1 adds to the tag's own 0.1, giving the 0.2 expected below. With the
  // object at x = 10 the point ends near 10 - 0.7 - 0.2 = 9.1.
  const vector3 world = anim_rig_point_world(rig_, model, 7, object, {0.0f, 0.0f, 0.1f});
  expect_near(world, object.position + model[4].position + model[4].orientation.forward * 0.2f);
}

TEST_F(anim_rig_test, an_orientation_off_by_more_than_the_tolerance_is_re_orthonormalised) {
  // The cases bracket the tolerance: an error of 0.0003 is left alone, while 0.01 is corrected.
  // The 0.9 case shows that a row that is too short counts as well as one that is too long.
  struct scale_case {
    float scale;
    bool rebuilt;
  } cases[] = {{1.0f, false}, {1.0003f, false}, {1.01f, true}, {0.9f, true}};
  for (const scale_case& c : cases) {
    matrix43 model[7];
    model[2].orientation.right = model[2].orientation.right * c.scale;
    vector3 position;
    matrix33 orientation;
    anim_rig_point_position(rig_, model, 2, &position, &orientation);
    // One row alone is scaled, so its length and the determinant both equal the scale when nothing
    // is rebuilt, and both return to 1 when it is.
    const float expected = c.rebuilt ? 1.0f : c.scale;
    EXPECT_NEAR(vector3_length(orientation.right), expected, 1e-5f) << c.scale;
    EXPECT_NEAR(matrix33_determinant(orientation), expected, 1e-4f) << c.scale;
  }
}

TEST_F(anim_rig_test, an_instance_map_keeps_the_base_bones_and_maps_the_extra_ones) {
  // The base bone count at 0x28 cut to 5: bones 5 and 6 come from the instance's table.
  std::vector<uint8_t> image = image_;
  // The change is made on a copy, so the fixture's own image and rig keep all seven base bones.
  image[0x28] = 5;
  anim_rig* rig = anim_rig_register("cut", image.data(), static_cast<uint32_t>(image.size()), false);
  ASSERT_NE(rig, nullptr) << thread_scratch_text();
  EXPECT_EQ(rig->base_bone_count, 5u);
  // The first five entries are ignored because base bones map to themselves, which is why the 9s
  // do no harm. For the extra bones the low byte counts: 0x106 gives 6 and 0x205 gives 5, so the
  // last two bones swap places.
  const uint32_t table[7] = {9, 9, 9, 9, 9, 0x106, 0x205};
  const int index = anim_rig_instance_map_create(rig, 42, 7, table);
  ASSERT_GE(index, 0) << thread_scratch_text();
  const anim_rig_instance_map* m = anim_rig_instance_map_find(42);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bone_count, 7u);
  EXPECT_EQ(m->base_bone_count, 5u);
  const uint8_t order[7] = {0, 1, 2, 3, 4, 6, 5};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(m->order[j], order[j]) << j;
    // The inverse undoes the order: order[5] is 6, so inverse[6] must be 5.
    EXPECT_EQ(m->inverse[order[j]], j) << j;
    EXPECT_EQ(m->bone_flags[j], 0) << j;
  }
  EXPECT_EQ(anim_rig_instance_map_live_count(), 1);
  // The forward lookup hands out the map's own array, so the pointers themselves are compared.
  EXPECT_EQ(anim_bone_map_forward(42), m->order);

  // Each case spoils one argument of an otherwise valid call. The 65-bone case passes a table of
  // seven entries, so the count has to be refused before the table is read.
  struct refused_case {
    const char* what;
    const anim_rig* rig;
    int32_t key;
    uint32_t bones;
    const uint32_t* table;
  } refused[] = {
      {"a key already mapped", rig, 42, 7, table},     {"no rig", nullptr, 1, 7, table},
      {"a negative key", rig, -1, 7, table},           {"no table for extra bones", rig, 1, 7, nullptr},
      {"fewer than the base bones", rig, 1, 4, table}, {"more than 64 bones", rig, 1, 65, table},
  };
  for (const refused_case& c : refused)
    EXPECT_EQ(anim_rig_instance_map_create(c.rig, c.key, c.bones, c.table), -1) << c.what;
  // Bone numbers run from 0 to 6, so the 7 in the first extra entry is one past the end.
  const uint32_t outside[7] = {0, 0, 0, 0, 0, 7, 5};
  EXPECT_EQ(anim_rig_instance_map_create(rig, 2, 7, outside), -1);
  // Five bones are all base bones, so no table is needed. The index follows directly on the first
  // map's, which shows that the refused calls used up no slot.
  EXPECT_EQ(anim_rig_instance_map_create(rig, 3, 5, nullptr), index + 1);
  EXPECT_EQ(anim_rig_instance_map_live_count(), 2);

  anim_rig_instance_map_free(42);
  EXPECT_EQ(anim_rig_instance_map_find(42), nullptr);
  EXPECT_EQ(anim_rig_instance_map_live_count(), 1);
  // Freeing a key that has no map must change nothing; the live count stays at 1 for the map with
  // key 3.
  anim_rig_instance_map_free(42);
  EXPECT_EQ(anim_rig_instance_map_live_count(), 1);
}

TEST_F(anim_rig_test, all_148_instance_maps_taken_refuse_the_next) {
  // Slots are handed out from the first, so here the index equals the key. A null table is
  // accepted because the rig's seven bones are all base bones.
  for (int key = 0; key < ANIM_RIG_INSTANCE_MAP_CAPACITY; ++key)
    ASSERT_EQ(anim_rig_instance_map_create(rig_, key, 7, nullptr), key);
  EXPECT_EQ(anim_rig_instance_map_create(rig_, 1000, 7, nullptr), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "148"), nullptr) << thread_scratch_text();
  anim_rig_instance_map_free(77);
  // The key refused a moment ago is accepted once slot 77 is free, so the earlier refusal was
  // about room and not about the key.
  EXPECT_EQ(anim_rig_instance_map_create(rig_, 1000, 7, nullptr), 77);
}

TEST_F(anim_rig_test, images_beyond_the_records_capacities_are_refused_with_their_name) {
  rig_desc wide = human_desc();
  // Adds 58 bones to the seven, making 65, one more than a record holds. All hang from the pelvis,
  // so the parents stay valid and the count is the sole reason to refuse.
  for (int i = 7; i < 65; ++i) wide.bones.push_back({"extra" + std::to_string(i), 0, {}, {}});
  const std::vector<uint8_t> bones65 = image_of(wide);
  EXPECT_EQ(anim_rig_register("wide", bones65.data(), static_cast<uint32_t>(bones65.size()), false), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "wide"), nullptr) << thread_scratch_text();

  rig_desc tagged = human_desc();
  // Two tags and 63 more make 65, again one too many.
  for (int i = 2; i < 65; ++i) tagged.tags.push_back({"tag" + std::to_string(i), 0, matrix43{}});
  const std::vector<uint8_t> tags65 = image_of(tagged);
  EXPECT_EQ(anim_rig_register("tagged", tags65.data(), static_cast<uint32_t>(tags65.size()), false), nullptr);

  std::vector<uint8_t> base_above = image_;
  // Eight base bones out of seven cannot be right, so the count in the image has to be checked
  // against its bone count.
  base_above[0x28] = 8;
  EXPECT_EQ(anim_rig_register("base", base_above.data(), static_cast<uint32_t>(base_above.size()), false), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "rig base"), nullptr) << thread_scratch_text();
  // The three refused rigs left no record behind; the fixture's rig is still the sole one.
  EXPECT_EQ(anim_rig_count(), 1);

  for (int i = 1; i < ANIM_RIG_CAPACITY; ++i) {
    char name[16];
    snprintf(name, sizeof name, "r%d", i);
    ASSERT_NE(anim_rig_register(name, image_.data(), static_cast<uint32_t>(image_.size()), false), nullptr);
  }
  EXPECT_EQ(anim_rig_register("one more", image_.data(), static_cast<uint32_t>(image_.size()), false), nullptr);
  // The registry is full by now and the size of 8 is far too small for the image, yet the message
  // is about the name. The length of the name is therefore checked before both.
  EXPECT_EQ(anim_rig_register(std::string(32, 'n').c_str(), image_.data(), 8, false), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "Rig name too long"), nullptr);
}

}  // namespace

// The clear empties only the records filled since the last one: every rig filled before it, the
// last of them too, is gone, and the records fill again from the first.
TEST_F(anim_rig_test, a_clear_empties_every_record_filled_since_the_last_and_they_fill_again_from_the_first) {
  const char* names[] = {"second", "third", "fourth"};
  for (const char* name : names)
    ASSERT_NE(anim_rig_register(name, image_.data(), static_cast<uint32_t>(image_.size()), false), nullptr) << name;
  // The fixture's "human" and the three registered here.
  EXPECT_EQ(anim_rig_count(), 4);
  // The first round clears four filled records, the second just the one registered at the end of
  // the first. The clear has to work for both amounts.
  for (int round = 0; round < 2; ++round) {
    anim_rigs_clear();
    EXPECT_EQ(anim_rig_count(), 0) << round;
    EXPECT_EQ(anim_rig_find("human"), -1) << round;
    EXPECT_EQ(anim_rig_find("fourth"), -1) << round;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(anim_rig_at(i), nullptr) << round << " " << i;
    anim_rig* again = anim_rig_register("fourth", image_.data(), static_cast<uint32_t>(image_.size()), false);
    ASSERT_NE(again, nullptr) << thread_scratch_text();
    EXPECT_EQ(anim_rig_find("fourth"), 0) << round;
    // In the first round this record held "human", registered as persistent. The new rig is not,
    // so the flags must be set afresh and not added to the old ones.
    EXPECT_EQ(again->flags, ANIM_RIG_IN_USE) << "no flag left over from the record's last rig";
  }
}
