// The audio library's tables: "soundbanks.xtbl" and "wavebanks.xtbl" read by the bank tables' reader
// and "foley_settings.xtbl" read by the foley settings' reader in both its passes (the second one
// without foley data: every far variant names an unknown foley).
#include <string>

#include "audio/audiolib/bank_tables.h"
#include "audio/audiolib/foley_settings.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    audiolib_bank_table_check(table, "fuzz");
    foley_settings_check(table, "fuzz");
    foley_settings_read_table(table, "fuzz", 1);
    foley_settings_read_table(table, "fuzz", 2);
    xtbl_close(table);
  }
  audiolib_foley_settings_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/audio/soundbanks.xtbl"));
  out.push_back(fuzz_source_file("content/audio/wavebanks.xtbl"));
  out.push_back(fuzz_source_file("content/audio/foley_settings.xtbl"));
  // Entries without their required fields, a setting that does not parse, lists past their sizes.
  out.push_back(
      fuzz_bytes("<root><Table><WvBnk><File>a</File><WBTyp>streaming</WBTyp></WvBnk><SndBnk>"
                 "<Directory>x</Directory></SndBnk></Table></root>"));
  out.push_back(
      fuzz_bytes("<root><Table><global_settings><general_settings><Duck_volume>x</Duck_volume>"
                 "</general_settings><DoNotDuck><DoNotDuckTheseFoleys><Foley>a</Foley><Foley></Foley>"
                 "</DoNotDuckTheseFoleys></DoNotDuck><FarVariants><Foleys><NearFarVariants><NearFoley>"
                 "a</NearFoley></NearFarVariants></Foleys></FarVariants></global_settings></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(audio_tables, seeds, run, nullptr);
