#include "audio/audiolib/audiolib_foley_table.h"

void audiolib_tables_reset() {
  audiolib_foley_unload();
  audiolib_banks_reset();
  audiolib_foley_settings_reset();
}
