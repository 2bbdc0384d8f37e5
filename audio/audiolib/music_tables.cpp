/*
 * Reads a parsed music table into one score held in a single block of memory, and checks such
 * tables without keeping the result. The first pass over the XML validates and counts the parts,
 * the second fills them and resolves clip references by the CRC of their names. One layout routine
 * both measures the block and hands it out, so the two passes must agree on the counts. A refusal
 * in the first pass takes no memory, while a reference or a foley that cannot be found does not
 * stop a load. Separate helpers map state names, codes and records, and read the list of scores.
 */
#include "audio/audiolib/music_tables.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "services/audio_services.h"

namespace {

constexpr const char* KIND = "music table";

// The code's high digit is the level left and its low digit the level entered: 1 silence, 2
// ambience, 4 light combat, 5 its lull, 6 heavy combat, 7 its lull. A steady state repeats its
// digit, so 0x44 stays in light combat and 0x46 goes from light to heavy.
struct state_row {
  const char* name;
  uint8_t code;
};

// The names the tables use, in the order their codes are searched backwards.
constexpr state_row STATE_ROWS[] = {
    {"UNKNOWN", 0x00},
    {"SILENCE", 0x11},
    {"SILENCE_TO_AMBIENCE", 0x12},
    {"SILENCE_TO_COMBAT_LIGHT", 0x14},
    {"AMBIENCE", 0x22},
    {"AMBIENCE_TO_SILENCE", 0x21},
    {"AMBIENCE_TO_COMBAT_LIGHT", 0x24},
    {"AMBIENCE_TO_COMBAT_HEAVY", 0x26},
    {"COMBAT_LIGHT", 0x44},
    {"COMBAT_LIGHT_TO_SILENCE", 0x41},
    {"COMBAT_LIGHT_TO_AMBIENCE", 0x42},
    {"COMBAT_LIGHT_TO_COMBAT_LIGHT_LULL", 0x45},
    {"COMBAT_LIGHT_TO_COMBAT_HEAVY", 0x46},
    {"COMBAT_LIGHT_LULL", 0x55},
    {"COMBAT_LIGHT_LULL_TO_SILENCE", 0x51},
    {"COMBAT_LIGHT_LULL_TO_AMBIENCE", 0x52},
    {"COMBAT_LIGHT_LULL_TO_COMBAT_LIGHT", 0x54},
    {"COMBAT_HEAVY", 0x66},
    {"COMBAT_HEAVY_TO_SILENCE", 0x61},
    {"COMBAT_HEAVY_TO_AMBIENCE", 0x62},
    {"COMBAT_HEAVY_TO_COMBAT_LIGHT", 0x64},
    {"COMBAT_HEAVY_TO_COMBAT_HEAVY_LULL", 0x67},
    {"COMBAT_HEAVY_LULL", 0x77},
    {"COMBAT_HEAVY_LULL_TO_SILENCE", 0x71},
    {"COMBAT_HEAVY_LULL_TO_AMBIENCE", 0x72},
    {"COMBAT_HEAVY_LULL_TO_COMBAT_HEAVY", 0x76},
};

// Every list a byte counts.
constexpr int BYTE_COUNT_MAX = 255;

// The counts a score's block is sized from.
struct score_counts {
  int clips = 0;
  int states = 0;     // STATE elements
  int clip_refs = 0;  // lull lists, first clips and transitions' clips
  int rules = 0;      // the clips' rules and the states' exit tracks
  int transitions = 0;
  // Counted in clip_refs as well, because a first clip takes both a reference slot and a played
  // flag.
  int firsts = 0;
};

// An empty text counts as none, so a required child has to hold at least one character.
const char* text_of(const xml_node* node, const char* child) {
  const char* text = xtbl_get_text(node, child);
  return text && *text ? text : nullptr;
}

// "The music table "FILE", ELEMENT "NAME" (line N): REASON", the element's NAME when it has one.
int refuse(const char* label, const xml_node* node, const char* reason) {
  // A leaf such as TEMPO has no children to search, so its message carries the element and line
  // without a name.
  const char* name = node && node->child ? text_of(node, "NAME") : nullptr;
  msg_set("The %s \"%s\", %s%s%s%s (line %d): %s", KIND, label, node ? node->name : "", name ? " \"" : "",
          name ? name : "", name ? "\"" : "", node ? node->line : 0, reason);
  return MUSIC_TABLE_REFUSED;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return p;
}

// A decimal integer in min..max at the start of `text`; *rest follows it (blanks skipped).
bool leading_int(const char* text, int64_t min, int64_t max, int64_t* out, const char** rest) {
  const char* end = nullptr;
  // A null text is refused here, which lets callers pass the text of an absent optional element
  // straight in.
  if (!text || !xml_scan_int(text, false, out, &end) || *out < min || *out > max) return false;
  *rest = skip_blanks(end);
  return true;
}

// One number in min..max and nothing else.
bool whole_int(const char* text, int64_t min, int64_t max, int64_t* out) {
  const char* rest = nullptr;
  return leading_int(text, min, max, out, &rest) && *rest == 0;
}

// "MIN" or "MIN:MAX".
bool loop_value(const char* text, int64_t* min, int64_t* max) {
  const char* rest = nullptr;
  if (!leading_int(text, 0, UINT16_MAX, min, &rest)) return false;
  *max = *min;
  // *max already equals *min here, so "3" reads as 3 to 3, while "3:5" goes on to read 5 as the
  // maximum.
  if (*rest == 0) return true;
  return *rest == ':' && whole_int(rest + 1, 0, UINT16_MAX, max);
}

// "WEIGHT" or "WEIGHT:CLIP"; *clip is what follows the colon (null without one).
bool weighted_value(const char* text, int64_t* weight, const char** clip) {
  const char* rest = nullptr;
  // "30:CALM" gives the weight 30 and a pointer to "CALM" inside the XML's own text, so *clip is
  // good only as long as that text is.
  if (!leading_int(text, 0, UINT16_MAX, weight, &rest)) return false;
  *clip = nullptr;
  if (*rest == 0) return true;
  if (*rest != ':') return false;
  *clip = rest + 1;
  return true;
}

// The clip name of a reference: what follows its first colon, or all of it.
const char* reference_name(const char* text) {
  const char* colon = strchr(text, ':');
  return colon ? colon + 1 : text;
}

// A required child's text, or a refusal naming the element that lacks it.
bool required(const char* label, const xml_node* node, const char* child, const char** out, int* code) {
  *out = text_of(node, child);
  if (*out) return true;
  char reason[128];
  snprintf(reason, sizeof reason, "it has no \"%s\"", child);
  *code = refuse(label, node, reason);
  return false;
}

// A count a byte holds, or a refusal.
bool byte_count(const char* label, const xml_node* node, int count, const char* what, int* code) {
  // The second pass narrows these counts to uint8_t: 256 entries would be stored as 0, so the
  // larger list is refused before it is built.
  if (count <= BYTE_COUNT_MAX) return true;
  char reason[128];
  snprintf(reason, sizeof reason, "more than %d %s", BYTE_COUNT_MAX, what);
  *code = refuse(label, node, reason);
  return false;
}

// Returns false in every case, so that a reader can refuse a value and leave in one statement.
bool refuse_value(const char* label, const xml_node* node, const char* expected, int* code) {
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "\"%s\" is not %s", node->text ? node->text : "", expected);
  *code = refuse(label, node, reason);
  return false;
}

