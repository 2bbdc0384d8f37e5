/*
 * Loads formations and roadblock types from two tables into fixed pools and finds them by name.
 * Both loads run through load_records, which reuses a record of the same name or takes a free one,
 * and marks it used only once it has parsed. A type stores pointers to its formation and squads,
 * so formations and squad definitions must be loaded before types. A bad child is skipped and
 * counted by problem(), while a record left without its required children is dropped.
 */
#include "world/level_objects/roadblock_tables.h"

#include <cstdio>
#include <cstring>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/squad.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453f;

struct roadblock_tables {
  char name_block[ROADBLOCK_NAME_POOL_BYTES] = {};
  string_pool names;
  formation_info formations[ROADBLOCK_FORMATIONS_MAX];
  bool formation_used[ROADBLOCK_FORMATIONS_MAX] = {};
  roadblock_data types[ROADBLOCK_TYPES_MAX];
  bool type_used[ROADBLOCK_TYPES_MAX] = {};
  roadblock_squad_entry entries[ROADBLOCK_SQUAD_ENTRIES_MAX];
  bool entry_used[ROADBLOCK_SQUAD_ENTRIES_MAX] = {};
  int problems = 0;
  char first_problem[THREAD_MESSAGE_SIZE] = {};
  roadblock_turret_known_fn turret_known = nullptr;
};

roadblock_tables& tables() {
  static roadblock_tables t;
  // The comma expression attaches the name pool to its buffer once, on the first call; later calls
  // find the static already set.
  static const bool attached = (t.names.attach(t.name_block, sizeof t.name_block, "roadblock names"), true);
  (void)attached;
  return t;
}

void problem(const char* format, const char* name) {
  roadblock_tables& t = tables();
  msg_set(format, name);
  // Only the first text is copied, because the next message overwrites the scratch text. Later
  // problems just raise the count that check_answer reports.
  if (t.problems++ == 0) snprintf(t.first_problem, sizeof t.first_problem, "%s", thread_scratch_text());
  debug_printf("%s\n", thread_scratch_text());
}

// The check's answer: true when nothing was skipped, else false with the first problem.
bool check_answer() {
  roadblock_tables& t = tables();
  const int problems = t.problems;
  if (problems > 0) msg_set("%s (%d problems)", t.first_problem, problems);
  return problems == 0;
}

// Offsets and rotation of a grid child: all three required.
bool read_position(const xml_node* e, vector3* offset, float* rotation) {
  float x = 0.0f, z = 0.0f, degrees = 0.0f;
  // The outputs are written only after all three values were read, so a failed read leaves them as
  // they were. A rotation of 90 degrees comes out as 90 * 0.017453 = 1.57077 radians.
  if (!xtbl_try_read_float(&x, e, "offset_x") || !xtbl_try_read_float(&z, e, "offset_z") ||
      !xtbl_try_read_float(&degrees, e, "offset_rotation"))
    return false;
  *offset = {x, 0.0f, z};
  *rotation = degrees * DEGREES_TO_RADIANS;
  return true;
}

// The children of a grid element, each read by `read`; invalid children are skipped.
template <typename F>
void each_child(const xml_node* grid, F&& read) {
  if (!grid) return;
  for (const xml_node* c = grid->child; c; c = c->next) read(c);
}

bool read_formation(formation_info* f, const xml_node* e) {
  // The record may hold an earlier load of the same name, so both counts start again from zero.
  f->barricade_count = 0;
  f->turret_count = 0;
  each_child(xtbl_find(e, "barricade_pos_grid"), [&](const xml_node* c) {
    roadblock_barricade_pos p;
    if (f->barricade_count < ROADBLOCK_BARRICADES_MAX && read_position(c, &p.offset, &p.rotation))
      f->barricades[f->barricade_count++] = p;
    else
      problem("roadblock formation \"%s\": a barricade position is skipped", f->name);
  });
  each_child(xtbl_find(e, "turret_pos_grid"), [&](const xml_node* c) {
    roadblock_turret_pos p;
    char type[64] = "";
    // Without a check function any turret name is accepted.
    const bool known = xtbl_try_read_string(type, sizeof type, c, "turret_type") &&
                       (!tables().turret_known || tables().turret_known(type));
    // The name is interned last, so a position that fails an earlier test takes no space in the
    // name pool. A full pool gives null and skips the position.
    if (f->turret_count < ROADBLOCK_TURRETS_MAX && known && read_position(c, &p.offset, &p.rotation) &&
        (p.turret_type = tables().names.intern(type)) != nullptr)
      f->turrets[f->turret_count++] = p;
    else
      problem("roadblock formation \"%s\": a turret position is skipped", f->name);
  });
  // Barricades are required, turrets are not.
  if (f->barricade_count == 0) {
    msg_set("roadblock formation \"%s\" has no valid barricade position", f->name);
    return false;
  }
  return true;
}

