/*
 * Parses level object records from an xtbl tree into tables sorted by name without regard to case,
 * one for the base file and one for a package, and looks records up in them. The reader puts the
 * records and their texts, override tables and script point effects in a memory pool, so the
 * tables stay valid once the tree is closed. A bad field is noted in a problem list and reading
 * goes on. A lookup tries the base table, then the package table, then gives the record named
 * Default, which is looked up when the base table is loaded.
 */
#include "world/level_objects.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <new>

#include "app/table_check.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "render/scene/effect_hooks.h"
#include "world/effect_hooks.h"
#include "world/materials.h"
#include "world/table_fields.h"

namespace {

constexpr const char* FILE_NAME = "level_objects.xtbl";
// The reader passes the count 9 by hand, so a name added or removed here needs that number changed
// in script_point too.
constexpr const char* SCRIPT_POINT_FLAGS[] = {
    "Stop Custom on Detach", "Kill on Detach",  "Prefix Effect No Loop",
    "No Bullet Damage",      "No Melee Damage", "Kiosk Large Screen",
    "Kiosk Small Screen",    "Night Only",      "Kill on Move",
};

// What a record reads from the pool and the problems it meets.
struct record_reader {
  mempool_base* pool;
  table_problems& problems;
  const char* record_name = "";

  // A copy of the text (at most 31 characters) in the pool; null when the pool is full.
  const char* copy(const char* text, const xml_node* node) {
    char kept[LEVEL_OBJECT_NAME_SIZE];
    str_ncopy(kept, text, sizeof kept);
    size_t length = strlen(kept) + 1;
    auto* out = static_cast<char*>(pool->allocate(length, 1));
    if (!out) {
      msg_set("No room for the text \"%s\" in \"%s\"", kept, pool->name());
      problems.note(node);
      return nullptr;
    }
    memcpy(out, kept, length);
    return out;
  }

  int32_t effect(const xml_node* element, const char* name) {
    return render_effect_hooks_get().effect_find_index(table_text(element, name));
  }

  // Seconds as whole milliseconds (truncated); false, `out` untouched, when absent or noted.
  bool milliseconds(int32_t* out, const xml_node* element, const char* name, bool required) {
    float seconds = 0.0f;
    bool read = required ? table_required_float(&seconds, element, name, problems)
                         : table_optional_float(&seconds, element, name, problems);
    if (!read) return false;
    float ms = std::trunc(seconds * 1000.0f);
    // The negated compare also turns away a NaN, which fails every comparison. The bound is the
    // largest float below 2 to the 31st, so the cast to int32_t cannot overflow. For example,
    // 1.2345 seconds passes and gives 1234.
    if (!(std::fabs(ms) < 2147483520.0f)) {
      msg_set("\"%s\" %g seconds is out of range.", name, seconds);
      problems.note(xtbl_find(element, name));
      return false;
    }
    *out = static_cast<int32_t>(ms);
    return true;
  }

  // One effect row per weapon group, -1 unless a definition names the group; definitions naming
  // no group are ignored, and only the first definition of a group counts.
  int32_t* overrides(const xml_node* element, bool bullet, int* count) {
    *count = 0;
    // The count is already zero here, so each null return below leaves the caller with a null
    // table and a matching count of 0.
    if (!element) return nullptr;
    int groups = bullet ? bullet_group_count() : melee_group_count();
    if (groups <= 0) return nullptr;
    auto* table = static_cast<int32_t*>(pool->allocate(sizeof(int32_t) * groups, alignof(int32_t)));
    if (!table) {
      msg_set("No room for an impact override table in \"%s\"", pool->name());
      problems.note(element);
      return nullptr;
    }
    // Kept apart from the table because a first definition whose effect reads as -1 still counts
    // as defined. It is indexed by group, so neither group count may exceed MATERIAL_NONE.
    bool defined[MATERIAL_NONE] = {};
    for (int i = 0; i < groups; ++i) table[i] = -1;
    const char* group_field = bullet ? "Bullet_group" : "Melee_group";
    for (const xml_node* definition = xml_find_child(element, "definition"); definition;
         definition = xml_find_next(element, definition, "definition")) {
      const char* group_name = table_text(definition, group_field);
      int group = bullet ? bullet_group_find(group_name) : melee_group_find(group_name);
      if (group < 0 || group >= groups) {
        // An unknown group is only printed, not noted, so it does not count as a table problem; a
        // repeated group below does.
        debug_printf("The level object \"%s\" (line %d): no %s group \"%s\"; the override is ignored\n", record_name,
                     definition->line, bullet ? "bullet" : "melee", group_name ? group_name : "");
        continue;
      }
      if (defined[group]) {
        msg_set("Multiple %s impact override effects are defined for the same group (%s) in %s",
                bullet ? "bullet" : "melee", group_name, record_name);
        problems.note(definition);
        continue;
      }
      defined[group] = true;
      table[group] = effect(definition, "Effect");
    }
    *count = groups;
    return table;
  }

