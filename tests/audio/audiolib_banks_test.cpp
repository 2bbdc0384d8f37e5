// The bank registry, its job and the bank tables over bank files written into the fixture's
// scratch folder.

#include <cstring>
#include <string>

#include "app/stream2_device.h"
#include "app/table_check.h"
#include "audio/audiolib/bank_tables.h"
#include "base/byte_stream.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "base/xtbl.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

// A wave bank file whose image carries `name` (the engine refuses two loaded images of one name).
std::vector<uint8_t> wave_bank_bytes(const char* name, bool streaming) {
  // Two short waves per bank, which is why the tests expect a wave_count of 2 once such a bank is
  // ready.
  audio_wave_bank_input bank;
  bank.name = name;
  bank.streaming = streaming;
  bank.waves = {audio_test_wave("a", audio_test_sine(330.0, 0.3)), audio_test_wave("b", audio_test_sine(660.0, 0.3))};
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(audio_wave_bank_write(bank, &bytes));
  return bytes;
}

std::vector<std::string> g_debug_lines;
void keep_debug_line(const char* line) { g_debug_lines.push_back(line); }

// Counts lines, not occurrences: a line that contains the name twice adds one.
int lines_naming(const char* name) {
  int n = 0;
  for (const std::string& line : g_debug_lines) n += line.find(name) != std::string::npos ? 1 : 0;
  return n;
}

// The stream callbacks' containers: one for "failing_waves", one for any other bank; each is its
// state.
int g_containers[2] = {AUDIOLIB_STREAM_LOADING, AUDIOLIB_STREAM_LOADING};
// The container handed to the library is a pointer into g_containers, and container_state reads
// through it. A test therefore changes what the bank job sees next by writing the array.
void* request_container(const char* name) { return &g_containers[strcmp(name, "failing_waves") == 0 ? 0 : 1]; }
int container_state(void* container) { return *static_cast<int*>(container); }

}  // namespace

class audiolib_banks_test : public audiolib_test {
 protected:
  // The sink is removed before the base class tears down, so nothing said during that is
  // collected, and the lines are emptied for the next test because they are global.
  void TearDown() override {
    debug_set_sink(nullptr);
    g_debug_lines.clear();
    audiolib_test::TearDown();
  }

  void put_table(const char* file, const std::string& rows) {
    files_.folder.put(std::string("tables/") + file, "<root><Table>" + rows + "</Table></root>");
  }

  // The id's bank, which must exist.
  const audiolib_bank& bank(int id) {
    static const audiolib_bank none;
    const audiolib_bank* b = audiolib_bank_get(id);
    EXPECT_NE(b, nullptr) << "bank " << id;
    return b ? *b : none;
  }
};

