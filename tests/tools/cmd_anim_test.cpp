// zvktool anim and the animation writer: every clip written from a description decodes within the
// format's step at every key, list shows the description's counts, damaged input is refused.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "characters/anim/anim_image.h"
#include "characters/anim_rig_registry.h"
#include "tests/build_paths.h"
#include "tests/tools/tool_run.h"
#include "tools/anim_desc.h"
#include "tools/anim_writer.h"

namespace {

// Stems only: "walk" is read from walk.xml in the demo folder and written to walk.anim_pc in the
// test's own folder.
const char* const DEMO_CLIPS[] = {"idle", "walk", "run", "sprint", "jump_standing", "land_normal", "land_run"};

std::string demo_dir() { return build_paths::source_dir() + "/content/characters/demo_human/"; }

// A file that can't be read fails the test but does not stop it; the caller carries on with
// whatever bytes there are.
std::string read_text(const std::string& file) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_whole_file(file.c_str(), bytes)) << file;
  return std::string(bytes.begin(), bytes.end());
}

// The folder is captured by value, so the returned function can outlive the argument. The rig name
// is joined straight on, so the folder has to end in a slash, as demo_dir's does.
anim_desc_rig_fn rig_beside(const std::string& folder) {
  return [folder](const char* rig, std::vector<std::string>* bones, std::string* error) {
    return anim_desc_rig_file_bones(folder + rig, bones, error);
  };
}

// Every key of `desc` against the decoded track; the rotation sign as the writer keeps it.
void expect_keys_within_step(const anim_track& keys, const anim_track_desc& desc, const std::string& what) {
  // The two counts are fatal checks because the loops below index the description's arrays by the
  // decoded counts. A fatal check leaves only this helper; the calling test goes on.
  ASSERT_EQ(keys.rotation_count, desc.rotations.size()) << what;
  ASSERT_EQ(keys.translation_count, desc.translations.size()) << what;
  // A quaternion and its negation are the same turn, so comparing component by component works
  // only against the signs the writer chose, not those in the description.
  const std::vector<quaternion> want = anim_writer_rotation_targets(desc.rotations);
  // Rotations may be off by a whole step, unlike translations below; the factor and the added 1e-6
  // leave room for float rounding.
  const float rotation_step = ANIM_WRITER_ROTATION_STEP * 1.0001f + 1e-6f;
  for (uint32_t k = 0; k < keys.rotation_count; k++) {
    quaternion got;
    ASSERT_TRUE(anim_track_rotation_key(keys, k, &got));
    EXPECT_NEAR(got.x, want[k].x, rotation_step) << what << " rotation " << k;
    EXPECT_NEAR(got.y, want[k].y, rotation_step) << what << " rotation " << k;
    EXPECT_NEAR(got.z, want[k].z, rotation_step) << what << " rotation " << k;
    EXPECT_NEAR(got.w, want[k].w, rotation_step) << what << " rotation " << k;
  }
  for (uint32_t k = 0; k < keys.translation_count; k++) {
    vector3 got;
    ASSERT_TRUE(anim_track_translation_key(keys, k, &got));
    const vector3& p = desc.translations[k].position;
    // Half a step, and the rounding of a single-precision sum of that size.
    const float step = ANIM_WRITER_TRANSLATION_STEP * 0.5f + 1e-6f;
    // The slack grows with the coordinate: at 150 m it is 150 * 2.5e-7, about 0.00004 m, on top of
    // the half step.
    EXPECT_NEAR(got.x, p.x, step + std::fabs(p.x) * 2.5e-7f) << what << " translation " << k;
    EXPECT_NEAR(got.y, p.y, step + std::fabs(p.y) * 2.5e-7f) << what << " translation " << k;
    EXPECT_NEAR(got.z, p.z, step + std::fabs(p.z) * 2.5e-7f) << what << " translation " << k;
  }
}

// Parses the bytes and holds header, bone order and keys against the description. The tracks must
// come in the description's order; the root's track is fetched by its own call and is not among
// track_count.
void expect_clip_within_step(const std::vector<uint8_t>& bytes, const anim_clip_desc& desc, const std::string& name) {
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image)) << name << ": " << thread_scratch_text();
  EXPECT_EQ(image.frames, desc.frames) << name;
  EXPECT_EQ(image.blend_in_frames, desc.blend_in) << name;
  EXPECT_EQ(image.blend_out_frames, desc.blend_out) << name;
  // Fatal, since the loop reads track_bone by the description's index.
  ASSERT_EQ(image.track_count, desc.tracks.size()) << name;
  anim_track keys;
  for (size_t i = 0; i < desc.tracks.size(); i++) {
    EXPECT_EQ(image.track_bone[i], desc.tracks[i].bone) << name;
    ASSERT_TRUE(anim_image_track(image, int(i), &keys));
    expect_keys_within_step(keys, desc.tracks[i], name + " track " + std::to_string(i));
  }
  ASSERT_TRUE(anim_image_root_track(image, &keys));
  expect_keys_within_step(keys, desc.root, name + " root");
}

