#pragma once

// Registers the QML module "ColorPicker" 1.0: the backend, the wheel, the validator and the
// shared history singleton. Called once before any window is created.
void registerColorPickerTypes();
