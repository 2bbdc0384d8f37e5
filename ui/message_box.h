#pragma once
// The interface's message box.

// MINIMAL: the user-interface subsystem: the interface's own message box; the shell's shows the
// title and the text (on stderr when headless).
void message_box_show(const char* title, const char* text);

// The result a confirmation box reports for each button: the last button added reports 0, the
// one before it 1, and so on.
using message_box_result_fn = void (*)(int result);
// MINIMAL: the user-interface subsystem: the game-pausing message boxes; a confirmation box is
// shown as text and answered at once as if the button named by `message_box_answer` was pressed
// (none of its buttons: no answer). False without a title, a callback or two buttons.
bool message_box_confirm(const char* title, const char* text, const char* button0, const char* button1,
                         message_box_result_fn result);
// The button the stand-in presses ("MENU_ACCEPT" by default).
void message_box_answer(const char* button);
