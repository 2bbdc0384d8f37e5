// The particle vertex builders: the byte layouts of every render type from a fixed system, the
// order rules (tails first, reversed quads and trails, strips always backwards), the pre-built
// strip edge codes, the nine-point trail, and the refusals when the room does not suffice.
#include "render/scene/particle_vertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One live particle with distinct values in every field.
struct fixed_system {
  // The constructor points system at the members of this same object, so a copy would still refer
  // to the source's particle, template and records; build one in place for each test.
  particle_template templ;
  particle_live particle;
  particle_tail_point tails[12];
  particle_system_record system;
  uint32_t records[3][16] = {};

  fixed_system() {
    particle.position = {1, 2, 3};
    particle.pv0 = 4;
    particle.vector = {5, 6, 7};
    // Elapsed time is 2 - 0.25 = 1.75 against a lifetime of 0.25, so the age fraction is held at 1
    // instead of reaching 7.
    particle.birth = 0.25f;
    particle.age_offset = 0.125f;
    particle.lifetime = 0.25f;  // long over at the system's time: the age is 1
    particle.red = 1.0f;
    particle.green = 0.5f;
    particle.blue = 0.25f;
    particle.alpha = 0.75f;
    particle.size = 1.5f;
    particle.pv1 = 8;
    particle.pv2 = 9;
    particle.pv3 = 10;
    particle.second_point = {11, 12, 13};
    templ.add_age_offset = true;
    system.particles = &particle;
    system.particle_count = 1;
    system.time = 2.0f;
    system.age_rate = 2.0f;
    system.templ = &templ;
    // Each word names its own place: 212 is record 1, word 12. A wrong word in a pre-built layout
    // therefore shows directly which source was read.
    for (int r = 0; r < 3; ++r)
      for (int w = 0; w < 16; ++w) records[r][w] = uint32_t((r + 1) * 100 + w);
    // Word 13 selects the edge code of the first strip record, so it starts at a known zero and
    // the edge code test sets it per case.
    records[0][13] = records[1][13] = records[2][13] = 0;
    system.prebuilt = records;
  }
};

constexpr float AGE = 2.125f;            // rate 2 x 1, plus the age offset
// The bytes fit scaling by 255 and adding a half before truncating: 0.5 gives 127.5 + 0.5 = 128
// (0x80), 0.25 gives 64.25, so 64 (0x40), and 0.75 gives 191.75, so 191 (0xBF).
constexpr uint32_t COLOUR = 0xBFFF8040;  // alpha 191, red 255, green 128, blue 64

// Expected vertex bytes: fields at offsets, every other byte zero.
struct field {
  uint32_t offset;
  bool is_float;
  float f;
  uint32_t u;
};
field float_at(uint32_t offset, float f) { return {offset, true, f, 0}; }
field word_at(uint32_t offset, uint32_t u) { return {offset, false, 0.0f, u}; }
std::vector<field> point_at(uint32_t offset, float x, float y, float z) {
  return {float_at(offset, x), float_at(offset + 4, y), float_at(offset + 8, z)};
}

// Starts from zeroes and copies each field bit for bit, so floats are compared exactly. An offset
// must leave four bytes before size, as nothing here checks it.
std::vector<uint8_t> expected(uint32_t size, std::vector<std::vector<field>> groups) {
  std::vector<uint8_t> bytes(size, 0);
  for (const auto& g : groups)
    for (const field& f : g) std::memcpy(&bytes[f.offset], f.is_float ? static_cast<const void*>(&f.f) : &f.u, 4);
  return bytes;
}

struct golden_case {
  const char* name;
  int32_t type;
  bool live;
  uint32_t size;
  std::vector<uint8_t> first_vertex;
};

