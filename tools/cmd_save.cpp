// zvktool save: shows the envelope of a saved game (slot record, lengths, digest check), and the
// controls kept in the player profile.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "ai/campaign/progression.h"
#include "app/profile.h"
#include "app/save.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "camera/controls/control_config.h"
#include "camera/controls/control_presets.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "characters/player_progress.h"
#include "platform/online.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "tools/road_records.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "world/level/saved_world.h"
#include "world/level_objects/spawn_nodes.h"

// Prints what a saved game or a player profile contains, without changing the file. save_info
// parses the envelope, lists the saved world's sections, and passes that listing with the raw data
// to one printer per decoded section. Most printers use the game's own readers, so the scripts and
// activities sections pass through global tables that may already be in use. A section that can't
// be decoded is reported on its own line and the listing goes on. save_profile is a separate path
// that joins the profile's settings into one record and decodes the controls in it.
const char TOOL_SAVE_HELP[] =
    "usage: zvktool save info FILE\n"
    "       zvktool save profile FILE\n"
    "Prints a saved game's slot record, its lengths, whether its digest matches (exit code 1\n"
    "when it does not), and the saved world's sections (marker, size) and zone states (name, used\n"
    "bytes, capacity), with the player's inventory section and progress block decoded. Layout:\n"
    "docs/formats.md (\"Saved games\", \"Saved-world body\").\n"
    "profile: reads a player profile (\"profile_settings.dat\" of the user folder) and prints its\n"
    "control scheme and the custom bindings by action name (exit code 1 when the profile or its\n"
    "controls block is refused). Layout: docs/formats.md (\"Profile settings\").\n";

