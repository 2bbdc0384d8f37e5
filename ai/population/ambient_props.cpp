/*
 * Loads the kinds of ambient prop from an XML table into fixed pools, puts their items into human
 * hands and plays effects in time with the carrier's animations. A human's record keeps only the
 * kind's index in table order; the item itself is found among the human's child objects, so either
 * can exist without the other. The per-frame update first stops finished effects, then closes the
 * gaps, then starts new ones. Running effects point into the loaded records, so they must be
 * stopped before the records are freed.
 */
#include "ai/population/ambient_props.h"

#include <strings.h>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/timestamp.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/npc.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "weapons/item.h"
#include "weapons/item_body.h"
#include "weapons/item_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// The accepted attach points. Records keep pointers to these strings rather than to the XML text,
// so they stay valid after the table is closed.
constexpr const char* ATTACH_NAMES[] = {"weapon_handle", "r-hand", "l-hand", "destruction"};

// Both pools have a fixed size. A kind owns the effect entries it lists, and release_kind gives
// them back together with it.
locked_pool_of<amb_prop_info, AMBIENT_PROP_KINDS_MAX> g_kinds{"ambient prop kinds"};
locked_pool_of<anim_effect_info, AMBIENT_PROP_EFFECTS_MAX> g_effects{"ambient prop effects"};
// The kinds in table order (the index a human and a behaviour entry keep).
amb_prop_info* g_order[AMBIENT_PROP_KINDS_MAX] = {};
// Only the first g_count entries of g_order are valid; clearing resets this count and leaves the
// old pointers behind it.
int g_count = 0;

// What the reader resolves names with; the table check accepts every name.
struct prop_sources {
  const item_info* (*item_find)(const char* name);
  int (*effect_find)(const char* name);
};
constexpr prop_sources GAME_SOURCES{item_info_find, effect_find_index};
// The table check swaps this for its own pair and must put the game's back, since every later load
// resolves names through it.
prop_sources g_sources = GAME_SOURCES;

// One running effect, at most one per human. Carrier, prop and effect are handles, so an object
// that has gone shows up as a failed lookup; info is a plain pointer into the effect pool and is
// valid only while the table stays loaded.
struct active_effect {
  object_handle carrier = OBJECT_HANDLE_NONE;
  object_handle prop = OBJECT_HANDLE_NONE;
  object_handle effect = OBJECT_HANDLE_NONE;
  const anim_effect_info* info = nullptr;
};
// Kept dense: outside the update's stopping pass the first g_active_count entries are in use and
// the rest are blank.
active_effect g_active[AMBIENT_PROP_ACTIVE_MAX];
int g_active_count = 0;

// The game's own load passes no problem list; only the table check collects the failing nodes.
void note(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
}

// The result tells whether the element exists, not its value. Text other than yes, true or 1
// counts as present and false, so "no" succeeds with *out false while a missing element fails.
bool read_bool(const xml_node* e, const char* name, bool* out) {
  const char* text = xtbl_get_text(e, name);
  if (!text) return false;
  *out = strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0 || strcmp(text, "1") == 0;
  return true;
}

// A failing entry goes back to its pool with the reason in the message buffer.
anim_effect_info* read_effect(const xml_node* e) {
  anim_effect_info* fx = g_effects.take();
  if (!fx) {
    msg_set("The ambient prop effect pool of %d is full", AMBIENT_PROP_EFFECTS_MAX);
    return nullptr;
  }
  *fx = anim_effect_info{};
  const char* reason = nullptr;
  const char* state = xtbl_get_text(e, "anim_state_name");
  const char* action = xtbl_get_text(e, "anim_action_name");
  bool looping = false, attached = false;
  // The state name wins: when an entry has both, the action is never resolved. The action counts
  // only when no state is given.
  if (state) {
    fx->anim_state = anim_state_from_name(state);
    if (fx->anim_state < 0) reason = "names an unknown animation state";
  } else if (!action) {
    reason = "names neither an animation state nor an action";
  } else if ((fx->anim_action = anim_action_from_name(action)) < 0) {
    reason = "names an unknown animation action";
  }
  const char* effect = xtbl_get_text(e, "anim_effect_type");
  // Each further test runs only while no reason is set, so the message names the first failure.
  if (!reason && (!effect || (fx->effect = g_sources.effect_find(effect)) < 0)) reason = "names no known effect";
  if (!reason && !(fx->attach_name = ambient_prop_attach_name(xtbl_get_text(e, "anim_effect_attach_name"))))
    reason = "has no valid attach name";
  if (!reason && (!read_bool(e, "looping_effect", &looping) || !read_bool(e, "attach_effect", &attached)))
    reason = "lacks looping_effect or attach_effect";
  if (reason) {
    msg_set("An ambient prop effect %s (state \"%s\", action \"%s\")", reason, state ? state : "",
            action ? action : "");
    *fx = anim_effect_info{};
    g_effects.free(fx);
    return nullptr;
  }
  // Both tags are optional. A negative start tag lets the effect start whenever its animation
  // plays, and a negative end tag means no marker stops it.
  if (const char* tag = xtbl_get_text(e, "anim_start_tag")) fx->start_tag = anim_tag_from_name(tag);
  if (const char* tag = xtbl_get_text(e, "anim_end_tag")) fx->end_tag = anim_tag_from_name(tag);
  fx->flags = static_cast<uint8_t>((looping ? AMBIENT_EFFECT_LOOPING : 0) | (attached ? AMBIENT_EFFECT_ATTACHED : 0));
  return fx;
}

