/*
 * Reads effect materials, destruction materials, melee groups and bullet groups into records held
 * in a fixed pool, and answers lookups from them. An effect material has at most one candidate per
 * event, which maps an impact's type, size and other material or weapon group to an effect row, -1
 * meaning none. The order of reading matters: destruction materials point at effect materials, and
 * the group tables write into the effect materials' candidates after the defaults are settled. A
 * reset empties the pool, so pointers and names from the lookups must not be kept across it.
 */
#include "world/materials.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "render/assets/decal_library.h"
#include "render/scene/effect_hooks.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/object.h"
#include "world/table_fields.h"
#include "world/world_pools.h"

namespace {

// A name's place is its impact type number, which also indexes the candidates' values, so the
// order must follow the IMPACT constants.
constexpr const char* IMPACT_TYPES[IMPACT_TYPE_COUNT] = {"Solid", "Sheet", "Pole", "Fence", "Catwalk"};
constexpr const char* SIZES[IMPACT_SIZE_COUNT] = {"Small", "Medium", "Large"};
// An entry's place is the event's number: the walk looks a node's name up here and uses the result
// as the index into material.events. The order must therefore match the EFFECT_EVENT values.
constexpr const char* EVENTS[EFFECT_EVENT_COUNT] = {
    "explode", "load_balance", "stress", "detach", "groan", "shatter", "collapse",
    "melee",   "bullet",       "impact", "shift",  "roll",  "slide",
};
constexpr const char* MATERIAL_FLAGS[] = {
    "shatter",   "no_material_pickup", "indestructible", "bullet_damage", "melee_damage", "structural",
    "flammable", "transparent",        "electrifiable",  "crushable",     "allow_jitter", "allow_regrow",
};

// Decides the class that candidate_create builds, and so which casts on material.events are valid.
// The last test leans on the order of the events: impact, shift, roll and slide come last and
// depend on the other material.
event_candidate_kind event_kind(int event) {
  if (event == EFFECT_EVENT_MELEE) return CANDIDATE_MELEE;
  if (event == EFFECT_EVENT_BULLET) return CANDIDATE_BULLET;
  return event >= EFFECT_EVENT_IMPACT ? CANDIDATE_PAIR : CANDIDATE_SINGLE;
}

bool type_size_valid(int type, int size) {
  return type >= 0 && type < IMPACT_TYPE_COUNT && size >= 0 && size < IMPACT_SIZE_COUNT;
}

void fill_none(int32_t* values, int count) { std::fill(values, values + count, -1); }

}  // namespace

// Candidates.

single_event_candidate::single_event_candidate() { fill_none(values_, CANDIDATE_VALUES); }

// Values lie type by type with three sizes each, so Pole (2) with Medium (1) is entry 2 * 3 + 1 =
// 7. The row and the groups play no part for this kind.
int32_t single_event_candidate::get(int type, int size, uint8_t, uint8_t, uint8_t) const {
  return type_size_valid(type, size) ? values_[type * IMPACT_SIZE_COUNT + size] : -1;
}

void single_event_candidate::set(int32_t value, int type, int size, uint8_t, uint8_t, uint8_t) {
  if (type_size_valid(type, size)) values_[type * IMPACT_SIZE_COUNT + size] = value;
}

// The row table comes from the pool uninitialised, so each pointer is cleared here; null marks a
// row that has not been written.
pair_event_candidate::pair_event_candidate(int32_t** rows, int row_count, mempool_base* pool)
    : rows_(rows), row_count_(row_count), pool_(pool) {
  for (int i = 0; i < row_count_; ++i) rows_[i] = nullptr;
}

// A row that was never made reads the base values, those stored under MATERIAL_NONE. A row that
// exists answers for itself, even with -1, which is why fill_gaps has to complete each existing
// row.
int32_t pair_event_candidate::get(int type, int size, uint8_t row, uint8_t melee_group, uint8_t bullet_group) const {
  if (!type_size_valid(type, size)) return -1;
  if (has_row(row)) return rows_[row][type * IMPACT_SIZE_COUNT + size];
  return single_event_candidate::get(type, size, row, melee_group, bullet_group);
}

// A row is allocated on its first write, so only the other materials that the table names cost
// pool memory. MATERIAL_NONE writes the base values, and a row past the count is ignored.
void pair_event_candidate::set(int32_t value, int type, int size, uint8_t row, uint8_t melee_group,
                               uint8_t bullet_group) {
  if (!type_size_valid(type, size)) return;
  if (row == MATERIAL_NONE) {
    single_event_candidate::set(value, type, size, row, melee_group, bullet_group);
    return;
  }
  if (row >= row_count_) return;
  if (!rows_[row]) {
    auto* values = static_cast<int32_t*>(pool_->allocate(sizeof(int32_t) * CANDIDATE_VALUES, alignof(int32_t)));
    // With the pool full the value is dropped and the row stays null, so reads of it go on giving
    // the base values.
    if (!values) {
      msg_set("The material pool is full: no row for effect material %d", row);
      return;
    }
    fill_none(values, CANDIDATE_VALUES);
    rows_[row] = values;
  }
  rows_[row][type * IMPACT_SIZE_COUNT + size] = value;
}

// The values belong to the pool and must hold group_count times IMPACT_TYPE_COUNT entries, one per
// group and type; size has no place in this kind.
group_event_candidate::group_event_candidate(int32_t* values, int group_count, bool bullet)
    : values_(values), group_count_(group_count), bullet_(bullet) {
  fill_none(values_, group_count_ * IMPACT_TYPE_COUNT);
}

// Only the group that fits the candidate's kind is looked at. MATERIAL_NONE as the group is out of
// range, since a table holds at most that many groups, so callers that pass no group get -1. Group
// 2 with Sheet (1) reads entry 2 * 5 + 1 = 11.
int32_t group_event_candidate::get(int type, int, uint8_t, uint8_t melee_group, uint8_t bullet_group) const {
  uint8_t group = bullet_ ? bullet_group : melee_group;
  if (group >= group_count_ || type < 0 || type >= IMPACT_TYPE_COUNT) return -1;
  return values_[group * IMPACT_TYPE_COUNT + type];
}

