#pragma once
// Packing of unit vectors into the bytes of vertex elements.

#include <cstdint>

// Four values in -1..1 as bytes: byte k = the integer part of ((value x 0.5 + 0.5) x 255), x in
// the lowest byte and w in the highest (0 packs to 127). Glass shard normals and tangents and the
// morphs' normal deltas are packed so.
uint32_t pack_vector4_ubyte(float x, float y, float z, float w);
// The same written to `out`.
void pack_signed_unit_bytes(uint32_t* out, float a, float b, float c, float d);
// One such byte; out-of-range and non-finite values are held to 0..255 instead of wrapping.
uint8_t pack_signed_unit_byte(float value);
