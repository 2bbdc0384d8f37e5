#include "ui/highlights.h"

#include <cstdlib>

#include "app/gameflow.h"
#include "app/tweak.h"
#include "base/console.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "world/console_objects.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace {

static_assert(uint_data_hash_table<highlight_data, HIGHLIGHT_CAPACITY>::NONE == HIGHLIGHT_NONE,
              "the lookup's 'none' is the table's own");

// MINIMAL: the HUD subsystem: the HUD and popup screens' object highlights; the table and the
// bracket list are kept, but no outline is drawn and no indicator or marker effect is attached
// (nor passed from a human to the vehicle it rides), so hiding a visual only forgets its effect.
uint_data_hash_table<highlight_data, HIGHLIGHT_CAPACITY> g_table;

object_handle g_brackets[HIGHLIGHT_BRACKETS_MAX];
int g_bracket_count = 0;

float g_pulse_min = 0.05f;
float g_pulse_max = 0.5f;
float g_pulse_rate = 2.0f;
const tweak_variable TWEAKS[] = {
    tweak_of("Highlight_min_color_multiplier", &g_pulse_min),
    tweak_of("Highlight_max_color_multiplier", &g_pulse_max),
    tweak_of("Highlight_color_multiplier_change_per_sec", &g_pulse_rate),
};

object* any_object(object_handle handle) { return object_from_handle_any(&world_main(), handle); }

void brackets_add(object_handle handle) {
  for (int i = 0; i < g_bracket_count; ++i)
    if (g_brackets[i] == handle) return;
  if (g_bracket_count < HIGHLIGHT_BRACKETS_MAX) g_brackets[g_bracket_count++] = handle;
}

// The record's visual goes: a bracket-mode object leaves the list, any other forgets its effect.
void highlight_hide(object_handle handle, highlight_data& record) {
  if (record.kind == HIGHLIGHT_KIND_BRACKETS) highlight_brackets_remove(handle);
  record.effect = OBJECT_HANDLE_NONE;
}

// The record's object is gone, not valid yet or dead.
bool highlight_lost(object_handle handle) {
  object* o = any_object(handle);
  return !o || o->has_flag_b(OBJECT_B_NOT_VALID) || o->is_dead();
}

// A squad's record highlights each member in the squad's colour and kind, the last member first.
void squad_highlight_members(object_handle handle, const highlight_data& record) {
  const object_squad* s = squad_from_handle(handle);
  if (!s) return;
  for (int i = s->member_count - 1; i >= 0; --i) highlight_add(s->members[i], record.colour, record.kind);
}

bool read_int(int index, int32_t* out) {
  const char* word = console_arg(index);
  if (!word) return false;
  char* end = nullptr;
  const long value = std::strtol(word, &end, 10);
  if (end == word || *end != 0) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// highlight_add OBJECT COLOUR KIND: a highlight of the kind and colour row on the object (kind 2
// puts it on the bracket list, -1 takes the default mode).
void highlight_add_command() {
  object* o = console_arg_object(0);
  int32_t colour = 0, kind = 0;
  if (console_current_mode() != console_mode::run || console_arg_count() != 3 || !o || !read_int(1, &colour) ||
      !read_int(2, &kind)) {
    msg_set("%s",
            "Usage: highlight_add OBJECT COLOUR KIND\n"
            "Highlights the object (a handle) in the colour row (0 red, 1 yellow, 2 blue, 3 green) and kind\n"
            "(1 outline, 2 brackets, 3 indicator, 5 marker, -1 the default).\n");
    return;
  }
  const bool had = objective_highlight_find(o->handle) != HIGHLIGHT_NONE;
  highlight_add(o->handle, colour, kind);
  const highlight_data* record = highlight_record(o->handle);
  if (had || !record) {
    msg_set("highlight_add: 0x%08x %s\n", o->handle,
            had ? "keeps its highlight" : "is not highlighted: the table is full");
    return;
  }
  msg_set("highlight_add: 0x%08x kind %d colour %d\n", o->handle, record->kind, record->colour);
}

}  // namespace

void highlight_add(object_handle object, int32_t colour, int32_t kind) {
  if (object == OBJECT_HANDLE_NONE || !any_object(object) || g_table.contains(object)) return;
  if (colour < 0 || colour >= HIGHLIGHT_COLOURS) colour = HIGHLIGHT_COLOUR_RED;
  if (kind == HIGHLIGHT_KIND_DEFAULT) {
    if (game_is_party_mode()) {
      kind = HIGHLIGHT_KIND_OUTLINE;
    } else if (squad_from_handle(object)) {
      kind = HIGHLIGHT_KIND_MEMBERS;
    } else {
      kind = HIGHLIGHT_KIND_INDICATOR;
      colour = HIGHLIGHT_COLOUR_YELLOW;
    }
  }
  if (g_table.insert(object, highlight_data{OBJECT_HANDLE_NONE, colour, kind}) == HIGHLIGHT_NONE) return;
  if (kind == HIGHLIGHT_KIND_BRACKETS) brackets_add(object);
}

void objective_highlight_add(object_handle object, int32_t colour) {
  highlight_add(object, colour, HIGHLIGHT_KIND_DEFAULT);
}

void highlight_remove(object_handle object) {
  if (highlight_data* record = g_table.find(object)) {
    highlight_hide(object, *record);
    g_table.erase(object);
  }
  if (const object_squad* s = squad_from_handle(object))
    for (int i = s->member_count - 1; i >= 0; --i) highlight_remove(s->members[i]);
}

void highlight_remove_all() {
  // Slot by slot: a squad's removal takes its members' records with it.
  for (uint32_t slot = 0; slot < HIGHLIGHT_CAPACITY; ++slot)
    if (g_table.slot_used(slot)) highlight_remove(g_table.key(slot));
}

uint32_t objective_highlight_find(object_handle object) { return g_table.find_slot(object); }

const highlight_data* highlight_record(object_handle object) { return g_table.find(object); }

int highlight_count() { return static_cast<int>(g_table.count()); }

void highlight_update(float) {
  // In slot order, so that removing the record in hand (or a squad's members) is safe; records a
  // squad adds are checked in the same walk.
  for (uint32_t slot = 0; slot < HIGHLIGHT_CAPACITY; ++slot) {
    if (!g_table.slot_used(slot)) continue;
    const object_handle handle = g_table.key(slot);
    if (highlight_lost(handle)) {
      highlight_remove(handle);
      continue;
    }
    squad_highlight_members(handle, g_table.value(slot));
  }
}

void highlights_reset() {
  g_table.clear();
  g_bracket_count = 0;
}

const object_handle* highlight_brackets(int* count) {
  *count = g_bracket_count;
  return g_brackets;
}

void highlight_brackets_remove(object_handle object) {
  for (int i = 0; i < g_bracket_count; ++i) {
    if (g_brackets[i] != object) continue;
    for (int j = i + 1; j < g_bracket_count; ++j) g_brackets[j - 1] = g_brackets[j];
    --g_bracket_count;
    return;
  }
}

float highlight_pulse_min() { return g_pulse_min; }
float highlight_pulse_max() { return g_pulse_max; }
float highlight_pulse_rate() { return g_pulse_rate; }

void highlight_tweaks_register() { tweaks_register(TWEAKS); }

bool highlight_console_register() {
  return console_find("highlight_add") ||
         console_command_create("highlight_add", "highlight_add OBJECT COLOUR KIND", 0, highlight_add_command);
}
