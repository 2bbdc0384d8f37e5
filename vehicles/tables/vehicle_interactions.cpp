/*
 * Reads the "Vehicle" records of the interaction table, each with its waypoints and the
 * transitions between them, into one caller-supplied arena and one string pool. A read reserves
 * the record array first, then each record takes its waypoints, transitions and steps from the
 * arena in that order, and names become indices as they are read. A record that fails hands its
 * arena space back and the next one takes its slot. A package's records are added behind the base
 * table's, after a mark of the count, the arena use and the strings, so unloading is a return to
 * that mark. Attach must come before any load, and the shared table at the end does this on first
 * use.
 */
#include "vehicles/tables/vehicle_interactions.h"

#include <cstring>
#include <strings.h>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_tables.h"
#include "services/audio_services.h"
#include "vehicles/vehicle_audio_hooks.h"

// A name's position is the seat number stored in a waypoint: "driver" is 0 and "passenger_3" is 3.
// Reordering the list would renumber the seats.
const char* const VEHICLE_SEAT_NAMES[VEHICLE_SEAT_NAME_COUNT] = {
    "driver",      "passenger_1", "passenger_2", "passenger_3", "passenger_4", "passenger_5",
    "passenger_6", "passenger_7", "passenger_8", "passenger_9", "passenger_10"};
// The position is the value stored as a step's `action`, so "Open Door" is stored as 2. An absent
// or unknown action falls back to 0, "Transition".
const char* const VEHICLE_INTERACTION_ACTION_NAMES[VEHICLE_INTERACTION_ACTION_COUNT] = {
    "Transition",        "Seat Ejection",    "Open Door",  "Open and Extract",
    "Skip to Next Node", "Transition Type2", "Close Door", "Transition Closed Door"};
// Must stay in the order of the node type values that start at VEHICLE_NODE_ENTER, because the
// reader adds the position to that constant.
const char* const VEHICLE_NODE_TYPE_NAMES[VEHICLE_NODE_TYPE_NAME_COUNT] = {
    "Enter Node",        "Exit Node",        "Exit Moving", "Exit Moving Reverse", "Exit Upside Down",
    "Exit Onside Right", "Exit Onside Left", "Exit Dive",   "Exit Corpse"};

namespace {

// Attributes are matched exactly, letter case included.
struct interaction_attribute {
  const char* name;
  uint8_t bit;
};
constexpr interaction_attribute INTERACTION_ATTRIBUTES[] = {
    {"Short Range", VEHICLE_NODE_SHORT_RANGE},
    {"Restrict Vertical Access", VEHICLE_NODE_RESTRICT_VERTICAL},
    {"Last Choice", VEHICLE_NODE_LAST_CHOICE},
    {"Eject on Explosion", VEHICLE_NODE_EJECT_ON_EXPLOSION}};
constexpr const char* PROMPT_AT_ENTRY_FLAG = "Player_prompt_only_at_entry";

// One table read: the table, where to note problems, and whether the arena ran out.
struct interaction_reader {
  vehicle_interaction_table* table;
  // May be null, in which case problems still clear `ok` but are not noted anywhere.
  table_problems* problems;
  // Cleared by any noted problem, even one that leaves its record in the table.
  bool ok = true;
  // Tells a full arena, which ends the whole read, from a record refused for its own content,
  // after which reading goes on.
  bool arena_full = false;

  void note(const xml_node* node) {
    ok = false;
    if (problems) problems->note(node);
  }

  // `count` zeroed items of `size` bytes from the arena, 8-byte aligned; null (arena full) when
  // they do not fit.
  void* reserve(size_t size, size_t count) {
    // Rounds the offset up to a multiple of 8: with 13 bytes used the block starts at 16, with 16
    // used it stays at 16. Only the offset is rounded, so the arena itself must start on an 8-byte
    // boundary.
    size_t start = (table->used + 7u) & ~size_t{7};
    // The division comes first so that `size * count` cannot wrap around: once `count` passes it,
    // the product is at most the arena size.
    if (count > table->arena_size / (size ? size : 1) || start + size * count > table->arena_size) {
      arena_full = true;
      return nullptr;
    }
    table->used = start + size * count;
    void* items = table->arena + start;
    // Space given back by a refused record or an unloaded package is handed out again with its old
    // bytes, so it is cleared here. The readers rely on counts and pointers starting at zero.
    memset(items, 0, size * count);
    return items;
  }

