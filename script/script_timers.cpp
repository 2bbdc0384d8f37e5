/*
 * Runs the scripts' timers from a fixed pool in which a timer's handle is its record's index. A
 * timer in use is on the running, elapsed or paused list; script_timers_update moves those whose
 * end has passed to the elapsed list, raises their event and then redraws the HUD. The HUD shows
 * one timer and keeps one more behind it, to take over when the first is hidden. Public calls that
 * change this state hold the timer lock and call one another while holding it, so the lock must
 * allow the same thread to enter again.
 */
#include "script/script_timers.h"

#include "base/cfile.h"
#include "base/index_list.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/wide_text.h"
#include "script/audio_services.h"
#include "script/script_events.h"
#include "script/ui_services.h"
#include "world/script_event_ids.h"

namespace {

constexpr int LISTS = 3;
constexpr int FREE = LISTS;  // the free records' list, after the three of the timers
constexpr int32_t NONE = -1;
constexpr int HUD_TEXT_SIZE = 128;
// A saved timer: its handle, three bytes, its time and the milliseconds until its end.
constexpr size_t SAVED_TIMER_BYTES = 4 + 3 + 4 + 4;
constexpr size_t SAVED_DISPLAY_BYTES = 4 * 4;

// The timer on the HUD and the one waiting behind it. The two are never the same timer, and
// script_timers_load refuses a record where they are.
struct display_state {
  int32_t displayed = NONE;
  int32_t displayed_priority = 0;
  int32_t kept = NONE;
  int32_t kept_priority = 0;
  bool shown = false;  // the HUD's timer element is visible
  int32_t seconds_shown = 0;
};

// Each record is on exactly one of the four lists, and list_of says which. The two have to change
// together, so a record changes lists only through move.
struct timer_pool {
  script_timer records[SCRIPT_TIMER_COUNT];
  index_link links[SCRIPT_TIMER_COUNT];
  int8_t list_of[SCRIPT_TIMER_COUNT];
  index_list lists[LISTS + 1];
  display_state display;