// Bytes left out of a row are expected to be zero. In the billboard, offsets 20 and 24 are left
// out because the first corner's code is (0, 0).
std::vector<golden_case> golden_cases() {
  const std::vector<field> point = point_at(0, 1, 2, 3);
  return {
      {"billboard", 0, true, 48,
       expected(48, {point,
                     {word_at(12, COLOUR), float_at(16, 1.5f), float_at(28, 4), float_at(32, 8), float_at(36, 9),
                      float_at(40, 10), float_at(44, AGE)}})},
      {"two-point", 6, true, 52,
       expected(52, {point,
                     point_at(12, 11, 12, 13),
                     {word_at(24, COLOUR), float_at(28, 1.5f), float_at(40, 8), float_at(44, 10), float_at(48, AGE)}})},
      {"directional", 8, true, 56,
       expected(56, {point,
                     point_at(36, 5, 6, 7),
                     {word_at(12, COLOUR), float_at(16, 1.5f), float_at(28, 8), float_at(32, 9), float_at(48, 10),
                      float_at(52, AGE)}})},
      {"live strip", 2, true, 68,
       expected(68, {point,
                     point_at(36, 1, 2, 3),
                     point_at(48, 1, 2, 3),
                     {word_at(12, COLOUR), float_at(16, 1.5f), float_at(20, 1.0f), float_at(24, 0.0f), float_at(28, 8),
                      float_at(32, 0), float_at(60, 10), float_at(64, AGE)}})},
      // Three records walked from the last: record 2 with its neighbour record 1.
      {"pre-built strip", 2, false, 80,
       expected(80, {{word_at(0, 300),  word_at(4, 301),  word_at(8, 302),  word_at(12, 312),   word_at(16, 200),
                      word_at(20, 201), word_at(24, 202), word_at(28, 212), float_at(32, 1.0f), float_at(36, 0.0f),
                      word_at(40, 307), word_at(44, 207), word_at(48, 308), word_at(52, 309),   word_at(56, 310),
                      word_at(60, 311), word_at(64, 208), word_at(68, 209), word_at(72, 210),   word_at(76, 211)}})},
      {"pre-built quad", 0, false, 64,
       expected(64, {{word_at(0, 100), word_at(4, 101), word_at(8, 102), word_at(12, 104), word_at(16, 105),
                      word_at(20, 106), word_at(24, 103), word_at(28, 107), word_at(32, 108), word_at(36, 109),
                      word_at(40, 110), word_at(44, 111), word_at(48, 112)}})},
      // No tail points: all nine trail points are the particle's own, so the difference is 0.
      {"trail", 7, true, 56,
       expected(56, {point,
                     {word_at(24, COLOUR), float_at(28, 1.5f), float_at(32, 0.0f), float_at(36, 0.0f), float_at(40, 8),
                      float_at(44, 8), float_at(48, 10), float_at(52, AGE)}})},
  };
}

TEST(particle_vertices, one_vertex_of_each_layout_matches_its_bytes) {
  for (const golden_case& c : golden_cases()) {
    fixed_system f;
    f.system.live = c.live ? 1 : 0;
    // With three records the strip's first vertex comes from record 2 (words 300 and up), while
    // the quads start at record 0 (words 100 and up).
    f.system.prebuilt_count = 3;
    // A trail length is set although the particle has no tail points. The quads' expected alpha is
    // still the particle's own 191, so the length alone puts no faded tail quad in front.
    f.templ.trail = 50;
    // Fatal on purpose: the buffer and the comparison below are both sized from c.size, so going
    // on with another vertex size would compare misplaced bytes.
    ASSERT_EQ(particle_vertex_size(c.type, c.live), c.size) << c.name;
    // The 0xEE fill makes a byte that the builder skips differ from the expected zero.
    std::vector<uint8_t> buffer(c.size * 64, 0xEE);
    // The cursor holds the write position, the vertices and indices already counted, then the room
    // for each.
    particle_build_cursor out{buffer.data(), 0, 0, 64, 64};
    ASSERT_TRUE(particle_build(&f.system, c.type, c.live, &out, c.size)) << c.name;
    const std::vector<uint8_t> first(buffer.begin(), buffer.begin() + c.size);
    EXPECT_EQ(first, c.first_vertex) << c.name;
  }
}

TEST(particle_vertices, quads_carry_the_four_corner_codes_in_order) {
  fixed_system f;
  std::vector<uint8_t> buffer(48 * 4);
  // The room is exactly one quad, four vertices and six indices, so this also shows that an exact
  // fit is accepted.
  particle_build_cursor out{buffer.data(), 0, 0, 4, 6};
  ASSERT_TRUE(particle_build_billboards(&f.system, true, &out, 48));
  EXPECT_EQ(out.vertex_count, 4);
  EXPECT_EQ(out.index_count, 6);
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int v = 0; v < 4; ++v) {
    float st[2];
    // The corner code is two adjacent floats at offset 20, read in one copy; for vertex 3 that is
    // byte 3 x 48 + 20 = 164.
    std::memcpy(st, &buffer[v * 48 + 20], 8);
    EXPECT_EQ(st[0], corners[v][0]);
    EXPECT_EQ(st[1], corners[v][1]);
  }
}

