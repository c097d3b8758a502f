#pragma once

// The OpenGL context that every other context of the process shares with: the browser engine's
// pages reach the windows through it. Qt makes it in the application object's constructor, on
// the main thread, and making it loads the GL driver (with a software driver, its code generator
// too), the longest step before the first window. Made here instead, on a thread of its own after
// the application object, it loads while the main thread sets up the program's objects; the first
// window waits for it, and so does the browser engine.
namespace ShareContext {

// Before the application object, after the browser engine's set-up: holds the place of the share
// context, so that neither Qt nor the browser engine makes one of their own.
void reserve();

// After the application object: makes the context, on a thread of its own where the platform lets
// contexts be made on any thread. Without a reserve() before, it does nothing.
void startMaking();

// Returns once the context is made (at once when it is made or was never started). What draws or
// starts the browser engine calls it first.
void wait();

} // namespace ShareContext