// One bad entry must not keep its neighbours out: each is registered or refused by itself, and the
// load answers with one code for the whole.
TEST_F(audiolib_banks_test, the_tables_register_each_entry_alone) {
  put_audio_file("table_sounds.xsb_pc", banks_.sounds);
  put_audio_file("cap_waves.xwb_pc", wave_bank_bytes("cap_waves", false));
  put_audio_file("music/mus_loops.xwb_pc", wave_bank_bytes("mus_loops", true));
  put_table("soundbanks.xtbl", "<SndBnk><File>Table_Sounds</File><Directory></Directory></SndBnk>");
  // The second entry is the faulty one, having no Directory element; an empty element, as in the
  // first, is accepted. "later_waves" has no file on disk and is not loaded at boot, so it can
  // still be registered.
  put_table("wavebanks.xtbl",
            "<WvBnk><File>cap_waves</File><Directory></Directory><WBTyp>Streaming</WBTyp>"
            "<load_at_boot>true</load_at_boot></WvBnk>"
            "<WvBnk><File>no_folder</File><WBTyp>streaming</WBTyp></WvBnk>"
            "<WvBnk><File>mus_loops</File><Directory>music</Directory><WBTyp>streaming</WBTyp></WvBnk>"
            "<WvBnk><File>later_waves</File><Directory></Directory><WBTyp>memory</WBTyp></WvBnk>");
  debug_set_sink(keep_debug_line);
  // Counted first because the fixture has already registered banks of its own. The four added are
  // table_sounds, cap_waves, mus_loops and later_waves.
  const int before = audiolib_banks_count();
  EXPECT_EQ(audiolib_bank_tables_load(), AUDIOLIB_TABLE_ENTRIES_REFUSED) << "the entry without a directory";
  EXPECT_EQ(audiolib_banks_count(), before + 4);
  EXPECT_EQ(lines_naming("\"Directory\""), 1) << "said once, with the file and the line";
  EXPECT_EQ(lines_naming("wavebanks.xtbl\" (line 1)"), 1);
  EXPECT_EQ(audiolib_bank_find("no_folder", BANK_TYPE_WAVE_STREAMING), -1);

  const int sounds = audiolib_bank_find("table_sounds", BANK_TYPE_SOUND);
  ASSERT_NE(sounds, -1) << "the name is lower-cased";
  EXPECT_EQ(bank(sounds).state, BANK_READY);
  EXPECT_EQ(audiolib_bank_find("cap_waves", BANK_TYPE_WAVE_STREAMING), -1) << "\"Streaming\" is not \"streaming\"";
  // The type is compared with its case, and a value other than the exact "streaming" leaves the
  // bank a memory one. Its data is therefore read into memory, at an address divisible by 2048.
  const int memory = audiolib_bank_find("cap_waves", BANK_TYPE_WAVE_MEMORY);
  ASSERT_NE(memory, -1);
  EXPECT_TRUE(audiolib_bank_loaded_at_boot(memory));
  EXPECT_NE(bank(memory).data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bank(memory).data) % 2048, 0u);
  const int music = audiolib_bank_find("mus_loops", BANK_TYPE_WAVE_STREAMING);
  ASSERT_NE(music, -1);
  EXPECT_EQ(bank(music).flags & BANK_FLAG_MUSIC, BANK_FLAG_MUSIC);
  EXPECT_STREQ(bank(music).directory, "music");
  const int later = audiolib_bank_find("later_waves", BANK_TYPE_WAVE_MEMORY);
  ASSERT_NE(later, -1);
  EXPECT_EQ(bank(later).state, BANK_NEW) << "its data arrives through streaming";
  EXPECT_FALSE(audiolib_bank_loaded_at_boot(later));
  // Wave banks become ready through the bank job, so the library must run first; the sound bank
  // above was ready as soon as it was registered.
  run_ms(20);
  EXPECT_EQ(bank(memory).state, BANK_READY);
  EXPECT_EQ(bank(memory).wave_count, 2);
  EXPECT_EQ(bank(music).state, BANK_READY);

  // The game's check of the tables refuses the entry the reader left out, and only that one.
  xml_node* table = xtbl_open("tables/wavebanks.xtbl");
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(audiolib_bank_table_check(table, "wavebanks.xtbl"));
  // Entries are counted from 0, so number 1 is "no_folder".
  EXPECT_NE(std::string(thread_scratch_text()).find("WvBnk 1 (line 1): the entry has no \"Directory\""),
            std::string::npos)
      << thread_scratch_text();
  xtbl_close(table);
  table = xtbl_open("tables/soundbanks.xtbl");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(audiolib_bank_table_check(table, "soundbanks.xtbl")) << thread_scratch_text();
  xtbl_close(table);

  // Content banks come from both of the content's tables and go with their unload.
  put_audio_file("extra_sounds.xsb_pc", banks_.sounds);
  put_table("dlc03_soundbanks.xtbl", "<SndBnk><File>extra_sounds</File><Directory></Directory></SndBnk>");
  // Content that has no tables loads without error and still becomes the active content.
  EXPECT_EQ(audiolib_load_dlc_banks(4, &pool_), 0) << "content without tables";
  EXPECT_EQ(audiolib_active_content(), 4);
  EXPECT_EQ(audiolib_bank_find("extra_sounds", BANK_TYPE_SOUND), -1) << "only one of its tables";
  // An empty table is enough for the pair to be complete, after which the sound bank of the other
  // table is registered.
  put_table("dlc03_wavebanks.xtbl", "");
  EXPECT_EQ(audiolib_load_dlc_banks(3, &pool_), 0);
  const int extra = audiolib_bank_find("extra_sounds", BANK_TYPE_SOUND);
  ASSERT_NE(extra, -1);
  EXPECT_EQ(bank(extra).flags & BANK_FLAG_CONTENT, BANK_FLAG_CONTENT);
  // The flag set on content banks separates them from the game's own here: the first go, the
  // second stay, and no content is active afterwards.
  EXPECT_EQ(audiolib_unload_dlc_banks(), 0);
  EXPECT_EQ(audiolib_bank_get(extra), nullptr);
  EXPECT_NE(audiolib_bank_get(sounds), nullptr) << "the game's own banks stay";
  EXPECT_EQ(audiolib_active_content(), -1);
}

