// zvktool audio: descriptions written into banks read back as they were described, the demo's
// sounds made alike twice, and damaged banks refused with their file and reason by the engine and
// by `audio list`.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/whole_file.h"
#include "platform/audio/audio_bank_files.h"
#include "tests/platform/audio/audio_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/audio_writer.h"
#include "tools/tool_files.h"

namespace {

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_whole_file(path.c_str(), bytes)) << path;
  return bytes;
}

// Returning void allows ASSERT here, but a failure leaves only this helper: the test is marked
// failed and its caller goes on.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(write_whole_file(path.c_str(), bytes)) << path;
}

std::vector<std::string> file_names(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list. Names starting with a dot are skipped,
  // which covers the "." and ".." entries.
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  // readdir promises no order, and the lists of two folders are compared element by element.
  std::sort(names.begin(), names.end());
  return names;
}

// Adds a scratch folder workflow to the engine fixture: sources, descriptions and banks all go
// into `dir_.path`, so the descriptions can name their files without a folder. Names are appended
// straight to that path.
class audio_tool_test : public audio_engine_test {
 protected:
  std::string write_text(const std::string& name, const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    write_bytes(dir_.path + name, bytes);
    return dir_.path + name;
  }

  // tone.wav (mono, 0.5 s), stereo.wav (0.25 s) and noise.ogg (Vorbis, 0.3 s) in the scratch folder.
  void write_sources() {
    // At 48000 Hz the lengths become 24000, 12000 and 14400 frames, the numbers expected of the
    // bank further down.
    write_bytes(dir_.path + "tone.wav", audio_wav_write(audio_test_sine(440.0, 0.5)));
    write_bytes(dir_.path + "stereo.wav", audio_wav_write(audio_test_sine(660.0, 0.25, 0.4, 2)));
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(audio_vorbis_encode(audio_test_sine(3000.0, 0.3), 0.3f, &ogg));
    write_bytes(dir_.path + "noise.ogg", ogg);
  }
};

