/*
 * Builds one streaming container for each distinct vehicle mesh named in the vehicles table,
 * holding the mesh's own file and the animation files its interaction uses.
 * vehicle_containers_build opens a package set, reads the interaction and vehicle tables into
 * fixed-size lists, then runs build_one for each mesh and closes the set. build_one first gathers
 * animation names into a plan and only then opens the container, loads the listed files into it
 * and ends it. Problems with single entries or files cost only those, so the remaining meshes are
 * still built.
 */
#include "vehicles/tables/vehicle_containers.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/path.h"
#include "base/xtbl.h"
#include "characters/anim/anim_file.h"
#include "characters/anim/anim_files_table.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_interactions.h"

namespace {

// Capacity handed to container_collect_begin together with the array below, which has file scope
// so that it outlives the build call.
constexpr int COLLECT_MAX = 10;
stream2_container* g_collected[COLLECT_MAX] = {};
int g_collected_count = 0;

// Refuses text that does not fit instead of truncating it, since a shortened name would match the
// wrong entry or file. The longest accepted text is VEHICLE_CONTAINER_NAME_SIZE - 1 characters,
// leaving room for the terminator. On failure `out` is left untouched, so callers that ignore the
// result must set it beforehand.
bool copy_text(char* out, const char* text) {
  if (!text || strlen(text) >= VEHICLE_CONTAINER_NAME_SIZE) return false;
  snprintf(out, VEHICLE_CONTAINER_NAME_SIZE, "%s", text);
  return true;
}

// Compares without case. A null list gives -1, which lets the callers pass no skip list.
int mesh_index(const vehicle_parse_info_list* list, const char* mesh) {
  for (int i = 0; list && i < list->count; ++i)
    if (strcasecmp(list->items[i].mesh, mesh) == 0) return i;
  return -1;
}

// Ignores case, so two spellings of one file name take a single place in the plan.
bool plan_has(const vehicle_container_plan* plan, const char* file) {
  for (int i = 0; i < plan->file_count; ++i)
    if (strcasecmp(plan->files[i], file) == 0) return true;
  return false;
}

// Walks the children `list` / `item` of `parent`, giving each item to the animation listing.
bool add_each(const xml_node* parent, const char* list, const char* item, vehicle_file_exists_fn exists,
              vehicle_container_plan* plan) {
  const xml_node* items = xtbl_find(parent, list);
  for (const xml_node* at = xml_find_child(items, item); at; at = xml_find_next(items, at, item))
    if (!vehicle_container_add_animations(at, exists, plan)) return false;
  return true;
}

// Opens the base table for a negative package, else that package's own. The table is closed before
// returning, so a reader must copy the text it keeps. False means either that no table opened or
// that the reader stopped early; callers tell the two apart by the list's count.
bool read_table(const char* name, int package, bool (*read)(const xml_node*, void*), void* out) {
  xml_node* table = package < 0 ? xtbl_open(name) : xtbl_open_dlc(package, name);
  if (!table) return false;
  bool ok = read(table, out);
  xtbl_close(table);
  return ok;
}

// One mesh's container: skipped when it exists; its files listed in the open package set.
void build_one(const vehicle_parse_info& info, const vehicle_interaction_anim_sets& sets, bool collect) {
  auto plan = std::make_unique<vehicle_container_plan>();
  if (!vehicle_container_name(plan->name, sizeof plan->name, info.mesh)) {
    debug_printf("*** Warning: the vehicle mesh name \"%s\" is too long for its container ***\n", info.mesh);
    return;
  }
  // A container already registered, or already known through the name table, is left alone, so a
  // second run does not build it again.
  if (stream2_container_find(plan->name) || stream2_name_table_container(stream2_name_table_find(plan->name))) return;
  if (const char* set = vehicle_interaction_anim_set_of(&sets, info.interaction)) {
    // The set name has at most VEHICLE_CONTAINER_NAME_SIZE - 1 characters; the suffix adds five
    // and the terminator one, which fits in the eight extra bytes.
    char set_file[VEHICLE_CONTAINER_NAME_SIZE + 8];
    snprintf(set_file, sizeof set_file, "%s.xtbl", set);
    if (xml_node* table = xtbl_open(set_file)) {
      // When the plan fills up, the animations listed so far stay in it and are still loaded
      // below.
      if (!vehicle_container_add_anim_set(table, cf_file_exists, plan.get()))
        debug_printf("*** Warning: %s ***\n", thread_message_buffer());
      xtbl_close(table);
    } else {
      // The set's table is found by the set's own name: a set kept under another file name would
      // leave the container without its animations.
      debug_printf("*** Warning: no table %s for the animations of vehicle mesh %s ***\n", set_file, info.mesh);
    }
  }
  // From here on the container is open, so a file that fails to load only warns and control still
  // reaches package_set_container_end.
  if (!package_set_load_container(plan->name, VEHICLE_CONTAINER_CATEGORY)) {
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
    return;
  }
  // The chassis file is the mesh's vehicle container file, named as the container.
  bool wait = false;
  // Only this load reports through `wait`; the flag is acted on after the container has been
  // ended, because only then is there a container to wait for.
  if (!package_set_load_list(plan->name, VEHICLE_MESH_STREAM_TYPE, true, &wait))
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  for (int i = 0; i < plan->file_count; ++i)
    if (!package_set_load_list(plan->files[i], ANIM_FILE_STREAM_TYPE, false))
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  stream2_container* container = package_set_container_end(true, collect);
  if (!container) {
    debug_printf("*** Warning: vehicle container %s not built: %s ***\n", plan->name, thread_scratch_text());
    return;
  }
  if (wait) stream2_container_wait(container);
}

}  // namespace