// The WEIGHTED entries of an element, each read; their count.
bool weighted_entries(const char* label, const xml_node* owner, int* count, int* code) {
  *count = 0;
  for (const xml_node* w = xml_find_child(owner, "WEIGHTED"); w; w = xml_find_next(owner, w, "WEIGHTED")) {
    int64_t weight = 0;
    const char* clip = nullptr;
    if (!weighted_value(w->text, &weight, &clip)) return refuse_value(label, w, "a weight (\"WEIGHT:CLIP\")", code);
    ++*count;
  }
  return true;
}

// The first pass over a CLIP: its required elements and values, and its counts.
bool clip_counts(const char* label, const xml_node* clip, score_counts* counts, int* code) {
  const char* text = nullptr;
  if (!required(label, clip, "NAME", &text, code) || !required(label, clip, "STATE", &text, code)) return false;
  int64_t value = 0, other = 0;
  for (const char* field : {"TEMPO", "INTEGRAL_BEATS"}) {
    const xml_node* node = xtbl_find(clip, field);
    // An absent element is accepted and the clip keeps its default; one that is present must hold
    // a valid number.
    if (node && !whole_int(node->text, 1, BYTE_COUNT_MAX, &value))
      return refuse_value(label, node, "a whole number from 1 to 255", code);
  }
  int rules = 0;
  if (const xml_node* loop = xtbl_find(clip, "LOOP")) {
    if (!loop_value(loop->text, &value, &other))
      return refuse_value(label, loop, "a repeat (\"MIN\" or \"MIN:MAX\")", code);
    // A loop with a minimum of 0 takes no rule. clip_rules makes the same test, and the two must
    // stay alike or the rule slots would no longer match the count.
    rules += value > 0;
  }
  int weighted = 0;
  if (!weighted_entries(label, clip, &weighted, code)) return false;
  // LOOP, each WEIGHTED and ALWAYS take one slot apiece: a clip with "2:4", two weights and an
  // ALWAYS needs four rules.
  rules += weighted + (xtbl_find(clip, "ALWAYS") ? 1 : 0);
  const int lulls = xml_count_children(clip, "LULL_NAME");
  if (!byte_count(label, clip, rules, "rules", code) || !byte_count(label, clip, lulls, "lull clips", code))
    return false;
  counts->rules += rules;
  counts->clip_refs += lulls;
  return true;
}

