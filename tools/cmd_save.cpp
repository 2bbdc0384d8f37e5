// zvktool save: shows the envelope of a saved game (slot record, lengths, digest check).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/save.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "world/level/saved_world.h"

const char TOOL_SAVE_HELP[] =
    "usage: zvktool save info FILE\n"
    "Prints a saved game's slot record, its lengths, whether its digest matches (exit code 1\n"
    "when it does not), and the saved world's sections (marker, size) and zone states (name, used\n"
    "bytes, capacity). Layout: docs/formats.md (\"Saved games\", \"Saved-world body\").\n";

namespace {

void print_digest(const uint8_t digest[SAVE_DIGEST_SIZE]) {
  for (size_t i = 0; i < SAVE_DIGEST_SIZE; ++i) printf("%02x", digest[i]);
}

int save_info(const char* file) {
  std::vector<uint8_t> bytes;
  save_envelope e;
  if (!save_file_read(file, bytes) || !save_envelope_parse(bytes.data(), bytes.size(), file, &e)) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return 1;
  }
  const save_slot_info& s = e.info;
  printf("file: %s\n", file);
  printf("file size: %zu\n", bytes.size());
  printf("envelope version: %u\n", SAVE_ENVELOPE_VERSION);
  printf("total length: %u (%zu blocks)\n", e.total, static_cast<size_t>(e.total) / SAVE_BLOCK_SIZE);
  printf("data length: %zu\n", e.data_size);
  printf("save number: %d\n", static_cast<int>(s.save_number));
  printf("autosave: %d\n", s.autosave ? 1 : 0);
  printf("holds a save: %d\n", s.holds_save ? 1 : 0);
  printf("missions completed: %d\n", static_cast<int>(s.missions_completed));
  printf("mini missions completed: %d\n", static_cast<int>(s.mini_missions_completed));
  printf("districts liberated: %d\n", static_cast<int>(s.districts_liberated));
  printf("territory: %d\n", static_cast<int>(s.territory_id));
  printf("district: %d\n", static_cast<int>(s.district_index));
  printf("date: %04d-%02d-%02d\n", 2000 + s.year, static_cast<int>(s.month), static_cast<int>(s.day));
  printf("time: %02d:%02d:%02d\n", static_cast<int>(s.hour), static_cast<int>(s.minute), static_cast<int>(s.second));
  printf("content package: %d\n", static_cast<int>(s.content_package_id));
  printf("digest: ");
  print_digest(e.digest);
  printf(" %s\n", e.digest_ok ? "ok" : "MISMATCH");
  static saved_world_listing world;
  const bool listed = saved_world_list(e.data, e.data_size, &world);
  printf("%s\n", listed ? "saved world: ok" : thread_scratch_text());
  if (world.zone_name[0]) printf("zone: %s\nzones: %u\n", world.zone_name, world.zone_count);
  for (int n = 1; n <= world.sections_read; ++n)
    printf("section %d: marker %u size %u\n", n, world.markers[n], world.sizes[n]);
  for (int i = 0; i < world.zones_read; ++i)
    printf("zone state %s: used %u capacity %u\n", world.zones[i].name, world.zones[i].used, world.zones[i].capacity);
  return e.digest_ok ? 0 : 1;
}

}  // namespace

int tool_save_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("save", thread_scratch_text());
  if (args.words.size() != 2 || strcmp(args.words[0], "info") != 0)
    return tool_usage_error("save", "expected: save info FILE");
  std::string path;
  if (!tool_input_path(args.words[1], TOOL_FILE, &path)) return tool_usage_error("save", thread_scratch_text());
  return save_info(path.c_str());
}
