// The music tables and the music system: the ".mtbl" reader, the names of the states, and a score's
// clips heard in the library's mix as the game starts, changes, pauses and stops the music.
#include <cmath>
#include <cstring>
#include <string>

#include "app/table_check.h"
#include "audio/audio_registry.h"
#include "audio/audiolib/music_system.h"
#include "audio/audiolib/music_tables.h"
#include "base/xtbl.h"
#include "tests/audio/audiolib_fixture.h"
#include "tests/build_paths.h"

namespace {

// The level of one frequency in the left channel over [first, last) (the loops' tones repeat a whole
// number of times in 50 ms, so their levels do not leak into each other).
double tone_level(const audio_test_mix& mix, double hz, size_t first, size_t last) {
  // Correlates the samples with a cosine and a sine of the wanted frequency. The root of the two
  // squared sums does not depend on where in its cycle the tone starts, and the factor 2 / n turns
  // it into the amplitude: over whole cycles a sine of amplitude 0.5 gives 0.5.
  double re = 0.0, im = 0.0;
  for (size_t i = first; i < last && i < mix.frames(); ++i) {
    // The samples are interleaved, so frame i times the channel count is the left channel's
    // sample.
    const double x = mix.samples[i * static_cast<size_t>(mix.channels)];
    const double phase = 2.0 * AUDIO_TEST_PI * hz * static_cast<double>(i) / AUDIO_MIX_RATE;
    re += x * std::cos(phase);
    im -= x * std::sin(phase);
  }
  return last > first ? 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(last - first) : 0.0;
}

// 48000 / 20 = 2400 frames, 50 ms, in which 220, 440 and 880 Hz make 11, 22 and 44 whole cycles. A
// level is measured over this many frames back from now, so a test must render at least 50 ms
// before it asks for one.
constexpr size_t WINDOW = AUDIO_MIX_RATE / 20;
constexpr double AMBIENCE_HZ = 220.0, LIGHT_HZ = 880.0, HEAVY_HZ = 440.0;

// A score of the fixture's foleys: ambience the low tone (the foley named like its clip), light
// combat the high tone (a prefixed reference to a clip whose CUE_NAME is the foley), heavy combat the
// middle tone; silence has no clip.
const char* const SCORE =
    "<root><Table><MUSIC><SCORE><NAME>fixture</NAME><FIRST_STATE>AMBIENCE</FIRST_STATE>"
    "<CLIP><NAME>MUS_T_AMBIENCE</NAME><STATE>AMBIENCE</STATE></CLIP>"
    "<CLIP><NAME>light</NAME><CUE_NAME>MUS_T_LIGHT</CUE_NAME><STATE>COMBAT_LIGHT</STATE></CLIP>"
    "<CLIP><NAME>MUS_T_HEAVY</NAME><STATE>COMBAT_HEAVY</STATE></CLIP>"
    "<STATE><NAME>SILENCE</NAME></STATE>"
    "<STATE><NAME>AMBIENCE</NAME><FIRST_CLIP>MUS_T_AMBIENCE</FIRST_CLIP></STATE>"
    "<STATE><NAME>COMBAT_LIGHT</NAME><FIRST_CLIP>fixture:light</FIRST_CLIP></STATE>"
    "<STATE><NAME>COMBAT_HEAVY</NAME><FIRST_CLIP>MUS_T_HEAVY</FIRST_CLIP></STATE>"
    "</SCORE></MUSIC></Table></root>";

class music_system_test : public audiolib_test {
 protected:
  void SetUp() override {
    // The base starts the library first; the foleys go in next and the table last, because its
    // clips find their foleys by name while it is read.
    audiolib_test::SetUp();
    for (const auto& [name, cue] : {std::pair{"MUS_T_AMBIENCE", CUE_LOW_TONE}, std::pair{"MUS_T_LIGHT", CUE_HIGH_TONE},
                                    std::pair{"MUS_T_HEAVY", CUE_TONE}})
      add_foley(name, cue, [](foley_desc_foley& f) { music_foley(f); });
    files_.folder.put("tables/fixture.mtbl", SCORE);
    ASSERT_EQ(music_system_load_table("fixture.mtbl", &table_), 0) << thread_scratch_text();
  }

  // Static, so that lambdas without a capture can call it as a foley's setup, here and in the test
  // of a clip that ends.
  static void music_foley(foley_desc_foley& f) {
    f.category = "Music";
    f.group = 15;
    f.looping = true;
  }

  // The level of a tone over the 50 ms before now.
  double level(double hz) const { return tone_level(mix_, hz, frame_now() - WINDOW, frame_now()); }

  // Plays the table at a state and lets it settle.
  void play(int state, float volume = 1.0f) {
    // A refused start ends this helper but not the test, which then fails at its own level checks.
    // The 300 ms put the whole measuring window after the start.
    ASSERT_EQ(music_system_start(table_, state, volume), 0) << thread_scratch_text();
    run_ms(300);
  }

