#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace logger {

// The memory of a record set's values: large blocks mapped from the system with transparent
// huge pages asked for, handed out front to back and given back all at once by Release. A
// million records then cost a few hundred page faults instead of a hundred thousand, and no
// allocation each. Memory handed out is never reused before Release; deallocate does nothing.
class RecordArena : public std::pmr::memory_resource {
public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena() override { Release(); }

    // Unmaps every block. Nothing allocated from the arena may be used afterwards.
    void Release();

private:
    struct Block {
        void* address;
        std::size_t size;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<Block> blocks_;
    char* next_ = nullptr;  // free space of the last block: [next_, end_)
    char* end_ = nullptr;
};

// Asks for transparent huge pages over the whole 2 MiB pages within [address, address + bytes),
// for large memory filled front to back: fewer page faults, and the memory works the same
// where the system has no huge pages.
void AdviseHugePages(void* address, std::size_t bytes);

}  // namespace logger