// The record's fields in the table's order; the reason when one fails.
const char* read_fields(const xml_node* e, amb_prop_info* p) {
  // The table's Name is the name of an item, which is why a kind is later looked up by its item's
  // name. The returned reasons are sentence endings that read_kind places after "it".
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !(p->item = g_sources.item_find(name))) return "names no known item";
  if (!(p->human_attach_point = ambient_prop_attach_name(xtbl_get_text(e, "human_attach_point"))))
    return "has no valid human_attach_point";
  if (!(p->obj_attach_point = ambient_prop_attach_name(xtbl_get_text(e, "obj_attach_point"))))
    return "has no valid obj_attach_point";
  // The animation names are optional, but one that is given and unknown rejects the whole record.
  if (const char* walk = xtbl_get_text(e, "walk_anim_name"); walk && (p->walk_anim = anim_state_from_name(walk)) < 0)
    return "names an unknown walk animation";
  if (const char* stand = xtbl_get_text(e, "stand_anim_name");
      stand && (p->stand_anim = anim_state_from_name(stand)) < 0)
    return "names an unknown stand animation";
  // The trigger is read only together with an exit animation; on its own it is ignored.
  if (const char* exit = xtbl_get_text(e, "exit_animation")) {
    if ((p->exit_action = anim_action_from_name(exit)) < 0) return "names an unknown exit animation";
    if (const char* trigger = xtbl_get_text(e, "exit_anim_trigger")) p->exit_trigger = anim_tag_from_name(trigger);
  }
  bool delete_on_exit = false;
  if (!read_bool(e, "delete_on_exit", &delete_on_exit)) return "lacks delete_on_exit";
  if (delete_on_exit) p->flags |= AMBIENT_PROP_DELETE_ON_EXIT;
  if (const xml_node* always = xtbl_find(e, "always_on_effect")) {
    const char* type = xtbl_get_text(always, "perm_effect_type");
    if (!type || (p->perm_effect = g_sources.effect_find(type)) < 0) return "names no known permanent effect";
    if (!(p->perm_effect_attach = ambient_prop_attach_name(xtbl_get_text(always, "perm_effect_attach_name"))))
      return "has no valid permanent effect attach name";
  }
  return nullptr;
}

// A blank record whose effect list points into its own storage (a copied blank would point into
// the temporary's).
void kind_reset(amb_prop_info* p) {
  *p = amb_prop_info{};
  p->anim_effects = {p->effect_storage, AMBIENT_PROP_KIND_EFFECTS, 0};
}

void release_kind(amb_prop_info* p) {
  // The effects go back first, because kind_reset empties the list that names them.
  for (int i = 0; i < p->anim_effects.count; ++i)
    g_effects.free(const_cast<anim_effect_info*>(p->anim_effects.items[i]));
  kind_reset(p);
  g_kinds.free(p);
}