TEST_F(audio_tool_test, descriptions_come_back_from_their_banks_as_described) {
  write_sources();
  // The order of the waves gives their indices: tone 0, tone_vorbis 1, stereo 2, noise 3. Encoding
  // is left out for three of them, so that tone and stereo show a WAV kept as PCM and noise an Ogg
  // file kept as Vorbis.
  const std::string waves = write_text("waves.xml", R"(<wave_bank><name>tool_waves</name><streaming>yes</streaming>
  <wave><name>tone</name><file>tone.wav</file><loop_start>100</loop_start><loop_length>2000</loop_length></wave>
  <wave><name>tone_vorbis</name><file>tone.wav</file><encoding>vorbis</encoding><quality>0.2</quality></wave>
  <wave><name>stereo</name><file>stereo.wav</file></wave>
  <wave><name>noise</name><file>noise.ogg</file></wave>
</wave_bank>)");
  // Shot gives a volume and one weight, music gives neither, so the defaults are covered as well
  // as the written values.
  const std::string sounds = write_text("sounds.xml", R"(<sound_bank><name>tool_sounds</name>
  <wave_bank><name>tool_waves</name><file>waves.xwb_pc</file></wave_bank>
  <cue><name>shot</name><volume>0.7</volume>
    <variation><wave_bank>tool_waves</wave_bank><wave>tone_vorbis</wave></variation>
    <variation><wave_bank>tool_waves</wave_bank><wave>noise</wave><weight>3</weight></variation></cue>
  <cue><name>music</name><looping>yes</looping><pitch_control>yes</pitch_control>
    <variation><wave_bank>tool_waves</wave_bank><wave>stereo</wave></variation></cue>
</sound_bank>)");
  const std::string settings = write_text("settings.xml", R"(<global_settings>
  <variable><name>SpeedOfSound</name><value>330</value></variable>
  <variable><name>DistanceScale</name><value>2.5</value></variable>
</global_settings>)");
  // The wave bank is made first because the sound description refers to waves.xwb_pc and names its
  // waves, which the sound bank holds as indices.
  for (const auto& [kind, out, desc] :
       {std::tuple{"wave", "waves.xwb_pc", waves}, std::tuple{"bank", "sounds.xsb_pc", sounds},
        std::tuple{"settings", "settings.xgs_pc", settings}}) {
    const tool_result r = run_command(tool_audio_main, {kind, "create", dir_.path + out, desc});
    ASSERT_EQ(r.code, 0) << r.output;
  }

  const std::vector<uint8_t> wave_bytes = read_bytes(dir_.path + "waves.xwb_pc");
  audio_wave_bank_image wave_bank;
  ASSERT_TRUE(audio_wave_bank_parse("waves", wave_bytes.data(), wave_bytes.size(), wave_bytes.size(), &wave_bank))
      << audio_last_error();
  EXPECT_EQ(wave_bank.name_crc, crc_string("tool_waves"));
  EXPECT_EQ(wave_bank.flags, AUDIO_WAVE_BANK_STREAMING);
  // What a wave's record should hold, with lengths and loop points in frames and not in bytes or
  // samples: the stereo wave counts 12000 for its 0.25 s.
  struct wave_row {
    const char* name;
    uint16_t encoding, channels;
    uint32_t length, loop_start, loop_length;
  };
  // Only the first wave was described with a loop; for the others both loop fields have to be 0.
  const wave_row rows[] = {{"tone", AUDIO_WAVE_PCM16, 1, 24000, 100, 2000},
                           {"tone_vorbis", AUDIO_WAVE_VORBIS, 1, 24000, 0, 0},
                           {"stereo", AUDIO_WAVE_PCM16, 2, 12000, 0, 0},
                           {"noise", AUDIO_WAVE_VORBIS, 1, 14400, 0, 0}};
  ASSERT_EQ(wave_bank.waves.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const audio_wave_record& w = wave_bank.waves[i];
    EXPECT_EQ(w.name_crc, crc_string(rows[i].name)) << rows[i].name;
    EXPECT_EQ(w.encoding, rows[i].encoding) << rows[i].name;
    EXPECT_EQ(w.channels, rows[i].channels) << rows[i].name;
    EXPECT_EQ(w.rate, 48000u) << rows[i].name;
    EXPECT_EQ(w.length, rows[i].length) << rows[i].name;
    EXPECT_EQ(w.loop_start, rows[i].loop_start) << rows[i].name;
    EXPECT_EQ(w.loop_length, rows[i].loop_length) << rows[i].name;
    // Each wave's data has to start on the bank's alignment, whatever the length of the wave
    // before it.
    EXPECT_EQ(w.data_offset % AUDIO_WAVE_ALIGNMENT, 0u) << rows[i].name;
  }

  const std::vector<uint8_t> sound_bytes = read_bytes(dir_.path + "sounds.xsb_pc");
  audio_sound_bank_image sound_bank;
  ASSERT_TRUE(audio_sound_bank_parse("sounds", sound_bytes.data(), sound_bytes.size(), &sound_bank));
  EXPECT_EQ(sound_bank.name_crc, crc_string("tool_sounds"));
  ASSERT_EQ(sound_bank.cues.size(), 2u);
  EXPECT_EQ(sound_bank.cues[0].name_crc, crc_string("shot"));
  EXPECT_EQ(sound_bank.cues[0].flags, 0);
  EXPECT_FLOAT_EQ(sound_bank.cues[0].volume, 0.7f);
  EXPECT_EQ(sound_bank.cues[1].name_crc, crc_string("music"));
  EXPECT_EQ(sound_bank.cues[1].flags, AUDIO_CUE_LOOPING | AUDIO_CUE_PITCH_CONTROL);
  // `variation` counts within its cue, while `wave` is the index in the wave bank.
  struct variation_row {
    uint32_t cue, variation, wave;
    float weight;
  };
  EXPECT_EQ(sound_bank.cues[0].variation_count, 2u);
  EXPECT_EQ(sound_bank.cues[1].variation_count, 1u);
  for (const variation_row& row :
       {variation_row{0, 0, 1, 1.0f}, variation_row{0, 1, 3, 3.0f}, variation_row{1, 0, 2, 1.0f}}) {
    const audio_cue_record& c = sound_bank.cues[row.cue];
    // The variations of all cues share one array, and a cue owns a run of it starting at
    // `first_variation`. Shot's second variation is therefore at `first_variation + 1`, with wave
    // 3 (noise) and weight 3; the ones without a weight read back as 1.
    const audio_variation_record& got = sound_bank.variations[c.first_variation + row.variation];
    EXPECT_EQ(got.wave_bank_crc, crc_string("tool_waves"));
    EXPECT_EQ(got.wave_index, row.wave);
    EXPECT_FLOAT_EQ(got.weight, row.weight);
  }

  const tool_result listed = run_command(tool_audio_main, {"list", dir_.path + "waves.xwb_pc"});
  ASSERT_EQ(listed.code, 0) << listed.output;
  // The listing is searched for fragments, so other text around them may change without breaking
  // the test.
  EXPECT_NE(listed.out.find("streaming, 4 waves"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("vorbis, 1 channels, 48000 Hz, 14400 frames (300 ms)"), std::string::npos) << listed.out;
  const tool_result cues = run_command(tool_audio_main, {"list", dir_.path + "sounds.xsb_pc"});
  // Music was described without a volume, so the 1 shown here is the default.
  EXPECT_NE(cues.out.find("looping pitch-control volume 1, 1 variations"), std::string::npos) << cues.out;
  const tool_result globals = run_command(tool_audio_main, {"list", dir_.path + "settings.xgs_pc"});
  EXPECT_NE(globals.out.find("variable DistanceScale = 2.5"), std::string::npos) << globals.out;

  // The engine reads them as the tool listed them.
  const std::vector<uint8_t> settings_bytes = read_bytes(dir_.path + "settings.xgs_pc");
  // The parameters hold a pointer into `settings_bytes`, not a copy, so the vector has to outlive
  // the engine's creation.
  params_.settings = settings_bytes.data();
  params_.settings_size = settings_bytes.size();
  // This test creates the engine itself, on a copy of the parameters switched to loopback, because
  // the settings file must be in place beforehand.
  audio_engine_params params = params_;
  params.output.mode = AUDIO_OUTPUT_LOOPBACK;
  ASSERT_TRUE(audio_engine_create(params)) << audio_last_error();
  float speed = 0.0f;
  EXPECT_TRUE(audio_engine_get_global("SpeedOfSound", &speed));
  EXPECT_FLOAT_EQ(speed, 330.0f);
  // The description asked for streaming, so the bank is opened by its path, while the sound bank
  // is created from bytes in memory.
  const int waves_id = audio_wave_bank_create_streaming((dir_.path + "waves.xwb_pc").c_str());
  ASSERT_GE(waves_id, 0) << audio_last_error();
  const int sounds_id = audio_sound_bank_create("sounds", sound_bytes.data(), sound_bytes.size());
  ASSERT_GE(sounds_id, 0) << audio_last_error();
  EXPECT_EQ(audio_sound_bank_find_cue(sounds_id, crc_string("music")), 1);
  // Lengths follow from the waves: 24000 frames at 48000 Hz are 500 ms for tone_vorbis, 14400 are
  // 300 ms for noise, and 12000 are 250 ms for stereo.
  EXPECT_EQ(audio_sound_bank_variation_length_ms(sounds_id, 0, 0), 500);
  EXPECT_EQ(audio_sound_bank_variation_length_ms(sounds_id, 0, 1), 300);
  EXPECT_EQ(audio_sound_bank_variation_length_ms(sounds_id, 1, 0), 250);
}

TEST_F(audio_tool_test, the_demo_sounds_are_the_same_bytes_every_time) {
  std::vector<std::string> names[2];
  for (int run = 0; run < 2; ++run) {
    const std::string folder = dir_.path + "demo" + std::to_string(run);
    const tool_result r = run_command(tool_audio_main, {"demo", folder});
    ASSERT_EQ(r.code, 0) << r.output;
    names[run] = file_names(folder);
  }
  // The loop below walks the first folder only, so the lists must match first or an extra file in
  // the second would go unnoticed.
  ASSERT_EQ(names[0], names[1]);
  EXPECT_EQ(names[0].size(), 15u);
  for (const std::string& name : names[0]) {
    const std::vector<uint8_t> a = read_bytes(dir_.path + "demo0/" + name);
    EXPECT_EQ(a, read_bytes(dir_.path + "demo1/" + name)) << name;
    audio_pcm pcm;
    ASSERT_TRUE(audio_wav_read(name.c_str(), a.data(), a.size(), &pcm)) << name;
    EXPECT_EQ(pcm.rate, 48000) << name;
    // The samples are converted to float without scaling, so the RMS is in 16-bit units: 300 is a
    // little under 1% of full scale. This keeps silent files from passing just for being equal.
    std::vector<float> samples(pcm.samples.begin(), pcm.samples.end());
    EXPECT_GT(audio_rms(samples, pcm.channels, 0, 0, pcm.frames()), 300.0) << name;
  }
}

// The wave bank the damaged cases start from: a PCM wave and a Vorbis wave, in memory.
std::vector<uint8_t> sound_wave_bank() {
  // The order is relied on below: record 0 is the PCM wave and record 1 the Vorbis wave.
  return audio_test_make_banks({audio_test_wave("pcm", audio_test_sine(440.0, 0.2)),
                                audio_test_wave("ogg", audio_test_sine(880.0, 0.2), true)})
      .waves;
}

// Overwrites four bytes in place, lowest byte first: 1000 becomes E8 03 00 00. All four have to
// lie inside `bytes`, which does not grow.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(audio_tool_test, a_damaged_bank_is_refused_with_its_name_and_reason) {
  // The engine has to run, as the banks are created in it as well as read by the tool.
  start();
  const std::vector<uint8_t> good_waves = sound_wave_bank();
  const std::vector<uint8_t> good_sounds =
      audio_test_make_banks({audio_test_wave("a", audio_test_sine(1.0, 0.1))}).sounds;
  constexpr size_t WAVE1 = AUDIO_WAVE_BANK_HEADER_SIZE + AUDIO_WAVE_RECORD_SIZE;  // the Vorbis wave's record
  // One way to spoil a bank: `sound_bank` picks which good bytes are copied, `apply` changes the
  // copy, and `reason` is a part of the message that both the engine and the tool must give.
  struct damage {
    const char* what;
    bool sound_bank;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* reason;
  };
  // Each case spoils one thing and leaves the rest intact, so that the reason is certain. The wave
  // offset is rounded to a multiple of 2048 beyond the end: for a bank of 5000 bytes, 7048 rounds
  // down to 6144. It thus fails for where it lies, not for being unaligned.
  const damage cases[] = {
      {"short header", false, [](std::vector<uint8_t>& b) { b.resize(20); }, "short header"},
      {"a count past the end", true, [](std::vector<uint8_t>& b) { put_u32(b, 8, 1000); }, "run past the end"},
      {"a wave offset outside the file", false,
       [](std::vector<uint8_t>& b) { put_u32(b, WAVE1 + 24, static_cast<uint32_t>(b.size() + 2048) & ~2047u); },
       "lies outside the file"},
      {"an unknown encoding", false, [](std::vector<uint8_t>& b) { b[AUDIO_WAVE_BANK_HEADER_SIZE + 4] = 7; },
       "unknown encoding 7"},
      {"a rate of 0", false, [](std::vector<uint8_t>& b) { put_u32(b, AUDIO_WAVE_BANK_HEADER_SIZE + 8, 0); }, "rate 0"},
      {"a Vorbis stream that does not decode", false,
       [](std::vector<uint8_t>& b) {
         // The data offset is read from the Vorbis wave's own record, and the first 64 bytes there
         // are replaced by a fixed pattern. The record itself stays valid, so the fault shows only
         // when the stream is decoded.
         const uint32_t at = load_le32(b.data() + WAVE1 + 24);
         for (uint32_t i = 0; i < 64; ++i) b[at + i] = static_cast<uint8_t>(i * 37 + 11);
       },
       "does not decode"},
  };
  for (const damage& d : cases) {
    // A fresh copy for every case, so that no damage carries over to the next.
    std::vector<uint8_t> bytes = d.sound_bank ? good_sounds : good_waves;
    d.apply(bytes);
    const std::string path = dir_.path + (d.sound_bank ? "damaged.xsb_pc" : "damaged.xwb_pc");
    write_bytes(path, bytes);
    // The path doubles as the bank's name, which is why the engine's message can be searched for
    // it even though the bank is created from memory.
    const int bank = d.sound_bank ? audio_sound_bank_create(path.c_str(), bytes.data(), bytes.size())
                                  : audio_wave_bank_create(path.c_str(), bytes.data(), bytes.size());
    EXPECT_EQ(bank, -1) << d.what;
    // Copied at once, before another audio call can replace the last error.
    const std::string engine_reason = audio_last_error();
    EXPECT_NE(engine_reason.find(path), std::string::npos) << d.what << ": " << engine_reason;
    EXPECT_NE(engine_reason.find(d.reason), std::string::npos) << d.what << ": " << engine_reason;
    // The tool reads the same damaged file from disk and has to exit with 1, with path and reason
    // on its error output.
    const tool_result listed = run_command(tool_audio_main, {"list", path});
    EXPECT_EQ(listed.code, 1) << d.what;
    EXPECT_NE(listed.err.find(path), std::string::npos) << d.what << ": " << listed.err;
    EXPECT_NE(listed.err.find(d.reason), std::string::npos) << d.what << ": " << listed.err;
  }
  // The undamaged ones load.
  EXPECT_GE(audio_wave_bank_create("good", good_waves.data(), good_waves.size()), 0) << audio_last_error();
  EXPECT_GE(audio_sound_bank_create("good", good_sounds.data(), good_sounds.size()), 0) << audio_last_error();
}

}  // namespace