void give_back_entries(roadblock_data* d) {
  roadblock_tables& t = tables();
  // The distance from the start of the pool is the entry's index: a pointer to entries[5] clears
  // entry_used[5].
  for (int i = 0; i < d->squad_count; ++i)
    if (d->squads[i]) t.entry_used[d->squads[i] - t.entries] = false;
  d->squad_count = 0;
}

// The entry is marked as used at once, so a caller that cannot fill it has to clear the mark
// again.
roadblock_squad_entry* take_entry() {
  roadblock_tables& t = tables();
  for (int i = 0; i < ROADBLOCK_SQUAD_ENTRIES_MAX; ++i)
    if (!t.entry_used[i]) {
      t.entry_used[i] = true;
      t.entries[i] = roadblock_squad_entry{};
      return &t.entries[i];
    }
  return nullptr;
}

bool read_squad_entry(roadblock_squad_entry* s, const xml_node* c) {
  char name[64] = "";
  if (!xtbl_try_read_string(name, sizeof name, c, "squad_def")) return false;
  s->squad = squad_definition_from_name(name);
  if (!s->squad || !read_position(c, &s->offset, &s->rotation)) return false;
  s->flags = 0;
  char group[64] = "";
  // No vehicle_type means a squad on foot, but a name that matches no group fails the entry.
  // stay_in_vehicle is read only for a squad with a vehicle.
  if (xtbl_try_read_string(group, sizeof group, c, "vehicle_type")) {
    s->vehicle_group = spawn_vehicle_group_find(group);
    if (!s->vehicle_group) return false;
    bool stay = false;
    if (xtbl_try_read_bool(&stay, c, "stay_in_vehicle") && stay) s->flags |= ROADBLOCK_SQUAD_STAY_IN_VEHICLE;
  }
  bool pursuit = false;
  if (xtbl_try_read_bool(&pursuit, c, "allow_pursuit") && pursuit) s->flags |= ROADBLOCK_SQUAD_ALLOW_PURSUIT;
  return true;
}

bool read_type(roadblock_data* d, const xml_node* e) {
  // Entries from an earlier load of this type are returned first; otherwise they would stay marked
  // as used with no type pointing to them.
  give_back_entries(d);
  d->formation = nullptr;
  char pattern[64] = "";
  // The pattern is optional and leaves formation null when absent; one that is named but unknown
  // fails the type.
  if (xtbl_try_read_string(pattern, sizeof pattern, e, "barrier_pattern")) {
    d->formation = roadblock_formation_find(pattern);
    if (!d->formation) {
      msg_set("roadblock type \"%s\": no formation \"%s\"", d->name, pattern);
      return false;
    }
  }
  each_child(xtbl_find(e, "squad_grid"), [&](const xml_node* c) {
    // A type that is already full takes no entry from the shared pool, and the child is reported
    // as skipped.
    roadblock_squad_entry* s = d->squad_count < ROADBLOCK_TYPE_SQUADS_MAX ? take_entry() : nullptr;
    if (s && read_squad_entry(s, c)) {
      d->squads[d->squad_count++] = s;
      return;
    }
    if (s) tables().entry_used[s - tables().entries] = false;
    problem("roadblock type \"%s\": a squad entry is skipped", d->name);
  });
  if (d->squad_count == 0) {
    msg_set("roadblock type \"%s\" has no valid squad", d->name);
    return false;
  }
  return true;
}

// The record named `name` in a pool, or a free one (null when the pool is full); `fresh` tells.
template <typename R, int N>
R* record_for(R (&records)[N], bool (&used)[N], const char* name, bool* fresh) {
  // All used records are compared before a free one is taken. With slot 0 free and the name in
  // slot 1, a single pass would pick slot 0 and store the name twice.
  for (int i = 0; i < N; ++i)
    if (used[i] && level_object_same_name(records[i].name, name)) {
      *fresh = false;
      return &records[i];
    }
  for (int i = 0; i < N; ++i)
    if (!used[i]) {
      *fresh = true;
      return &records[i];
    }
  return nullptr;
}

// Loads every record element; a full name or record pool stops the table.
template <typename R, int N, typename P>
int load_records(const xml_node* table, const char* element, R (&records)[N], bool (&used)[N], P&& parse) {
  roadblock_tables& t = tables();
  int taken = 0;
  for (const xml_node* e = xml_find_child(table, element); e; e = xml_find_next(table, e, element)) {
    char name[64];
    if (!xtbl_try_read_string(name, sizeof name, e, "Name") || !name[0]) {
      problem("%s without a \"Name\" is skipped", element);
      continue;
    }
    bool fresh = false;
    R* r = record_for(records, used, name, &fresh);
    // A known record keeps its pooled name, so loading a table again does not use up the name
    // pool.
    const char* pooled = r ? (fresh ? t.names.intern(name) : r->name) : nullptr;
    if (!pooled) {
      problem("roadblock tables are full at \"%s\": loading stops", name);
      break;
    }
    // Only a fresh record is cleared. A reused one keeps its squad list, which read_type needs to
    // return the old entries.
    if (fresh) *r = R{};
    r->name = pooled;
    if (!parse(r, e)) {
      problem("%s", thread_scratch_text());
      // A reused record that fails to parse is dropped as well; its earlier contents do not come
      // back.
      used[r - records] = false;
      continue;
    }
    used[r - records] = true;
    // Counts accepted elements and not records, so a name that appears twice adds two.
    ++taken;
  }
  return taken;
}