  int table_ = -1;
};

// A code is two hex digits, where it comes from and where it goes: 0x71 leads from the heavy lull,
// 7, to silence, 1. A plain state repeats its digit. The search takes the last row of the name
// list that occurs in the text, so the order of that list decides between names contained in each
// other.
TEST(music_tables, state_names_give_their_codes_by_the_last_listed_name_they_hold) {
  struct name_case {
    const char* name;
    int code;
  };
  const name_case cases[] = {
      {"UNKNOWN", 0x00},
      {"SILENCE", 0x11},
      {"AMBIENCE", 0x22},
      {"COMBAT_LIGHT_LULL", 0x55},
      {"COMBAT_HEAVY", 0x66},
      {"COMBAT_HEAVY_LULL_TO_SILENCE", 0x71},
      {"COMBAT_LIGHT_TO_COMBAT_HEAVY", 0x66},  // the later "COMBAT_HEAVY" inside it
      {"SILENCE_TO_AMBIENCE", 0x22},
      {"COMBAT_HEAVY_TO_SILENCE", 0x61},
      {"COMBAT_HEAVY_LULL_TO_COMBAT_HEAVY", 0x76},
      {"MUS_AMBIENCE_2", 0x22},                 // a name anywhere in the text
      {"AMBIENCEXYZ", 0x22},                    // followed by other letters
      {"AMBIENCE_TO_COMBAT_HEAVY_LULL", 0x77},  // the later row wins over "AMBIENCE_TO_COMBAT_HEAVY"
      {"SILENCE_TO_COMBAT_LIGHT_LULL", 0x55},   // and over "SILENCE_TO_COMBAT_LIGHT"
      {"ambience", 0x00},                       // case-sensitive
      {"QUIET", 0x00},
      {"", 0x00},
  };
  for (const name_case& c : cases) EXPECT_EQ(music_state_code(c.name), c.code) << c.name;
  EXPECT_EQ(music_state_code(nullptr), 0);
  // A listed name that holds a later one reads as the later one.
  EXPECT_STREQ(music_state_name(0x26), "AMBIENCE_TO_COMBAT_HEAVY");
  // Reading a name back is therefore not the inverse of writing it: 0x26 is written
  // "AMBIENCE_TO_COMBAT_HEAVY", which holds "COMBAT_HEAVY" and reads as 0x66.
  EXPECT_EQ(music_state_code(music_state_name(0x26)), 0x66);
  EXPECT_EQ(music_state_code(music_state_name(0x45)), 0x55);
  EXPECT_EQ(music_state_code(music_state_name(0x12)), 0x22);
  EXPECT_EQ(music_state_name(0x33), nullptr);
  // Lulls play from their base level's record.
  struct record_case {
    int code, record;
  };
  // The first digit picks the record, and a lull's digit falls to its base: 0x76 starts with 7,
  // which becomes 6 and gives 0x66; 0x45 starts with 4 and gives 0x44.
  for (const record_case c : {record_case{0x55, 0x44}, record_case{0x77, 0x66}, record_case{0x76, 0x66},
                              record_case{0x45, 0x44}, record_case{0x12, 0x11}, record_case{0x22, 0x22}})
    EXPECT_EQ(music_state_record_code(c.code), c.record) << std::hex << c.code;
}

// The foley ids of the reader's tests: a few names known.
int known_foley(const char* name) {
  // The names are compared exactly, case included. The ids are arbitrary but distinct, so a test
  // can tell by which name a clip found its foley.
  for (const auto& [known, id] :
       {std::pair{"music_a", 11}, std::pair{"music_b", 12}, std::pair{"MUS_DEMO_COMBAT_LIGHT", 13},
        std::pair{"cue", 21}, std::pair{"MUS_R_OWN", 22}})
    if (strcmp(name, known) == 0) return id;
  return -1;
}

TEST(music_tables, the_demo_score_reads_with_a_clip_for_each_level) {
  xml_node* table = xtbl_open((build_paths::data_dir() + "/mus_demo.mtbl").c_str());
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  // The score is built in this pool of 65536 bytes, so the pool has to live as long as the score
  // is looked at.
  static_mempool pool(1 << 16, "music test");
  music_score* score = nullptr;
  ASSERT_EQ(music_score_read(table, "mus_demo.mtbl", &pool, known_foley, nullptr, &score), 0) << thread_scratch_text();
  // The tree is closed before the checks: the score must hold nothing that points into it.
  xtbl_close(table);
  EXPECT_EQ(score->name_crc, crc_string("mus_demo", 0));
  EXPECT_EQ(score->first_state, MUSIC_CODE_AMBIENCE);
  struct level_case {
    int code;
    const char* clip;
    foley_id foley;
  };
  // 11 and 12 are the ids of "music_a" and "music_b" in known_foley, so those clips got their
  // foley from a name other than their own; 13 belongs to the clip's own name. The lulls expect
  // the clips of their base levels.
  const level_case levels[] = {{MUSIC_CODE_AMBIENCE, "MUS_DEMO_AMBIENCE", 11},
                               {MUSIC_COMBAT_LIGHT, "MUS_DEMO_COMBAT_LIGHT", 13},  // its own foley
                               {MUSIC_COMBAT_LIGHT_LULL, "MUS_DEMO_COMBAT_LIGHT", 13},
                               {MUSIC_COMBAT_HEAVY, "MUS_DEMO_COMBAT_HEAVY", 12},
                               {MUSIC_COMBAT_HEAVY_LULL, "MUS_DEMO_COMBAT_HEAVY", 12}};
  EXPECT_EQ(music_score_state(*score, MUSIC_CODE_SILENCE)->first_count, 0) << "silence plays nothing";
  // The silence clip is part of the score although the silence state names no first clip.
  ASSERT_NE(music_score_clip(*score, crc_string("MUS_DEMO_SILENCE", 0)), nullptr);
  for (const level_case& c : levels) {
    const music_state* state = music_score_state(*score, c.code);
    ASSERT_NE(state, nullptr) << std::hex << c.code;
    ASSERT_GE(state->first_count, 1);
    ASSERT_NE(state->first_clips[0], nullptr);
    EXPECT_EQ(state->first_clips[0]->name_crc, crc_string(c.clip, 0)) << c.clip;
    EXPECT_EQ(state->first_clips[0]->foley, c.foley) << c.clip;
    // A clip carries the code of the record, so for the lull 0x55 the expected state is 0x44.
    EXPECT_EQ(state->first_clips[0]->state, music_state_record_code(c.code)) << c.clip;
  }
  // The zvk_music list opens the score by its name.
  table = xtbl_open((build_paths::data_dir() + "/zvk_music.xtbl").c_str());
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  char names[MUSIC_TABLES_MAX][MUSIC_SCORE_NAME_SIZE];
  ASSERT_GE(music_table_names_read(table, "zvk_music.xtbl", names, MUSIC_TABLES_MAX), 1);
  EXPECT_STREQ(names[0], "mus_demo.mtbl");
  xtbl_close(table);
}

TEST(music_tables, the_reader_builds_clips_rules_states_and_references) {
  const char* text =
      "<root><Table><music><score><name>rules</name>"
      "<clip><name>MUS_R_AMBIENCE_COMBAT_HEAVY_LULL</name><cue_name>cue</cue_name><state>AMBIENCE</state>"
      "<tempo>90</tempo><integral_beats>3</integral_beats><loop>2:5</loop>"
      "<weighted>30:MUS_R_OWN</weighted><weighted>7</weighted>"
      "<lull_name>p:MUS_R_OWN</lull_name><lull_name>MUS_R_NONE</lull_name></clip>"
      "<clip><name>MUS_R_OWN</name><cue_name>cue</cue_name><state>COMBAT_LIGHT</state><always>MUS_R_OWN</always></clip>"
      "<state><name>COMBAT_LIGHT</name><first_clip>MUS_R_NONE</first_clip><first_clip>MUS_R_OWN</first_clip>"
      "<transition><from>AMBIENCE</from><clip>MUS_R_OWN</clip></transition>"
      "<transition_clip><from_clip>MUS_R_AMBIENCE_COMBAT_HEAVY_LULL</from_clip><clip>MUS_R_OWN</clip></transition_clip>"
      "<exit_tracks><weighted>4:MUS_R_OWN</weighted></exit_tracks></state>"
      "</score></music></Table></root>";
  xml_node* table = xtbl_open_text(text);
  ASSERT_NE(table, nullptr);
  static_mempool pool(1 << 16, "music test");
  music_score* score = nullptr;
  // References may point forward: the first clip names the second one in its rules and lulls, and
  // the pointers are checked below.
  ASSERT_EQ(music_score_read(table, "rules.mtbl", &pool, known_foley, nullptr, &score), 0) << thread_scratch_text();
  EXPECT_EQ(score->first_state, MUSIC_CODE_SILENCE) << "without FIRST_STATE";
  ASSERT_EQ(score->clip_count, 2);
  // The text has one state; the reader puts a silence state in front of it, which makes two.
  ASSERT_EQ(score->state_count, 2);
  EXPECT_EQ(score->states[0].code, MUSIC_CODE_SILENCE);
  const music_clip& first = score->clips[0];
  const music_clip& own = score->clips[1];
  // The state element says ambience, but the lull in the clip's name wins and is taken down to its
  // base level, heavy combat.
  EXPECT_EQ(first.state, MUSIC_COMBAT_HEAVY) << "an ambience clip named for the heavy lull";
  // No foley has this clip's name, so the cue name gives 21.
  EXPECT_EQ(first.foley, 21);
  EXPECT_EQ(own.foley, 22) << "the foley named like the clip wins over CUE_NAME";
  EXPECT_EQ(first.tempo, 90);
  EXPECT_EQ(first.integral_beats, 3);
  EXPECT_EQ(own.tempo, MUSIC_DEFAULT_TEMPO);
  ASSERT_EQ(first.lull_count, 1) << "a lull that names no clip is dropped";
  EXPECT_EQ(first.lulls[0], &own) << "after its prefix";
  // One loop rule and two weighted ones, the loop first. The loop 2:5 splits into weight 2 and
  // value 5.
  ASSERT_EQ(first.rule_count, 3);
  EXPECT_EQ(first.rules[0].kind, MUSIC_RULE_LOOP);
  EXPECT_EQ(first.rules[0].weight, 2);
  EXPECT_EQ(first.rules[0].value, 5);
  EXPECT_EQ(first.rules[1].weight, 30);
  EXPECT_EQ(first.rules[1].target, &own);
  EXPECT_EQ(first.rules[2].weight, 7);
  EXPECT_EQ(first.rules[2].target, nullptr) << "a weight without a colon names no clip";
  // The sum of the weighted rules, 30 + 7; the 2 of the loop is not part of it.
  EXPECT_EQ(first.total_weight, 37u);
  EXPECT_EQ(first.last_rule, 0xff);
  ASSERT_EQ(own.rule_count, 1);
  EXPECT_EQ(own.rules[0].target, &own);
  EXPECT_EQ(own.total_weight, MUSIC_ALWAYS_WEIGHT);
  const music_state& light = score->states[1];
  // Asking for the lull returns the very record of light combat, not a copy.
  EXPECT_EQ(music_score_state(*score, MUSIC_COMBAT_LIGHT_LULL), &light);
  ASSERT_EQ(light.first_count, 2) << "a first clip that names no clip keeps its place";
  EXPECT_EQ(light.first_clips[0], nullptr);
  EXPECT_EQ(light.first_clips[1], &own);
  ASSERT_EQ(light.transition_count, 2);
  // In the text the transition from a state stands before the one from a clip; the reader turns
  // them round, so a clip's own transition is met first.
  EXPECT_EQ(light.transitions[0].kind, MUSIC_TRANSITION_CLIP) << "the clip transitions come first";
  EXPECT_EQ(light.transitions[0].from_clip, &first);
  EXPECT_EQ(light.transitions[1].kind, MUSIC_TRANSITION_STATE);
  EXPECT_EQ(light.transitions[1].from_state, MUSIC_CODE_AMBIENCE);
  EXPECT_EQ(light.transitions[1].owner, MUSIC_COMBAT_LIGHT);
  ASSERT_EQ(light.transitions[1].clip_count, 1);
  EXPECT_EQ(light.transitions[1].clips[0], &own);
  EXPECT_EQ(light.exit_code, MUSIC_COMBAT_LIGHT);
  ASSERT_EQ(light.exit_count, 1);
  EXPECT_EQ(light.exits[0].weight, 4);

  // The data tool's check refuses the names that name no clip; "*.mtbl" finds it for any score.
  ASSERT_TRUE(audio_register());
  // The name is matched without regard to its folder or, as the next search shows, to upper and
  // lower case.
  const table_check_fn check = table_check_find("content/any_score.mtbl");
  ASSERT_EQ(check, music_score_check);
  EXPECT_EQ(table_check_find("dlc02_any_score.MTBL"), check);
  // The same table the reader accepted is refused here: the reader drops or blanks a name without
  // a clip, the check reports it. The tree stays open until now for this call.
  EXPECT_FALSE(check(table, "rules.mtbl"));
  EXPECT_NE(strstr(thread_scratch_text(), "MUS_R_NONE"), nullptr) << thread_scratch_text();
  xtbl_close(table);
}

TEST_F(music_system_test, a_table_that_breaks_a_rule_is_refused_with_its_file_element_and_line) {
  struct refusal_case {
    const char* body;  // the SCORE's children after the first line
    const char* element;
    int line;
  };
  const refusal_case cases[] = {
      {"<CLIP><NAME>MUS_X</NAME>\n<CUE_NAME>MUS_T_HEAVY</CUE_NAME></CLIP>", "CLIP \"MUS_X\"", 2},
      {"\n<CLIP><STATE>AMBIENCE</STATE></CLIP>", "CLIP", 3},
      {"<CLIP><NAME>MUS_X</NAME><STATE>AMBIENCE</STATE>\n<TEMPO>fast</TEMPO></CLIP>", "TEMPO", 3},
      {"<CLIP><NAME>MUS_X</NAME><STATE>AMBIENCE</STATE><INTEGRAL_BEATS>0</INTEGRAL_BEATS></CLIP>", "INTEGRAL_BEATS", 2},
      {"<CLIP><NAME>MUS_X</NAME><STATE>AMBIENCE</STATE>\n\n<LOOP>2:x</LOOP></CLIP>", "LOOP", 4},
      {"<CLIP><NAME>MUS_X</NAME><STATE>AMBIENCE</STATE><WEIGHTED>heavy:MUS_X</WEIGHTED></CLIP>", "WEIGHTED", 2},
      {"<STATE><FIRST_CLIP>MUS_X</FIRST_CLIP></STATE>", "STATE", 2},
      {"<STATE><NAME>AMBIENCE</NAME>\n<TRANSITION><CLIP>MUS_X</CLIP></TRANSITION></STATE>", "TRANSITION", 3},
      {"<STATE><NAME>AMBIENCE</NAME><TRANSITION_CLIP><CLIP>MUS_X</CLIP></TRANSITION_CLIP></STATE>", "TRANSITION_CLIP",
       2},
      {"<STATE><NAME>AMBIENCE</NAME><EXIT_TRACKS>\n<WEIGHTED>-1:MUS_X</WEIGHTED></EXIT_TRACKS></STATE>", "WEIGHTED", 3},
  };
  int index = 0;
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new file name for each case ties the message to the case that caused it.
    const std::string file = "bad" + std::to_string(index++) + ".mtbl";
    files_.folder.put("tables/" + file, std::string("<root><Table><MUSIC><SCORE><NAME>bad</NAME>\n") + c.body +
                                            "</SCORE></MUSIC></Table></root>");
    int table = -1;
    // The handle is passed although nothing is expected in it; the calls further down pass null,
    // so the reader's caller may leave it out.
    EXPECT_EQ(music_system_load_table(file.c_str(), &table), MUSIC_TABLE_REFUSED);
    const std::string message = thread_scratch_text();
    EXPECT_NE(message.find("\"" + file + "\", " + c.element + " (line " + std::to_string(c.line) + ")"),
              std::string::npos)
        << message;
  }
  files_.folder.put("tables/no_score.mtbl", "<root><Table><MUSIC><NAME>x</NAME></MUSIC></Table></root>");
  EXPECT_EQ(music_system_load_table("no_score.mtbl", nullptr), MUSIC_TABLE_REFUSED);
  EXPECT_EQ(music_system_load_table("missing.mtbl", nullptr), MUSIC_TABLE_REFUSED);
  EXPECT_NE(strstr(thread_scratch_text(), "missing"), nullptr);
  EXPECT_EQ(music_system_load_table(nullptr, nullptr), AUDIOLIB_BAD_ARGUMENT);

