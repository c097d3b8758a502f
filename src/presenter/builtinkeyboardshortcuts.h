#pragma once

#include "keyboardshortcut.h"

#include "listmodel.h"

#include <Qt>

#include <array>

// The program's fixed keyboard shortcuts. The names are what the key handlers of the data view
// look up in the shortcuts model's name-to-code map.
struct PlainKeyShortcut
{
    const char *name;
    const char *description;
    Qt::Key key;
};

struct ModifiedKeyShortcut
{
    const char *name;
    const char *description;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
};

extern const std::array<PlainKeyShortcut, 17> plainKeyShortcuts;
extern const std::array<ModifiedKeyShortcut, 13> modifiedKeyShortcuts;

// Appends both tables, in order, one row insertion per shortcut, to the shortcuts model.
void loadKeyboardShortcuts(ListModel<KeyboardShortcut> *model);
