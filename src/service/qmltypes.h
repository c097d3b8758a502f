#pragma once

// Makes the program's classes known to QML under "Kavori" 1.0 and its value types known to the
// meta-type system, once per process, before the first window loads a document. The colour
// picker module comes first.
void registerQmlTypes();