namespace {

// The level objects' section: the road breaks, then the player's respawn vehicle (absent in older
// saves).
void level_objects_section_print(const uint8_t* data, size_t size) {
  // Prints the road breaks and returns how many bytes they took, which is where the respawn
  // vehicle starts.
  const size_t breaks = road_breaks_print(data, size);
  // Nothing left means the save has no vehicle record, so no line is printed. The test also keeps
  // size - breaks from wrapping around below.
  if (breaks >= size) return;
  char name[64];
  size_t used = 0;
  // Two outcomes stay apart here: a record that can't be parsed is refused with its reason, while
  // a valid record with an empty name prints "(none)".
  if (!player_respawn_vehicle_parse(data + breaks, size - breaks, name, sizeof name, &used))
    printf("respawn vehicle: refused (%s)\n", thread_scratch_text());
  else
    printf("respawn vehicle: %s\n", name[0] ? name : "(none)");
}

// The world state's section: the progression levels, decoded.
void print_progression(const uint8_t* body, const saved_world_listing& world) {
  const int n = PROGRESSION_SAVE_SECTION;
  // Markers and sizes are filled in up to sections_read, so an index beyond that must not be used.
  // An empty section has nothing to decode and prints nothing.
  if (world.sections_read < n || world.sizes[n] == 0) return;
  // Section data starts 8 bytes after the marker, and sizes[n] counts from there; the other
  // printers use the same offset. The cast is needed because cf_open_memory takes a writable
  // pointer, though the file is opened for reading.
  cfile* f = cf_open_memory(const_cast<uint8_t*>(body + world.markers[n] + 8), world.sizes[n], "rb");
  progression_saved saved;
  // The null test comes first, so a file that failed to open lands in the refused branch without
  // being read.
  if (f && progression_read(f, &saved))
    printf("progression: tech %.3f, vururedo %d, viz %d\n", saved.tech, saved.vururedo, saved.viz);
  else
    printf("progression: refused (%s)\n", thread_scratch_text());
  if (f) cf_close(f);
}

// Prints two hex digits per byte and no line end, so that save_info can put the verdict on the
// same line.
void print_digest(const uint8_t digest[SAVE_DIGEST_SIZE]) {
  for (size_t i = 0; i < SAVE_DIGEST_SIZE; ++i) printf("%02x", digest[i]);
}

// The local player's progress block (section 22), decoded.
void print_progress(const uint8_t* body, const saved_world_listing& world) {
  const int n = PLAYER_SAVE_SECTION_PROGRESS;
  if (world.sections_read < n) return;
  // Static storage keeps the block off the stack, but it makes the function unfit for two calls at
  // the same time.
  static progress_saved block;
  if (!progress_block_parse(body + world.markers[n] + 8, world.sizes[n], &block)) {
    printf("progress: %s\n", thread_scratch_text());
    return;
  }
  printf("progress: salvage %d, mining finds %d, crate finds %d\n", static_cast<int>(block.salvage),
         static_cast<int>(block.mining_finds), static_cast<int>(block.crate_finds));
  printf("progress: district hash 0x%08x entered at %u ms, play time %u ms, at last death %u ms\n", block.district_hash,
         block.district_entered_ms, block.play_time_ms, block.play_time_at_death);
  printf("progress: %d upgrade records\n", block.record_count);
  for (int i = 0; i < block.record_count; ++i) {
    const player_upgrade_record& r = block.upgrades[i];
    // Records with neither a level nor an available bit are skipped, so fewer lines may follow
    // than the count above announces. The number printed is still the record's own index.
    if (r.level == 0 && r.available == 0) continue;
    printf("upgrade %d: level %u available 0x%04x announced 0x%04x viewed 0x%04x\n", i, r.level, r.available,
           r.announced, r.viewed);
  }
}

// The player's inventory section decoded: its records, or why they were refused.
void print_inventory(const uint8_t* data, const saved_world_listing& world) {
  // Reads the listing without checking sections_read, so the caller must have made sure that the
  // inventory section was reached. save_info does.
  const uint32_t size = world.sizes[PLAYER_SAVE_SECTION_INVENTORY];
  if (size == 0) return;
  // A writable copy for cf_open_memory. It has to outlive the open file, which is closed before
  // this function returns.
  std::vector<uint8_t> body(data + world.markers[PLAYER_SAVE_SECTION_INVENTORY] + 8,
                            data + world.markers[PLAYER_SAVE_SECTION_INVENTORY] + 8 + size);
  static player_saved_inventory inventory;
  cfile* f = cf_open_memory(body.data(), body.size(), "rb");
  // The result is stored so that the file can be closed once for both outcomes, before either
  // message is printed.
  const bool read = f && player_inventory_read(f, &inventory, false);
  if (f) cf_close(f);
  if (!read) {
    printf("inventory: refused (%s)\n", thread_scratch_text());
    return;
  }
  printf("inventory: %d records\n", inventory.count);
  for (int i = 0; i < inventory.count; ++i) {
    const player_saved_record& r = inventory.records[i];
    printf("  slot %d %s ammunition %d rounds %d\n", r.slot, r.name, r.ammunition, r.rounds);
  }
}

// The scripts' section (3): what its record holds, read back through the game's own reader onto
// the tool's empty script table, or why it is refused.
void print_scripts(const uint8_t* data, const saved_world_listing& world) {
  const int n = 3;
  // The section opens with a 32-bit size word, so anything under 4 bytes can't hold even that.
  if (world.sections_read < n || world.sizes[n] < 4) return;
  byte_reader in(data + world.markers[n] + 8, world.sizes[n]);
  const uint32_t packed = in.u32();
  // The reader is bounded to the section. If the size word claims more than is left, say 200 in a
  // section of 100 bytes where 96 follow the word, body is null and the message below names that
  // case.
  const uint8_t* body = in.span(packed);
  // The record is read into the script table: only an empty one (the tool's own, not a running game's).
  const script_state_counts before = script_state_counts_now();
  // A single loaded template, group or script of any state is enough to stop here. Going on would
  // mix the save's scripts with the live ones, and the reset at the end would then clear both.
  if (before.templates + before.waiting + before.running + before.groups > 0) {
    printf("scripts: not listed while scripts are loaded\n");
    return;
  }
  std::vector<uint8_t> state;
  if (!body || !saved_world_script_state_inflate(body, packed, &state)) {
    printf("scripts: refused (%s)\n", body ? thread_scratch_text() : "the section is shorter than its size word");
    return;
  }
  // The file reads straight from the inflated bytes, so state must stay alive and unchanged until
  // cf_close.
  cfile* f = cf_open_memory(state.data(), state.size(), "rb");
  const bool read = f && script_state_load(f);
  if (f) cf_close(f);
  if (!read) {
    printf("scripts: refused (%s)\n", thread_scratch_text());
    return;
  }
  // The table was empty before the load, so these counts describe the save and nothing else.
  const script_state_counts c = script_state_counts_now();
  printf(
      "scripts: %d templates, %d groups, %d variables, %d waiting, %d running; timers %d running, %d elapsed, %d "
      "paused\n",
      c.templates, c.groups, c.variables, c.waiting, c.running, c.timers[0], c.timers[1], c.timers[2]);
  // Empties the table again. Otherwise the next listing in the same process would find scripts
  // loaded and decline to run.
  script_level_reset();
}

// The activities' section (5): the pending node and each type's hold and block masks, read back
// through the game's own reader onto the tool's table (cleared again after), or why it is refused.
void print_activities(const uint8_t* data, const saved_world_listing& world) {
  const int n = ACTIVITY_SAVE_SECTION;
  // The table has to be registered before activity_table_entry is used below. If that fails, the
  // section is left out without a message.
  if (world.sections_read < n || !activity_table_register()) return;
  // The tool may run inside a game: what the table held goes back after the listing.
  const object_handle pending = activity_manager().pending_node;
  // One row per activity type, with the hold mask in column 0 and the block mask in column 1.
  // Types count from 1, so row 0 stays unused.
  uint32_t masks[ACTIVITY_TYPE_COUNT][2] = {};
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type)
    masks[type][0] = activity_table_entry(type)->s.hold_mask, masks[type][1] = activity_table_entry(type)->s.block_mask;
  std::vector<uint8_t> body(data + world.markers[n] + 8, data + world.markers[n] + 8 + world.sizes[n]);
  cfile* f = cf_open_memory(body.data(), body.size(), "rb");
  const bool read = f && activity_load(f);
  // The position must be taken before the file is closed. It catches a section with bytes left
  // over after a good read: 40 bytes of which the reader consumed 36 are refused as longer than
  // the record.
  const bool whole = read && cf_tell(f) == static_cast<long>(body.size());
  if (f) cf_close(f);
  if (!read || !whole) {
    printf("activities: refused (%s)\n", read ? "the section is longer than its record" : thread_scratch_text());
    return;
  }
  printf("activities: pending node %08x\n", activity_manager().pending_node);
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    activity_base* a = activity_table_entry(type);
    // Printing comes before the two assignments that follow, because both use the same table
    // entry: first it shows the save's masks, then it gets its earlier ones back.
    printf("  %-18s hold %08x block %08x\n", activity_type_name(type), a->s.hold_mask, a->s.block_mask);
    a->s.hold_mask = masks[type][0];
    a->s.block_mask = masks[type][1];
  }
  // Put back last, since the line printed above takes the save's value from this same field.
  activity_manager().pending_node = pending;
}