void group_event_candidate::set(int32_t value, int type, int, uint8_t, uint8_t melee_group, uint8_t bullet_group) {
  uint8_t group = bullet_ ? bullet_group : melee_group;
  if (group >= group_count_ || type < 0 || type >= IMPACT_TYPE_COUNT) return;
  values_[group * IMPACT_TYPE_COUNT + type] = value;
}

// Decals are kept per group and not per type, so they need an array of their own beside the base's
// values.
bullet_event_candidate::bullet_event_candidate(int32_t* values, int32_t* decals, int group_count)
    : group_event_candidate(values, group_count, true), decals_(decals) {
  fill_none(decals_, group_count_);
}

// The first decal given to a group stays: a later one, or a group out of range, is turned away
// with false.
bool bullet_event_candidate::set_decal(uint8_t group, int32_t decal) {
  if (group >= group_count_ || decals_[group] != -1) return false;
  decals_[group] = decal;
  return true;
}

namespace {

template <typename T>
T* pool_array(mempool_base* pool, int count) {
  // Null means either that nothing was asked for or that the pool is full. Callers test the count
  // as well to tell the two apart, as in "groups == 0 || values".
  if (count <= 0) return nullptr;
  return static_cast<T*>(pool->allocate(sizeof(T) * static_cast<size_t>(count), alignof(T)));
}

// A candidate of the event's kind from the pool (pair rows per effect material, group values per
// weapon group); null, with a message, when the pool is full.
base_event_candidate* candidate_create(materials_tables& tables, int event) {
  mempool_base* pool = tables.pool;
  void* memory = nullptr;
  base_event_candidate* made = nullptr;
  switch (event_kind(event)) {
    case CANDIDATE_SINGLE:
      if ((memory = pool->allocate(sizeof(single_event_candidate), alignof(single_event_candidate))))
        made = new (memory) single_event_candidate();
      break;
    case CANDIDATE_PAIR: {
      int rows = tables.effect_material_count;
      auto** row_table = pool_array<int32_t*>(pool, rows);
      // An effect material table with no records needs no row table, so null is accepted for zero
      // rows. The candidate then has a row count of 0 and works with its base values alone.
      if ((rows == 0 || row_table) &&
          (memory = pool->allocate(sizeof(pair_event_candidate), alignof(pair_event_candidate))))
        made = new (memory) pair_event_candidate(row_table, row_table ? rows : 0, pool);
      break;
    }
    case CANDIDATE_MELEE: {
      int groups = tables.melee_group_count;
      int32_t* values = pool_array<int32_t>(pool, groups * IMPACT_TYPE_COUNT);
      // While the effect materials are being read the group count may still be 0. The candidate
      // made then holds no values, and group_candidate replaces it once the groups are counted.
      if ((groups == 0 || values) &&
          (memory = pool->allocate(sizeof(melee_event_candidate), alignof(melee_event_candidate))))
        made = new (memory) melee_event_candidate(values, values ? groups : 0);
      break;
    }
    case CANDIDATE_BULLET: {
      int groups = tables.bullet_group_count;
      int32_t* values = pool_array<int32_t>(pool, groups * IMPACT_TYPE_COUNT);
      int32_t* decals = pool_array<int32_t>(pool, groups);
      // Both arrays must have been allocated, because the constructor fills the values and the
      // decals without testing them.
      if ((groups == 0 || (values && decals)) &&
          (memory = pool->allocate(sizeof(bullet_event_candidate), alignof(bullet_event_candidate))))
        made = new (memory) bullet_event_candidate(values, decals, values ? groups : 0);
      break;
    }
  }
  if (!made) msg_set("The material pool is full: no \"%s\" event", EVENTS[event]);
  return made;
}

// The match is exact, case included, and the first of two equal names wins. The result points into
// the records, so its distance from their start is the material's index.
const effect_material* effect_material_find(const materials_tables& tables, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < tables.effect_material_count; ++i)
    if (strcmp(tables.effect_materials[i].name, name) == 0) return &tables.effect_materials[i];
  return nullptr;
}

int material_find(const materials_tables& tables, uint32_t name_checksum) {
  for (int i = 0; i < tables.material_count; ++i)
    if (tables.materials[i].name_crc == name_checksum) return i;
  return -1;
}

int group_find(char (*groups)[MATERIAL_NAME_SIZE], int count, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < count; ++i)
    if (strcmp(groups[i], name) == 0) return i;
  return -1;
}

int effect_row(const char* name) { return render_effect_hooks_get().effect_find_index(name); }

