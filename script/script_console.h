#pragma once
// The mission scripts' console command: "script_user_event NAME" raises the user event (61) with
// the name, as a script's post_event does, for content authors and tests.

bool script_console_register();