class cmd_anim_test : public tool_dir_test {
 protected:
  // Runs ahead of each test body, so the scale table is filled before the body writes or decodes a
  // clip.
  void SetUp() override { anim_keys_build_scale_table(); }
  std::string path(const std::string& name) const { return dir_.path + name; }
};

}  // namespace

// Each clip is made by the tool, while the description is built a second time here, so the written
// file is compared with the source and not with what the tool says of it.
TEST_F(cmd_anim_test, every_demo_clip_decodes_within_the_step_and_lists_its_counts) {
  for (const char* clip : DEMO_CLIPS) {
    const std::string desc_file = demo_dir() + clip + ".xml";
    const std::string out = path(std::string(clip) + ".anim_pc");
    tool_result r = run_tool({"anim", "create", out, desc_file});
    ASSERT_EQ(r.code, 0) << r.output;
    anim_clip_desc desc;
    std::string error;
    // The rig named in the description is looked up in the demo folder, where the description
    // itself lies.
    ASSERT_TRUE(anim_desc_build_text(read_text(desc_file).c_str(), rig_beside(demo_dir()), &desc, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(read_whole_file(out.c_str(), bytes));
    expect_clip_within_step(bytes, desc, clip);

    r = run_tool({"anim", "list", out});
    ASSERT_EQ(r.code, 0) << r.output;
    // The newline is part of the searched text: without it "tracks: 1" would also be found in
    // "tracks: 12".
    EXPECT_NE(r.out.find("tracks: " + std::to_string(desc.tracks.size()) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("curves: " + std::to_string(desc.curves.size()) + "\n"), std::string::npos) << r.out;
    for (size_t i = 0; i < desc.tracks.size(); i++) {
      // For a track 3 on bone 7 with 31 rotation keys and 1 translation key this reads "track 3:
      // bone 7 rotation keys 31 translation keys 1".
      const std::string line = "track " + std::to_string(i) + ": bone " + std::to_string(desc.tracks[i].bone) +
                               " rotation keys " + std::to_string(desc.tracks[i].rotations.size()) +
                               " translation keys " + std::to_string(desc.tracks[i].translations.size()) + "\n";
      EXPECT_NE(r.out.find(line), std::string::npos) << clip << ": " << line << r.out;
    }
    // Stream containers pack clips as asset type 17.
    r = run_tool({"str2", "create", path(std::string(clip) + ".str2_pc"), out});
    ASSERT_EQ(r.code, 0) << r.output;
    r = run_tool({"str2", "list", path(std::string(clip) + ".str2_pc")});
    // The cpu size in the container's listing must equal the clip file's whole length, so the clip
    // is packed with nothing added or dropped.
    EXPECT_NE(r.out.find(std::string(clip) + ".anim_pc type 17 cpu " + std::to_string(bytes.size())), std::string::npos)
        << r.out;
    // The container runs above replaced r, so the clip is listed once more before its root line is
    // looked for.
    r = run_tool({"anim", "list", out});
    const std::string root = "root: rotation keys " + std::to_string(desc.root.rotations.size()) +
                             " translation keys " + std::to_string(desc.root.translations.size()) + "\n";
    EXPECT_NE(r.out.find(root), std::string::npos) << clip << ": " << r.out;
  }
}

// The gaits travel with their root motion; idle and the standing landing stay in place.
TEST_F(cmd_anim_test, the_gaits_move_at_rising_speeds) {
  // Starting from 0 makes the first comparison a check of direction too: the walk must travel
  // towards positive z. Each later gait must then beat the one before it, so the order of the list
  // matters.
  float last_speed = 0.0f;
  for (const char* clip : {"walk", "run", "sprint"}) {
    anim_clip_desc desc;
    std::string error;
    ASSERT_TRUE(
        anim_desc_build_text(read_text(demo_dir() + clip + ".xml").c_str(), rig_beside(demo_dir()), &desc, &error))
        << error;
    std::vector<uint8_t> bytes;
    // Written straight to memory, without the tool or a file.
    ASSERT_TRUE(anim_image_write(desc, &bytes)) << thread_scratch_text();
    anim_image image;
    ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image));
    EXPECT_TRUE(anim_root_moves(image.root_translation_total)) << clip;
    // Frames count at 60 a second: a root that moves 2 along z in 30 frames gives 2 / 0.5 = 4 per
    // second.
    const float speed = image.root_translation_total.z / (float(image.frames) / 60.0f);
    EXPECT_GT(speed, last_speed) << clip;
    last_speed = speed;
  }
  for (const char* clip : {"idle", "land_normal"}) {
    anim_clip_desc desc;
    std::string error;
    ASSERT_TRUE(
        anim_desc_build_text(read_text(demo_dir() + clip + ".xml").c_str(), rig_beside(demo_dir()), &desc, &error));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(anim_image_write(desc, &bytes));
    anim_image image;
    ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image));
    EXPECT_FALSE(anim_root_moves(image.root_translation_total)) << clip;
  }
}