  // Null means the pool is full, which is already noted here. It does not set `arena_full`, so
  // later records are still tried.
  const char* intern(const xml_node* node, const char* text) {
    const char* copy = table->strings.intern(text);
    if (!copy) {
      msg_set("the interaction string pool is full at \"%s\".", text);
      note(node);
    }
    return copy;
  }
};

// A null parent counts as having no children, so a missing section reads like an empty one.
int interaction_children(const xml_node* parent, const char* name) {
  return parent ? xml_count_children(parent, name) : 0;
}

int interaction_seat_index(const char* text) {
  for (int i = 0; i < VEHICLE_SEAT_NAME_COUNT; ++i)
    if (strcasecmp(text, VEHICLE_SEAT_NAMES[i]) == 0) return i;
  return -1;
}

// An absent element and a sound the audio service does not find both give -1.
int interaction_foley(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  int id = -1;
  if (!text || audio_services_get().vehicle_foley_get_id(text, &id) != 0) return -1;
  return id;
}

// The node type is one value inside VEHICLE_NODE_TYPE_MASK, not a set of bits, so the old type is
// cleared before the new one is put in. With several known flags the last one wins; "Exit Moving",
// at position 2, gives VEHICLE_NODE_ENTER + 2. Unknown flags change nothing.
void read_interaction_node_type(vehicle_interaction_waypoint* point, const xml_node* node_type, const uint32_t* crcs) {
  for (const xml_node* flag = xml_find_child(node_type, "Flag"); flag; flag = xml_find_next(node_type, flag, "Flag")) {
    const char* text = xml_get_text(flag, "");
    uint32_t crc = name_crc(text);
    for (int i = 0; i < VEHICLE_NODE_TYPE_NAME_COUNT; ++i)
      if (crc == crcs[i])
        point->node_flags =
            static_cast<uint8_t>((point->node_flags & ~VEHICLE_NODE_TYPE_MASK) | (VEHICLE_NODE_ENTER + i));
  }
}

void read_interaction_attributes(vehicle_interaction_waypoint* point, const xml_node* attributes) {
  for (const xml_node* flag = xml_find_child(attributes, "Flag"); flag;
       flag = xml_find_next(attributes, flag, "Flag")) {
    const char* text = xml_get_text(flag, "");
    for (const interaction_attribute& attribute : INTERACTION_ATTRIBUTES)
      if (strcmp(text, attribute.name) == 0) point->node_flags |= attribute.bit;
  }
}

// False only when the waypoint has no name or its name does not fit the string pool. Other missing
// parts are noted and the waypoint is kept.
bool read_interaction_waypoint(interaction_reader& r, vehicle_interaction_info* info,
                               vehicle_interaction_waypoint* point, const xml_node* element, const uint32_t* crcs) {
  // The memory arrives zeroed, and seat 0 is the driver, so "none" has to be written as -1.
  point->seat = -1;
  point->component_index = -1;
  const char* name = xtbl_get_required_text(element, "Name");
  if (!name) return r.note(element), false;
  point->name = r.intern(element, name);
  if (!point->name) return false;
  if (!xtbl_read_vector(point->position, element, "Pos")) r.note(element);
  if (!xtbl_read_float(&point->heading, element, "Heading")) r.note(element);
  if (const char* component = xtbl_get_text(element, "Parent_Component"))
    point->parent_component = r.intern(element, component);
  if (const char* seat_text = xtbl_get_text(element, "Seat")) {
    int seat = interaction_seat_index(seat_text);
    if (seat >= 0) {
      point->seat = seat;
      // Assigns the whole byte, so it has to come before the node type and the attributes, which
      // are merged into it.
      point->node_flags = VEHICLE_NODE_SEAT;
      // Ends as the highest seat number plus one, not as the number of seat waypoints: a lone
      // "passenger_3" gives 4.
      if (seat + 1 > info->seat_count) info->seat_count = seat + 1;
    }
  }
  const xml_node* node_type = xtbl_get_required(element, "Node_Type");
  if (node_type)
    read_interaction_node_type(point, node_type, crcs);
  else
    r.note(element);
  const xml_node* attributes = xtbl_get_required(element, "Attributes");
  if (attributes)
    read_interaction_attributes(point, attributes);
  else
    r.note(element);
  return true;
}

// Ignores letter case. The first of two waypoints with the same name is found, and a null or
// unknown name gives -1.
int interaction_waypoint_index(const vehicle_interaction_info* info, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < info->waypoint_count; ++i)
    if (info->waypoints[i].name && strcasecmp(info->waypoints[i].name, name) == 0) return i;
  return -1;
}

