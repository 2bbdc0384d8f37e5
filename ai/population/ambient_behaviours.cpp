/*
 * Reads named lists of weighted variations from an XML table into a fixed array and picks one
 * entry of a list for an ambient human. Reading runs from the table through read_list to
 * read_entry; doubtful data is noted in an optional problems object. ambient_behavior_apply
 * gathers hour, district morale, sex and a random draw, lets ambient_behavior_choose decide from
 * these values and the lists alone, and writes the result on the human. Lists are known by their
 * position in g_lists, so another read can change what a held index means.
 */
#include "ai/population/ambient_behaviours.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "ai/campaign/morale_control.h"
#include "ai/population/ambient_props.h"
#include "app/calendar.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/random.h"
#include "base/text.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/npc.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/territories.h"

namespace {

// The position of a name is the value stored in entries and written on humans ("drunk" is 5), so
// reordering the names changes what a stored index means.
constexpr const char* OVERRIDE_NAMES[AMBIENT_ANIM_OVERRIDES] = {
    "personal shield", "wounded", "wounded back", "wounded left leg", "wounded right leg", "drunk", "cold", "afraid",
    "oppressed",       "tired",   "confident",    "on fire"};

// Only the first g_count slots are valid; clearing lowers the count and leaves the old contents in
// place.
ambient_behavior_list g_lists[AMBIENT_BEHAVIOR_LISTS_MAX];
int g_count = 0;

// Null problems are allowed, so a table can be read without collecting notes; callers set the
// message before they come here.
void note(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
}

// The shared readers: a field that does not parse is told to the load's problems and reads as 0.
int32_t read_int(const xml_node* e, const char* name) {
  int32_t value = 0;
  return xtbl_try_read_int(&value, e, name) ? value : 0;
}

float read_float(const xml_node* e, const char* name) {
  float value = 0.0f;
  return xtbl_try_read_float(&value, e, name) ? value : 0.0f;
}

// A name that is none of the known ones is noted with its field.
void note_unknown(table_problems* problems, const xml_node* b, const char* field, const char* name, const char* of) {
  msg_set("Field \"%s\": \"%s\" names no %s", field, name, of);
  note(problems, xtbl_find(b, field));
}

void read_entry(const xml_node* b, ambient_behavior_entry* entry, const char* list, table_problems* problems) {
  *entry = ambient_behavior_entry{};
  if (const char* o = xtbl_get_text(b, "Animation_Override"); o && o[0]) {
    entry->anim_override = ambient_anim_override_find(o);
    // The entry is kept with override -1, so it can still be chosen and still hand out its prop.
    if (entry->anim_override < 0) note_unknown(problems, b, "Animation_Override", o, "animation override");
  }
  // The prop's name is checked against its table with the other tables' references.
  if (const char* p = xtbl_get_text(b, "Ambient_Prop"); p && p[0]) entry->prop = ambient_prop_find_index(p);
  entry->chance = read_int(b, "Chance");
  entry->day_start = read_int(b, "Day_Start");
  entry->day_end = read_int(b, "Day_End");
  // A ratio of 0.5 gives women 1.5 and, in ambient_behavior_choose, men 2 - 1.5 = 0.5. A ratio
  // that cannot be read is 0 and weighs both sexes at 1.
  entry->female_weight = read_float(b, "MaleFemaleRatio") + 1.0f;
  entry->morale_min = read_float(b, "Morale_Min");
  entry->morale_max = read_float(b, "Morale_Max");
  // The entry stays in the list although it cannot match. A span over midnight, such as 22 to 4,
  // needs two entries: 22 to 24 and 0 to 4.
  if (entry->day_start > entry->day_end) {
    msg_set(
        "The behaviour list \"%s\" has an entry from hour %d to %d: a window that ends before it starts never "
        "matches",
        list, entry->day_start, entry->day_end);
    note(problems, b);
  }
}

// The list of one "Behaviors" record; false when its name is missing or does not fit.
bool read_list(const xml_node* e, ambient_behavior_list* list, table_problems* problems) {
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !name[0]) {
    msg_set("A behaviour list without a Name is refused");
    note(problems, e);
    return false;
  }
  // The terminator needs the last byte, so 23 characters fit and 24 are refused rather than cut
  // short, which could make two names equal.
  if (strlen(name) >= AMBIENT_BEHAVIOR_NAME_SIZE) {
    msg_set("The behaviour list name \"%s\" is longer than %d characters: the list is refused", name,
            AMBIENT_BEHAVIOR_NAME_SIZE - 1);
    note(problems, e);
    return false;
  }
  *list = ambient_behavior_list{};
  str_ncopy(list->name, name, sizeof list->name);
  const xml_node* entries = xtbl_find(e, "Behavior_List");
  if (!entries) {
    msg_set("Could not find required attribute %s:%s.", e->name ? e->name : "(null root)", "Behavior_List");
    note(problems, e);
    // The list is kept without entries: its name can be found, but choosing from it gives -1.
    return true;
  }
  for (const xml_node* b = xml_find_child(entries, "Behavior"); b && list->count < AMBIENT_BEHAVIOR_ENTRIES_MAX;
       b = xml_find_next(entries, b, "Behavior"))
    read_entry(b, &list->entries[list->count++], list->name, problems);
  return true;
}

