/*
 * Checks the vertex format table by turning each format into one line of text and comparing it
 * with a handwritten line at the same index. The text carries semantic, stream, byte offset and
 * type together, so a change to one of them shows up as a readable difference in the failure
 * message. The expected lines are string literals, with the element runs that several formats have
 * in common spliced in by macros. A last check asks for the index just past the table and expects
 * no elements.
 */
#include "render/device/vertex_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Indexed directly by an element's type value, so the order here must follow the numeric order of
// the type enum. A type added there needs its name at the same position, or the texts name the
// wrong type.
const char* const TYPE_NAMES[] = {"float1",   "float2",  "float3",   "float4",   "unorm8x4",
                                  "color8x4", "uint8x4", "sint16x2", "sint16x4", "packed32"};

// "POSITION0 s0+0 float3, ..." for every element of a format.
std::string format_text(uint32_t index) {
  rl_vertex_format_desc format = rl_vertex_format_elements(index);
  std::string text;
  // Elements are written in the order the format stores them, so reordering them changes the text
  // even when streams and offsets stay the same. A count of zero leaves the text empty.
  for (uint32_t i = 0; i < format.count; ++i) {
    const gfx_vertex_element& e = format.elements[i];
    if (i > 0) text += ", ";
    // The offset is printed as stored, not worked out from the sizes before it, so gaps count too:
    // format 20 has a four-byte normal at 12 and its next element at 20, not 16. An element with
    // semantic index 1, stream 4 and offset 48 gives "COLOR1 s4+48 color8x4".
    text += rl_semantic_name(e.semantic) + std::to_string(e.semantic_index) + " s" + std::to_string(e.stream) + "+" +
            std::to_string(e.offset) + " " + TYPE_NAMES[e.type];
  }
  return text;
}

// Offsets start again at 0 in each stream: three float4 of 16 bytes fill 0 to 47 of stream 4, and
// the four-byte colour follows at 48. The macro has no comma at either end, so the rows that
// splice it in supply the ", " themselves.
#define INSTANCE "POSITION2 s4+0 float4, POSITION3 s4+16 float4, POSITION4 s4+32 float4, COLOR1 s4+48 color8x4"
// Four 16-bit values take 8 bytes, which puts the normal at 8 in stream 1. The first four formats
// share this run, so an edit here changes what all four expect.
#define SECOND "POSITION1 s1+0 sint16x4, NORMAL1 s1+8 unorm8x4"

