#pragma once

// Starts building the process's font configuration on another thread, so that it is read while
// the application object is made: after the last change to the environment, before the
// application object. installApplicationFonts takes it; without this call, it builds it itself.
void prepareApplicationFonts();

// Adds the fonts built into the resources and makes Inter the application's font; after the
// application object exists, before the first window and before any font is looked up.
void installApplicationFonts();
