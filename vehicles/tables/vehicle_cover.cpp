/*
 * Turns the "Chassis" records of a cover table into pool entries that vehicles look up by mesh
 * name. A load opens the table, the reader takes one pool entry per record, the parser fills it,
 * and a refused entry goes straight back. Entries that came from a package are also listed in the
 * pool, so that its unloading can return them. The pool functions each hold the lock for the
 * length of their own call, while parsing works on a taken entry outside it. Vehicle records
 * search the pool while they are parsed, so cover has to be loaded before them.
 */
#include "vehicles/tables/vehicle_cover.h"

#include <strings.h>

#include <cstring>

#include "app/table_check.h"
#include "base/message.h"
#include "base/path.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_table_fields.h"

namespace {

struct orientation {
  const char* text;
  vector3 direction;
};
// The program's forward axis is +z and its right axis +x.
constexpr orientation ORIENTATIONS[] = {
    {"forwards", {0.0f, 0.0f, 1.0f}},
    {"backwards", {0.0f, 0.0f, -1.0f}},
    {"to the left", {-1.0f, 0.0f, 0.0f}},
    {"to the right", {1.0f, 0.0f, 0.0f}},
};

struct node_flag {
  const char* element;
  uint16_t bit;
};
constexpr node_flag NODE_FLAGS[] = {
    {"Crouching", VEHICLE_COVER_CROUCHING},
    {"Fire_Left", VEHICLE_COVER_FIRE_LEFT},
    {"Fire_Right", VEHICLE_COVER_FIRE_RIGHT},
    {"Fire_Popup", VEHICLE_COVER_FIRE_POPUP},
};

struct node_float {
  const char* element;
  float vehicle_cover_node::*field;
};
constexpr node_float NODE_FLOATS[] = {
    {"Def_Left", &vehicle_cover_node::def_left},
    {"Def_Right", &vehicle_cover_node::def_right},
    {"Off_Left", &vehicle_cover_node::off_left},
    {"Off_Right", &vehicle_cover_node::off_right},
};

// False, with the reason, when a field is missing or does not parse.
bool read_node(const xml_node* element, vehicle_cover_node* node) {
  float xyz[3] = {};
  if (!xtbl_read_vector(xyz, element, "Offset")) return false;
  node->offset = {xyz[0], xyz[1], xyz[2]};
  const char* facing = xtbl_get_required_text(element, "Orientation");
  if (!facing) return false;
  const orientation* found = nullptr;
  // The texts in the table differ from each other, so at most one can match and the search need
  // not stop early.
  for (const orientation& o : ORIENTATIONS)
    if (strcasecmp(o.text, facing) == 0) found = &o;
  if (!found) {
    msg_set("\"Orientation\" \"%s\" is none of \"forwards\", \"backwards\", \"to the left\", \"to the right\".",
            facing);
    return false;
  }
  node->direction = found->direction;
  const xml_node* info = xtbl_get_required(element, "Node_Info");
  if (!info) return false;
  node->flags = VEHICLE_COVER_NODE;
  // Each flag element has to be readable; one that is not refuses the whole node. With "Crouching"
  // and "Fire_Left" true and the others false, the flags end as 0x0040 | 0x0080 | 0x0200 = 0x02C0.
  for (const node_flag& flag : NODE_FLAGS) {
    bool on = false;
    if (!xtbl_read_bool(&on, info, flag.element)) return false;
    if (on) node->flags |= flag.bit;
  }
  for (const node_float& value : NODE_FLOATS)
    if (!xtbl_read_float(&(node->*value.field), info, value.element)) return false;
  return true;
}

void remember_package_entry(vehicle_cover_pool* pool, vehicle_cover_info* entry) {
  if (pool->package_count < VEHICLE_COVER_PACKAGE_MAX) pool->package_entries[pool->package_count++] = entry;
}

}  // namespace

vehicle_cover_pool::vehicle_cover_pool() { critical_section_init(&lock); }
vehicle_cover_pool::~vehicle_cover_pool() { critical_section_delete(&lock); }

vehicle_cover_info* vehicle_cover_alloc(vehicle_cover_pool* pool) {
  critical_section_guard guard(&pool->lock);
  vehicle_cover_info* entry = pool->entries.take();
  if (!entry) return nullptr;
  // A search passes over entries without a mesh name, so a taken entry cannot be found until the
  // parser has named it.
  entry->mesh_name = nullptr;
  // Points the list at the entry's own storage with a count of 0, so nodes from an earlier use of
  // the entry are not seen.
  entry->nodes = {entry->node_storage, VEHICLE_COVER_NODE_MAX, 0};
  return entry;
}

void vehicle_cover_free(vehicle_cover_pool* pool, vehicle_cover_info* entry) {
  critical_section_guard guard(&pool->lock);
  pool->entries.free(entry);
}

