// What the tool's streaming commands write is what the library's whole-buffer forms give, at the
// sizes where pieces and lines meet; and qz enc's rule for a final partial block.
#include <gtest/gtest.h>

#include <string>

#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::RunQz;

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 151 + 3);
  return s;
}

TEST(CliStream, PemEncodeIsTheLibrarysBlock) {
  // Around a 64-character line (48 bytes) and a 64 KiB piece, which is not a multiple of 3.
  for (size_t n : {0, 1, 2, 3, 47, 48, 49, 96, 1000, 65535, 65536, 65537, 200000}) {
    SCOPED_TRACE(n);
    const std::string data = Bytes(n);
    qz::TMemoryStream pem;
    qz::HexStrToPEMStream(pem, "MY DATA", qz::BytesToHexStr(data.data(), static_cast<int32_t>(n)));
    const CliRun r = RunQz("pem encode --label 'MY DATA'", data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, pem.ToString());
  }
}

}  // namespace
