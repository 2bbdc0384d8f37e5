#pragma once
// The loaded cloth simulation files: stream type 9 "Cloth simulation" delivers them, the preload
// gathers every ".sim_pc" file of the package set "cloth_containers" (or "dlc_cloth_containers"
// for a content pack) into containers of category 9, and a table of 64 keeps the parsed files in
// load order. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/assets/cloth_sim_file.h"

struct stream2_container;

constexpr int CLOTH_STREAM_TYPE = 9;
constexpr int CLOTH_CATEGORY = 9;
constexpr int CLOTH_SIM_TABLE_SIZE = 64;

// Registers stream type 9 (".sim_pc", CPU image aligned to 16, GPU image to 32).
bool cloth_stream_type_register();
// The stream type's load callback: parses the image into the table. False, with a reason, for a
// damaged file or a full table.
bool cloth_sim_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                    uint32_t gpu_size);

// Loads every cloth file of the base game (pack -1) or of a content pack. False with a reason
// when the package set cannot be opened; files that fail are skipped with a warning.
bool cloth_preload(int pack);
// Unloads every cloth container, empties the table, then preloads again.
bool cloth_reload(int pack);
// Releases the containers (at shut-down); the table keeps its files.
void cloth_release_containers();

// The table: the number of files, a file by index (null when outside), and the index of a name
// compared without case (-1 when absent). Files stay valid for those who hold them after the
// table is emptied.
int cloth_sim_count();
std::shared_ptr<const cloth_sim_file> cloth_sim_get(int index);
int cloth_sim_find(const char* name);
// Appends a parsed file to the table; false with a reason when it is full.
bool cloth_sim_add(std::shared_ptr<const cloth_sim_file> sim, stream2_container* container, uint32_t size);
void cloth_sims_clear();
// Containers the preload holds.
int cloth_container_count();