// One record; false (its entries and itself given back) when it fails.
bool read_kind(const xml_node* e, table_problems* problems) {
  amb_prop_info* p = g_kinds.take();
  if (!p) return false;
  kind_reset(p);
  const char* name = xtbl_get_text(e, "Name");
  if (const char* reason = read_fields(e, p)) {
    msg_set("The ambient prop \"%s\" is not loaded: it %s", name ? name : "", reason);
    note(problems, e);
    release_kind(p);
    return false;
  }
  if (const xml_node* list = xtbl_find(e, "anim_effect_list")) {
    for (const xml_node* fx = xml_find_child(list, "anim_effect_info"); fx;
         fx = xml_find_next(list, fx, "anim_effect_info")) {
      // A bad effect entry costs only itself: with three entries of which two fail, the kind is
      // still loaded with one effect.
      anim_effect_info* entry = read_effect(fx);
      if (!entry) {
        note(problems, fx);
        if (g_effects.free_count() == 0) break;  // a full pool ends the list
        continue;
      }
      // The push fails once the kind's own storage is full. No list owns the entry then, so it
      // must go back to the pool here.
      if (bounded_array_push(&p->anim_effects, static_cast<const anim_effect_info*>(entry)) < 0) {
        msg_set("The ambient prop \"%s\" keeps its first %d effects", name, AMBIENT_PROP_KIND_EFFECTS);
        note(problems, fx);
        g_effects.free(entry);
      }
    }
    // A record without an effect list is accepted, but one whose list is empty or yields nothing
    // usable is dropped.
    if (p->anim_effects.count == 0) {
      msg_set("The ambient prop \"%s\" is not loaded: none of its animation effects could be used", name);
      note(problems, e);
      release_kind(p);
      return false;
    }
  }
  // The index is given only to a complete record, so indexes have no gaps. g_order is as long as
  // the kind pool and so cannot overflow.
  g_order[g_count++] = p;
  return true;
}

human_instance* carrier_record(const human* h) { return h ? human_instance_of(h) : nullptr; }

// Finds the prop by its item type among the human's direct children. Null means that the kind is
// unknown or that its object is gone.
item* held_item(const human* h, const amb_prop_info* kind) {
  if (!h || !kind) return nullptr;
  for (object* c = h->first_child; c; c = c->next_sibling) {
    if (c->type != OBJECT_TYPE_ITEM) continue;
    item* it = item_from_object(c);
    if (it && it->info == kind->item) return it;
  }
  return nullptr;
}

// Expects a human with an instance record, which both callers check first. The kind's index is
// written last, so the human counts as a carrier only once the item really hangs on it.
bool hang_in_hand(human* h, item* it, const amb_prop_info* prop) {
  const int hand = h->find_tag(prop->human_attach_point);
  if (hand < 0) {
    msg_set("The human has no attach point \"%s\"", prop->human_attach_point);
    return false;
  }
  item_set_owner(it, h->handle, true);
  if (!object_attach_to_tag(h, it, hand, it->find_tag(prop->obj_attach_point), false, false)) return false;
  carrier_record(h)->ambient_prop = ambient_prop_index(prop);
  return true;
}

object* create_item(const amb_prop_info* prop, const vector3& position, const matrix33& orientation) {
  prop_block block;
  if (!prop || !prop->item || !item_create_props_init(&block, position, orientation, prop->item, 0, 0, -1.0f))
    return nullptr;
  return object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE);
}

anim_controller* controller_of(const human* h) { return h ? h->human_actor::anim.controller : nullptr; }

bool playing(const anim_controller* c, int id) { return c && id >= 0 && anim_controller_find_slot(id, c) >= 0; }

// A negative tag never counts as fired, so callers that treat "no tag" as a match must test for
// that themselves.
bool fired(const anim_controller* c, int id, int tag) {
  return c && tag >= 0 && anim_controller_marker_triggered(id, c, tag);
}

// An action takes precedence over a state. An entry with a start tag matches only when that marker
// has triggered while the animation is playing.
bool matches(const anim_effect_info* fx, const anim_controller* c) {
  const int id = fx->anim_action >= 0 ? fx->anim_action : fx->anim_state;
  if (id < 0 || !playing(c, id)) return false;
  return fx->start_tag < 0 || fired(c, id, fx->start_tag);
}

// True when the entry must stop.
bool stop_test(const active_effect& a, const anim_controller* c) {
  if (!item_from_object(object_from_handle(a.prop)) || !object_effect_from_handle(a.effect)) return true;
  const anim_effect_info* fx = a.info;
  if (fx->anim_action >= 0) {
    if (!playing(c, fx->anim_action)) return true;
    return fx->end_tag >= 0 && fired(c, fx->anim_action, fx->end_tag);
  }
  if (fx->anim_state >= 0)
    return playing(c, fx->anim_state) && fx->end_tag >= 0 && fired(c, fx->anim_state, fx->end_tag);
  return true;
}

