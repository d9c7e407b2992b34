#pragma once

#include <cstddef>
#include <vector>

namespace lemvo {

// The points of a scan whose count is known only at its end (a text read as
// it streams by), gathered in blocks mapped from the system so that growing
// never copies and each block goes back to it as soon as it is handed on.
// Handed over to vectors of the exact size, the points are held about once
// all the way: 16 bytes each, plus one block.
class ChunkedPoints {
  public:
    ChunkedPoints() = default;
    ~ChunkedPoints();
    ChunkedPoints(const ChunkedPoints&) = delete;
    ChunkedPoints& operator=(const ChunkedPoints&) = delete;

    // Throws std::bad_alloc when the system has no block to give.
    void Push(double x, double y);
    std::size_t Size() const { return size_; }
    void Clear();

    // Moves the points into `x` and `y` (replacing what they held) and leaves
    // this empty; each block is released once it is copied.
    void MoveTo(std::vector<double>& x, std::vector<double>& y);

  private:
    static void MoveColumn(std::vector<double*>& blocks, std::size_t size,
                           std::vector<double>& out);

    std::vector<double*> xBlocks_;
    std::vector<double*> yBlocks_;
    std::size_t size_ = 0;
};

}  // namespace lemvo