// Reads the first pass of an effect material: everything but its event effects.
void effect_material_read(effect_material& m, const xml_node* record, table_problems& problems) {
  table_name(m.name, sizeof m.name, record, "Name", problems);
  if (const char* type = table_text(record, "DefaultType")) {
    // An unknown type leaves -1, which later readers take as no preference:
    // effect_candidate_best_type then picks the first type that has a value.
    m.default_type = impact_type_index(type);
    if (m.default_type < 0) {
      msg_set("\"%s\" is not an impact type.", type);
      problems.note(xtbl_find(record, "DefaultType"));
    }
  }
  // The tint is optional, and a channel the table leaves out counts as 255, which is 1.0 before
  // the conversion. The table's values are sRGB and are stored linear.
  if (const xml_node* tint = xtbl_find(record, "Effect_tint")) {
    const char* channels[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
      int32_t value = 255;
      table_optional_int(&value, tint, channels[i], problems, 0, 255);
      m.tint[i] = srgb_to_linear(static_cast<float>(value) / 255.0f);
    }
    m.tint[3] = 1.0f;
    m.has_tint = 1;
  }
  m.blast_decal = decal_info_index_by_name(table_text(record, "blast_decal"));
  if (const xml_node* trails = table_required_child(record, "TrailEffects", problems)) {
    m.dust_trail = effect_row(table_text(trails, "DustTrail"));
    m.fire_trail = effect_row(table_text(trails, "FireTrail"));
  }
  const xml_node* list = xtbl_find(xtbl_find(record, "Gust_Effects"), "Effect_List");
  float chances = 0.0f;
  for (const xml_node* element = xml_find_child(list, "Effect_Element"); element;
       element = xml_find_next(list, element, "Effect_Element")) {
    if (m.gust_count == EFFECT_GUSTS_MAX) {
      msg_set("More than %d gust effects; the rest are ignored.", EFFECT_GUSTS_MAX);
      problems.note(element);
      break;
    }
    // The slot is counted before its fields are read, so an element with a poor field still takes
    // one of the EFFECT_GUSTS_MAX places.
    effect_gust& gust = m.gusts[m.gust_count++];
    gust.effect = effect_row(table_text(element, "Effect"));
    table_optional_float(&gust.fade_in_time, element, "Fade_in_Time", problems);
    int32_t percent = 0;
    table_optional_int(&percent, element, "Percent_Chance", problems);
    // Held to 0..1 before the sum is taken, so one oversized percentage cannot outweigh the
    // others: 150 counts as 100.
    gust.chance = std::clamp(static_cast<float>(percent) / 100.0f, 0.0f, 1.0f);
    const char* near = table_text(element, "Near_Far");
    gust.near = near && strcmp(near, "Near") == 0;
    chances += gust.chance;
  }
  // Scales the chances to add up to 1. Gusts of 50 and 100 percent give 0.5 and 1.0, a sum of 1.5,
  // and end as about 0.33 and 0.67. A sum of 0 is left alone, which also avoids dividing by zero.
  if (chances > 0.0f)
    for (int i = 0; i < m.gust_count; ++i) m.gusts[i].chance /= chances;
  if (const xml_node* driving = xtbl_find(record, "driving_effects")) {
    bool tracks = false;
    if (table_optional_bool(&tracks, driving, "driving_tracks", problems)) m.driving_tracks = tracks;
    m.driving_front_effect = effect_row(table_text(driving, "driving_front_effect"));
    m.driving_back_effect = effect_row(table_text(driving, "driving_back_effect"));
  }
}

// The event-effects reader of one effect material.
struct event_reader {
  materials_tables& tables;
  effect_material& material;
  table_problems& problems;

  // An effect row, or for the rows of "explode" read as explosions the definition's id (-1 none).
  static int32_t value_of(const char* text, bool explosion) {
    if (!explosion) return effect_row(text);
    const explosion_info* info = world_effect_hooks_get().explosion_from_name(text);
    // An explosion whose id is 255 counts as none, so both kinds of value share -1 as the empty
    // mark.
    return info && info->id != 255 ? info->id : -1;
  }

  // Reads "Small", "Medium", "Large" of `child` into the candidate under `type` and `row`; sizes
  // the child does not name take the last value it named. False when it names none.
  static bool read_sizes(base_event_candidate* candidate, const xml_node* child, int type, uint8_t row,
                         bool explosion) {
    int32_t values[IMPACT_SIZE_COUNT];
    bool named[IMPACT_SIZE_COUNT];
    int32_t last = -1;
    bool any = false;
    // All three sizes are read before any is stored, because a size left out takes the last one
    // named, which may come after it. With Small as 3 and Large as 9, Medium becomes 9; with
    // Medium alone, all three sizes get its value.
    for (int size = 0; size < IMPACT_SIZE_COUNT; ++size) {
      const char* text = table_text(child, SIZES[size]);
      named[size] = text != nullptr;
      if (!text) continue;
      values[size] = last = value_of(text, explosion);
      any = true;
    }
    if (!any) return false;
    // No group is passed, so melee and bullet candidates ignore these writes; their values come
    // from the group tables.
    for (int size = 0; size < IMPACT_SIZE_COUNT; ++size)
      candidate->set(named[size] ? values[size] : last, type, size, row, MATERIAL_NONE, MATERIAL_NONE);
    return true;
  }

  // The required "Type" of a row; -1 (noted) when missing or unknown.
  int row_type(const xml_node* child) {
    const char* text = xtbl_get_required_text(child, "Type");
    int type = text ? impact_type_index(text) : -1;
    // A missing "Type" sets no message here, since the required read has already failed; both
    // cases are noted against the row.
    if (text && type < 0) msg_set("\"%s\" is not an impact type.", text);
    if (type < 0) problems.note(child);
    return type;
  }

  // The default block: values under row 255 and the default type; then every type without a
  // value takes the default type's. -1 when no type was read.
  int read_defaults(base_event_candidate* candidate, const xml_node* block) {
    int default_type = -1;
    for (const xml_node* child = block->child; child; child = child->next) {
      int type = row_type(child);
      if (type < 0) continue;
      read_sizes(candidate, child, type, MATERIAL_NONE, false);
      // The first valid type serves until the material's own default type turns up. With a default
      // of Pole and rows Solid then Pole, the result moves from 0 to 2; without a Pole row it
      // stays at Solid.
      if (default_type < 0 || type == material.default_type) default_type = type;
    }
    if (default_type < 0) return -1;
    // Done before the event's own rows are read, so those rows write over the inherited values.
    fill_from(candidate, default_type, MATERIAL_NONE);
    return default_type;
  }

  // Works size by size and touches only entries that are -1, so values already read survive. The
  // source type copies onto itself without effect. For a pair row the writes go to that row and
  // not to the base values.
  static void fill_from(base_event_candidate* candidate, int from_type, uint8_t row) {
    if (from_type < 0) return;
    for (int type = 0; type < IMPACT_TYPE_COUNT; ++type)
      for (int size = 0; size < IMPACT_SIZE_COUNT; ++size)
        if (candidate->get(type, size, row, MATERIAL_NONE, MATERIAL_NONE) == -1)
          candidate->set(candidate->get(from_type, size, row, MATERIAL_NONE, MATERIAL_NONE), type, size, row,
                         MATERIAL_NONE, MATERIAL_NONE);
  }