  void script_point(script_point_effect& p, const xml_node* element) {
    if (const char* name = table_text(element, "Script_Point_Name")) str_ncopy(p.name, name, sizeof p.name);
    table_optional_int(&p.hitpoints, element, "Hitpoints", problems);
    int unused;
    p.bullet_overrides = overrides(xtbl_find(element, "Bullet_impact"), true, &unused);
    p.custom_effect = effect(element, "Custom_Effect");
    p.prefix_effect = effect(element, "Prefix_Effect");
    table_required_float(&p.prefix_delay_min, element, "Prefix_Effect_Delay_Min", problems);
    table_optional_float(&p.prefix_delay_max, element, "Prefix_Effect_Delay_Max", problems);
    table_optional_int(&p.prefix_hitpoints, element, "Prefix_Hitpoints", problems);
    p.death_effect = effect(element, "Death_Effect");
    p.death_explosion = world_effect_hooks_get().explosion_from_name(table_text(element, "Death_Explosion"));
    if (const xml_node* flags = table_required_child(element, "Flags", problems)) {
      // The flag reader's complaints are found by looking at the message text afterwards, so text
      // left by an earlier problem must be cleared first or it would be noted against these flags.
      msg_clear();
      p.flags = xtbl_read_flags(flags, SCRIPT_POINT_FLAGS, 9, false);
      if (thread_scratch_text()[0]) problems.note(flags);
    }
  }

  void inherited(level_object_info& info, const xml_node* element) {
    if (!element) return;
    if (const xml_node* overrides_element = xtbl_find(element, "Effect_material_overrides")) {
      info.collision_impact_effect = effect(overrides_element, "Collision_impact");
      // Read even without an impact effect, so that a bad number is noted either way.
      float min_impact_energy = info.min_impact_energy;
      table_optional_float(&min_impact_energy, overrides_element, "Min_impact_energy", problems);
      if (info.collision_impact_effect != -1) info.min_impact_energy = min_impact_energy;
      info.melee_overrides = overrides(xtbl_find(overrides_element, "Melee_impact"), false, &info.melee_override_count);
      info.bullet_overrides =
          overrides(xtbl_find(overrides_element, "Bullet_impact"), true, &info.bullet_override_count);
    }
    const xml_node* points = xtbl_find(element, "Script_Point_Effects");
    int index = 0;
    for (const xml_node* point = points ? points->child : nullptr; point; point = point->next) {
      if (index == LEVEL_OBJECT_SCRIPT_POINTS) {
        msg_set("More than %d script point effects; the rest are ignored.", LEVEL_OBJECT_SCRIPT_POINTS);
        problems.note(point);
        break;
      }
      void* memory = pool->allocate(sizeof(script_point_effect), alignof(script_point_effect));
      if (!memory) {
        msg_set("No room for a script point effect in \"%s\"", pool->name());
        problems.note(point);
        break;
      }
      // Pool memory is raw, so placement new gives the effect its defaults before fields that may
      // be absent are read into it.
      info.script_points[index] = new (memory) script_point_effect();
      script_point(*info.script_points[index++], point);
    }
  }

