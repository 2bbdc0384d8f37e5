#pragma once
// The tables the play operation and the voice layer read: the foley table, the sound categories,
// the bank registry and the foley settings.

#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/foley_data.h"
#include "audio/audiolib/foley_settings.h"
#include "audio/audiolib/sound_categories.h"

// Empties the tables and restores the default settings.
void audiolib_tables_reset();
