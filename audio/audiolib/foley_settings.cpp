#include "audio/audiolib/foley_settings.h"

namespace {
audiolib_foley_settings g_settings;
}  // namespace

audiolib_foley_settings& audiolib_foley_settings_get() { return g_settings; }

void audiolib_foley_settings_reset() { g_settings = audiolib_foley_settings(); }
