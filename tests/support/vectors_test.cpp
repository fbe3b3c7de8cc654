/*
 * Walks sha1.txt, checking that repeated input expands to a million bytes and that ten records
 * arrive.
 */
#include "support/VectorFile.h"

TEST(VectorFile, ReadsRecordsAndRepeats) {
  int records = 0;
  qz::test::ForEachVector("sha1.txt", [&](const qz::test::VectorRecord& r) {
    if (r.Has("repeat"))
      EXPECT_EQ(r.Bytes("repeat").size(), 1000000u);
    else
      (void)r.Bytes("in");
    (void)r.Bytes("digest");
    ++records;
  });
  EXPECT_EQ(records, 10);
}