  timer_pool() { free_all(); }
  // Records are freed in index order, so the first timers created afterwards get handles 0, 1, 2
  // and so on.
  void free_all() {
    for (index_list& list : lists) index_list_init(&list);
    for (int i = 0; i < SCRIPT_TIMER_COUNT; ++i) {
      records[i] = {};
      list_of[i] = FREE;
      index_list_append(&lists[FREE], links, static_cast<uint16_t>(i));
    }
  }
  // To the end of a timers' list; a freed record goes to the front of the free list, so it is the
  // next one taken.
  void move(int index, int list) {
    // The record leaves its old list before the new list's head is looked at.
    const uint16_t i = static_cast<uint16_t>(index);
    index_list_unlink(&lists[list_of[index]], links, i);
    index_list& to = lists[list];
    if (list == FREE && to.first != INDEX_NONE)
      index_list_insert(&to, links, to.first, i);
    else
      index_list_append(&to, links, i);
    list_of[index] = static_cast<int8_t>(list);
  }
};

timer_pool& pool() {
  // Built on the first call, whichever function makes it.
  static timer_pool timers;
  return timers;
}

critical_section* timer_lock() { return critical_section_of<struct script_timer_lock>(); }

// The record of a timer in use, null for -1, a handle outside the pool or a free record.
script_timer* in_use(int32_t handle) {
  // The range is checked before list_of is read, since handles come from scripts and saved games.
  if (handle < 0 || handle >= SCRIPT_TIMER_COUNT || pool().list_of[handle] == FREE) return nullptr;
  return &pool().records[handle];
}

// The one place a timer's running out reaches the scripts.
void raise_timer_elapsed(int32_t handle) {
  script_raise_event(SCRIPT_EVENT_TIMER_ELAPSED, static_cast<uint32_t>(handle), 0xffffffffu);
}

void play_sound(int id) { script_audio_services_get().interface_sound_play(id); }

// Whole seconds of a time in milliseconds, rounded up.
int32_t seconds_rounded_up(int32_t ms) { return ms >= 0 ? ms / 1000 + (ms % 1000 != 0) : -(-ms / 1000); }

// The shown timer's text, and its sounds when its seconds changed since the last showing.
void hud_update() {
  display_state& d = pool().display;
  const script_timer* timer = in_use(d.displayed);
  if (!timer) return;
  // Rounded up, so 59,001 ms left shows as 1:00 and 1 ms as 0:01, and a countdown reads 0:00 only
  // when its time is up.
  const int32_t s = seconds_rounded_up(script_timer_time(*timer));
  const int32_t minutes = s / 60;
  const int32_t seconds = s % 60;
  char16_t wide[HUD_TEXT_SIZE];
  wide_sprintf_narrow_format(wide, HUD_TEXT_SIZE, "%d:%02d", static_cast<int>(minutes), static_cast<int>(seconds));
  char text[HUD_TEXT_SIZE];
  wide_to_ansi(text, HUD_TEXT_SIZE, wide);
  if (!d.shown) {
    play_sound(SCRIPT_TIMER_SOUND_SHOWN);
  } else if (s != d.seconds_shown) {
    // Reached only when the second has changed, so a sound plays once for its second and not on
    // every frame. Seconds 5 down to 0 each play the first sound. A timer that counts up passes
    // the same marks in the other direction.
    if (minutes == 0 && seconds <= 5) play_sound(SCRIPT_TIMER_SOUND_LAST_SECONDS);
    if (minutes == 0 && seconds == 10) play_sound(SCRIPT_TIMER_SOUND_TEN_SECONDS);
    if (minutes == 1 && seconds == 0) play_sound(SCRIPT_TIMER_SOUND_ONE_MINUTE);
  }
  script_ui_services_get().hud_timer_visible(true);
  script_ui_services_get().hud_timer_text(text);
  d.shown = true;
  d.seconds_shown = s;
}

void forget_kept(display_state& d) {
  d.kept = NONE;
  d.kept_priority = 0;
}

// Clearing `shown` makes the next timer to appear play the showing sound again.
void hide_shown() {
  display_state& d = pool().display;
  d.displayed = NONE;
  d.displayed_priority = 0;
  script_ui_services_get().hud_timer_visible(false);
  d.shown = false;
}

// Writes 15 bytes in the order read_lists expects. The first failed write stops the rest, and
// later timers are skipped as well.
void write_timer(const script_timer& t, cfile* file, bool* ok) {
  *ok = *ok && cf_write_int(t.handle, file) && cf_write_byte(t.byte0, file) && cf_write_byte(t.counts_up, file) &&
        cf_write_byte(t.paused, file) && cf_write_int(t.time, file) && cf_write_int(timestamp_time_left(t.end), file);
}

// A saved timer as read, before it is put in place.
struct saved_timer {
  script_timer record;
  // The time left until the end. The end itself is a moment on the saving session's clock and is
  // not stored.
  int32_t ms_left = 0;
  int list = 0;
};

// Reads the three lists into `out` (at most the pool's count); false with a reason.
bool read_lists(cfile* file, saved_timer* out, int* count) {
  bool seen[SCRIPT_TIMER_COUNT] = {};
  *count = 0;
  for (int list = 0; list < LISTS; ++list) {
    const int32_t n = cf_read_int(file);
    // Measured after the count is read, so it covers just the timers that follow. The limit on n
    // shrinks by those already read, which keeps all three lists together within `out`.
    const size_t left = cf_get_size(file) - static_cast<size_t>(cf_tell(file));
    if (cf_get_error(file) != 0 || n < 0 || n > SCRIPT_TIMER_COUNT - *count ||
        static_cast<size_t>(n) * SAVED_TIMER_BYTES > left)
      return msg_set("script timers: list %d holds %d timers (%d read, %zu bytes left)", list, n, *count, left), false;
    for (int32_t i = 0; i < n; ++i) {
      saved_timer& s = out[(*count)++];
      s.list = list;
      s.record.handle = cf_read_int(file);
      s.record.byte0 = cf_read_byte(file);
      s.record.counts_up = cf_read_byte(file);
      s.record.paused = cf_read_byte(file);
      s.record.time = cf_read_int(file);
      s.ms_left = cf_read_int(file);
      const int32_t h = s.record.handle;
      if (h < 0 || h >= SCRIPT_TIMER_COUNT) return msg_set("script timers: a saved handle of %d", h), false;
      // A handle is a place in the pool, so a second timer with the same one would overwrite the
      // first.
      if (seen[h]) return msg_set("script timers: the handle %d is saved twice", h), false;
      seen[h] = true;
      // The paused flag and the list say the same thing twice and have to agree: 1 on the paused
      // list, 0 on the other two.
      if (s.record.counts_up > 1 || s.record.paused > 1 || (s.record.paused == 1) != (list == SCRIPT_TIMERS_PAUSED))
        return msg_set("script timers: timer %d has the flags %u and %u on list %d", h, s.record.counts_up,
                       s.record.paused, list),
               false;
    }
  }
  // A read past the end is noticed here, once for all the fields, instead of after each one.
  return cf_get_error(file) == 0 || (msg_set("script timers: the record ends early"), false);
}

// Whether a saved display handle is -1 or one of the saved timers.
bool names_saved_timer(int32_t handle, const saved_timer* saved, int count) {
  if (handle == NONE) return true;
  for (int i = 0; i < count; ++i)
    if (saved[i].record.handle == handle) return true;
  return false;
}

}  // namespace

