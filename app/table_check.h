#pragma once
// The tables the game knows, each with the game's own reader, so that the data tool checks a
// table the way the game will read it. The module that reads a table registers it at start-up
// (its folder's registry calls the module's registration).

#include "base/message.h"
#include "base/xtbl.h"

struct xml_node;

constexpr int TABLE_CHECKS_MAX = 128;

// Reads a parsed table as the game does (`label` names it in messages); false, with the reason
// the game would give, when the game would refuse it.
using table_check_fn = bool (*)(const xml_node* table, const char* label);

// False when the name is taken or the registry is full.
bool table_check_register(const char* file_name, table_check_fn check);
// The reader of a table file, by its name without folders (any case; a content package's
// "dlcNN_" variant finds the base table's reader; a file of no registered name finds the reader
// registered as "*" and its extension, "*.mtbl"). Null for a table the game does not know.
table_check_fn table_check_find(const char* file_name);
// The registered table names in registration order; null past the last.
const char* table_check_name(int index);

// Puts "The TABLE \"LABEL\", RECORD INDEX (line N): " before the reason in the message buffer,
// naming a record the reader refused; returns false for the reader to pass on.
bool table_record_refused(const char* table, const char* label, const char* record, int index, const xml_node* node);

struct table_problems;

// Notes every `element` record of the table whose `field` is missing or has no text (a record a
// lenient reader skips without a word); the number of records noted.
int table_require_field(const xml_node* table, const char* element, const char* field, table_problems* problems);

// What a lenient table reader met while it went on: a record it skipped, a field that kept its
// default, a text it cut. The game writes a debug line for each kind of problem (say_once_like):
// problems that differ only in their row, numbers or names are said once, and once more with their
// count when the load ends (the record goes out of scope). The table check refuses the table.
//
// While it lives, the record watches the thread's table numbers (xtbl_set_watch): a field that the
// xtbl readers refuse is noted as "Field \"OWNER/FIELD\": REASON" even when the caller goes on with
// its default (and the watch it replaced, when there was one, is told too). A caller that notes
// the same problem again right after is not counted twice.
struct table_problems {
  const char* table = "";  // what the table is, for messages ("level object table")
  const char* label = "";  // the file's name
  int count = 0;
  char first[THREAD_MESSAGE_SIZE] = {};

  table_problems();
  table_problems(const char* table_kind, const char* file_label);
  table_problems(const table_problems&) = delete;
  // Takes the other's names and problems; this record keeps its own watch.
  table_problems& operator=(const table_problems& other);
  ~table_problems();
  // Puts "The TABLE \"LABEL\" (line N): " before the reason in the message buffer, keeps the
  // first such text and writes a debug line for a new kind of problem. `node` may be null.
  void note(const xml_node* node);
  // True when nothing was noted; else false with the first problem and the count in the
  // message buffer.
  bool report() const;

 private:
  xtbl_watch outer_;  // the watch this record replaced
  // The message of the last field the watch noted, so that the caller's own note of it is
  // not counted again.
  char watched_[THREAD_MESSAGE_SIZE] = {};
  static void field_refused(void* context, const xml_node* owner, const xml_node* field);
};
