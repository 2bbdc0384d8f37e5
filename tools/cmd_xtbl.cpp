// zvktool xtbl: checks ".xtbl" tables the way the game opens them (a content author's lint).
#include <cstdio>
#include <cstring>

#include "base/message.h"
#include "base/xtbl.h"
#include "tools/tool_commands.h"

namespace {

constexpr const char* USAGE = "usage: zvktool xtbl check FILE...\n";

int count_records(const xml_node* table) {
  int count = 0;
  for (const xml_node* record = table->child; record; record = record->next) ++count;
  return count;
}

// Prints "FILE: ok (N records)" or the reader's message; false when the table is refused.
bool check_table(const char* file_name) {
  msg_clear();
  xml_node* table = xtbl_open(file_name);
  if (!table) {
    printf("%s: %s\n", file_name, thread_scratch_text());
    return false;
  }
  printf("%s: ok (%d records)\n", file_name, count_records(table));
  xtbl_close(table);
  return true;
}

}  // namespace

int tool_xtbl_main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[0], "check") != 0) {
    fputs(USAGE, stderr);
    return 2;
  }
  bool all_good = true;
  for (int i = 1; i < argc; ++i) all_good = check_table(argv[i]) && all_good;
  return all_good ? 0 : 1;
}