// Clears only the display; the pool starts out with all its records free.
void script_timers_init() {
  critical_section_guard guard(timer_lock());
  pool().display = {};
}

void script_timers_reset() {
  critical_section_guard guard(timer_lock());
  // The HUD element has to be switched off while the state still says that a timer is displayed.
  if (pool().display.displayed != NONE) hide_shown();
  pool().free_all();
  pool().display = {};
}

int32_t script_timer_create(int32_t ms) {
  critical_section_guard guard(timer_lock());
  timer_pool& p = pool();
  const uint16_t index = p.lists[FREE].first;
  if (index == INDEX_NONE) return msg_set("script timers: all %d are in use", SCRIPT_TIMER_COUNT), NONE;
  script_timer& t = p.records[index];
  t = {};
  // A time of 0 asks for a timer that counts up from now; another value is a countdown of that
  // many milliseconds.
  t.counts_up = ms == 0;
  t.time = ms;
  t.handle = index;
  timestamp_set(t.end, ms);
  p.move(index, SCRIPT_TIMERS_RUNNING);
  return index;
}

void script_timer_remove(int32_t handle) {
  critical_section_guard guard(timer_lock());
  if (!in_use(handle)) return;
  // The HUD lets go first, so that neither display slot names a free record, which the next timer
  // created would reuse.
  script_timer_hide(handle);
  pool().move(handle, FREE);
  pool().records[handle] = {};
}

void script_timer_set(int32_t handle, int32_t ms) {
  critical_section_guard guard(timer_lock());
  script_timer* t = in_use(handle);
  if (!t) return;
  // An elapsed timer has to be on the running list again for script_timers_update to see its new
  // end. A paused one stays paused.
  if (pool().list_of[handle] == SCRIPT_TIMERS_ELAPSED) pool().move(handle, SCRIPT_TIMERS_RUNNING);
  t->counts_up = ms == 0;
  // This is what a paused timer reads until it is resumed, and script_timer_unpause then works out
  // a fresh end from it.
  t->time = ms;
  timestamp_set(t->end, ms);
}