bool load_file(const char* folder, const char* file, int (*load)(const xml_node*)) {
  char path[512];
  snprintf(path, sizeof path, "%s%s", folder ? folder : "", file);
  xml_node* table = nullptr;
  if (!xtbl_open_optional(path, &table)) return false;
  // The open can succeed without a table, which counts as loaded with no records.
  if (table) {
    load(table);
    xtbl_close(table);
  }
  return true;
}

const char* folder_of(const char* label, char* out, size_t size) {
  snprintf(out, size, "%s", label ? label : "");
  // Keeps everything up to the last slash: "tables/a.xtbl" gives "tables/", and a label without a
  // slash gives an empty folder.
  char* slash = strrchr(out, '/');
  if (slash)
    slash[1] = '\0';
  else
    out[0] = '\0';
  return out;
}

}  // namespace

int roadblock_formations_load_from(const xml_node* table) {
  roadblock_tables& t = tables();
  return load_records(table, "formation_info", t.formations, t.formation_used, read_formation);
}

int roadblock_types_load_from(const xml_node* table) {
  roadblock_tables& t = tables();
  return load_records(table, "roadblock_data", t.types, t.type_used, [](roadblock_data* d, const xml_node* e) {
    // load_records sets the name before it calls this, so the hash can be taken here.
    d->name_hash = name_crc(d->name, 0);
    if (read_type(d, e)) return true;
    give_back_entries(d);
    return false;
  });
}

// Ends the use of records handed out earlier: the names they point to are given up and their slots
// are free for the next load. The turret check function is kept.
void roadblock_tables_clear() {
  roadblock_tables& t = tables();
  for (bool& u : t.formation_used) u = false;
  for (bool& u : t.type_used) u = false;
  for (bool& u : t.entry_used) u = false;
  for (roadblock_data& d : t.types) d = roadblock_data{};
  t.names.reset();
  t.problems = 0;
  t.first_problem[0] = '\0';
}

bool roadblock_tables_init(const char* folder) {
  roadblock_tables_clear();
  // Formations come first because the types look them up by name. When their file cannot be
  // opened, the types are not read at all.
  return load_file(folder, ROADBLOCK_FORMATION_FILE, roadblock_formations_load_from) &&
         load_file(folder, ROADBLOCK_TYPES_FILE, roadblock_types_load_from);
}

int roadblock_table_problems() { return tables().problems; }

const formation_info* roadblock_formation_find(const char* name) {
  roadblock_tables& t = tables();
  for (int i = 0; name && i < ROADBLOCK_FORMATIONS_MAX; ++i)
    if (t.formation_used[i] && level_object_same_name(t.formations[i].name, name)) return &t.formations[i];
  return nullptr;
}

const roadblock_data* roadblock_type_find(const char* name) {
  roadblock_tables& t = tables();
  for (int i = 0; name && i < ROADBLOCK_TYPES_MAX; ++i)
    if (t.type_used[i] && level_object_same_name(t.types[i].name, name)) return &t.types[i];
  return nullptr;
}

int roadblock_squad_entries_used() {
  int n = 0;
  for (bool u : tables().entry_used) n += u;
  return n;
}

void roadblock_tables_set_turret_check(roadblock_turret_known_fn known) { tables().turret_known = known; }

bool roadblock_tables_check_register() {
  // The types name formations and squads: their tables are read from the table's folder.
  return table_check_register(ROADBLOCK_FORMATION_FILE,
                              [](const xml_node* table, const char*) {
                                roadblock_tables_clear();
                                roadblock_formations_load_from(table);
                                // The answer is taken before the clear, which resets the problem
                                // count. The check leaves the tables empty.
                                const bool ok = check_answer();
                                roadblock_tables_clear();
                                return ok;
                              }) &&
         table_check_register(ROADBLOCK_TYPES_FILE, [](const xml_node* table, const char* label) {
           char folder[512];
           folder_of(label, folder, sizeof folder);
           squad_tables_load(folder);
           roadblock_tables_clear();
           load_file(folder, ROADBLOCK_FORMATION_FILE, roadblock_formations_load_from);
           // Problems of the formations belong to their own table's check. Resetting the count is
           // enough, since the next problem then overwrites the first text.
           tables().problems = 0;
           roadblock_types_load_from(table);
           const bool ok = check_answer();
           roadblock_tables_clear();
           return ok;
         });
}
