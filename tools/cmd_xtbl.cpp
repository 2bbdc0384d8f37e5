// zvktool xtbl: checks ".xtbl" tables the way the game opens and reads them (a content author's lint).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/table_check.h"
#include "app/table_references.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "services/audio_services.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_XTBL_HELP[] =
    "usage: zvktool xtbl check [--foley-data FILE] FILE...\n"
    "Parses each table as the game does. A table the game knows by its file name (see below;\n"
    "\"dlcNN_\" variants included; \"*.mtbl\": every music table) is then read by the game's own\n"
    "reader. Prints \"FILE: ok (N records)\" on stdout, or what the game would refuse, with the file\n"
    "and line, on stderr (exit code 1).\n"
    "Names of rows of other tables (a weapon's explosion, an explosion's effects) must name a row of\n"
    "that table when it lies in the same folder. The foley sounds a table names (a weapon's fire\n"
    "sound, an item's collision sound) must be foleys of the folder's foley data, foley.aud_pc, or\n"
    "of the file --foley-data names: a name it lacks (\"... can't be found ...\") refuses the table.\n"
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

// The foley names of the checked table's folder (the names of its foley data, foley.aud_pc, or of
// the file --foley-data named), as the audio library would know them. Without foley data the names
// are not checked, as a table naming rows of a table that is not there.
std::vector<uint32_t> g_foleys;
bool g_foleys_known = false;
std::string g_foley_data;  // --foley-data

void foleys_load(const std::string& folder) {
  g_foleys.clear();
  const std::string file = g_foley_data.empty() ? folder + TABLE_FOLEY_DATA : g_foley_data;
  table_target_reader_fn read = table_references_target_reader(TABLE_FOLEY_DATA);
  g_foleys_known = read && cf_file_exists(file.c_str()) && read(file.c_str(), &g_foleys);
}

int folder_foley_find(const char* name) {
  if (!name || !name[0]) return -1;
  const uint32_t crc = crc_string(name, 0);
  if (!g_foleys_known) return static_cast<int>(crc & 0x7fffffffu);
  for (uint32_t foley : g_foleys)
    if (foley == crc) return static_cast<int>(crc & 0x7fffffffu);
  return -1;
}

// The readers' reports of names they cannot find (debug lines with "can't be found"): each refuses
// the table; the first is kept for the message.
struct dangling_watch {
  static int count;
  static char first[THREAD_MESSAGE_SIZE];
  static void line(const char* text) {
    if (!strstr(text, "can't be found")) {
      fputs(text, stderr);
      return;
    }
    if (count++ == 0) snprintf(first, sizeof first, "%.*s", static_cast<int>(strcspn(text, "\n")), text);
  }
};
int dangling_watch::count = 0;
char dangling_watch::first[THREAD_MESSAGE_SIZE] = {};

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
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (read) {
    // A reader that keeps a default where a number does not parse still has the field refused.
    number_watch numbers{arg};
    xtbl_watch outer = xtbl_set_watch({number_watch::refused, &numbers});
    foleys_load(folder);
    audio_services& audio = audio_services_get();
    const audio_services kept = audio;
    audio.foley_find = folder_foley_find;
    dangling_watch::count = 0;
    debug_set_sink(dangling_watch::line);
    ok = read(table, arg);
    debug_set_sink(nullptr);
    audio = kept;
    xtbl_set_watch(outer);
    if (ok && dangling_watch::count > 0) {
      msg_set("The table \"%s\": %s%s", arg, dangling_watch::first,
              dangling_watch::count > 1 ? " (and more names that can't be found)" : "");
      ok = false;
    }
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
  if (ok) ok = table_references_check(table, arg, folder.c_str());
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
  if (!tool_args_parse(argc, argv, {{"--foley-data", true}}, &args))
    return tool_usage_error("xtbl", thread_scratch_text());
  if (args.words.size() < 2 || strcmp(args.words[0], "check") != 0) {
    return tool_usage_error("xtbl", "expected: xtbl check FILE...");
  }
  // Every path is an existing file before any table is read: a missing one is a usage mistake.
  std::string path;
  for (size_t i = 1; i < args.words.size(); ++i)
    if (!tool_input_path(args.words[i], TOOL_FILE, &path)) return tool_usage_error("xtbl", thread_scratch_text());
  g_foley_data.clear();
  if (const char* foleys = args.value("--foley-data")) {
    if (!tool_input_path(foleys, TOOL_FILE, &g_foley_data)) return tool_usage_error("xtbl", thread_scratch_text());
  }
  table_references_set_target_path(TABLE_FOLEY_DATA, g_foley_data.empty() ? nullptr : g_foley_data.c_str());
  bool all_good = true;
  for (size_t i = 1; i < args.words.size(); ++i) all_good = check_table(args.words[i]) && all_good;
  table_references_set_target_path(TABLE_FOLEY_DATA, nullptr);
  return all_good ? 0 : 1;
}
