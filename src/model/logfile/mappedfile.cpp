#include "mappedfile.h"

#include <atomic>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The maps open at once, each a range the SIGBUS handler looks the fault's address up in.
struct Slot
{
    std::atomic<bool> taken = false;
    std::atomic<uintptr_t> begin = 0;
    std::atomic<uintptr_t> end = 0;
    std::atomic<bool> lost = false;
};

constexpr int kSlots = 16;
Slot g_slots[kSlots];
uintptr_t g_pageSize = 4096;
struct sigaction g_previous = {};
std::once_flag g_installed;

// A fault inside one of the maps: the page is gone from the file. An anonymous page of zeros
// takes its place, so that the read that faulted goes on, and the map counts as lost. Any other
// fault goes where it went before.
void onBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot &slot : g_slots) {
        if (address < slot.begin.load(std::memory_order_acquire) || address >= slot.end.load(std::memory_order_acquire))
            continue;
        void *page = reinterpret_cast<void *>(address & ~(g_pageSize - 1));
        if (mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.lost.store(true, std::memory_order_release);
            return;
        }
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The fault comes again on return and ends the program, as it would have without this handler.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void installHandler()
{
    g_pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

} // namespace

bool MappedFile::map(int handle, size_t size)
{
    unmap();
    struct stat status = {};
    if (handle < 0 || size == 0 || fstat(handle, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::call_once(g_installed, installHandler);
    int slot = 0;
    for (; slot < kSlots; ++slot) {
        bool expected = false;
        if (g_slots[slot].taken.compare_exchange_strong(expected, true))
            break;
    }
    if (slot == kSlots)
        return false;
    void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0);
    if (mapped == MAP_FAILED) {
        g_slots[slot].taken.store(false);
        return false;
    }
    m_data = static_cast<uint8_t *>(mapped);
    m_size = size;
    m_slot = slot;
    Slot &s = g_slots[slot];
    // The range opens with its end and closes with it, so that the handler never sees half of it.
    s.lost.store(false, std::memory_order_release);
    s.begin.store(reinterpret_cast<uintptr_t>(m_data), std::memory_order_release);
    s.end.store(reinterpret_cast<uintptr_t>(m_data) + size, std::memory_order_release);
    return true;
}

void MappedFile::unmap()
{
    if (!m_data)
        return;
    Slot &s = g_slots[m_slot];
    s.end.store(0, std::memory_order_release);
    s.begin.store(0, std::memory_order_release);
    munmap(m_data, m_size);
    s.taken.store(false, std::memory_order_release);
    m_data = nullptr;
    m_size = 0;
    m_slot = -1;
}

bool MappedFile::lost() const
{
    return m_slot >= 0 && g_slots[m_slot].lost.load(std::memory_order_acquire);
}
