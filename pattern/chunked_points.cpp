#include "pattern/chunked_points.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace lemvo {

namespace {

// 256 KiB a block: few enough mappings for the largest scan, little left
// unused in the last.
constexpr std::size_t kBlockValues = std::size_t{1} << 15;
constexpr std::size_t kBlockBytes = kBlockValues * sizeof(double);

double* MapBlock() {
    void* block =
        ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<double*>(block);
}

void ReleaseBlocks(std::vector<double*>& blocks) {
    for (double* block : blocks) {
        ::munmap(block, kBlockBytes);
    }
    blocks.clear();
}

}  // namespace

ChunkedPoints::~ChunkedPoints() {
    Clear();
}

void ChunkedPoints::Push(double x, double y) {
    const std::size_t at = size_ % kBlockValues;
    if (at == 0 && size_ / kBlockValues == xBlocks_.size()) {
        // Room for the block's place first, so a failure leaves both lists alike.
        xBlocks_.reserve(xBlocks_.size() + 1);
        yBlocks_.reserve(yBlocks_.size() + 1);
        double* xBlock = MapBlock();
        double* yBlock = nullptr;
        try {
            yBlock = MapBlock();
        } catch (...) {
            ::munmap(xBlock, kBlockBytes);
            throw;
        }
        xBlocks_.push_back(xBlock);
        yBlocks_.push_back(yBlock);
    }
    xBlocks_[size_ / kBlockValues][at] = x;
    yBlocks_[size_ / kBlockValues][at] = y;
    ++size_;
}

void ChunkedPoints::Clear() {
    ReleaseBlocks(xBlocks_);
    ReleaseBlocks(yBlocks_);
    size_ = 0;
}

void ChunkedPoints::MoveColumn(std::vector<double*>& blocks, std::size_t size,
                               std::vector<double>& out) {
    out.clear();
    out.shrink_to_fit();
    // Reserved pages cost nothing until written, and each block goes back as
    // its values are written into them.
    out.reserve(size);
    std::size_t left = size;
    for (double*& block : blocks) {
        const std::size_t take = std::min(left, kBlockValues);
        out.insert(out.end(), block, block + take);
        left -= take;
        ::munmap(block, kBlockBytes);
        block = nullptr;
    }
    blocks.clear();
}

void ChunkedPoints::MoveTo(std::vector<double>& x, std::vector<double>& y) {
    try {
        MoveColumn(xBlocks_, size_, x);
        MoveColumn(yBlocks_, size_, y);
    } catch (...) {
        // Blocks already handed on are null; the rest go back.
        std::erase(xBlocks_, nullptr);
        std::erase(yBlocks_, nullptr);
        Clear();
        x.clear();
        y.clear();
        throw;
    }
    size_ = 0;
}

}  // namespace lemvo
