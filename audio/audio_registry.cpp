/*
 * Registers the audio settings, two hook tables, a check for each audio table file and the reader
 * of the foley names. The checks are registered by file name, with one pattern for the music
 * scores.
 */
#include "audio/audio_registry.h"

#include <iterator>

#include "app/table_check.h"
#include "app/table_references.h"
#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/bank_tables.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/audiolib/foley_data.h"
#include "audio/audiolib/foley_settings.h"
#include "audio/audiolib/music_tables.h"
#include "audio/game_audio.h"
#include "audio/music_tables.h"
#include "audio/ui_services.h"
#include "base/hook_table.h"

// The flag is set before anything is registered, so a repeated call adds nothing and answers true,
// whatever the first call answered. The registrations are joined by &&: the first one refused ends
// the chain, and those after it are not tried. The hook tables are registered before the chain,
// which goes on only if they were accepted.
bool audio_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  game_audio_tweaks_register();
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(audio_multi_services),
      HOOK_TABLE(audio_ui_services),
  };
  // clang-format on
  const bool hooks = hook_tables_register(tables, static_cast<int>(std::size(tables)));
  // The audio library's tables, checked by their readers; the foley data, whose names the other
  // tables' foley fields must give.
  return hooks && table_check_register("soundbanks.xtbl", audiolib_bank_table_check) &&
         table_check_register("wavebanks.xtbl", audiolib_bank_table_check) &&
         table_check_register("foley_settings.xtbl", foley_settings_check) &&
         table_check_register("foley_alr.xtbl", audiolib_alr_table_check) &&
         table_check_register("foley_engine.xtbl", engine_sound_table_check) &&
         table_check_register("game_audio.xtbl", game_audio_table_check) &&
         table_check_register("zvk_music.xtbl", music_table_check) &&
         table_check_register("zvk_music_variables.xtbl", music_variables_check) &&
         table_check_register("*.mtbl", music_score_check) &&
         table_references_target_register(TABLE_FOLEY_DATA, audiolib_foley_names_read);
}