  void read_rows(base_event_candidate* candidate, int event, const xml_node* element, bool explosions) {
    for (const xml_node* child = element->child; child; child = child->next) {
      int type = row_type(child);
      if (type < 0) continue;
      // Events up to bullet do not depend on a second material, so their rows go under
      // MATERIAL_NONE. The later ones must name the other material, whose index becomes the row.
      if (event <= EFFECT_EVENT_BULLET) {
        read_sizes(candidate, child, type, MATERIAL_NONE, explosions);
        continue;
      }
      const char* other = xtbl_get_required_text(child, "Material");
      const effect_material* row_material = effect_material_find(tables, other);
      if (!row_material) {
        if (other) msg_set("Invalid effect material event: %s - %s", material.name, other);
        problems.note(child);
        continue;
      }
      // The index fits a byte because records_create refuses a table with more than 255 records.
      read_sizes(candidate, child, type, static_cast<uint8_t>(row_material - tables.effect_materials), false);
    }
  }

  // Every type and size without a value takes the best type's (per row for the pair events).
  void fill_gaps(base_event_candidate* candidate, int event) {
    // The base values are completed first, then each row from its own best type. A row that names
    // only Sheet thus gives Sheet's effects for all five types and does not mix in base values.
    // Melee and bullet candidates answer -1 without a group, so nothing is filled for them.
    fill_from(candidate, effect_candidate_best_type(candidate, material.default_type, MATERIAL_NONE), MATERIAL_NONE);
    if (event < EFFECT_EVENT_IMPACT) return;
    auto* pair = static_cast<pair_event_candidate*>(candidate);
    for (int row = 0; row < tables.effect_material_count; ++row) {
      if (!pair->has_row(static_cast<uint8_t>(row))) continue;  // a missing row reads the base values
      fill_from(candidate, effect_candidate_best_type(candidate, material.default_type, static_cast<uint8_t>(row)),
                static_cast<uint8_t>(row));
    }
  }

  // One level of the walk; containers ("..._container") are read in place.
  void walk(const xml_node* first) {
    // These hold the optional blocks that come ahead of an event until that event is read. They
    // are local to one level, so blocks before a container do not reach the events inside it.
    const xml_node* size_block = nullptr;
    const xml_node* default_block = nullptr;
    // Siblings are expected in the order event_size, default, event, with the first two optional.
    // A return below ends this level alone; a level above carries on after its container.
    for (const xml_node* node = first; node; node = node->next) {
      if (str_find_nocase(node->name, "_container")) {
        walk(node->child);
        continue;
      }
      // A node without children ends this level, so events listed after it are not read.
      if (!node->child) return;
      if (strcasecmp(node->name, "event_size") == 0) {
        size_block = node;
        // The block describes the node that follows it, so the walk steps on at once; with nothing
        // after it there is no event to apply it to.
        if (!(node = node->next)) return;
      }
      if (strcasecmp(node->name, "default") == 0) {
        default_block = node;
        if (!(node = node->next)) return;
      }
      int event = str_list_find_nocase(EVENTS, EFFECT_EVENT_COUNT, node->name);
      if (event < 0) {
        msg_set("\"%s\" is not an effect event.", node->name);
        problems.note(node);
        // The blocks belonged to the unknown event and must not pass to the next one.
        size_block = default_block = nullptr;
        continue;
      }
      // The first block of an event is kept; meeting the same event again ends this level.
      if (material.events[event]) return;
      base_event_candidate* candidate = candidate_create(tables, event);
      if (!candidate) {
        problems.note(node);
        return;
      }
      // Stored before its rows are read, so a candidate stays in place even when some of its rows
      // are refused and noted.
      material.events[event] = candidate;
      if (size_block)
        for (int size = 0; size < IMPACT_SIZE_COUNT; ++size)
          table_optional_float(&candidate->thresholds[size], size_block, SIZES[size], problems);
      int default_type = default_block ? read_defaults(candidate, default_block) : -1;
      // The rows of "explode" name explosions only when no default block gave a type. With such a
      // block the values already stored are effect rows, and a candidate must not mix the two
      // kinds of number.
      read_rows(candidate, event, node, event == EFFECT_EVENT_EXPLODE && default_type < 0);
      fill_gaps(candidate, event);
      size_block = default_block = nullptr;
    }
  }
};

// The records of one material table (at most 255, a byte each), from the pool; false, with the
// count left 0, when they do not fit.
template <typename T>
bool records_create(materials_tables& tables, const xml_node* table, const char* what, T** records, int* count) {
  // The children are counted first, so the records form one array whose addresses stay fixed.
  // Other records keep pointers into it, and indices are worked out from those pointers.
  int wanted = xml_count_children(table, "Material");
  *count = 0;
  if (wanted > MATERIAL_NONE) {
    msg_set("%d %s; at most %d fit", wanted, what, MATERIAL_NONE);
    return false;
  }
  *records = pool_array<T>(tables.pool, wanted);
  if (wanted > 0 && !*records) {
    msg_set("The material pool cannot hold %d %s", wanted, what);
    return false;
  }
  // The pool hands out raw memory, so each record is constructed in place. The count is raised
  // after that, so lookups, which are bounded by it, do not reach an unmade record.
  for (int i = 0; i < wanted; ++i) new (&(*records)[i]) T();
  *count = wanted;
  return true;
}

// Gives a weapon group's candidate for `event` of the effect material, made anew when the
// material has none or one made before the groups were counted.
group_event_candidate* group_candidate(materials_tables& tables, effect_material& material, int event) {
  // The cast holds because candidate_create picks the class by event, and the callers pass the
  // melee or the bullet event only.
  auto* held = static_cast<group_event_candidate*>(material.events[event]);
  int groups = event == EFFECT_EVENT_MELEE ? tables.melee_group_count : tables.bullet_group_count;
  if (held && held->group_count() >= groups) return held;
  base_event_candidate* made = candidate_create(tables, event);
  if (!made) return nullptr;
  // The size thresholds came from the effect material table, which is not read again, so they are
  // carried over to the new candidate. The old one's memory stays in the pool until the pool is
  // reset.
  if (held) memcpy(made->thresholds, held->thresholds, sizeof made->thresholds);
  material.events[event] = made;
  return static_cast<group_event_candidate*>(made);
}

