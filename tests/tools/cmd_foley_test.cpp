// zvktool foley: descriptions to foley data and voice data and back through the lister, with the
// variation lengths taken from bank files.

#include <string>
#include <vector>

#include "audio/audiolib/foley_data.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "platform/os_file.h"
#include "tests/tools/tool_run.h"
#include "tools/audio_writer.h"
#include "tools/foley_writer.h"
#include "tools/tool_files.h"

namespace {

// Supplies real bank files, so that a foley without <lengths> can have its variation lengths
// worked out from the waves its cue plays.
class cmd_foley_test : public tool_dir_test {
 protected:
  // Wave bank "w" (a 250 ms and a 400 ms wave) and sound bank "s" (cue 0 plays either) in banks/.
  void write_banks() {
    audio_wave_bank_input waves;
    waves.name = "w";
    // The two lengths differ so that the test can tell the waves and their order apart: 0.25 s
    // must come back as 250 ms and 0.4 s as 400 ms.
    for (double seconds : {0.25, 0.4}) {
      audio_wave_input wave;
      // The size is read before the push, so the waves are named wave0 and wave1.
      wave.name = "wave" + std::to_string(waves.waves.size());
      wave.pcm = audio_pcm_sine(440.0, seconds, 0.5);
      waves.waves.push_back(wave);
    }
    audio_sound_bank_input sounds;
    sounds.name = "s";
    sounds.cues.push_back({"cue", false, false, 1.0f, {{"w", 0, 1.0f}, {"w", 1, 1.0f}}});
    std::vector<uint8_t> wave_bytes, sound_bytes;
    // A failed ASSERT ends only this helper, not the test that called it.
    ASSERT_TRUE(audio_wave_bank_write(waves, &wave_bytes));
    ASSERT_TRUE(audio_sound_bank_write(sounds, &sound_bytes));
    // The directory is made first because both bank files go into it.
    ASSERT_TRUE(os_make_dir((dir_.path + "banks").c_str()));
    // The file stems w and s are the names that the description gives in <wave_bank> and
    // <sound_bank>; the tool looks for a sound bank as NAME.xsb_pc.
    ASSERT_TRUE(write_whole_file((dir_.path + "banks/w.xwb_pc").c_str(), wave_bytes));
    ASSERT_TRUE(write_whole_file((dir_.path + "banks/s.xsb_pc").c_str(), sound_bytes));
  }
};

}  // namespace