// Returns 1 both when the envelope can't be read and when the digest differs. In the second case
// the whole listing is still printed, so a damaged save can be inspected.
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
  // The year is stored as an offset from 2000, so 7 prints as 2007.
  printf("date: %04d-%02d-%02d\n", 2000 + s.year, static_cast<int>(s.month), static_cast<int>(s.day));
  printf("time: %02d:%02d:%02d\n", static_cast<int>(s.hour), static_cast<int>(s.minute), static_cast<int>(s.second));
  printf("content package: %d\n", static_cast<int>(s.content_package_id));
  printf("digest: ");
  print_digest(e.digest);
  printf(" %s\n", e.digest_ok ? "ok" : "MISMATCH");
  static saved_world_listing world;
  // A failed listing does not end the command. The sections and zones read up to that point are
  // still shown, which is why the code below goes by sections_read and zones_read.
  const bool listed = saved_world_list(e.data, e.data_size, &world);
  printf("%s\n", listed ? "saved world: ok" : thread_scratch_text());
  // An empty name means the listing stopped before the zone was known, and the zone count is left
  // out with it.
  if (world.zone_name[0]) printf("zone: %s\nzones: %u\n", world.zone_name, world.zone_count);
  // Sections are numbered from 1, so the loop includes sections_read itself and leaves index 0
  // alone.
  for (int n = 1; n <= world.sections_read; ++n)
    printf("section %d: marker %u size %u\n", n, world.markers[n], world.sizes[n]);
  print_progression(e.data, world);
  print_scripts(e.data, world);
  print_activities(e.data, world);
  if (world.sections_read >= PLAYER_SAVE_SECTION_INVENTORY) print_inventory(e.data, world);
  // The level objects are in the last section, so this is reached when every section was read.
  if (world.sections_read >= SAVED_WORLD_SECTIONS)
    level_objects_section_print(e.data + world.markers[SAVED_WORLD_SECTIONS] + 8, world.sizes[SAVED_WORLD_SECTIONS]);
  for (int i = 0; i < world.zones_read; ++i)
    printf("zone state %s: used %u capacity %u\n", world.zones[i].name, world.zones[i].used, world.zones[i].capacity);
  // Stricter than the check inside print_progress: the block is decoded only when the complete
  // world was listed without an error.
  if (listed) print_progress(e.data, world);
  return e.digest_ok ? 0 : 1;
}

