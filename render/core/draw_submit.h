#pragma once
// Draw submission: the world-matrix stack, the bone palette, the target-size and extra-matrix
// registers, and the geometry bind of a draw, all on the calling thread's context. The material
// bind is the material's (render/resources/material.h), the draw of a mesh sub-mesh the mesh's
// (render/resources/mesh.h).

#include <cstdint>

#include "base/matrix.h"
#include "render/device/rl_device.h"

constexpr uint32_t RL_BONE_PALETTE_SIZE = 64;  // matrices in vertex registers 64..255
constexpr uint32_t RL_BONE_FIRST_REGISTER = 64;

// The world stack (16 entries); the top is what the transforms upload.
bool rl_state_push_world(const matrix43& world);
// Pops the top; at the bottom nothing happens (false).
bool rl_state_pop_world();
// Uploads `count` bone matrices to the palette; more than 64 are refused with a reason.
bool rl_state_upload_bone_matrices(const matrix43* bones, uint32_t count);
// Vertex and pixel register 14: (width, height, 1 / width, 1 / height).
bool rl_state_set_target_size(uint32_t width, uint32_t height);
// Vertex registers 8..11.
bool rl_state_upload_matrix8(const matrix44& matrix);

// The state of a geometry draw on the calling thread's context: the vertex format, the transforms
// committed, the draw state applied, the vertex buffer as stream 0 (`instances` its frequency: the
// instance count of instanced draws, else 0) and the index buffer. The device, null without one.
rl_device* rl_draw_bind_geometry(uint32_t vertex_format, const rl_buffer_handle& vertex_buffer, uint32_t stride,
                                 uint32_t instances, const rl_buffer_handle& index_buffer);
