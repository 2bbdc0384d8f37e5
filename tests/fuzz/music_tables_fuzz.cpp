// The music tables: a ".mtbl" score read by the music system's reader (into a pool, every other foley
// known) and by its check, and "zvk_music.xtbl" by the reader of the scores the library opens.
#include <string>

#include "audio/audiolib/music_tables.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

int every_other_foley(const char* name) { return crc_string(name, 0) & 1 ? 7 : -1; }

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    music_score_check(table, "fuzz");
    static fixed_mempool<1 << 16> pool("music tables fuzz");
    pool.reset();
    music_score* score = nullptr;
    if (music_score_read(table, "fuzz", &pool, every_other_foley, nullptr, &score) == 0) {
      for (int code = 0; code < 0x100; code += 0x11) music_score_state(*score, code);
    }
    char names[MUSIC_TABLES_MAX][MUSIC_SCORE_NAME_SIZE];
    music_table_names_read(table, "fuzz", names, MUSIC_TABLES_MAX);
    xtbl_close(table);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/audio/mus_demo.mtbl"));
  out.push_back(fuzz_source_file("content/audio/zvk_music.xtbl"));
  // Every element of a score: rules of each kind, prefixed and dangling references, lulls, both kinds
  // of transition and exit tracks.
  out.push_back(fuzz_bytes(
      "<root><Table><MUSIC><SCORE><NAME>s</NAME><FIRST_STATE>COMBAT_LIGHT</FIRST_STATE>"
      "<CLIP><NAME>A_COMBAT_HEAVY_LULL</NAME><CUE_NAME>cue</CUE_NAME><STATE>AMBIENCE</STATE><TEMPO>90</TEMPO>"
      "<INTEGRAL_BEATS>3</INTEGRAL_BEATS><LOOP>2:5</LOOP><WEIGHTED>30:p:B</WEIGHTED><WEIGHTED>7</WEIGHTED>"
      "<LULL_NAME>B</LULL_NAME><LULL_NAME>none</LULL_NAME><ALWAYS>B</ALWAYS></CLIP>"
      "<CLIP><NAME>B</NAME><STATE>COMBAT_LIGHT_LULL</STATE></CLIP>"
      "<STATE><NAME>COMBAT_LIGHT</NAME><FIRST_CLIP>none</FIRST_CLIP><FIRST_CLIP>x:B</FIRST_CLIP>"
      "<TRANSITION><FROM>AMBIENCE</FROM><CLIP>B</CLIP><CLIP>none</CLIP></TRANSITION>"
      "<TRANSITION_CLIP><FROM_CLIP>A_COMBAT_HEAVY_LULL</FROM_CLIP><CLIP>B</CLIP></TRANSITION_CLIP>"
      "<EXIT_TRACKS><WEIGHTED>4:B</WEIGHTED><WEIGHTED>1</WEIGHTED></EXIT_TRACKS></STATE>"
      "<STATE><NAME>SILENCE</NAME></STATE></SCORE></MUSIC></Table></root>"));
  // Values that do not read and elements that are missing.
  out.push_back(
      fuzz_bytes("<root><Table><MUSIC><SCORE><NAME>s</NAME><CLIP><NAME>A</NAME><STATE>SILENCE</STATE><TEMPO>0</TEMPO>"
                 "<LOOP>1:x</LOOP><WEIGHTED>-3:A</WEIGHTED></CLIP><CLIP><NAME>B</NAME></CLIP><STATE><TRANSITION><CLIP>A"
                 "</CLIP></TRANSITION></STATE></SCORE></MUSIC></Table></root>"));
  // A music list with a name missing and one too long for a score.
  out.push_back(
      fuzz_bytes("<root><Table><Music><Name>a</Name></Music><MUSIC></MUSIC><music><name>"
                 "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</name></music></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(music_tables, seeds, run, nullptr);