// The melee and bullet setters: the group's effect for the type, or for all five types when the
// group has no value for that type yet (or the type is unknown).
void group_effect_set(group_event_candidate* candidate, int event, uint8_t group, int type, int32_t effect) {
  // The group goes into the argument that the candidate's kind looks at, and the other is left as
  // MATERIAL_NONE. The size passed below is 0 because group candidates ignore it.
  uint8_t melee = event == EFFECT_EVENT_MELEE ? group : MATERIAL_NONE;
  uint8_t bullet = event == EFFECT_EVENT_BULLET ? group : MATERIAL_NONE;
  // The first effect of a group spreads to all types and later ones refine it. If Pole gives 4 and
  // then Sheet gives 7, Sheet ends as 7 and the other four stay 4. An unknown type later in the
  // list overwrites all five again.
  if (type < 0 || candidate->get(type, 0, MATERIAL_NONE, melee, bullet) == -1) {
    for (int t = 0; t < IMPACT_TYPE_COUNT; ++t) candidate->set(effect, t, 0, MATERIAL_NONE, melee, bullet);
  } else {
    candidate->set(effect, type, 0, MATERIAL_NONE, melee, bullet);
  }
}

// An unknown material name sends the group's effect to the default effect material, so the
// defaults must be settled before the group tables are read. The cast only drops the const that
// the lookup adds; the records belong to these tables and may be written.
effect_material* material_for_group(materials_tables& tables, const char* name) {
  const effect_material* found = effect_material_find(tables, name);
  if (!found) found = tables.default_effect_material;
  return const_cast<effect_material*>(found);
}

// Reads the groups of one group table; the group names come first, then each group's effects.
bool groups_read(materials_tables& tables, const xml_node* table, table_problems& problems, bool bullet) {
  const char* record_name = bullet ? "Bullet_Group" : "Melee_Group";
  int event = bullet ? EFFECT_EVENT_BULLET : EFFECT_EVENT_MELEE;
  // References to the tables' own fields, so one body serves both group kinds and what it stores
  // lands in the right set.
  char(*&names)[MATERIAL_NAME_SIZE] = bullet ? tables.bullet_groups : tables.melee_groups;
  int& count = bullet ? tables.bullet_group_count : tables.melee_group_count;
  uint8_t& default_group = bullet ? tables.default_bullet_group : tables.default_melee_group;
  int records = xml_count_children(table, record_name);
  // Zero until the names have memory, so a refused table leaves no groups to look up.
  count = 0;
  if (records > MATERIAL_NONE) {
    msg_set("%d groups; at most %d fit", records, MATERIAL_NONE);
    return false;
  }
  names = pool_array<char[MATERIAL_NAME_SIZE]>(tables.pool, records);
  if (records > 0 && !names) {
    msg_set("The material pool cannot hold %d group names", records);
    return false;
  }
  // Must be set before the effects are read, because group_candidate sizes its arrays from it.
  count = records;
  int group = 0;
  for (const xml_node* record = xml_find_child(table, record_name); record;
       record = xml_find_next(table, record, record_name), ++group) {
    // The name's memory is uninitialised, so it is made an empty string in case the record has no
    // usable name.
    names[group][0] = 0;
    table_name(names[group], MATERIAL_NAME_SIZE, record, "Name", problems);
    bool is_default = false;
    // When several groups are marked as default, the last one in the table is kept.
    if (table_required_bool(&is_default, record, "Default", problems) && is_default)
      default_group = static_cast<uint8_t>(group);
  }
  group = 0;
  for (const xml_node* record = xml_find_child(table, record_name); record;
       record = xml_find_next(table, record, record_name), ++group) {
    const xml_node* effects = table_required_child(record, "Effects", problems);
    for (const xml_node* entry = xml_find_child(effects, "Group"); entry;
         entry = xml_find_next(effects, entry, "Group")) {
      // Each required text is asked for only when the one before it was found, so an entry with
      // several gaps reports the first. A bullet entry may lack its effect, since it can carry a
      // hole decal alone.
      const char* material_name = xtbl_get_required_text(entry, "Material");
      const char* type_name = material_name ? xtbl_get_required_text(entry, "Type") : nullptr;
      const char* effect_name = type_name && !bullet ? xtbl_get_required_text(entry, "Effect") : nullptr;
      if (!material_name || !type_name || (!bullet && !effect_name)) {
        problems.note(entry);
        continue;
      }
      if (bullet) effect_name = table_text(entry, "Effect");
      const char* hole = bullet ? table_text(entry, "Bullet_Hole") : nullptr;
      // A bullet entry with neither an effect nor a hole has nothing to store and is passed over
      // without a note.
      if (bullet && !effect_name && !hole) continue;
      effect_material* material = material_for_group(tables, material_name);
      group_event_candidate* candidate = material ? group_candidate(tables, *material, event) : nullptr;
      if (!candidate) {
        // A null material means that neither the named effect material nor a default exists, and
        // the entry is skipped quietly. A material without a candidate means the pool ran out, and
        // that is noted.
        if (material) problems.note(entry);
        continue;
      }
      if (effect_name)
        group_effect_set(candidate, event, static_cast<uint8_t>(group), impact_type_index(type_name),
                         effect_row(effect_name));
      int decal = decal_info_index_by_name(hole);
      // The hole is stored per group whatever the entry's type, and the first one for an effect
      // material and group is kept.
      if (decal >= 0) static_cast<bullet_event_candidate*>(candidate)->set_decal(static_cast<uint8_t>(group), decal);
    }
  }
  return true;
}

}  // namespace

