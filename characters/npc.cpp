/*
 * Keeps the fixed pool of npc records, the list of handles whose off-screen state is polled, and
 * the steps that take a character out of play. npc_class_install gives the world an allocator that
 * takes a record, registers it and binds it to its class; the record goes back through
 * npc_release. The AI record hangs on ai_info and is freed by detach_all or npc_release, whichever
 * comes first. npc_check_offscreen works through the handle list a few entries at a time from a
 * shared cursor.
 */
#include "characters/npc.h"

#include <strings.h>

#include <algorithm>
#include <typeinfo>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/world_state_services.h"
#include "services/interface_services.h"
#include "world/object_pool.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

constexpr int TEAM_LAST = 3;
constexpr int TEAM_CIVILIAN = 2;
// The position in this array is the number despawn_type_from_name returns, so reordering the names
// changes their meaning: "High" is 2, "Retreat" is 4.
constexpr const char* const DESPAWN_NAMES[] = {"Low", "Medium", "High", "Withdraw", "Retreat"};

// ---- the pool ----

object_class_pool<npc, NPC_POOL_SIZE> g_pool("object pool");
critical_section g_pool_lock;
// Called by npc_release with the pool lock held, before the record is taken apart, so its handle
// and ai_info can still be read.
void (*g_release_callback)(npc*) = nullptr;

// ---- the visibility list ----

object_handle g_visible[NPC_VISIBILITY_LIST_MAX];
int g_visible_count = 0;
int g_visible_cursor = 0;

// A full list drops the handle without telling the caller, and a handle already listed is not
// added twice.
void visibility_add(object_handle handle) {
  if (g_visible_count >= NPC_VISIBILITY_LIST_MAX) return;
  for (int i = 0; i < g_visible_count; ++i)
    if (g_visible[i] == handle) return;
  g_visible[g_visible_count++] = handle;
}

// Closes the gap so the order is kept; `at` must be a valid index. The cursor is not moved: after
// a removal at the cursor, the next entry already sits there.
void visibility_remove_at(int at) {
  for (int i = at + 1; i < g_visible_count; ++i) g_visible[i - 1] = g_visible[i];
  --g_visible_count;
}

void visibility_remove(object_handle handle) {
  for (int i = 0; i < g_visible_count; ++i) {
    if (g_visible[i] == handle) {
      visibility_remove_at(i);
      return;
    }
  }
}

// ---- the services' defaults ----

// Until the game installs the AI's own pool the records are plain tokens of a pool of one per
// character.
struct ai_token_pool {
  // One byte per token, 1 while handed out. The byte's address serves as the npc_ai_info pointer,
  // so it must never be read as a real AI record.
  uint8_t used[NPC_POOL_SIZE] = {};
};
ai_token_pool g_ai_tokens;

bool not_in_player_squad(const npc*) { return false; }
void no_stimuli() {}
npc_weapon_aim no_weapon(const npc*) { return {}; }

constexpr npc_services DEFAULTS{
    .npc_in_player_squad = not_in_player_squad, .stimulus_pass = no_stimuli, .weapon_aim = no_weapon};
npc_services g_services = DEFAULTS;

// ---- helpers ----

// The game's characters are npc records themselves: their exact type is one comparison, where the
// cast searches the class tree (the walk over every character asks it of each, several times a
// frame); anything else still goes through the cast.
npc* npc_of(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_HUMAN || obj->subtype != OBJECT_SUBTYPE_NPC) return nullptr;
  if (typeid(*obj) == typeid(npc)) return static_cast<npc*>(obj);
  return dynamic_cast<npc*>(obj);
}

}  // namespace

HOOK_TABLE_DEFINE(npc_services, g_services, DEFAULTS);
npc_ai_info* npc_ai_stand_in_alloc() {
  for (int i = 0; i < NPC_POOL_SIZE; ++i) {
    if (!g_ai_tokens.used[i]) {
      g_ai_tokens.used[i] = 1;
      return reinterpret_cast<npc_ai_info*>(&g_ai_tokens.used[i]);
    }
  }
  return nullptr;
}

void npc_ai_stand_in_free(npc_ai_info* info) {
  auto* byte = reinterpret_cast<uint8_t*>(info);
  if (byte >= g_ai_tokens.used && byte < g_ai_tokens.used + NPC_POOL_SIZE) *byte = 0;
}

void npc_aim_drift_reset(npc_aim_drift* drift) { *drift = npc_aim_drift{}; }

npc::npc() { npc_aim_drift_reset(&aim_drift); }