// Both ends count, and t carries the minutes: with day_end 17 an entry matches at 17:00 (17.0) but
// no longer at 17:30 (17.5).
bool eligible(const ambient_behavior_entry& e, float t, float morale) {
  return static_cast<float>(e.day_start) <= t && t <= static_cast<float>(e.day_end) && e.morale_min <= morale &&
         morale <= e.morale_max;
}

}  // namespace

const char* ambient_anim_override_name(int index) {
  return index >= 0 && index < AMBIENT_ANIM_OVERRIDES ? OVERRIDE_NAMES[index] : nullptr;
}

int ambient_anim_override_find(const char* text) {
  for (int i = 0; text && i < AMBIENT_ANIM_OVERRIDES; ++i)
    if (strcasecmp(text, OVERRIDE_NAMES[i]) == 0) return i;
  return -1;
}

// The count drops to 0 first, so a new table replaces the old lists instead of adding to them. A
// refused list does not advance the count, and the next one is read into the same slot.
int ambient_behavior_read(const xml_node* table, table_problems* problems) {
  g_count = 0;
  for (const xml_node* e = table ? xml_find_child(table, "Behaviors") : nullptr;
       e && g_count < AMBIENT_BEHAVIOR_LISTS_MAX; e = xml_find_next(table, e, "Behaviors"))
    if (read_list(e, &g_lists[g_count], problems)) ++g_count;
  return g_count;
}

bool ambient_behavior_table_load() {
  const profile_zone zone("ambient_behavior_table_load");
  bool failed = false;
  xml_node* table = gameplay_table_open(AMBIENT_BEHAVIOR_FILE, -1, false, &failed);
  {
    // The inner block ends the problems object while the table is still open, because it was
    // handed nodes of that table.
    table_problems problems{"ambient behaviour table", AMBIENT_BEHAVIOR_FILE};
    ambient_behavior_read(table, &problems);
  }
  if (table) xtbl_close(table);
  return !failed;
}

void ambient_behavior_clear() { g_count = 0; }

int ambient_behavior_count() { return g_count; }

const ambient_behavior_list* ambient_behavior_at(int index) {
  return index >= 0 && index < g_count ? &g_lists[index] : nullptr;
}

// With duplicate names the first list wins.
int ambient_behavior_find(const char* name) {
  for (int i = 0; name && i < g_count; ++i)
    if (strcasecmp(g_lists[i].name, name) == 0) return i;
  return -1;
}

int ambient_behavior_choose(int list, bool female, float t, float morale, float roll) {
  const ambient_behavior_list* l = ambient_behavior_at(list);
  if (!l) return -1;
  for (int i = 0; i < l->count; ++i) {
    const ambient_behavior_entry& e = l->entries[i];
    // An entry that is not eligible uses up none of the roll, so it does not shift the odds of
    // those after it.
    if (!eligible(e, t, morale)) continue;
    const float weight = female ? e.female_weight : 2.0f - e.female_weight;
    // With weights of 1, chances 30 and 50 and a roll of 40, the first fails (30 > 40) and leaves
    // 10, and the second is taken (50 > 10). A roll of 85 passes both and nobody is chosen.
    if (static_cast<float>(e.chance) * weight > roll) return i;
    roll -= static_cast<float>(e.chance);
  }
  return -1;
}

bool ambient_behavior_apply(human* h, int list) {
  human_instance* r = human_instance_of(h);
  if (!r || !ambient_behavior_at(list)) return false;
  const uint32_t district = player_district();
  const district_info* d = district_is_district(district) ? district_record(district) : nullptr;
  if (!d) return false;  // outside every district no entry is eligible
  const float t = static_cast<float>(clock_hour) + static_cast<float>(clock_minute) / 60.0f;
  // A district without a morale maximum counts as morale 0, which avoids the division by zero.
  const float morale = d->morale_max != 0.0f ? morale_base(district) / d->morale_max : 0.0f;
  const bool female = h->info && (h->info->flags & CHARACTER_FEMALE);
  const int chosen = ambient_behavior_choose(list, female, t, morale, random_float_range(0.0f, 100.0f));
  if (chosen < 0) return false;
  const ambient_behavior_entry& e = g_lists[list].entries[chosen];
  if (e.anim_override >= 0) {
    r->anim_override = e.anim_override;
    r->behavior_override = true;
    // The override is kept in two places, the instance and the npc, and both must agree.
    if (npc* n = npc_from_handle(h->handle)) n->anim_override = e.anim_override;
  }
  if (e.prop >= 0) r->ambient_prop = e.prop;
  // True means that an entry was chosen, even one that names neither an override nor a prop.
  return true;
}

// The check reads into the same lists the game uses and empties them afterwards, so whatever a
// load had put there is gone.
bool ambient_behavior_check(const xml_node* table, const char* label) {
  bool ok = true;
  {
    table_problems problems{"ambient behaviour table", label};
    ambient_behavior_read(table, &problems);
    ok = problems.report();
  }
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  ambient_behavior_clear();
  // Passing the text as an argument keeps percent signs in it from being read as a format.
  msg_set("%s", reason);
  return ok;
}

bool ambient_behavior_check_register() { return table_check_register(AMBIENT_BEHAVIOR_FILE, ambient_behavior_check); }