// Two passes are needed because an event's rows name other effect materials, which may stand later
// in the table. The first pass gives each record its name, and the second can then resolve them
// all.
bool effect_materials_read(materials_tables& tables, const xml_node* table, table_problems& problems) {
  if (!records_create(tables, table, "effect materials", &tables.effect_materials, &tables.effect_material_count))
    return false;
  int index = 0;
  for (const xml_node* record = xml_find_child(table, "Material"); record;
       record = xml_find_next(table, record, "Material"))
    effect_material_read(tables.effect_materials[index++], record, problems);
  index = 0;
  for (const xml_node* record = xml_find_child(table, "Material"); record;
       record = xml_find_next(table, record, "Material")) {
    // The index moves on before any record is skipped, so records and table rows stay paired by
    // position.
    effect_material& material = tables.effect_materials[index++];
    const xml_node* events = xtbl_find(record, "event_effects");
    char name[MATERIAL_NAME_SIZE] = {};
    str_ncopy(name, table_text(record, "Name"), sizeof name);
    // Events are read only when the row's name, cut to the same length, equals the stored one.
    if (!events || strcmp(name, material.name) != 0) continue;
    event_reader reader{tables, material, problems};
    reader.walk(events->child);
  }
  return true;
}

// Needs the effect materials already in the same tables, because each record keeps a direct
// pointer to its effect material.
bool destruction_materials_read(materials_tables& tables, const xml_node* table, table_problems& problems) {
  if (!records_create(tables, table, "materials", &tables.materials, &tables.material_count)) return false;
  int index = 0;
  for (const xml_node* record = xml_find_child(table, "Material"); record;
       record = xml_find_next(table, record, "Material")) {
    destruction_material& m = tables.materials[index++];
    if (table_name(m.name, sizeof m.name, record, "Name", problems)) m.name_crc = name_crc(m.name);
    if (table_name(m.suffix, sizeof m.suffix, record, "Suffix", problems)) m.suffix_crc = name_crc(m.suffix);
    if (const char* properties = table_text(record, "LevelObjectProperties")) {
      size_t length = strlen(properties) + 1;
      // The text is copied into the pool since the parsed table is closed after the read. The
      // length includes the final zero, and with the pool full the record does without the text.
      if (char* copy = static_cast<char*>(tables.pool->allocate(length, 1))) {
        memcpy(copy, properties, length);
        m.level_object_properties = copy;
      }
    }
    table_required_float(&m.density, record, "Density", problems);
    float brittleness = 1.0f;
    if (table_optional_float(&brittleness, record, "Brittleness", problems)) {
      // The record keeps the inverse, so a table value of 4 is stored as 0.25.
      if (brittleness != 0.0f) {
        m.brittleness = 1.0f / brittleness;
      } else {
        msg_set("\"Brittleness\" 0 cannot be inverted; 1 is used.");
        problems.note(xtbl_find(record, "Brittleness"));
      }
    }
    table_optional_float(&m.restitution, record, "Restitution", problems);
    table_optional_float(&m.friction, record, "Friction", problems);
    int32_t strength = 0;
    // The table's unit is a thousand of the stored one. The upper limit, 4294967, is the largest
    // value whose product, 4294967000, still fits 32 bits.
    if (table_required_int(&strength, record, "LinkStrength", problems, 0, static_cast<int32_t>(UINT32_MAX / 1000)))
      m.link_strength = static_cast<uint32_t>(strength) * 1000u;
    const char* effect_name = xtbl_get_required_text(record, "EffectMaterial");
    if (!effect_name) problems.note(record);
    // Null when the name is missing or unknown; readers of this pointer have to allow for that.
    m.effect = effect_material_find(tables, effect_name);
    if (const xml_node* flags = xtbl_find(record, "Flags")) {
      // Whether the flags had a problem is judged by a message being left behind, so an older
      // message must be cleared first or it would be blamed on this record.
      msg_clear();
      m.flags = xtbl_read_flags(flags, MATERIAL_FLAGS, static_cast<int>(std::size(MATERIAL_FLAGS)), false);
      if (thread_scratch_text()[0]) problems.note(flags);
    }
    bool unused = false;
    table_optional_bool(&unused, record, "NoShowMax", problems);
  }
  return true;
}

// Run after the first two tables and before the groups. The default material is the one named
// "default", else the first. The default effect material is the one that material points at, else
// the first. With no records at all the pointers are null and the indices are MATERIAL_NONE.
void materials_defaults_settle(materials_tables& tables) {
  int found = material_find(tables, name_crc("default"));
  if (found < 0 && tables.material_count > 0) {
    found = 0;
    debug_printf("*** Warning: no material is named \"default\"; \"%s\" stands in ***\n", tables.materials[0].name);
  }
  tables.default_material_id = found >= 0 ? static_cast<uint8_t>(found) : MATERIAL_NONE;
  tables.default_material = found >= 0 ? &tables.materials[found] : nullptr;
  const effect_material* effect = tables.default_material ? tables.default_material->effect : nullptr;
  if (!effect && tables.effect_material_count > 0) effect = &tables.effect_materials[0];
  tables.default_effect_material = effect;
  tables.default_effect_material_index =
      effect ? static_cast<uint8_t>(effect - tables.effect_materials) : MATERIAL_NONE;
}

bool melee_groups_read(materials_tables& tables, const xml_node* table, table_problems& problems) {
  return groups_read(tables, table, problems, false);
}

bool bullet_groups_read(materials_tables& tables, const xml_node* table, table_problems& problems) {
  return groups_read(tables, table, problems, true);
}

// The program's tables.

namespace {

struct materials_state {
  // The storage behind everything the main tables point at; it lives as long as the program's one
  // instance of this state.
  alignas(16) uint8_t buffer[MATERIALS_POOL_SIZE];
  materials_tables tables;