// The first pass over a transition of either kind.
bool transition_counts(const char* label, const xml_node* t, const char* from, score_counts* counts, int* code) {
  const char* text = nullptr;
  if (!required(label, t, from, &text, code)) return false;
  const int clips = xml_count_children(t, "CLIP");
  if (!byte_count(label, t, clips, "clips", code)) return false;
  counts->clip_refs += clips;
  return true;
}

bool state_counts(const char* label, const xml_node* state, score_counts* counts, int* code) {
  const char* text = nullptr;
  if (!required(label, state, "NAME", &text, code)) return false;
  const int firsts = xml_count_children(state, "FIRST_CLIP");
  // Both kinds go into one list of the state, so together they share the limit of 255.
  const int transitions = xml_count_children(state, "TRANSITION") + xml_count_children(state, "TRANSITION_CLIP");
  if (!byte_count(label, state, firsts, "first clips", code) ||
      !byte_count(label, state, transitions, "transitions", code))
    return false;
  for (const xml_node* t = xml_find_child(state, "TRANSITION_CLIP"); t; t = xml_find_next(state, t, "TRANSITION_CLIP"))
    if (!transition_counts(label, t, "FROM_CLIP", counts, code)) return false;
  for (const xml_node* t = xml_find_child(state, "TRANSITION"); t; t = xml_find_next(state, t, "TRANSITION"))
    if (!transition_counts(label, t, "FROM", counts, code)) return false;
  int exits = 0;
  if (const xml_node* tracks = xtbl_find(state, "EXIT_TRACKS")) {
    if (!weighted_entries(label, tracks, &exits, code) || !byte_count(label, tracks, exits, "exit tracks", code))
      return false;
  }
  // Nothing of the state's own lists is added until all its checks have passed, though its
  // transitions have already added their clips.
  counts->firsts += firsts;
  counts->clip_refs += firsts;
  counts->transitions += transitions;
  counts->rules += exits;
  return true;
}

// The first pass: everything the load requires, checked before any memory is taken.
int score_counts_read(const char* label, const xml_node* score, score_counts* counts) {
  int code = 0;
  const char* text = nullptr;
  if (!required(label, score, "NAME", &text, &code)) return code;
  for (const xml_node* c = xml_find_child(score, "CLIP"); c; c = xml_find_next(score, c, "CLIP"), ++counts->clips)
    if (!clip_counts(label, c, counts, &code)) return code;
  for (const xml_node* s = xml_find_child(score, "STATE"); s; s = xml_find_next(score, s, "STATE"), ++counts->states)
    if (!state_counts(label, s, counts, &code)) return code;
  if (counts->clips > UINT16_MAX) return refuse(label, score, "more than 65535 clips");
  // fill puts a silence record ahead of the table's states, so 254 of them make 255 records, the
  // most state_count can hold.
  if (counts->states > BYTE_COUNT_MAX - 1) return refuse(label, score, "more than 254 states");
  return 0;
}

