// zvktool tod: reads a time-of-day file (".dtodx" district file or ".gtodx" global file) the way
// the game does and prints its keys and filled slots, or every value at an hour.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "render/assets/time_of_day.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Both reports share one path: tool_tod_main picks check or sample by the words given, each
// resolves the file argument, parse builds an XML tree, and the game's reader turns that tree into
// tracks. The file's extension alone decides which reader runs. A global file fills shared state
// that is then read back through tod_global and tod_orbital_get, while a district file fills a
// tod_settings object passed to the reader. The read must therefore come before any of those
// lookups. A helper that fails leaves its text in the thread's scratch message, which the caller
// passes on at once.
const char TOOL_TOD_HELP[] =
    "usage: zvktool tod check FILE\n"
    "       zvktool tod sample FILE HOURS\n"
    "  check   reads a district file (.dtodx) or a global file (.gtodx) as the game does and prints,\n"
    "          per parameter (per orbital track), its keys and the 48 filled half-hour slots\n"
    "  sample  prints every parameter's value (every orbital's render values) at HOURS (0..24)\n"
    "Keys whose time lies outside 0..47 are skipped with a warning on stderr.\n";

namespace {

double d(float value) { return static_cast<double>(value); }

// The two overloads let the print_track template serve colour tracks and scalar tracks with the
// same body.
void print_value(const vector4& v) { printf("(%g %g %g %g)", d(v.x), d(v.y), d(v.z), d(v.w)); }
void print_value(float v) { printf("%g", d(v)); }

// Prints two lines from one array: first the slots flagged in key, then the values of all slots,
// flagged or not. Slots are half hours, so a key shown as 13= belongs to 6:30.
template <typename T>
void print_track(const char* name, const tod_track<T>& track) {
  printf("%s keys:", name);
  for (int k = 0; k < TOD_SLOTS; ++k) {
    if (!track.key[k]) continue;
    printf(" %d=", k);
    print_value(track.value[k]);
  }
  printf("\n%s slots:", name);
  for (const T& v : track.value) {
    printf(" ");
    print_value(v);
  }
  printf("\n");
}

// Holds the text buffer and the pool together with the tree built from them, so that neither is
// freed while root is still in use.
struct parsed {
  virtual_mempool pool;
  std::vector<uint8_t> bytes;
  xml_node* root = nullptr;
  bool global = false;
};

// Reads the file `file` (an existing path, see the callers) as a time-of-day description.
bool parse(parsed* out, std::string* file) {
  if (!tool_read_text(*file, &out->bytes)) return false;
  // The terminating zero is added before data() is taken, because growing the vector may move it.
  // The parser is given the length without it: a 100-byte file makes a 101-byte buffer and a
  // length of 100.
  out->bytes.push_back(0);
  // The pool grows with the text: eight bytes per byte of buffer plus 1 MiB, so 101 bytes ask for
  // 808 + 1048576.
  if (!out->pool.create("tod", out->bytes.size() * 8 + (1u << 20))) {
    msg_set("out of memory");
    return false;
  }
  out->root =
      xml_parse_buffer(reinterpret_cast<char*>(out->bytes.data()), out->bytes.size() - 1, &out->pool, file->c_str());
  // Case is ignored, so ".GTODX" counts as global too. Every other extension is treated as a
  // district file.
  out->global = strcasecmp(path_get_extension(file->c_str()), ".gtodx") == 0;
  return out->root != nullptr;
}

int check(const char* arg) {
  parsed p;
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("tod", thread_scratch_text());
  if (!parse(&p, &file)) return tool_fail("tod", thread_scratch_text());
  if (p.global) {
    tod_global_read(p.root, file.c_str());
    printf("horizon_mountain_enabled: %d\nfog_camera_follow: %d\norbitals: %d\n", tod_global().horizon_mountain_enabled,
           tod_global().fog_camera_follow, tod_orbital_count());
    for (int i = 0; i < tod_orbital_count(); ++i) {
      const tod_orbital& o = *tod_orbital_get(i);
      printf("orbital %d: name \"%s\" map \"%s\" effect \"%s\" plane (%g %g) height %g offset %g alpha_blend %d\n", i,
             o.name, o.map_name, o.effect_name, d(o.plane_rot_x), d(o.plane_rot_y), d(o.distance_off_plane),
             d(o.orbit_time_offset), o.alpha_blend);
      print_track("  tint", o.tint);
      print_track("  scale", o.scale);
      print_track("  opacity", o.opacity);
    }
    return 0;
  }
  // Static storage keeps the settings off the stack. It is one object for all calls of check,
  // separate from the one in sample.
  static tod_settings settings;
  tod_settings_read(p.root, settings, file.c_str());
  for (int i = 0; i < TOD_PARAM_COUNT; ++i) {
    const tod_param_info& info = tod_param_get(i);
    // The kind has to choose the accessor, since the pointer it returns is dereferenced straight
    // away as a track of that value type.
    if (info.kind == TOD_COLOR) {
      print_track(info.name, *tod_settings_color(settings, i));
    } else {
      print_track(info.name, *tod_settings_scalar(settings, i));
    }
  }
  return 0;
}

int sample(const char* arg, const char* hours_arg) {
  char* end = nullptr;
  float hours = strtof(hours_arg, &end);
  // Text left after the number, as in "12h", is refused through *end. The range test is written as
  // a negation so that NaN, which fails both comparisons, is refused as well; 0 and 24 themselves
  // are accepted.
  if (!end || *end || !(hours >= 0.0f && hours <= 24.0f)) return tool_usage_error("tod", "HOURS must be 0..24");
  parsed p;
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("tod", thread_scratch_text());
  if (!parse(&p, &file)) return tool_fail("tod", thread_scratch_text());
  if (p.global) {
    tod_global_read(p.root, file.c_str());
    tod_clock_hours = hours;
    for (int i = 0; i < tod_orbital_count(); ++i) {
      const tod_orbital& o = *tod_orbital_get(i);
      vector3 dir = tod_orbital_direction(o, hours);
      // The tint is sampled first and premultiplied afterwards. Only its x, y and z are printed,
      // as opacity comes from a track of its own.
      vector4 tint = tod_color_premultiply(tod_track_sample_vec(o.tint, hours));
      // The scale track is divided by 100 here, so a sampled 150 prints as 1.5, whereas check
      // prints the stored 150.
      printf("orbital %d \"%s\": direction (%g %g %g) scale %g colour (%g %g %g) opacity %g\n", i, o.name, d(dir.x),
             d(dir.y), d(dir.z), d(tod_track_sample_float(o.scale, hours) / 100.0f), d(tint.x), d(tint.y), d(tint.z),
             d(tod_track_sample_float(o.opacity, hours)));
    }
    return 0;
  }
  static tod_settings settings;
  tod_settings_read(p.root, settings, file.c_str());
  for (int i = 0; i < TOD_PARAM_COUNT; ++i) {
    const tod_param_info& info = tod_param_get(i);
    printf("%s: ", info.name);
    if (info.kind == TOD_COLOR) {
      print_value(tod_track_sample_vec(*tod_settings_color(settings, i), hours));
    } else {
      print_value(tod_track_sample_float(*tod_settings_scalar(settings, i), hours));
    }
    printf("\n");
  }
  return 0;
}

}  // namespace

int tool_tod_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("tod", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  // The count is tested before words[0] is read, so an empty command line falls through to the
  // usage error, as do surplus words.
  if (words.size() == 2 && strcmp(words[0], "check") == 0) return check(words[1]);
  if (words.size() == 3 && strcmp(words[0], "sample") == 0) return sample(words[1], words[2]);
  return tool_usage_error("tod", "expected: tod check FILE | tod sample FILE HOURS");
}
