#pragma once
// ".str2_pc" stream containers: a header, a directory of prims (one asset each, with an optional
// CPU-side part and an optional GPU-side part) and a names table, then the parts in directory order,
// each on a 4096-byte boundary so that reads start on whole pages. The layout is in docs/formats.md.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_stream.h"

class cfile;

constexpr uint32_t STREAM2_FILE_MAGIC = 0x32525453;  // "STR2"
constexpr uint16_t STREAM2_FILE_VERSION = 2;
constexpr size_t STREAM2_FILE_HEADER_SIZE = 24;
constexpr size_t STREAM2_FILE_ENTRY_SIZE = 24;
constexpr size_t STREAM2_FILE_PART_ALIGN = 4096;
constexpr int STREAM2_FILE_MAX_PRIMS = 1024;
constexpr size_t STREAM2_NAME_SIZE = 64;  // names keep at most 63 characters
constexpr const char* STREAM2_FILE_EXTENSION = ".str2_pc";

struct stream2_file_entry {
  char name[STREAM2_NAME_SIZE];
  uint8_t stream_type;
  uint32_t cpu_offset;  // from the start of the file
  uint32_t cpu_size;
  uint32_t gpu_offset;
  uint32_t gpu_size;
};

// Reads and checks the header and directory of an open container (`file_name` names it in
// messages). The parts must lie as the writer lays them out: in directory order, none overlapping,
// all inside the file. False with a reason for anything out of place; the parts' bytes are not read.
bool stream2_file_read_directory(cfile* file, const char* file_name, std::vector<stream2_file_entry>* out);

// One prim to write: its name, stream type and the bytes of each part (either may be empty).
struct stream2_file_prim {
  const char* name;
  uint8_t stream_type;
  const uint8_t* cpu;
  size_t cpu_size;
  const uint8_t* gpu;
  size_t gpu_size;
};

// Writes a container; false with a reason for bad names, types, counts or sizes.
bool stream2_file_write(data_sink& sink, const stream2_file_prim* prims, int count);

// The stream type and side that the file names of the known asset kinds carry (".cchk_pc" is the
// CPU side of type 2, ".gchk_pc" its GPU side). False for other extensions.
bool stream2_extension_type(const char* file_name, uint8_t* out_type, bool* out_gpu);
// The CPU-side file name that pairs with a GPU-side one ("a.gchk_pc" -> "a.cchk_pc"); false when
// the name carries no known GPU-side extension.
bool stream2_cpu_partner_name(const char* gpu_name, char* out, size_t capacity);
// The GPU-side file name that pairs with a CPU-side one ("a.ctmesh_pc" -> "a.gtmesh_pc"); false
// when the name carries no known CPU-side extension with a GPU side.
bool stream2_gpu_partner_name(const char* cpu_name, char* out, size_t capacity);

// The known asset kinds in table order: the CPU-side extension, the GPU-side one (null when the
// kind has none) and the stream type. False past the last.
bool stream2_extension_at(int index, const char** cpu, const char** gpu, uint8_t* type);
