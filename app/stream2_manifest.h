#pragma once
// ".asm_pc" package manifests: the containers of a package set and the files each one holds. In a
// packaged run the containers are prebuilt ".str2_pc" files; the manifest says which files live in
// which container, so callers can look a file up without touching the disk. The layout is in
// docs/formats.md.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/stream2_file.h"
#include "base/byte_stream.h"

class cfile;

constexpr uint32_t PACKAGE_MANIFEST_MAGIC = 0x314D5341;  // "ASM1"
constexpr uint16_t PACKAGE_MANIFEST_VERSION = 1;
constexpr size_t PACKAGE_MANIFEST_HEADER_SIZE = 12;
constexpr int PACKAGE_MANIFEST_MAX_CONTAINERS = 1024;
constexpr int PACKAGE_MANIFEST_MAX_FILES = 16384;
constexpr const char* PACKAGE_MANIFEST_EXTENSION = ".asm_pc";

// File flag: whoever asks for this file waits for its container to load.
constexpr uint8_t PACKAGE_FILE_WAIT = 0x01;

struct package_file {
  char name[STREAM2_NAME_SIZE];
  uint8_t stream_type;
  uint8_t flags;
  uint16_t container;  // index of its container in the manifest
};

struct package_container {
  char name[STREAM2_NAME_SIZE];
  uint8_t category;
  uint16_t flags;
  uint32_t first_file;  // index into the manifest's files
  uint16_t file_count;
};

struct package_manifest {
  std::vector<package_container> containers;
  std::vector<package_file> files;  // grouped by container, in container order
};

// Reads and checks a whole manifest from an open file (`file_name` names it in messages). False
// with a reason for anything out of place; `out` is left empty then.
bool package_manifest_read(cfile* file, const char* file_name, package_manifest* out);
// Opens `name` through the file layer and reads it.
bool package_manifest_load(const char* name, package_manifest* out);
// Writes a manifest; false with a reason for bad names, types, counts or a file grouping that does
// not match the containers.
bool package_manifest_write(data_sink& sink, const package_manifest& manifest);

// Adds a container, then files to the last container added; false with a reason when a name is bad
// or a count is exceeded. For building manifests in tools and tests.
bool package_manifest_add_container(package_manifest* m, const char* name, int category, uint16_t flags);
bool package_manifest_add_file(package_manifest* m, const char* name, int stream_type, uint8_t flags);
// Case-insensitive look-ups; null when absent.
const package_container* package_manifest_find_container(const package_manifest& m, const char* name);
const package_file* package_manifest_find_file(const package_manifest& m, const char* name);
