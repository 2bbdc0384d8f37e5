/*
 * Compile-time tables describe the layout of the vertex formats, and small bounds-checked
 * functions read them. Each list gives its elements as semantic, semantic index, stream, byte
 * offset and type, with offsets counted from the start of the element's own stream. A second table
 * turns a format index into a list and its length, and rl_vertex_format_elements is the one way
 * into it; the stream 0 size is worked out through that function and the type sizes. The tables
 * are constant, so pointers handed out stay valid for the whole run.
 */
#include "render/device/vertex_formats.h"

#include <algorithm>
#include <iterator>

namespace {

// The offset is held in eight bits, so an element can start no further than byte 255 of its
// stream; the largest here is 160, in FMT22.
constexpr gfx_vertex_element e(gfx_semantic semantic, uint8_t index, uint8_t stream, uint8_t offset,
                               gfx_vertex_type type) {
  return {semantic, index, stream, offset, type};
}

// Shorthands for the table below.
constexpr gfx_semantic POS = GFX_POSITION, NRM = GFX_NORMAL, TAN = GFX_TANGENT, BW = GFX_BLENDWEIGHT,
                       BI = GFX_BLENDINDICES, TEX = GFX_TEXCOORD, COL = GFX_COLOR, PSZ = GFX_PSIZE;
constexpr gfx_vertex_type F1 = GFX_FLOAT1, F2 = GFX_FLOAT2, F3 = GFX_FLOAT3, F4 = GFX_FLOAT4, UN4 = GFX_UNORM8X4,
                          C4 = GFX_COLOR8X4, U4 = GFX_UINT8X4, S2 = GFX_SINT16X2, S4 = GFX_SINT16X4, P32 = GFX_PACKED32;

// The per-instance rows of stream 4: three transform rows and a colour.
#define INSTANCE_ROWS e(POS, 2, 4, 0, F4), e(POS, 3, 4, 16, F4), e(POS, 4, 4, 32, F4), e(COL, 1, 4, 48, C4)
// Stream 1 of the mesh formats: a short position and a normal.
#define SECOND_STREAM e(POS, 1, 1, 0, S4), e(NRM, 1, 1, 8, UN4)

// Stream 0 ends at 28 + 4 = 32 bytes. The two macros count as the elements they expand to, two and
// four, which makes 13 entries. The instance rows take 3 * 16 bytes and put their colour at 48, so
// stream 4 runs to byte 52.
constexpr gfx_vertex_element FMT0[] = {e(POS, 0, 0, 0, F3),  e(NRM, 0, 0, 12, UN4), e(TEX, 0, 0, 16, S2),
                                       e(TEX, 1, 0, 20, S2), e(TEX, 2, 0, 24, S2),  e(TEX, 3, 0, 28, S2),
                                       SECOND_STREAM,        e(COL, 0, 2, 0, UN4),  INSTANCE_ROWS};
// Blend weights and indices take bytes 16 to 23, which moves the texture coordinates up by 8
// against FMT0 and ends stream 0 at 40. No colour is read from stream 2.
constexpr gfx_vertex_element FMT1[] = {
    e(POS, 0, 0, 0, F3),  e(NRM, 0, 0, 12, UN4), e(BW, 0, 0, 16, U4),  e(BI, 0, 0, 20, U4), e(TEX, 0, 0, 24, S2),
    e(TEX, 1, 0, 28, S2), e(TEX, 2, 0, 32, S2),  e(TEX, 3, 0, 36, S2), SECOND_STREAM,       INSTANCE_ROWS};
constexpr gfx_vertex_element FMT2[] = {
    e(POS, 0, 0, 0, F3),  e(NRM, 0, 0, 12, UN4), e(TAN, 0, 0, 16, UN4), e(TEX, 0, 0, 20, S2), e(TEX, 1, 0, 24, S2),
    e(TEX, 2, 0, 28, S2), e(TEX, 3, 0, 32, S2),  SECOND_STREAM,         e(COL, 0, 2, 0, UN4), INSTANCE_ROWS};
constexpr gfx_vertex_element FMT3[] = {e(POS, 0, 0, 0, F3),  e(NRM, 0, 0, 12, UN4), e(TAN, 0, 0, 16, UN4),
                                       e(BW, 0, 0, 20, U4),  e(BI, 0, 0, 24, U4),   e(TEX, 0, 0, 28, S2),
                                       e(TEX, 1, 0, 32, S2), e(TEX, 2, 0, 36, S2),  e(TEX, 3, 0, 40, S2),
                                       SECOND_STREAM,        INSTANCE_ROWS};
constexpr gfx_vertex_element FMT4[] = {e(POS, 0, 0, 0, F3), e(TEX, 0, 0, 12, S2), e(TEX, 1, 0, 16, S2),
                                       e(TEX, 2, 0, 20, S2), e(TEX, 3, 0, 24, S2)};
constexpr gfx_vertex_element FMT5[] = {e(POS, 0, 0, 0, F3), e(COL, 0, 0, 12, C4), e(COL, 1, 0, 16, F1),
                                       e(PSZ, 0, 0, 20, F1)};
constexpr gfx_vertex_element FMT6[] = {e(POS, 0, 0, 0, F3),  e(COL, 0, 0, 12, C4), e(COL, 1, 0, 16, F1),
                                       e(TEX, 0, 0, 20, F2), e(TEX, 1, 0, 28, F1), e(TEX, 2, 0, 32, F1),
                                       e(TEX, 3, 0, 36, F1), e(COL, 2, 0, 40, F1), e(TEX, 4, 0, 44, F1)};
constexpr gfx_vertex_element FMT7[] = {e(POS, 0, 0, 0, F3),  e(POS, 1, 0, 12, F3), e(COL, 0, 0, 24, C4),
                                       e(COL, 1, 0, 28, F1), e(TEX, 0, 0, 32, F2), e(TEX, 1, 0, 40, F1),
                                       e(COL, 2, 0, 44, F1), e(TEX, 2, 0, 48, F1)};
// Differs from FMT7 in texture coordinate 1, which has two floats, so what follows sits 4 bytes
// later and the vertex ends at 56, not 52.
constexpr gfx_vertex_element FMT8[] = {e(POS, 0, 0, 0, F3),  e(POS, 1, 0, 12, F3), e(COL, 0, 0, 24, C4),
                                       e(COL, 1, 0, 28, F1), e(TEX, 0, 0, 32, F2), e(TEX, 1, 0, 40, F2),
                                       e(COL, 2, 0, 48, F1), e(TEX, 2, 0, 52, F1)};
constexpr gfx_vertex_element FMT9[] = {e(POS, 0, 0, 0, F3),  e(COL, 0, 0, 12, C4), e(COL, 1, 0, 16, F1),
                                       e(TEX, 0, 0, 20, F2), e(TEX, 1, 0, 28, F2), e(TEX, 2, 0, 36, F3),
                                       e(TEX, 3, 0, 48, F3), e(COL, 2, 0, 60, F1), e(TEX, 4, 0, 64, F1)};
constexpr gfx_vertex_element FMT10[] = {e(POS, 0, 0, 0, F3),  e(COL, 0, 0, 12, C4), e(COL, 1, 0, 16, F1),
                                        e(TEX, 0, 0, 20, F2), e(TEX, 1, 0, 28, F1), e(TEX, 2, 0, 32, F1),
                                        e(TEX, 3, 0, 36, F3), e(COL, 2, 0, 48, F1), e(TEX, 4, 0, 52, F1)};
constexpr gfx_vertex_element FMT11[] = {e(POS, 0, 0, 0, F3), e(TEX, 0, 0, 12, F2), e(COL, 0, 0, 20, C4)};
constexpr gfx_vertex_element FMT12[] = {e(POS, 0, 0, 0, F4), e(TEX, 0, 0, 16, F2), e(COL, 0, 0, 24, C4)};
// Parametric particle quads: the 16 words of a birth record, the corner code in words 13 and 14.
constexpr gfx_vertex_element FMT13[] = {e(POS, 0, 0, 0, F4), e(TEX, 0, 0, 16, F4), e(TEX, 1, 0, 32, F4),
                                        e(TEX, 2, 0, 48, F4)};
constexpr gfx_vertex_element FMT14[] = {e(POS, 0, 0, 0, S2), e(NRM, 0, 0, 4, UN4)};
constexpr gfx_vertex_element FMT15[] = {e(POS, 0, 0, 0, S4)};
// Texture coordinate 2 comes from stream 1, so it adds nothing to the size of stream 0, which is
// 48 + 4 = 52 bytes.
constexpr gfx_vertex_element FMT16[] = {e(POS, 0, 0, 0, F3),  e(TEX, 0, 0, 12, F3), e(TEX, 1, 0, 24, F1),
                                        e(TEX, 3, 0, 28, F1), e(COL, 0, 0, 32, F4), e(TEX, 4, 0, 48, F1),
                                        e(TEX, 2, 1, 0, S2)};
constexpr gfx_vertex_element FMT17[] = {e(POS, 0, 0, 0, F4), e(TEX, 0, 0, 16, F2)};
constexpr gfx_vertex_element FMT18[] = {e(POS, 0, 0, 0, F3), e(NRM, 0, 0, 12, UN4), e(TEX, 0, 0, 16, S2),
                                        e(TEX, 1, 0, 20, S2)};
constexpr gfx_vertex_element FMT19[] = {e(POS, 0, 0, 0, F3), e(NRM, 0, 0, 12, UN4), e(TAN, 0, 0, 16, UN4),
                                        e(TEX, 0, 0, 20, S2)};
// Bytes 16 to 19 belong to no element: the texture coordinate stays at 20, where FMT19 has it
// behind its tangent. The colour is at offset 0 of stream 4, while the instance rows keep theirs
// at 48.
constexpr gfx_vertex_element FMT20[] = {e(POS, 0, 0, 0, F3), e(NRM, 0, 0, 12, UN4), e(TEX, 0, 0, 20, S2),
                                        e(COL, 0, 4, 0, C4)};
constexpr gfx_vertex_element FMT21[] = {e(POS, 0, 0, 0, S4)};
constexpr gfx_vertex_element FMT22[] = {e(POS, 0, 0, 0, F4),   e(COL, 0, 0, 16, F4),  e(TEX, 0, 0, 32, F4),
                                        e(TEX, 1, 0, 48, F4),  e(TEX, 2, 0, 64, F4),  e(TEX, 3, 0, 80, F4),
                                        e(TEX, 4, 0, 96, F4),  e(COL, 1, 0, 112, F4), e(COL, 2, 0, 128, F4),
                                        e(POS, 3, 0, 144, F4), e(POS, 4, 0, 160, F4)};
constexpr gfx_vertex_element FMT23[] = {e(POS, 0, 0, 0, F4),  e(POS, 1, 0, 16, F4), e(TEX, 0, 0, 32, F2),
                                        e(TEX, 1, 0, 40, F2), e(TEX, 2, 0, 48, F4), e(TEX, 3, 0, 64, F4)};
constexpr gfx_vertex_element FMT25[] = {e(POS, 0, 0, 0, F3), e(NRM, 0, 0, 12, UN4), e(TAN, 0, 0, 16, UN4),
                                        e(TEX, 0, 0, 20, S2), INSTANCE_ROWS};
constexpr gfx_vertex_element FMT26[] = {e(POS, 0, 0, 0, P32), e(NRM, 0, 0, 4, UN4), e(TEX, 0, 0, 8, S2)};
constexpr gfx_vertex_element FMT27[] = {e(POS, 0, 0, 0, S4)};
constexpr gfx_vertex_element FMT28[] = {e(POS, 0, 0, 0, S4), e(TEX, 0, 0, 8, S2)};
// The second texture coordinate is one float, as the shaders of this renderer read it.
constexpr gfx_vertex_element FMT29[] = {e(POS, 0, 0, 0, F4), e(TEX, 0, 0, 16, F4), e(TEX, 1, 0, 32, F1)};

#undef INSTANCE_ROWS
#undef SECOND_STREAM

// std::size takes the length from the array type, so a list and its count cannot drift apart.
#define FORMAT(list) \
  rl_vertex_format_desc { list, static_cast<uint32_t>(std::size(list)) }
constexpr rl_vertex_format_desc NONE{nullptr, 0};
// The place in this array is the format index. NONE holds place 24; without it formats 25 to 29
// would each move down by one and the last place would be zero-filled with no compile error.
constexpr rl_vertex_format_desc FORMATS[RL_VERTEX_FORMAT_COUNT] = {
    FORMAT(FMT0),  FORMAT(FMT1),  FORMAT(FMT2),  FORMAT(FMT3),  FORMAT(FMT4),  FORMAT(FMT5),
    FORMAT(FMT6),  FORMAT(FMT7),  FORMAT(FMT8),  FORMAT(FMT9),  FORMAT(FMT10), FORMAT(FMT11),
    FORMAT(FMT12), FORMAT(FMT13), FORMAT(FMT14), FORMAT(FMT15), FORMAT(FMT16), FORMAT(FMT17),
    FORMAT(FMT18), FORMAT(FMT19), FORMAT(FMT20), FORMAT(FMT21), FORMAT(FMT22), FORMAT(FMT23),
    NONE,          FORMAT(FMT25), FORMAT(FMT26), FORMAT(FMT27), FORMAT(FMT28), FORMAT(FMT29)};
#undef FORMAT

}  // namespace

