#include "core/RecordArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace logger {

namespace {

constexpr std::size_t blockSize = std::size_t(64) << 20;
constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t n, std::size_t multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

}  // namespace

void AdviseHugePages(void* address, std::size_t bytes)
{
    const std::uintptr_t begin = RoundUp(reinterpret_cast<std::uintptr_t>(address), hugePage);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(address) + bytes) / hugePage * hugePage;
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void RecordArena::Release()
{
    for (const Block& block : blocks_)
        ::munmap(block.address, block.size);
    blocks_.clear();
    next_ = nullptr;
    end_ = nullptr;
}

void* RecordArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    const auto aligned = [alignment](char* p) {
        return reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(p), alignment));
    };
    if (next_ == nullptr || static_cast<std::size_t>(end_ - aligned(next_)) < bytes) {
        // A small first block keeps a short log (or an online one just begun) small; later
        // blocks are large. The space left in a block that is passed over is not used.
        const std::size_t wanted = blocks_.empty() ? hugePage : blockSize;
        const std::size_t size = RoundUp(bytes + alignment, wanted);
        void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED)
            throw std::bad_alloc();
        AdviseHugePages(address, size);
        blocks_.push_back({address, size});
        next_ = static_cast<char*>(address);
        end_ = next_ + size;
    }
    char* const p = aligned(next_);
    next_ = p + bytes;
    return p;
}

}  // namespace logger