// The block's typed parts, handed out in turn.
struct score_block {
  uint8_t* base = nullptr;
  size_t used = 0;
  template <typename T>
  T* take(int count) {
    // Offsets are aligned relative to the base, so the base itself must suit the strictest type.
    // With 13 bytes used, three 8-byte items aligned to 8 start at offset 16 and leave 40 used.
    used = align_up(used, alignof(T));
    T* at = base ? reinterpret_cast<T*>(base + used) : nullptr;
    // Without a base only the size is added up. With one, each item is value-initialised, so that
    // reference slots start null and played flags false, whatever the pool's memory held.
    for (int i = 0; at && i < count; ++i) new (&at[i]) T();
    used += sizeof(T) * static_cast<size_t>(count);
    return at;
  }
};

// The first three pointers stay at the start of their arrays. The others are cursors: the filler
// moves them on as each clip or state claims its run, so the runs follow one another without
// overlapping.
struct score_parts {
  music_score* score = nullptr;
  music_clip* clips = nullptr;
  music_state* states = nullptr;
  music_clip** refs = nullptr;
  music_clip_rule* rules = nullptr;
  music_transition* transitions = nullptr;
  bool* played = nullptr;
};

// Called once to measure and once to hand out. A new kind of part belongs here, with its count in
// score_counts, so that both calls see the same order and sizes.
score_parts lay_out(score_block& block, const score_counts& n) {
  score_parts p;
  p.score = block.take<music_score>(1);
  p.clips = block.take<music_clip>(n.clips);
  p.states = block.take<music_state>(n.states + 1);
  p.refs = block.take<music_clip*>(n.clip_refs);
  p.rules = block.take<music_clip_rule>(n.rules);
  p.transitions = block.take<music_transition>(n.transitions);
  p.played = block.take<bool>(n.firsts);
  return p;
}

// The second pass: the parts filled, the references resolved.
struct score_filler {
  const char* label;
  music_foley_find_fn find;
  table_problems* problems;
  score_parts parts;
  // Null until fill sets it; clip_named reads through it, so no reference can be resolved before
  // that.
  music_score* score;

  music_clip* clip_named(const char* name) const { return music_score_clip(*score, crc_string(name, 0)); }

  // The clip a reference names; null (noted) when none does.
  music_clip* resolve(const xml_node* node, const char* text) const {
    if (!text) return nullptr;
    music_clip* clip = clip_named(reference_name(text));
    // Without a problem list the reference quietly becomes null, so whoever walks the score must
    // expect null clips.
    if (!clip && problems) {
      msg_set("%s \"%s\" names no clip of the score", node->name, text);
      problems->note(node);
    }
    return clip;
  }

  // The clips of `count` children named `child`, each slot kept (an empty one stays null).
  music_clip** references(const xml_node* owner, const char* child, uint8_t* count) {
    // The cursor moves by the number of children, found or not, which keeps it in step with the
    // first pass and keeps list positions equal to the table's order.
    music_clip** list = parts.refs;
    int n = 0;
    for (const xml_node* c = xml_find_child(owner, child); c; c = xml_find_next(owner, c, child))
      list[n++] = resolve(c, c->text);
    parts.refs += n;
    *count = static_cast<uint8_t>(n);
    return list;
  }

  // Appends after the rules already in the list, so a clip's LOOP rule stays in front. An entry
  // without a clip name gets a null target and is not noted as a problem.
  void weighted_rules(const xml_node* owner, music_clip_rule** rules, uint8_t* count, uint32_t* total) {
    for (const xml_node* w = xml_find_child(owner, "WEIGHTED"); w; w = xml_find_next(owner, w, "WEIGHTED")) {
      int64_t weight = 0;
      const char* clip = nullptr;
      // The result can be ignored because weighted_entries has already refused a table with an
      // entry that does not read.
      weighted_value(w->text, &weight, &clip);
      music_clip_rule& r = (*rules)[(*count)++];
      r.kind = MUSIC_RULE_WEIGHTED;
      r.weight = r.value = static_cast<uint16_t>(weight);
      r.target = clip ? resolve(w, clip) : nullptr;
      *total += r.weight;
    }
  }