int32_t script_timer_time(const script_timer& timer) {
  // A paused timer keeps the milliseconds until its end; both kinds read them as a running one.
  const int32_t left = timer.paused ? timer.time : timestamp_time_left(timer.end);
  // A timer that counts up has its end at the moment it started: 2500 ms later -2500 ms are left,
  // which reads as 2500.
  if (timer.counts_up) return -left;
  return left > 0 ? left : 0;
}

int32_t script_timer_get_time(int32_t handle) {
  critical_section_guard guard(timer_lock());
  const script_timer* t = in_use(handle);
  return t ? script_timer_time(*t) : 0;
}

void script_timer_pause(int32_t handle) {
  critical_section_guard guard(timer_lock());
  script_timer* t = in_use(handle);
  if (!t || t->paused) return;
  // From here `time` holds what is left and no longer the time the timer was set to. For a timer
  // that counts up it is negative.
  t->time = timestamp_time_left(t->end);
  t->paused = 1;
  pool().move(handle, SCRIPT_TIMERS_PAUSED);
}

void script_timer_unpause(int32_t handle) {
  critical_section_guard guard(timer_lock());
  script_timer* t = in_use(handle);
  if (!t || !t->paused) return;
  // A countdown paused with 4000 ms left ends 4000 ms from now. A timer that counts up, paused at
  // 2500, gets an end 2500 ms in the past and goes on from there.
  timestamp_set(t->end, t->time);
  t->paused = 0;
  // With nothing left the timer goes straight to the elapsed list, which script_timers_update does
  // not scan, so resuming it raises no event.
  pool().move(handle, t->time <= 0 ? SCRIPT_TIMERS_ELAPSED : SCRIPT_TIMERS_RUNNING);
}

void script_timer_display(int32_t handle, int32_t priority) {
  critical_section_guard guard(timer_lock());
  display_state& d = pool().display;
  // Asking again for the timer already displayed changes nothing, not even its priority.
  if (!in_use(handle) || handle == d.displayed) return;
  if (d.displayed == NONE) {
    d.displayed = handle;
    d.displayed_priority = priority;
    // This is the path script_timer_hide takes to bring the kept timer forward, which must then
    // leave the kept slot.
    if (d.kept == handle) forget_kept(d);
  } else if (d.displayed_priority >= priority) {
    // An equal priority does not displace the shown timer: with 5 on the HUD, a new 5 or 3 waits
    // behind it. There is one place to wait, so a timer kept earlier is dropped.
    d.kept = handle;
    d.kept_priority = priority;
  } else {
    // With 5 on the HUD, a new 8 takes over and the 5 waits. `shown` stays set, so the change
    // plays no showing sound.
    d.kept = d.displayed;
    d.kept_priority = d.displayed_priority;
    d.displayed = handle;
    d.displayed_priority = priority;
  }
}

void script_timer_hide(int32_t handle) {
  critical_section_guard guard(timer_lock());
  display_state& d = pool().display;
  if (handle == NONE) return;
  if (handle == d.kept) forget_kept(d);
  // Hiding a timer that is only kept ends here, with the HUD untouched.
  if (handle != d.displayed) return;
  hide_shown();
  if (d.kept == NONE) return;
  const int32_t kept = d.kept;
  // Nothing is displayed at this point, so the kept timer is shown whatever its priority.
  script_timer_display(kept, d.kept_priority);
}

void script_timers_update() {
  critical_section_guard guard(timer_lock());
  timer_pool& p = pool();
  // The running list as it stands: a listener of the event may change the lists.
  int32_t due[SCRIPT_TIMER_COUNT];
  int n = 0;
  const index_list& running = p.lists[SCRIPT_TIMERS_RUNNING];
  for (uint16_t i = running.first; i != INDEX_NONE; i = index_list_next(&running, p.links, i))
    if (timestamp_elapsed(p.records[i].end)) due[n++] = i;
  for (int i = 0; i < n; ++i) {
    // A listener of an earlier event in this loop may have paused or removed this timer, and then
    // it raises nothing.
    if (p.list_of[due[i]] != SCRIPT_TIMERS_RUNNING) continue;
    // Moved before the event is raised: a listener may set the timer again, which puts it back on
    // the running list, and a later move would undo that.
    p.move(due[i], SCRIPT_TIMERS_ELAPSED);
    raise_timer_elapsed(due[i]);
  }
  // After the events, so the HUD shows what their listeners left.
  hud_update();
}