  // Fills at most capacity slots from the children named child_name. The slot is taken before the
  // name is checked, so an entry without a name is noted yet still uses one: with a capacity of 3,
  // a nameless first entry leaves room for two more.
  void effect_list(level_object_effect* effects, int capacity, const xml_node* list, const char* child_name,
                   const char* effect_field, const char* attachment_field, bool read_looping) {
    int count = 0;
    for (const xml_node* child = xml_find_child(list, child_name); child;
         child = xml_find_next(list, child, child_name)) {
      if (count == capacity) {
        msg_set("More than %d \"%s\" entries; the rest are ignored.", capacity, child_name);
        problems.note(child);
        return;
      }
      level_object_effect& e = effects[count++];
      const char* name = xtbl_get_required_text(child, effect_field);
      if (!name) problems.note(child);
      e.effect = render_effect_hooks_get().effect_find_index(name);
      if (read_looping) {
        bool looping = true;
        if (table_required_bool(&looping, child, "Looping", problems)) e.looping = looping;
      }
      if (const char* attachment = table_text(child, attachment_field)) e.attachment_point = copy(attachment, child);
    }
  }

  void non_inherited(level_object_info& info, const xml_node* element) {
    // Set before the null check, so a record without this element is movable; only a value read as
    // false takes the bit away.
    info.flags |= LEVEL_OBJECT_MOVABLE_BY_HUMANS;
    if (!element) return;
    bool movable = true;
    if (table_required_bool(&movable, element, "Movable_By_Humans", problems) && !movable)
      info.flags &= static_cast<uint8_t>(~LEVEL_OBJECT_MOVABLE_BY_HUMANS);
    if (const xml_node* custom = xtbl_find(element, "custom_effects")) {
      if (!xml_find_child(custom, "effect")) table_required_child(custom, "effect", problems);
      effect_list(info.custom_effects, LEVEL_OBJECT_CUSTOM_EFFECTS, custom, "effect", "effect_name", "attachment_point",
                  false);
    }
  }

  // Sets the effect material from the physical one as well, so an effect material chosen by the
  // record has to be written after this call.
  static void physical_material(level_object_info& info, const char* name) {
    info.physical_material = material_id_from_name(name);
    info.effect_material = material_effect_index(info.physical_material);
  }

  // Puts in the starting values that non_destroyable then changes. It overwrites what it touches,
  // so it must run before that step, and a record with no Non_Destroyable_Attributes keeps these
  // values.
  void base_values(level_object_info& info) {
    info.flags |= LEVEL_OBJECT_FLAGS_AFFECTED_BY_OBJECTS;
    // Every kind from 1 to 5 hurts, and kinds 1 to 3 dislodge, until the record narrows the mask.
    info.damage_mask = 0xff;
    info.hitpoints = 50;
    info.dislodge_hitpoints = 1;
    info.weight = info.corpse_mass = 1000.0f;
    physical_material(info, "DEFAULT");
    // Single bits are cleared rather than the whole byte assigned, because non_inherited has
    // already written the movable bit.
    info.flags &= static_cast<uint8_t>(~(LEVEL_OBJECT_ALLOW_DYNAMIC_LINK | LEVEL_OBJECT_DYNAMIC_LINK_AFFECTS_EFFECTS |
                                         LEVEL_OBJECT_DISLODGE_ON_DEATH | 0x80));
    info.friction = 0.5f;
    info.restitution = 0.05f;
    info.linear_dampening = 0.01f;
    info.angular_dampening = 0.05f;
    info.death_effect = info.release_effect = -1;
    info.release_delay_ms = 0;
  }

  // A required boolean that sets or clears `bits` of `field`.
  void switch_bits(uint8_t* field, uint8_t bits, const xml_node* element, const char* name) {
    bool on = false;
    // When the value does not read, the field keeps the bits it had.
    if (!table_required_bool(&on, element, name, problems)) return;
    *field = on ? static_cast<uint8_t>(*field | bits) : static_cast<uint8_t>(*field & ~bits);
  }