  // Builds the list in the order LOOP, WEIGHTED, ALWAYS. With the loop "2:4" and the weights 30
  // and 70 it holds three rules and a total weight of 100, as the loop adds nothing to the total.
  void clip_rules(const xml_node* node, music_clip& clip) {
    clip.rules = parts.rules;
    int64_t min = 0, max = 0;
    const xml_node* loop = xtbl_find(node, "LOOP");
    if (loop && loop_value(loop->text, &min, &max) && min > 0) {
      music_clip_rule& r = clip.rules[clip.rule_count++];
      r.kind = MUSIC_RULE_LOOP;
      r.weight = static_cast<uint16_t>(min);
      r.value = static_cast<uint16_t>(max);
    }
    weighted_rules(node, &clip.rules, &clip.rule_count, &clip.total_weight);
    if (const xml_node* always = xtbl_find(node, "ALWAYS")) {
      music_clip_rule& r = clip.rules[clip.rule_count++];
      r.weight = r.value = MUSIC_ALWAYS_WEIGHT;
      r.target = resolve(always, always->text);
      // Replaces the sum of the weights instead of adding to it.
      clip.total_weight = MUSIC_ALWAYS_WEIGHT;
    }
    parts.rules += clip.rule_count;
  }

  // Unlike references, this list closes up over names that are not found: three lulls with the
  // second unknown give a lull_count of 2. The cursor still moves by three, the number counted in
  // the first pass.
  void clip_links(const xml_node* node, music_clip& clip) {
    clip.lulls = parts.refs;
    for (const xml_node* l = xml_find_child(node, "LULL_NAME"); l; l = xml_find_next(node, l, "LULL_NAME"))
      if (music_clip* lull = resolve(l, l->text)) clip.lulls[clip.lull_count++] = lull;
    parts.refs += xml_count_children(node, "LULL_NAME");
    clip_rules(node, clip);
  }

  // Relies on the state's code and its transitions pointer being set already. Both kinds are
  // appended to the same run, and the caller moves the shared cursor once the run is complete.
  void transition(const xml_node* node, music_state& state, music_transition_kind kind) {
    music_transition& t = state.transitions[state.transition_count++];
    t.owner = state.code;
    t.kind = kind;
    if (kind == MUSIC_TRANSITION_CLIP)
      t.from_clip = resolve(xtbl_find(node, "FROM_CLIP"), text_of(node, "FROM_CLIP"));
    else
      t.from_state = static_cast<uint8_t>(music_state_code(text_of(node, "FROM")));
    t.clips = references(node, "CLIP", &t.clip_count);
  }

  void state(const xml_node* node, music_state& s) {
    s.code = static_cast<uint8_t>(music_state_code(text_of(node, "NAME")));
    s.first_clips = references(node, "FIRST_CLIP", &s.first_count);
    // One flag for each first clip, at the same index as in first_clips.
    s.played = parts.played;
    parts.played += s.first_count;
    s.transitions = parts.transitions;
    for (const xml_node* t = xml_find_child(node, "TRANSITION_CLIP"); t; t = xml_find_next(node, t, "TRANSITION_CLIP"))
      transition(t, s, MUSIC_TRANSITION_CLIP);
    for (const xml_node* t = xml_find_child(node, "TRANSITION"); t; t = xml_find_next(node, t, "TRANSITION"))
      transition(t, s, MUSIC_TRANSITION_STATE);
    parts.transitions += s.transition_count;
    if (const xml_node* tracks = xtbl_find(node, "EXIT_TRACKS")) {
      s.exit_code = s.code;
      s.exits = parts.rules;
      // The state keeps no total for its exit tracks, so the sum is dropped.
      uint32_t unused = 0;
      weighted_rules(tracks, &s.exits, &s.exit_count, &unused);
      parts.rules += s.exit_count;
    }
  }

  // The clip's state from its STATE text, and its foley: CUE_NAME's, replaced by the foley named
  // like the clip when there is one.
  void clip_state_and_foley(const xml_node* node, music_clip& clip) {
    const char* name = text_of(node, "NAME");
    clip.state = static_cast<uint8_t>(music_state_code(text_of(node, "STATE")));
    // The name overrides the STATE text here: a clip marked as ambience whose name contains
    // "COMBAT_HEAVY_LULL" is filed under heavy combat. The first pass guarantees that the name is
    // not null.
    if (clip.state == MUSIC_CODE_AMBIENCE && strstr(name, "COMBAT_HEAVY_LULL")) clip.state = MUSIC_COMBAT_HEAVY;
    const int own = find(name);
    if (own != -1) clip.foley = own;
    // A missing foley is only said, not refused: the clip stays in the score with the foley -1.
    if (clip.foley != -1) return;
    const char* cue = text_of(node, "CUE_NAME");
    debug_printf("The %s \"%s\" (line %d): the clip \"%s\": its foley \"%s\" can't be found\n", KIND, label, node->line,
                 name, cue ? cue : name);
  }

