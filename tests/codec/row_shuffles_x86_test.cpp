// The codec tests see only pixels, which the portable loops would make as
// well: these see that the shuffles take a row's groups, leaving the portable
// loops no more than its tail. The buffers are the row's exact size, for the
// sanitizers to see a step past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/row_shuffles.h"

namespace tessarel {
namespace {

TEST(RowShuffles, MoveEveryWholeGroupOfARow) {
  const bool shuffles = __builtin_cpu_supports("ssse3");
  for (std::size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::uint32_t> argb(n, 0xFF8040C0u);
    std::vector<std::uint8_t> bmp(3 * n), words(2 * n), plane(n / 8);
    struct {
      std::size_t moved, group, tail;  // tail: fewer pixels than this are left
    } const rows[] = {
        {UnpackBmpRow24Shuffled(bmp.data(), argb), 4, 6},  // a group reads 2 pixels on
        {PackBmpRow24Shuffled(argb, bmp.data()), 16, 16},
        {UnpackRawColourShuffled(words.data(), argb), 8, 8},
        {PackRawColourShuffled(argb, words.data()), 8, 8},
        {PackRawMaskShuffled(argb, plane.data()), 16, 16},
    };
    for (const auto& row : rows) {
      if (!shuffles) {
        EXPECT_EQ(row.moved, 0u);
        continue;
      }
      EXPECT_LE(row.moved, n);
      EXPECT_EQ(row.moved % row.group, 0u);
      EXPECT_LT(n - row.moved, row.tail);
    }
  }
}

}  // namespace
}  // namespace tessarel
