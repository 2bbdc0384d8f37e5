// zvktool script: checks and lists mission script files (".scriptx") through the game's own loader
// with every registered atom, and lists the atoms.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/mempool.h"
#include "base/message.h"
#include "base/xml.h"
#include "script/script_atoms.h"
#include "script/script_groups.h"
#include "script/script_load.h"
#include "script/script_memory.h"
#include "script/script_table.h"
#include "script/script_variables.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Runs mission scripts through the game's loader and reports what it kept or dropped. The entry
// point parses the words, installs a drop reporter that prints and counts, then calls check, which
// loads file after file, or list, which loads one file and walks a second parse of the same text
// for the printout. Both work on shared loader state (script table, argument memory, variable
// names), so a load starts with a memory mark and a reset of the names. The atom listing reads
// only the registry and needs no file.
const char TOOL_SCRIPT_HELP[] =
    "usage: zvktool script check FILE...\n"
    "       zvktool script list FILE\n"
    "       zvktool script atoms [NAME]\n"
    "check: loads each file as the game does and prints every script the game would drop, with the\n"
    "file, the line and the reason, on stderr; a file the game refuses is named the same way. Exit\n"
    "code 1 when any script is dropped or any file refused, else \"FILE: ok (N scripts)\" on stdout.\n"
    "list: the declared variables with their slots, the managed groups with their ids, and each script\n"
    "with its repeat count, its condition as an indented tree and its actions with their delay ranges\n"
    "(seconds from the script's start) and result variables.\n"
    "atoms: every registered function, event and action with its signature, result and category; with\n"
    "a NAME, that atom's help text.\n"
    "Layout: docs/formats.md (\"Mission scripts (\\\".scriptx\\\")\").\n";