rl_vertex_format_desc rl_vertex_format_elements(uint32_t index) {
  // The index is unsigned, so a -1 passed in becomes a huge value and gets NONE, whose zero count
  // makes a loop over the elements do nothing.
  return index < RL_VERTEX_FORMAT_COUNT ? FORMATS[index] : NONE;
}

const char* rl_semantic_name(gfx_semantic semantic) {
  // The value of the semantic is the subscript, so the order must follow gfx_semantic.
  static const char* const names[] = {"POSITION",     "NORMAL",   "TANGENT", "BLENDWEIGHT",
                                      "BLENDINDICES", "TEXCOORD", "COLOR",   "PSIZE"};
  return semantic < std::size(names) ? names[semantic] : "?";
}

uint32_t rl_vertex_type_size(gfx_vertex_type type) {
  // Also indexed by enum value: a new type needs its size at the matching place, or it counts as 0
  // bytes.
  static const uint8_t sizes[] = {4, 8, 12, 16, 4, 4, 4, 4, 8, 4};
  return type < std::size(sizes) ? sizes[type] : 0;
}

uint32_t rl_vertex_format_stream0_size(uint32_t index) {
  const rl_vertex_format_desc format = rl_vertex_format_elements(index);
  uint32_t end = 0;
  for (uint32_t i = 0; i < format.count; ++i) {
    const gfx_vertex_element& e = format.elements[i];
    // The largest end is kept, so a list need not be in offset order. For FMT20 the texture
    // coordinate gives 20 + 4 = 24 and the stream 4 colour is passed over.
    if (e.stream == 0) end = std::max(end, uint32_t{e.offset} + rl_vertex_type_size(e.type));
  }
  return end;
}