  // Walks the clips three times. Names and clip_count must be complete before any link is
  // resolved, because the lookup scans only clip_count entries; this is what lets a clip refer to
  // one further down the table.
  void fill(const xml_node* node) {
    score = parts.score;
    score->name_crc = crc_string(text_of(node, "NAME"), 0);
    score->clips = parts.clips;
    score->states = parts.states;
    int i = 0;
    for (const xml_node* c = xml_find_child(node, "CLIP"); c; c = xml_find_next(node, c, "CLIP"), ++i) {
      music_clip& clip = score->clips[i];
      clip.name_crc = crc_string(text_of(c, "NAME"), 0);
      const char* cue = text_of(c, "CUE_NAME");
      clip.foley = cue ? find(cue) : -1;
      int64_t value = 0;
      if (whole_int(text_of(c, "TEMPO"), 1, BYTE_COUNT_MAX, &value)) clip.tempo = static_cast<uint8_t>(value);
      if (whole_int(text_of(c, "INTEGRAL_BEATS"), 1, BYTE_COUNT_MAX, &value))
        clip.integral_beats = static_cast<uint8_t>(value);
    }
    score->clip_count = static_cast<uint16_t>(i);
    i = 0;
    for (const xml_node* c = xml_find_child(node, "CLIP"); c; c = xml_find_next(node, c, "CLIP"))
      clip_links(c, score->clips[i++]);
    // Every score has a silence record, even if its table names none. It comes first, so a lookup
    // finds it before a later record with the same code; two STATE elements give a state_count of
    // 3.
    score->states[0].code = MUSIC_CODE_SILENCE;
    i = 1;
    for (const xml_node* s = xml_find_child(node, "STATE"); s; s = xml_find_next(node, s, "STATE"))
      state(s, score->states[i++]);
    score->state_count = static_cast<uint8_t>(i);
    const xml_node* first = xtbl_find(node, "FIRST_STATE");
    // A score without a FIRST_STATE begins in silence.
    score->first_state = first ? static_cast<uint8_t>(music_state_code(first->text)) : MUSIC_CODE_SILENCE;
    i = 0;
    for (const xml_node* c = xml_find_child(node, "CLIP"); c; c = xml_find_next(node, c, "CLIP"))
      clip_state_and_foley(c, score->clips[i++]);
  }
};

// Where the block comes from: the caller's pool, or the check's own.
using block_alloc_fn = void* (*)(void* context, size_t size);

// Returns 0 and sets *out, or returns a code with the reason in the message buffer and *out
// untouched.
int score_read(const xml_node* table, const char* label, block_alloc_fn alloc, void* context, music_foley_find_fn find,
               table_problems* problems, music_score** out) {
  label = label ? label : "";
  const xml_node* music = xml_find_child(table, "MUSIC");
  if (!music) return refuse(label, table, "the table has no \"MUSIC\"");
  const xml_node* node = xml_find_child(music, "SCORE");
  if (!node) return refuse(label, music, "it has no \"SCORE\"");
  score_counts counts;
  const int counted = score_counts_read(label, node, &counts);
  if (counted != 0) return counted;
  score_block block;
  // The block has no base yet, so this call only leaves the needed size in block.used.
  lay_out(block, counts);
  block.base = static_cast<uint8_t*>(alloc(context, block.used));
  if (!block.base) {
    msg_set("The %s \"%s\": the pool cannot hold its %zu bytes", KIND, label, block.used);
    return MUSIC_TABLE_NO_MEMORY;
  }
  // Back to the start, so that the second layout gives the same offsets as the measured one.
  block.used = 0;
  score_filler filler{label, find, problems, lay_out(block, counts), nullptr};
  filler.fill(node);
  *out = filler.score;
  return 0;
}

// The strictest fundamental alignment, which the offsets worked out by score_block::take depend
// on.
void* pool_alloc(void* context, size_t size) {
  return static_cast<mempool_base*>(context)->allocate(size, alignof(std::max_align_t));
}

