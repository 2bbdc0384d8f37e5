#pragma once
// libFuzzer entry for the zone stream reader: any bytes as a zone or layer file; a checked image
// is walked record by record and through its handle index.

#include <cstddef>
#include <cstdint>

int zone_stream_fuzz_one(const uint8_t* data, size_t size);
