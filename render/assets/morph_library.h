#pragma once
// The morph library: stream type 15 "Mesh Morph" (".cmorph_pc" CPU side + ".gmorph_pc" GPU side).
// Each loaded morph file becomes an `rl_morph_container` held in one of 256 numbered slots and
// filed under the asset key of its name without the extension. Free slots form a ring: a load
// takes the slot at its head, an unload puts the slot back behind the last free one, so slots are
// reused oldest-freed first. A second load of a key already filed is refused (the first file
// keeps its slot). Main thread only.

#include <cstdint>

class rl_morph_container;
struct stream2_container;

constexpr int MESH_MORPH_STREAM_TYPE = 15;
constexpr int32_t MESH_MORPH_SLOTS = 256;

struct mesh_morph_entry {
  mesh_morph_entry* next = nullptr;  // the free ring's links (both null while in use)
  mesh_morph_entry* previous = nullptr;
  rl_morph_container* container = nullptr;  // null while free
  int32_t slot = 0;
};

// Registers stream type 15 and puts every slot on the free ring.
bool morph_stream_type_register();
// Releases every loaded morph, empties the table and puts all slots on the ring in slot order.
void mesh_morph_slots_init();

bool mesh_morph_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                     uint32_t gpu_size);
void mesh_morph_unload(const char* name, stream2_container* container);
// The slot of a morph by its name without extension; -1 when not loaded or without a container.
int32_t mesh_morph_slot_index(const char* name, const stream2_container* container);
// The container of a slot; null for a free slot or a number outside 0..255.
rl_morph_container* mesh_morph_container(int32_t slot);
int32_t mesh_morph_count();
