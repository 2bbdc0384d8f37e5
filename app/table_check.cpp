/*
 * Maps table file names to the functions that check them, and turns a reader's complaint in the
 * thread's message buffer into one that names the table, file and line. Modules register first and
 * look-ups follow. A table_problems record installs itself as the thread's xtbl watch, so refused
 * fields arrive through field_refused, which feeds note; note counts, keeps the first text and
 * writes the debug line. report reads the tally, and the destructor puts back the watch found at
 * construction.
 */
#include "app/table_check.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/message.h"
#include "base/say_once.h"
#include "base/xml.h"

namespace {

struct table_check {
  const char* file_name;
  table_check_fn check;
};

struct table_check_list {
  table_check entries[TABLE_CHECKS_MAX];
  int count = 0;
};

// Created empty on first use.
table_check_list& registry() {
  // A function-local static is built on the first call, so a registration made while other globals
  // are still being constructed finds a ready list.
  static table_check_list list;
  return list;
}

table_check_fn find_exact(const char* name) {
  const table_check_list& list = registry();
  for (int i = 0; i < list.count; ++i) {
    if (strcasecmp(list.entries[i].file_name, name) == 0) return list.entries[i].check;
  }
  return nullptr;
}

// The say-once group of a table's problems: "The TABLE \"LABEL\"".
const char* group_of(char* out, size_t size, const char* table, const char* label) {
  snprintf(out, size, "The %s \"%s\"", table, label);
  return out;
}

// A field (an element without children) noted with the parser's refusal of its number; the
// note names the field.
bool number_refused(const xml_node* node, const char* reason) {
  // 17 and 19 are the lengths of the two prefixes, opening quote included. A null node gives
  // false, which is what lets note read node->name after a true result.
  return node && !node->child &&
         (strncmp(reason, "Could not parse \"", 17) == 0 || strncmp(reason, "Could not convert \"", 19) == 0);
}

}  // namespace

bool table_check_register(const char* file_name, table_check_fn check) {
  table_check_list& list = registry();
  // Names compare without case, so "Weapons.xtbl" is refused after "weapons.xtbl". The entry keeps
  // the pointer, not a copy, so the name must outlive the list.
  if (!file_name || !check || find_exact(file_name) || list.count == TABLE_CHECKS_MAX) return false;
  list.entries[list.count++] = {file_name, check};
  return true;
}

table_check_fn table_check_find(const char* file_name) {
  const char* slash = strrchr(file_name, '/');
  const char* name = slash ? slash + 1 : file_name;
  if (table_check_fn check = find_exact(name)) return check;
  // Each test guards the next read: a name as short as "dlc" stops at its terminator.
  // "data/dlc01_weapons.xtbl" passes and is looked up again from its seventh character, as
  // "weapons.xtbl".
  bool package_variant = strncasecmp(name, "dlc", 3) == 0 && isdigit(static_cast<unsigned char>(name[3])) &&
                         isdigit(static_cast<unsigned char>(name[4])) && name[5] == '_';
  if (package_variant) {
    if (table_check_fn check = find_exact(name + 6)) return check;
  }
  // Tables of any name read by one reader are registered by their extension ("*.mtbl").
  const char* dot = strrchr(name, '.');
  char pattern[32];
  // An extension too long for the buffer finds nothing rather than matching on a cut pattern.
  if (!dot || snprintf(pattern, sizeof pattern, "*%s", dot) >= static_cast<int>(sizeof pattern)) return nullptr;
  return find_exact(pattern);
}

const char* table_check_name(int index) {
  const table_check_list& list = registry();
  return index >= 0 && index < list.count ? list.entries[index].file_name : nullptr;
}

bool table_record_refused(const char* table, const char* label, const char* record, int index, const xml_node* node) {
  char reason[THREAD_MESSAGE_SIZE];
  // Copied out first, because msg_set writes the buffer this text is read from.
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("The %s \"%s\", %s %d (line %d): %s", table, label, record, index, node ? node->line : 0, reason);
  return false;
}

int table_require_field(const xml_node* table, const char* element, const char* field, table_problems* problems) {
  int noted = 0;
  for (const xml_node* e = table ? xml_find_child(table, element) : nullptr; e; e = xml_find_next(table, e, element)) {
    const char* text = xtbl_get_text(e, field);
    if (text && *text) continue;
    msg_set("a \"%s\" record without its \"%s\" is skipped", element, field);
    if (problems) problems->note(e);
    ++noted;
  }
  return noted;
}

table_problems::table_problems() : outer_(xtbl_set_watch({field_refused, this})) {}

table_problems::table_problems(const char* table_kind, const char* file_label)
    : table(table_kind), label(file_label), outer_(xtbl_set_watch({field_refused, this})) {}

table_problems& table_problems::operator=(const table_problems& other) {
  if (this == &other) return *this;
  table = other.table;
  label = other.label;
  count = other.count;
  snprintf(first, sizeof first, "%s", other.first);
  watched_[0] = 0;
  return *this;
}

void table_problems::field_refused(void* context, const xml_node* owner, const xml_node* field) {
  auto* self = static_cast<table_problems*>(context);
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("Field \"%s/%s\": %s", owner ? owner->name : "", field ? field->name : "", reason);
  self->note(field);
  // Saved after note, which clears watched_. It is the finished text, so a caller's own note right
  // afterwards compares equal and is dropped.
  snprintf(self->watched_, sizeof self->watched_, "%s", thread_scratch_text());
  // A watch set around the readers (the table check's) is told as well; an enclosing record is not,
  // so that the field is counted once.
  xtbl_watch outer = self->outer_;
  while (outer.refused == field_refused) outer = static_cast<table_problems*>(outer.context)->outer_;
  // The outer watch gets the bare reason; then this record's text goes back into the buffer so
  // that the comparison in note still holds.
  if (outer.refused) {
    msg_set("%s", reason);
    outer.refused(outer.context, owner, field);
    msg_set("%s", self->watched_);
  }
}

void table_problems::note(const xml_node* node) {
  // The caller noting a field the watch has just noted (the message is still the watch's).
  if (watched_[0] && strcmp(watched_, thread_scratch_text()) == 0) {
    // Cleared on use: one repeat is swallowed, and a further note of the same text counts as a new
    // problem.
    watched_[0] = 0;
    return;
  }
  watched_[0] = 0;
  char reason[THREAD_MESSAGE_SIZE];
  if (number_refused(node, thread_scratch_text()))
    snprintf(reason, sizeof reason, "Field \"%s\": %s", node->name, thread_scratch_text());
  else
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("The %s \"%s\" (line %d): %s", table, label, node ? node->line : 0, reason);
  if (count++ == 0) snprintf(first, sizeof first, "%s", thread_scratch_text());
  char group[THREAD_MESSAGE_SIZE];
  say_once_like(group_of(group, sizeof group, table, label), "%s", thread_scratch_text());
}

table_problems::~table_problems() {
  // Restores the earlier watch only while this record's own is current; a watch set later and
  // still in place is left alone.
  if (xtbl_current_watch().context == this) xtbl_set_watch(outer_);
  if (count == 0) return;
  char group[THREAD_MESSAGE_SIZE];
  say_once_summary(group_of(group, sizeof group, table, label));
}

bool table_problems::report() const {
  if (count == 0) return true;
  if (count == 1)
    msg_set("%s", first);
  else
    msg_set("%s (%d problems in all)", first, count);
  return false;
}
