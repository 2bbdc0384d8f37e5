#pragma once
// Draw submission: the material bind (flag rules, the depth-only pass, technique group, vectors),
// the world-matrix stack, the bone palette, the target-size and extra-matrix registers, and the
// draw of one mesh sub-mesh, all on the calling thread's context.

#include <cstdint>

#include "base/matrix.h"
#include "render/device/rl_device.h"

struct rl_material_params;
struct rl_mesh;
struct rl_submesh;

constexpr uint32_t RL_ALPHA_REFERENCE = 128;
constexpr uint32_t RL_BONE_PALETTE_SIZE = 64;  // matrices in vertex registers 64..255
constexpr uint32_t RL_BONE_FIRST_REGISTER = 64;

// Applies the block's flag rules and binds its shader and vectors. In a depth-only pass a block
// without flag bits 1 and 7 binds "rl_debug_highlight" and uploads nothing.
void rl_material_bind_block(const rl_material_params* params, int32_t group, int32_t offset);
// Lowers the material alpha-test flag the bind raised.
void rl_material_unbind_block();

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
// Triangles of `index_count` indices: a list (primitive 1) of count / 3, else a strip of count - 2.
uint32_t rl_draw_primitive_count(uint8_t primitive, uint32_t index_count);

// Draws the sub-mesh from the mesh's buffers with the bound material: a list of count / 3 or a
// strip of count - 2 triangles. False when the mesh has no buffers.
bool rl_draw_mesh_submesh(const rl_mesh* mesh, const rl_submesh* submesh);
