// Placeholders of the tables' new operations until their units land.
#include "audio/audiolib/audiolib_pending.h"
#include <cstddef>
#include <cstdint>

#include "audio/audiolib/audiolib_foley_table.h"

class mempool_base;
int foley_settings_read(const char*, int) { return 0; }
void audiolib_duck_configure(float, int32_t) {}
int audiolib_foley_load(int) { return 0; }
void audiolib_foley_unload() {}
bool audiolib_foley_cat_process(void*, int64_t, int64_t) { return false; }
