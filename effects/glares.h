#pragma once
// The glare table ("glares.xtbl"): light glares, each a corona bitmap with a colour, an intensity
// and a rule for its radius, and optionally a volumetric light cone with its own bitmap. Read once
// at start-up; the bitmaps are looked up (and so kept) by name. Beside it, 256 spare glare records
// on a ring for the renderer's coronas.

#include <cstdint>

struct xml_node;

constexpr int GLARE_INFO_MAX = 64;
constexpr int GLARE_NAME_SIZE = 32;
constexpr int GLARE_SPARE_RECORDS = 256;

struct glare_info {
  char name[GLARE_NAME_SIZE] = {};
  uint8_t light_color[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  int32_t corona_bitmap = -1;
  float fixed_radius = 0.0f;  // 0 for a variable radius
  float max_radius = 0.0f;
  float scale_factor = 0.0f;
  float distance_factor = 0.0f;
  float diminish_distance = 0.0f;
  int32_t volumetric_bitmap = -1;  // -1: no volumetric cone
  float volumetric_height = 0.0f;
  float volumetric_length = 0.0f;
  float volumetric_scale = 0.0f;
  float cone_half_angle = 180.0f;  // degrees
  float intensity = 0.0f;
  uint8_t rear_view = 0;
};

struct glare_spare {
  glare_spare* next = nullptr;
  glare_spare* previous = nullptr;
};

// Reads "glares.xtbl"; a missing file gives an empty table (true), one that does not parse is
// false with the file and reason. More than GLARE_INFO_MAX rows keep the first ones and report
// the rest.
bool glare_table_load();
// Reads a parsed table into the program's rows; false when something was skipped or defaulted.
bool glare_table_read(const xml_node* table, const char* label);
// Fills the row at the current count from a "Glare" element; false when the table is full.
bool glare_read_row(const xml_node* element);
int glare_info_count();
const glare_info* glare_info_from_index(int index);
void glare_table_reset();

// Links the 256 spare records into an empty ring (start-up and the game-end reset).
void glare_spare_list_reset();
// Records linked in the spare ring.
int glare_spare_count();

// Registers the table check of the glare table (effects' registry).
bool glares_check_register();