  materials_state() {
    destruction_materials_pool().attach(buffer, sizeof buffer, "Effect candidate event pool", 4);
    tables.pool = &destruction_materials_pool();
  }
};

// Built on first use, which attaches the buffer to the pool before any reader asks it for memory.
materials_state& state() {
  static materials_state instance;
  return instance;
}

using table_reader_fn = bool (*)(materials_tables&, const xml_node*, table_problems&);

// These three arrays run in parallel and are indexed by the same number, which is also the order
// of loading, so a table must be moved in all of them together.
const char* const TABLE_NAMES[] = {"zvk_effect_materials.xtbl", "zvk_materials.xtbl", "zvk_melee_groups.xtbl",
                                   "zvk_bullet_groups.xtbl"};
const char* const TABLE_KINDS[] = {"effect material table", "material table", "melee group table",
                                   "bullet group table"};
const table_reader_fn READERS[] = {effect_materials_read, destruction_materials_read, melee_groups_read,
                                   bullet_groups_read};

bool table_load(materials_tables& tables, int which) {
  xml_node* table = xtbl_open(TABLE_NAMES[which]);
  if (!table) return false;
  table_problems problems{TABLE_KINDS[which], TABLE_NAMES[which]};
  // Clears any older message, so that text found after a failure comes from this reader.
  msg_clear();
  bool ok = READERS[which](tables, table, problems);
  xtbl_close(table);
  // The reader's reason names the rows; the file is named here.
  if (!ok) {
    // The reason is copied out first because msg_set writes the message text that the reason is
    // read from.
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "refused", sizeof reason);
    msg_set("%s: %s", TABLE_NAMES[which], reason);
  }
  return ok;
}

// The table check: reads one table into tables of its own.
bool check(int which, const xml_node* table, const char* label) {
  // Shared by all checks and started afresh by each one, so nothing read by a check may be used
  // after it, and two checks must not run at once. The main tables and their pool are not touched.
  static uint8_t buffer[MATERIALS_POOL_SIZE];
  mempool pool(buffer, sizeof buffer, "material check", 4);
  materials_tables tables;
  tables.pool = &pool;
  table_problems problems{TABLE_KINDS[which], label};
  // Reads the one table alone, without those it normally builds on. A group table therefore finds
  // no effect material to write to, and its entries' effects are skipped.
  if (!READERS[which](tables, table, problems))
    return table_record_refused(TABLE_KINDS[which], label, "table", 0, table);
  return problems.report();
}

// The table check of each of the four tables, by its place in TABLE_NAMES.
template <int which>
bool check_table(const xml_node* table, const char* label) {
  // Registration takes a plain function with no room for an index, so the index is fixed at
  // compile time and each table gets a function of its own.
  return check(which, table, label);
}

const materials_tables& tables() { return state().tables; }

// Stands in when no material (or effect material) was loaded.
const destruction_material FALLBACK_MATERIAL = [] {
  destruction_material m;
  str_ncopy(m.name, "default", sizeof m.name);
  m.name_crc = name_crc("default");
  return m;
}();
const effect_material FALLBACK_EFFECT_MATERIAL{};

}  // namespace

materials_tables& materials_main() { return state().tables; }

bool materials_tables_load() {
  materials_tables& t = state().tables;
  if (t.loaded) return true;
  // Marked before reading, so later calls return at once until materials_tables_reset.
  t.loaded = true;
  if (!table_load(t, 0) || !table_load(t, 1)) return false;
  // Has to stand between the two pairs: it needs the material records, and the group readers need
  // the default effect material that it picks.
  materials_defaults_settle(t);
  return table_load(t, 2) && table_load(t, 3);
}

void materials_tables_reset() {
  materials_tables& t = state().tables;
  // The pool is reset through the old pointer before the tables are overwritten, and the fresh
  // tables are then given the pool again. Every record, name and candidate handed out before is
  // invalid from here on.
  t.pool->reset();
  t = materials_tables();
  t.pool = &destruction_materials_pool();
}

// Does not return null: an id past the records gives the default material, and without one the
// built-in fallback.
const destruction_material* material_from_id(uint8_t id) {
  const materials_tables& t = tables();
  if (id < t.material_count) return &t.materials[id];
  return t.default_material ? t.default_material : &FALLBACK_MATERIAL;
}

// A missing effect shows as -1 in *effect and not in the result. It comes about when the material
// has no effect material, no bullet candidate or no default type, or when the group has no value.
bool material_bullet_impact_effect(uint8_t material_index, uint8_t impact_group, int32_t* effect) {
  *effect = -1;
  const destruction_material* material = material_from_id(material_index);
  if (!material) material = material_from_id(0);
  if (!material) return false;
  const effect_material* look = material->effect;
  const base_event_candidate* bullet = look ? look->events[EFFECT_EVENT_BULLET] : nullptr;
  // Only the type and the group matter to a bullet candidate; the size and the two zeros fill
  // arguments that it ignores.
  if (bullet && look->default_type >= 0) *effect = bullet->get(look->default_type, IMPACT_SMALL, 0, 0, impact_group);
  return true;
}

// A null or unknown name gives the default material's id, which is MATERIAL_NONE when no material
// was loaded. material_from_id accepts that id too.
uint8_t material_id_from_name(const char* name) {
  int found = name ? material_find(tables(), name_crc(name)) : -1;
  return found >= 0 ? static_cast<uint8_t>(found) : tables().default_material_id;
}

uint8_t material_id_from_key(uint32_t name_checksum) {
  int found = material_find(tables(), name_checksum);
  return found >= 0 ? static_cast<uint8_t>(found) : tables().default_material_id;
}

const destruction_material* material_from_key(uint32_t name_checksum) {
  int found = material_find(tables(), name_checksum);
  // MATERIAL_NONE is past any record, as a table holds at most 255, so this call yields the
  // default or the fallback.
  return found >= 0 ? &tables().materials[found] : material_from_id(MATERIAL_NONE);
}

// Unlike effect_material_find, an unknown name gives the default's index, so a caller cannot tell
// it from a real match.
uint8_t effect_material_index(const char* name) {
  const effect_material* found = effect_material_find(tables(), name);
  return found ? effect_material_index_of(found) : tables().default_effect_material_index;
}

