#pragma once

// Adds the fonts built into the resources and makes Inter the application's font; after the
// application object exists, before the first window and before any font is looked up.
void installApplicationFonts();