// Creates the pool at exactly the measured size, so it serves a single allocation for each check.
void* scratch_alloc(void* context, size_t size) {
  auto* pool = static_cast<dynamic_mempool*>(context);
  return pool->create(size, "music table check") ? pool->allocate(size, alignof(std::max_align_t)) : nullptr;
}

}  // namespace

// The last row whose name occurs anywhere in the text wins, and case matters. "COMBAT_LIGHT_LULL"
// also contains "COMBAT_LIGHT", but the lull's row lies further down and gives 0x55. Moving a row
// can therefore change the codes of existing tables. Null or unmatched text gives 0.
int music_state_code(const char* name) {
  if (!name) return 0;
  for (int i = static_cast<int>(std::size(STATE_ROWS)) - 1; i >= 0; --i)
    if (strstr(name, STATE_ROWS[i].name)) return STATE_ROWS[i].code;
  return 0;
}

// Needs the exact code, and each code has one row. 0 gives "UNKNOWN", a code outside the table
// gives null.
const char* music_state_name(int code) {
  for (const state_row& row : STATE_ROWS)
    if (row.code == code) return row.name;
  return nullptr;
}

// Keeps the level left, folds a lull into its combat level and repeats the digit: 0x24 becomes
// 0x22, 0x55 becomes 0x44 and 0x76 becomes 0x66.
int music_state_record_code(int code) {
  int level = (code >> 4) & 0xf;
  if (level == 7) level = 6;
  if (level == 5) level = 4;
  return level << 4 | level;
}

// Any code may be passed, as it is reduced to a record code first: 0x46 finds the record 0x44. The
// first match wins when a table repeats a state.
music_state* music_score_state(const music_score& score, int code) {
  const int wanted = music_state_record_code(code);
  for (int i = 0; i < score.state_count; ++i)
    if (score.states[i].code == wanted) return &score.states[i];
  return nullptr;
}

// A linear scan that compares only the CRC; of clips with the same name the first is found.
music_clip* music_score_clip(const music_score& score, uint32_t name_crc) {
  for (int i = 0; i < score.clip_count; ++i)
    if (score.clips[i].name_crc == name_crc) return &score.clips[i];
  return nullptr;
}

// The score lives in the caller's pool and nothing here frees it. `problems` may be null, and
// unresolved references then pass unmentioned.
int music_score_read(const xml_node* table, const char* label, mempool_base* pool, music_foley_find_fn find,
                     table_problems* problems, music_score** out) {
  if (!table || !pool || !find || !out) return AUDIOLIB_BAD_ARGUMENT;
  return score_read(table, label, pool_alloc, pool, find, problems, out);
}

// Does the same read as a load, but into a scratch pool local to this call, so the score must not
// outlive it. Unresolved references are collected as problems, which makes the check stricter than
// a load.
bool music_score_check(const xml_node* table, const char* label) {
  label = label ? label : "";
  table_problems problems{KIND, label};
  dynamic_mempool scratch;
  music_score* score = nullptr;
  if (score_read(table, label, scratch_alloc, &scratch, audio_services_get().foley_find, &problems, &score) != 0)
    return false;
  return problems.report();
}

int music_table_names_read(const xml_node* table, const char* label, char (*names)[MUSIC_SCORE_NAME_SIZE],
                           int capacity) {
  label = label ? label : "";
  int count = 0;
  for (const xml_node* e = xml_find_child(table, "MUSIC"); e && count < capacity;
       e = xml_find_next(table, e, "MUSIC")) {
    const char* name = text_of(e, "NAME");
    if (!name) {
      say_once_like("audiolib", "The music list \"%s\" (line %d): a \"MUSIC\" without its \"NAME\" is skipped\n", label,
                    e->line);
      continue;
    }
    // Written straight into the next free slot. A name that is skipped does not raise the count,
    // so the next one overwrites it, and only the first `count` entries hold usable names.
    const int n = snprintf(names[count], MUSIC_SCORE_NAME_SIZE, "%s.mtbl", name);
    // snprintf returns the full length it wanted, so a value equal to the size already means a cut
    // name: the name, the five characters of ".mtbl" and the final zero must all fit.
    if (n < 0 || n >= MUSIC_SCORE_NAME_SIZE) {
      say_once_like("audiolib", "The music list \"%s\" (line %d): the name \"%s\" is too long for a score\n", label,
                    e->line, name);
      continue;
    }
    ++count;
  }
  return count;
}