// False refuses the whole record: too many steps, or a full arena. A missing list is noted, and
// the transition is kept with no steps.
bool read_interaction_steps(interaction_reader& r, vehicle_interaction_transition* move, const xml_node* element) {
  const xml_node* list = xtbl_get_required(element, "Interactions");
  if (!list) return r.note(element), true;
  int count = interaction_children(list, "Interaction");
  // Checked before the count is narrowed to a signed byte below.
  if (count > VEHICLE_INTERACTION_STEP_MAX) {
    msg_set("a transition has %d interactions; it holds %d.", count, VEHICLE_INTERACTION_STEP_MAX);
    return r.note(element), false;
  }
  // `interactions` stays null and the count 0.
  if (count == 0) return true;
  auto* steps = static_cast<transition_interaction*>(r.reserve(sizeof(transition_interaction), count));
  if (!steps) return false;
  move->interactions = steps;
  move->interaction_count = static_cast<int8_t>(count);
  int i = 0;
  for (const xml_node* step = xml_find_child(list, "Interaction"); step && i < count;
       step = xml_find_next(list, step, "Interaction"), ++i) {
    const char* action = xtbl_get_required_text(step, "Action");
    const char* anim_action = xtbl_get_required_text(step, "Anim_Action");
    const char* anim_state = xtbl_get_required_text(step, "Anim_State");
    if (!action || !anim_action || !anim_state) r.note(step);
    steps[i].action = 0;
    for (int a = 0; action && a < VEHICLE_INTERACTION_ACTION_COUNT; ++a)
      if (strcasecmp(action, VEHICLE_INTERACTION_ACTION_NAMES[a]) == 0) steps[i].action = a;
    steps[i].anim_action = anim_action ? anim_action_from_name(anim_action) : -1;
    steps[i].anim_state = anim_state ? anim_state_from_name(anim_state) : -1;
  }
  return true;
}

// The waypoints must already be in `info`, since both ends are stored as indices into them. An end
// that is absent or matches no waypoint becomes -1, and the transition is kept.
bool read_interaction_transition(interaction_reader& r, const vehicle_interaction_info* info,
                                 vehicle_interaction_transition* move, const xml_node* element) {
  // Waypoint counts are at most VEHICLE_INTERACTION_WAYPOINT_MAX, so an index fits a signed byte.
  move->from = static_cast<int8_t>(interaction_waypoint_index(info, xtbl_get_text(element, "Name")));
  move->to = static_cast<int8_t>(interaction_waypoint_index(info, xtbl_get_text(element, "Destination")));
  // The door is optional and stays null when absent, but a door name that does not fit the string
  // pool refuses the record.
  if (const char* door = xtbl_get_text(element, "Door")) {
    move->door = r.intern(element, door);
    if (!move->door) return false;
  }
  move->door_part = -1;
  move->door_open_foley = interaction_foley(element, "Door_open");
  move->door_close_foley = interaction_foley(element, "Door_close");
  return read_interaction_steps(r, move, element);
}

int interaction_anim_set(const char* name) {
  const anim_set* set = name ? anim_set_find(name) : nullptr;
  return set ? anim_set_index(set) : -1;
}

