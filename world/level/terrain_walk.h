#pragma once
// The readers of the terrain and subzone files: each walks its file's sections in order, checks
// every size, count and offset against the image, and fills a native record, creating the render
// meshes, materials and collision shapes the file describes. On failure the record keeps what was
// created, for the caller to release, and the thread's message says why.

#include <cstddef>
#include <cstdint>

struct terrain_record;
struct subzone_record;

// Magic and version of a CPU image. A wrong magic fails without a message; a version other than
// 31 writes "KIND '%s' is too old and needs to be re-saved" or "KIND '%s' is newer than the
// current version, which means you need to sync your code".
bool terrain_version_check(const char* name, const uint8_t* cpu, size_t cpu_size, uint32_t magic, const char* kind);
bool terrain_walk(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                  terrain_record* out);
bool subzone_walk(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                  subzone_record* out);
