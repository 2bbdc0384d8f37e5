/*
 * Stores personas and lines in fixed tables and hands out persona pointers and line indices, which
 * keep their meaning until voice_lines_clear. Names are matched by a linear search that ignores
 * case. A persona lists its lines by index, while the data per persona kind sits in the line's
 * record, so a line must be registered before either can refer to it. Playing a line turns its
 * index back into a name for the foley sounds.
 */
#include "audio/voice_lines.h"

#include <cstring>
#include <strings.h>

#include "audio/game_sounds.h"
#include "base/random.h"
#include "characters/human_voice.h"

struct voice_persona {
  char name[32] = {};
  int kind = 0;
  int status = 0;
  int lines[VOICE_LINES_PER_PERSONA] = {};
  int line_count = 0;
};

namespace {

struct voice_line_record {
  char name[48] = {};
  bool radio = false;
  // -1 is no group; voice_line_set_group refuses negative groups, so a line can change group but
  // not leave them all.
  int group = -1;
  voice_line_entry entries[VOICE_PERSONA_KINDS];
};

struct voice_tables {
  voice_persona personas[VOICE_PERSONAS_MAX];
  int persona_count = 0;
  voice_line_record lines[VOICE_LINES_MAX];
  int line_count = 0;
};

// Made on first use and never freed, so the tables can be reached from static constructors and
// destructors too.
voice_tables& tables() {
  static voice_tables* t = new voice_tables();
  return *t;
}

bool valid_line(int line) { return line >= 0 && line < tables().line_count; }

}  // namespace

voice_persona* voice_persona_add(const char* name, int kind) {
  // A name of 32 characters or more is refused, not cut, so two long names can't end up as the
  // same persona.
  if (!name || !name[0] || strlen(name) >= sizeof(voice_persona::name) || kind < 0 || kind >= VOICE_PERSONA_KINDS)
    return nullptr;
  // An existing persona keeps its kind; the kind passed here is then ignored.
  if (voice_persona* existing = voice_persona_find(name)) return existing;
  voice_tables& t = tables();
  if (t.persona_count >= VOICE_PERSONAS_MAX) return nullptr;
  voice_persona& p = t.personas[t.persona_count++];
  p = voice_persona{};
  strncpy(p.name, name, sizeof p.name - 1);
  p.kind = kind;
  return &p;
}

voice_persona* voice_persona_find(const char* name) {
  if (!name) return nullptr;
  voice_tables& t = tables();
  for (int i = 0; i < t.persona_count; ++i)
    if (strcasecmp(t.personas[i].name, name) == 0) return &t.personas[i];
  return nullptr;
}

int voice_line_add(const char* name, bool radio) {
  if (!name || !name[0] || strlen(name) >= sizeof(voice_line_record::name)) return -1;
  const int existing = voice_line_find(name);
  // The radio flag passed for a known name is likewise ignored.
  if (existing >= 0) return existing;
  voice_tables& t = tables();
  if (t.line_count >= VOICE_LINES_MAX) return -1;
  voice_line_record& r = t.lines[t.line_count];
  r = voice_line_record{};
  strncpy(r.name, name, sizeof r.name - 1);
  r.radio = radio;
  return t.line_count++;
}

int voice_line_find(const char* name) {
  if (!name) return -1;
  voice_tables& t = tables();
  for (int i = 0; i < t.line_count; ++i)
    if (strcasecmp(t.lines[i].name, name) == 0) return i;
  return -1;
}

bool voice_line_set_entry(int line, int persona_kind, const voice_line_entry& entry) {
  if (!valid_line(line) || persona_kind < 0 || persona_kind >= VOICE_PERSONA_KINDS) return false;
  tables().lines[line].entries[persona_kind] = entry;
  return true;
}

bool voice_persona_add_line(voice_persona* persona, int line) {
  if (!persona || !valid_line(line)) return false;
  // Tested before the capacity, so adding a line again succeeds even when the persona is full.
  if (voice_persona_find_line(persona, line)) return true;
  if (persona->line_count >= VOICE_LINES_PER_PERSONA) return false;
  persona->lines[persona->line_count++] = line;
  return true;
}

// Resets the tables in place: old persona pointers still point into them but at blank slots, and
// old line indices fail valid_line until as many lines are registered again.
void voice_lines_clear() { tables() = voice_tables{}; }

// The kind needs no range check because voice_persona_add admits only 0 to 2. A line whose entry
// was never set yields the default entry and still answers true; whether the persona has the line
// is not checked.
bool voice_line_entry_of(int line, const voice_persona* persona, voice_line_entry* out) {
  if (!valid_line(line) || !persona || !out) return false;
  *out = tables().lines[line].entries[persona->kind];
  return true;
}

bool voice_persona_find_line(const voice_persona* persona, int line) {
  if (!persona) return false;
  for (int i = 0; i < persona->line_count; ++i)
    if (persona->lines[i] == line) return true;
  return false;
}

int voice_persona_status(const voice_persona* persona) { return persona ? persona->status : VOICE_NO_SUCH_LINE; }

void voice_line_reset_repeat(int) {}

int voice_line_can_play(int, const voice_persona*, int32_t) { return 0; }

bool voice_line_is_radio(int line) { return valid_line(line) && tables().lines[line].radio; }

bool voice_line_play(int line, voice_persona* persona, const vector3* position, int, int* out_sound, bool, bool, bool,
                     object*, uint16_t* out_radio_message, int* out_mouth) {
  if (!valid_line(line) || !persona) return false;
  const int sound = game_sounds_play_named(tables().lines[line].name, position);
  // On failure none of the outputs is written, so callers must not read them after a false result.
  if (sound < 0) return false;
  if (out_sound) *out_sound = sound;
  if (out_radio_message) *out_radio_message = 0;
  if (out_mouth) *out_mouth = 0;
  return true;
}

int voice_persona_kind(const voice_persona* persona) { return persona ? persona->kind : -1; }
int voice_line_count() { return tables().line_count; }

bool voice_line_set_group(int line, int group) {
  if (!valid_line(line) || group < 0) return false;
  tables().lines[line].group = group;
  return true;
}

int voice_line_group_choose(int group) {
  // Sized for the whole line table, so a group holding every line still fits.
  int members[VOICE_LINES_MAX];
  int count = 0;
  for (int i = 0; i < tables().line_count; ++i)
    if (tables().lines[i].group == group) members[count++] = i;
  return count ? members[random_uint() % static_cast<uint32_t>(count)] : -1;
}
