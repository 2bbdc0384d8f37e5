// zvktool anim: write animation images (".anim_pc") from XML descriptions and print what an
// image holds as the game reads it. The formats are in docs/formats.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "tools/anim_desc.h"
#include "tools/anim_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_ANIM_HELP[] =
    "usage: zvktool anim create OUT.anim_pc DESC.xml\n"
    "       zvktool anim list FILE.anim_pc\n"
    "  create  writes an animation image from a description: the rig (a rig image or a rig\n"
    "          description, beside the description), the length in frames at 60 per second, the\n"
    "          default blends, per-bone keys as angles and metres or cycles with an amplitude and\n"
    "          phase per bone axis, the root motion, weight and event curves; the keys are\n"
    "          quantised and the output is checked with the game's decoder\n"
    "  list    prints the header, the tracks with their key counts, the root totals and the curves;\n"
    "          a damaged file is refused with one line and exit code 1\n"
    "The formats: docs/formats.md (\"Animation images\", \"Animation descriptions\").\n";

namespace {

// printf takes a float argument as a double; this spells the conversion out.
double d(float value) { return static_cast<double>(value); }

// Keeps the slash so that a name can be appended directly: "a/b.xml" gives "a/". A bare file name
// gives an empty string, which leaves appended names relative to the working directory.
std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Builds the whole image in memory before it opens the output, so a bad description leaves an
// existing output file as it was. Bad paths are reported as usage errors, while faults in the
// content name the description file and return 1.
int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file, error;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("anim", thread_scratch_text());
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text)) return tool_fail("anim", thread_scratch_text());
  // The builder gets a bare character pointer with no length, so the text needs a terminating
  // zero. It also makes an empty file a valid empty string.
  text.push_back(0);
  const std::string folder = folder_of(desc_file);
  // Called back by the builder with the rig name it finds. A relative name is taken from the
  // description's folder, so the result does not depend on where the tool is run: "rigs/a.xml"
  // named in "anims/walk.xml" opens "anims/rigs/a.xml".
  auto rig = [&](const char* name, std::vector<std::string>* bones, std::string* reason) {
    return anim_desc_rig_file_bones(name[0] == '/' ? std::string(name) : folder + name, bones, reason);
  };
  anim_clip_desc clip;
  // The builder reports through the error string, whereas the image writer below leaves its reason
  // in the thread's message.
  if (!anim_desc_build_text(reinterpret_cast<const char*>(text.data()), rig, &clip, &error)) {
    fprintf(stderr, "zvktool anim: %s: %s\n", desc_file.c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!anim_image_write(clip, &bytes)) {
    fprintf(stderr, "zvktool anim: %s: %s\n", desc_file.c_str(), thread_scratch_text());
    return 1;
  }
  if (!write_whole_file(out_file.c_str(), bytes)) return tool_fail("anim", thread_scratch_text());
  printf("%s: %u frames, %zu tracks, %zu curves, %zu bytes\n", out_file.c_str(), clip.frames, clip.tracks.size(),
         clip.curves.size(), bytes.size());
  return 0;
}

void print_track(const char* what, const anim_track& keys) {
  printf("%s rotation keys %u translation keys %u\n", what, keys.rotation_count, keys.translation_count);
}

// Parses the file completely before printing, so a refused file produces one line on stderr and
// nothing on stdout.
int list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("anim", thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(file.c_str(), bytes)) return tool_fail("anim", thread_scratch_text());
  // Comes ahead of the parse and the track calls so that the key code finds its table ready; the
  // test avoids building it twice.
  if (!anim_keys_scale_table_built()) anim_keys_build_scale_table();
  anim_image image;
  if (!anim_image_parse(anim_bytes(bytes), &image)) {
    fprintf(stderr, "zvktool anim: %s: %s\n", file.c_str(), thread_scratch_text());
    return 1;
  }
  // The magic and version are the reader's constants, not values taken from the parsed image.
  printf("file: %s (magic 0x%08x, version %u)\n", file.c_str(), ANIM_IMAGE_MAGIC, ANIM_IMAGE_VERSION);
  printf("flags: 0x%02x\nframes: %u\nblend in: %u\nblend out: %u\n", image.flags, image.frames, image.blend_in_frames,
         image.blend_out_frames);
  printf("tracks: %u\nbones: %u\n", image.track_count, image.bone_count);
  // One object is refilled for every track and then for the root, so its contents hold only until
  // the next call.
  anim_track keys;
  for (uint32_t i = 0; i < image.track_count; i++) {
    anim_image_track(image, int(i), &keys);
    // Large enough for the longest label: two ten-digit numbers and the fixed words take 33
    // characters and the terminator.
    char what[40];
    snprintf(what, sizeof what, "track %u: bone %u", i, image.track_bone[i]);
    print_track(what, keys);
  }
  anim_image_root_track(image, &keys);
  print_track("root:", keys);
  const quaternion& q = image.root_rotation_total;
  const vector3& v = image.root_translation_total;
  // Adding 0.0 turns a negative zero into a positive one, so no turn prints as "0" and not as
  // "-0".
  printf("root rotation total: (%g %g %g %g) turn %g\n", d(q.x), d(q.y), d(q.z), d(q.w),
         d(anim_root_total_turn(q)) + 0.0);
  printf("root translation total: (%g %g %g) moves %s\n", d(v.x), d(v.y), d(v.z), anim_root_moves(v) ? "yes" : "no");
  printf("curves: %u\n", image.curve_count);
  for (uint32_t i = 0; i < image.curve_count; i++) {
    anim_event_curve curve;
    anim_image_curve(image, i, &curve);
    printf("curve %u: id %u keys %u\n", i, curve.id, curve.count);
  }
  return 0;
}

}  // namespace

// Matches the exact number of words, so a missing or surplus argument ends in the usage error. The
// count is tested before any word is read, which keeps the indexing in range.
int tool_anim_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("anim", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "list") == 0) return list(words[1]);
  return tool_usage_error("anim", "expected: anim create OUT.anim_pc DESC.xml | anim list FILE");
}
