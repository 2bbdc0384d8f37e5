/*
 * Feeds text to the input script parser and then replays parsed scripts through the keyboard,
 * mouse and gamepad layers. A refused text leaves its reason in thread_scratch_text, which the
 * tests read right after the call. A replay goes through parse, arm, start, one input_script_frame
 * per game frame, and end, and the devices are updated or polled after each script frame. Replay
 * and device state outlive a test, so the replay tests end what they start.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/gamepad.h"
#include "base/keyboard.h"
#include "base/message.h"
#include "base/mouse.h"

namespace {

bool parse(const std::string& text, input_script* out) { return input_script_parse(text.data(), text.size(), out); }

TEST(input_script, every_kind_of_line_parses_into_its_event) {
  // Static, so both parses below fill the same object, and the second has to overwrite what the
  // first left in it.
  static input_script s;
  // The text mixes CRLF and LF endings, a blank line, an indented comment and a last line without
  // a newline. Seven lines are events. The long comment does not run into the limit on words in a
  // line, and "l shift" is one key name made of two words.
  ASSERT_TRUE(
      parse("# a walk\r\n\n  # indented comment with many many many words in it\n"
            "0 key W down\r\n0 key l shift down\n3 mouse -12 7\n3 mouse button 2 up\n"
            "5 pad axis 1 -0.5\n5 pad button 7 down\n9 key Esc up",
            &s))
      << thread_scratch_text();
  ASSERT_EQ(s.count, 7);
  EXPECT_TRUE(s.uses_pad);
  const input_event& w = s.events[0];
  EXPECT_EQ(w.kind, INPUT_EVENT_KEY);
  EXPECT_EQ(w.index, 0x11);
  EXPECT_TRUE(w.down);
  EXPECT_EQ(s.events[1].index, KEY_LSHIFT);
  EXPECT_EQ(s.events[2].kind, INPUT_EVENT_MOUSE_MOVE);
  EXPECT_EQ(s.events[2].dx, -12);
  EXPECT_EQ(s.events[2].dy, 7);
  EXPECT_EQ(s.events[2].frame, 3u);
  EXPECT_EQ(s.events[3].kind, INPUT_EVENT_MOUSE_BUTTON);
  EXPECT_FALSE(s.events[3].down);
  EXPECT_EQ(s.events[4].kind, INPUT_EVENT_PAD_AXIS);
  EXPECT_EQ(s.events[4].index, 1);
  EXPECT_FLOAT_EQ(s.events[4].value, -0.5f);
  EXPECT_EQ(s.events[5].kind, INPUT_EVENT_PAD_BUTTON);
  EXPECT_EQ(s.events[5].index, 7);
  EXPECT_EQ(s.events[6].index, KEY_ESC);
  ASSERT_TRUE(parse("1 key W down\n", &s));
  EXPECT_FALSE(s.uses_pad) << "a second parse starts afresh";
}

TEST(input_script, a_bad_line_is_refused_with_its_number) {
  struct bad_case {
    const char* text;
    // Only a fragment is compared, so the rest of the wording can change without touching this
    // table.
    const char* reason;  // part of the message after "line N: "
    int line;
  } cases[] = {
      {"0 key W down\nW down", "frame number", 2},
      {"0 key Nokey down", "no key is named \"Nokey\"", 1},
      {"0 key W sideways", "down or up", 1},
      {"0 key down", "FRAME key NAME", 1},
      {"4 key W down\n3 key W up", "frame 3 comes after frame 4", 2},
      {"-1 key W down", "frame number", 1},
      {"1080001 key W down", "frame number", 1},
      {"0 mouse 1", "FRAME mouse DX DY", 1},
      {"0 mouse 1 20000", "within 10000", 1},
      {"0 mouse 1.5 2", "whole counts", 1},
      {"0 mouse button 8 down", "0 to 7", 1},
      {"# c\n0 pad axis 4 0.5", "0 to 3", 2},
      {"0 pad axis 0 1.5", "-1 to 1", 1},
      {"0 pad axis 0 nan", "-1 to 1", 1},
      {"0 pad button 16 down", "0 to 15", 1},
      {"0 pad trigger 1 down", "axis or a button", 1},
      {"0 jump", "not key, mouse or pad", 1},
      {"0 key a b c d e f g h down", "too many words", 1},
  };
  static input_script s;
  // Values just past a limit sit beside malformed ones: pad axis 4 where 0 to 3 exist, button 16
  // where 0 to 15 do. "nan" needs care in the parser, because both v < -1 and v > 1 are false for
  // it.
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(parse(c.text, &s));
    const std::string message = thread_scratch_text();
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with "line N: ".
    EXPECT_EQ(message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // The zero byte needs its length given.
  const char zero[] = "0 key W down\n0 key \0W down";
  // Subtracting 1 drops the terminator of the array but keeps the zero inside the second line,
  // which a conversion from a C string would have cut off.
  EXPECT_FALSE(input_script_parse(zero, sizeof zero - 1, &s));
  EXPECT_EQ(std::string(thread_scratch_text()), "line 2: a zero byte");
}

TEST(input_script, limits_refuse_what_would_be_lost) {
  static input_script s;
  std::string keys;
  // The loop includes its bound, so it writes one key line more than the queue holds. Downs and
  // ups alternate, and both count towards the limit.
  for (int i = 0; i <= KEY_QUEUE_SIZE; ++i) keys += "7 key W " + std::string(i % 2 ? "up" : "down") + "\n";
  EXPECT_FALSE(parse(keys, &s)) << "more keys in one frame than the keyboard queue holds";
  EXPECT_NE(std::string(thread_scratch_text()).find("line 33: more than 32 key lines in frame 7"), std::string::npos)
      << thread_scratch_text();
  std::string many;
  // Each event has a frame of its own here, so only the total can be exceeded.
  for (int i = 0; i <= INPUT_SCRIPT_EVENTS_MAX; ++i) many += std::to_string(i) + " mouse 1 0\n";
  EXPECT_FALSE(parse(many, &s));
  EXPECT_EQ(s.count, INPUT_SCRIPT_EVENTS_MAX) << "a full script refuses the next line";
  // Blank lines are allowed, yet one of spaces is refused once it is a single character too long.
  EXPECT_FALSE(parse(std::string(INPUT_SCRIPT_LINE_MAX + 1, ' ') + "\n", &s));
}

// The replay posts each frame's events through the devices' own calls.
TEST(input_script, replay_posts_each_frame_through_the_devices) {
  static input_script s;
  ASSERT_TRUE(parse("0 key W down\n0 mouse -5 3\n2 key W up\n2 mouse button 0 down\n", &s));
  // Keys or buttons held by an earlier test would otherwise show up in the checks below.
  keyboard_reset();
  mouse_reset();
  input_script_arm(s);
  ASSERT_TRUE(input_script_start());
  // Expected state after each frame. Frame 1 has no events, so W stays held while the mouse deltas
  // fall back to zero. Frame 3 lies past the last event and the button is still down.
  struct frame_check {
    bool w_held;
    int dx, dy;
    bool left_held;
  } frames[] = {{true, -5, 3, false}, {true, 0, 0, false}, {false, 0, 0, true}, {false, 0, 0, true}};
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(input_script_frame_number(), f);
    // The script posts before the devices update. With the updates first, each event would be seen
    // one frame late.
    input_script_frame();
    keyboard_frame_update();
    mouse_frame_update();
    bool went_down = false;
    EXPECT_EQ(key_get_state(0x11, &went_down), frames[f].w_held);
    int dx = 0, dy = 0;
    mouse_get_deltas(&dx, &dy, nullptr);
    EXPECT_EQ(dx, frames[f].dx);
    EXPECT_EQ(dy, frames[f].dy);
    EXPECT_EQ(mouse_button_held(0), frames[f].left_held);
  }
  EXPECT_TRUE(input_script_start()) << "a second level start keeps the replay going";
  EXPECT_EQ(input_script_frame_number(), 4);
  input_script_end();
  // -1 means that no replay is running.
  EXPECT_EQ(input_script_frame_number(), -1);
  keyboard_reset();
  mouse_reset();
}

// A script with pad lines attaches the scripted pad, which the pads read as the first device.
TEST(input_script, the_scripted_pad_is_read_as_the_first_pad) {
  static input_script s;
  ASSERT_TRUE(
      parse("0 pad axis 1 0.75\n0 pad axis 2 -0.5\n0 pad button 0 down\n0 pad button 7 down\n"
            "1 pad axis 1 0\n1 pad button 0 up\n",
            &s));
  input_script_arm(s);
  ASSERT_TRUE(input_script_start()) << thread_scratch_text();
  ASSERT_TRUE(gamepad_is_connected(0));
  EXPECT_TRUE(gamepad_uses_xinput_layout());
  input_script_frame();
  // The poll has to follow the script frame, since it carries the scripted state into what the
  // gamepad calls return.
  gamepad_poll_all();
  EXPECT_NEAR(gamepad_axis_raw_value(0, PAD_LS_Y), 0.75f, 1e-4f) << "up positive as the layout reads it";
  EXPECT_NEAR(gamepad_axis_raw_value(0, PAD_RS_X), -0.5f, 1e-4f);
  EXPECT_TRUE(gamepad_button_held(0, PAD_A));
  // Script button 7 reads back as PAD_RT, although the script names it as a button and not as an
  // axis.
  EXPECT_TRUE(gamepad_button_held(0, PAD_RT)) << "a trigger goes down through its axis";
  EXPECT_FALSE(gamepad_button_held(0, PAD_LT)) << "the other trigger rests";
  input_script_frame();
  gamepad_poll_all();
  EXPECT_NEAR(gamepad_axis_raw_value(0, PAD_LS_Y), 0.0f, 1e-4f);
  EXPECT_FALSE(gamepad_button_held(0, PAD_A));
  input_script_end();
  EXPECT_FALSE(gamepad_is_connected(0)) << "the pad goes with the replay";
}

// Start-up plugs in the pad of a pad script before the game looks for pads, so that the game
// starts with it as with a player's pad; a script of keys alone plugs in nothing.
TEST(input_script, the_pad_of_a_pad_script_is_plugged_in_before_the_level_starts) {
  struct prepare_case {
    const char* text;
    bool pad;
  } cases[] = {{"5 pad button 3 down\n", true}, {"5 key W down\n", false}};
  for (const prepare_case& c : cases) {
    SCOPED_TRACE(c.text);
    // The same object serves both passes, so the key script passes only if the parse drops the pad
    // mark left by the first one.
    static input_script s;
    ASSERT_TRUE(parse(c.text, &s));
    input_script_arm(s);
    // Preparing comes after arming and before the start. It attaches the pad but leaves the frame
    // count at -1.
    ASSERT_TRUE(input_script_prepare()) << thread_scratch_text();
    EXPECT_EQ(gamepad_is_connected(0), c.pad);
    EXPECT_EQ(input_script_frame_number(), -1) << "the replay waits for the level";
    ASSERT_TRUE(input_script_start());
    EXPECT_EQ(gamepad_is_connected(0), c.pad) << "the same pad stays";
    input_script_end();
    EXPECT_FALSE(gamepad_is_connected(0));
  }
}

}  // namespace
