/*
 * Writes saves and a profile through the game's own code, then has the save command read the files
 * back and searches what it prints. The saves and the profile go out in two steps, a write call
 * followed by a poll or step call, and the tool runs only after both. Intact files are then
 * damaged one way at a time to reach the separate refusals. The controls and the profile are state
 * shared by the whole process, so the profile test sets them up first and selects the keyboard
 * scheme at its end.
 */
#include <unistd.h>

#include <cstring>

#include "app/profile.h"
#include "app/save.h"
#include "base/byte_stream.h"
#include "camera/controls/control_config.h"
#include "camera/controls/control_presets.h"
#include "tests/app/online_folder.h"
#include "tests/tools/tool_run.h"
#include "world/level/saved_world.h"

namespace {

class cmd_save_test : public online_folder_test {};

TEST_F(cmd_save_test, info_prints_the_envelope_and_checks_the_digest) {
  save_slot_info s;
  s.save_number = 4;
  s.missions_completed = 12;
  s.territory_id = 3;
  s.year = 26;
  s.month = 9;
  s.day = 13;
  s.autosave = true;
  // 600 bytes need two blocks of 512, hence a total of 1024. The data length printed is the padded
  // 1008, not 600.
  std::vector<uint8_t> data(600, 0x11);
  ASSERT_TRUE(save_commit(s, data));
  ASSERT_TRUE(save_io_poll());
  std::string file = path("save_004.zvks_pc");

  tool_result r = run_command(tool_save_main, {"info", file});
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* line : {"total length: 1024 (2 blocks)", "data length: 1008", "save number: 4", "autosave: 1",
                           "missions completed: 12", "territory: 3", "date: 2026-09-13", " ok\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  std::vector<uint8_t> bytes = file_bytes("save_004.zvks_pc");
  // The first byte after the header changes, so the declared lengths still agree with the file and
  // the digest is what fails.
  bytes[SAVE_ENVELOPE_HEADER_SIZE] ^= 1;
  put_file("save_004.zvks_pc", bytes);
  r = run_command(tool_save_main, {"info", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("MISMATCH"), std::string::npos) << r.output;

  // The header survives in the first 100 bytes and still declares 1024, so the size is now what
  // disagrees.
  bytes.resize(100);
  put_file("save_004.zvks_pc", bytes);
  r = run_command(tool_save_main, {"info", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("size does not match"), std::string::npos) << r.output;

  // off_t is widened before the shift, as 4 << 30 does not fit an int. The result is 2^32, a size
  // that would read as 0 if cut to 32 bits.
  ASSERT_EQ(truncate(file.c_str(), off_t{4} << 30), 0);  // a hole: no disk space taken
  r = run_command(tool_save_main, {"info", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("size does not match (4294967296 bytes, 1024 declared)"), std::string::npos) << r.output;

  EXPECT_EQ(run_command(tool_save_main, {"info"}).code, 2);
  EXPECT_EQ(run_command(tool_save_main, {"list", file}).code, 2);
}

// A saved-world body: header, 18 framed sections, one zone state, 5 more sections.
std::vector<uint8_t> world_body() {
  memory_sink sink;
  byte_writer out(sink);
  out.u32(SAVED_WORLD_MAGIC);
  out.u32(SAVED_WORLD_VERSION);
  out.u16(10);
  for (char c : std::string("terr_08_08")) out.u8(static_cast<uint8_t>(c));  // 12 bytes: no padding
  out.u32(1);
  // Writes a section as its own offset, its end offset and then zero bytes; the 8 covers the two
  // offsets. The fields before the first section take 4 + 4 + 12 + 4 = 24 bytes, so an empty
  // section 1 holds 24 and 32, and section 2 starts at 32.
  auto frame = [&](uint32_t size) {
    const uint32_t at = static_cast<uint32_t>(sink.bytes().size());
    out.u32(at);
    out.u32(at + 8 + size);
    for (uint32_t i = 0; i < size; ++i) out.u8(0);
  };
  for (int n = 1; n <= 18; ++n) {
    if (n != 4) {
      frame(n == 16 ? 64 : 0);
      continue;
    }
    // The world state's section: tech 2.5, vururedo 3, VIZ 6.
    const uint32_t at = static_cast<uint32_t>(sink.bytes().size());
    out.u32(at);
    out.u32(at + 8 + 12);
    out.f32(2.5f);
    out.u32(3);
    out.u32(6);
  }
  out.u16(10);
  for (char c : std::string("terr_08_08")) out.u8(static_cast<uint8_t>(c));  // 12 bytes: no padding
  out.u32(3);
  out.u32(16);
  // Four bytes follow for a used count of 3; the capacity of 16 is just a number and takes no
  // space.
  for (int i = 0; i < 4; ++i) out.u8(7);
  // Section 20 starts at 276 and ends at 276 + 8 + 97 = 381, so section 21 begins at an odd offset
  // and a reader must not expect alignment.
  for (int n = 19; n <= 23; ++n) frame(n == 20 ? 97 : 0);
  return sink.bytes();
}

TEST_F(cmd_save_test, info_lists_the_saved_world_sections_and_zone_states) {
  save_slot_info s;
  s.save_number = 5;
  std::vector<uint8_t> data = world_body();
  ASSERT_TRUE(save_commit(s, data));
  ASSERT_TRUE(save_io_poll());
  tool_result r = run_command(tool_save_main, {"info", path("save_005.zvks_pc")});
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* line : {"saved world: ok", "zone: terr_08_08", "section 1: marker 24 size 0", "section 16: marker",
                           "size 64", "zone state terr_08_08: used 3 capacity 16", "section 20: marker", "size 97",
                           "progression: tech 2.500, vururedo 3, viz 6"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// The controls of a profile written as the game writes it: the scheme and the custom bindings by
// action name; a controls block with a code no input has is refused.
TEST_F(cmd_save_test, profile_prints_the_scheme_and_the_custom_bindings) {
  controls_init();
  control_custom_bindings()->buttons[static_cast<int>(control_button_action::jump)].binding0 = control_key(0x26);
  control_custom_bindings()->axes[static_cast<int>(control_axis_action::cam_elevate)].invert0 = 1;
  control_config_set_preset(CONTROL_SCHEME_CUSTOM);
  profile_reset_defaults(0);
  // The controls are stored after the profile is reset, so that they are what the options block
  // holds when it is written.
  control_options_store(profile_get(0)->options_block());
  ASSERT_TRUE(profile_write(0));
  profile_operation_step();
  const std::string file = path("profile_settings.dat");
  tool_result r = run_command(tool_save_main, {"profile", file});
  EXPECT_EQ(r.code, 0) << r.output;
  // A dash stands for an empty second binding, and the inverted flag set on cam_elevate shows up
  // as a note on its first one.
  for (const char* line : {"scheme: 2\n", "start-up scheme: 0\n", "  jump                 L, -\n",
                           "  primary_attack       mouse left, -\n", "  move                 W/S, Up/Down\n",
                           "  cam_elevate          mouse up/down, - (first inverted)\n", "  axis 13 "})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  uint8_t* controls = profile_get(0)->options_block() + OPTIONS_CONTROLS_OFFSET;
  // Byte 7 is the high byte of the second little-endian 32-bit word, so the low part 0x10 stays
  // and only the family changes.
  controls[7] = 0x90;  // weapon_menu's first binding: 0x90000010, a family no input has
  ASSERT_TRUE(profile_write(0));
  profile_operation_step();
  r = run_command(tool_save_main, {"profile", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("no input has"), std::string::npos) << r.output;

  // Ten bytes are too few for the settings, so the file is refused as a whole, before any binding
  // is looked at.
  put_file("profile_settings.dat", std::vector<uint8_t>(10, 0));
  r = run_command(tool_save_main, {"profile", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("not a profile settings file"), std::string::npos) << r.output;
  // The scheme outlives this test within the process, so the custom one must not stay selected for
  // tests that follow.
  control_config_set_preset(CONTROL_SCHEME_KEYBOARD);
}

}  // namespace
