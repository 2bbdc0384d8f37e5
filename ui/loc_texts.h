#pragma once
// The localised texts the HUD and the mission scripts' actions show, found by the name_crc (seed 0)
// of their string id.

#include <cstdint>

// MINIMAL: the user-interface subsystem: the localised string tables; a fixed English table of the
// ids the HUD and the actions use stands in for them.
// The text of an id's hash; null for an id without text.
const char16_t* loc_text_by_hash(uint32_t hash);
// The text of an id (any case); null for a null id or one without text.
const char16_t* loc_text_by_name(const char* id);
