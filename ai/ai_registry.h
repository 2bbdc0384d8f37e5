#pragma once
// Everything ai/ registers: its hook tables, the goals and actions of the planner, its tweak
// variables and start-up data.

bool ai_register();
