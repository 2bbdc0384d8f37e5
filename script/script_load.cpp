/*
 * Turns script XML into records of the script table. The territory load gathers file names and
 * reads them in turn; a file or text is parsed into the common memory pool, walked from the root
 * through its groups down to single scripts, and its tree is then given back. A script that fails
 * is reported and dropped while the walk goes on, whereas an unreadable file or a missing version
 * element makes the load answer -1. Reasons travel through the thread's message text, which
 * build_triggered hands to the drop reporter.
 */
#include "script/script_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cfile.h"
#include "base/mempool.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xml.h"
#include "script/script_arguments.h"
#include "script/script_groups.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "script/script_table.h"
#include "script/script_variables.h"

namespace {

void print_drop(const char* file, int line, const char* reason) {
  debug_printf("*** Warning: %s (line %d): script dropped: %s ***\n", file, line, reason);
}

script_drop_reporter g_reporter = print_drop;
script_load_counts g_totals;

// A script text read after the territory's files (a test's fixture), and its name.
const char* g_extra_text = nullptr;
const char* g_extra_name = "";

// The file being read, for messages.
const char* g_file = "";

void drop(int line, const char* reason) {
  ++g_totals.dropped;
  g_reporter(g_file, line, reason);
}

// A plain action passes a null variable, which leaves the slot at -1. The record is appended first
// and filled in place, so when its arguments fail it has to be taken off the script again.
bool build_action_node(const char* variable, const xml_node* element, int32_t delay, triggered_script* script) {
  const script_action_descriptor* descriptor = script_find_action(element->text);
  if (!descriptor) {
    msg_set("unknown action \"%s\"", element->text ? element->text : "");
    return false;
  }
  script_action_node* action = script_action_append(script);
  if (!action) return false;
  action->descriptor = descriptor;
  action->delay_ms = delay;
  action->variable_slot = variable ? script_variable_slot(variable) : -1;
  int count = 0;
  for (const xml_node* c = element->child; c; c = c->next) ++count;
  action->args = script_argument_array(count);
  if (action->args && script_parse_arguments(element, action->args, descriptor->signature, script)) return true;
  script_action_drop_last(script);
  return false;
}

// Other elements are passed over without a message, because condition, delay and repeatable stand
// beside the actions and are read elsewhere.
bool build_actions(const xml_node* element, triggered_script* script, int32_t delay) {
  for (const xml_node* c = element->child; c; c = c->next) {
    if (xml_is_named(c, "action")) {
      if (!build_action_node(nullptr, c, delay, script)) return false;
    } else if (xml_is_named(c, "variable")) {
      // The text belongs to the parsed tree, which script_load_file and script_load_text release
      // after building, so the name is copied.
      const char* variable = script_strdup(c->text);
      const xml_node* action = xml_find_child(c, "action");
      if (!variable) return false;
      if (!action) {
        msg_set("variable \"%s\" has no action", variable);
        return false;
      }
      if (!build_action_node(variable, action, delay, script)) return false;
    }
  }
  return true;
}

// Whole milliseconds of a bound given in seconds.
int32_t milliseconds(const xml_node* element, const char* name) {
  // A text of 1.5 becomes 1500; a missing element gives 0.
  return static_cast<int32_t>(xml_get_float(xml_find_child(element, name), 0.0f) * 1000.0f);
}

// Nested delays add up: an inner delay of 3 seconds inside one of 2 gives its actions 5000 ms.
// build_actions skips delay elements and this function skips all others, so an action is built
// only once.
bool build_delays(triggered_script* script, const xml_node* element, int32_t base) {
  for (const xml_node* c = element->child; c; c = c->next) {
    if (!xml_is_named(c, "delay")) continue;
    const int32_t low = milliseconds(c, "min");
    const int32_t high = milliseconds(c, "max");
    // The wait is drawn once, at load, and shared by the actions directly inside this element. A
    // max below min falls back to min, so min 5 without a max gives exactly 5000 ms before the
    // base is added.
    const int32_t delay = (high < low ? low : random_int_range(low, high)) + base;
    if (!build_actions(c, script, delay) || !build_delays(script, c, delay)) return false;
  }
  return true;
}

// The repeat count: decimal, hexadecimal after 0x or octal after a leading 0; 0 when missing.
int32_t repeat_count(const xml_node* element) {
  const char* text = element ? element->text : nullptr;
  // Base 0 lets strtol choose by prefix: "12" gives 12, "0x10" gives 16 and "010" gives 8. Text
  // that does not begin with a number gives 0.
  return text ? static_cast<int32_t>(std::strtol(text, nullptr, 0)) : 0;
}

// Condition, actions, delays and repeat count of a record already taken; false with a reason.
bool fill_script(const xml_node* element, const xml_node* condition, triggered_script* script) {
  // Only the first child of the condition is parsed, and the caller must have checked that there
  // is one.
  script->condition = script_parse_argument(condition->child, script);
  if (!script->condition) return false;
  if (script->condition->value_kind != SCRIPT_VALUE_FLAG) {
    msg_set("the condition <%s> is a %s, not a flag", condition->child->name,
            script_value_kind_name(script->condition->value_kind));
    return false;
  }
  script->actions_run = 0;
  if (!build_actions(element, script, 0) || !build_delays(script, element, 0)) return false;
  script->repeat_count = repeat_count(xml_find_child(element, "repeatable"));
  script->pending_firings = 0;
  return true;
}

triggered_script* build_triggered(const xml_node* element, int group) {
  const xml_node* condition = xml_find_child(element, "condition");
  if (!condition) {
    drop(element->line, "no \"condition\" element");
    return nullptr;
  }
  // A script outside managed groups goes straight to the waiting list. One inside a group becomes
  // an inactive template, which script_group_activate copies later.
  triggered_script* script = script_table_take(group < 0 ? SCRIPT_LIST_WAITING : SCRIPT_LIST_INACTIVE);
  if (!script) {
    drop(element->line, thread_scratch_text());
    return nullptr;
  }
  script->group_id = group;
  // This only sets the reason; the next test then fails and the shared path below reports the
  // drop.
  if (!condition->child) msg_set("the \"condition\" element is empty");
  if (condition->child && fill_script(element, condition, script)) return script;
  drop(element->line, thread_scratch_text());
  script_table_move(script, SCRIPT_LIST_FAILED);
  return nullptr;
}

int build_children(const xml_node* element, int group) {
  int count = 0;
  for (const xml_node* c = element->child; c; c = c->next) {
    // A disabled child switches off the whole subtree, and nothing in it is counted as dropped.
    if (xml_find_child(c, "disabled")) continue;
    if (xml_is_named(c, "script")) {
      if (build_triggered(c, group)) ++count;
    } else if (xml_is_named(c, "ref") || xml_is_named(c, "group")) {
      count += build_children(c, group);
    } else if (xml_is_named(c, "managed")) {
      // A name met again, in this file or a later one, finds its earlier id, so the scripts join
      // the same group. A managed element inside another uses its own id for its children, not the
      // outer one.
      int id = script_group_find(c->text);
      if (id < 0) id = script_group_add(c->text);
      count += build_children(c, id);
    }
  }
  return count;
}

// The root's file without the directories, for messages.
const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int script_load_root(const xml_node* root, const char* name) {
  // Points into the caller's string and is no copy, so it serves messages only while that string
  // lives.
  g_file = base_name(name ? name : "");
  ++g_totals.files;
  script_variable_names_clear();
  if (!root) return -1;
  if (!xml_find_child(root, "version")) {
    msg_set("%s (line %d): no \"version\" element", g_file, root->line);
    return -1;
  }
  // Declared before the scripts are built, so that the names are there when actions look up their
  // slots.
  for (const xml_node* c = xml_find_child(root, "var"); c; c = xml_find_next(root, c, "var"))
    script_variable_declare(c->text);
  const int built = build_children(root, -1);
  g_totals.built += built;
  return built;
}

int script_load_file(const char* path) {
  mempool_mark mark;
  mempool_mark_init(&mark, common_mempool());
  const xml_node* root = xml_load_file(path, common_mempool());
  const int built = root ? script_load_root(root, path) : -1;
  // script_load_root counts the files it is given; one that could not be parsed never gets there
  // and is counted here.
  if (!root) ++g_totals.files;
  mempool_mark_release(&mark);
  return built;
}

int script_load_text(const char* text, const char* name) {
  mempool_mark mark;
  mempool_mark_init(&mark, common_mempool());
  const xml_node* root = xml_parse_text(text, common_mempool());
  if (!root) {
    char reason[THREAD_MESSAGE_SIZE];
    // Copied out first, so that the text being formatted is not also the message that msg_set
    // replaces.
    std::snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    msg_set("%s %s", base_name(name ? name : ""), reason);
    ++g_totals.files;
  }
  const int built = root ? script_load_root(root, name) : -1;
  mempool_mark_release(&mark);
  return built;
}

bool world_load_territory_scripts(const char* territory) {
  static char names[SCRIPT_TERRITORY_FILES_MAX][CF_NAME_SIZE];
  char stem[CF_NAME_SIZE];
  std::snprintf(stem, sizeof stem, "%s", territory ? territory : "");
  // Only the last extension is cut: "town.ter" gives the pattern "town*.scriptx", which finds
  // town.scriptx as well as town_2.scriptx.
  if (char* dot = std::strrchr(stem, '.')) *dot = '\0';
  char pattern[CF_NAME_SIZE + 16];
  std::snprintf(pattern, sizeof pattern, "%s*%s", stem, ".scriptx");
  const int count = cf_collect_names_by_pattern(names, SCRIPT_TERRITORY_FILES_MAX, pattern);
  for (int i = 0; i < count; ++i)
    if (script_load_file(names[i]) < 0) return false;
  // Reached only when no file answered -1. A file or text with 0 scripts is still a success.
  return !g_extra_text || script_load_text(g_extra_text, g_extra_name) >= 0;
}

void script_load_set_drop_reporter(script_drop_reporter reporter) { g_reporter = reporter ? reporter : print_drop; }

const script_load_counts& script_load_totals() { return g_totals; }
void script_load_totals_clear() { g_totals = {}; }

// Keeps the two pointers and copies nothing, so both strings must live until the last territory
// load that reads them.
void script_load_set_extra(const char* text, const char* name) {
  g_extra_text = text;
  g_extra_name = name ? name : "extra.scriptx";
}
