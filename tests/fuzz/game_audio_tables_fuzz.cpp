// The game audio's tables: "game_audio.xtbl" read by the game audio table's reader (its check and a
// read into a pool, every other foley known), "foley_engine.xtbl" by the engine sounds' reader and
// check (the library not started: every loop foley is unknown), "foley_alr.xtbl" by the
// attack-loop-release sounds' check, and the music's "zvk_music.xtbl" and "zvk_music_variables.xtbl"
// by their readers (the records into a table of two, so that a longer one meets the full table) and
// checks.
#include <string>

#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/game_audio_tables.h"
#include "audio/music_tables.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

int every_other_foley(const char* name) { return crc_string(name, 0) & 1 ? 7 : -1; }
int first_category(const char* name) { return name[0] == 'S' ? 1 : -1; }

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    game_audio_table_check(table, "fuzz");
    static fixed_mempool<4096> pool("game audio fuzz");
    pool.reset();
    game_audio_names names;
    names.foley = every_other_foley;
    names.category = first_category;
    game_audio_table read;
    game_audio_table_read(table, "fuzz", names, &pool, &read);
    engine_sound_table_check(table, "fuzz");
    audiolib_engine_sound_table_read_parsed(table, "fuzz");
    audiolib_alr_table_check(table, "fuzz");
    music_record records[2];
    int count = 0;
    music_records_read(table, records, 2, &count);
    music_variables variables;
    music_variables_read(table, &variables);
    music_table_check(table, "fuzz");
    music_variables_check(table, "fuzz");
    xtbl_close(table);
  }
  audiolib_engine_sounds_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/audio/game_audio.xtbl"));
  out.push_back(fuzz_source_file("content/audio/foley_engine.xtbl"));
  out.push_back(fuzz_source_file("content/audio/foley_alr.xtbl"));
  out.push_back(fuzz_source_file("content/audio/zvk_music.xtbl"));
  out.push_back(fuzz_source_file("content/audio/zvk_music_variables.xtbl"));
  // Every group of the game audio table, values out of their ranges and one that does not parse,
  // crossovers of known and unknown foleys, more categories than are kept.
  out.push_back(fuzz_bytes(
      "<root><Table><NewEntity><Clear_or_Radio_distance>25</Clear_or_Radio_distance><Low_Health_Settings>"
      "<Adjustment_Below_Health>95</Adjustment_Below_Health><Adjustment_Above_Health>x</Adjustment_Above_Health>"
      "<Max_Low_Pass>2</Max_Low_Pass><Min_Vol_Level>5</Min_Vol_Level><Fade_Rate>0</Fade_Rate><Categories>"
      "<Category>SFX</Category><Category>S1</Category><Category>S2</Category><Category>S3</Category><Category>S4"
      "</Category><Category>S5</Category><Category>S6</Category><Category>S7</Category><Category>S8</Category>"
      "<Category>S9</Category><Category>S10</Category></Categories></Low_Health_Settings><Crossover>"
      "<two_d_three_d><Entry><Two>a</Two><Three>b</Three></Entry><Entry><Two>c</Two></Entry></two_d_three_d>"
      "</Crossover><UI_Sounds><UI_Navigation><Move_Down>a</Move_Down><Invalid>b</Invalid></UI_Navigation><Misc>"
      "<Heartbeat>a</Heartbeat><Rocket_lockon>z</Rocket_lockon></Misc><Multiplayer_sounds><Xp_gain>q</Xp_gain>"
      "</Multiplayer_sounds></UI_Sounds></NewEntity></Table></root>"));
  // Engine sounds: a full row, one without its loop foley, an intensity that does not parse.
  out.push_back(
      fuzz_bytes("<root><Table><Engine_Sound><Name>wind</Name><Loop_Foley>amb_wind</Loop_Foley><Full_Intensity>85"
                 "</Full_Intensity></Engine_Sound><Engine_Sound><Name>car</Name><Full_Intensity>x</Full_Intensity>"
                 "</Engine_Sound><Engine_Sound><Loop_Foley>a</Loop_Foley></Engine_Sound></Table></root>"));
  // Music records without a name, a file element without its file, a volume that does not parse; a
  // factor that does not parse and a group short of a field.
  out.push_back(
      fuzz_bytes("<root><Table><Music><Name>a</Name><MTBL_Filename/></Music><Music><Name>b</Name>"
                 "<Combat_Heavy><Volume>x</Volume></Combat_Heavy></Music><Music/></Table></root>"));
  out.push_back(
      fuzz_bytes("<root><Table><ZVK_Music_Variables><Intensity_Calculations><Intensity_Factor_Total>y"
                 "</Intensity_Factor_Total><Combat><Player_Health><Player_Health_LT_50_percent>1"
                 "</Player_Health_LT_50_percent></Player_Health></Combat></Intensity_Calculations>"
                 "<Intensity_Thresholds><COMBAT_LIGHT>9</COMBAT_LIGHT></Intensity_Thresholds>"
                 "</ZVK_Music_Variables></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(game_audio_tables, seeds, run, nullptr);
