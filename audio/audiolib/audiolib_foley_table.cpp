#include "audio/audiolib/audiolib_foley_table.h"

void audiolib_tables_reset() {
  audiolib_foley_table_reset();
  audiolib_categories_reset();
  audiolib_banks_reset();
  audiolib_foley_settings_reset();
}
