#pragma once

// Registers by name the value types that queued calls and invocations by name carry between the
// GUI thread and the worker, before the first long-lived object exists.
void registerStartupTypes();
