// The music control's tables: "zvk_music.xtbl" read by the music records' reader (into a table of
// two records, so that a longer one meets the full table) and "zvk_music_variables.xtbl" by the
// variables' reader, both also through their checks.
#include <string>

#include "audio/music_tables.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    music_record records[2];
    int count = 0;
    music_records_read(table, records, 2, &count);
    music_variables variables;
    music_variables_read(table, &variables);
    music_table_check(table, "fuzz");
    music_variables_check(table, "fuzz");
    xtbl_close(table);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/audio/zvk_music.xtbl"));
  out.push_back(fuzz_source_file("content/audio/zvk_music_variables.xtbl"));
  // A record without a name, a file element without its file, a volume and a factor that do not
  // parse, a group short of a field.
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

ZVK_FUZZ_TARGET(music_tables, seeds, run, nullptr);