void npc::detach_all() {
  // The AI leaves its squad and is reset while its record still exists; only then is the record
  // freed. Clearing ai_info keeps a later npc_release from freeing it again.
  if (ai_info) {
    character_ai_services_get().ai_npc_leave_squad(ai_info);
    character_ai_services_get().ai_npc_reset(ai_info);
    character_ai_services_get().npc_ai_info_free(ai_info);
    ai_info = nullptr;
  }
  if (npc_flags[2] & NPC_F2_MAP_ICON) interface_services_get().map_icon_remove(handle);
  human::detach_all();
}

void npc::on_destroy() {
  human_on_destroy(this);
  if (!ai_info) return;
  // A dead character's AI is only reset, a living one's only leaves its squad. The record stays
  // attached here either way; detach_all or npc_release frees it.
  if (is_dead())
    character_ai_services_get().ai_npc_reset(ai_info);
  else
    character_ai_services_get().ai_npc_leave_squad(ai_info);
}

void npc::release() { npc_release(this); }

// The stamp is set only when none is valid, so it keeps the start of the current off-screen
// stretch; one on-screen look clears it.
bool npc::is_off_screen() {
  // The same bookkeeping as the round-robin check, so that the answer never lags the test.
  if (!human_is_off_screen(this))
    offscreen_since = timestamp{};
  else if (!timestamp_valid(offscreen_since))
    timestamp_set(offscreen_since, 0);
  return timestamp_valid(offscreen_since);
}

bool npc::set_team(int new_team) {
  // Accepts -1 to 3, so 4 or -2 is refused. Setting the current team again succeeds without
  // disturbing the AI; a real change makes it refresh its reaction to the player and reevaluate.
  if (new_team < -1 || new_team > TEAM_LAST) return false;
  if (new_team == team) return true;
  team = new_team;
  if (ai_info) {
    character_ai_services_get().ai_refresh_player_reaction(ai_info, this);
    character_ai_services_get().ai_mark_reevaluate(ai_info);
  }
  return true;
}

bool npc::is_alert() { return ai_info && character_ai_services_get().ai_combat_alert(ai_info) != 0; }

// ---- the pool ----

npc* npc_pool_alloc() {
  critical_section_guard hold(&g_pool_lock);
  npc* record = g_pool.take();
  if (!record) return nullptr;
  human_register(record);
  return record;
}

void npc_release(npc* record) {
  critical_section_guard hold(&g_pool_lock);
  // A record no longer in use is ignored, so a second release does nothing. Whatever needs the
  // record's fields, such as dropping its handle from the visibility list, has to come before
  // give_back.
  if (!record || !g_pool.pool().is_used(record)) return;
  if (g_release_callback) g_release_callback(record);
  // A record given back before its destruction still holds its AI record.
  if (record->ai_info) {
    character_ai_services_get().npc_ai_info_free(record->ai_info);
    record->ai_info = nullptr;
  }
  visibility_remove(record->handle);
  human_unregister(record);
  g_pool.give_back(record);
}

npc* npc_pool_next(npc* record) {
  critical_section_guard hold(&g_pool_lock);
  auto& pool = const_cast<locked_pool&>(g_pool.pool());
  return static_cast<npc*>(record ? pool.next(record) : pool.first());
}

int npc_pool_used() { return g_pool.pool().used_count(); }

void npc_pool_set_release_callback(void (*callback)(npc* record)) { g_release_callback = callback; }

bool npc_class_install() {
  world_class_pool pool;
  pool.alloc = [](const world_class_row* row) -> object* {
    npc* record = npc_pool_alloc();
    if (record) record->bind_class(row, [](object* o) { npc_release(static_cast<npc*>(o)); });
    return record;
  };
  pool.used = []() -> int { return npc_pool_used(); };
  pool.pool_bytes = object_class_pool<npc, NPC_POOL_SIZE>::BYTES;
  pool.capacity = NPC_POOL_SIZE;
  return world_class_pool_install("npc", pool);
}

npc* npc_from_handle(object_handle handle) { return npc_of(human_from_handle(handle)); }

// ---- the walk ----

void npcs_for_each(void (*visit)(npc* n, void* user), void* user) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_NPC];
  // Destruction inside the walk only marks the object; it leaves the list in the pending pass.
  for (int i = 0; i < list.count; ++i) {
    npc* n = npc_of(w.objects[list.items[i]]);
    if (n) visit(n, user);
  }
}

