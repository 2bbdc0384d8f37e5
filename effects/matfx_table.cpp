/*
 * Turns the material effect table into rows of material layers and builds the effect maps that
 * stand in for an instance's own map. Reading fills the rows, preloading asks the streaming hooks
 * for a container per row, and material_map_library_get combines a row with an own map into a
 * reference-counted entry. A new entry waits in the pending list until
 * material_map_library_register gives its materials library handles; the last release destroys it.
 * Layers are resolved when the entry is built, so a material that cannot be found by then is left
 * out of that map.
 */
#include "effects/matfx_table.h"

#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "app/table_check.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "render/assets/material_library.h"
#include "render/resources/material.h"

namespace {

constexpr const char* const MATFX_LAYER_FLAG_NAMES[] = {"Stencil_write", "Stencil_test", "Stencil_clear",
                                                        "Additive_blending"};
constexpr int MATFX_LAYER_FLAG_COUNT = 4;

material_effect_info g_matfx_rows[MATFX_ROWS_MAX];
int g_matfx_row_count = 0;
int g_shards = -2;  // -2: not looked up yet
int g_nano = -2;

material_map_library_entry g_map_entries[MATERIAL_MAP_LIBRARY_SIZE];
material_map_library_entry* g_map_pending = nullptr;

// The file name of a path: what follows the last folder separator.
const char* matfx_file_part(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

// The text cut to size - 1 characters.
void matfx_copy_text(char* out, size_t size, const char* text) {
  // A null text gives an empty string. The terminator is written in every case, so size must be at
  // least 1.
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = '\0';
}

// One "Layer": its "Type" is required; "Material" names a file and an index, "Base" the object's
// own material.
bool matfx_layer_read(material_effect_layer& layer, const xml_node* element) {
  layer = material_effect_layer{};
  const xml_node* type = xtbl_get_required(element, "Type");
  if (!type) return false;
  bool ok = true;
  if (const xml_node* material = xtbl_find(type, "Material")) {
    const xml_node* name = xtbl_get_required(material, "Name");
    if (name) {
      char path[MATFX_FILENAME_SIZE] = {};
      matfx_copy_text(path, sizeof path, xtbl_get_filename(name));
      matfx_copy_text(layer.material_name, sizeof layer.material_name, matfx_file_part(path));
    } else {
      ok = false;
    }
    // A missing or negative index keeps the layer's default.
    int32_t index = 0;
    if (xtbl_try_read_int(&index, material, "Index") && index >= 0) layer.material_index = index;
  }
  // Read after Material so that it wins when both are present. An empty name or a negative index
  // is what map_kept_layers takes as the object's own material.
  if (xtbl_find(type, "Base")) {
    layer.material_name[0] = '\0';
    layer.material_index = -1;
  }
  if (const xml_node* flags = xtbl_find(element, "Flags"))
    layer.flags = xtbl_read_flags(flags, MATFX_LAYER_FLAG_NAMES, MATFX_LAYER_FLAG_COUNT, false);
  return ok;
}

// One "Effect"; false when part of it could not be read (what was read stays).
bool matfx_effect_read(material_effect_info& row, const xml_node* element) {
  row = material_effect_info{};
  bool ok = xtbl_read_string(row.name, sizeof row.name, element, "Name");
  const xml_node* layers = xtbl_get_required(element, "Layers");
  if (!layers) return false;
  int count = xml_count_children(layers, "Layer");
  // row.layers has room for MATFX_LAYERS_MAX; layers past that are dropped without making the read
  // fail.
  if (count > MATFX_LAYERS_MAX) count = MATFX_LAYERS_MAX;
  const xml_node* layer = xml_find_child(layers, "Layer");
  for (int i = 0; i < count && layer; ++i, layer = xml_find_next(layers, layer, "Layer")) {
    if (!matfx_layer_read(row.layers[row.layer_count], layer)) ok = false;
    // A layer that failed still takes its place, so the later ones keep their positions.
    ++row.layer_count;
  }
  return ok;
}

int matfx_find_once(int& cache, const char* name) {
  // A miss is cached as -1 too, so an absent name is searched for once.
  // material_effect_table_clear sets -2 again because row numbers belong to the table that was
  // read.
  if (cache == -2) cache = material_effect_find(name);
  return cache;
}

// ---- streaming ----

stream2_container* matfx_request_from_streaming(const char* container_name, const char* const* files, int count) {
  // A container that is already present is shared by taking another reference, which
  // material_effect_table_clear later releases through the row.
  if (stream2_container* found = stream2_container_find(container_name))
    return stream2_container_add_ref(found) ? found : nullptr;
  if (!package_set_is_open() || !package_set_load_container(container_name, 30)) return nullptr;
  for (int i = 0; i < count; ++i) package_set_load_list(files[i], MATERIAL_STREAM_TYPE, false);
  return package_set_container_end(false, false);
}

// The list's containers join the resident list (a missing list leaves its reason only).
void matfx_list_from_streaming(const char* list_name) { stream_list_load(list_name, nullptr, 0, 0); }

const matfx_stream_set MATFX_DEFAULT_STREAM_SET = {matfx_request_from_streaming, matfx_list_from_streaming};
matfx_stream_set g_matfx_stream_set = MATFX_DEFAULT_STREAM_SET;

// ---- effect maps ----

material_map_library_entry* map_entry_find(int matfx_index, const rl_material_map* own_map) {
  for (material_map_library_entry& e : g_map_entries)
    if (e.in_use && e.own_map == own_map && e.matfx_index == matfx_index) return &e;
  return nullptr;
}

void map_pending_remove(material_map_library_entry* entry) {
  // Walking the links rather than the entries lets the head be removed like any other. An entry
  // that is not in the list changes nothing.
  for (material_map_library_entry** link = &g_map_pending; *link; link = &(*link)->pending_next) {
    if (*link != entry) continue;
    *link = entry->pending_next;
    entry->pending_next = nullptr;
    return;
  }
}

// Everything the entry holds goes; the slot is free again.
void map_entry_destroy(material_map_library_entry* entry) {
  // Also cleans up after a build that stopped halfway, hence the null tests. The entry must leave
  // the pending list first, because the final reset wipes pending_next and would cut off the
  // entries behind it.
  map_pending_remove(entry);
  if (entry->effect_map) rl_material_map_release(entry->effect_map);
  for (uint32_t i = 0; i < entry->count; ++i)
    if (entry->materials[i]) entry->materials[i]->release();  // leaves the library first
  *entry = material_map_library_entry{};
}

// The layers of the row that can be drawn: a material layer whose file or index is missing from
// the row's container is dropped.
int map_kept_layers(const material_effect_info& row, rl_material_layer out[MATFX_LAYERS_MAX]) {
  // A base layer, a missing file and a good file give two kept layers, base first. The 0 in a base
  // layer is a placeholder that map_entry_build fills in for each material.
  int kept = 0;
  for (int l = 0; l < row.layer_count; ++l) {
    const material_effect_layer& layer = row.layers[l];
    if (layer.material_name[0] == '\0' || layer.material_index < 0) {
      out[kept++] = {0, RL_LAYER_BASE, 0};
      continue;
    }
    const material_file* file = material_library_find(layer.material_name, row.container);
    if (!file || static_cast<uint32_t>(layer.material_index) >= file->set.count) continue;
    out[kept++] = {file->set.handles[layer.material_index], layer.flags & MATFX_LAYER_PASSED_ON, 0};
  }
  return kept;
}

bool map_entry_build(material_map_library_entry* entry, int matfx_index, rl_material_map* own_map) {
  const material_effect_info& row = g_matfx_rows[matfx_index];
  entry->in_use = true;
  entry->own_map = own_map;
  entry->matfx_index = static_cast<uint16_t>(matfx_index);
  entry->ref_count = 1;
  // Set before the first step that can fail, because map_entry_destroy releases the materials up
  // to this count.
  entry->count = own_map->count;
  rl_material_layer kept[MATFX_LAYERS_MAX];
  entry->layer_count = map_kept_layers(row, kept);
  for (uint32_t i = 0; i < entry->count; ++i) {
    rl_material_layer* layers = entry->layers[i];
    for (int l = 0; l < entry->layer_count; ++l) {
      layers[l] = kept[l];
      // Each slot of the effect map builds on the matching slot of the own map: slot 2 takes
      // handles[2] as its base layer.
      if (kept[l].flags & RL_LAYER_BASE) layers[l].material = own_map->handles ? own_map->handles[i] : 0;
    }
    entry->materials[i] = rl_layered_material_new();
    if (!entry->materials[i]) return false;
    rl_layered_material_setup(entry->materials[i], layers, static_cast<int16_t>(entry->layer_count));
  }
  // entry->handles gets its values in material_map_library_register, so the map must not be shown
  // before registered is set. The pending list is how the pre-render pass finds the entry for that
  // step.
  entry->effect_map = rl_material_map_new(entry->handles, entry->count);
  if (!entry->effect_map) return false;
  entry->pending_next = g_map_pending;
  g_map_pending = entry;
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(matfx_stream_set, g_matfx_stream_set, MATFX_DEFAULT_STREAM_SET);

bool material_effect_table_read(const xml_node* table, const char* label) {
  // Clearing first releases the old rows' containers and forgets the cached row numbers.
  material_effect_table_clear();
  bool ok = true;
  for (const xml_node* e = xml_find_child(table, "Effect"); e && g_matfx_row_count < MATFX_ROWS_MAX;
       e = xml_find_next(table, e, "Effect")) {
    if (!matfx_effect_read(g_matfx_rows[g_matfx_row_count], e))
      ok = table_record_refused("material effect table", label, "Effect", g_matfx_row_count, e);
    // A refused row still counts, with whatever was read of it, so row numbers follow the order of
    // the elements.
    ++g_matfx_row_count;
  }
  return ok;
}

bool material_effect_table_load() {
  xml_node* table = xtbl_open(MATFX_FILE);
  if (!table) return false;
  const bool ok = material_effect_table_read(table, MATFX_FILE);
  xtbl_close(table);
  return ok;
}

void material_effect_table_clear() {
  for (material_effect_info& row : g_matfx_rows) {
    if (row.container) stream2_container_release(row.container);
    row = material_effect_info{};
  }
  g_matfx_row_count = 0;
  g_shards = -2;
  g_nano = -2;
}

int material_effect_count() { return g_matfx_row_count; }

const material_effect_info* material_effect_info_from_index(int index) {
  return index >= 0 && index < g_matfx_row_count ? &g_matfx_rows[index] : nullptr;
}

// Exact, case-sensitive match; with duplicate names the first row wins.
int material_effect_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_matfx_row_count; ++i)
    if (strcmp(g_matfx_rows[i].name, name) == 0) return i;
  return -1;
}

int material_effect_reconstructor_shards() { return matfx_find_once(g_shards, "reconstructor_shards"); }

int material_effect_weapon_hit(bool shards) {
  return shards ? material_effect_reconstructor_shards() : matfx_find_once(g_nano, "nanorifle_damage");
}

void matfx_stream_set_install(const matfx_stream_set& set) {
  // A null member falls back to the default, so both hooks can be called without a test.
  g_matfx_stream_set.request = set.request ? set.request : MATFX_DEFAULT_STREAM_SET.request;
  g_matfx_stream_set.preload_list = set.preload_list ? set.preload_list : MATFX_DEFAULT_STREAM_SET.preload_list;
}

void matfx_stream_set_reset() { g_matfx_stream_set = MATFX_DEFAULT_STREAM_SET; }

bool material_effect_table_preload() {
  for (int i = 0; i < g_matfx_row_count; ++i) {
    material_effect_info& row = g_matfx_rows[i];
    // A row whose request gave null is asked for again at the next call; the others keep the
    // reference they hold.
    if (row.container) continue;
    char container[MATFX_NAME_SIZE + 8];
    // A row named burn with a base layer and a material named fire asks for matfx_burn with the
    // single file fire.mat_pc.
    snprintf(container, sizeof container, "matfx_%.*s", MATFX_NAME_SIZE - 1, row.name);
    char files[MATFX_LAYERS_MAX][MATFX_NAME_SIZE + 8];
    const char* names[MATFX_LAYERS_MAX];
    int count = 0;
    for (int l = 0; l < row.layer_count; ++l) {
      if (row.layers[l].material_name[0] == '\0') continue;
      snprintf(files[count], sizeof files[count], "%.*s.mat_pc", MATFX_NAME_SIZE - 1, row.layers[l].material_name);
      // names points into this loop's own buffer, so a request hook must copy any name it wants to
      // keep.
      names[count] = files[count];
      ++count;
    }
    row.container = g_matfx_stream_set.request(container, names, count);
  }
  return true;
}

void material_effect_preload_layers(int index) {
  const material_effect_info* row = material_effect_info_from_index(index);
  if (!row) return;
  for (int l = 0; l < row->layer_count; ++l) {
    if (row->layers[l].material_name[0] == '\0') continue;
    char list[MATFX_NAME_SIZE + 8];
    snprintf(list, sizeof list, "%s.slw3", row->layers[l].material_name);
    g_matfx_stream_set.preload_list(list);
  }
}

material_map_library_entry* material_map_library_get(int matfx_index, rl_material_map* own_map) {
  if (matfx_index < 0 || matfx_index >= g_matfx_row_count) {
    msg_set("the material effect %d is not in the table", matfx_index);
    return nullptr;
  }
  if (!own_map || own_map->count > MATFX_MAP_MATERIALS_MAX) {
    msg_set("an effect map needs an own material map of at most %d materials", MATFX_MAP_MATERIALS_MAX);
    return nullptr;
  }
  // Two instances with the same own map and the same row share one entry: the second get raises
  // ref_count to 2 and builds nothing. Each successful get needs one release.
  if (material_map_library_entry* found = map_entry_find(matfx_index, own_map)) {
    ++found->ref_count;
    return found;
  }
  for (material_map_library_entry& e : g_map_entries) {
    if (e.in_use) continue;
    if (map_entry_build(&e, matfx_index, own_map)) return &e;
    map_entry_destroy(&e);  // the reason of the failed step stays
    return nullptr;
  }
  msg_set("the %d effect maps are in use", MATERIAL_MAP_LIBRARY_SIZE);
  return nullptr;
}

void material_map_library_release(material_map_library_entry* entry) {
  // With ref_count at 2 the first release only lowers it to 1; the second reaches 0 and destroys
  // the entry. A null or free entry is ignored.
  if (!entry || !entry->in_use || --entry->ref_count > 0) return;
  map_entry_destroy(entry);
}

bool material_map_library_register(material_map_library_entry* entry) {
  if (!entry || !entry->in_use) return false;
  if (entry->registered) return true;
  for (uint32_t i = 0; i < entry->count; ++i) {
    const int32_t handle = rl_material_library_add(&entry->materials[i]->face);
    // The entry stays pending and unregistered, so the next pre-render pass tries it again from
    // the first material.
    if (handle < 0) return false;
    entry->handles[i] = static_cast<uint32_t>(handle);
  }
  entry->registered = 1;
  map_pending_remove(entry);
  return true;
}

void material_effect_register_pending() {
  material_map_library_entry* next = nullptr;
  for (material_map_library_entry* e = g_map_pending; e; e = next) {
    // Registering unlinks the entry and nulls its pending_next, so the next one is read
    // beforehand.
    next = e->pending_next;
    material_map_library_register(e);
  }
}

int material_map_library_live_count() {
  int count = 0;
  for (const material_map_library_entry& e : g_map_entries) count += e.in_use;
  return count;
}

int material_map_library_pending_count() {
  int count = 0;
  for (const material_map_library_entry* e = g_map_pending; e; e = e->pending_next) ++count;
  return count;
}

uint32_t material_map_material_count(const rl_material_map* map) { return map && map->handles ? map->count : 0; }

// The check uses the same reader as the load, so both judge a table alike.
bool matfx_table_check_register() { return table_check_register(MATFX_FILE, material_effect_table_read); }
