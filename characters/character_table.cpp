/*
 * Turns parsed "Character" elements into records of one static table and answers look-ups on them.
 * A load prepares the footsteps (base load only) and the containers first, then reads the table:
 * each entry is parsed into a scratch copy, which is stored only when the whole entry succeeds.
 * Names and origin districts share one string pool that the base load takes from the memory pool,
 * so a package's table must come after the base table. The persona functions work on finished
 * records and ask the audio services which voice can be taken at the moment.
 */
#include "characters/character_table.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "app/match_state.h"
#include "app/stream2.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/random.h"
#include "base/string_pool.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "characters/anim_player.h"
#include "characters/anim_rig_registry.h"
#include "characters/character_containers.h"
#include "characters/character_services.h"
#include "characters/footsteps.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/team.h"

namespace {

// The order must follow `character_bone`, because read_bones stores the index of BONE_NAMES[i] in
// bones[i]: "head" is entry 3, which is CHARACTER_BONE_HEAD.
constexpr const char* BONE_NAMES[CHARACTER_BONE_COUNT] = {"spine", "spine1", "pelvis", "head",   "neck",
                                                          "l-eye", "r-eye",  "l-calf", "r-calf", "camera"};
// The position of a name is its bit number in the result of xtbl_read_flags, so this list and
// `flag_index` must change together.
constexpr const char* FLAG_NAMES[] = {
    "preload",     "officer",     "unarmed",    "VIP",          "use tech level",
    "elite dodge", "riot shield", "body armor", "nonflammable", "no attaching projectiles"};
constexpr int FLAG_COUNT = sizeof FLAG_NAMES / sizeof FLAG_NAMES[0];
enum flag_index {
  FLAG_PRELOAD,
  FLAG_OFFICER,
  FLAG_UNARMED,
  FLAG_VIP,
  FLAG_USE_TECH_LEVEL,
  FLAG_ELITE_DODGE,
  FLAG_RIOT_SHIELD,
  FLAG_BODY_ARMOR,
  FLAG_NONFLAMMABLE,
  FLAG_NO_ATTACHING_PROJECTILES
};
// Stands in for hit points that test below 1.
constexpr int DEFAULT_HIT_POINTS = 300;
// Used when an entry has no readable "Hurt_Threshold".
constexpr int16_t DEFAULT_HURT_THRESHOLD = 80;
constexpr uint32_t PERSONA_ALWAYS_ACCEPTED = 0x01;
// From this many loaded personas on, persona_list_pick looks for one that is ready or carries
// PERSONA_ALWAYS_ACCEPTED.
constexpr int PERSONAS_RESIDENT_LIMIT = 16;

// Records 0 to count - 1 are in use and keep their index until a clear. `loaded` turns true when a
// read starts, not when it ends.
struct character_tables {
  character_info records[CHARACTER_INFO_MAX];
  int count = 0;
  bool loaded = false;
  string_pool strings{"Human info strings"};
  bool strings_attached = false;
  const char* districts[ORIGIN_DISTRICTS_MAX] = {};
  int district_count = 0;
  int heads_skipped = 0;  // "Head" elements past a record's four, since the last clear
};

// A function-local static is built on the first call, so it exists for its first caller whatever
// the order in which other statics are constructed.
character_tables& tables() {
  static character_tables instance;
  return instance;
}

// The text interned in the table's string pool; null (with a reason naming the character) when the
// pool is full.
const char* intern(const char* text, const char* character) {
  const char* kept = tables().strings.intern(text);
  if (!kept) msg_set("The character \"%s\": the string pool \"Human info strings\" is full", character);
  return kept;
}

bool has_suffix_cut(char* text, const char* suffix) {
  // Cuts the text at the first occurrence of the suffix (any case), and everything after it.
  const size_t n = strlen(suffix);
  for (char* at = text; *at; ++at) {
    // The comparison stops at the terminator, so a tail shorter than the suffix does not match.
    // With ".xtbl", the text "Guard.XTBL_old" becomes "Guard".
    if (strncasecmp(at, suffix, n) == 0) {
      *at = '\0';
      return true;
    }
  }
  return false;
}

// The ten bone indices from the registered rig (the name as given, else with ".rig_pc").
void read_bones(character_info* info) {
  // Each early return leaves the bones as they were: -1 in a new record, but in an update the
  // earlier indices, apart from head and camera, which parse_entry sets to -1 beforehand.
  if (!info->rig || !info->rig[0]) return;
  const anim_rig_record* rig = anim_rig_get(info->rig);
  if (!rig) {
    char with_extension[CF_NAME_SIZE];
    str_ncopy(with_extension, info->rig, sizeof with_extension);
    size_t used = strlen(with_extension);
    // ".rig_pc" needs seven characters and a terminator, so this test keeps the strcat inside the
    // buffer.
    if (used + 8 >= sizeof with_extension) return;
    strcat(with_extension, ".rig_pc");
    rig = anim_rig_get(with_extension);
  }
  if (!rig) return;
  for (int i = 0; i < CHARACTER_BONE_COUNT; ++i) info->bones[i] = anim_rig_find_bone(rig, BONE_NAMES[i]);
}

// One required integer: the reader's message when missing or not a number, and `fallback` then.
int32_t required_int(const xml_node* element, const char* name, int32_t fallback) {
  int32_t value = fallback;
  // The fallback is assigned again after a failed read, so the result does not depend on what the
  // reader left in `value`.
  if (!xtbl_read_int(&value, element, name)) value = fallback;
  return value;
}

float required_float(const xml_node* element, const char* name, float fallback) {
  float value = fallback;
  if (!xtbl_read_float(&value, element, name)) value = fallback;
  return value;
}

// Null means either no text or a full string pool, and `failed` tells the two apart. It is set but
// not cleared here, so one flag can gather the outcome of several calls.
const char* optional_interned(const xml_node* element, const char* name, const char* character, bool* failed) {
  const char* text = xtbl_get_text(element, name);
  if (!text || !text[0]) return nullptr;
  const char* kept = intern(text, character);
  if (!kept) *failed = true;
  return kept;
}

bool read_personas(character_info* info, const xml_node* record, mempool_base* pool) {
  const xml_node* personas = xtbl_find(record, "Personas");
  // Without the element the fields stay untouched, so an update keeps the persona list of the
  // earlier entry. An element that yields no known persona empties the list instead.
  if (!personas) return true;
  voice_persona* found[CHARACTER_PERSONAS_MAX];
  int count = 0;
  for (const xml_node* p = xml_find_child(personas, "Persona"); p; p = xml_find_next(personas, p, "Persona")) {
    if (!p->text || !p->text[0]) {
      msg_set("Attribute \"%s\" contains no text.", "Persona");
      continue;
    }
    // Unknown names are skipped without refusing the character, and a persona named twice is
    // listed once: A, B, A gives a count of 2.
    voice_persona* persona = audio_services_get().voice_persona_find(p->text);
    if (!persona || count == CHARACTER_PERSONAS_MAX) continue;
    bool listed = false;
    for (int i = 0; i < count && !listed; ++i) listed = found[i] == persona;
    if (!listed) found[count++] = persona;
  }
  info->persona_count = 0;
  info->persona_capacity = 0;
  info->personas = nullptr;
  if (count == 0) return true;
  // The array is sized to the distinct personas found, so the capacity equals the count.
  void* memory = pool->allocate(sizeof(voice_persona*) * count, 4);
  if (!memory) {
    msg_set("The character \"%s\": no room for %d personas in \"%s\"", info->name, count, pool->name());
    return false;
  }
  info->personas = static_cast<voice_persona**>(memory);
  memcpy(info->personas, found, sizeof(voice_persona*) * count);
  info->persona_capacity = info->persona_count = count;
  return true;
}

// Adds bits with |=, and so relies on parse_entry having cleared the three flag bytes first.
void read_flags(character_info* info, const xml_node* record) {
  const xml_node* flags = xtbl_get_required(record, "Flags");
  const uint32_t bits = flags ? xtbl_read_flags(flags, FLAG_NAMES, FLAG_COUNT, true) : 0;
  // The file's bit numbers differ from the record's flag values, hence the translation one by one:
  // "VIP" is bit 3 (0x08) here, but CHARACTER_VIP is 0x20.
  auto has = [bits](flag_index i) { return (bits & (1u << i)) != 0; };
  if (has(FLAG_PRELOAD)) info->flags |= CHARACTER_PRELOAD;
  if (has(FLAG_OFFICER)) info->flags |= CHARACTER_OFFICER;
  if (has(FLAG_UNARMED)) info->flags |= CHARACTER_UNARMED;
  if (has(FLAG_VIP)) info->flags |= CHARACTER_VIP;
  if (has(FLAG_USE_TECH_LEVEL)) info->flags |= CHARACTER_USE_TECH_LEVEL;
  if (has(FLAG_ELITE_DODGE)) info->flags2 |= CHARACTER2_ELITE_DODGE;
  if (has(FLAG_RIOT_SHIELD)) info->flags2 |= CHARACTER2_RIOT_SHIELD;
  if (has(FLAG_BODY_ARMOR)) info->flags2 |= CHARACTER2_BODY_ARMOR;
  if (has(FLAG_NONFLAMMABLE)) info->flags2 |= CHARACTER2_NONFLAMMABLE;
  if (has(FLAG_NO_ATTACHING_PROJECTILES)) info->flags2 |= CHARACTER2_NO_ATTACHING_PROJECTILES;
  // These two names count only together with the VIP flag; the three names tested after this block
  // do not need it.
  if (has(FLAG_VIP)) {
    if (strcasecmp(info->name, "Varuzad") == 0)
      info->flags2 |= CHARACTER2_VARUZAD;
    else if (strcasecmp(info->name, "ZVCommander") == 0)
      info->flags2 |= CHARACTER2_ZV_COMMANDER;
  }
  if (strcasecmp(info->name, "RizOzad") == 0) info->flags2 |= CHARACTER2_RIZOZAD;
  if (strcasecmp(info->name, "Zor") == 0) info->flags3 |= CHARACTER3_ZOR;
  if (strcasecmp(info->name, "Zodad") == 0) info->flags3 |= CHARACTER3_ZODAD;
}

void read_cash(character_info* info, const xml_node* record) {
  info->cash_min = info->cash_max = 0;
  const xml_node* cash = xtbl_find(record, "Cash");
  if (!cash) return;
  // "Coin" wins when both kinds are present. The amount then goes into cash_min, and cash_max
  // stays 0.
  if (xtbl_find(cash, "Coin")) {
    info->flags |= CHARACTER_CASH_IS_COIN;
    info->cash_min = required_int(cash, "Coin", 0);
  } else if (const xml_node* dollar = xtbl_find(cash, "Dollar")) {
    info->cash_min = required_int(dollar, "Min", 0);
    info->cash_max = required_int(dollar, "Max", 0);
  }
}

void read_inventory(character_info* info, const xml_node* record) {
  info->inventory_count = 0;
  const xml_node* inventory = xtbl_get_required(record, "Inventory");
  if (!inventory) return;
  for (const xml_node* item = xml_find_child(inventory, "Item"); item; item = xml_find_next(inventory, item, "Item")) {
    const inventory_item_info* row = inventory_item_info_from_name(xtbl_get_required_text(item, "Item_Name"));
    // The numbers are read before an unknown item is skipped, so that a bad one is noted either way.
    const int32_t count = required_int(item, "Item_Count", 0), slot = required_int(item, "Item_Slot", -1);
    if (!row) continue;
    character_inventory_entry entry{row, count, slot};
    // Items past the fifteenth are not stored, but the "can scope" test below still runs for them.
    if (info->inventory_count < CHARACTER_INVENTORY_MAX) info->inventory[info->inventory_count++] = entry;
    if (character_services_get().inventory_item_can_scope(row)) info->flags |= CHARACTER_CAN_SCOPE;
  }
}

// The items of a prop, or the sub-items of an item (`list` names the container's child).
bool read_prop_items(character_prop_item** out, int32_t* out_count, const xml_node* parent, const char* child,
                     bool with_sub_items, const char* character, mempool_base* pool) {
  *out = nullptr;
  *out_count = 0;
  // Counting first allows a single array from the pool. The same count bounds the loop below.
  const int count = xml_count_children(parent, child);
  if (count == 0) return true;
  void* memory = pool->allocate(sizeof(character_prop_item) * count, 4);
  if (!memory) {
    msg_set("The character \"%s\": no room for %d prop items in \"%s\"", character, count, pool->name());
    return false;
  }
  character_prop_item* items = static_cast<character_prop_item*>(memory);
  int i = 0;
  bool failed = false;
  for (const xml_node* node = xml_find_child(parent, child); node && i < count;
       node = xml_find_next(parent, node, child)) {
    // Pool memory is raw, so placement new is what gives each item its defaults, such as
    // attachment_point -1 and an empty sub-item list.
    character_prop_item* item = new (&items[i++]) character_prop_item();
    // The file holds a percentage: 25 is stored as 0.25.
    item->chance = static_cast<float>(required_int(node, "Chance", 0)) / 100.0f;
    item->character_prop = optional_interned(node, "Character_Prop", character, &failed);
    item->item_prop = optional_interned(node, "Item_Prop", character, &failed);
    item->item = character_services_get().item_info_find(xtbl_get_required_text(node, "Name"));
    if (with_sub_items) {
      const xml_node* subs = xtbl_find(node, "Sub_Items");
      // The recursion ends after one level, because the inner call passes false for
      // `with_sub_items`.
      if (subs && !read_prop_items(&item->sub_items, &item->sub_item_count, subs, "Sub_Item", false, character, pool))
        return false;
    }
  }
  // A full string pool is noted in `failed` and acted on after the loop. `out` is written only
  // after this test, so a failed call hands back no list and a count of 0.
  if (failed) return false;
  *out = items;
  *out_count = i;
  return true;
}

bool read_props(character_info* info, const xml_node* record, mempool_base* pool) {
  info->prop_count = 0;
  info->props = nullptr;
  const xml_node* props = xtbl_find(record, "Props");
  if (!props) return true;
  const int count = xml_count_children(props, "Prop");
  if (count == 0) return true;
  void* memory = pool->allocate(sizeof(character_prop) * count, 4);
  if (!memory) {
    msg_set("The character \"%s\": no room for %d props in \"%s\"", info->name, count, pool->name());
    return false;
  }
  character_prop* list = static_cast<character_prop*>(memory);
  int i = 0;
  for (const xml_node* node = xml_find_child(props, "Prop"); node && i < count;
       node = xml_find_next(props, node, "Prop")) {
    character_prop* prop = new (&list[i++]) character_prop();
    const char* name = xtbl_get_required_text(node, "Prop_Name");
    // A missing name leaves the prop in the list with a null name; a name that cannot be interned
    // refuses the whole character.
    if (name && !(prop->name = intern(name, info->name))) return false;
    prop->chance = static_cast<float>(required_int(node, "Chance", 0)) / 100.0f;
    xtbl_get_required_text(node, "Type");  // missing: the prop trigger types; the type stays -1
    const xml_node* items = xtbl_get_required(node, "Items");
    if (items && !read_prop_items(&prop->items, &prop->item_count, items, "Item", true, info->name, pool)) return false;
  }
  // Set last, so a return from the middle of the loop leaves the record with no props rather than
  // a partly filled list.
  info->props = list;
  info->prop_count = i;
  return true;
}

void read_heads(character_info* info, const xml_node* record) {
  info->head_count = 0;
  const xml_node* heads = xtbl_find(record, "Heads");
  for (const xml_node* head = xml_find_child(heads, "Head"); head; head = xml_find_next(heads, head, "Head")) {
    // Tested before head_info_parse, so a head past the limit is not parsed at all.
    // `heads_skipped` counts these, not the heads that fail to parse.
    if (info->head_count == CHARACTER_HEADS_MAX) {
      // The record holds four heads: the rest are left out, and said so.
      debug_printf("The character \"%s\" has more than %d heads: \"Head\" (line %d) is skipped\n", info->name,
                   CHARACTER_HEADS_MAX, head->line);
      ++tables().heads_skipped;
      continue;
    }
    // A head that fails to parse costs the character that head only; the entry itself is still
    // accepted.
    if (head_info* parsed = head_info_parse(head, info->name)) {
      info->heads[info->head_count++] = parsed;
    } else {
      debug_printf("The character \"%s\": \"Head\" (line %d) is skipped: %s\n", info->name, head->line,
                   thread_scratch_text());
    }
  }
}

// The tested hit points and knock-down hits: the table's own, or in a match the "Engineer" class's.
void tested_values(int32_t stored_hit_points, int32_t stored_knock_down, int32_t* hit_points, int32_t* knock_down) {
  *hit_points = stored_hit_points;
  *knock_down = stored_knock_down;
  // Outside a match, or when the service has no values for the class, the stored values set above
  // are the ones tested.
  if (!multi_match_active()) return;
  int32_t class_hit_points = 0, class_knock_down = 0;
  if (multiplayer_services_get().multi_class_values("Engineer", &class_hit_points, &class_knock_down)) {
    *hit_points = class_hit_points;
    *knock_down = class_knock_down;
  }
}

// Parses one "Character" into `info` (a copy the caller commits only on success).
bool parse_entry(character_info* info, const xml_node* record, const char* name, bool existing, mempool_base* pool) {
  info->flags = info->flags2 = info->flags3 = 0;
  info->bones[CHARACTER_BONE_HEAD] = info->bones[CHARACTER_BONE_CAMERA] = -1;
  // Interned first, because the later steps need it: read_flags compares it, messages quote it,
  // and it names the container when no shared one is given.
  if (!(info->name = intern(name, name))) return false;
  // character_info_index hashes with the same seed of 0; the two must agree or the record cannot
  // be found by name.
  info->name_checksum = name_crc(info->name, 0);
  info->spawn_resource_index = -1;
  // An update cannot change these fields: model, origin district, height, variation, animation set
  // and rig stay those of the first entry of that name.
  if (!existing) {
    const char* model = xtbl_get_required_filename(record, "Model");
    // A missing model and "walker" both end as an empty string, so `model` is not null in an
    // accepted record.
    if (!(info->model = intern(model && strcasecmp(model, "walker") != 0 ? model : "", name))) return false;
    info->origin_district = origin_district_register(xtbl_get_text(record, "origin_district"));
    info->height = required_float(record, "Height", 0.0f);
    info->variation = required_float(record, "Variation", 0.0f);
    char anim_set[CF_NAME_SIZE] = {};
    if (const char* text = xtbl_get_required_text(record, "Anim_Set")) {
      if (strlen(text) >= sizeof anim_set) {
        msg_set("The character \"%s\": the \"Anim_Set\" text is longer than %zu characters", name, sizeof anim_set - 1);
        return false;
      }
      str_ncopy(anim_set, text, sizeof anim_set);
      // The file may name the animation set with its extension; the cut comes before interning and
      // hashing, so the checksum is that of the bare name.
      has_suffix_cut(anim_set, ".xtbl");
    }
    if (!(info->anim_set = intern(anim_set, name))) return false;
    info->anim_set_checksum = name_crc(info->anim_set, 0);
    const char* rig = xtbl_get_required_filename(record, "Rig");
    if (!(info->rig = intern(rig ? rig : "", name))) return false;
  }
  read_bones(info);
  info->team = team_from_name(xtbl_get_required_text(record, "Team"));
  // Hit points and knock-down hits decide whether the entry is kept at all.
  if (!xtbl_find(record, "max_hit_points")) {
    msg_set("The character \"%s\" has no \"max_hit_points\"", name);
    return false;
  }
  if (!xtbl_find(record, "knock_down_hits")) {
    msg_set("The character \"%s\" has no \"knock_down_hits\"", name);
    return false;
  }
  info->max_hit_points = required_int(record, "max_hit_points", 0);
  info->knock_down_hits = required_int(record, "knock_down_hits", 0);
  int32_t tested_hit_points = 0, tested_knock_down = 0;
  tested_values(info->max_hit_points, info->knock_down_hits, &tested_hit_points, &tested_knock_down);
  // Outside a match, an entry with 0 hit points gets 300 and one with -2 knock-down hits gets 0.
  // Zero knock-down hits is a valid value and stays.
  if (tested_hit_points < 1) info->max_hit_points = DEFAULT_HIT_POINTS;
  if (tested_knock_down < 0) info->knock_down_hits = 0;
  info->max_speed = required_float(record, "max_speed", 0.0f);
  float aim = static_cast<float>(required_int(record, "AimErrorPct", 0)) / 100.0f;
  // The percentage becomes a factor held between 0.5 and 1.5: 30 gives 0.5, 120 gives 1.2 and 200
  // gives 1.5.
  info->aim_error_scale = aim <= 0.5f ? 0.5f : aim >= 1.5f ? 1.5f : aim;
  info->hurt_threshold = DEFAULT_HURT_THRESHOLD;
  int32_t hurt = 0;
  // Held to 1 to 100 before the cast, since a larger number such as 70000 does not fit in 16 bits.
  // 250 becomes 100.
  if (xtbl_try_read_int(&hurt, record, "Hurt_Threshold"))
    info->hurt_threshold = static_cast<int16_t>(hurt < 1 ? 1 : hurt > 100 ? 100 : hurt);
  read_heads(info, record);
  // A set that is not found leaves the pointer alone, so an update keeps the earlier set and a new
  // record has none.
  if (const footstep_set* set = footstep_set_find(xtbl_get_text(record, "FootstepsControl"))) info->footsteps = set;
  if (!read_personas(info, record, pool)) return false;
  read_flags(info, record);
  // Must follow read_flags in spirit as well as order only for reading; what matters is that the
  // flag bytes were cleared at the top, since this too adds a bit.
  if (const char* sex = xtbl_get_required_text(record, "Sex"); sex && strcasecmp(sex, "Female") == 0)
    info->flags |= CHARACTER_FEMALE;
  read_cash(info, record);
  const char* effect = xtbl_get_text(record, "Light_Effect");
  info->light_effect = effect ? character_services_get().effect_find_index(effect) : -1;
  info->light_tags[0] = info->light_tags[1] = nullptr;
  const xml_node* tags = xtbl_find(record, "Light_Tag_Names");
  int tag_count = 0;
  for (const xml_node* tag = xml_find_child(tags, "Light_Tag_Name"); tag && tag_count < 2;
       tag = xml_find_next(tags, tag, "Light_Tag_Name")) {
    // An empty tag uses no slot, so the two slots take the first two tags that have text.
    if (!tag->text || !tag->text[0]) continue;
    if (!(info->light_tags[tag_count++] = intern(tag->text, name))) return false;
  }
  read_inventory(info, record);
  const char* equip = xtbl_get_text(record, "Equip_Item_Name");
  info->equip_item = equip ? inventory_item_info_from_name(equip) : nullptr;
  const char* last_equip = xtbl_get_text(record, "Last_Equip_Item_Name");
  info->last_equip_item = last_equip ? inventory_item_info_from_name(last_equip) : nullptr;
  if (!read_props(info, record, pool)) return false;
  // The container of its meshes (the shared one when named), which every head of the entry takes.
  const char* shared = xtbl_get_text(record, "shared_container");
  info->container = stream2_container_find(shared && shared[0] ? shared : info->name);
  // Has to come after read_heads, which fills the list walked here.
  for (int i = 0; i < info->head_count; ++i) info->heads[i]->container = info->container;
  // The type's record in the spawn type set, shared by every type of the same container.
  info->spawn_resource_index = info->container ? character_services_get().spawn_type_register(info->container) : -1;
  return true;
}

// Why the first entry of the last read was refused, for the table check.
char g_first_refusal[THREAD_MESSAGE_SIZE];

// Reads the table into a private memory pool of 1 MiB and throws the result away. It works on the
// one shared table, so whatever was loaded before is gone afterwards.
bool character_table_check(const xml_node* parsed, const char* label) {
  static uint8_t buffer[1 << 20];
  mempool pool(buffer, sizeof buffer, "character check", 8);
  // Clearing detaches the string pool, so the read below takes its strings from the local pool and
  // not from memory of an earlier load.
  character_tables_clear();
  int refused = 0;
  bool ok = character_table_read(parsed, label, &pool, true, &refused);
  // A read succeeds even when it refuses entries; the check is stricter and fails on the first
  // refusal.
  if (ok && refused > 0) {
    msg_set("The character table \"%s\": %d entries refused; the first: %s", label, refused, g_first_refusal);
    ok = false;
  }
  // The records now point into the static buffer, which the next check uses again, so they must
  // not outlive this call.
  character_tables_clear();
  return ok;
}

}  // namespace

