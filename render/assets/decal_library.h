#pragma once
// The decal library: the decal definitions of "decal_info.xtbl" (at most 32 rows, in file order),
// one stream container per decal holding its material file (category "Decals" (10), or "Preload
// Decals" (11) for rows marked preload, loaded and waited for at once), the binding of each row's
// material when its container loads, and placement requests filled from a row. A table with more
// than 32 rows is refused from the 33rd row on, with a message naming the table. Main thread only.

#include <cstdint>

struct decal_request;
struct material_file;
struct stream2_container;
struct xml_node;

constexpr int DECAL_INFO_CAPACITY = 32;
constexpr int DECAL_CATEGORY = 10;
constexpr int DECAL_PRELOAD_CATEGORY = 11;
constexpr int DECAL_NAME_SIZE = 64;
constexpr uint32_t DECAL_FLAG_PRELOAD = 0x1;
constexpr uint32_t DECAL_FLAG_MATERIAL_LOADED = 0x2;
constexpr uint32_t DECAL_FLAG_DOUBLE_SIDED = 0x4;

struct decal_info {
  char name[DECAL_NAME_SIZE] = {};
  char material_file_name[DECAL_NAME_SIZE] = {};  // with the extension "mat_pc"
  int32_t life_time = 0;
  int32_t fade_time = 0;
  float width = 0.0f;
  float length = 0.0f;
  float depth = 0.0f;
  float depth_fade_start = 0.0f;
  float depth_fade_end = 0.0f;
  float slope_fade_start = 0.0f;  // cosines of the angles in the table
  float slope_fade_end = 0.0f;
  const material_file* material = nullptr;  // null until its container is loaded
  stream2_container* container = nullptr;
  uint32_t flags = 0;
};

// Start-up (once; later calls do nothing): reads "decal_info.xtbl" inside the package set
// "decal_containers" and makes each decal's container. False with a reason when the table is
// missing or damaged.
bool decal_library_init();
// Reads the rows of a parsed table; `containers` false reads the definitions alone (tools and
// tests). False with a reason for a bad row (the rows before it stay) or a 33rd row.
bool decal_info_read_table(const xml_node* table, bool containers);
// The same for table text; the table is closed again.
bool decal_info_read_text(const char* text, bool containers);
// Forgets every row (and the containers' references) so that init reads the table again.
void decal_library_clear();
// Registers the table with the table check (app/table_check.h), read without containers; false
// when the registry refuses.
bool decal_library_check_register();

// The category callbacks of "Decals" and "Preload Decals".
void decal_container_loaded(stream2_container* container);
void decal_container_unloaded(stream2_container* container);

int decal_info_count();
const decal_info* decal_info_get(int index);
// The row index of a name (any case), -1 when none or null.
int decal_info_index(const char* name);
// The world's and the destruction materials' name for the same look-up.
inline int decal_info_index_by_name(const char* name) { return decal_info_index(name); }
// The row whose name has that name_crc (seed 0), -1 when none.
int decal_info_index_by_checksum(uint32_t checksum);
// The rows in table order (bucket by bucket, then along each chain); null at the end.
const decal_info* decal_info_first();
const decal_info* decal_info_next(const char* name);

// Fills a placement request from the row; nothing for -1 or a null request.
void decal_request_from_info(int index, decal_request* request);
