#pragma once

// A copy of some bytes that ends exactly at a page boundary, with a page behind it that can
// be neither read nor written. Handed to a library that is not built with any checks of its
// own, it turns a read one byte past the end into a fault at that very read, in every run,
// instead of a read of whatever the heap holds there. Header only, so that the metafile
// module and the plain drivers of the fuzz harnesses share it without a library.

#include <cstddef>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

class GuardedBuffer
{
public:
    GuardedBuffer(const void *bytes, std::size_t size)
    {
        const long page = sysconf(_SC_PAGESIZE);
        if (page <= 0)
            return;
        const std::size_t pageSize = std::size_t(page);
        const std::size_t dataPages = (size + pageSize - 1) / pageSize;
        if (dataPages > (~std::size_t(0)) / pageSize - 1)
            return;
        const std::size_t length = (dataPages + 1) * pageSize;
        void *base
            = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        char *guard = static_cast<char *>(base) + dataPages * pageSize;
        if (mprotect(guard, pageSize, PROT_NONE) != 0) {
            munmap(base, length);
            return;
        }
        m_base = base;
        m_length = length;
        m_data = guard - size;
        m_size = size;
        if (size != 0)
            std::memcpy(m_data, bytes, size);
    }
    ~GuardedBuffer()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    // False when the memory could not be had; data() is then null.
    bool isValid() const { return m_base != nullptr; }
    char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void *m_base = nullptr;
    std::size_t m_length = 0;
    char *m_data = nullptr;
    std::size_t m_size = 0;
};