TEST(particle_vertices, colour_channels_are_truncated_and_wrapped_to_a_byte) {
  EXPECT_EQ(particle_colour_word(1.0f, 0.5f, 0.25f, 0.75f), COLOUR);
  // Out-of-range channels wrap instead of saturating: 2.0 gives 510, and 510 & 0xFF is 254 (0xFE),
  // slightly darker than full red.
  EXPECT_EQ(particle_colour_word(2.0f, 0.0f, 0.0f, 0.0f), 0x00FE0000u) << "510 & 0xFF";
  EXPECT_EQ(particle_colour_word(0.0f / 0.0f, 1e30f, 0.0f, 1.0f), 0xFF000000u) << "not a number and huge give 0";
}

// Three particles at x = 0, 10, 20 with two tail points each.
struct chain : fixed_system {
  particle_live particles[3];
  chain() {
    for (int i = 0; i < 3; ++i) {
      // Copying the base particle keeps its colour, size and age values; the position and tail
      // fields are then replaced. All three particles share one tails array, which lives in the
      // base object.
      particles[i] = particle;
      particles[i].position = {float(i * 10), 0, 0};
      particles[i].tail_count = 2;
      particles[i].tails = tails;
    }
    tails[0].position = {0, 1, 0};
    tails[1].position = {0, 2, 0};
    system.particles = particles;
    system.particle_count = 3;
  }
  // Builds into a buffer with ample room and cuts it to the vertices written, so whole results can
  // be compared. The check is EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  std::vector<uint8_t> build(int32_t type, uint32_t size, int32_t* vertices) {
    std::vector<uint8_t> buffer(size * 200);
    particle_build_cursor out{buffer.data(), 0, 0, 200, 400};
    EXPECT_TRUE(particle_build(&system, type, true, &out, size));
    buffer.resize(size_t(out.vertex_count) * size);
    *vertices = out.vertex_count;
    return buffer;
  }
};

float x_of(const std::vector<uint8_t>& v, uint32_t size, int vertex) {
  float x;
  std::memcpy(&x, &v[size_t(vertex) * size], 4);
  return x;
}

TEST(particle_vertices, a_tail_count_of_zero_writes_only_the_particles_own_quads) {
  chain c;
  int32_t vertices = 0;
  // The template's length decides here: each particle still has two tail points, yet 3 particles x
  // 4 vertices = 12 is all that is written.
  c.templ.trail = 0;
  c.build(0, 48, &vertices);
  EXPECT_EQ(vertices, 12);
  c.build(8, 56, &vertices);
  EXPECT_EQ(vertices, 12);
  // With n = 2 each particle's two tail quads come first, alpha x k / n.
  c.templ.trail = 2;
  std::vector<uint8_t> with_tails = c.build(0, 48, &vertices);
  // Three particles with two tail quads and their own quad each: 3 x 3 x 4 = 36 vertices.
  EXPECT_EQ(vertices, 36);
  uint32_t colour;
  std::memcpy(&colour, &with_tails[12], 4);
  // The particle's alpha of 0.75 would give 96 at one half, so 128 shows that the fade does not
  // start from the particle's own alpha.
  EXPECT_EQ(colour >> 24, 128u) << "tail 1 of 2: alpha 1 x 1/2";
  float y;
  // Vertex 8 opens the third quad. The tail points lie at y 1 and 2 and the particle at y 0, so
  // the height tells them apart.
  std::memcpy(&y, &with_tails[8 * 48 + 4], 4);
  EXPECT_EQ(y, 0.0f) << "the third quad is the particle's own";
}

TEST(particle_vertices, reverse_order_turns_quads_and_trails_round_but_not_strips) {
  struct kind {
    int32_t type;
    uint32_t size;
    int32_t per_particle;
  };
  // A quad is 4 vertices per particle and a trail is 20, which makes the compared blocks 192, 208,
  // 224 and 1,120 bytes long.
  for (kind k : {kind{0, 48, 4}, kind{6, 52, 4}, kind{8, 56, 4}, kind{7, 56, 20}}) {
    chain c;
    int32_t n = 0;
    const std::vector<uint8_t> forward = c.build(k.type, k.size, &n);
    c.templ.flags = PARTICLE_TEMPLATE_REVERSE_ORDER;
    const std::vector<uint8_t> backward = c.build(k.type, k.size, &n);
    const size_t block = size_t(k.per_particle) * k.size;
    // Particle i's block must reappear unchanged at place 2 - i: the order of the particles turns
    // round, but the vertices inside a block keep theirs.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(0, std::memcmp(&forward[i * block], &backward[(2 - i) * block], block)) << k.type << " " << i;
  }
  chain c;
  int32_t n = 0;
  const std::vector<uint8_t> strip = c.build(2, 68, &n);
  c.templ.flags = PARTICLE_TEMPLATE_REVERSE_ORDER;
  EXPECT_EQ(c.build(2, 68, &n), strip);
  EXPECT_EQ(x_of(strip, 68, 0), 20.0f) << "strips walk from the last particle";
}

