// The reader of the mission table "missions.xtbl" (layout in docs/formats.md, "Mission table"). It
// reads every row before it keeps any: a refused row refuses the table and leaves the rows loaded
// before, and no group is registered for a table that is refused.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/missions.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xml.h"
#include "base/xtbl.h"

namespace {

constexpr const char* TABLE_KIND = "mission table";
constexpr const char* ROW_ELEMENT = "Mission";
constexpr const char* MODE_NAMES[] = {"default", "partytime",    "WMR", "ants vs mag", "tutorial",
                                      "FMC",     "SniperHunter", "H2H", "Cutscene"};
constexpr const char* START_MODE_NAMES[] = {"groups", "list"};

// The group names of a row, registered once every row has read.
struct row_groups {
  char start[MISSION_NAME_SIZE] = {};
  char checkpoint[MISSION_NAME_SIZE] = {};
  char list[MISSION_GROUP_LIST_MAX][MISSION_NAME_SIZE] = {};
};

struct table_scratch {
  mission_record rows[MISSIONS_MAX];
  row_groups groups[MISSIONS_MAX];
};

// Puts "Field \"NAME\": " before the reason in the message buffer; false for the caller to pass on.
bool field_refused(const char* field) {
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("Field \"%s\": %s", field, reason);
  return false;
}

// The field's text into `out` (kept when the field is absent); a text too long for it is refused,
// never cut, since a cut name would name another group or row.
bool read_text(char* out, size_t size, const xml_node* row, const char* field) {
  const char* text = xtbl_get_text(row, field);
  if (!text) return true;
  if (strlen(text) >= size) {
    msg_set("\"%s\" is longer than %d characters", text, static_cast<int>(size) - 1);
    return field_refused(field);
  }
  str_ncopy(out, text, size);
  return true;
}

// The index of the field's text among `names` (any case), kept when the field is absent.
bool read_name_index(uint8_t* out, const xml_node* row, const char* field, const char* const* names, int count,
                     const char* what) {
  const char* text = xtbl_get_text(row, field);
  if (!text) return true;
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(text, names[i]) != 0) continue;
    *out = static_cast<uint8_t>(i);
    return true;
  }
  msg_set("\"%s\" is not %s", text, what);
  return field_refused(field);
}

// A number or flag parsed from the field's text, kept when the field is absent. The refusal names
// the field itself, so the readers' watch is not told (it would say that the default is kept).
template <typename T>
bool read_number(T* out, const xml_node* row, const char* field, bool (*parse)(const char*, T*)) {
  const char* text = xtbl_get_text(row, field);
  if (!text) return true;
  T value{};
  if (!parse(text, &value)) return field_refused(field);
  *out = value;
  return true;
}

bool read_kind(uint16_t* out, const xml_node* row) {
  int32_t kind = MISSION_KIND_PLAIN;
  if (!read_number(&kind, row, "Kind", xtbl_parse_int)) return false;
  if (kind != MISSION_KIND_PLAIN && kind != MISSION_KIND_VEHICLE_SWITCH && kind != MISSION_KIND_SATELLITE) {
    msg_set("%d is not a mission kind (0, 2 or 3)", kind);
    return field_refused("Kind");
  }
  *out = static_cast<uint16_t>(kind);
  return true;
}

bool read_flag(bool* out, const xml_node* row, const char* field) {
  return read_number(out, row, field, xtbl_parse_bool);
}

bool read_group_list(mission_record* m, row_groups* groups, const xml_node* row) {
  const xml_node* list = xtbl_find(row, "Group_List");
  if (!list) return true;
  for (const xml_node* g = xml_find_child(list, "Group"); g; g = xml_find_next(list, g, "Group")) {
    if (m->group_count == MISSION_GROUP_LIST_MAX) {
      msg_set("more than %d groups", MISSION_GROUP_LIST_MAX);
      return field_refused("Group_List");
    }
    const char* text = xml_get_text(g, "");
    if (!*text || strlen(text) >= MISSION_NAME_SIZE) {
      msg_set("a group needs a name of 1 to %d characters", MISSION_NAME_SIZE - 1);
      return field_refused("Group_List");
    }
    str_ncopy(groups->list[m->group_count++], text, MISSION_NAME_SIZE);
  }
  return true;
}