// A bank's file is found from its name, directory and type; the record keeps the bare name in
// lower case, and that form is what a second registration is matched against.
TEST_F(audiolib_banks_test, names_extensions_and_a_second_registration) {
  put_audio_file("ext_a.xsb_pc", banks_.sounds);
  put_audio_file("ext_b.xsb_pc", banks_.sounds);
  put_audio_file("ext_c.wav", banks_.sounds);
  put_audio_file("sub/ext_d.xsb_pc", banks_.sounds);
  struct name_case {
    const char* name;
    const char* directory;
    int code;
    const char* registered;  // the record's name
  };
  const name_case cases[] = {
      {"ext_a.wav", "", 0, "ext_a"},                          // another extension is replaced
      {"EXT_B", "", 0, "ext_b"},                              // none is appended, the case lowered
      {"ext_c.xsb_pc", "", AUDIOLIB_BANK_BAD_FILE, nullptr},  // only "ext_c.wav" exists
      {"ext_d", "sub", 0, "ext_d"},                           // under its directory
      {"missing", "", AUDIOLIB_BANK_BAD_FILE, nullptr},
      {nullptr, "", AUDIOLIB_BAD_ARGUMENT, nullptr},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // Taken anew for each case, because the successful ones add a bank.
    const int count = audiolib_banks_count();
    // Preset to something other than -1, so a refusal is seen to write it.
    int id = 7;
    // The sixth argument, true here, has the file read during the call; with false the bank is
    // just made known and needs no file.
    EXPECT_EQ(audiolib_bank_register(c.name, c.directory, &id, BANK_TYPE_SOUND, -1, true, nullptr), c.code)
        << thread_scratch_text();
    if (c.code != 0) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(audiolib_banks_count(), count) << "the record is released";
      continue;
    }
    EXPECT_STREQ(bank(id).name, c.registered);
    EXPECT_EQ(bank(id).state, BANK_READY);
  }

  // With the streaming devices running the file is read through them, as one request.
  put_audio_file("streamed_sounds.xsb_pc", banks_.sounds);
  ASSERT_TRUE(stream2_devices_init(false)) << thread_scratch_text();
  int streamed = -1;
  const int code = audiolib_bank_register("streamed_sounds", "", &streamed, BANK_TYPE_SOUND, -1, true, nullptr);
  // Shut down before the result is asserted, so that a failure does not leave the devices running
  // for later tests.
  stream2_devices_shutdown();
  ASSERT_EQ(code, 0) << thread_scratch_text();
  ASSERT_EQ(bank(streamed).size, banks_.sounds.size());
  EXPECT_EQ(memcmp(bank(streamed).data, banks_.sounds.data(), banks_.sounds.size()), 0);

  // The same name and type again answers the loaded bank without reading it again.
  const size_t mark = pool_.get_mark();
  int again = -1;
  // Reduced to "test_sounds", this matches the fixture's own bank, so its id comes back. The
  // unchanged pool mark shows that no memory was taken for a second copy.
  EXPECT_EQ(audiolib_bank_register("Test_Sounds.xsb_pc", "", &again, BANK_TYPE_SOUND, -1, true, nullptr), 0);
  EXPECT_EQ(again, sound_bank_);
  EXPECT_EQ(pool_.get_mark(), mark) << "nothing read";

  // The start-up's global settings: the extension replaced, 16-byte aligned, one byte more.
  std::vector<uint8_t> settings;
  ASSERT_TRUE(audio_settings_write({{"SpeedOfSound", 343.5f}}, &settings));
  put_audio_file("zvk_global.xgs_pc", settings);
  uint8_t* data = nullptr;
  size_t size = 0;
  // The type decides the extension: ".cfg" gives way to ".xgs_pc", the name the file was written
  // under.
  ASSERT_EQ(audiolib_bank_read_file("zvk_global.cfg", BANK_TYPE_SETTINGS, nullptr, &data, &size), 0);
  EXPECT_EQ(size, settings.size());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(memcmp(data, settings.data(), size), 0);
  // The extra byte is zero and is not counted in `size`, so the data can also be read as
  // terminated text.
  EXPECT_EQ(data[size], 0);
  const size_t before = pool_.get_mark();
  // A file that cannot be found must leave the pool as it was.
  EXPECT_EQ(audiolib_bank_read_file("nothing", BANK_TYPE_SETTINGS, nullptr, &data, &size), AUDIOLIB_BANK_BAD_FILE);
  EXPECT_EQ(pool_.get_mark(), before);
}