// Fills `info` from a "Vehicle"; false when the record is refused (its arena space is returned).
bool read_interaction_record(interaction_reader& r, vehicle_interaction_info* info, const xml_node* element,
                             const uint32_t* crcs) {
  // The slot may still hold part of a refused record or one of an unloaded package. The counts
  // must also start at 0, because the loops below use them as the next free index.
  memset(info, 0, sizeof *info);
  info->anim_set = -1;
  const char* name = xtbl_get_required_text(element, "Name");
  if (!name) return r.note(element), false;
  info->name = r.intern(element, name);
  if (!info->name) return false;
  // A missing or unknown animation set leaves -1 and does not refuse the record.
  info->anim_set = interaction_anim_set(xtbl_get_required_text(element, "Anim_Set"));
  const xml_node* flags = xtbl_get_required(element, "Vehicle_Interaction_Flags");
  if (!flags) r.note(element);
  for (const xml_node* flag = xml_find_child(flags, "Flag"); flag; flag = xml_find_next(flags, flag, "Flag"))
    if (strcmp(xml_get_text(flag, ""), PROMPT_AT_ENTRY_FLAG) == 0) info->flags |= VEHICLE_INTERACTION_PROMPT_AT_ENTRY;

  const xml_node* waypoints = xtbl_get_required(element, "Waypoints");
  if (!waypoints) r.note(element);
  int count = interaction_children(waypoints, "Waypoint");
  // Too many waypoints refuse the record instead of cutting the list short, which would leave
  // transitions without their ends.
  if (count > VEHICLE_INTERACTION_WAYPOINT_MAX) {
    msg_set("the vehicle interaction \"%s\" has %d waypoints; a vehicle holds %d.", name, count,
            VEHICLE_INTERACTION_WAYPOINT_MAX);
    return r.note(element), false;
  }
  if (count > 0) {
    info->waypoints =
        static_cast<vehicle_interaction_waypoint*>(r.reserve(sizeof(vehicle_interaction_waypoint), count));
    if (!info->waypoints) return false;
  }
  // The count moves on only after a success, so the next waypoint takes a refused one's slot and
  // the array has no gaps: if the third of five is refused, indices 0 to 3 are filled and the last
  // slot stays unused.
  for (const xml_node* point = xml_find_child(waypoints, "Waypoint"); point && info->waypoint_count < count;
       point = xml_find_next(waypoints, point, "Waypoint"))
    if (read_interaction_waypoint(r, info, &info->waypoints[info->waypoint_count], point, crcs)) ++info->waypoint_count;

  // Read after the waypoints, whose names the transitions look up.
  const xml_node* moves = xtbl_get_required(element, "Waypoint_transitions");
  if (!moves) r.note(element);
  count = interaction_children(moves, "Waypoint_transition");
  if (count > 0) {
    info->transitions =
        static_cast<vehicle_interaction_transition*>(r.reserve(sizeof(vehicle_interaction_transition), count));
    if (!info->transitions) return false;
  }
  for (const xml_node* move = xml_find_child(moves, "Waypoint_transition"); move && info->transition_count < count;
       move = xml_find_next(moves, move, "Waypoint_transition")) {
    // Stricter than for waypoints: one failed transition refuses the whole record.
    if (!read_interaction_transition(r, info, &info->transitions[info->transition_count], move)) return false;
    ++info->transition_count;
  }
  return true;
}

// Reserves the record array of the base table: its records and the package spares.
bool reserve_interaction_records(interaction_reader& r, int count) {
  // The array cannot grow once other data follows it in the arena, so the room for package records
  // is set aside now.
  int capacity = count + VEHICLE_INTERACTION_PACKAGE_MAX;
  r.table->records = static_cast<vehicle_interaction_info*>(r.reserve(sizeof(vehicle_interaction_info), capacity));
  if (!r.table->records) return false;
  r.table->capacity = capacity;
  return true;
}

}  // namespace

// The table keeps pointers to both buffers and frees neither, so they must outlive it. It holds no
// records until a read.
void vehicle_interactions_attach(vehicle_interaction_table* table, void* arena, size_t arena_size, void* strings,
                                 size_t strings_size) {
  table->arena = static_cast<unsigned char*>(arena);
  table->arena_size = arena_size;
  table->strings.attach(strings, strings_size, "Vehicle interaction info strings");
  table->used = 0;
  table->records = nullptr;
  table->count = 0;
  table->capacity = 0;
  table->package_loaded = false;
}

// A negative `package` rebuilds the table from empty; any other adds to what is there. False means
// that something was noted, yet the records read without a refusal are still in the table.
bool vehicle_interactions_read(vehicle_interaction_table* table, const xml_node* root, int package,
                               table_problems* problems) {
  interaction_reader r{table, problems};
  uint32_t crcs[VEHICLE_NODE_TYPE_NAME_COUNT];
  // Hashed once per read and passed down, so each waypoint's flags are compared by number.
  for (int i = 0; i < VEHICLE_NODE_TYPE_NAME_COUNT; ++i) crcs[i] = name_crc(VEHICLE_NODE_TYPE_NAMES[i]);
  int total = interaction_children(root, "Vehicle");
  // A package read before any base table gets an array with just the package spares.
  if (package < 0 || !table->records) {
    if (package < 0) {
      table->used = 0;
      table->count = 0;
      table->strings.reset();
    }
    if (!reserve_interaction_records(r, package < 0 ? total : 0)) {
      msg_set("the vehicle interaction arena cannot hold %d records.", total);
      r.note(root);
      return false;
    }
  }
  // Position in the file, used in messages. It runs ahead of `table->count` as soon as a record is
  // refused.
  int index = 0;
  for (const xml_node* element = xml_find_child(root, "Vehicle"); element;
       element = xml_find_next(root, element, "Vehicle"), ++index) {
    if (table->count == table->capacity) {
      msg_set(
          "the vehicle interaction \"%s\" (record %d) is refused: the table holds %d records, %d of them a "
          "package's.",
          xml_get_text(xtbl_find(element, "Name"), "?"), index, table->capacity, VEHICLE_INTERACTION_PACKAGE_MAX);
      r.note(element);
      continue;
    }
    // Taken before the record reserves anything, so a refusal can return all its arrays at once.
    // Strings it interned stay in the pool.
    size_t used = table->used;
    if (read_interaction_record(r, &table->records[table->count], element, crcs)) {
      ++table->count;
      continue;
    }
    table->used = used;
    // Reading stops here, while a record refused for its content just gives way to the next.
    if (r.arena_full) {
      msg_set("the vehicle interaction arena (%zu bytes) is full at record %d; reading stops.", table->arena_size,
              index);
      r.note(element);
      break;
    }
  }
  return r.ok;
}