  // Only the first entry whose explosion is known is used, in slot 0, and the flag is set only
  // then. With an unknown name first and a known one second, the second is taken.
  void death_explosion(level_object_info& info, const xml_node* list) {
    if (!list) return;
    if (!xml_find_child(list, "explosion")) table_required_child(list, "explosion", problems);
    for (const xml_node* entry = xml_find_child(list, "explosion"); entry;
         entry = xml_find_next(list, entry, "explosion")) {
      const char* name = xtbl_get_required_text(entry, "Death_Explosion");
      if (!name) problems.note(entry);
      const explosion_info* found = world_effect_hooks_get().explosion_from_name(name);
      if (!found) continue;
      info.death_explosion[0].info = found;
      if (const char* attachment = table_text(entry, "attachment_point"))
        info.death_explosion[0].attachment_point = copy(attachment, entry);
      info.flags |= LEVEL_OBJECT_HAS_DEATH_EXPLOSION;
      return;
    }
  }

  void prefix_effects(level_object_info& info, const xml_node* element) {
    if (!element) return;
    if (const xml_node* effects = table_required_child(element, "Effects", problems))
      effect_list(info.prefix_effects, LEVEL_OBJECT_PREFIX_EFFECTS, effects, "Effect", "Effect_Name",
                  "Attachment_Point", true);
    info.prefix_min_duration_ms = info.prefix_max_duration_ms = 0;
    milliseconds(&info.prefix_min_duration_ms, element, "Min_Duration", false);
    milliseconds(&info.prefix_max_duration_ms, element, "Max_Duration", false);
    // A minimum of 2 seconds with no maximum, or with a maximum of 1 second, gives 2000 for both,
    // so the range is never reversed.
    if (info.prefix_max_duration_ms < info.prefix_min_duration_ms)
      info.prefix_max_duration_ms = info.prefix_min_duration_ms;
    info.prefix_hitpoints = -1;
    table_optional_int(&info.prefix_hitpoints, element, "Prefix_Hitpoints", problems);
  }

  void release_effect(level_object_info& info, const xml_node* element) {
    if (!element) return;
    const char* name = xtbl_get_required_text(element, "Effect");
    if (!name) problems.note(element);
    info.release_effect = render_effect_hooks_get().effect_find_index(name);
    milliseconds(&info.release_delay_ms, element, "Delay", true);
    milliseconds(&info.release_loop_ms, element, "Loop", true);
  }