bool read_row(mission_record* m, row_groups* groups, const xml_node* row) {
  const char* name = xtbl_get_text(row, "Name");
  if (!name || !*name) {
    msg_set("a mission needs a name");
    return field_refused("Name");
  }
  bool unlocked = false;
  uint8_t start_mode = MISSION_START_TWO_GROUPS;
  bool ok =
      read_text(m->name, sizeof m->name, row, "Name") &&
      read_name_index(&m->mode, row, "Mode", MODE_NAMES, 9, "a mission mode") && read_kind(&m->kind, row) &&
      read_number(&m->flags_word, row, "Flags_Word", xtbl_parse_int) && read_flag(&unlocked, row, "Unlocked") &&
      read_name_index(&start_mode, row, "Start_Mode", START_MODE_NAMES, 2, "\"groups\" or \"list\"") &&
      read_text(groups->start, sizeof groups->start, row, "Start_Group") &&
      read_text(groups->checkpoint, sizeof groups->checkpoint, row, "Checkpoint_Group") &&
      read_group_list(m, groups, row) &&
      read_text(m->resource_reservation, sizeof m->resource_reservation, row, "Resource_Reservation") &&
      read_text(m->district, sizeof m->district, row, "District") &&
      read_number(&m->reward, row, "Reward", xtbl_parse_int) &&
      read_number(&m->bonus_multiplier, row, "Bonus_Multiplier", xtbl_parse_float) &&
      read_flag(&m->no_checkpoint, row, "No_Checkpoint") && read_flag(&m->keep_fade, row, "Keep_Fade") &&
      read_text(m->critical_area_message, sizeof m->critical_area_message, row, "Critical_Area_Message") &&
      read_text(m->critical_area_voice_line, sizeof m->critical_area_voice_line, row, "Critical_Area_Voice_Line") &&
      read_text(m->persona_set, sizeof m->persona_set, row, "Persona_Set");
  if (!ok) return false;
  m->flags = unlocked ? MISSION_FLAG_UNLOCKED : 0;
  m->start_mode = start_mode;
  if (start_mode == MISSION_START_GROUP_LIST && m->group_count == 0) {
    msg_set("a \"list\" start needs at least one group");
    return field_refused("Group_List");
  }
  if (!groups->start[0]) str_ncopy(groups->start, m->name, sizeof groups->start);
  return true;
}

// The group's id through the caller's registration; false with the field named when it is refused.
bool register_one(int32_t* out, const char* name, const char* field, mission_group_register_fn register_group) {
  const int32_t id = register_group ? register_group(name) : -1;
  if (id < 0) {
    msg_set("the script group \"%s\" could not be registered", name);
    return field_refused(field);
  }
  *out = id;
  return true;
}

bool register_groups(mission_record* m, const row_groups& groups, mission_group_register_fn register_group) {
  int32_t own = -1;
  if (!register_one(&own, m->name, "Name", register_group) ||
      !register_one(&m->start_group, groups.start, "Start_Group", register_group))
    return false;
  if (groups.checkpoint[0] &&
      !register_one(&m->checkpoint_group, groups.checkpoint, "Checkpoint_Group", register_group))
    return false;
  for (int i = 0; i < m->group_count; ++i)
    if (!register_one(&m->group_list[i], groups.list[i], "Group_List", register_group)) return false;
  return true;
}

int earlier_row(const table_scratch& s, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (strcasecmp(s.rows[i].name, name) == 0) return i;
  return -1;
}

}  // namespace

bool missions_read(const xml_node* table, const char* file, mission_group_register_fn register_group) {
  static table_scratch s;
  const xml_node* nodes[MISSIONS_MAX] = {};
  int count = 0;
  for (const xml_node* row = xml_find_child(table, ROW_ELEMENT); row; row = xml_find_next(table, row, ROW_ELEMENT)) {
    if (count == MISSIONS_MAX) {
      msg_set("the table holds at most %d missions", MISSIONS_MAX);
      return table_record_refused(TABLE_KIND, file, "row", count + 1, row);
    }
    s.rows[count] = mission_record{};
    s.groups[count] = row_groups{};
    if (!read_row(&s.rows[count], &s.groups[count], row))
      return table_record_refused(TABLE_KIND, file, "row", count + 1, row);
    if (const int earlier = earlier_row(s, count, s.rows[count].name); earlier >= 0) {
      msg_set("\"%s\" names row %d already", s.rows[count].name, earlier + 1);
      field_refused("Name");
      return table_record_refused(TABLE_KIND, file, "row", count + 1, row);
    }
    nodes[count++] = row;
  }
  for (int i = 0; i < count; ++i)
    if (!register_groups(&s.rows[i], s.groups[i], register_group))
      return table_record_refused(TABLE_KIND, file, "row", i + 1, nodes[i]);
  missions_replace(s.rows, count);
  return true;
}

bool missions_load(const char* file, mission_group_register_fn register_group) {
  xml_node* table = nullptr;
  if (!xtbl_open_optional(file, &table)) return false;
  if (!table) {
    missions_replace(nullptr, 0);
    return true;
  }
  const bool ok = missions_read(table, file, register_group);
  xtbl_close(table);
  return ok;
}

// The data tool reads the table as the game does, every group name taking the next id, and leaves
// no rows behind.
bool missions_check_register() {
  return table_check_register(MISSIONS_TABLE_FILE, [](const xml_node* table, const char* label) {
    static int32_t next_id = 0;
    next_id = 0;
    const bool ok = missions_read(table, label, [](const char*) { return next_id++; });
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    missions_clear();
    msg_set("%s", reason);
    return ok;
  });
}