// Every element of every format: semantic and index, stream, byte offset, type.
const char* const FORMATS[RL_VERTEX_FORMAT_COUNT] = {
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TEXCOORD0 s0+16 sint16x2, TEXCOORD1 s0+20 sint16x2, "
    "TEXCOORD2 s0+24 sint16x2, TEXCOORD3 s0+28 sint16x2, " SECOND ", COLOR0 s2+0 unorm8x4, " INSTANCE,
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, BLENDWEIGHT0 s0+16 uint8x4, BLENDINDICES0 s0+20 uint8x4, "
    "TEXCOORD0 s0+24 sint16x2, TEXCOORD1 s0+28 sint16x2, TEXCOORD2 s0+32 sint16x2, TEXCOORD3 s0+36 sint16x2, " SECOND
    ", " INSTANCE,
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TANGENT0 s0+16 unorm8x4, TEXCOORD0 s0+20 sint16x2, "
    "TEXCOORD1 s0+24 sint16x2, TEXCOORD2 s0+28 sint16x2, TEXCOORD3 s0+32 sint16x2, " SECOND
    ", COLOR0 s2+0 unorm8x4, " INSTANCE,
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TANGENT0 s0+16 unorm8x4, BLENDWEIGHT0 s0+20 uint8x4, "
    "BLENDINDICES0 s0+24 uint8x4, TEXCOORD0 s0+28 sint16x2, TEXCOORD1 s0+32 sint16x2, TEXCOORD2 s0+36 sint16x2, "
    "TEXCOORD3 s0+40 sint16x2, " SECOND ", " INSTANCE,
    "POSITION0 s0+0 float3, TEXCOORD0 s0+12 sint16x2, TEXCOORD1 s0+16 sint16x2, TEXCOORD2 s0+20 sint16x2, "
    "TEXCOORD3 s0+24 sint16x2",
    "POSITION0 s0+0 float3, COLOR0 s0+12 color8x4, COLOR1 s0+16 float1, PSIZE0 s0+20 float1",
    "POSITION0 s0+0 float3, COLOR0 s0+12 color8x4, COLOR1 s0+16 float1, TEXCOORD0 s0+20 float2, "
    "TEXCOORD1 s0+28 float1, TEXCOORD2 s0+32 float1, TEXCOORD3 s0+36 float1, COLOR2 s0+40 float1, "
    "TEXCOORD4 s0+44 float1",
    "POSITION0 s0+0 float3, POSITION1 s0+12 float3, COLOR0 s0+24 color8x4, COLOR1 s0+28 float1, "
    "TEXCOORD0 s0+32 float2, TEXCOORD1 s0+40 float1, COLOR2 s0+44 float1, TEXCOORD2 s0+48 float1",
    "POSITION0 s0+0 float3, POSITION1 s0+12 float3, COLOR0 s0+24 color8x4, COLOR1 s0+28 float1, "
    "TEXCOORD0 s0+32 float2, TEXCOORD1 s0+40 float2, COLOR2 s0+48 float1, TEXCOORD2 s0+52 float1",
    "POSITION0 s0+0 float3, COLOR0 s0+12 color8x4, COLOR1 s0+16 float1, TEXCOORD0 s0+20 float2, "
    "TEXCOORD1 s0+28 float2, TEXCOORD2 s0+36 float3, TEXCOORD3 s0+48 float3, COLOR2 s0+60 float1, "
    "TEXCOORD4 s0+64 float1",
    "POSITION0 s0+0 float3, COLOR0 s0+12 color8x4, COLOR1 s0+16 float1, TEXCOORD0 s0+20 float2, "
    "TEXCOORD1 s0+28 float1, TEXCOORD2 s0+32 float1, TEXCOORD3 s0+36 float3, COLOR2 s0+48 float1, "
    "TEXCOORD4 s0+52 float1",
    "POSITION0 s0+0 float3, TEXCOORD0 s0+12 float2, COLOR0 s0+20 color8x4",
    "POSITION0 s0+0 float4, TEXCOORD0 s0+16 float2, COLOR0 s0+24 color8x4",
    "POSITION0 s0+0 float4, TEXCOORD0 s0+16 float4, TEXCOORD1 s0+32 float4, TEXCOORD2 s0+48 float4",
    "POSITION0 s0+0 sint16x2, NORMAL0 s0+4 unorm8x4",
    "POSITION0 s0+0 sint16x4",
    "POSITION0 s0+0 float3, TEXCOORD0 s0+12 float3, TEXCOORD1 s0+24 float1, TEXCOORD3 s0+28 float1, "
    "COLOR0 s0+32 float4, TEXCOORD4 s0+48 float1, TEXCOORD2 s1+0 sint16x2",
    "POSITION0 s0+0 float4, TEXCOORD0 s0+16 float2",
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TEXCOORD0 s0+16 sint16x2, TEXCOORD1 s0+20 sint16x2",
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TANGENT0 s0+16 unorm8x4, TEXCOORD0 s0+20 sint16x2",
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TEXCOORD0 s0+20 sint16x2, COLOR0 s4+0 color8x4",
    "POSITION0 s0+0 sint16x4",
    "POSITION0 s0+0 float4, COLOR0 s0+16 float4, TEXCOORD0 s0+32 float4, TEXCOORD1 s0+48 float4, "
    "TEXCOORD2 s0+64 float4, TEXCOORD3 s0+80 float4, TEXCOORD4 s0+96 float4, COLOR1 s0+112 float4, "
    "COLOR2 s0+128 float4, POSITION3 s0+144 float4, POSITION4 s0+160 float4",
    "POSITION0 s0+0 float4, POSITION1 s0+16 float4, TEXCOORD0 s0+32 float2, TEXCOORD1 s0+40 float2, "
    "TEXCOORD2 s0+48 float4, TEXCOORD3 s0+64 float4",
    "",
    "POSITION0 s0+0 float3, NORMAL0 s0+12 unorm8x4, TANGENT0 s0+16 unorm8x4, TEXCOORD0 s0+20 sint16x2, " INSTANCE,
    "POSITION0 s0+0 packed32, NORMAL0 s0+4 unorm8x4, TEXCOORD0 s0+8 sint16x2",
    "POSITION0 s0+0 sint16x4",
    "POSITION0 s0+0 sint16x4, TEXCOORD0 s0+8 sint16x2",
    "POSITION0 s0+0 float4, TEXCOORD0 s0+16 float4, TEXCOORD1 s0+32 float1",
};

TEST(vertex_formats, every_element_has_its_stream_offset_and_type) {
  // The index pairs a format with its row, so rows must stay in format order and every index needs
  // one. EXPECT_EQ does not stop the test, so one run reports all the formats that differ.
  for (uint32_t i = 0; i < RL_VERTEX_FORMAT_COUNT; ++i) EXPECT_EQ(format_text(i), FORMATS[i]) << "format " << i;
  // The count itself is the first index out of range; the lookup must answer it with an empty
  // format.
  EXPECT_EQ(rl_vertex_format_elements(RL_VERTEX_FORMAT_COUNT).count, 0u);
}

}  // namespace