TEST_F(cmd_foley_test, foley_data_round_trips_its_description) {
  // Has to come before create, which opens the banks to measure the waves of "shot".
  write_banks();
  // The two foleys take the two ways to get lengths: "shot" names its banks and gives no
  // <lengths>, while "song" names no bank and gives 60000 itself. Most other values differ from
  // one another, so a field stored in the wrong place shows up.
  const std::string desc = write(
      "foley.xml",
      "<foley_data><version>5</version><banks>banks</banks>"
      "<category><name>SFX</name><user_category>0</user_category><kind>3</kind><instance_limit>6</instance_limit>"
      "<cone_angle>45</cone_angle><cone_volume>0.5</cone_volume><flags>2</flags></category>"
      "<category><name>Music</name><user_category>1</user_category></category>"
      "<foley><name>shot</name><category>SFX</category><sound_bank>s</sound_bank><wave_bank>w</wave_bank>"
      "<volume>0.75</volume><priority>7</priority><distance_class>3</distance_class><instance_limit>2</instance_limit>"
      "<skip_chance>10</skip_chance><group>4</group><flag>always_2d</flag><flag>pitch_control</flag></foley>"
      "<foley><name>song</name><category>Music</category><cue>3</cue><looping>true</looping>"
      "<lengths>60000</lengths><flag>streaming</flag></foley></foley_data>");
  tool_result r = run_tool({"foley", "create", dir_.path + "foley.aud_pc", desc});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("2 foleys"), std::string::npos) << r.out;

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file((dir_.path + "foley.aud_pc").c_str(), bytes));
  foley_list l;
  // Reads the image directly instead of through the list command, so each stored field can be
  // compared with the description.
  ASSERT_TRUE(foley_image_read("foley.aud_pc", bytes.data(), bytes.size(), &l)) << thread_scratch_text();
  EXPECT_EQ(l.version, 5);
  ASSERT_EQ(l.categories.size(), 2u);
  const foley_list_category& sfx = l.categories[0];
  // The image keeps names as CRCs, so each name is hashed here with seed 0 and the results are
  // compared.
  EXPECT_EQ(sfx.name_crc, crc_string("SFX", 0));
  EXPECT_EQ(sfx.kind, 3);
  EXPECT_EQ(sfx.instance_limit, 6);
  EXPECT_FLOAT_EQ(sfx.cone_angle, 45.0f);
  EXPECT_FLOAT_EQ(sfx.cone_volume, 0.5f);
  EXPECT_EQ(sfx.flags, 2);
  EXPECT_EQ(l.categories[1].user_category, 1);
  ASSERT_EQ(l.foleys.size(), 2u);
  const foley_list_foley& shot = l.foleys[0];
  EXPECT_EQ(shot.name_crc, crc_string("shot", 0));
  EXPECT_EQ(shot.category_crc, crc_string("SFX", 0));
  EXPECT_EQ(shot.sound_bank_crc, crc_string("s", 0));
  EXPECT_EQ(shot.wave_bank_crc, crc_string("w", 0));
  EXPECT_FLOAT_EQ(shot.volume, 0.75f);
  EXPECT_EQ(shot.priority, 7);
  EXPECT_EQ(shot.distance_class, 3);
  EXPECT_EQ(shot.instance_limit, 2);
  EXPECT_EQ(shot.skip_chance, 10);
  EXPECT_EQ(shot.group, 4);
  // Each <flag> element adds its bit, so two elements give the two bits together.
  EXPECT_EQ(shot.flags, FOLEY_FILE_ALWAYS_2D | FOLEY_FILE_PITCH_CONTROL);
  // The description gives no cue for "shot". The lengths are those of both waves of cue 0, the
  // only cue in the bank, in the order the cue lists them.
  EXPECT_EQ(shot.variation_lengths, (std::vector<uint32_t>{250, 400})) << "from the bank files";
  const foley_list_foley& song = l.foleys[1];
  EXPECT_EQ(song.cue, 3);
  EXPECT_EQ(song.looping, 1);
  EXPECT_EQ(song.flags, FOLEY_FILE_STREAMING);
  EXPECT_EQ(song.variation_lengths, (std::vector<uint32_t>{60000})) << "its own lengths";

  // The image holds only the CRC of the sound bank's name. With the bank directory given, the
  // lister can print the name s in brackets after it.
  r = run_tool({"foley", "list", dir_.path + "foley.aud_pc", "--banks", dir_.path + "banks"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("version 5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(s), wave bank CRC"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("always-2d pitch-control"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("variations (ms): 250 400"), std::string::npos) << r.out;
}

TEST_F(cmd_foley_test, voice_data_round_trips_and_bad_input_is_refused) {
  // The first record gives its length itself, so this test needs no bank files. The second has
  // only a name and a flag, which shows that the other elements may be left out.
  const std::string desc = write("vo.xml",
                                 "<voice_data><record><name>hello</name><category>VOICE</category>"
                                 "<wave_bank>vo_waves</wave_bank><cue>2</cue><length>1234</length></record>"
                                 "<record><name>bye</name><flag>always_audible</flag></record></voice_data>");
  tool_result r = run_tool({"foley", "voicedata", "create", dir_.path + "p.qfdvp_pc", desc});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file((dir_.path + "p.qfdvp_pc").c_str(), bytes));
  // Voice records come back in the same struct as foleys, so the same fields can be checked.
  std::vector<foley_list_foley> records;
  ASSERT_TRUE(voice_data_read("p", bytes.data(), bytes.size(), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name_crc, crc_string("hello", 0));
  EXPECT_EQ(records[0].wave_bank_crc, crc_string("vo_waves", 0));
  EXPECT_EQ(records[0].cue, 2);
  EXPECT_EQ(records[0].variation_lengths, (std::vector<uint32_t>{1234}));
  EXPECT_EQ(records[1].flags, FOLEY_FILE_ALWAYS_AUDIBLE);
  r = run_tool({"foley", "voicedata", "list", dir_.path + "p.qfdvp_pc"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.out.find("2 records"), std::string::npos) << r.out;

  struct bad_case {
    const char* text;
    const char* reason;
  };
  // Each case breaks one rule: nine lengths where eight fit, group 16 where the first test's 4 is
  // accepted, a bank directory without s.xsb_pc, or a voice data root given to the foley data
  // command. The reason must name the element, value or file at fault.
  const bad_case bad[] = {
      {"<foley_data><foley><category>SFX</category></foley></foley_data>", "needs a <name>"},
      {"<foley_data><foley><name>a</name><flag>loud</flag></foley></foley_data>", "\"loud\""},
      {"<foley_data><foley><name>a</name><lengths>1 2 3 4 5 6 7 8 9</lengths></foley></foley_data>", "at most 8"},
      {"<foley_data><foley><name>a</name><group>16</group></foley></foley_data>", "<group>"},
      {"<foley_data><banks>none</banks><foley><name>a</name><sound_bank>s</sound_bank></foley></foley_data>",
       "s.xsb_pc"},
      {"<voice_data/>", "<foley_data>"},
  };
  for (const bad_case& c : bad) {
    r = run_tool({"foley", "create", dir_.path + "bad.aud_pc", write("bad.xml", c.text)});
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
  // The damage is done to a copy in another file, because p.qfdvp_pc must stay whole for the check
  // after next.
  std::vector<uint8_t> damaged = bytes;
  damaged[10] = 9;
  ASSERT_TRUE(write_whole_file((dir_.path + "d.qfdvp_pc").c_str(), damaged));
  EXPECT_EQ(run_tool({"foley", "voicedata", "list", dir_.path + "d.qfdvp_pc"}).code, 1);
  // The file is sound voice data, so the refusal can only come from its being the wrong kind for
  // this lister.
  EXPECT_EQ(run_tool({"foley", "list", dir_.path + "p.qfdvp_pc"}).code, 1) << "not foley data";
  // An unknown subcommand is a usage error, hence 2 and not the 1 of refused input.
  EXPECT_EQ(run_tool({"foley", "make", "x"}).code, 2);
}