void vehicle_cover_pool_clear(vehicle_cover_pool* pool) {
  critical_section_guard guard(&pool->lock);
  // The walk continues from what the pool's free returns, because the entry just freed can no
  // longer be asked for its successor.
  for (vehicle_cover_info* entry = pool->entries.first(); entry;) entry = pool->entries.free(entry);
  // The listed pointers were among the entries just freed; keeping them would let a later package
  // release free them a second time.
  pool->package_count = 0;
}

void vehicle_cover_package_release(vehicle_cover_pool* pool) {
  critical_section_guard guard(&pool->lock);
  for (int i = 0; i < pool->package_count; ++i) pool->entries.free(pool->package_entries[i]);
  pool->package_count = 0;
}

// Stored names carry ".ccar_pc", so the caller has to pass the name with that extension. The lock
// covers the search only: the result is good until its entry goes back to the pool.
const vehicle_cover_info* vehicle_cover_find(vehicle_cover_pool* pool, const char* mesh_name) {
  if (!pool || !mesh_name) return nullptr;
  critical_section_guard guard(&pool->lock);
  for (vehicle_cover_info* entry = pool->entries.first(); entry; entry = pool->entries.next(entry))
    if (entry->mesh_name && strcasecmp(entry->mesh_name, mesh_name) == 0) return entry;
  return nullptr;
}

bool vehicle_cover_parse(const xml_node* element, vehicle_cover_info* entry, string_pool* names,
                         table_problems* problems) {
  vehicle_field_reader reader{"Chassis", "", problems};
  const char* mesh = vehicle_field_text(element, "Mesh_Name");
  if (!mesh) return vehicle_field_refuse(reader, "\"Mesh_Name\" is missing.");
  reader.record = mesh;
  if (strlen(mesh) >= VEHICLE_NAME_SIZE)
    return vehicle_field_refuse(reader, "\"Mesh_Name\" has %zu characters; at most %d fit.", strlen(mesh),
                                VEHICLE_NAME_SIZE - 1);
  // At most 31 characters remain here, and with the 8 of ".ccar_pc" and the terminator 40 of the
  // 64 bytes are used.
  char file_name[2 * VEHICLE_NAME_SIZE];
  path_set_extension(file_name, sizeof file_name, mesh, ".ccar_pc", false);
  entry->mesh_name = names ? names->intern(file_name) : nullptr;
  if (!entry->mesh_name) return vehicle_field_refuse(reader, "the name pool has no room for the mesh name.");
  const xml_node* nodes = xtbl_find(element, "Cover_Nodes");
  if (!nodes) return vehicle_field_refuse(reader, "\"Cover_Nodes\" is missing.");
  for (const xml_node* node = xml_find_child(nodes, "Cover_Node"); node && entry->nodes.count < entry->nodes.capacity;
       node = xml_find_next(nodes, node, "Cover_Node")) {
    // Read into a local first, so a node that fails halfway never enters the list.
    vehicle_cover_node read;
    if (read_node(node, &read))
      bounded_array_push(&entry->nodes, read);
    else
      vehicle_field_note(reader, node);
  }
  return true;
}

bool vehicle_cover_table_read(const xml_node* table, int package, vehicle_cover_pool* pool, string_pool* names,
                              table_problems* problems) {
  if (package < 0) vehicle_cover_pool_clear(pool);
  // Counts skipped records too, so the number in the message is the record's position in the
  // table.
  int index = 0;
  for (const xml_node* chassis = xml_find_child(table, "Chassis"); chassis;
       chassis = xml_find_next(table, chassis, "Chassis"), ++index) {
    vehicle_cover_info* entry = vehicle_cover_alloc(pool);
    if (!entry) {
      msg_set("Chassis %d: all %d vehicle cover entries are in use; the record is skipped.", index, VEHICLE_COVER_MAX);
      if (problems) problems->note(chassis);
      continue;
    }
    if (!vehicle_cover_parse(chassis, entry, names, problems)) {
      if (problems) problems->note(chassis);
      vehicle_cover_free(pool, entry);
    } else if (package >= 0) {
      remember_package_entry(pool, entry);
    }
  }
  // A bad record costs only itself, so the table as a whole still counts as read.
  return true;
}

bool vehicle_cover_table_load(int package, vehicle_cover_pool* pool, string_pool* names, table_problems* problems) {
  xml_node* table = nullptr;
  if (!xtbl_open_package_optional(package, VEHICLE_COVER_FILE, &table)) return false;
  if (!table) return true;  // no vehicle cover
  bool ok = vehicle_cover_table_read(table, package, pool, names, problems);
  // The table can go now: entries hold numbers and pooled names, nothing that points into the XML.
  xtbl_close(table);
  return ok;
}
