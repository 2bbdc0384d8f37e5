// zvktool xtbl: checks ".xtbl" tables the way the game opens and reads them (a content author's lint).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/table_check.h"
#include "app/table_references.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_XTBL_HELP[] =
    "usage: zvktool xtbl check FILE...\n"
    "Parses each table as the game does. A table the game knows by its file name (see below;\n"
    "\"dlcNN_\" variants included) is then read by the game's own reader. Prints \"FILE: ok (N records)\"\n"
    "on stdout, or what the game would refuse, with the file and line, on stderr (exit code 1).\n"
    "Names of rows of other tables (a weapon's explosion, an explosion's effects) must name a row of\n"
    "that table when it lies in the same folder.\n"
    "Layout: docs/formats.md (\"XML tables\").\n";

namespace {

// The fields of numbers that did not parse while a reader without its own watch read the table;
// the reader's own messages are left as they are.
struct number_watch {
  const char* label;
  int count = 0;
  char first[THREAD_MESSAGE_SIZE] = {};
  static void refused(void* context, const xml_node* owner, const xml_node* field) {
    auto* self = static_cast<number_watch*>(context);
    if (self->count++ == 0)
      snprintf(self->first, sizeof self->first, "The table \"%s\" (line %d): Field \"%s/%s\": %s", self->label,
               field ? field->line : 0, owner ? owner->name : "", field ? field->name : "", thread_scratch_text());
  }
};

int count_records(const xml_node* table) {
  int count = 0;
  for (const xml_node* record = table->child; record; record = record->next) ++count;
  return count;
}

// Prints "FILE: ok (N records)", or the refusal on stderr; false when the table is refused.
bool check_table(const char* arg) {
  msg_clear();
  std::string path;
  if (!tool_input_path(arg, TOOL_FILE, &path)) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return false;
  }
  std::vector<uint8_t> text;
  if (!tool_read_text(path, &text)) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return false;
  }
  xml_node* table = xtbl_open(path.c_str());
  if (!table) {
    fprintf(stderr, "%s\n", thread_scratch_text());
    return false;
  }
  table_check_fn read = table_check_find(arg);
  bool ok = true;
  if (read) {
    // A reader that keeps a default where a number does not parse still has the field refused.
    number_watch numbers{arg};
    xtbl_watch outer = xtbl_set_watch({number_watch::refused, &numbers});
    ok = read(table, arg);
    xtbl_set_watch(outer);
    if (ok && numbers.count > 0) {
      msg_set("%s", numbers.first);
      ok = false;
    } else if (!ok && numbers.count > 0 && !strstr(thread_scratch_text(), "Field \"")) {
      // A reader that refused the table for the number without naming it: the field goes first.
      char reason[THREAD_MESSAGE_SIZE];
      snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("%s\n%s", numbers.first, reason);
    }
  }
  // Names of rows of other tables are checked against those tables in the same folder.
  const size_t slash = path.find_last_of('/');
  if (ok) ok = table_references_check(table, arg, slash == std::string::npos ? "" : path.substr(0, slash + 1).c_str());
  if (ok)
    printf("%s: ok (%d records)\n", arg, count_records(table));
  else
    fprintf(stderr, "%s\n", thread_scratch_text());
  xtbl_close(table);
  return ok;
}

}  // namespace

void tool_xtbl_print_known() {
  printf("Tables the game knows:");
  for (int i = 0; const char* name = table_check_name(i); ++i) printf(" %s", name);
  printf("\n");
}

int tool_xtbl_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("xtbl", thread_scratch_text());
  if (args.words.size() < 2 || strcmp(args.words[0], "check") != 0) {
    return tool_usage_error("xtbl", "expected: xtbl check FILE...");
  }
  // Every path is an existing file before any table is read: a missing one is a usage mistake.
  std::string path;
  for (size_t i = 1; i < args.words.size(); ++i)
    if (!tool_input_path(args.words[i], TOOL_FILE, &path)) return tool_usage_error("xtbl", thread_scratch_text());
  bool all_good = true;
  for (size_t i = 1; i < args.words.size(); ++i) all_good = check_table(args.words[i]) && all_good;
  return all_good ? 0 : 1;
}
