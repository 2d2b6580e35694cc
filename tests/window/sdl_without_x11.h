#pragma once

// Forced in front of a source (-include): SDL as built without its X11
// video driver, whose headers then bring no X types.

#include <SDL_config.h>

#undef SDL_VIDEO_DRIVER_X11
