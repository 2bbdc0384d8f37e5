/*
 * Runs in two phases around the streaming of character containers. During a table build,
 * character_containers_build reads prop items into a temporary table, turns each character element
 * into a file plan, and queues the plan as a container on which one reference is kept. Later the
 * streaming callbacks set up what arrived: characters with their bones and props first, then the
 * heads, because a head may need the rig instance that a prop item has just added. Heads live in
 * fixed arrays with their own string pool, filled by head_info_parse and emptied by heads_reset;
 * humans pick from the slots that loading fills.
 */
#include "characters/character_containers.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/path.h"
#include "base/random.h"
#include "base/string_pool.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/morph_library.h"

namespace {

constexpr const char* NO_LOD_HEAD = "None";
constexpr const char* PLAYER_MODEL = "ruduv.cmeshx";
constexpr const char* PLAYER_DLC_NAME = "zvk_PC_DLC";
constexpr const char* CHARACTER_EXTENSION = ".ccmesh_pc";
constexpr const char* STATIC_EXTENSION = ".csmesh_pc";
constexpr const char* TEXTURE_EXTENSION = ".cpeg_pc";
// This and the material extension carry no leading dot, unlike the others. with_extension supplies
// it, so a model "hat" still becomes "hat.cmorph_pc".
constexpr const char* MORPH_EXTENSION = "cmorph_pc";
constexpr const char* MATERIAL_EXTENSION = "mat_pc";
constexpr const char* RIG_EXTENSION = ".rig_pc";
// Containers a build can hold references to (the character table's entries, base and packages).
constexpr int HELD_CONTAINERS_MAX = CHARACTER_INFO_MAX;

// Records and slots sit in fixed arrays, so the head pointers kept by characters and slots stay
// valid addresses while heads are added. The names in the records point into the string pool, so
// pool, records and slots have to be emptied together, as heads_reset does.
struct head_state {
  string_pool strings{"Human hap strings"};
  char buffer[HEAD_STRING_POOL_SIZE] = {};
  // False until heads_reset has given the pool its buffer; head_info_parse checks it before
  // interning anything.
  bool attached = false;
  head_info heads[HEAD_INFO_MAX];
  int count = 0;
  head_slot slots[HEAD_SLOT_COUNT];
};

head_state& heads() {
  static head_state instance;
  return instance;
}

struct container_state {
  // The first held_count entries are distinct containers, each with exactly one reference owned
  // here. hold keeps it that way and character_containers_release gives them back.
  stream2_container* held[HELD_CONTAINERS_MAX] = {};
  int held_count = 0;
  // Filled by the streaming code between container_collect_begin and container_collect_end. No
  // reference is released for these entries, only for the held ones.
  stream2_container* collected[CHARACTER_CONTAINER_COLLECT_MAX] = {};
  int collected_count = 0;
};

container_state& containers() {
  static container_state instance;
  return instance;
}

// ---- names ----

// `name` with its extension replaced by `extension` (a dot is put in when `extension` has none),
// into `out`; false when the result does not fit.
bool with_extension(char* out, size_t size, const char* name, const char* extension) {
  return name && name[0] && path_set_extension(out, size, name, extension, false);
}

// The copy includes the terminator and is not freed singly: it lasts until the pool goes back to
// an earlier mark. Null means the pool is full.
const char* pool_copy(mempool_base* pool, const char* text) {
  const size_t n = strlen(text) + 1;
  void* memory = pool->allocate(n, 1);
  if (!memory) return nullptr;
  memcpy(memory, text, n);
  return static_cast<const char*>(memory);
}

// The "Filename" of `element` with `extension`, copied into the pool; null without one. `*failed`
// is set when the name does not fit or the pool is full.
const char* pooled_file(mempool_base* pool, const xml_node* element, const char* extension, bool* failed) {
  const char* file = element ? xtbl_get_filename(element) : nullptr;
  if (!file || !file[0]) return nullptr;
  char name[STREAM2_NAME_SIZE];
  if (!with_extension(name, sizeof name, file, extension)) {
    debug_printf("The item mesh \"%.80s\" has a name too long for a container\n", file);
    return nullptr;
  }
  // The name is built in a local buffer first, so the pool spends only the bytes the final name
  // needs.
  const char* kept = pool_copy(pool, name);
  if (!kept) *failed = true;
  return kept;
}

// ---- the plan of one container ----

class plan_writer {
 public:
  // The plan must arrive with its name set and its file count at zero: the name is used in the
  // messages and files are appended from the count onward.
  plan_writer(character_container_plan* plan, container_file_exists_fn exists) : plan_(plan), exists_(exists) {}