bool character_table_read(const xml_node* parsed, const char* label, mempool_base* pool, bool base_load, int* refused) {
  if (refused) *refused = 0;
  character_tables& t = tables();
  if (base_load) {
    // The string memory is taken once and reused by later base loads until character_tables_clear
    // detaches it.
    if (!t.strings_attached) {
      void* memory = pool->allocate(CHARACTER_STRING_POOL_SIZE, 4);
      if (!memory) {
        msg_set("No room for the %zu bytes of \"Human info strings\" in \"%s\"", CHARACTER_STRING_POOL_SIZE,
                pool->name());
        return false;
      }
      t.strings.attach(memory, CHARACTER_STRING_POOL_SIZE, "Human info strings");
      t.strings_attached = true;
    }
    t.strings.reset();
    t.district_count = 0;
    heads_reset();
    // Registered straight after the count is set to 0, so "Common" has index 0.
    origin_district_register("Common");
  }
  if (!t.strings_attached) {
    msg_set("The character table \"%s\" comes before the base table", label);
    return false;
  }
  // Set before the loop because character_info_index answers -1 while it is false; a name repeated
  // within this file would then be added twice instead of updating its first record.
  t.loaded = true;
  // A number that does not parse keeps its default and is noted with its field; the table
  // check refuses the table for it.
  table_problems numbers{"character table", label};
  for (const xml_node* record = xml_find_child(parsed, "Character"); record;
       record = xml_find_next(parsed, record, "Character")) {
    const char* name = xtbl_get_required_text(record, "Name");
    if (!name || !name[0]) continue;
    const int index = character_info_index(name);
    // Only new names are turned away when all 165 records are used; updates still go through. Such
    // an entry is not counted in `refused`.
    if (index < 0 && t.count == CHARACTER_INFO_MAX) continue;  // the table is full
    // An update starts from the stored record, so fields that the new entry leaves out can keep
    // their values.
    character_info scratch = index >= 0 ? t.records[index] : character_info{};
    if (!parse_entry(&scratch, record, name, index >= 0, pool)) {
      // A refused entry leaves the table as it was (a new one takes no record).
      debug_printf("%s (line %d): %s\n", label, record->line, thread_scratch_text());
      // The post-increment compares the old count with 0, so only the first reason is copied;
      // later ones are counted.
      if (refused && (*refused)++ == 0) snprintf(g_first_refusal, sizeof g_first_refusal, "%s", thread_scratch_text());
      continue;
    }
    // A new record raises `count` only here, after a successful parse, so refused entries leave no
    // gaps.
    t.records[index >= 0 ? index : t.count++] = scratch;
  }
  return true;
}

