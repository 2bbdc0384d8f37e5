#pragma once
// The fifteen logic and arithmetic functions of mission scripts ("and" to "random").

// Registers them on the function list; false with a reason.
bool script_register_logic_functions();