void stop_entry(active_effect* a) {
  // The effect may have ended by itself, so it is looked up by handle before being stopped. The
  // entry is blanked either way, and its empty carrier marks it for removal.
  if (object_effect* fx = object_effect_from_handle(a->effect)) object_effect_stop(fx, 1);
  *a = active_effect{};
}

bool has_entry(object_handle carrier) {
  for (int i = 0; i < g_active_count; ++i)
    if (g_active[i].carrier == carrier) return true;
  return false;
}

void start_effect(human* h, const anim_effect_info* fx) {
  // With the table full the effect is skipped without a message. The second test keeps the rule of
  // one running effect per human.
  if (g_active_count >= AMBIENT_PROP_ACTIVE_MAX || has_entry(h->handle)) return;
  item* it = held_item(h, human_ambient_prop(h));
  if (!it) return;
  const int tag = it->find_tag(fx->attach_name);
  if (tag < 0) return;
  const bool looping = (fx->flags & AMBIENT_EFFECT_LOOPING) != 0;
  object_handle made = OBJECT_HANDLE_NONE;
  // An attached effect is created on the item at the tag. Otherwise the tag's position and
  // orientation are read once, at the start, and the effect is created there in the world.
  if (fx->flags & AMBIENT_EFFECT_ATTACHED) {
    made = effect_create_on_object_by_index(it->handle, fx->effect, tag, looping, it->handle, 1.0f);
  } else {
    vector3 at;
    matrix33 m;
    it->get_tag_transform(tag, &at, &m, nullptr, nullptr);
    made = effect_create_by_index(fx->effect, at, m, looping, OBJECT_HANDLE_NONE, -1, it->handle, 1.0f, false, 0);
  }
  // Only an effect that was really created takes a slot, so a failed creation can be tried again
  // at the next match.
  if (made != OBJECT_HANDLE_NONE) g_active[g_active_count++] = {h->handle, it->handle, made, fx};
}

// A matched entry replaces the human's running one. An entry without a start tag matches on every
// frame its animation plays: while it already runs it is left running, not made again each frame.
void restart_for(human* h, const anim_effect_info* fx) {
  for (int e = 0; e < g_active_count; ++e) {
    if (g_active[e].carrier != h->handle) continue;
    if (g_active[e].info == fx && fx->start_tag < 0) return;
    stop_entry(&g_active[e]);
    // The last entry fills the gap: with three entries and e at 0, entry 2 moves to 0 and the
    // count becomes 2. If e is the last one it is copied onto itself and then blanked. Leaving the
    // loop is right because a human has only one entry.
    g_active[e] = g_active[--g_active_count];
    g_active[g_active_count] = active_effect{};
    break;
  }
  start_effect(h, fx);
}

// Stands in for the item table during a check: any non-empty name gets the same blank row. The row
// is static because the record keeps the pointer.
const item_info* check_item(const char* name) {
  static item_info row;
  return name && name[0] ? &row : nullptr;
}
int check_effect(const char* name) { return name && name[0] ? 0 : -1; }

}  // namespace

const char* ambient_prop_attach_name(const char* text) {
  for (const char* name : ATTACH_NAMES)
    if (text && strcasecmp(text, name) == 0) return name;
  return nullptr;
}

int ambient_prop_read(const xml_node* table, table_problems* problems) {
  // The old table goes first, so a null table leaves the game with no kinds at all.
  ambient_prop_clear();
  int kept = 0;
  for (const xml_node* e = table ? xml_find_child(table, "amb_prop_info") : nullptr; e;
       e = xml_find_next(table, e, "amb_prop_info")) {
    // Tested before read_kind takes a record, so running out of kinds is reported once and ends
    // the load, with the kinds read so far kept.
    if (g_kinds.free_count() == 0) {
      msg_set("More than %d ambient props: the rest are not loaded", AMBIENT_PROP_KINDS_MAX);
      note(problems, e);
      break;
    }
    kept += read_kind(e, problems);
  }
  return kept;
}

bool ambient_prop_table_load() {
  const profile_zone zone("ambient_prop_table_load");
  bool failed = false;
  xml_node* table = gameplay_table_open(AMBIENT_PROP_FILE, -1, false, &failed);
  ambient_prop_read(table, nullptr);
  if (table) xtbl_close(table);
  // Only a failure flagged while opening the file makes this false. Rejected records leave a
  // message but do not fail the load.
  return !failed;
}