bool character_tables_load(int package, mempool_base* pool) {
  if (!pool) pool = static_memory_pool();
  if (!pool) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  char file[CF_NAME_SIZE];
  if (package < 0) {
    str_ncopy(file, CHARACTER_TABLE_FILE, sizeof file);
  } else if (!xtbl_dlc_file_name(file, sizeof file, package, CHARACTER_TABLE_FILE)) {
    return false;
  }
  // The footstep table comes with the base load; without it no step plays an effect.
  if (package < 0 && !footsteps_load(pool)) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  // Also has to precede the table: parse_entry looks up the container of each character by name.
  if (!character_containers_build(package, pool)) return false;
  // A package may come without a character table, but a missing base file goes on to xtbl_open and
  // fails there.
  if (package >= 0 && !cf_file_exists(file)) return true;
  xml_node* parsed = xtbl_open(file);
  if (!parsed) return false;
  const bool ok = character_table_read(parsed, file, pool, package < 0);
  xtbl_close(parsed);
  return ok;
}

// The records are reset in place in a static array, so a pointer still held by a caller stays
// valid but reads default values, with null names.
void character_tables_clear() {
  character_tables& t = tables();
  for (character_info& record : t.records) record = character_info{};
  t.count = 0;
  t.loaded = false;
  t.strings.reset();
  t.strings_attached = false;  // the next base load takes its string pool from its memory pool again
  t.district_count = 0;
  heads_reset();
  t.heads_skipped = 0;
}

