#pragma once

#include <QLibrary>
#include <QString>

// A C library loaded when its first caller needs it rather than with the program. Every library
// the program links is loaded at each start, and every symbol of every library is looked up
// through all of them, before the first window can draw; a library that only a later, rarer
// action needs (a transfer, an archive) and the libraries it links cost nothing until then. The
// caller keeps the functions it calls in a table of pointers, filled once through resolve().
class LateLibrary
{
public:
    // The library's file as the dynamic loader finds it, its soname ("libzip.so.4"), which
    // pellaris_late_library gives the build.
    explicit LateLibrary(const char *fileName) : m_library(QString::fromLatin1(fileName)) { }

    // Sets `function` to the library's symbol `name`, loading the library at the first call. False
    // when the library or the symbol is missing; errorString() then says which.
    template <typename Function>
    bool resolve(Function *&function, const char *name)
    {
        function = reinterpret_cast<Function *>(m_library.resolve(name));
        return function != nullptr;
    }

    QString errorString() const { return m_library.errorString(); }

private:
    QLibrary m_library;
};