  // Lists `name` with `extension` (always, or only when the file exists); false when it does not
  // fit or the list is full.
  bool add(const char* name, const char* extension, int stream_type, bool only_when_present) {
    char file[STREAM2_NAME_SIZE];
    if (!with_extension(file, sizeof file, name, extension)) {
      msg_set("The container %s: the file name \"%.80s\" with \"%s\" is too long", plan_->name, name ? name : "",
              extension);
      return false;
    }
    // An optional file that is absent counts as success, so callers can chain calls and stop only
    // on real failures.
    if (only_when_present && !exists_(file)) return true;
    // Different sources can lead to one file: "hat.csmesh_pc" and "hat.ccmesh_pc" both ask for
    // "hat.cpeg_pc", which is listed once. The comparison ignores case. It comes before the
    // capacity check, so a repeated name still succeeds when the list is full.
    for (int i = 0; i < plan_->file_count; ++i)
      if (strcasecmp(plan_->files[i].name, file) == 0) return true;
    if (plan_->file_count == CHARACTER_CONTAINER_FILES_MAX) {
      msg_set("The container %s lists more than %d files", plan_->name, CHARACTER_CONTAINER_FILES_MAX);
      return false;
    }
    character_container_file& f = plan_->files[plan_->file_count++];
    str_ncopy(f.name, file, sizeof f.name);
    f.stream_type = static_cast<uint8_t>(stream_type);
    return true;
  }

  // A mesh file with its texture when that exists.
  bool add_mesh(const char* name, const char* extension, int stream_type, bool with_texture) {
    return add(name, extension, stream_type, false) &&
           (!with_texture || add(name, TEXTURE_EXTENSION, CONTAINER_TEXTURE_TYPE, true));
  }