TEST(particle_vertices, a_live_strip_of_one_particle_is_one_pair_around_its_own_point) {
  fixed_system f;
  std::vector<uint8_t> buffer(68 * 2);
  particle_build_cursor out{buffer.data(), 0, 0, 2, 2};
  ASSERT_TRUE(particle_build_strips(&f.system, true, &out, 68));
  EXPECT_EQ(out.vertex_count, 2);
  EXPECT_EQ(out.index_count, 2);
  float side[2], width[2];
  std::memcpy(&side[0], &buffer[24], 4);
  std::memcpy(&side[1], &buffer[68 + 24], 4);
  std::memcpy(&width[0], &buffer[28], 4);
  std::memcpy(&width[1], &buffer[68 + 28], 4);
  EXPECT_EQ(side[0], 0.0f);
  EXPECT_EQ(side[1], 1.0f);
  EXPECT_EQ(width[0], 8.0f);
  EXPECT_EQ(width[1], -8.0f);
  // Offsets 36 and 48 hold the neighbouring points. With no neighbour on either side both fall
  // back to the particle's own position, as stored at offset 0.
  for (uint32_t at : {36u, 48u}) EXPECT_EQ(0, std::memcmp(&buffer[at], &buffer[0], 12)) << at;
}

TEST(particle_vertices, strips_of_three_fade_the_first_particle_and_share_ages_in_pairs) {
  chain c;
  // Its own age would be 2 x (0.125 / 0.25) + 0.125 = 1.125, while the other particles have 2.125.
  // The difference is what makes the shared age visible.
  c.particles[1].birth = 1.875f;  // half-way through its life at the system's time
  int32_t n = 0;
  const std::vector<uint8_t> strip = c.build(2, 68, &n);
  ASSERT_EQ(n, 6);
  uint32_t colour;
  // The strip walks particles 2, 1, 0 with a pair of vertices each, so particle 0 starts at vertex
  // 4.
  std::memcpy(&colour, &strip[4 * 68 + 12], 4);
  EXPECT_EQ(colour >> 24, 0u) << "the array's first particle, written last";
  float age[3];
  for (int p = 0; p < 3; ++p) std::memcpy(&age[p], &strip[size_t(p) * 2 * 68 + 64], 4);
  EXPECT_EQ(age[1], age[0]) << "the odd walk position reuses the even one's age";
}

TEST(particle_vertices, the_first_prebuilt_strip_record_carries_its_edge_code) {
  struct edge_case {
    int32_t count;
    uint32_t p13;
    float code;
  };
  // The codes add up as 0.1, plus 2 when there is more than one record, plus 1 when word 13 is
  // zero: three records with a zero word give 0.1 + 2 + 1 = 3.1.
  for (edge_case e : {edge_case{3, 0, 3.1f}, edge_case{3, 1, 2.1f}, edge_case{1, 0, 1.1f}, edge_case{1, 1, 0.1f}}) {
    fixed_system f;
    f.system.live = 0;
    f.system.prebuilt_count = e.count;
    f.records[0][13] = e.p13;
    std::vector<uint8_t> buffer(80 * 6);
    particle_build_cursor out{buffer.data(), 0, 0, 6, 6};
    ASSERT_TRUE(particle_build_strips(&f.system, false, &out, 80));
    // For three records the last pair starts at byte 2 x 2 x 80 = 320, and its code sits 32 bytes
    // further on.
    const size_t last_pair = size_t(e.count - 1) * 2 * 80;  // record 0 is written last
    float code;
    std::memcpy(&code, &buffer[last_pair + 32], 4);
    EXPECT_FLOAT_EQ(code, e.code) << e.count << " " << e.p13;
    if (e.count == 1) {
      EXPECT_EQ(0, std::memcmp(&buffer[16], &buffer[0], 12)) << "a record alone pairs with itself";
    }
  }
}