// Swaps the mesh's extension for the container's: "car.abc" becomes "car" followed by
// VEHICLE_CONTAINER_EXTENSION. Returns false for a null mesh or when the result would be cut
// short.
bool vehicle_container_name(char* out, size_t size, const char* mesh) {
  char stem[VEHICLE_CONTAINER_NAME_SIZE];
  if (!mesh || !path_strip_extension(stem, sizeof stem, mesh)) return false;
  int n = snprintf(out, size, "%s%s", stem, VEHICLE_CONTAINER_EXTENSION);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Appends to what `out` already holds, and the first entry for a name wins. Repeats are passed
// over before the capacity test, so a full list fails only on a new name. False leaves the earlier
// entries usable.
bool vehicle_interaction_anim_sets_read(const xml_node* table, vehicle_interaction_anim_sets* out) {
  for (const xml_node* vehicle = xml_find_child(table, "Vehicle"); vehicle;
       vehicle = xml_find_next(table, vehicle, "Vehicle")) {
    const char* name = xtbl_get_required_text(vehicle, "Name");
    const char* set = xtbl_get_required_text(vehicle, "Anim_Set");
    if (!name || !set || vehicle_interaction_anim_set_of(out, name)) continue;
    if (out->count == VEHICLE_CONTAINER_INTERACTION_MAX) {
      msg_set("the vehicle interaction \"%s\" is past the %d whose animations the containers hold.", name,
              VEHICLE_CONTAINER_INTERACTION_MAX);
      return false;
    }
    // The count moves only after both copies succeed; otherwise the next entry overwrites this
    // slot.
    if (!copy_text(out->names[out->count], name) || !copy_text(out->sets[out->count], set)) continue;
    ++out->count;
  }
  return true;
}

// The result points into `sets` and is valid only as long as that is. An empty name matches
// nothing, which is how a vehicle without an interaction ends up without animations.
const char* vehicle_interaction_anim_set_of(const vehicle_interaction_anim_sets* sets, const char* name) {
  if (!name || !name[0]) return nullptr;
  for (int i = 0; i < sets->count; ++i)
    if (strcasecmp(sets->names[i], name) == 0) return sets->sets[i];
  return nullptr;
}

// Keeps one entry for each mesh, the first met, so later vehicles sharing a mesh do not contribute
// their interaction. Meshes found in `skip`, which may be null, are left out.
bool vehicle_parse_infos_read(const xml_node* table, vehicle_parse_info_list* out,
                              const vehicle_parse_info_list* skip) {
  for (const xml_node* vehicle = xml_find_child(table, "Vehicle"); vehicle;
       vehicle = xml_find_next(table, vehicle, "Vehicle")) {
    const char* mesh = xtbl_get_required_filename(vehicle, "Mesh_Name");
    if (!mesh || mesh_index(out, mesh) >= 0 || mesh_index(skip, mesh) >= 0) continue;
    if (out->count == VEHICLE_CONTAINER_MESH_MAX) {
      msg_set("the vehicle mesh \"%s\" is past the %d meshes of one vehicles table.", mesh, VEHICLE_CONTAINER_MESH_MAX);
      return false;
    }
    vehicle_parse_info& info = out->items[out->count];
    if (!copy_text(info.mesh, mesh)) continue;
    // Cleared first because copy_text writes nothing when the text is absent or too long; both
    // fields are optional and their copies go unchecked.
    info.interaction[0] = info.wavebank[0] = '\0';
    copy_text(info.interaction, xtbl_get_text(vehicle, "Vehicle_Interaction"));
    copy_text(info.wavebank, xtbl_get_text(xtbl_find(vehicle, "Foley"), "Wavebank"));
    ++out->count;
  }
  return true;
}

// Turns each Filename into its .anim_pc name, so "walk.abc" is listed as "walk.anim_pc".
// Preloaded, overlong, missing and repeated files are passed over silently; only a new file
// arriving at a full plan returns false. A null `exists` turns the presence test off.
bool vehicle_container_add_animations(const xml_node* element, vehicle_file_exists_fn exists,
                                      vehicle_container_plan* plan) {
  for (const xml_node* animation = xml_find_child(element, "Animation"); animation;
       animation = xml_find_next(element, animation, "Animation")) {
    const char* name = xtbl_get_required_text(animation, "Filename");
    if (!name || anim_file_is_preloaded(name)) continue;
    char stem[VEHICLE_CONTAINER_NAME_SIZE];
    char file[VEHICLE_CONTAINER_NAME_SIZE];
    if (!path_strip_extension(stem, sizeof stem, name)) continue;
    int n = snprintf(file, sizeof file, "%s.anim_pc", stem);
    if (n < 0 || static_cast<size_t>(n) >= sizeof file) continue;
    if ((exists && !exists(file)) || plan_has(plan, file)) continue;
    if (plan->file_count == VEHICLE_CONTAINER_FILES_MAX) {
      msg_set("the animation \"%s\" is past the %d files of the vehicle container \"%s\".", file,
              VEHICLE_CONTAINER_FILES_MAX, plan->name);
      return false;
    }
    snprintf(plan->files[plan->file_count++], VEHICLE_CONTAINER_NAME_SIZE, "%s", file);
  }
  return true;
}

// Walks Skeleton_Set, Groups, Group, then the States and Actions of each group, stopping at the
// first animation that does not fit.
bool vehicle_container_add_anim_set(const xml_node* set_table, vehicle_file_exists_fn exists,
                                    vehicle_container_plan* plan) {
  for (const xml_node* set = xml_find_child(set_table, "Skeleton_Set"); set;
       set = xml_find_next(set_table, set, "Skeleton_Set")) {
    const xml_node* groups = xtbl_find(set, "Groups");
    for (const xml_node* group = xml_find_child(groups, "Group"); group; group = xml_find_next(groups, group, "Group"))
      if (!add_each(group, "States", "State", exists, plan) || !add_each(group, "Actions", "Action", exists, plan))
        return false;
  }
  return true;
}

// A negative package builds the base game's meshes, any other the meshes that package adds.
// Returns true even when the package set cannot be opened, so a caller cannot read success from
// the result.
bool vehicle_containers_build(int package) {
  const char* set = package < 0 ? "vehicle_containers" : "dlc_vehicle_containers";
  if (!package_set_open(0, nullptr, set, nullptr)) {
    debug_printf("*** Warning: no vehicle containers: %s ***\n", thread_scratch_text());
    return true;
  }
  auto sets = std::make_unique<vehicle_interaction_anim_sets>();
  auto base = std::make_unique<vehicle_parse_info_list>();
  auto own = std::make_unique<vehicle_parse_info_list>();
  auto read_sets = [](const xml_node* t, void* out) {
    return vehicle_interaction_anim_sets_read(t, static_cast<vehicle_interaction_anim_sets*>(out));
  };
  auto read_meshes = [](const xml_node* t, void* out) {
    return vehicle_parse_infos_read(t, static_cast<vehicle_parse_info_list*>(out), nullptr);
  };
  // A missing table leaves the count at zero, so the count test limits this warning to a list that
  // overflowed.
  if (!read_table(VEHICLE_INTERACTIONS_FILE, -1, read_sets, sets.get()) &&
      sets->count == VEHICLE_CONTAINER_INTERACTION_MAX)
    debug_printf("*** Warning: %s ***\n", thread_message_buffer());
  // Read after the base table so that, with the first entry winning, a package can add
  // interactions but not replace base ones.
  if (package >= 0) read_table(VEHICLE_INTERACTIONS_FILE, package, read_sets, sets.get());
  // Needed for a package too, where this list serves to skip the meshes the base table already
  // names.
  if (!read_table(VEHICLES_FILE, -1, read_meshes, base.get()) && base->count == VEHICLE_CONTAINER_MESH_MAX)
    debug_printf("*** Warning: %s ***\n", thread_message_buffer());
  const vehicle_parse_info_list* meshes = base.get();
  if (package >= 0) {
    xml_node* table = xtbl_open_dlc(package, VEHICLES_FILE);
    if (table) {
      if (!vehicle_parse_infos_read(table, own.get(), base.get()))
        debug_printf("*** Warning: %s ***\n", thread_message_buffer());
      xtbl_close(table);
    }
    meshes = own.get();
  }
  g_collected_count = 0;
  // The order of the tests matters: container_collect_begin runs only for a package outside a
  // packaged run, and its matching end below is called only if it succeeded.
  const bool collecting =
      package >= 0 && !package_set_packaged_run() && container_collect_begin(g_collected, COLLECT_MAX);
  for (int i = 0; i < meshes->count; ++i) build_one(meshes->items[i], *sets, collecting);
  if (collecting) {
    int gathered = container_collect_end();
    // A negative result from the collector is stored as zero, so the count never goes below it.
    g_collected_count = gathered > 0 ? gathered : 0;
  }
  package_set_close();
  return true;
}

int vehicle_containers_collected() { return g_collected_count; }