TEST_F(audiolib_banks_test, an_unload_waits_for_its_sounds_and_gives_up_after_two_seconds) {
  const foley_id tone = add_foley("tone");
  const foley_instance_handle loop = audiolib_foley_play(tone);
  ASSERT_NE(loop, -1);
  run_ms(50);
  const int count = audiolib_banks_count();
  // All waits in this test are measured on the library's clock, not on real time.
  int64_t start = audiolib_now_ms();
  EXPECT_EQ(audiolib_bank_unload(sound_bank_, true, true), 0);
  EXPECT_LT(audiolib_now_ms() - start, 500) << "the loop's stop fade, no more";
  int state = -1;
  ASSERT_EQ(audiolib_foley_get_state(loop, &state), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(audiolib_banks_count(), count - 1);
  EXPECT_EQ(audiolib_bank_get(sound_bank_), nullptr) << "its id is stale";
  // The two refusals differ: an id that was valid once is a bad argument, while -1 is a bad bank.
  EXPECT_EQ(audiolib_bank_unload(sound_bank_, true, true), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_bank_unload(-1, true, true), AUDIOLIB_BAD_BANK);

  // A voice that never goes idle holds its bank: 2 s of the library's clock, then -108, said once.
  put_audio_file("held_sounds.xsb_pc", banks_.sounds);
  int held = -1;
  ASSERT_EQ(audiolib_bank_register("held_sounds", "", &held, BANK_TYPE_SOUND, -1, true, nullptr), 0);
  // The foley is tied to the bank by name, so playing it makes this bank, and not the fixture's,
  // the one in use.
  const foley_id holding = add_foley("holding", CUE_TONE, [](foley_desc_foley& r) { r.sound_bank = "held_sounds"; });
  const foley_instance_handle h = audiolib_foley_play(holding);
  ASSERT_NE(h, -1);
  run_ms(30);
  // Keeps the voice from going idle, so the unload below has to run into its time limit.
  voice_test_hold(h, true);
  debug_set_sink(keep_debug_line);
  start = audiolib_now_ms();
  EXPECT_EQ(audiolib_bank_unload(held, true, true), AUDIOLIB_BANK_IN_USE);
  // The wait must last at least the full limit and end within 50 ms after it.
  EXPECT_GE(audiolib_now_ms() - start, AUDIOLIB_BANK_WAIT_MS);
  EXPECT_LT(audiolib_now_ms() - start, AUDIOLIB_BANK_WAIT_MS + 50);
  EXPECT_NE(std::string(thread_scratch_text()).find("\"held_sounds\""), std::string::npos) << thread_scratch_text();
  EXPECT_EQ(lines_naming("\"held_sounds\""), 1);
  // Giving up does not undo the unload: the record stays, marked as unloading, and can be asked
  // whether it is idle and unloaded again once the voice is let go.
  EXPECT_EQ(bank(held).state, BANK_UNLOADING);
  int idle = 1;
  ASSERT_EQ(audiolib_bank_is_idle(held, &idle), 0);
  EXPECT_EQ(idle, 0);
  voice_test_hold(h, false);
  // The voice becomes idle when the library runs, not at the moment the hold is lifted.
  run_ms(20);
  ASSERT_EQ(audiolib_bank_is_idle(held, &idle), 0);
  EXPECT_EQ(idle, 1);
  EXPECT_EQ(audiolib_bank_unload(held, true, false), 0);
  EXPECT_EQ(audiolib_bank_is_idle(held, nullptr), AUDIOLIB_BAD_ARGUMENT);
}

// Three wave banks take different ways through the job: one is read during registration, one
// streams and fails, one streams and gets its data afterwards.
TEST_F(audiolib_banks_test, the_bank_job_readies_banks_and_fails_a_failed_container) {
  audiolib_settings settings;
  settings.memory_pool = &pool_;
  settings.stream_request = request_container;
  settings.stream_state = container_state;
  audiolib_settings_apply(settings);
  put_audio_file("job_waves.xwb_pc", wave_bank_bytes("job_waves", false));
  put_audio_file("arriving_waves.xwb_pc", wave_bank_bytes("arriving_waves", false));

  int loaded = -1, failing = -1, arriving = -1;
  ASSERT_EQ(audiolib_bank_register("job_waves", "", &loaded, BANK_TYPE_WAVE_MEMORY, -1, true, nullptr), 0);
  EXPECT_EQ(bank(loaded).state, BANK_LOADING) << "the engine prepares it";
  // With true as its second argument the lookup answers for ready banks alone, so a bank that is
  // still loading gives null although its id is good.
  EXPECT_EQ(audiolib_bank_get(loaded, true), nullptr);
  // Registered without loading, so the file of this name need not exist; its state comes from its
  // container.
  ASSERT_EQ(audiolib_bank_register("failing_waves", "", &failing, BANK_TYPE_WAVE_MEMORY, -1, false, nullptr), 0);
  ASSERT_EQ(audiolib_bank_register("arriving_waves", "", &arriving, BANK_TYPE_WAVE_MEMORY, -1, false, nullptr), 0);
  // The array is global and keeps what an earlier run wrote, so both containers are set to loading
  // before they are requested.
  g_containers[0] = g_containers[1] = AUDIOLIB_STREAM_LOADING;
  ASSERT_EQ(audiolib_bank_stream(failing), 0);
  ASSERT_EQ(audiolib_bank_stream(arriving), 0);
  run_ms(20);
  EXPECT_EQ(bank(loaded).state, BANK_READY);
  EXPECT_NE(audiolib_bank_get(loaded, true), nullptr);
  EXPECT_EQ(bank(loaded).wave_count, 2);
  EXPECT_EQ(bank(failing).state, BANK_LOADING) << "its container loads";

  // Written between passes, so one pass of the job sees both changes: the first bank fails, the
  // second gives up its container.
  g_containers[0] = AUDIOLIB_STREAM_FAILED;
  g_containers[1] = AUDIOLIB_STREAM_LOADED;
  run_ms(10);
  EXPECT_EQ(bank(failing).state, BANK_FAILED);
  EXPECT_EQ(bank(arriving).state, BANK_LOADING) << "loaded, its data not handed over yet";
  EXPECT_EQ(bank(arriving).container, nullptr) << "a loaded container is forgotten";

  // The data that arrives is created and readied by the job; a failed bank stays failed until it
  // is unloaded.
  uint8_t* data = nullptr;
  size_t size = 0;
  // Plays the part of the streamed data: the file is read into the pool by hand and then given to
  // the bank, which is not ready until the job has run again.
  ASSERT_EQ(audiolib_bank_read_file("arriving_waves", BANK_TYPE_WAVE_MEMORY, nullptr, &data, &size), 0);
  ASSERT_EQ(audiolib_bank_set_data(arriving, data, size), 0) << thread_scratch_text();
  EXPECT_EQ(audiolib_bank_set_data(failing, data, size), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(bank(arriving).state, BANK_LOADING);
  run_ms(20);
  EXPECT_EQ(bank(arriving).state, BANK_READY);
  EXPECT_EQ(bank(arriving).wave_count, 2);
  EXPECT_EQ(bank(failing).state, BANK_FAILED);
  // With both flags false the failed bank is reset instead of forgotten: its id stays good and the
  // state returns to new.
  EXPECT_EQ(audiolib_bank_unload(failing, false, false), 0);
  EXPECT_EQ(bank(failing).state, BANK_NEW) << "known, waiting for its data again";
  EXPECT_EQ(audiolib_bank_set_data(arriving, nullptr, 4), AUDIOLIB_BAD_ARGUMENT);
}

TEST_F(audiolib_banks_test, wave_banks_by_name_and_ids_through_their_generations) {
  put_audio_file("mus_frontend.xwb_pc", wave_bank_bytes("mus_frontend", true));
  put_audio_file("few_packets.xwb_pc", wave_bank_bytes("few_packets", true));
  int frontend = -1, few = -1;
  // Asked before the bank exists, when the answer is 0; after registration and one pass it must be
  // 1.
  EXPECT_EQ(audiolib_frontend_music_ready(), 0);
  // The packet count asked is kept within 2 and 256: 1000 becomes 256, and the 1 asked for
  // "few_packets" becomes 2.
  ASSERT_EQ(audiolib_bank_register("mus_frontend", "", &frontend, BANK_TYPE_WAVE_STREAMING, 1000, true, nullptr), 0)
      << thread_scratch_text();
  ASSERT_EQ(audiolib_bank_register("few_packets", "", &few, BANK_TYPE_WAVE_STREAMING, 1, true, nullptr), 0);
  EXPECT_EQ(bank(frontend).packet_count, 256);
  EXPECT_EQ(bank(few).packet_count, 2);
  run_ms(10);
  EXPECT_EQ(audiolib_frontend_music_ready(), 1);

  EXPECT_EQ(audiolib_wavebank_find("mus_frontend", BANK_TYPE_WAVE_STREAMING), frontend);
  // Unlike audiolib_bank_find, which matches the type exactly, this lookup falls back to the other
  // wave type when the one asked has no bank of that name.
  EXPECT_EQ(audiolib_wavebank_find("mus_frontend", BANK_TYPE_WAVE_MEMORY), frontend) << "the other wave type";
  EXPECT_EQ(audiolib_wavebank_find("test_waves", BANK_TYPE_WAVE_STREAMING), wave_bank_);
  EXPECT_EQ(audiolib_wavebank_find("nothing", BANK_TYPE_WAVE_MEMORY), -1);
  // A null id pointer is accepted. A streaming bank without a file answers "cannot open", where a
  // sound bank without one answers "bad file".
  EXPECT_EQ(audiolib_bank_register("no_file", "", nullptr, BANK_TYPE_WAVE_STREAMING, 16, true, nullptr),
            AUDIOLIB_BANK_CANNOT_OPEN);
  // The platform streams loose files only: a bank inside a package archive is refused by name.
  const std::vector<uint8_t> packed = wave_bank_bytes("packed_waves", true);
  // The input holds a pointer to the bytes, so `packed` must live until the archive is written.
  const packfile_input inputs[] = {
      {"audio\\pc\\packed_waves.xwb_pc", packed.data(), static_cast<uint32_t>(packed.size())}};
  memory_sink image;
  ASSERT_TRUE(packfile_write(image, inputs, 1, 0));
  const std::string pack = files_.folder.put("packed.qpf_pc", std::string(image.bytes().begin(), image.bytes().end()));
  ASSERT_NE(packfile_mount(pack.c_str(), PACKFILE_GROUP_MAIN, 0), nullptr) << thread_scratch_text();
  EXPECT_EQ(audiolib_bank_register("packed_waves", "", nullptr, BANK_TYPE_WAVE_STREAMING, 16, true, nullptr),
            AUDIOLIB_BANK_CANNOT_OPEN);
  EXPECT_NE(std::string(thread_scratch_text()).find("packed_waves.xwb_pc"), std::string::npos) << thread_scratch_text();
  // The archive is unmounted here, so the registrations below do not look into it.
  packfile_shutdown();

  // One record taken and given back again and again: every id names it once, through the 16-bit
  // form the foley records keep, and never again after it is released.
  int previous = -1;
  // More rounds than there are generations, so the count has to wrap within the loop.
  for (int round = 0; round < 300; ++round) {
    int id = -1;
    ASSERT_EQ(audiolib_bank_register("cycled", "", &id, BANK_TYPE_WAVE_MEMORY, -1, false, nullptr), 0);
    // An id has the generation above its low 8 bits, and generation 0 is not used: after 255 the
    // count goes back to 1.
    const int generation = id >> 8;
    ASSERT_TRUE(generation >= 1 && generation <= 255) << id;
    // From generation 128 on, the 16-bit form is negative: 0x8005 becomes -32763. The lookup must
    // find the same record from either form.
    ASSERT_EQ(audiolib_bank_get(static_cast<int16_t>(id)), audiolib_bank_get(id));
    ASSERT_EQ(audiolib_bank_find("cycled", BANK_TYPE_WAVE_MEMORY), id);
    ASSERT_EQ(audiolib_bank_unload(id, true, true), 0);
    ASSERT_EQ(audiolib_bank_get(id), nullptr);
    ASSERT_NE(id, previous);
    previous = id;
  }

  // A full registry refuses the next bank.
  int refused = 0, last = 0;
  char name[32];
  // One attempt more than the capacity is allowed, so the refusal comes even if the registry began
  // empty; with banks already in it, it comes sooner.
  for (int i = 0; i <= AUDIOLIB_BANK_CAPACITY && refused == 0; ++i) {
    snprintf(name, sizeof name, "filler_%d", i);
    last = audiolib_bank_register(name, "", nullptr, BANK_TYPE_WAVE_MEMORY, -1, false, nullptr);
    refused = last != 0;
  }
  EXPECT_EQ(last, AUDIOLIB_BANKS_FULL);
  EXPECT_EQ(audiolib_banks_count(), AUDIOLIB_BANK_CAPACITY);
  // The loop ends at the first refusal, so `name` still holds the bank that was turned away, and
  // the message must mention it.
  EXPECT_NE(std::string(thread_scratch_text()).find(name), std::string::npos) << thread_scratch_text();
}