namespace {

// Scripts dropped since check last set this to zero. It is a global because the reporter's
// arguments carry no context of the caller's.
int g_dropped = 0;

// The loader calls this through the reporter that tool_script_main sets. The count is what makes
// check fail a file that loaded but lost scripts.
void print_drop(const char* file, int line, const char* reason) {
  std::fprintf(stderr, "%s (line %d): script dropped: %s\n", file, line, reason);
  ++g_dropped;
}

bool read_text(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  // An empty file sets the fail bit on the string stream only, so the result is an empty text and
  // still true.
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// Loads one file into an empty script table and gives the count (-1 refused); the table, the
// argument memory and the variable names are emptied again afterwards.
int load_once(const char* path, const std::string& text) {
  // The mark is taken before the loader can add arguments, and the table is emptied before the
  // memory returns to the mark, so no script stays in the table with its arguments released.
  const size_t mark = script_argument_memory().get_mark();
  script_variables_reset();
  const int built = script_load_text(text.c_str(), path);
  script_table_release_all();
  script_argument_memory().release_to_mark(mark);
  return built;
}

int check(const std::vector<const char*>& files) {
  bool good = true;
  for (const char* path : files) {
    std::string text;
    if (!read_text(path, &text)) {
      std::fprintf(stderr, "%s: cannot be read\n", path);
      good = false;
      continue;
    }
    // Reset for each file, or the drops of one would fail all that follow it.
    g_dropped = 0;
    const int built = load_once(path, text);
    if (built < 0) {
      std::fprintf(stderr, "%s\n", thread_scratch_text());
      good = false;
    } else if (g_dropped > 0) {
      // The reporter has already printed the drops, so only the exit code changes: a file with 5
      // scripts built and 1 dropped gets no ok line.
      good = false;
    } else {
      std::printf("%s: ok (%d scripts)\n", path, built);
    }
  }
  return good ? 0 : 1;
}

void print_tree(const xml_node* e, int depth) {
  // An empty string padded to depth * 2 columns makes the indent, so depth 3 gives six spaces.
  // Siblings of e are left to the caller.
  std::printf("%*s%s%s%s\n", depth * 2, "", e->name, e->text ? " " : "", e->text ? e->text : "");
  for (const xml_node* c = e->child; c; c = c->next) print_tree(c, depth + 1);
}

void print_arguments(const xml_node* action, int depth) {
  for (const xml_node* c = action->child; c; c = c->next) print_tree(c, depth);
}

// low and high are the earliest and latest start, summed over the enclosing delays. Other elements
// are passed over, which is also how a delay's own min and max children drop out on the way down.
void print_actions(const xml_node* e, float low, float high) {
  for (const xml_node* c = e->child; c; c = c->next) {
    // An action stands alone or inside a variable element, whose text names the variable that
    // takes the result; action != c below tells the two apart.
    const xml_node* action = xml_is_named(c, "variable") ? xml_find_child(c, "action")
                             : xml_is_named(c, "action") ? c
                                                         : nullptr;
    if (action) {
      std::printf("    at %g..%g s: %s", low, high, action->text ? action->text : "");
      if (action != c) std::printf(" -> %s", c->text ? c->text : "");
      std::printf("\n");
      print_arguments(action, 3);
    } else if (xml_is_named(c, "delay")) {
      const float min = xml_get_float(xml_find_child(c, "min"), 0.0f);
      const float max = xml_get_float(xml_find_child(c, "max"), 0.0f);
      // A max that is left out or below min counts as min. Inside a 1..2 s delay, a delay with min
      // 0.5 and no max gives 1.5..2.5 s.
      print_actions(c, low + min, high + (max < min ? min : max));
    }
  }
}

// Walks the parsed elements, not the loaded table, so a script the loader dropped is listed too.
// group is the nearest enclosing managed element's name, null outside of one.
void print_scripts(const xml_node* e, const char* group) {
  for (const xml_node* c = e->child; c; c = c->next) {
    // A disabled child takes out the element together with everything inside it.
    if (xml_find_child(c, "disabled")) continue;
    if (xml_is_named(c, "script")) {
      const xml_node* repeat = xml_find_child(c, "repeatable");
      std::printf("script (line %d)%s%s, repeatable %s\n", c->line, group ? " in group " : "", group ? group : "",
                  repeat && repeat->text ? repeat->text : "0");
      const xml_node* condition = xml_find_child(c, "condition");
      std::printf("  condition:\n");
      if (condition && condition->child) print_tree(condition->child, 2);
      std::printf("  actions:\n");
      print_actions(c, 0.0f, 0.0f);
    } else if (xml_is_named(c, "ref") || xml_is_named(c, "group")) {
      print_scripts(c, group);
    } else if (xml_is_named(c, "managed")) {
      print_scripts(c, c->text ? c->text : "");
    }
  }
}

// Must run while the file is loaded, because the ids come from script_group_find and not from the
// XML.
void print_groups(const xml_node* e) {
  for (const xml_node* c = e->child; c; c = c->next) {
    if (xml_find_child(c, "disabled")) continue;
    if (xml_is_named(c, "managed"))
      std::printf("group %s: id %d\n", c->text ? c->text : "", script_group_find(c->text));
    if (xml_is_named(c, "managed") || xml_is_named(c, "ref") || xml_is_named(c, "group")) print_groups(c);
  }
}

int list(const char* path) {
  std::string text;
  if (!read_text(path, &text)) {
    std::fprintf(stderr, "%s: cannot be read\n", path);
    return 1;
  }
  // The steps of load_once are repeated here because the table has to stay filled until the slots
  // and group ids are printed.
  const size_t mark = script_argument_memory().get_mark();
  script_variables_reset();
  const int built = script_load_text(text.c_str(), path);
  if (built < 0) {
    std::fprintf(stderr, "%s\n", thread_scratch_text());
    return 1;
  }
  // The pool of 1 << 20 bytes (1 MiB) is put on the heap, not the stack. It holds the tree, so it
  // is deleted only after the last print.
  fixed_mempool<1 << 20>* pool = new fixed_mempool<1 << 20>("script list");
  const xml_node* root = xml_parse_text(text.c_str(), pool);
  std::printf("%s: %d scripts\n", path, built);
  for (const xml_node* c = xml_find_child(root, "var"); c; c = xml_find_next(root, c, "var"))
    std::printf("variable %s: slot %d\n", c->text ? c->text : "", script_variable_slot(c->text));
  print_groups(root);
  print_scripts(root, nullptr);
  delete pool;
  script_table_release_all();
  script_argument_memory().release_to_mark(mark);
  script_variables_reset();
  return 0;
}

std::string signature_text(const script_atom_signature& s) {
  std::string text = "(";
  // A negative count means an open tail: -2 lists two kinds and then "...", 2 lists just the two,
  // and 0 gives "()".
  const int listed = s.count < 0 ? -s.count : s.count;
  for (int i = 0; i < listed; ++i) {
    if (i) text += ", ";
    text += script_value_kind_name(s.types[i]);
  }
  if (s.count < 0) text += ", ...";
  return text + ")";
}

// d is untyped and kind alone chooses the cast, so both must come from the same script_atom_at
// call.
void print_atom(script_atom_kind kind, const char* name, const void* d) {
  if (kind == SCRIPT_ATOM_FUNCTION) {
    const auto* f = static_cast<const script_function_descriptor*>(d);
    std::printf("function %s%s -> %s [%s]\n", name, signature_text(f->signature).c_str(),
                script_value_kind_name(f->return_kind), f->category ? f->category : "");
  } else if (kind == SCRIPT_ATOM_EVENT) {
    const auto* e = static_cast<const script_event_descriptor*>(d);
    std::printf("event %s%s id %d\n", name, signature_text(e->signature).c_str(), e->event_id);
  } else {
    const auto* a = static_cast<const script_action_descriptor*>(d);
    std::printf("action %s%s -> %s [%s]\n", name, signature_text(a->signature).c_str(),
                script_value_kind_name(a->result_kind), a->category ? a->category : "");
  }
}

const char* help_of(script_atom_kind kind, const void* d) {
  if (kind == SCRIPT_ATOM_FUNCTION) return static_cast<const script_function_descriptor*>(d)->help;
  if (kind == SCRIPT_ATOM_EVENT) return static_cast<const script_event_descriptor*>(d)->help;
  return static_cast<const script_action_descriptor*>(d)->help;
}

int atoms(const char* only) {
  int shown = 0;
  for (script_atom_kind kind : {SCRIPT_ATOM_FUNCTION, SCRIPT_ATOM_EVENT, SCRIPT_ATOM_ACTION}) {
    // In registration order: the lists keep the last registered first.
    for (int i = script_atom_count(kind) - 1; i >= 0; --i) {
      const void* d = nullptr;
      const char* name = script_atom_at(kind, i, &d);
      // The search goes on after a hit, so a name registered both as a function and as an action
      // prints both.
      if (only && strcasecmp(name, only) != 0) continue;
      print_atom(kind, name, d);
      if (only) std::printf("%s\n", help_of(kind, d) ? help_of(kind, d) : "");
      ++shown;
    }
  }
  if (only && shown == 0) {
    std::fprintf(stderr, "no atom is named \"%s\"\n", only);
    return 1;
  }
  return 0;
}

}  // namespace

int tool_script_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("script", thread_scratch_text());
  const size_t n = args.words.size();
  const char* verb = n ? args.words[0] : "";
  if (std::strcmp(verb, "atoms") == 0 && n <= 2) return atoms(n == 2 ? args.words[1] : nullptr);
  const bool is_check = std::strcmp(verb, "check") == 0 && n >= 2;
  const bool is_list = std::strcmp(verb, "list") == 0 && n == 2;
  if (!is_check && !is_list)
    return tool_usage_error("script", "expected: script check FILE..., script list FILE or script atoms [NAME]");
  std::string path;
  std::vector<const char*> files;
  // Every name is checked before the first load, so a bad one ends the command with no partial
  // report.
  for (size_t i = 1; i < n; ++i) {
    if (!tool_input_path(args.words[i], TOOL_FILE, &path)) return tool_usage_error("script", thread_scratch_text());
    files.push_back(args.words[i]);
  }
  // Removed again after the command, so that later loads in this process do not call print_drop.
  script_load_set_drop_reporter(print_drop);
  const int code = is_check ? check(files) : list(files[0]);
  script_load_set_drop_reporter(nullptr);
  return code;
}