// The index is the pointer's distance from the first record. The fallback lies outside the array
// and so gives MATERIAL_NONE, as does null.
uint8_t effect_material_index_of(const effect_material* material) {
  const materials_tables& t = tables();
  if (!material || !t.effect_materials || material < t.effect_materials ||
      material >= t.effect_materials + t.effect_material_count)
    return MATERIAL_NONE;
  return static_cast<uint8_t>(material - t.effect_materials);
}

// A material without an effect material gives MATERIAL_NONE, which effect_material_from_index
// turns into the default one.
uint8_t material_effect_index(uint8_t material_id) {
  return effect_material_index_of(material_from_id(material_id)->effect);
}

const effect_material* effect_material_from_index(uint8_t index) {
  const materials_tables& t = tables();
  if (index < t.effect_material_count) return &t.effect_materials[index];
  return t.default_effect_material ? t.default_effect_material : &FALLBACK_EFFECT_MATERIAL;
}

// Compares checksums of the names. An index past the records is false and is not taken as the
// default material.
bool effect_material_name_is(uint8_t index, const char* name) {
  const materials_tables& t = tables();
  return index < t.effect_material_count && name_crc(t.effect_materials[index].name) == name_crc(name);
}

// For callers that need some group: an unknown name gives the default one. melee_group_find is the
// call that tells a miss, by -1.
uint8_t impact_group_index(const char* name) {
  int found = melee_group_find(name);
  return found >= 0 ? static_cast<uint8_t>(found) : tables().default_melee_group;
}

uint8_t bullet_group_index(const char* name) {
  int found = bullet_group_find(name);
  return found >= 0 ? static_cast<uint8_t>(found) : tables().default_bullet_group;
}

int melee_group_find(const char* name) { return group_find(tables().melee_groups, tables().melee_group_count, name); }

int bullet_group_find(const char* name) {
  return group_find(tables().bullet_groups, tables().bullet_group_count, name);
}

// The name stays in the pool and is valid until the tables are reset; a group out of range gives
// null.
const char* melee_group_name(uint8_t group) {
  return group < tables().melee_group_count ? tables().melee_groups[group] : nullptr;
}

int melee_group_count() { return tables().melee_group_count; }
int bullet_group_count() { return tables().bullet_group_count; }

int impact_type_index(const char* name) { return str_list_find_nocase(IMPACT_TYPES, IMPACT_TYPE_COUNT, name); }

// Sorting makes the answer independent of which axis is the long one. Fence and Catwalk are not
// told from a box and have to be named in the tables.
int impact_type_from_extents(const vector3& box_max, const vector3& box_min) {
  float extents[3] = {box_max.x - box_min.x, box_max.y - box_min.y, box_max.z - box_min.z};
  std::sort(extents, extents + 3);
  // A pole is more than five times as long as its middle side: 0.2 by 0.3 by 4 passes, as 1.5 < 4.
  // It is tested first, so a thin strip of 0.01 by 0.2 by 3 is a pole although it would also pass
  // as a sheet. A panel of 0.05 by 2 by 3 fails here and is a sheet, as 0.05 < 0.2.
  if (5.0f * extents[1] < extents[2]) return IMPACT_POLE;
  if (extents[0] < 0.1f * extents[1]) return IMPACT_SHEET;
  return IMPACT_SOLID;
}

int mover_piece_impact_type(object* obj, int piece) {
  if (!obj) return -1;
  // missing: the cached impact type and box of a building mover's piece from its destroyable shape;
  // the piece answers as for a mover without a shape.
  if (obj->type == OBJECT_TYPE_MOVER && obj->subtype == 1 && piece != -1) return -1;
  // The local box is used, so turning the object does not change its type.
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  return impact_type_from_extents(max, min);
}

// An index past the records reads the default effect material. No bullet group is passed, so the
// bullet event gives -1 here; material_bullet_impact_effect serves that one.
int32_t material_event_effect(uint8_t effect_material_index, int event, int type, int size, uint8_t row,
                              uint8_t melee_group) {
  if (event < 0 || event >= EFFECT_EVENT_COUNT) return -1;
  const base_event_candidate* candidate = effect_material_from_index(effect_material_index)->events[event];
  return candidate ? candidate->get(type, size, row, melee_group, MATERIAL_NONE) : -1;
}

// Higher numbers rank first: explode and load_balance 3, stress to groan 2, shatter to slide 1,
// and 0 for a number that is no event. The ranges rely on the order of the event values.
int effect_event_priority(int event) {
  if (event == EFFECT_EVENT_EXPLODE || event == EFFECT_EVENT_LOAD_BALANCE) return 3;
  if (event >= EFFECT_EVENT_STRESS && event <= EFFECT_EVENT_GROAN) return 2;
  if (event >= EFFECT_EVENT_SHATTER && event < EFFECT_EVENT_COUNT) return 1;
  return 0;
}

// Gives the type whose values stand in for the missing ones: the preferred one if it has a value,
// else the lowest-numbered type that does, else -1, on which fill_from does nothing.
int effect_candidate_best_type(const base_event_candidate* candidate, int preferred, uint8_t row) {
  if (!candidate) return -1;
  // The Small size speaks for the whole type, as read_sizes stores all three sizes together.
  // Without a group, melee and bullet candidates have no value here.
  auto has_small = [&](int type) {
    return candidate->get(type, IMPACT_SMALL, row, MATERIAL_NONE, MATERIAL_NONE) != -1;
  };
  if (preferred >= 0 && preferred < IMPACT_TYPE_COUNT && has_small(preferred)) return preferred;
  for (int type = 0; type < IMPACT_TYPE_COUNT; ++type)
    if (has_small(type)) return type;
  return -1;
}

// Stops at the first check that cannot be registered; those before it stay registered. The
// template numbers must match the places in TABLE_NAMES.
bool materials_checks_register() {
  return table_check_register(TABLE_NAMES[0], check_table<0>) && table_check_register(TABLE_NAMES[1], check_table<1>) &&
         table_check_register(TABLE_NAMES[2], check_table<2>) && table_check_register(TABLE_NAMES[3], check_table<3>);
}