  // A refused table took no instance: 19 more open beside the fixture's, then the pool is full.
  int again = -1;
  // The table is found among the open ones, so this load uses up no instance and the count below
  // still holds.
  EXPECT_EQ(music_system_load_table("FIXTURE.MTBL", &again), 0);
  EXPECT_EQ(again, table_) << "a table open under its name, in any case";
  // Starts at 1 because the fixture's own table already has one of the instances. The same score
  // under another file name is a separate table.
  for (int i = 1; i < MUSIC_INSTANCES; ++i) {
    const std::string file = "copy" + std::to_string(i) + ".mtbl";
    files_.folder.put("tables/" + file, SCORE);
    int table = -1;
    ASSERT_EQ(music_system_load_table(file.c_str(), &table), 0) << file;
    EXPECT_GT(table, 0);
    EXPECT_NE(table, table_);
  }
  files_.folder.put("tables/one_more.mtbl", SCORE);
  EXPECT_EQ(music_system_load_table("one_more.mtbl", nullptr), MUSIC_ALL_USED);
}

TEST_F(music_system_test, a_state_plays_its_first_clip_in_the_music_category) {
  struct start_case {
    int state;
    double heard_hz;
  };
  // The thresholds below lie far apart: the expected tone must be above 0.05 and each other one
  // below 0.01.
  const start_case cases[] = {{MUSIC_CODE_AMBIENCE, AMBIENCE_HZ},
                              {MUSIC_COMBAT_LIGHT, LIGHT_HZ},
                              {MUSIC_COMBAT_LIGHT_LULL, LIGHT_HZ},  // the light record's clip
                              {MUSIC_COMBAT_HEAVY_LULL, HEAVY_HZ},
                              {0, AMBIENCE_HZ}};  // the score's first state
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.state);
    play(c.state);
    EXPECT_EQ(music_system_current_table(), table_);
    // A start with state 0 reports the state it chose, not the 0.
    EXPECT_EQ(music_system_state_id(table_), c.state ? c.state : MUSIC_CODE_AMBIENCE);
    EXPECT_GT(level(c.heard_hz), 0.05);
    for (double hz : {AMBIENCE_HZ, LIGHT_HZ, HEAVY_HZ}) {
      if (hz != c.heard_hz) {
        EXPECT_LT(level(hz), 0.01) << hz;
      }
    }
    EXPECT_FALSE(music_system_busy(table_));
    EXPECT_EQ(music_system_start(table_, c.state, 1.0f), 0) << "the playing table goes on";
    // The stop makes the next round a real start. With the table still playing, a start would
    // succeed without changing the state.
    ASSERT_EQ(music_system_stop(table_, 100), 0);
    run_ms(300);
    EXPECT_EQ(music_system_current_table(), -1);
    EXPECT_EQ(music_system_state_id(table_), 0);
  }
  // Silence plays nothing; a state the score lacks plays its first state.
  play(MUSIC_CODE_SILENCE);
  EXPECT_EQ(music_system_state_id(table_), MUSIC_CODE_SILENCE);
  // The last block's level over the whole mix, so a sound of another frequency would show as well.
  EXPECT_LT(block_level(frame_now() - AUDIO_BLOCK_FRAMES), 1e-4);
  // The user category of the music silences it.
  ASSERT_EQ(music_system_transition(false, table_, MUSIC_CODE_AMBIENCE, -1.0f, 0), 0);
  // Longer than the two seconds a change takes, so the tone is at its full level.
  run_ms(2500);
  EXPECT_GT(level(AMBIENCE_HZ), 0.05);
  ASSERT_EQ(audiolib_category_set_volume(1, 0.0f), 0);
  run_ms(2000);
  EXPECT_LT(level(AMBIENCE_HZ), 0.001);
  // The volume of the category silences the sound alone; the table goes on in its state.
  EXPECT_EQ(music_system_state_id(table_), MUSIC_CODE_AMBIENCE);
}