  void non_destroyable(level_object_info& info, const xml_node* element) {
    if (!element) return;
    table_required_int(&info.hitpoints, element, "Hitpoints", problems);
    table_required_int(&info.dislodge_hitpoints, element, "Dislodge_Hitpoints", problems);
    bool affected = false;
    if (table_required_bool(&affected, element, "Affected_by_objects", problems)) {
      if (affected) {
        info.damage_mask |= LEVEL_OBJECT_AFFECTED_BY_OBJECTS;
        info.flags |= LEVEL_OBJECT_FLAGS_AFFECTED_BY_OBJECTS;
      } else {
        // Keeps no more than the two bullet bits. If the switches below then clear both, the mask
        // is 0 and level_object_state_damage takes no hit points for any kind.
        info.damage_mask &= LEVEL_OBJECT_DAMAGED_BY_BULLETS | LEVEL_OBJECT_DISLODGED_BY_BULLETS;
        info.flags &= static_cast<uint8_t>(~LEVEL_OBJECT_FLAGS_AFFECTED_BY_OBJECTS);
      }
    }
    switch_bits(&info.damage_mask, LEVEL_OBJECT_DAMAGED_BY_BULLETS, element, "Damaged_by_bullets");
    switch_bits(&info.damage_mask, LEVEL_OBJECT_DISLODGED_BY_BULLETS, element, "Dislodged_by_bullets");
    bool dislodge = false;
    // No branch for false is needed, since base_values has already cleared this bit.
    if (table_required_bool(&dislodge, element, "Dislodge_on_death", problems) && dislodge)
      info.flags |= LEVEL_OBJECT_DISLODGE_ON_DEATH;
    int32_t weight = 0;
    if (table_required_int(&weight, element, "Weight", problems, 0))
      info.weight = info.corpse_mass = static_cast<float>(weight);
    int32_t corpse = 0;
    // Comes after Weight, which sets both fields. Weight 80 alone gives a corpse mass of 80; with
    // Corpse_mass 60 the weight stays 80 and the corpse mass is 60.
    if (table_optional_int(&corpse, element, "Corpse_mass", problems, 0)) info.corpse_mass = static_cast<float>(corpse);
    const char* physical = xtbl_get_required_text(element, "Physical_Material");
    if (physical)
      physical_material(info, physical);
    else
      problems.note(element);
    // Must follow the physical material, which would otherwise overwrite this choice with its own
    // effect material. When the physical material is missing, the DEFAULT pair from base_values
    // stands.
    if (const char* effect_material = table_text(element, "Effect_Material"))
      info.effect_material = effect_material_index(effect_material);
    table_optional_float(&info.friction, element, "Friction", problems);
    table_optional_float(&info.restitution, element, "Restitution", problems);
    table_optional_float(&info.linear_dampening, element, "Linear_dampening", problems);
    table_optional_float(&info.angular_dampening, element, "Angular_dampening", problems);
    switch_bits(&info.flags, LEVEL_OBJECT_ALLOW_DYNAMIC_LINK, element, "Allow_Dynamic_Link");
    switch_bits(&info.flags, LEVEL_OBJECT_DYNAMIC_LINK_AFFECTS_EFFECTS, element, "Dynamic_link_affects_effects");
    if (const xml_node* death = xtbl_find(element, "Death_Effect")) {
      if (death->text) {
        info.death_effect = render_effect_hooks_get().effect_find_index(death->text);
      } else {
        msg_set("Attribute \"Death_Effect\" contains no text.\nAttribute \"Death_Effect\" could not be found.");
        problems.note(death);
      }
    }
    death_explosion(info, xtbl_find(element, "DeathExplosionList"));
    prefix_effects(info, xtbl_find(element, "Prefix_Effects"));
    release_effect(info, xtbl_find(element, "Release_Effect"));
  }

  // Parses one record; false (noted) when it has no name or the name does not fit the pool.
  bool read(level_object_info& info, const xml_node* record) {
    char name[LEVEL_OBJECT_NAME_SIZE];
    if (!table_name(name, sizeof name, record, "Name", problems)) return false;
    info.name = copy(name, record);
    if (!info.name) return false;
    // Set before the other steps because their messages quote it. Beyond this point a bad field is
    // noted but the record is kept.
    record_name = info.name;
    inherited(info, xtbl_find(record, "Inherited_Attributes"));
    non_inherited(info, xtbl_find(record, "Non_Inherited_Attributes"));
    base_values(info);
    non_destroyable(info, xtbl_find(record, "Non_Destroyable_Attributes"));
    return true;
  }
};

// Inserts before the first record whose name sorts after the new one.
void insert_sorted(level_object_table& table, const level_object_info& info) {
  // Equal names go after those already in, so records with the same name stay in file order. The
  // compare must match the one in level_object_table_find, or the search there would miss records.
  int at = 0;
  while (at < table.count && strcasecmp(table.records[at].name, info.name) <= 0) ++at;
  // Moves from the end so that no record is overwritten before it is copied. The caller allocated
  // one slot per element and each element inserts at most one record, so there is room for the
  // shift.
  for (int i = table.count; i > at; --i) table.records[i] = table.records[i - 1];
  table.records[at] = info;
  ++table.count;
}

struct level_object_state_tables {
  level_object_table base;
  level_object_table package;
  bool has_package = false;
  const level_object_info* default_record = nullptr;
};

level_object_state_tables& state() {
  static level_object_state_tables instance;
  return instance;
}

bool level_objects_check(const xml_node* parsed, const char* label) {
  // Static because 4 MiB is too much for a usual stack. The records land here and are thrown away,
  // so the loaded tables stay untouched; since calls share the buffer, two checks must not run at
  // once.
  static uint8_t buffer[4 << 20];
  mempool pool(buffer, sizeof buffer, "level object check", 8);
  level_object_table table;
  table_problems problems{"level object table", label};
  if (!level_objects_read(table, parsed, &pool, problems)) return false;
  return problems.report();
}

}  // namespace

