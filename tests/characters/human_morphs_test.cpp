// The human's facial morph weights: the face channels as a list (shared poses add up), and the
// merge with the animation's curves (list only, curve only, both averaged, zero left out).
#include "characters/human_morphs.h"

#include <gtest/gtest.h>

#include <vector>

#include "characters/anim/anim_lib.h"
#include "characters/human_face.h"

namespace {

// One row of the combine table. The expected entries are compared index by index, so their order
// counts: entries from the list come first, then curves that the list does not have, as in the
// "mixed" row, where 16 and 26 precede 40.
struct combine_case {
  const char* name;
  std::vector<human_morph_weight> list;
  std::vector<anim_curve_output> curves;
  std::vector<human_morph_weight> expected;
};

anim_curve_output curve(uint32_t id, float value) {
  anim_curve_output c;
  c.id = id;
  c.value = value;
  return c;
}

TEST(HumanMorphs, CombineListWithCurves) {
  const combine_case cases[] = {
      {"list only", {{16, 0.8f}}, {}, {{16, 0.8f}}},
      {"curve only", {}, {curve(30, 0.4f)}, {{30, 0.4f}}},
      {"both averaged", {{17, 1.0f}}, {curve(17, 0.5f)}, {{17, 0.75f}}},
      {"zero list weight left out", {{16, 0.0f}, {17, 0.3f}}, {}, {{17, 0.3f}}},
      {"zero curve left out", {}, {curve(30, 0.0f)}, {}},
      {"average to zero left out", {{26, 0.5f}}, {curve(26, -0.5f)}, {}},
      {"mixed", {{16, 0.6f}, {26, 0.2f}}, {curve(26, 0.6f), curve(40, 1.0f)}, {{16, 0.6f}, {26, 0.4f}, {40, 1.0f}}},
      {"repeated curve taken once", {}, {curve(31, 0.2f), curve(31, 0.9f)}, {{31, 0.2f}}},
  };
  // Cases without list or curve entries pass data() of an empty vector, which may be null, so the
  // function has to go by the counts and leave such a pointer unread.
  for (const combine_case& c : cases) {
    SCOPED_TRACE(c.name);
    human_morph_weight out[HUMAN_MORPH_LIST_MAX];
    const int n = human_morph_combine(c.list.data(), static_cast<int>(c.list.size()), c.curves.data(),
                                      static_cast<int>(c.curves.size()), out, HUMAN_MORPH_LIST_MAX);
    // The count must match before the loop below indexes expected with it; a mismatch ends the
    // whole test, so the cases after it do not run.
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].channel, c.expected[i].channel);
      EXPECT_FLOAT_EQ(out[i].weight, c.expected[i].weight);
    }
  }
}

TEST(HumanMorphs, CombineRefusesPastCapacity) {
  const human_morph_weight list[] = {{16, 0.5f}, {17, 0.5f}, {26, 0.5f}};
  human_morph_weight out[2];
  // Three usable weights meet room for two: 16 and 17 are written, 26 is dropped, and the result
  // is the number written, not the number wanted.
  EXPECT_EQ(human_morph_combine(list, 3, nullptr, 0, out, 2), 2);
  EXPECT_EQ(out[1].channel, 17u);
}

TEST(HumanMorphs, FaceChannelsBecomeTheList) {
  human_face_block face;
  human_face_init(&face);
  face.channels[0].weight = 0.6f;  // left lid, pose 16
  face.channels[1].weight = 0.6f;  // right lid, pose 17
  face.channels[2].weight = 0.7f;  // viseme and neighbour share pose 26 at set-up
  face.channels[3].weight = 0.5f;
  face.channels[4].weight = 0.25f;
  human_morph_weight out[FACE_CHANNELS];
  const int n = human_morph_list_from_face(face, out, FACE_CHANNELS);
  // Five weighted channels give four entries, because channels 2 and 3 share a pose: 0.7 + 0.5 =
  // 1.2, which is cut to 1. The entry for channel 4 therefore lands at index 3.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0].channel, static_cast<uint32_t>(FACE_POSE_LEFT_LID));
  EXPECT_FLOAT_EQ(out[0].weight, 0.6f);
  EXPECT_EQ(out[1].channel, static_cast<uint32_t>(FACE_POSE_RIGHT_LID));
  EXPECT_EQ(out[2].channel, static_cast<uint32_t>(FACE_POSE_VISEME_REST));
  EXPECT_FLOAT_EQ(out[2].weight, 1.0f);  // two channels on one pose add up, at most 1
  EXPECT_EQ(out[3].channel, static_cast<uint32_t>(face.channels[4].pose));
  EXPECT_FLOAT_EQ(out[3].weight, 0.25f);
}

}  // namespace