void ambient_prop_clear() {
  // Must come first: running entries hold pointers to the effect records freed below.
  ambient_prop_effects_clear();
  while (amb_prop_info* p = g_kinds.first()) release_kind(p);
  while (anim_effect_info* fx = g_effects.first()) g_effects.free(fx);
  g_count = 0;
}

int ambient_prop_count() { return g_count; }
int ambient_prop_effects_used() { return g_effects.used_count(); }

// The range test also covers -1, the index of a human without a prop, so callers can pass a stored
// index unchecked.
const amb_prop_info* ambient_prop_at(int index) { return index >= 0 && index < g_count ? g_order[index] : nullptr; }

int ambient_prop_index(const amb_prop_info* prop) {
  for (int i = 0; prop && i < g_count; ++i)
    if (g_order[i] == prop) return i;
  return -1;
}

int ambient_prop_find_index(const char* name) {
  for (int i = 0; name && i < g_count; ++i)
    if (g_order[i]->item && g_order[i]->item->name && strcasecmp(g_order[i]->item->name, name) == 0) return i;
  return -1;
}

const amb_prop_info* ambient_prop_find(const char* name) { return ambient_prop_at(ambient_prop_find_index(name)); }

// Tells which kind the human's record names, not whether the object is still in the hand. Use
// held_item or human_get_ambient_prop_item for that.
const amb_prop_info* human_ambient_prop(const human* h) {
  const human_instance* r = carrier_record(h);
  return r ? ambient_prop_at(r->ambient_prop) : nullptr;
}

// Looks at the recorded kind only, so it stays true for an npc whose prop object has been lost.
bool ai_npc_holds_ambient_prop(const npc* n) { return n && human_ambient_prop(n) != nullptr; }

object* human_get_ambient_prop_item(const human* h) { return held_item(h, human_ambient_prop(h)); }

bool human_give_ambient_prop(const amb_prop_info* prop, human* h) {
  human_instance* r = carrier_record(h);
  if (!prop || !r || !h->is_streamed_in()) return false;
  if (const amb_prop_info* carried = human_ambient_prop(h)) {
    // A human whose recorded prop has lost its object may get the same kind again, but another
    // kind is refused until the record is cleared, for example by ambient_prop_drop.
    if (held_item(h, carried) || carried != prop) {
      msg_set("The human already carries an ambient prop");
      return false;
    }
    r->ambient_prop = -1;  // its object was lost: the kind is forgotten
  }
  // Checked before the item is made, so a human without the attach point costs no object creation.
  if (h->find_tag(prop->human_attach_point) < 0) {
    msg_set("The human has no attach point \"%s\"", prop->human_attach_point);
    return false;
  }
  object* made = create_item(prop, h->position, h->orientation);
  item* it = item_from_object(made);
  // The item must be streamed in at once; there is no waiting for it. One that is not ready is
  // destroyed again and the call fails.
  if (!it || !it->is_streamed_in()) {
    if (made) object_destroy(made, &world_main(), false);
    msg_set("The ambient prop's item could not be made");
    return false;
  }
  if (prop->perm_effect >= 0)
    effect_create_on_object_by_index(it->handle, prop->perm_effect, it->find_tag(prop->perm_effect_attach), true,
                                     it->handle, 1.0f);
  if (hang_in_hand(h, it, prop)) return true;
  // The new item belongs to nobody if it could not be hung in the hand, so it is destroyed here
  // instead of being left in the world.
  object_destroy(it, &world_main(), false);
  return false;
}

bool human_take_ambient_prop(object* prop_object, human* h, const amb_prop_info* prop) {
  item* it = item_from_object(prop_object);
  // Works on an object that already exists, such as one from ambient_prop_create. The attach point
  // is tested before the detach, so a human without it leaves the object where it was.
  if (!it || !prop || !carrier_record(h) || h->find_tag(prop->human_attach_point) < 0) return false;
  it->flags |= ITEM_NO_BODY | ITEM_HELD | 0x20u;
  object_detach_from_parent(it);
  return hang_in_hand(h, it, prop);
}

void ambient_prop_drop(human* h, bool destroy) {
  human_instance* r = carrier_record(h);
  if (!r) return;
  const amb_prop_info* kind = human_ambient_prop(h);
  // An item is found only for a known kind, so kind may be used without a null test inside this
  // block.
  if (item* it = held_item(h, kind)) {
    object_detach_child(it, h);
    it->flags &= ~ITEM_HELD;
    item_set_owner(it, OBJECT_HANDLE_NONE, false);
    item_restore_physics(it);
    // The dropped item gets a deletion timer, and is destroyed at once only when the caller or the
    // kind asks for it.
    timestamp_set(it->deletion_timer, AMBIENT_PROP_DROP_TIMER_MS);
    if (destroy || (kind->flags & AMBIENT_PROP_DELETE_ON_EXIT)) object_destroy(it, &world_main(), false);
  }
  // Cleared even when no item was found, which frees a human whose prop was lost to take any kind
  // again.
  r->ambient_prop = -1;
}