void npc_check_offscreen() {
  for (int looked = 0; looked < NPC_VISIBILITY_CHECKS_PER_FRAME && g_visible_count > 0; ++looked) {
    // Removals since the last look can leave the cursor past the end; it then starts over at the
    // front.
    if (g_visible_cursor < 0 || g_visible_cursor >= g_visible_count) g_visible_cursor = 0;
    npc* n = npc_from_handle(g_visible[g_visible_cursor]);
    if (!n) {
      // The handle no longer names an npc. The next entry slides into this place, so the cursor
      // stays, but the look still counts against the frame's limit.
      visibility_remove_at(g_visible_cursor);
      continue;
    }
    if (!human_is_off_screen(n))
      n->offscreen_since = timestamp{};
    else if (!timestamp_valid(n->offscreen_since))
      timestamp_set(n->offscreen_since, 0);
    ++g_visible_cursor;
  }
}

// ---- other operations ----

void npc_start_removal(npc* n, int fade_ms) {
  // A second call is ignored, so a running fade keeps its start and length.
  if (!n || (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED)) return;
  n->npc_flags[2] |= NPC_F2_REMOVAL_STARTED;
  n->human_flags[1] = (n->human_flags[1] | HUMAN_F1_FADING_OUT) & ~(HUMAN_F1_FADING_IN | HUMAN_F1_DESTROY_AFTER_FADE);
  timestamp_set(n->removal_fade, 0);
  n->removal_fade_ms = std::max(0, fade_ms);
}

void npc_mark_squad_released(npc* n, int kind, object_handle releasing) {
  if (!n || (n->npc_flags[1] & NPC_F1_NEVER_RELEASED)) return;
  n->npc_flags[2] |= NPC_F2_SQUAD_RELEASED;
  // Kind 1 sets only B; kinds 2 to 4 set A and B, yet only 2 and 4 touch the timer. Other kinds
  // just mark the release.
  if (kind == 1) n->npc_flags[2] |= NPC_F2_RELEASE_KIND_B;
  if (kind >= 2 && kind <= 4) n->npc_flags[2] |= NPC_F2_RELEASE_KIND_A | NPC_F2_RELEASE_KIND_B;
  if (kind == 2 || kind == 4) {
    // A valid timer with no more than NPC_RELEASE_WAIT_MS left is kept, so repeated releases
    // cannot push the end of the wait back.
    const bool shorter =
        timestamp_valid(n->release_timer) && timestamp_time_left(n->release_timer) <= NPC_RELEASE_WAIT_MS;
    if (!shorter) timestamp_set(n->release_timer, NPC_RELEASE_WAIT_MS);
  }
  n->release_source = releasing;
}

bool npc_release_wait_over(const npc* n) {
  return n && (n->npc_flags[2] & NPC_F2_SQUAD_RELEASED) && timestamp_elapsed(n->release_timer);
}

// Unlike npc_release_wait_over, this does not ask for the NPC_F2_SQUAD_RELEASED flag.
bool npc_release_long_over(const npc* n) {
  return n && timestamp_elapsed(n->release_timer) && timestamp_time_since(n->release_timer) > NPC_RELEASE_LONG_MS;
}

bool npc_squad_target_is_player(const npc* n) {
  if (!n || !n->ai_info) return false;
  return object_is_player(character_ai_services_get().ai_squad_target_object(n->ai_info));
}

int despawn_type_from_name(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < static_cast<int>(sizeof DESPAWN_NAMES / sizeof DESPAWN_NAMES[0]); ++i)
    if (strcasecmp(text, DESPAWN_NAMES[i]) == 0) return i;
  return -1;
}

void npcs_destroy_all() {
  // The destroyed objects stay in the world's list until the pending pass, but the visibility list
  // is emptied at once, so none of them is polled meanwhile.
  npcs_for_each([](npc* n, void*) { object_destroy(n, &world_main(), false); }, nullptr);
  npc_visibility_clear();
}

void npc_visibility_add(object_handle handle) { visibility_add(handle); }
void npc_visibility_remove(object_handle handle) { visibility_remove(handle); }
int npc_visibility_count() { return g_visible_count; }

object_handle npc_visibility_at(int index) {
  return index >= 0 && index < g_visible_count ? g_visible[index] : OBJECT_HANDLE_NONE;
}

void npc_visibility_clear() {
  g_visible_count = 0;
  g_visible_cursor = 0;
}

npc_services& npc_services_get() { return g_services; }
void npc_services_reset() { g_services = DEFAULTS; }
