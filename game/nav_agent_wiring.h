#pragma once
// Installs the AI's answers to what navigation asks about characters and vehicles
// (ai/navigation/nav_ai_services.h): the crowd of a cell, the human and vehicle obstacle tests and
// the vehicles' footprints.

bool nav_agent_wiring_install();