int character_heads_skipped() { return tables().heads_skipped; }

int character_info_count() { return tables().count; }

const character_info* character_info_at(int index) { return character_info_edit(index); }

// Any index out of range gives null, including the -1 of a failed look-up, which lets
// character_info_find chain the two calls without a test.
character_info* character_info_edit(int index) {
  return index >= 0 && index < tables().count ? &tables().records[index] : nullptr;
}

int character_info_index(const char* name) {
  const character_tables& t = tables();
  if (!name || !t.loaded) return -1;
  const uint32_t checksum = name_crc(name, 0);
  // The checksum rules out most records cheaply; the text comparison then settles two names that
  // share a checksum.
  for (int i = 0; i < t.count; ++i)
    if (t.records[i].name_checksum == checksum && strcasecmp(t.records[i].name, name) == 0) return i;
  return -1;
}

const character_info* character_info_find(const char* name) { return character_info_at(character_info_index(name)); }

// With no name to compare, the record with the lowest index wins if two checksums are equal.
const character_info* character_info_find_by_crc(uint32_t checksum) {
  const character_tables& t = tables();
  for (int i = 0; i < t.count; ++i)
    if (t.records[i].name_checksum == checksum) return &t.records[i];
  return nullptr;
}

int origin_district_find(const char* name) {
  const character_tables& t = tables();
  if (!name) return -1;
  for (int i = 0; i < t.district_count; ++i)
    if (strcasecmp(t.districts[i], name) == 0) return i;
  return -1;
}