// Keys far apart (a turn of up to 60 degrees between neighbours, positions up to 300 m) still
// come back within the step: the quantiser shortens its records and segments.
TEST_F(cmd_anim_test, the_quantiser_keeps_rough_keys_within_the_step) {
  // The description is filled in by hand, so no rig file is needed; the writer takes bones by
  // number.
  anim_clip_desc d;
  d.frames = 400;
  d.bone_count = 1;
  anim_track_desc t;
  uint32_t seed = 12345;
  // A generator with a fixed seed, so a failure comes back the same on each run. The unsigned
  // product wraps at 32 bits by definition, and the upper 24 bits over 2^24 give a float from 0 up
  // to but not including 1.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (uint32_t f = 0; f <= 400; f++) {
    quaternion q;
    // Braces evaluate their elements from left to right, which fixes the draw each component gets.
    vector3 axis = {next() - 0.5f, next() - 0.5f, next() - 0.5f};
    const float length = std::sqrt(vector3_dot(axis, axis));
    // An axis too short to normalise reliably is replaced by the y axis, which also keeps the
    // division away from zero.
    axis = length > 0.01f ? axis * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
    // The angle grows by 0.05 radians a frame with up to 1 radian of noise, so by frame 400 it has
    // passed three full turns.
    quaternion_from_axis_angle(q, axis, float(f) * 0.05f + next());
    t.rotations.push_back({f, q});
    // The three axes differ in kind: x jumps anywhere within 150 either side of zero, y stays
    // under 0.01, and z climbs evenly to 200.
    t.translations.push_back({f, {next() * 300.0f - 150.0f, next() * 0.01f, float(f) * 0.5f}});
  }
  d.tracks = {t};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(anim_image_write(d, &bytes)) << thread_scratch_text();
  expect_clip_within_step(bytes, d, "rough");
  anim_image image;
  ASSERT_TRUE(anim_image_parse(anim_bytes(bytes), &image));
  // The loop made 401 keys with frame numbers up to 400, both past 255; both wide flags must be
  // set, not just one.
  EXPECT_EQ(image.flags & (ANIM_FLAG_WIDE_TIMES | ANIM_FLAG_WIDE_COUNTS), ANIM_FLAG_WIDE_TIMES | ANIM_FLAG_WIDE_COUNTS);

  // The rotations are still those of the write that succeeded, so this refusal can only come from
  // the translations. One key is enough to cause it.
  d.tracks[0].translations = {{0, {600.0f, 0.0f, 0.0f}}};
  EXPECT_FALSE(anim_image_write(d, &bytes)) << "beyond the reach of a segment";
  // The two keys hold the same position, so agreeing duplicates are refused as well.
  d.tracks[0].translations = {{5, {0.0f, 0.0f, 0.0f}}, {5, {0.0f, 0.0f, 0.0f}}};
  EXPECT_FALSE(anim_image_write(d, &bytes)) << "two keys at one frame";
}

