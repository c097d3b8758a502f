#pragma once

#include <cstddef>
#include <cstdint>

// A file mapped read-only, so that its bytes are read straight from the page cache rather than
// copied into fresh memory. A plain map ends the program with SIGBUS when the file shrinks or its
// medium goes away (a card pulled from its reader) while the bytes are read; here the pages that
// are gone read as zeros instead, and lost() turns true, so that the reader can fail as a read
// that failed would.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile() { unmap(); }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Maps the first `size` bytes of the regular file open as `handle`; false, with nothing
    // mapped, for any other file, a map that fails, or too many maps at once.
    bool map(int handle, size_t size);
    void unmap();

    const uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    // Whether a read found bytes of the map gone from the file. Any thread may ask.
    bool lost() const;

private:
    uint8_t *m_data = nullptr;
    size_t m_size = 0;
    int m_slot = -1;
};