// Leaves the line open. Button rows are then ended as they are, while axis rows first get their
// inversion notes. The axis flag tells control_binding_describe which kind of binding it has.
void print_bindings(const char* name, control_binding b0, control_binding b1, bool axis) {
  char first[48], second[48];
  control_binding_describe(b0, axis, first, sizeof first);
  control_binding_describe(b1, axis, second, sizeof second);
  printf("  %-20s %s, %s", name, first, second);
}

// Each step feeds the next: file bytes, separate setting blobs, one joined record, and the
// controls block within its options. A failure at any step prints the reason to stderr and returns
// 1 before anything goes to stdout.
int save_profile(const char* file) {
  std::vector<uint8_t> bytes;
  static uint8_t blobs[PROFILE_SETTING_COUNT][PROFILE_SETTING_SIZE];
  size_t sizes[PROFILE_SETTING_COUNT] = {};
  static uint8_t record[PROFILE_RECORD_SIZE];
  if (!read_whole_file(file, bytes)) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return 1;
  }
  // This parser reports through its return code, so the message is written out here instead of
  // being taken from the scratch text.
  if (online_profile_settings_parse(bytes.data(), bytes.size(), blobs, sizes) != ONLINE_OK) {
    fprintf(stderr, "%s: not a profile settings file (damaged header or lengths)\n", file);
    return 1;
  }
  // The join fills the record that profile_check examines, so the two can't be swapped.
  if (!profile_join(blobs, sizes, record) || !profile_check(record, file)) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return 1;
  }
  // The OPTIONS_ offsets used below count from this point, not from the start of the record.
  const uint8_t* options = record + PROFILE_OPTIONS_OFFSET;
  int scheme = 0;
  static control_bindings custom;
  if (!control_config_parse(options + OPTIONS_CONTROLS_OFFSET, CONTROL_CONFIG_BLOCK_SIZE, &scheme, &custom)) {
    fprintf(stderr, "%s: %s\n", file, thread_scratch_text());
    return 1;
  }
  printf("file: %s\n", file);
  // Two values from different places: this one is the byte stored in the options, and the next is
  // the scheme that control_config_parse reports.
  printf("scheme: %u\n", options[OPTIONS_CONTROL_SCHEME_OFFSET]);
  printf("start-up scheme: %d\n", scheme);
  printf("custom bindings:\n");
  for (control_button_action a : CONTROL_CONFIG_BUTTONS) {
    const control_button_record& r = custom.buttons[static_cast<int>(a)];
    print_bindings(control_button_action_name(static_cast<int>(a)), r.binding0, r.binding1, false);
    printf("\n");
  }
  for (control_axis_action a : CONTROL_CONFIG_AXES) {
    const control_axis_record& r = custom.axes[static_cast<int>(a)];
    const char* name = control_axis_action_name(static_cast<int>(a));
    // Lives for one pass of the loop, which is as long as name may point to it. An action without
    // a name, say number 7, is shown as "axis 7".
    char unnamed[16];
    if (!name) {
      snprintf(unnamed, sizeof unnamed, "axis %d", static_cast<int>(a));
      name = unnamed;
    }
    print_bindings(name, r.binding0, r.binding1, true);
    printf("%s%s\n", r.invert0 ? " (first inverted)" : "", r.invert1 ? " (second inverted)" : "");
  }
  return 0;
}

}  // namespace

int tool_save_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("save", thread_scratch_text());
  bool info = args.words.size() == 2 && strcmp(args.words[0], "info") == 0;
  bool profile = args.words.size() == 2 && strcmp(args.words[0], "profile") == 0;
  if (!info && !profile) return tool_usage_error("save", "expected: save info FILE, or save profile FILE");
  std::string path;
  if (!tool_input_path(args.words[1], TOOL_FILE, &path)) return tool_usage_error("save", thread_scratch_text());
  // At this point exactly one of the two flags is set, so a false info means profile.
  return info ? save_info(path.c_str()) : save_profile(path.c_str());
}
