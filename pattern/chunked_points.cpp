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

// The first block of a column comes from the heap and the others are mapped
// from the system. Most scans fit in one block, which the heap keeps for the
// next read: a mapping given back after each read of a batch would make the
// system stop the batch's other threads to forget it. A large scan's further
// blocks go back to the system as soon as they are handed on.
double* NewBlock(std::size_t index) {
    if (index == 0) {
        return new double[kBlockValues];
    }
    void* block =
        ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return static_cast<double*>(block);
}

void FreeBlock(double* block, std::size_t index) {
    if (index == 0) {
        delete[] block;
    } else if (block != nullptr) {
        ::munmap(block, kBlockBytes);
    }
}

void ReleaseBlocks(std::vector<double*>& blocks) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        FreeBlock(blocks[k], k);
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
        const std::size_t index = xBlocks_.size();
        double* xBlock = NewBlock(index);
        double* yBlock = nullptr;
        try {
            yBlock = NewBlock(index);
        } catch (...) {
            FreeBlock(xBlock, index);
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
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::size_t take = std::min(left, kBlockValues);
        out.insert(out.end(), blocks[k], blocks[k] + take);
        left -= take;
        FreeBlock(blocks[k], k);
        blocks[k] = nullptr;
    }
    blocks.clear();
}

void ChunkedPoints::MoveTo(std::vector<double>& x, std::vector<double>& y) {
    try {
        MoveColumn(xBlocks_, size_, x);
        MoveColumn(yBlocks_, size_, y);
    } catch (...) {
        // Blocks already handed on are null and keep their places, which
        // say how each was made; the rest go back.
        Clear();
        x.clear();
        y.clear();
        throw;
    }
    size_ = 0;
}

}  // namespace lemvo