// Returns the existing index for a known name, in any case. No name, "Special", a full list and a
// full string pool all give -1, and parse_entry accepts the character with that value.
int origin_district_register(const char* name) {
  if (!name || strcasecmp(name, "Special") == 0) return -1;
  const int found = origin_district_find(name);
  if (found >= 0) return found;
  character_tables& t = tables();
  if (t.district_count == ORIGIN_DISTRICTS_MAX) return -1;
  const char* kept = t.strings.intern(name);
  if (!kept) return -1;
  t.districts[t.district_count] = kept;
  return t.district_count++;
}

int origin_district_count() { return tables().district_count; }

const char* origin_district_name(int index) {
  return index >= 0 && index < tables().district_count ? tables().districts[index] : nullptr;
}

// Draws personas at random without repeating one until a draw is accepted. If none is, it takes
// any persona of the list, so a list with entries always yields a pick. Either way the persona is
// requested before it is returned.
voice_persona* persona_list_pick(voice_persona* const* list, int count) {
  if (!list || count <= 0) return nullptr;
  voice_persona* candidates[CHARACTER_PERSONAS_MAX];
  int n = count < CHARACTER_PERSONAS_MAX ? count : CHARACTER_PERSONAS_MAX;
  memcpy(candidates, list, sizeof(voice_persona*) * n);
  const int all = n;
  while (n > 0) {
    const int pick = n == 1 ? 0 : random_int_range(0, n - 1);
    voice_persona* persona = candidates[pick];
    // The last candidate fills the hole: drawing index 1 of four moves candidate 3 there and
    // leaves three to draw from.
    candidates[pick] = candidates[--n];
    // With 15 personas loaded, the last test accepts any draw; with 16, a draw must be ready or
    // carry the flag.
    if (audio_services_get().voice_persona_data_ready(persona) ||
        (audio_services_get().voice_persona_flags(persona) & PERSONA_ALWAYS_ACCEPTED) ||
        audio_services_get().voice_persona_loaded_count() < PERSONAS_RESIDENT_LIMIT) {
      audio_services_get().voice_persona_request(persona);
      return persona;
    }
  }
  // Drawn from `list`, since `candidates` has been used up by now; `all` keeps the count from
  // before the draws.
  voice_persona* persona = list[all == 1 ? 0 : random_int_range(0, all - 1)];
  audio_services_get().voice_persona_request(persona);
  return persona;
}