 private:
  character_container_plan* plan_;
  container_file_exists_fn exists_;
};

// The texture of a named head is listed without asking whether it exists, while its morph and
// material are listed only when present. A false result means that a name did not fit or the list
// is full, and ends the whole plan.
bool plan_heads(plan_writer& w, const xml_node* character, const character_prop_item_table* items) {
  const xml_node* list = xtbl_find(character, "Heads");
  for (const xml_node* head = xml_find_child(list, "Head"); head; head = xml_find_next(list, head, "Head")) {
    const char* lod = xtbl_get_text(head, "Lod_Head");
    // The LOD mesh goes into this container only when the LOD head is one of the prop items read
    // for this build. "None", in any case, and names outside that table add no mesh.
    if (lod && strcasecmp(lod, NO_LOD_HEAD) != 0 && character_prop_item_find(items, lod) &&
        !w.add(lod, CHARACTER_EXTENSION, CONTAINER_CHARACTER_MESH_TYPE, false))
      return false;
    const char* name = xtbl_get_text(head, "Name");
    if (!name || !name[0]) continue;
    if (!w.add(name, TEXTURE_EXTENSION, CONTAINER_TEXTURE_TYPE, false) ||
        !w.add(name, MORPH_EXTENSION, CONTAINER_MORPH_TYPE, true) ||
        !w.add(name, MATERIAL_EXTENSION, CONTAINER_MATERIAL_TYPE, true))
      return false;
  }
  return true;
}

// Rows 7 to 9 for one item or sub-item.
bool plan_item(plan_writer& w, const xml_node* item, const character_prop_item_table* items) {
  const item_container_info* info = character_prop_item_find(items, xtbl_get_text(item, "Name"));
  // An item outside the table is no error: it simply adds nothing to this container.
  if (!info) return true;
  // Only "Character prop" items bring textures. A "Character prop mesh only" item lists its
  // meshes, plus a morph beside a character mesh if that file exists.
  const bool textures = info->character_prop != 0;
  if (info->static_mesh && !w.add_mesh(info->static_mesh, STATIC_EXTENSION, CONTAINER_STATIC_MESH_TYPE, textures))
    return false;
  if (info->character_mesh) {
    if (!w.add_mesh(info->character_mesh, CHARACTER_EXTENSION, CONTAINER_CHARACTER_MESH_TYPE, textures)) return false;
    if (!w.add(info->character_mesh, MORPH_EXTENSION, CONTAINER_MORPH_TYPE, true)) return false;
  }
  return true;
}

bool plan_props(plan_writer& w, const xml_node* character, const character_prop_item_table* items) {
  const xml_node* props = xtbl_find(character, "Props");
  for (const xml_node* prop = xml_find_child(props, "Prop"); prop; prop = xml_find_next(props, prop, "Prop")) {
    const xml_node* list = xtbl_get_required(prop, "Items");
    // A prop without an item list is logged and skipped, and the remaining props are still
    // planned.
    if (!list) {
      debug_printf("%s\n", thread_scratch_text());
      continue;
    }
    for (const xml_node* item = xml_find_child(list, "Item"); item; item = xml_find_next(list, item, "Item")) {
      if (!plan_item(w, item, items)) return false;
      const xml_node* subs = xtbl_find(item, "Sub_Items");
      for (const xml_node* sub = xml_find_child(subs, "Sub_Item"); sub; sub = xml_find_next(subs, sub, "Sub_Item"))
        if (!plan_item(w, sub, items)) return false;
    }
  }
  return true;
}

// ---- building ----

void hold(stream2_container* c) {
  container_state& s = containers();
  for (int i = 0; i < s.held_count; ++i) {
    if (s.held[i] == c) {
      stream2_container_release(c);  // held once already
      return;
    }
  }
  if (s.held_count == HELD_CONTAINERS_MAX) {
    debug_printf("*** Warning: no room to hold the character container %s ***\n", c->name);
    stream2_container_release(c);
    return;
  }
  s.held[s.held_count++] = c;
}

// Queues one character's container unless it exists already.
void build_one(const xml_node* character, const character_prop_item_table* items, bool collect) {
  // One plan shared by all calls, so this function must not be entered twice at the same time.
  // character_container_plan_build resets its name and file count at the start, so no files carry
  // over from the previous character.
  static character_container_plan plan;
  if (!character_container_plan_build(character, items, cf_file_exists, &plan)) {
    debug_printf("*** Warning: character container not built: %s ***\n", thread_scratch_text());
    return;
  }
  // Characters may name the same shared container. Once a container of that name exists, a later
  // character leaves it as it is, so its own files are not merged in.
  if (stream2_container_find(plan.name)) return;
  if (!package_set_load_container(plan.name, plan.category)) {
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    return;
  }
  for (int i = 0; i < plan.file_count; ++i) {
    // A file that cannot be listed costs only a warning; the container is still finished with the
    // others.
    if (!package_set_load_list(plan.files[i].name, plan.files[i].stream_type, false))
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
  stream2_container* c = package_set_container_end(true, collect);
  if (!c) {
    debug_printf("*** Warning: character container %s not built: %s ***\n", plan.name, thread_scratch_text());
    return;
  }
  hold(c);
}

// A table that cannot be opened counts as success: the containers are then built without prop
// items. Only the base table is expected to exist, so a package without one passes silently. False
// comes only from character_prop_items_read running out of pool memory.
bool read_items(int package, mempool_base* pool, character_prop_item_table* table) {
  xml_node* parsed = package < 0 ? xtbl_open(ITEMS_3D_TABLE_FILE) : xtbl_open_dlc(package, ITEMS_3D_TABLE_FILE);
  if (!parsed) {
    if (package < 0) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    return true;
  }
  const bool ok = character_prop_items_read(parsed, pool, table);
  xtbl_close(parsed);
  return ok;
}

void build_all(int package, const character_prop_item_table* items) {
  xml_node* parsed = package < 0 ? xtbl_open(CHARACTER_TABLE_FILE) : xtbl_open_dlc(package, CHARACTER_TABLE_FILE);
  if (!parsed) {
    if (package < 0) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    return;
  }
  container_state& s = containers();
  s.collected_count = 0;
  // The collection is begun only for a package load outside a packaged run, and the flag also
  // records whether it did begin, so container_collect_end is called only to match a successful
  // begin.
  const bool collecting = package >= 0 && !package_set_packaged_run() &&
                          container_collect_begin(s.collected, CHARACTER_CONTAINER_COLLECT_MAX);
  for (const xml_node* c = xml_find_child(parsed, "Character"); c; c = xml_find_next(parsed, c, "Character"))
    build_one(c, items, collecting);
  if (collecting) {
    const int gathered = container_collect_end();
    // A negative result is stored as zero, so the count can be used directly.
    s.collected_count = gathered > 0 ? gathered : 0;
  }
  xtbl_close(parsed);
}

// ---- load and unload ----

// The rig of a name: with ".rig_pc", as given, or without its extension (the rig library files
// rigs under their file's stem).
const anim_rig* rig_named(const char* name) {
  if (!name || !name[0]) return nullptr;
  char file[CF_NAME_SIZE];
  if (with_extension(file, sizeof file, name, RIG_EXTENSION))
    if (const anim_rig* rig = anim_rig_get(file)) return rig;
  if (const anim_rig* rig = anim_rig_get(name)) return rig;
  return path_strip_extension(file, sizeof file, name) ? anim_rig_get(file) : nullptr;
}

constexpr const char* BONE_NAMES[CHARACTER_BONE_COUNT] = {"spine", "spine1", "pelvis", "head",   "neck",
                                                          "l-eye", "r-eye",  "l-calf", "r-calf", "camera"};

// The item's view when it brings a rig instance into this container (no container of its own,
// not a multiplayer item, a character mesh).
bool item_in_container(const character_prop_item& item, character_item_view* view) {
  return item.item && character_services_get().item_info_view(item.item, view) && !view->container &&
         !view->multiplayer && view->character_mesh_name && view->name;
}

void prop_item_loaded(character_prop_item& item, stream2_container* container, const anim_rig* character_rig) {
  character_item_view view;
  if (item_in_container(item, &view)) {
    if (!rig_instance_add(character_mesh_find(view.character_mesh_name, container), view.name, container,
                          rig_named(view.rig_name), view.character_mesh_name))
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
  // Reset first, so an item with no attachment name, or one the rig does not know, ends at -1. A
  // tag of that name takes precedence over a bone.
  item.attachment_point = -1;
  if (!item.character_prop) return;
  item.attachment_point = anim_rig_find_tag(character_rig, item.character_prop);
  if (item.attachment_point == -1) item.attachment_point = anim_rig_find_bone(character_rig, item.character_prop);
}

void prop_item_unloaded(const character_prop_item& item, stream2_container* container) {
  character_item_view view;
  if (!item_in_container(item, &view)) return;
  rig_instance_remove(rig_instance_find(view.name, container));
}

// Sets up one character of the container; false when it was set up before.
bool character_loaded(character_info* info, stream2_container* container) {
  // The instance under the character's name doubles as the mark that setup has run for this
  // container.
  if (rig_instance_find(info->name, container)) return false;
  const character_mesh* mesh = character_mesh_find(info->model, container);
  const anim_rig* rig = rig_named(info->rig);
  // Without a rig the bone indices keep the values they had. Each index follows the order of
  // BONE_NAMES, so bones[3] is "head".
  if (rig)
    for (int i = 0; i < CHARACTER_BONE_COUNT; ++i) info->bones[i] = anim_rig_find_bone(rig, BONE_NAMES[i]);
  if (!rig_instance_add(mesh, info->name, container, rig, info->model))
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  for (int p = 0; p < info->prop_count; ++p) {
    character_prop& prop = info->props[p];
    for (int i = 0; i < prop.item_count; ++i) {
      prop_item_loaded(prop.items[i], container, rig);
      for (int s = 0; s < prop.items[i].sub_item_count; ++s)
        prop_item_loaded(prop.items[i].sub_items[s], container, rig);
    }
  }
  return true;
}

int free_head_slot() {
  for (int i = 0; i < HEAD_SLOT_COUNT; ++i)
    if (!heads().slots[i].in_use) return i;
  return -1;
}

// Gives null for a null item or when the service has no view of it.
const char* item_name(const item_info* item) {
  character_item_view view;
  return item && character_services_get().item_info_view(item, &view) ? view.name : nullptr;
}

void head_loaded(head_info* head, stream2_container* container) {
  character_item_view base;
  const bool has_base = head->base_item && character_services_get().item_info_view(head->base_item, &base);
  head->head_morph = mesh_morph_slot_index(head->name, container);
  head->base_morph =
      has_base && base.character_mesh_name ? mesh_morph_slot_index(base.character_mesh_name, container) : -1;
  // A LOD mesh already found by head_info_parse in a container of its own is kept. Otherwise it is
  // looked up here, in the character's container.
  if (!head->lod_mesh && strcasecmp(head->lod_name, NO_LOD_HEAD) != 0)
    head->lod_mesh = character_mesh_find(head->lod_name, container);
  const int index = free_head_slot();
  // The head then has no slot, and character_pick_head_slot answers -1 whenever it draws that
  // head.
  if (index < 0) {
    debug_printf("*** Warning: all %d head slots are in use: the head %s of %s gets none ***\n", HEAD_SLOT_COUNT,
                 head->name, container->name);
    return;
  }
  head_slot& slot = heads().slots[index];
  slot = head_slot{};
  slot.in_use = slot.flag = 1;
  slot.container = container;
  slot.head = head;
  if (head->pending_item) {
    // The base item had no rig instance when the head was parsed, so the one that a prop item
    // added to this container is used. This is why characters and props must be set up before
    // heads.
    slot.rig_record = rig_instance_find(item_name(head->pending_item), container);
  } else {
    const character_mesh* mesh = head->rig_record ? head->rig_record->mesh : nullptr;
    // Here the base instance was already found at parse time. Its mesh is reused for a new
    // instance under the head's own name, and this slot is answerable for removing it.
    if (!rig_instance_add(mesh, head->name, container, head->rig, nullptr))
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    slot.rig_record = rig_instance_find(head->name, container);
  }
  slot.material = material_library_find(head->name, container);
}

void head_slot_unloaded(head_slot& slot) {
  head_info* head = slot.head;
  // Only a LOD mesh taken from this container is forgotten. For one from another container
  // head_info_parse has set the LOD name to "None", so the test leaves that pointer alone.
  if (head && head->lod_mesh && strcasecmp(head->lod_name, NO_LOD_HEAD) != 0) head->lod_mesh = nullptr;
  if (head && head->pending_item) {
    // The slot's instance was found under the base item's name, not added by head_loaded, so it is
    // not removed here; only the head's pointer is cleared. The other branch removes the instance
    // added under the head's name.
    head->rig_record = nullptr;
  } else {
    rig_instance_remove(slot.rig_record);
  }
  slot = head_slot{};
}

}  // namespace

// ---- prop items ----

bool character_prop_items_read(const xml_node* parsed, mempool_base* pool, character_prop_item_table* table) {
  for (const xml_node* item = xml_find_child(parsed, "Item"); item; item = xml_find_next(parsed, item, "Item")) {
    const char* category = xtbl_get_required_text(item, "streaming_category");
    if (!category) continue;
    const bool prop = strcasecmp(category, "Character prop") == 0;
    if (!prop && strcasecmp(category, "Character prop mesh only") != 0) continue;
    const char* name = xtbl_get_required_text(item, "Name");
    // The repeat check runs before any allocation, so a second item of the same name costs no pool
    // memory and the first record stands.
    if (!name || !name[0] || character_prop_item_find(table, name)) continue;
    if (strlen(name) >= STREAM2_NAME_SIZE) {
      debug_printf("The prop item \"%.80s\" (line %d): its name is too long\n", name, item->line);
      continue;
    }
    bool failed = false;
    void* memory = pool->allocate(sizeof(item_container_info), alignof(item_container_info));
    if (!memory) {
      msg_set("No room for the prop item \"%s\" in \"%s\"", name, pool->name());
      return false;
    }
    // Built in place in pool memory and never destroyed: the record holds only pointers and a
    // byte, and goes when the pool is released to its mark.
    item_container_info* info = new (memory) item_container_info();
    info->static_mesh = pooled_file(pool, xtbl_find(item, "Mesh"), STATIC_EXTENSION, &failed);
    info->character_mesh = pooled_file(pool, xtbl_find(item, "character_mesh"), CHARACTER_EXTENSION, &failed);
    info->character_prop = prop ? 1 : 0;
    if (failed) {
      msg_set("No room for the mesh names of the prop item \"%s\" in \"%s\"", name, pool->name());
      return false;
    }
    if (table->insert(name, info) == character_prop_item_table::NONE)
      debug_printf("The prop item \"%s\" (line %d) is left out: the table of %d is full\n", name, item->line,
                   CHARACTER_PROP_ITEM_CAPACITY);
  }
  return true;
}

const item_container_info* character_prop_item_find(const character_prop_item_table* table, const char* name) {
  if (!table || !name) return nullptr;
  // The table's find needs a non-const table, hence the cast. It yields a pointer to the stored
  // record pointer, which is why the result is dereferenced once more.
  item_container_info* const* found = const_cast<character_prop_item_table*>(table)->find(name);
  return found ? *found : nullptr;
}

// ---- container builds ----

bool character_container_plan_build(const xml_node* character, const character_prop_item_table* items,
                                    container_file_exists_fn exists, character_container_plan* out) {
  // Cleared before the first check that can fail. After a false result the plan may still hold a
  // partial list and must not be used.
  out->file_count = 0;
  out->name[0] = 0;
  const char* name = xtbl_get_required_text(character, "Name");
  if (!name || !name[0]) return false;
  const char* model = xtbl_get_required_filename(character, "Model");
  if (!model || !model[0]) {
    msg_set("The character \"%.80s\" has no model", name);
    return false;
  }
  const char* shared = xtbl_get_text(character, "shared_container");
  const char* container = shared && shared[0] ? shared : name;
  // Room for the terminator is needed: a 64-byte buffer takes a name of up to 63 characters.
  // Checking first keeps an overlong name from being cut short into a different container's name.
  if (strlen(container) >= sizeof out->name) {
    msg_set("The container name \"%.80s\" is longer than %zu characters", container, sizeof out->name - 1);
    return false;
  }
  str_ncopy(out->name, container, sizeof out->name);
  // Either the model or the character's own name is enough to make it a player container, ignoring
  // case. A shared container name plays no part in this choice.
  out->category = strcasecmp(model, PLAYER_MODEL) == 0 || strcasecmp(name, PLAYER_DLC_NAME) == 0
                      ? PLAYER_STREAM_CATEGORY
                      : HUMAN_STREAM_CATEGORY;
  plan_writer w(out, exists);
  // The chain fixes the listing order: model morph, model mesh and texture, heads, then props. It
  // stops at the first failure, whose message is then still the reason to report.
  return w.add(model, MORPH_EXTENSION, CONTAINER_MORPH_TYPE, true) &&
         w.add_mesh(model, CHARACTER_EXTENSION, CONTAINER_CHARACTER_MESH_TYPE, true) &&
         plan_heads(w, character, items) && plan_props(w, character, items);
}

bool character_containers_build(int package, mempool_base* pool) {
  if (!pool) pool = static_memory_pool();
  if (!pool) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  // Taken before any item is read, so that everything the build takes from the pool can be given
  // back in one step.
  const size_t mark = pool->get_mark();
  const char* set = package < 0 ? "character_containers" : "dlc_character_containers";
  if (!package_set_open(0, nullptr, set, nullptr)) {
    debug_printf("*** Warning: no character containers: %s ***\n", thread_scratch_text());
    // Having no package set is only a warning, and the caller can carry on loading without
    // character containers.
    return true;
  }
  static character_prop_item_table items;
  items.clear();
  if (read_items(package, pool, &items)) {
    build_all(package, &items);
  } else {
    debug_printf("*** Warning: no character containers: %s ***\n", thread_scratch_text());
  }
  // Emptied before the pool is released, because its records point into that memory and the table
  // outlives this call. The set is closed even when reading the items failed, to match the
  // successful open above.
  items.clear();
  package_set_close();
  pool->release_to_mark(mark);
  return true;
}

int character_containers_held() { return containers().held_count; }

stream2_container* character_container_held(int index) {
  return index >= 0 && index < containers().held_count ? containers().held[index] : nullptr;
}

// Zeroing the counts makes a second call harmless: no reference is given back twice.
void character_containers_release() {
  container_state& s = containers();
  for (int i = 0; i < s.held_count; ++i) stream2_container_release(s.held[i]);
  s.held_count = 0;
  s.collected_count = 0;
}

int character_containers_collected() { return containers().collected_count; }

// ---- load and unload ----

void character_container_loaded(stream2_container* container) {
  if (!container || character_info_count() == 0) return;
  for (int i = 0; i < character_info_count(); ++i) {
    character_info* info = character_info_edit(i);
    // A character that is already set up ends the whole call, so a repeated notice for the same
    // container does not fill further head slots.
    if (info->container == container && !character_loaded(info, container)) return;
  }
  head_state& h = heads();
  for (int i = 0; i < h.count; ++i)
    if (h.heads[i].container == container) head_loaded(&h.heads[i], container);
}

void character_container_unloaded(stream2_container* container) {
  if (!container || character_info_count() == 0) return;
  for (int i = 0; i < character_info_count(); ++i) {
    character_info* info = character_info_edit(i);
    if (info->container != container) continue;
    rig_instance* record = rig_instance_find(info->name, container);
    // No instance means this character is not set up or was already taken down; the call ends
    // there, so the props and head slots after it are left alone as well.
    if (!record) return;
    rig_instance_remove(record);
    for (int32_t& bone : info->bones) bone = -1;
    for (int p = 0; p < info->prop_count; ++p) {
      const character_prop& prop = info->props[p];
      for (int k = 0; k < prop.item_count; ++k) {
        prop_item_unloaded(prop.items[k], container);
        for (int s = 0; s < prop.items[k].sub_item_count; ++s)
          prop_item_unloaded(prop.items[k].sub_items[s], container);
      }
    }
  }
  // Slots are freed after the characters and props. Each freed slot is reset to its defaults and
  // can be taken by the next container that loads.
  for (head_slot& slot : heads().slots)
    if (slot.in_use && slot.container == container) head_slot_unloaded(slot);
}

bool character_container_callbacks_install() {
  // The player category is attempted only when the human one succeeded; true means both are
  // installed.
  return stream_category_set_callbacks(HUMAN_STREAM_CATEGORY, character_container_loaded,
                                       character_container_unloaded) &&
         stream_category_set_callbacks(PLAYER_STREAM_CATEGORY, character_container_loaded,
                                       character_container_unloaded);
}

// ---- heads ----

void heads_reset() {
  head_state& h = heads();
  if (!h.attached) {
    h.strings.attach(h.buffer, sizeof h.buffer, "Human hap strings");
    h.attached = true;
  }
  h.strings.reset();
  for (head_info& head : h.heads) head = head_info{};
  h.count = 0;
  for (head_slot& slot : h.slots) slot = head_slot{};
}

head_info* head_info_parse(const xml_node* element, const char* character) {
  head_state& h = heads();
  // Checked first, so a full table interns no more text into the pool.
  if (h.count == HEAD_INFO_MAX) {
    msg_set("The character \"%s\": all %d head records are used", character ? character : "", HEAD_INFO_MAX);
    return nullptr;
  }
  if (!h.attached) heads_reset();
  const char* name_text = xtbl_get_required_text(element, "Name");
  const char* lod_text = xtbl_get_required_text(element, "Lod_Head");
  const char* name = name_text ? h.strings.intern(name_text) : nullptr;
  // A head without LOD text is treated as if it said "None"; a missing name makes the call fail.
  const char* lod = h.strings.intern(lod_text ? lod_text : NO_LOD_HEAD);
  if (!name || !lod) {
    if (name_text && lod_text)
      msg_set("The character \"%s\": the string pool \"Human hap strings\" is full", character ? character : "");
    return nullptr;
  }
  head_info* head = &h.heads[h.count];
  *head = head_info{};
  head->name = name;
  const character_services& s = character_services_get();
  const char* base_text = xtbl_get_required_text(element, "Base_Head");
  head->base_item = base_text ? s.item_info_find(base_text) : nullptr;
  character_item_view base;
  if (head->base_item && s.item_info_view(head->base_item, &base)) {
    head->rig_record = rig_instance_find(base.name, base.container);
    // Remembers the base item for head_loaded, which looks for the instance again once the
    // character's container is in. With an instance found now, pending_item stays null and
    // head_loaded adds one under the head's name instead.
    if (!head->rig_record) head->pending_item = head->base_item;
  }
  head->lod_name = lod;
  character_item_view lod_view;
  if (strcasecmp(lod, NO_LOD_HEAD) != 0 && s.item_info_view(s.item_info_find(lod), &lod_view) && lod_view.container) {
    head->lod_mesh = character_mesh_find(lod_view.character_mesh_name, lod_view.container);
    // The mesh belongs to the LOD item's own container, so the name is switched to "None". That
    // stops head_loaded from searching the character's container for it and head_slot_unloaded
    // from dropping it.
    head->lod_name = h.strings.intern(NO_LOD_HEAD);
    if (!head->lod_name) head->lod_name = NO_LOD_HEAD;
  }
  head->rig = rig_named(name);
  if (!head->rig && head->base_item) head->rig = rig_named(base.name);
  // The record counts only from here, so a call that failed earlier leaves its place to the next
  // head.
  ++h.count;
  return head;
}

int head_info_count() { return heads().count; }

const head_slot* head_slot_at(int index) {
  return index >= 0 && index < HEAD_SLOT_COUNT ? &heads().slots[index] : nullptr;
}

int character_pick_head_slot(const character_info* info) {
  if (!info || info->head_count <= 0) return -1;
  // The range includes both ends: three heads give 0, 1 or 2. There is one draw only, so a head
  // without a slot gives -1 even when another head of the character has one.
  const head_info* drawn = info->heads[random_int_range(0, info->head_count - 1)];
  for (int i = 0; i < HEAD_SLOT_COUNT; ++i)
    if (heads().slots[i].in_use && heads().slots[i].head == drawn) return i;
  return -1;
}

int human_pick_head_slot(const human* h) { return h ? character_pick_head_slot(h->info) : -1; }
