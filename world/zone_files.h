#pragma once
// Zone files of a territory: the names of its zone files, the mounting of its package archives,
// and the registry of loaded zone and layer files behind the stream type "Zones" (a file enters
// it when its container has loaded and its image checked whole, and leaves when the container
// unloads), with the persistent zone assembled from its part files.

#include <cstddef>
#include <cstdint>

#include "base/cfile.h"
#include "world/zone_stream.h"

constexpr int ZONE_FILE_RECORDS = 32;
constexpr int ZONE_FILE_NAME_SLOTS = 255;
constexpr int ZONE_STREAM_TYPE = 3;
constexpr int ZONE_FILE_NAMES_MAX = 257;
constexpr const char* LAYER_EXTENSION = ".layer_pc";
constexpr const char* TERRITORY_ARCHIVE_EXTENSION = ".qpf_pc";
constexpr const char* PRECACHE_EXTENSION = ".precache";
// The folder of the territory archives when no content package is named: "build\pc\cache" of the
// original layout, here a folder of the data folder.
constexpr const char* TERRITORY_CACHE_FOLDER = "cache";
constexpr size_t ZONESCRIPT_POOL_SIZE = 20971520;
// Level and territory names: not empty, at most 63 characters.
constexpr size_t LEVEL_NAME_MAX = 63;

// A registered zone or layer file: its checked image (in its container's memory, or owned for the
// assembled persistent zone).
struct zone_file {
  zone_stream_view view;
  uint8_t* owned = nullptr;
};

// ---- names ----

// Names of the level's zone files among the mounted files, at most 257; the count. For a level that
// is not a zone name: its persistent zone file and "<level><extension>", each when present. For a
// zone name: every "<territory>_*<extension>" file that parses as a zone of that territory (any
// case), each once; never the persistent zone.
int zone_file_names_collect(const char* level_name, char (*names)[CF_NAME_SIZE], const char* extension);

// ---- archives ----

// True for a level or territory name that may become part of an archive path: not empty, at most
// 63 characters, no separator, no drive letter, no "..". False with a reason otherwise.
bool level_name_is_safe(const char* name);
// Mounts the territory's archives (package mode: "<folder><territory>_l0/_l1.qpf_pc" with the split
// flag, falling back to "<territory>.qpf_pc", else "<territory>.qpf_pc"; the ".precache" archive;
// "zonescript_<territory>.qpf_pc" into a 20 MB temporary pool with the split flag. Loose-file mode:
// every "<territory>_*.qpf_pc"). The folder is the content package's folder, or the cache folder
// when `dlc_id` is -1. False with a reason when a name is unsafe or an archive fails to mount.
bool territory_mount(const char* level_name, int dlc_id, bool split);
// Unmounts what territory_mount mounted.
void territory_unmount();
// The level name territory_mount last remembered.
const char* territory_level_name();

// ---- registry ----

// The "Zones" load callback: checks and registers the image under the file's name. False with a
// reason for a damaged image (its version included), a name already registered or too long, or
// when all 32 records are in use.
bool zone_file_loaded(const char* name, const void* data, uint32_t size);
// The unload callback: forgets the name.
void zone_file_unloaded(const char* name);
// The registered file of that name (file name with extension, any case), or null.
const zone_file* zone_file_find(const char* name);
// The registered file of a loaded zone: its name with the zone extension (kept when the name
// already ends in it), or null.
struct world_zone;
const zone_file* zone_file_for_zone(const world_zone* zone);
// Registers the level's persistent zone assembled from its part files; the record, or null with a
// reason (nothing stays registered then).
const zone_file* zone_file_register_persistent(const char* level_name);
void zone_file_unregister_persistent(const char* level_name);
int zone_files_registered();
// Forgets every registered file (world release and tests).
void zone_files_reset();
// Registers stream type 3 "Zones" (".zvkzone_pc" and ".layer_pc") with the streaming system.
bool zone_files_stream_register();

// Builds the persistent zone image from the files "p_<level>_*.zvkzone_pc": one header with flags 2
// (world-level records created), a fresh handle index and every part's records one after the other.
// False with a reason when a part is missing or damaged; the record is left empty.
bool persistent_zone_assemble(zone_file* record, const char* level_name);