TEST_F(cmd_anim_test, the_demo_rig_has_the_bones_the_game_looks_up) {
  tool_result r = run_tool({"rig", "create", path("demo_human.rig_pc"), demo_dir() + "demo_human.txt"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file(path("demo_human.rig_pc").c_str(), bytes));
  anim_rig_image rig;
  ASSERT_TRUE(anim_rig_image_parse(bytes.data(), bytes.size(), &rig)) << thread_scratch_text();
  EXPECT_GE(rig.bone_count, 26u);
  EXPECT_LE(rig.bone_count, 32u);
  // Gives the bone's index, or -1 when there is none. Case is ignored, so "R-hand" and "r-hand"
  // find the same bone, and a bone without a name is passed over before strcasecmp could read a
  // null.
  auto bone = [&rig](const char* name) {
    for (size_t i = 0; i < rig.bones.size(); i++)
      if (rig.bones[i].name && strcasecmp(rig.bones[i].name, name) == 0) return int(i);
    return -1;
  };
  // The character table's ten, the look chain, the hands and the ragdoll's bones.
  for (const char* name : {"spine",
                           "spine1",
                           "pelvis",
                           "head",
                           "neck",
                           "l-eye",
                           "r-eye",
                           "l-calf",
                           "r-calf",
                           "camera",
                           "spine2",
                           "r-upperarmtwist1",
                           "l-upperarmtwist1",
                           "spinebend",
                           "R-hand",
                           "L-hand",
                           "root",
                           "l-thigh",
                           "r-thigh",
                           "l-foot",
                           "r-foot",
                           "l-upperarm",
                           "r-upperarm",
                           "l-foretwist",
                           "r-foretwist"}) {
    EXPECT_GE(bone(name), 0) << name;
  }
  // Fatal because both tags are indexed next: the right hand's must come first, the left hand's
  // second.
  ASSERT_EQ(rig.tags.size(), 2u);
  EXPECT_EQ(rig.tags[0].bone, bone("r-hand"));
  EXPECT_EQ(rig.tags[1].bone, bone("l-hand"));
}

TEST_F(cmd_anim_test, bad_descriptions_damaged_files_and_wrong_words_are_refused) {
  // The smallest rig the rows need: a root and one child. It goes in the same folder as the
  // descriptions, which name it without a path.
  write("r.txt", "bone root - 0 0 0\nbone hip root 0 1 0\n");
  struct {
    const char* text;
    const char* reason;
  } descs[] = {
      {"<animation><rig>r.txt</rig><frames>10</frames><track><bone>knee</bone></track></animation>",
       "no bone named \"knee\""},
      {"<animation><rig>r.txt</rig><frames>10</frames><track><bone>hip</bone><cycle>rx 5 0</cycle>"
       "<rotation>0 0 0 0</rotation></track></animation>",
       "keys or a cycle form"},
      {"<animation><rig>r.txt</rig><frames>10</frames><track><bone>hip</bone><cycle>qx 5 0</cycle></track>"
       "</animation>",
       "expected: <cycle>"},
      {"<animation><rig>r.txt</rig><frames>10</frames><track><bone>hip</bone><rotation>20 0 0 0</rotation>"
       "</track></animation>",
       "past the length"},
      {"<animation><rig>missing.txt</rig><frames>10</frames></animation>", "missing.txt"},
      {"<animation><rig>r.txt</rig></animation>", "<frames>"},
      {"<animation><rig>r.txt</rig><frames>10</frames><speed>2</speed></animation>", "unknown element <speed>"},
  };
  // Each row overwrites the same d.xml. The reason is searched for as a part of the error text, so
  // the rest of the message may change.
  for (const auto& c : descs) {
    const std::string desc = write("d.xml", c.text);
    tool_result r = run_tool({"anim", "create", path("x.anim_pc"), desc});
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Exactly one newline: a refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const std::string desc = write("good.xml",
                                 "<animation><rig>r.txt</rig><frames>10</frames><track><bone>hip</bone>"
                                 "<rotation>0 0 0 0</rotation><rotation>10 0 90 0</rotation></track></animation>");
  ASSERT_EQ(run_tool({"anim", "create", path("good.anim_pc"), desc}).code, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file(path("good.anim_pc").c_str(), bytes));
  // Only the end is cut off and the rest stays as the tool wrote it, so the refusal is for the
  // missing tail.
  bytes.resize(bytes.size() - 24);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // tool opens the file.
  std::ofstream(path("cut.anim_pc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  tool_result r = run_tool({"anim", "list", path("cut.anim_pc")});
  EXPECT_EQ(r.code, 1) << "a refused file is a failed run, not a usage error";
  // The listing must not print its first lines and then fail.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("cut.anim_pc"), std::string::npos) << r.err;
  // A missing file name and a file that isn't there both give 2, while a file that is there but
  // damaged gives 1.
  EXPECT_EQ(run_tool({"anim", "list"}).code, 2);
  EXPECT_EQ(run_tool({"anim", "list", path("absent.anim_pc")}).code, 2);
}