TEST(particle_vertices, a_trail_holds_nine_points_and_drops_further_tail_points) {
  fixed_system f;
  f.templ.trail = 100;
  for (int k = 0; k < 12; ++k) f.tails[k].position = {0, float(k + 1), 0};
  f.particle.tail_count = 12;
  f.particle.tails = f.tails;
  f.particle.position = {0, 0, 0};
  // One vertex more than a trail needs, so that a write past the twentieth lands in the buffer and
  // shows up as a changed 0xEE byte.
  std::vector<uint8_t> buffer(56 * 21, 0xEE);
  particle_build_cursor out{buffer.data(), 0, 0, 21, 30};
  ASSERT_TRUE(particle_build_trails(&f.system, true, &out, 56));
  // Nine points make ten pairs because the particle's own point is used twice: 20 vertices, and
  // two more indices than that.
  EXPECT_EQ(out.vertex_count, 20);
  EXPECT_EQ(out.index_count, 22);
  EXPECT_EQ(out.write, buffer.data() + 20 * 56);
  EXPECT_EQ(buffer[20 * 56], 0xEE) << "nothing beyond the twenty vertices";
  // Pairs 0 and 1 at p0; pair j at p(j - 1): the tail points from the last (y 12) back to y 5.
  auto y_of_pair = [&](int j) {
    float y;
    std::memcpy(&y, &buffer[size_t(j) * 2 * 56 + 4], 4);
    return y;
  };
  EXPECT_EQ(y_of_pair(0), 0.0f);
  EXPECT_EQ(y_of_pair(1), 0.0f);
  EXPECT_EQ(y_of_pair(2), 12.0f);
  // The particle takes one of the nine points, which leaves eight for the tail: y 12 down to 5.
  // The points at y 4 to 1 are dropped.
  EXPECT_EQ(y_of_pair(9), 5.0f);
  // u: 0, min(step, 1), then + step; step = (100 / 100) / 9.
  float u[3];
  for (int j = 0; j < 3; ++j) std::memcpy(&u[j], &buffer[size_t(j) * 2 * 56 + 32], 4);
  EXPECT_FLOAT_EQ(u[1], 1.0f / 9.0f);
  EXPECT_FLOAT_EQ(u[2], 2.0f / 9.0f);
  float w_first, w_later;
  std::memcpy(&w_first, &buffer[44], 4);
  // Vertex 2 opens pair 1, which stands at the same point as pair 0 but already has 0 here, so the
  // 8 marks the start of the trail and not the position.
  std::memcpy(&w_later, &buffer[2 * 56 + 44], 4);
  EXPECT_EQ(w_first, 8.0f);
  EXPECT_EQ(w_later, 0.0f);
}

TEST(particle_vertices, builders_refuse_a_system_that_does_not_fit_and_write_nothing) {
  chain c;
  c.templ.trail = 2;
  struct refusal {
    const char* what;
    int32_t type;
    uint32_t size;
    int32_t vertex_room, index_room;
  };
  // Most rows miss by one. Three quads for each of three particles need 36 vertices and 54
  // indices; three trails need 60 vertices and 66 indices; the strip needs 6 vertices. The vertex
  // size row has ample room and fails on its 44 bytes.
  for (refusal r :
       {refusal{"vertices", 0, 48, 35, 100}, refusal{"indices", 0, 48, 36, 53}, refusal{"vertex size", 0, 44, 100, 100},
        refusal{"trail indices", 7, 56, 60, 65}, refusal{"strip vertices", 2, 68, 5, 6}}) {
    std::vector<uint8_t> buffer(100 * 68, 0xEE);
    particle_build_cursor out{buffer.data(), 0, 0, r.vertex_room, r.index_room};
    EXPECT_FALSE(particle_build(&c.system, r.type, true, &out, r.size)) << r.what;
    EXPECT_EQ(out.vertex_count, 0) << r.what;
    EXPECT_EQ(out.write, buffer.data()) << r.what;
    EXPECT_EQ(buffer[0], 0xEE) << r.what;
  }
  // Counts already in the cursor count against the room.
  std::vector<uint8_t> buffer(48 * 40);
  // The 36 vertices would fit a room of 40 by themselves; the 30 already counted bring the total
  // to 66.
  particle_build_cursor out{buffer.data(), 30, 0, 40, 100};
  EXPECT_FALSE(particle_build_billboards(&c.system, true, &out, 48));
  // A system whose particle array is missing is refused too.
  c.system.particles = nullptr;
  // A fresh cursor with enough room, so the null array is the one reason left for the refusal. The
  // particle count is still 3.
  particle_build_cursor empty{buffer.data(), 0, 0, 40, 100};
  EXPECT_FALSE(particle_build_billboards(&c.system, true, &empty, 48));
}

TEST(particle_vertices, types_without_builders_write_nothing) {
  fixed_system f;
  for (int32_t type : {1, 3, 4, 5}) {
    // A null buffer with no room is enough here, since success means that there was nothing to
    // write, unlike a refusal, which returns false.
    particle_build_cursor out{nullptr, 0, 0, 0, 0};
    EXPECT_TRUE(particle_build(&f.system, type, true, &out, 48)) << type;
    EXPECT_EQ(out.vertex_count, 0);
  }
  EXPECT_EQ(particle_vertex_size(7, false), 0u) << "trails are drawn from live particles only";
}

}  // namespace