bool vehicle_interactions_parse(vehicle_interaction_table* table, int package, table_problems* problems) {
  xml_node* root =
      package < 0 ? xtbl_open(VEHICLE_INTERACTIONS_FILE) : xtbl_open_dlc(package, VEHICLE_INTERACTIONS_FILE);
  if (!root) return package >= 0;  // a package without its own table adds nothing
  bool ok = vehicle_interactions_read(table, root, package, problems);
  // The records keep no pointers into the document, since their texts were interned, so it can be
  // closed.
  xtbl_close(root);
  return ok;
}

// The table is emptied before the file is opened, so a failed open leaves no old records behind.
// Pointers to earlier records must not be used after this call.
bool vehicle_interactions_load(vehicle_interaction_table* table) {
  table->used = 0;
  table->count = 0;
  table->records = nullptr;
  table->capacity = 0;
  table->strings.reset();
  table->package_loaded = false;
  table_problems problems{"vehicle interaction table", VEHICLE_INTERACTIONS_FILE};
  return vehicle_interactions_parse(table, -1, &problems);
}

// One package is held at a time: an earlier one is unloaded first, so the mark is always the end
// of the base records. The flag is set before the package is read, so that unloading also removes
// what a failed read added.
void vehicle_interactions_mark(vehicle_interaction_table* table) {
  if (table->package_loaded) vehicle_interactions_unload_dlc(table);
  table->saved_count = table->count;
  table->saved_used = table->used;
  table->strings.get_mark();
  table->package_loaded = true;
}

bool vehicle_interactions_load_dlc(vehicle_interaction_table* table, int package) {
  vehicle_interactions_mark(table);
  table_problems problems{"vehicle interaction table", VEHICLE_INTERACTIONS_FILE};
  return vehicle_interactions_parse(table, package, &problems);
}

// Does nothing without a marked package. The records are not cleared, just left beyond the count,
// so pointers to them must be dropped before this call.
void vehicle_interactions_unload_dlc(vehicle_interaction_table* table) {
  if (!table->package_loaded) return;
  table->count = table->saved_count;
  table->used = table->saved_used;
  table->strings.release_to_saved_mark();
  table->package_loaded = false;
}

// Ignores letter case and returns the first match, so a package record with the name of a base
// record does not replace it. The pointer leads into the table's own array and lasts until that
// record is unloaded or the table is reloaded.
const vehicle_interaction_info* vehicle_interaction_find_in(const vehicle_interaction_table* table, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < table->count; ++i)
    if (table->records[i].name && strcasecmp(table->records[i].name, name) == 0) return &table->records[i];
  return nullptr;
}

vehicle_interaction_table& vehicle_interactions() {
  // The alignment of the start matters because `reserve` aligns offsets, not addresses.
  alignas(16) static unsigned char arena[VEHICLE_INTERACTION_ARENA_SIZE];
  static char strings[VEHICLE_INTERACTION_STRINGS_SIZE];
  static vehicle_interaction_table table;
  static bool attached = false;
  // The first call attaches the buffers. Repeating it later would empty the table.
  if (!attached) {
    vehicle_interactions_attach(&table, arena, sizeof arena, strings, sizeof strings);
    attached = true;
  }
  return table;
}

// Finds nothing until the shared table has been loaded.
const vehicle_interaction_info* vehicle_interaction_find(const char* name) {
  return vehicle_interaction_find_in(&vehicle_interactions(), name);
}
