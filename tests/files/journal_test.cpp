// Cases see only runs that have ended: whether a journal is held is seen here,
// within one process, as another process would see it.
#include "files/journal.h"

#include <gtest/gtest.h>

#include "test_support/test_support.h"

namespace tessarel {
namespace {

TEST(JournalFile, OneHeldIsNeitherMadeNorClaimedAgainUntilItsHolderEnds) {
  const testing::TempDir dir;
  const std::string path = dir / ".tessarel-1.journal";
  {
    JournalFile holder;
    ASSERT_EQ(holder.Create(path), JournalFile::Made::Held);
    JournalFile other;
    EXPECT_EQ(other.Create(path), JournalFile::Made::Taken);
    EXPECT_FALSE(other.Claim(path));
  }
  JournalFile next;
  EXPECT_TRUE(next.Claim(path));
  next.Delete();
}

}  // namespace
}  // namespace tessarel
