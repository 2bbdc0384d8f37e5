#pragma once
// Visibility-mask files (".smsk_pc"): the header and one mask per fine cell, as the zone streamer
// reads them. Used by `zvktool zone masks` and by the tests' fixtures.

#include <cstdint>
#include <vector>

std::vector<uint8_t> zone_masks_write(const uint32_t* masks, uint32_t count);