voice_persona* character_pick_persona(const character_info* info, bool need_80, bool need_100, bool need_200,
                                      bool need_400) {
  if (!info || info->persona_count <= 0) return nullptr;
  voice_persona* list[CHARACTER_PERSONAS_MAX];
  int n = info->persona_count < CHARACTER_PERSONAS_MAX ? info->persona_count : CHARACTER_PERSONAS_MAX;
  memcpy(list, info->personas, sizeof(voice_persona*) * n);
  const bool needs[4] = {need_80, need_100, need_200, need_400};
  const uint32_t bits[4] = {0x80, 0x100, 0x200, 0x400};
  for (int b = 0; b < 4; ++b) {
    if (!needs[b]) continue;
    for (int i = 0; i < n;) {
      // `i` stays put after a removal, because the persona moved into its place has not been
      // tested for this bit yet.
      if (audio_services_get().voice_persona_flags(list[i]) & bits[b])
        ++i;
      else
        list[i] = list[--n];
    }
  }
  // The filters add up: with 0x80 and 0x200 needed, flags 0x280 pass and 0x80 alone does not. When
  // nobody passes, the unfiltered list is used, so a need is a preference and not a guarantee.
  if (n == 0) return persona_list_pick(info->personas, info->persona_count);
  return persona_list_pick(list, n);
}

bool character_table_check_register() { return table_check_register(CHARACTER_TABLE_FILE, character_table_check); }
