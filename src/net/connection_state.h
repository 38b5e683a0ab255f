// Where the player stands in the game's connection: the main window keeps it, the input line and
// the panels read it (the function keys, the map's arrows and some keys work only while playing).
#pragma once

enum { offline = 0, creating = 1, playing = 2, logging_off = 3 };