object* ambient_prop_create(const amb_prop_info* prop, const vector3& position, const matrix33& orientation) {
  object* made = create_item(prop, position, orientation);
  // A created object implies a valid prop, because create_item returns null without one.
  if (made && prop->perm_effect >= 0)
    effect_create_on_object_by_index(made->handle, prop->perm_effect, made->find_tag(prop->perm_effect_attach), true,
                                     made->handle, 1.0f);
  return made;
}

void ambient_prop_effects_update() {
  const profile_zone zone("ambient_prop_effects_update");
  for (int i = 0; i < g_active_count; ++i) {
    active_effect& a = g_active[i];
    human* h = human_from_handle(a.carrier);
    // The order matters: stop_test looks at the carrier's animations and is reached only for a
    // living human that still exists. Stopped entries stay in place as blanks, so this loop's
    // indexes do not shift.
    if (!h || h->is_being_destroyed() || h->is_dead() || stop_test(a, controller_of(h))) stop_entry(&a);
  }
  for (int i = 0; i < g_active_count;) {
    if (g_active[i].carrier != OBJECT_HANDLE_NONE) {
      ++i;
      continue;
    }
    // Index i does not advance here, because the entry moved in may be blank too. With A, blank,
    // blank the count goes from 3 to 2 to 1 while i stays at 1.
    g_active[i] = g_active[--g_active_count];
    g_active[g_active_count] = active_effect{};
  }
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < humans.count; ++i) {
    human* h = human_from_handle(w.objects[humans.items[i]]->handle);
    const amb_prop_info* kind = human_ambient_prop(h);
    // A lost object means no new effects, even though the kind is still recorded. A null human
    // also ends here, since human_ambient_prop returns null for it.
    if (!kind || !held_item(h, kind)) continue;
    const anim_controller* c = controller_of(h);
    for (int k = 0; k < kind->anim_effects.count; ++k) {
      const anim_effect_info* fx = kind->anim_effects.items[k];
      if (!matches(fx, c)) continue;
      restart_for(h, fx);
      // The first matching entry in table order wins. Without this break, two matching entries
      // would replace each other's effect within one frame.
      break;
    }
  }
}

int ambient_prop_effects_active() { return g_active_count; }

void ambient_prop_effects_clear() {
  for (int i = 0; i < g_active_count; ++i) stop_entry(&g_active[i]);
  g_active_count = 0;
}

bool ambient_prop_states(const human* h, int* stand, int* walk) {
  const amb_prop_info* kind = human_ambient_prop(h);
  // On false the outputs are left untouched, so the caller must keep its own defaults.
  if (!kind || !stand || !walk) return false;
  *stand = kind->stand_anim;
  *walk = kind->walk_anim;
  return true;
}

bool ambient_prop_attach(npc* n) {
  const amb_prop_info* kind = human_ambient_prop(n);
  // False both for an npc without a kind and for one that already has the object; true only when a
  // new object was hung in the hand.
  if (!kind || held_item(n, kind)) return false;
  human_instance_of(n)->ambient_prop = -1;  // the kind carried without its object: a new one is made
  return human_give_ambient_prop(kind, n);
}

// Runs the game's own reader with item and effect names accepted unseen, while animation names and
// attach points are still resolved for real. It uses the same pools as the game, so the kinds
// loaded before are gone afterwards and have to be loaded again.
bool ambient_prop_check(const xml_node* table, const char* label) {
  g_sources = {check_item, check_effect};
  bool ok = true;
  {
    table_problems problems{"ambient prop table", label};
    ambient_prop_read(table, &problems);
    ok = problems.report();
  }
  char reason[THREAD_MESSAGE_SIZE];
  // The report's text is copied out before the clean-up and set again after it, so a message
  // written in between cannot replace it.
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  ambient_prop_clear();
  g_sources = GAME_SOURCES;
  msg_set("%s", reason);
  return ok;
}

bool ambient_prop_check_register() { return table_check_register(AMBIENT_PROP_FILE, ambient_prop_check); }
