// Digest a file: SHA-1 and SHA-256 of the file named on the command line.
#include <cstdio>
#include <exception>

#include <qz/qz.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: digest_file FILE\n");
    return 2;
  }
  try {
    qz::TQZ_DigestSHA1 sha1(nullptr);
    qz::TQZ_DigestSHA256 sha256(nullptr);
    sha1.CalcDigestOfFile(argv[1]);
    sha256.CalcDigestOfFile(argv[1]);
    std::printf("SHA-1   %s\n", sha1.GetDigestHex().c_str());
    std::printf("SHA-256 %s\n", sha256.GetDigestHex().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "digest_file: %s\n", e.what());
    return 1;
  }
}