TEST_F(music_system_test, a_transition_cross_fades_to_the_new_state_s_clip_over_two_seconds) {
  play(MUSIC_CODE_AMBIENCE);
  // The levels are compared with this reading, so the test does not depend on the absolute volume
  // of the tones.
  const double full_ambience = level(AMBIENCE_HZ);
  ASSERT_GT(full_ambience, 0.05);
  // The volume -1 asks for no new one: the ratio near 1 checked after the cross-fade shows the new
  // clip at the old clip's level.
  ASSERT_EQ(music_system_transition(false, table_, MUSIC_COMBAT_LIGHT, -1.0f, 0), 0);
  EXPECT_EQ(music_system_state_id(table_), MUSIC_COMBAT_LIGHT);
  const size_t start = frame_now();
  struct point {
    int ms;
    double old_share, new_share;
  };
  double light_before = 0.0;
  for (const point p : {point{500, 0.75, 0.25}, point{1000, 0.5, 0.5}, point{1500, 0.25, 0.75}}) {
    SCOPED_TRACE(p.ms);
    // Runs up to the point counted from the start of the change, not a fixed step: 48 frames make
    // 1 ms, and the blocks already rendered are taken off.
    run_ms(p.ms - static_cast<int>((frame_now() - start) / 48));
    EXPECT_TRUE(music_system_busy(table_));
    // The old clip falls evenly over 2000 ms, so at 500 it is at 0.75. The reading covers the 50
    // ms before, whose middle lies at 475 ms and gives about 0.76; the tolerance of 0.08 allows
    // for that.
    EXPECT_NEAR(level(AMBIENCE_HZ) / full_ambience, p.old_share, 0.08);
    // The full level of the new tone is not known yet, so inside the loop it is only required to
    // rise. Its last reading, at 1500 ms, is compared with the full level afterwards.
    const double light = level(LIGHT_HZ);
    EXPECT_GT(light, light_before) << "the new clip rises";
    light_before = light;
  }
  // 1500 + 600 = 2100 ms, just past the end of the change.
  run_ms(600);
  EXPECT_FALSE(music_system_busy(table_)) << "the cross-fade is over";
  EXPECT_LT(level(AMBIENCE_HZ), 0.001);
  const double full_light = level(LIGHT_HZ);
  EXPECT_NEAR(light_before / full_light, 0.75, 0.08);
  EXPECT_NEAR(full_light / full_ambience, 1.0, 0.1) << "both tones at the music volume";

  // A lull plays its level's clip on: the state changes, the clip does not.
  ASSERT_EQ(music_system_transition(false, table_, MUSIC_COMBAT_LIGHT_LULL, -1.0f, 0), 0);
  EXPECT_EQ(music_system_state_id(table_), MUSIC_COMBAT_LIGHT_LULL);
  // Both states share one record and so one clip; with nothing to fade, the table is not busy.
  EXPECT_FALSE(music_system_busy(table_));
  run_ms(100);
  EXPECT_NEAR(level(LIGHT_HZ) / full_light, 1.0, 0.05);
  // To silence the clip fades out with nothing after it.
  ASSERT_EQ(music_system_transition(true, table_, MUSIC_CODE_SILENCE, -1.0f, 0), 0);
  EXPECT_TRUE(music_system_busy(table_));
  run_ms(1000);
  // Half of the 2000 ms have passed. Nothing rises in place of the clip, but the fade takes the
  // same time as a change to another clip.
  EXPECT_NEAR(level(LIGHT_HZ) / full_light, 0.5, 0.08);
  run_ms(1100);
  EXPECT_FALSE(music_system_busy(table_));
  EXPECT_LT(block_level(frame_now() - AUDIO_BLOCK_FRAMES), 1e-4);
  EXPECT_EQ(music_system_state_id(table_), MUSIC_CODE_SILENCE);
  EXPECT_TRUE(music_system_can_leave());
  // Only the playing table moves.
  int other = -1;
  files_.folder.put("tables/other.mtbl", SCORE);
  ASSERT_EQ(music_system_load_table("other.mtbl", &other), 0);
  // This table is open but not playing, and a transition does not start it: its state id stays 0.
  EXPECT_EQ(music_system_transition(false, other, MUSIC_CODE_AMBIENCE, -1.0f, 0), MUSIC_BAD_TABLE);
  EXPECT_FALSE(music_system_busy(other));
  EXPECT_EQ(music_system_state_id(other), 0);
}

