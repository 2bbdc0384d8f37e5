#pragma once
// The effect tables: "effects.xtbl" (what the game names: a visual, a plain sound and an
// attack-loop-release sound under one name, with stop rules), "vfx.xtbl" (each visual: its
// template container, culling radius, level of detail, sight blocker, radial blur and the game
// modes it is resident in) and "radial_blur.xtbl" (the screen blurs a visual may start). Read once
// at start-up, extended by content packages; rows stay in place for the program's life. The
// template containers of the visuals stream in for single player and are swapped when a
// multiplayer match starts or ends. Main thread only.

#include <cstdint>

struct radial_blur_info;
struct stream2_container;
struct vfx_effect_template;
struct xml_node;

constexpr int EFFECT_INFO_MAX = 1500;
constexpr int VFX_INFO_MAX = 650;
// Rows of "radial_blur.xtbl"; later rows are refused.
constexpr int RADIAL_BLUR_INFO_MAX = 64;
constexpr int EFFECT_TEMPLATE_INDEX_SIZE = 1500;
constexpr int EFFECT_NAME_SIZE = 64;

constexpr uint8_t EFFECT_FLAG_KILL_SOUND_WHEN_DONE = 0x01;
constexpr uint8_t EFFECT_FLAG_SOUND_FOLLOWS_EFFECT = 0x02;
constexpr uint8_t EFFECT_FLAG_VFX_KILL_PARTICLES = 0x04;
constexpr uint8_t EFFECT_FLAG_STOP_WHEN_HOST_DESTROYED = 0x08;

constexpr uint32_t VFX_FLAG_LOADED = 0x03;
constexpr uint32_t VFX_FLAG_BLOCKER = 0x04;
constexpr uint32_t VFX_FLAG_MULTIPLAYER = 0x08;
constexpr uint32_t VFX_FLAG_SINGLEPLAYER = 0x10;

enum vfx_streaming_category {
  VFX_STREAMING_PRELOAD = 0,
  VFX_STREAMING_MULTIPLAYER = 1,
  VFX_STREAMING_ENVIRONMENTAL = 2
};

struct effect_info {
  char name[EFFECT_NAME_SIZE] = {};
  int32_t visual = -1;     // row of the visual table
  int32_t sound = -1;      // plain sound id
  int32_t sound_alr = -1;  // attack-loop-release sound id
  float kill_fade_time = 0.0f;
  uint8_t flags = 0;
};

struct radial_blur_info {
  char name[EFFECT_NAME_SIZE] = {};
  float strength = 0.0f;
  float duration = 0.0f;
  float radius = 0.0f;
  float distance_fade = 0.0f;
  int32_t priority = 0;
};

struct vfx_info {
  char name[EFFECT_NAME_SIZE] = {};
  char file_name[EFFECT_NAME_SIZE] = {};  // the template container, ".cefct_pc"
  float radius = 1.0f;
  float blocker_opacity = -1.0f;
  int32_t blocker_lifespan = -1;
  uint32_t flags = 0;
  vfx_effect_template* effect_template = nullptr;
  stream2_container* container = nullptr;
  int32_t streaming_category = VFX_STREAMING_ENVIRONMENTAL;
  const radial_blur_info* radial_blur = nullptr;
  bool has_lod = false;
  bool lod_view = false;
  bool lod_restore = false;
  bool lod_update = false;
  float lod_minimum_time = 0.0f;
  float lod_spawn_distance = 1e8f;
  float lod_fading_start = 1e10f;
  float lod_fading_end = 1e10f;
  float start_time = 0.0f;
};

// Start-up (once): the radial blur table, the visual table with its containers, the effect table,
// then the row of "wep_bullet_impact_flesh_no_blood". False with a reason naming the file when a
// table is missing or damaged.
bool effects_init();
// Forgets every row, template and container (tests, shut-down); effects_init may run again.
void effect_tables_reset();

// -1: "effects.xtbl"; 0 or more: that content package's table, appended. False with a reason when
// the file is missing or damaged (a content package without the table is no failure).
bool effect_table_load(int index);
// The same from parsed tables (`label` names the file in messages).
bool effect_table_read(const xml_node* table, const char* label);
// Mode 0 appends the rows (the base table empties the table first); mode 1 is the multiplayer pass:
// only the containers of multiplayer-only rows are requested.
bool vfx_table_load(int mode, int index);
bool vfx_table_read(const xml_node* table, const char* label, int mode, int index);
bool radial_blur_table_load();
bool radial_blur_table_read(const xml_node* table, const char* label);

// Rows by name (any case); -1 or null when there is none or the name is null.
int effect_find_index(const char* name);
int vfx_find_index(const char* name);
const radial_blur_info* radial_blur_find(const char* name);
// Rows by index; null outside the table.
const effect_info* effect_info_from_index(int index);
vfx_info* vfx_info_from_index(int index);
int effect_info_count();
int vfx_info_count();
int radial_blur_info_count();
// The budget category (0 to 3) of the row's template; 1 when the row has no loaded template.
int effect_category(int row);
// The culling radius of the row's visual; 1.0 when the row has none.
float effect_template_radius(int row);
// The row of "wep_bullet_impact_flesh_no_blood", -1 when the table lacks it.
int effect_index_flesh_no_blood();

// Template containers: the base game (-1) or a content package's new rows.
bool vfx_containers_load(int index);
// Holds the single-player containers of the rows from `first` on: rows of both modes, then rows of
// single player only.
void vfx_containers_hold(int first);
void vfx_enter_multiplayer();
void vfx_leave_multiplayer();
// A content package's tables (the package-load hook; -1 does nothing): its visuals with their
// containers, then its effect rows, appended. Its unload drops those rows and their containers
// again, so loading the package once more does not repeat them. One package at a time.
bool effect_tables_package_load(int package);
bool effect_tables_package_unload(int package);
// Gives back the texture pack memory of the visual containers.
void vfx_containers_release();

// The stream set the containers come from; tests install a recording one.
struct vfx_stream_set {
  // The held container of the template file, found or requested; null when none can be had.
  stream2_container* (*request)(const char* file_name);
  // Drops the hold of a container.
  void (*release)(stream2_container* container);
  // Loads or unloads a texture pack (".cpeg_pc").
  void (*pack_load)(const char* name);
  void (*pack_unload)(const char* name);
};
// Null entries take the defaults (the streaming system's package sets).
void vfx_stream_set_install(const vfx_stream_set& set);
void vfx_stream_set_reset();

// The loaded templates by file name (1500 entries); null when the name is not indexed.
vfx_effect_template* effect_template_find(const char* file_name);
// The container callbacks of stream type 12: a template is built from the blocks and indexed when
// its name is new; on unload it is released and its name dropped. False when refused.
bool effect_template_on_load(const char* name, const void* cpu_data, uint32_t cpu_size, const void* gpu_data,
                             uint32_t gpu_size);
void effect_template_on_unload(const char* name);
// Registers the two callbacks for stream type 12 (".cefct_pc").
bool effect_template_stream_type_register();

// Registers the table checks of the effect, visual and radial blur tables (effects' registry).
bool effect_tables_checks_register();