int script_timers_count(int list) {
  critical_section_guard guard(timer_lock());
  // A list number outside the three gives 0, the free list's included.
  return list >= 0 && list < LISTS ? pool().lists[list].count : 0;
}

int script_timers_in_use() {
  critical_section_guard guard(timer_lock());
  return SCRIPT_TIMER_COUNT - pool().lists[FREE].count;
}

int script_timer_list_of(int32_t handle) {
  critical_section_guard guard(timer_lock());
  return in_use(handle) ? pool().list_of[handle] : NONE;
}

// The pointer leads into the pool and is used after the lock is released; removing the timer
// clears the record behind it.
const script_timer* script_timer_at(int32_t handle) {
  critical_section_guard guard(timer_lock());
  return in_use(handle);
}

int32_t script_timer_displayed() { return pool().display.displayed; }
int32_t script_timer_kept() { return pool().display.kept; }

bool script_timers_save(cfile* file) {
  critical_section_guard guard(timer_lock());
  const timer_pool& p = pool();
  const display_state& d = p.display;
  // The display's four numbers come first, then each list as its count and its timers in list
  // order.
  bool ok = cf_write_int(d.displayed, file) && cf_write_int(d.displayed_priority, file) && cf_write_int(d.kept, file) &&
            cf_write_int(d.kept_priority, file);
  for (int list = 0; list < LISTS && ok; ++list) {
    ok = cf_write_int(p.lists[list].count, file);
    const index_list& l = p.lists[list];
    for (uint16_t i = l.first; i != INDEX_NONE; i = index_list_next(&l, p.links, i))
      write_timer(p.records[i], file, &ok);
  }
  return ok || (msg_set("script timers: the record could not be written"), false);
}

bool script_timers_load(cfile* file) {
  critical_section_guard guard(timer_lock());
  // Done before anything is read, so a refused record leaves no timers rather than the old ones.
  script_timers_reset();
  if (!file || cf_get_size(file) - static_cast<size_t>(cf_tell(file)) < SAVED_DISPLAY_BYTES)
    return msg_set("script timers: no display state"), false;
  display_state shown;
  shown.displayed = cf_read_int(file);
  shown.displayed_priority = cf_read_int(file);
  shown.kept = cf_read_int(file);
  shown.kept_priority = cf_read_int(file);
  // Everything is read and checked here first, and the pool is filled only once the whole record
  // has passed.
  saved_timer saved[SCRIPT_TIMER_COUNT];
  int count = 0;
  if (!read_lists(file, saved, &count)) return false;
  if (!names_saved_timer(shown.displayed, saved, count) || !names_saved_timer(shown.kept, saved, count) ||
      (shown.kept != NONE && shown.kept == shown.displayed))
    return msg_set("script timers: the shown timer %d or the kept timer %d is not saved", shown.displayed, shown.kept),
           false;
  timer_pool& p = pool();
  for (int i = 0; i < count; ++i) {
    const int32_t h = saved[i].record.handle;
    p.records[h] = saved[i].record;
    // The end is set again from the time left, so the time between saving and loading does not
    // count against the timer.
    timestamp_set(p.records[h].end, saved[i].ms_left);
    // After the reset every record is free. Appending in the order read gives each list its saved
    // order.
    p.move(h, saved[i].list);
  }
  // `shown` is false in what was read, so the next update makes the HUD element visible again and
  // plays the showing sound.
  p.display = shown;
  return true;
}
