#pragma once
// The particle vertex builders: each writes one particle system's particles (or its pre-built
// records) as GPU vertices into a locked buffer. Quads are four vertices and six indices, strip
// points two vertices and two indices, a trail twenty vertices and twenty-two indices. Layouts
// are byte-exact: see the offsets in particle_vertices.cpp.
//
// A builder refuses the whole system (writes nothing, leaves the counts, false with a reason)
// when what it would write does not fit the room it was given, when the vertex size is smaller
// than its layout, or when the system's arrays are missing.

#include <cstdint>

#include "render/scene/particle_system.h"

// Live-particle layouts.
constexpr uint32_t PARTICLE_VERTEX_BILLBOARD = 48;    // type 0
constexpr uint32_t PARTICLE_VERTEX_TWO_POINT = 52;    // type 6
constexpr uint32_t PARTICLE_VERTEX_DIRECTIONAL = 56;  // type 8
constexpr uint32_t PARTICLE_VERTEX_STRIP = 68;        // type 2
constexpr uint32_t PARTICLE_VERTEX_TRAIL = 56;        // type 7
// Pre-built record layouts.
constexpr uint32_t PARTICLE_VERTEX_PREBUILT_QUAD = 64;   // types 0, 6, 8
constexpr uint32_t PARTICLE_VERTEX_PREBUILT_STRIP = 80;  // type 2

constexpr int32_t PARTICLE_TRAIL_POINTS = 9;
constexpr int32_t PARTICLE_TRAIL_VERTICES = 20;
constexpr int32_t PARTICLE_TRAIL_INDICES = 22;

// Where a builder writes and how much room is left: `write` and the two counts move on as it
// writes; the capacities bound the counts.
struct particle_build_cursor {
  uint8_t* write = nullptr;
  int32_t vertex_count = 0;
  int32_t index_count = 0;
  int32_t vertex_capacity = 0;
  int32_t index_capacity = 0;
};

// The vertex size of a render type, from the table of live systems or of pre-built records (0:
// the type writes nothing that way).
uint32_t particle_vertex_size(int32_t render_type, bool live);
// The vertices and indices the system would write with its render type; false for a type with
// no builder.
bool particle_output_count(const particle_system_record* system, int32_t render_type, bool live, int32_t* vertices,
                           int32_t* indices);

// One builder per render type, each (system, live flag, cursor, vertex size).
bool particle_build_billboards(const particle_system_record* system, bool live, particle_build_cursor* out,
                               uint32_t vertex_size);
bool particle_build_two_point(const particle_system_record* system, bool live, particle_build_cursor* out,
                              uint32_t vertex_size);
bool particle_build_directional(const particle_system_record* system, bool live, particle_build_cursor* out,
                                uint32_t vertex_size);
bool particle_build_strips(const particle_system_record* system, bool live, particle_build_cursor* out,
                           uint32_t vertex_size);
bool particle_build_trails(const particle_system_record* system, bool live, particle_build_cursor* out,
                           uint32_t vertex_size);
// The builder of the render type; types without one write nothing and answer true.
bool particle_build(const particle_system_record* system, int32_t render_type, bool live, particle_build_cursor* out,
                    uint32_t vertex_size);

// The packed colour word: alpha 24-31, red 16-23, green 8-15, blue 0-7, each trunc(c x 255 + 0.5)
// & 0xFF.
uint32_t particle_colour_word(float red, float green, float blue, float alpha);
// The age parameter of a particle in the system, times the rate (plus the age offset when the
// template says so).
float particle_age_value(const particle_system_record* system, const particle_live& particle);
