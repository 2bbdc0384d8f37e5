// The script timers over a driven game clock: the shown timer's text and countdown sounds, count-up
// timers, the shown and kept timer, pausing, and the saved state with the records it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "tests/script/timer_fixture.h"

namespace {

// Checks countdown and count-up timers against a clock the tests move by hand. A test creates
// timers by handle, advances time with frame_after, then compares the time left, the list a timer
// is on, the HUD text, the sounds and the elapsed events. A timer starts out running, goes to the
// elapsed list when a frame finds its time used up, and sits on the paused list while held. The
// later tests save the timers, or write records word by word, and load them. All timers share one
// pool, so tests that loop over cases need it emptied by script_timers_reset or by the next load.
class script_timers : public timer_fixture {};

// A moment of a shown 90-second timer: the text at that time and the sound asked for then (0 none).
struct moment {
  // Milliseconds since the timer was created. Rows must strictly rise, because the test uses the
  // difference to the next row as a step of the clock.
  int at_ms;
  const char* text;
  int sound;
};

// The text is the time left, rounded up to whole seconds: at 29999 ms there are 60001 ms left,
// shown as 1:01, while 30000 and 30001 both show 1:00. The rows at 30001, 89999 and 95000 check
// that a sound is not asked for again while the text stays the same.
const moment NINETY_SECONDS[] = {
    {0, "1:30", SCRIPT_TIMER_SOUND_SHOWN},
    {500, "1:30", 0},  // seconds round up
    {1000, "1:29", 0},
    {29999, "1:01", 0},
    {30000, "1:00", SCRIPT_TIMER_SOUND_ONE_MINUTE},
    {30001, "1:00", 0},
    {31000, "0:59", 0},
    {79000, "0:11", 0},
    {80000, "0:10", SCRIPT_TIMER_SOUND_TEN_SECONDS},
    {84000, "0:06", 0},
    {85000, "0:05", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {86000, "0:04", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {87000, "0:03", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {88000, "0:02", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {89000, "0:01", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {89999, "0:01", 0},
    {90000, "0:00", SCRIPT_TIMER_SOUND_LAST_SECONDS},
    {95000, "0:00", 0},
};

TEST_F(script_timers, a_shown_ninety_second_timer_counts_down_with_its_sounds_at_their_moments) {
  const int32_t timer = script_timer_create(90000);
  ASSERT_NE(timer, -1);
  script_timer_display(timer, 0);
  // Frames every 250 ms and at each moment: a sound asked for at any other frame is a fault.
  int now = 0;
  size_t next = 0;
  int sounds = 0;
  // The frame at time 0 puts the timer on the HUD and asks for its first sound; the loop's first
  // pass checks that result before the clock moves.
  script_timers_update();
  while (next < std::size(NINETY_SECONDS)) {
    const moment& m = NINETY_SECONDS[next];
    const bool at_moment = now == m.at_ms;
    SCOPED_TRACE(now);
    // The played count is a running total, so its growth since the last pass is what this one
    // frame asked for.
    const int asked = script_interface_sounds_played() - sounds;
    sounds += asked;
    if (at_moment) {
      EXPECT_EQ(hud().text, m.text);
      EXPECT_TRUE(hud().visible);
      EXPECT_EQ(asked, m.sound ? 1 : 0);
      if (m.sound) {
        EXPECT_EQ(script_interface_sound_last(0), m.sound);
      }
      ++next;
    } else {
      EXPECT_EQ(asked, 0);
    }
    // Must come before the step is worked out, which reads the next row and would run past the
    // table after the last one.
    if (next == std::size(NINETY_SECONDS)) break;
    // Stops at whichever comes first, the 250 ms grid or the next row. From 29750 it steps 249 to
    // 29999, then 1 to 30000, 1 to 30001, and 249 back onto the grid at 30250.
    const int step = std::min(250 - now % 250, NINETY_SECONDS[next].at_ms - now);
    now += step;
    frame_after(step);
    // Checked at frames after the end too: the count stays at 1, so running out posts one event
    // and not one per frame.
    EXPECT_EQ(timer_elapsed_events(), now >= 90000 ? 1 : 0);
  }
  EXPECT_EQ(last_event_handle(), static_cast<uint32_t>(timer));
  EXPECT_EQ(script_timer_list_of(timer), SCRIPT_TIMERS_ELAPSED);
}

TEST_F(script_timers, a_zero_timer_shows_nought_runs_out_at_the_next_frame_then_counts_up) {
  const int32_t timer = script_timer_create(0);
  script_timer_display(timer, 0);
  // A length of zero is what makes a timer count up. Creating it posts nothing; the event waits
  // for the first update.
  EXPECT_EQ(script_timer_at(timer)->counts_up, 1);
  EXPECT_EQ(timer_elapsed_events(), 0);
  script_timers_update();
  EXPECT_EQ(hud().text, "0:00");
  EXPECT_EQ(timer_elapsed_events(), 1);
  EXPECT_EQ(script_timer_list_of(timer), SCRIPT_TIMERS_ELAPSED);
  // Each step adds to those before it, so the texts belong to 400, 1000, 2000 and 62000 ms.
  // Counting up rounds up as well, which is why 400 ms already reads 0:01.
  const struct {
    int after_ms;
    const char* text;
  } counting[] = {{400, "0:01"}, {600, "0:01"}, {1000, "0:02"}, {60000, "1:02"}};
  for (const auto& c : counting) {
    frame_after(c.after_ms);
    EXPECT_EQ(hud().text, c.text) << c.after_ms;
  }
  EXPECT_EQ(script_timer_get_time(timer), 62000);
  EXPECT_EQ(timer_elapsed_events(), 1);
}

TEST_F(script_timers, a_second_shown_timer_waits_until_the_first_is_hidden) {
  const int32_t first = script_timer_create(90000);
  const int32_t second = script_timer_create(30000);
  script_timer_display(first, 0);
  // The priorities are equal, so the timer already on the HUD stays and the newcomer is kept for
  // later.
  script_timer_display(second, 0);
  script_timers_update();
  EXPECT_EQ(hud().text, "1:30");
  EXPECT_EQ(script_timer_kept(), second);
  script_timer_hide(first);
  EXPECT_EQ(hud().hides, 1);
  EXPECT_EQ(script_timer_displayed(), second);
  EXPECT_EQ(script_timer_kept(), -1);
  // Clears the sounds of the first timer, so the one found below can only come from the second
  // taking the HUD.
  script_interface_sounds_clear();
  script_timers_update();
  EXPECT_TRUE(hud().visible);
  EXPECT_EQ(hud().text, "0:30");
  EXPECT_EQ(script_interface_sound_last(0), SCRIPT_TIMER_SOUND_SHOWN);
  // A removed kept timer is forgotten, so hiding the shown one shows nothing freed.
  const int32_t third = script_timer_create(5000);
  script_timer_display(third, 0);
  script_timer_remove(third);
  EXPECT_EQ(script_timer_kept(), -1);
  // Nothing is kept at this point, so removing the shown timer leaves no successor and the HUD
  // goes dark.
  script_timer_remove(second);
  EXPECT_EQ(script_timer_displayed(), -1);
  EXPECT_FALSE(hud().visible);
}

TEST_F(script_timers, a_timer_of_higher_priority_takes_the_hud_and_keeps_the_one_it_replaced) {
  // The larger number wins and a tie goes to the timer shown first: 3 then 5 swaps them, 5 then 3
  // and 0 then 0 do not. In each case the loser is kept.
  const struct {
    int32_t first, second;
    bool second_shown;
  } cases[] = {{0, 0, false}, {5, 3, false}, {3, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    // The previous case ends with one timer still shown, which would compete with this case's two.
    script_timers_reset();
    const int32_t a = script_timer_create(1000);
    const int32_t b = script_timer_create(2000);
    script_timer_display(a, c.first);
    script_timer_display(b, c.second);
    EXPECT_EQ(script_timer_displayed(), c.second_shown ? b : a);
    EXPECT_EQ(script_timer_kept(), c.second_shown ? a : b);
    script_timer_hide(script_timer_displayed());
    EXPECT_EQ(script_timer_displayed(), c.second_shown ? a : b);
    EXPECT_EQ(script_timer_kept(), -1);
  }
}

TEST_F(script_timers, a_paused_timer_keeps_its_time_and_runs_on_from_it) {
  const int32_t down = script_timer_create(10000);
  const int32_t up = script_timer_create(0);
  // Lets the zero timer run out before it is paused. Unpausing is then expected to return it to
  // the elapsed list, and the countdown to the running list.
  script_timers_update();
  frame_after(4000);
  script_timer_pause(down);
  script_timer_pause(up);
  frame_after(2000);
  script_timer_pause(down);  // a second pause keeps the first time
  frame_after(5000);
  // 10000 - 4000 leaves 6000, and the count-up timer stands at 4000; the 7000 ms spent paused
  // count for neither.
  EXPECT_EQ(script_timer_get_time(down), 6000);
  EXPECT_EQ(script_timer_get_time(up), 4000);
  EXPECT_EQ(script_timers_count(SCRIPT_TIMERS_PAUSED), 2);
  script_timer_unpause(down);
  script_timer_unpause(up);
  EXPECT_EQ(script_timer_list_of(down), SCRIPT_TIMERS_RUNNING);
  EXPECT_EQ(script_timer_list_of(up), SCRIPT_TIMERS_ELAPSED);
  frame_after(1000);
  EXPECT_EQ(script_timer_get_time(down), 5000);
  EXPECT_EQ(script_timer_get_time(up), 5000);
  const int events = timer_elapsed_events();
  frame_after(5000);
  // The one new event is the countdown's. The count-up timer posted its own at the first update
  // and does not post again.
  EXPECT_EQ(timer_elapsed_events(), events + 1);
  EXPECT_EQ(last_event_handle(), static_cast<uint32_t>(down));
}

TEST_F(script_timers, unpausing_with_no_time_left_goes_to_the_elapsed_list_without_an_event) {
  const int32_t timer = script_timer_create(5000);
  // The clock takes microseconds, so this is the timer's whole 5000 ms. Moving the clock directly
  // runs no timer update, which would have moved the timer to the elapsed list first.
  game_clock_advance(5000 * 1000, 5000 * 1000);
  script_timer_pause(timer);  // paused at its end, before a frame saw it run out
  EXPECT_EQ(script_timer_get_time(timer), 0);
  script_timer_unpause(timer);
  EXPECT_EQ(script_timer_list_of(timer), SCRIPT_TIMERS_ELAPSED);
  frame_after(1000);
  EXPECT_EQ(timer_elapsed_events(), 0);
}

TEST_F(script_timers, setting_an_elapsed_timer_runs_it_again_and_a_paused_one_stays_paused) {
  const int32_t elapsed = script_timer_create(1000);
  const int32_t paused = script_timer_create(1000);
  script_timer_pause(paused);
  // Both timers were given 1000 ms, but only the one that is not paused runs out here.
  frame_after(1000);
  ASSERT_EQ(script_timer_list_of(elapsed), SCRIPT_TIMERS_ELAPSED);
  script_timer_set(elapsed, 3000);
  script_timer_set(paused, 7000);
  EXPECT_EQ(script_timer_list_of(elapsed), SCRIPT_TIMERS_RUNNING);
  EXPECT_EQ(script_timer_list_of(paused), SCRIPT_TIMERS_PAUSED);
  frame_after(2000);
  EXPECT_EQ(script_timer_get_time(elapsed), 1000);
  EXPECT_EQ(script_timer_get_time(paused), 7000);
}

TEST_F(script_timers, the_pool_holds_64_and_ignores_handles_it_does_not_hold) {
  std::vector<int32_t> handles;
  for (int i = 0; i < SCRIPT_TIMER_COUNT; ++i) handles.push_back(script_timer_create(1000 + i));
  EXPECT_EQ(script_timer_create(1000), -1);
  EXPECT_EQ(script_timers_in_use(), SCRIPT_TIMER_COUNT);
  // Handles are handed out from 0 upwards, and a freed one is used again, as 17 shows next.
  for (int i = 0; i < SCRIPT_TIMER_COUNT; ++i) EXPECT_EQ(handles[i], i);
  script_timer_remove(17);
  EXPECT_EQ(script_timer_create(500), 17);
  script_timer_remove(5);
  // Below range, a handle just freed, one past the last, further below, and far above. Each call
  // must leave the pool and the display as they were.
  for (int32_t handle : {-1, 5, 64, -7, 1 << 20}) {
    SCOPED_TRACE(handle);
    script_timer_set(handle, 100);
    script_timer_pause(handle);
    script_timer_unpause(handle);
    script_timer_display(handle, 0);
    script_timer_hide(handle);
    script_timer_remove(handle);
    EXPECT_EQ(script_timer_get_time(handle), 0);
    EXPECT_EQ(script_timer_list_of(handle), -1);
    EXPECT_EQ(script_timer_displayed(), -1);
  }
  // Handle 17 was filled again and 5 is still free, so 63 remain: no bad handle freed a live
  // timer.
  EXPECT_EQ(script_timers_in_use(), SCRIPT_TIMER_COUNT - 1);
  script_timers_reset();
  EXPECT_EQ(script_timers_in_use(), 0);
}

// ---- saved state ----

// A memory record written as the game writes it.
class record_writer {
 public:
  record_writer() : file_(cf_open_memory(bytes_, sizeof bytes_, "wb")) {}
  ~record_writer() {
    if (file_) cf_close(file_);
  }
  // Returns the writer itself, so a record can be written as one chain in file order.
  record_writer& word(int32_t value) {
    cf_write_int(value, file_);
    return *this;
  }
  // A saved timer: handle, byte 0, counts-up, paused, time, milliseconds until the end.
  record_writer& timer(int32_t handle, uint8_t counts_up, uint8_t paused, int32_t time, int32_t left) {
    cf_write_int(handle, file_);
    cf_write_byte(0, file_);
    cf_write_byte(counts_up, file_);
    cf_write_byte(paused, file_);
    cf_write_int(time, file_);
    cf_write_int(left, file_);
    return *this;
  }
  cfile* file() { return file_; }
  // Loads the bytes written so far.
  bool load() {
    // Opened only as far as has been written, so a short record really ends there and the zeroed
    // rest of the buffer is not read as data.
    cfile* in = cf_open_memory(bytes_, static_cast<size_t>(cf_tell(file_)), "rb");
    const bool ok = script_timers_load(in);
    cf_close(in);
    return ok;
  }

 private:
  // Must stay declared before file_: members are initialized in this order, so the buffer is
  // zeroed before the file is opened over it.
  uint8_t bytes_[4096] = {};
  cfile* file_;
};

TEST_F(script_timers, the_saved_state_brings_back_every_list_the_times_and_the_display) {
  const int32_t running = script_timer_create(20000);
  const int32_t up = script_timer_create(0);
  const int32_t elapsed = script_timer_create(1000);
  const int32_t paused = script_timer_create(9000);
  const int32_t gap = script_timer_create(1);
  const int32_t last = script_timer_create(50000);
  script_timer_remove(gap);  // a free record between them stays free
  frame_after(3000);
  script_timer_pause(paused);
  script_timer_display(running, 2);
  script_timer_display(last, 1);
  record_writer saved;
  ASSERT_TRUE(script_timers_save(saved.file())) << thread_scratch_text();

  script_timers_reset();
  // The record holds the milliseconds left and not a moment on the clock, so 100 s more on the
  // clock must not change the times expected below.
  game_clock_advance(int64_t{100000} * 1000, int64_t{100000} * 1000);  // the load's clock differs
  ASSERT_TRUE(saved.load()) << thread_scratch_text();
  EXPECT_EQ(script_timers_in_use(), 5);
  EXPECT_EQ(script_timers_count(SCRIPT_TIMERS_RUNNING), 2);
  EXPECT_EQ(script_timers_count(SCRIPT_TIMERS_ELAPSED), 2);
  EXPECT_EQ(script_timers_count(SCRIPT_TIMERS_PAUSED), 1);
  // Times after the 3000 ms frame: 20000 - 3000 = 17000, 9000 - 3000 = 6000 and 50000 - 3000 =
  // 47000, with the count-up timer at 3000 and the spent one at 0.
  const struct {
    int32_t handle;
    int list;
    int32_t time;
  } expected[] = {{running, SCRIPT_TIMERS_RUNNING, 17000},
                  {up, SCRIPT_TIMERS_ELAPSED, 3000},
                  {elapsed, SCRIPT_TIMERS_ELAPSED, 0},
                  {paused, SCRIPT_TIMERS_PAUSED, 6000},
                  {last, SCRIPT_TIMERS_RUNNING, 47000}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.handle);
    EXPECT_EQ(script_timer_list_of(e.handle), e.list);
    EXPECT_EQ(script_timer_get_time(e.handle), e.time);
  }
  EXPECT_EQ(script_timer_at(up)->counts_up, 1);
  EXPECT_EQ(script_timer_at(paused)->paused, 1);
  EXPECT_EQ(script_timer_list_of(gap), -1);
  EXPECT_EQ(script_timer_displayed(), running);
  EXPECT_EQ(script_timer_kept(), last);
  // The loaded timers run on: the first shows at once and runs out 17 s later.
  script_timers_update();
  EXPECT_EQ(hud().text, "0:17");
  const int events = timer_elapsed_events();
  // Only the shown timer ends here; the other running one still has 30000 ms, and the two on the
  // elapsed list post nothing again.
  frame_after(17000);
  EXPECT_EQ(timer_elapsed_events(), events + 1);
  EXPECT_EQ(last_event_handle(), static_cast<uint32_t>(running));
  // The hole left by the removed timer survived the load, and is the lowest free handle.
  EXPECT_EQ(script_timer_create(1), gap);
}

// A refused record: what it holds after a valid display state, and a word of its reason.
struct refused_record {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*write)(record_writer& w);
  const char* reason;
};

// The lists come in the order running, elapsed, paused, each a count followed by its timers. A
// handle may appear once across all three, and the paused flag must agree with the list it is on.
const refused_record REFUSED[] = {
    {"a handle of 64", [](record_writer& w) { w.word(1).timer(64, 0, 0, 100, 100).word(0).word(0); }, "64"},
    {"a handle of -2", [](record_writer& w) { w.word(1).timer(-2, 0, 0, 100, 100).word(0).word(0); }, "-2"},
    {"a handle saved twice",
     [](record_writer& w) { w.word(1).timer(3, 0, 0, 100, 100).word(1).timer(3, 0, 0, 0, 0).word(0); }, "twice"},
    {"a count past the end", [](record_writer& w) { w.word(3).timer(1, 0, 0, 100, 100); }, "bytes left"},
    {"a count beyond the pool", [](record_writer& w) { w.word(65); }, "65"},
    {"a negative count", [](record_writer& w) { w.word(-1); }, "-1"},
    {"counts that add up beyond the pool",
     [](record_writer& w) {
       // Either count fits the pool alone, but 40 + 30 = 70 is more than 64.
       w.word(40);
       for (int i = 0; i < 40; ++i) w.timer(i, 0, 0, 1, 1);
       w.word(30);
     },
     "30"},
    {"a paused flag on the running list", [](record_writer& w) { w.word(1).timer(2, 0, 1, 5, 5).word(0).word(0); },
     "flags"},
    {"a counts-up flag of 2", [](record_writer& w) { w.word(0).word(1).timer(2, 2, 0, 5, 5).word(0); }, "flags"},
    {"a running timer that is not paused on the paused list",
     [](record_writer& w) { w.word(0).word(0).word(1).timer(2, 0, 0, 5, 5); }, "flags"},
    {"no lists at all", [](record_writer&) {}, "list 0"},
};

TEST_F(script_timers, a_refused_record_says_why_and_leaves_every_timer_free) {
  for (const refused_record& r : REFUSED) {
    SCOPED_TRACE(r.name);
    // A timer alive before the load, so the zero count below shows that a refused load also drops
    // what was there.
    script_timer_create(1000);
    record_writer w;
    // Shown timer, its priority, kept timer, its priority: none and none, which is valid, so the
    // refusal comes from the lists that follow.
    w.word(-1).word(0).word(-1).word(0);
    r.write(w);
    msg_clear();
    EXPECT_FALSE(w.load());
    EXPECT_NE(std::strstr(thread_scratch_text(), r.reason), nullptr) << thread_scratch_text();
    EXPECT_EQ(script_timers_in_use(), 0);
    EXPECT_EQ(script_timer_displayed(), -1);
  }
}

TEST_F(script_timers, a_record_whose_shown_or_kept_timer_is_not_saved_is_refused) {
  // The record holds timers 7 and 9. Naming 8 in either place is refused, and so is 7 in both,
  // since a timer cannot wait behind itself.
  const struct {
    int32_t displayed, kept;
    bool loads;
  } cases[] = {{-1, -1, true}, {7, -1, true}, {7, 9, true}, {8, -1, false}, {-1, 8, false}, {7, 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayed << ", " << c.kept);
    record_writer w;
    w.word(c.displayed).word(0).word(c.kept).word(0);
    // The same two handles load again in each case without counting as duplicates, because a load
    // replaces the timers left by the one before.
    w.word(2).timer(7, 0, 0, 100, 100).timer(9, 0, 0, 100, 100).word(0).word(0);
    EXPECT_EQ(w.load(), c.loads) << thread_scratch_text();
    EXPECT_EQ(script_timers_in_use(), c.loads ? 2 : 0);
    EXPECT_EQ(script_timer_displayed(), c.loads ? c.displayed : -1);
  }
  // A record cut inside its display state.
  record_writer w;
  // Two of the four display words, so the kept timer and its priority are absent.
  w.word(-1).word(0);
  EXPECT_FALSE(w.load());
}

}  // namespace
