import QtQml

// The entries of a menu that makes them later than itself (KaMenu's `entries`): menu items,
// separators, and instantiators that insert items of their own.
QtObject {
    default property list<QtObject> entries
}