bool level_objects_read(level_object_table& table, const xml_node* parsed, mempool_base* pool,
                        table_problems& problems) {
  int count = xml_count_children(parsed, "Level_Object");
  // Returns before the table is reset, so a tree with no records leaves the table as it was and
  // counts as success.
  if (count == 0) return true;
  table.count = 0;
  table.records = nullptr;
  void* memory = pool->allocate(sizeof(level_object_info) * count, alignof(level_object_info));
  if (!memory) {
    msg_set("No room for %d level objects in \"%s\"", count, pool->name());
    return false;
  }
  table.records = static_cast<level_object_info*>(memory);
  record_reader reader{pool, problems};
  for (const xml_node* record = xml_find_child(parsed, "Level_Object"); record;
       record = xml_find_next(parsed, record, "Level_Object")) {
    level_object_info info;
    if (reader.read(info, record)) insert_sorted(table, info);
  }
  return true;
}

const level_object_info* level_object_table_find(const level_object_table& table, const char* name) {
  if (!name) return nullptr;
  // An empty table starts with high at -1 and falls straight through to null. Among equal names
  // the halving decides: with three equal records and nothing else, index 1 is returned.
  int low = 0, high = table.count - 1;
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int order = strcasecmp(table.records[middle].name, name);
    if (order == 0) return &table.records[middle];
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

bool level_objects_load(int package) {
  char file[CF_NAME_SIZE];
  if (package < 0)
    str_ncopy(file, FILE_NAME, sizeof file);
  else if (!xtbl_dlc_file_name(file, sizeof file, package, FILE_NAME))
    return false;
  // A package need not bring its own file, so a missing one is success, while a base file that
  // does not open is a failure.
  if (package >= 0 && !cf_file_exists(file)) return true;
  mempool_base* pool = static_memory_pool();
  if (!pool) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  xml_node* parsed = xtbl_open(file);
  if (!parsed) return false;
  level_object_state_tables& s = state();
  level_object_table& table = package < 0 ? s.base : s.package;
  table_problems problems{"level object table", file};
  bool ok = level_objects_read(table, parsed, pool, problems);
  if (package >= 0) {
    // Set even when the read failed for lack of room; the table then has a count of 0, so lookups
    // in it find nothing.
    s.has_package = true;
  } else {
    // Cleared first because the lookup falls back on default_record: without this, a new table
    // lacking Default would get the old record back.
    s.default_record = nullptr;
    s.default_record = level_object_info_from_name("Default");
  }
  xtbl_close(parsed);
  return ok;
}

// Resets only the table header and the flag; the records' memory is not given back to the static
// pool here.
void level_objects_drop_package() {
  level_object_state_tables& s = state();
  s.package = level_object_table();
  s.has_package = false;
}

void level_objects_clear_default() { state().default_record = nullptr; }

void level_objects_forget() {
  level_objects_drop_package();
  state().base = level_object_table();
  level_objects_clear_default();
}

// The base table wins when both hold a name. A null name matches nothing, so it gives the default
// too, and the result is null when no default is set.
const level_object_info* level_object_info_from_name(const char* name) {
  const level_object_state_tables& s = state();
  if (const level_object_info* found = level_object_table_find(s.base, name)) return found;
  if (s.has_package)
    if (const level_object_info* found = level_object_table_find(s.package, name)) return found;
  return s.default_record;
}

const level_object_info* level_object_info_default() { return state().default_record; }

bool level_objects_check_register() { return table_check_register(FILE_NAME, level_objects_check); }