TEST_F(music_system_test, the_music_volume_sets_the_clips_level_and_a_new_one_fades_in) {
  play(MUSIC_COMBAT_HEAVY, 1.0f);
  const double full = level(HEAVY_HZ);
  // The stop comes before the second start, since a start of the playing table just lets it go on
  // and would not take the new volume as a fresh start.
  ASSERT_EQ(music_system_stop(table_, 100), 0);
  run_ms(300);
  play(MUSIC_COMBAT_HEAVY, 0.5f);
  EXPECT_NEAR(level(HEAVY_HZ) / full, 0.5, 0.05) << "a start's volume holds at once";
  // The state is the one already playing, so the clip stays and the volume alone changes.
  ASSERT_EQ(music_system_transition(false, table_, MUSIC_COMBAT_HEAVY, 1.0f, 0), 0);
  // Short enough to catch the level on its way: it has left 0.5 but is still clearly below 1.
  run_ms(100);
  const double early = level(HEAVY_HZ) / full;
  EXPECT_GT(early, 0.5);
  EXPECT_LT(early, 0.95) << "the level moves toward the new volume, not at once";
  run_ms(2000);
  EXPECT_NEAR(level(HEAVY_HZ) / full, 1.0, 0.05);
}

TEST_F(music_system_test, stop_fades_over_its_time_and_a_table_that_does_not_play_is_refused) {
  struct stop_case {
    int fade_ms;
    int heard_until_ms;  // still above half the level a little before, silent a little after
  };
  // A fade of 0 does not cut the sound off: it is heard for 500 ms, as if that time had been
  // given.
  for (const stop_case c : {stop_case{0, 500}, stop_case{1000, 1000}}) {
    SCOPED_TRACE(c.fade_ms);
    play(MUSIC_CODE_AMBIENCE);
    const double full = level(AMBIENCE_HZ);
    ASSERT_EQ(music_system_stop(table_, c.fade_ms), 0);
    EXPECT_EQ(music_system_current_table(), table_) << "the job stops it";
    // Half way through, the level is near one half. For the 500 ms fade the reading covers 200 to
    // 250 ms, which gives about 0.55 and is within the tolerance of 0.1.
    run_ms(c.heard_until_ms / 2);
    EXPECT_NEAR(level(AMBIENCE_HZ) / full, 0.5, 0.1);
    run_ms(c.heard_until_ms / 2 + 200);
    EXPECT_LT(level(AMBIENCE_HZ), 0.001);
    EXPECT_EQ(music_system_current_table(), -1);
  }
  // A stop with nothing playing is a bad argument, while a start with a handle that names no open
  // table is a bad table.
  EXPECT_EQ(music_system_stop(table_, 0), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(music_system_start(-1, MUSIC_CODE_AMBIENCE, 1.0f), MUSIC_BAD_TABLE);
  // Adding 1 << 16 leaves the low part of the handle alone and changes the part that tells one use
  // of an instance from the next, so an old handle can't reach a newer table.
  EXPECT_EQ(music_system_start(table_ + (1 << 16), MUSIC_CODE_AMBIENCE, 1.0f), MUSIC_BAD_TABLE) << "another generation";
}

TEST_F(music_system_test, the_voice_layer_s_groups_pause_resume_and_stop_the_music_by_its_flag) {
  play(MUSIC_CODE_AMBIENCE);
  const double full = level(AMBIENCE_HZ);
  // The first flag stands for the game's sounds, the second for the music; pause, resume and
  // stop_all take them in the same order.
  ASSERT_EQ(audiolib_pause(true, false), 0);
  run_ms(100);
  EXPECT_NEAR(level(AMBIENCE_HZ) / full, 1.0, 0.05) << "the game's sounds alone";
  ASSERT_EQ(audiolib_pause(false, true), 0);
  run_ms(100);
  EXPECT_LT(level(AMBIENCE_HZ), 0.001);
  EXPECT_EQ(music_system_current_table(), table_);
  // A change while paused waits with the music.
  ASSERT_EQ(music_system_transition(false, table_, MUSIC_COMBAT_HEAVY, -1.0f, 0), 0);
  run_ms(300);
  EXPECT_LT(level(HEAVY_HZ), 0.001);
  ASSERT_EQ(audiolib_resume(false, true), 0);
  // The whole change still lies ahead after the resume, so the wait has to cover the full two
  // seconds.
  run_ms(2500);
  EXPECT_NEAR(level(HEAVY_HZ) / full, 1.0, 0.1);
  ASSERT_EQ(audiolib_stop_all(true, false), 0);
  run_ms(100);
  EXPECT_NEAR(level(HEAVY_HZ) / full, 1.0, 0.1);
  ASSERT_EQ(audiolib_stop_all(false, true), 0);
  // Checked before more of the mix is rendered: unlike a stop with a fade, this one clears the
  // playing table inside the call.
  EXPECT_EQ(music_system_current_table(), -1) << "stopped at once";
  run_ms(600);
  EXPECT_LT(level(HEAVY_HZ), 0.001);
  // Music stopped on request does not ask for a new start; that is left to a clip that runs out.
  EXPECT_FALSE(music_system_forced());
}

TEST_F(music_system_test, a_clip_that_ends_on_its_own_asks_the_game_for_a_new_start) {
  add_foley("MUS_T_ONCE", CUE_SHORT, [](foley_desc_foley& f) {
    // music_foley switches looping on, so it has to run before the line that switches it off.
    music_foley(f);
    f.looping = false;
  });
  files_.folder.put("tables/once.mtbl",
                    "<root><Table><MUSIC><SCORE><NAME>once</NAME><CLIP><NAME>MUS_T_ONCE</NAME><STATE>AMBIENCE</STATE>"
                    "</CLIP><STATE><NAME>AMBIENCE</NAME><FIRST_CLIP>MUS_T_ONCE</FIRST_CLIP></STATE></SCORE></MUSIC>"
                    "</Table></root>");
  int once = -1;
  ASSERT_EQ(music_system_load_table("once.mtbl", &once), 0) << thread_scratch_text();
  ASSERT_EQ(music_system_start(once, MUSIC_CODE_AMBIENCE, 1.0f), 0);
  run_ms(100);
  EXPECT_FALSE(music_system_forced());
  // 500 ms in all, well past the end of the 200 ms sound; the check before it, at 100 ms, falls
  // while it still plays.
  run_ms(400);
  EXPECT_TRUE(music_system_forced());
  EXPECT_EQ(music_system_current_table(), once) << "the table stays the playing one";
  // The flag stays up until it is cleared, so whoever answers it has to do this.
  music_system_clear_forced();
  EXPECT_FALSE(music_system_forced());
  music_system_set_limited(true);
  EXPECT_TRUE(music_system_limited());
}

TEST_F(music_system_test, the_start_opens_the_scores_zvk_music_names) {
  // Three ways to name a score: by its file element, by a name alone whose file does not exist,
  // and by lower-case elements. The last two get ".mtbl" added to the name.
  files_.folder.put(
      "tables/zvk_music.xtbl",
      "<root><Table><Music><Name>early</Name><MTBL_Filename><Filename>early.mtbl</Filename></MTBL_Filename></Music>"
      "<Music><Name>MUS_NO_FILE</Name></Music><music><name>late</name></music></Table></root>");
  files_.folder.put("tables/early.mtbl", SCORE);
  files_.folder.put("tables/late.mtbl", SCORE);
  // The list is read when the library starts, so the files go in first and the library is stopped
  // and started round them.
  harness_stop();
  EXPECT_EQ(music_system_current_table(), -1);
  harness_start();
  // The files go: the tables opened at the start stay.
  files_.folder.put("tables/early.mtbl", "");
  files_.folder.put("tables/late.mtbl", "");
  int early = -1, late = -1;
  EXPECT_EQ(music_system_load_table("early.mtbl", &early), 0) << thread_scratch_text();
  EXPECT_EQ(music_system_load_table("late.mtbl", &late), 0) << thread_scratch_text();
  EXPECT_NE(early, late);
  // A listed name whose file is not there does not keep the start from opening the one after it.
  EXPECT_EQ(music_system_load_table("MUS_NO_FILE.mtbl", nullptr), MUSIC_TABLE_REFUSED);
  EXPECT_EQ(music_system_start(table_, MUSIC_CODE_AMBIENCE, 1.0f), MUSIC_BAD_TABLE) << "a table of the last run";

  struct names_case {
    const char* body;
    int count;
    const char* first;
  };
  // ".mtbl" adds 5 characters and the end of the text needs one more. SIZE - 5 letters fill the
  // whole array and leave no room for the end; SIZE - 6 letters just fit.
  const std::string too_long(MUSIC_SCORE_NAME_SIZE - 5, 'x');
  const std::string longest(MUSIC_SCORE_NAME_SIZE - 6, 'y');
  // An entry without a name is passed over without leaving a gap, so three entries give two names.
  const names_case cases[] = {
      {"<MUSIC><NAME>a</NAME></MUSIC><MUSIC></MUSIC><MUSIC><NAME>b</NAME></MUSIC>", 2, "a.mtbl"},
      {"<Other><Name>a</Name></Other>", 0, ""},
  };
  for (const names_case& c : cases) {
    xml_node* table = xtbl_open_text((std::string("<root><Table>") + c.body + "</Table></root>").c_str());
    ASSERT_NE(table, nullptr);
    // Cleared, so that the first name reads as empty when the table gives none.
    char names[MUSIC_TABLES_MAX][MUSIC_SCORE_NAME_SIZE] = {};
    EXPECT_EQ(music_table_names_read(table, "list", names, MUSIC_TABLES_MAX), c.count) << c.body;
    EXPECT_STREQ(names[0], c.first);
    xtbl_close(table);
  }
  std::string many =
      "<root><Table><Music><Name>" + too_long + "</Name></Music><Music><Name>" + longest + "</Name></Music>";
  for (int i = 0; i < MUSIC_TABLES_MAX + 3; ++i) many += "<Music><Name>m" + std::to_string(i) + "</Name></Music>";
  xml_node* table = xtbl_open_text((many + "</Table></root>").c_str());
  ASSERT_NE(table, nullptr);
  char names[MUSIC_TABLES_MAX][MUSIC_SCORE_NAME_SIZE] = {};
  // The overlong name takes no slot and the list is cut at its capacity, without an error for the
  // entries that are left over.
  EXPECT_EQ(music_table_names_read(table, "list", names, MUSIC_TABLES_MAX), MUSIC_TABLES_MAX);
  EXPECT_EQ(std::string(names[0]), longest + ".mtbl") << "a name too long for a score is passed over";
  // The longest name has slot 0, so m0 has slot 1 and slot n holds m(n - 1): the last of 20 slots,
  // 19, holds m18.
  EXPECT_STREQ(names[MUSIC_TABLES_MAX - 1], "m18.mtbl");
  xtbl_close(table);
}

// Without the fixture nothing starts the library. Calls that act return an error code, while calls
// that ask give the answer for no music: -1, 0 or false.
TEST(music_system, answers_that_it_does_not_run_while_the_library_is_stopped) {
  int table = 5;
  EXPECT_FALSE(music_system_running());
  EXPECT_EQ(music_system_load_table("mus_demo.mtbl", &table), AUDIOLIB_NOT_STARTED);
  // The failed load leaves the caller's variable as it was.
  EXPECT_EQ(table, 5);
  EXPECT_EQ(music_system_start(0, MUSIC_CODE_AMBIENCE, 1.0f), AUDIOLIB_NOT_STARTED);
  EXPECT_EQ(music_system_transition(false, 0, MUSIC_CODE_AMBIENCE, 1.0f, 0), AUDIOLIB_NOT_STARTED);
  EXPECT_EQ(music_system_stop(0, 0), AUDIOLIB_NOT_STARTED);
  EXPECT_EQ(music_system_current_table(), -1);
  EXPECT_EQ(music_system_state_id(0), 0);
  EXPECT_FALSE(music_system_busy(0));
  EXPECT_FALSE(music_system_forced());
}

}  // namespace
