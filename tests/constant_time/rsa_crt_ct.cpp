// Checks under Valgrind's memcheck that the RSA private operation's CRT steps neither branch on
// nor index memory by their secrets: the reductions of the input by the primes, the two
// half-size exponentiations with the CRT exponents, Garner's recombination, and the Montgomery
// multiplication the blinding uses. As in powmod_sec_ct.cpp, the secrets are marked undefined,
// memcheck reports every conditional jump and address computed from them, and the results are
// marked defined again and compared with a variable-time reference.
//
// Two passes per key. The whole operation, with the input, dp, dq and q^-1 undefined (the primes
// stay defined there: the exponentiation derives R^2 mod p by a long division once per call,
// which depends on p alone, never on the input). Then the reductions and the recombination with
// the primes, their R^2 and every residue undefined as well.
//
// Usage: qz_rsa_ctcheck portable|adx. Exit codes as qz_ctcheck's.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asymmetric/internal/QZRSACrt.h"

using namespace qz;
using namespace qz::rsa;

namespace {

struct Key {
  int bits;
  const char *n, *d, *p, *q, *dp, *dq, *qinv;
};

// Keys made by openssl genrsa, with the CRT values it wrote.
const Key kKeys[] = {
    {1024,
     "ECBFCCF6EF3132D6210304407792D6CA7A00D8A2468303602688E830BB018D41EA48695ECECAF2FB97179D4AD3A878F8A6409B3C9BD1D2E96"
     "CDF944A1081664D67AA94C950B2A54556A9031AEA52CED45FC0A7715B1A8099024C08D0A2E4DE3C368352A8194E6BF145915B71A99E603DA5"
     "9A00E2A2B9995AB360DB0D0381659D",
     // clang-format off
     "ECA5E816690F8F9634D75417B0AE899F4906B184BBE0D7ADF3B6E40959D47A438A1129AA88209B735B1B52B1EA123C21A7E56A86D1E691E19C5F7C55F05BB849F9051E39FFE3CC188E9C7A1D1B407536668512AE7472BCCC6C1DA416DF7FD0F999C667D4B146DE5E0FC6EE2893519D9D8A136B293594850283BF794EEFECB4ED",
     "F89954B58083538986AE721A6D449CA7D3C00253561C090D5FF9768C33DAD0263A5D8830B9055D2247D4587BCDC766EA8D9630E9323F915690A85AD7D5E3A233",
     "F3CC288B36A9549DC31A2C9C511FFF965A6DF1718AAC5FA3F3F91EA0B92F2F871853C1B55AB6E8C00C0486913BBFE5F4E56383D4C7DE8506493091D09FC728EF",
     "D7E2C8166AC921359019540BB112617CB93DC887388356352040927B84D8A3E45ED134E122FC0E7A23A8BB42A05C66FA90047AEB3870CDB5402083EB65DAADD3",
     "E19781D0C804CA22AD9D73B835AD3951045E85B33DD1A1325218AC09A7320D75A1C22715CC5A42672AF7A9198CC35663553BCF8A3E641E8DA17E0AFF9449B30B",
     // clang-format on
     "DF1DA3D51EBA2FA1C59E55B25712DF480545C5C24748BCC524A773CE9CDE93AE17554091FED41564C5D278AFB70E870194F68650790E79B20"
     "9B9DC2672C1D3BB"},
    {2048,
     "AFB2C94552CF6B938DAB8C06F7D72B833348122E54C28939560980BB34A18D765DE841001676DDF8A9DB1A5784FE16108EC9AD21C1C14AD46"
     "1F61C35C81E222E034BC130DD9B73F5AF363774B10F15B88AE88E1D4E5110CCFBEF7EAF0398770C1BAB9C7B7C90D9D5E68AA9FD6BF1B9866E"
     "328FA3B911659AC6748712440BA8C12E5BCAB4B7E76F54EF4F8F95B4793E4CECEA503AF5FD85FF562D8F2803A330A67A76426BE21DBB93EA9"
     "8A6BCDCF2B69E4F291F44DBD17E8AA975F6C7C17E80C4B7612D6EE12102BB2EF70B622162C0F70F24D92B09806998057EF74EBC9125039760"
     "2D5EFEBA2A88B357CFAE554F0DB7B421EB5B3F5F6623F6D8DF64880F0699",
     // clang-format off
     "145A21ED694FC496D580CB1A1D886BAE6978CE3E56AC28281F9ABF3230410C796B1C55B73462F58871E882EF2365295A26A81EE97B9FAFD2D53C247D685E713822429AB0D5E2C5766EA2D99EA749E78AB67084D1C93A23B792F1659BD14F4E6EF51F966349851FEEA2A36A588431FE7B1F75B4E4D2B1BCB2C68D45FE2C2AAB93EFA0A680FC2CBDB82D45398D65F79F1AF75CB11B385A8F099B1E46BA4B8A43C994AE16AD96BF670E6802A61F76F5FEC88D362B640F92553AA79093E26E3953245E16636AEA9A213F1C9E3FCBE6240C28B78EB6E5E225812D2F5CC120701BEBD00369470F864C453820EC6DA40534AE9EC511127301CC6327322B1FF745651247",
     "ED47E8D9F8B6B67F14D431BFF243EFF2233D5BBF3A09A9F06DE20637729B8D051CCCABE59B3C11A59EDEF27E546ABFBFEF2AFC3A482FFFD59A8397684726774B6A08C9C07ACF755FF1DB3DD4AEF00093C15BFEEA86404ED5D6F0E5397D0DB5B1202550667449611D46C6FEA6A37A0B5B1FA3B73D3F81422710A133B5A465FAD7",
     "BD8F2A48DC1968288E8B1EE38CDC065AF96FF850518CED55CD708426174EFBD5D248B5AD76D9EA138E689D7EB85DF497416EE6489361AA8330CBB64A7B7B592F9CAADF7F7545CE20C94B9B4D46BF167CE8896C50B29DDB81B44803823669CABE9669B430DC758ED0778E9F57B03091F38359C88AA4A74B22E04E289C0B1ECC0F",
     "C5B8100DE1B3CEAA625ED6FDCD105356FF8A577327177A66000A4187DE96439229075B8DBE26F5C57E76E4B5E3FDF7BE25BB39E60ED50067AB934F8CF30CD8871CDA29D39C02571A15DCCCCEF6DEC27C5CB91DD7AAFAD736551EF2C34EB327DD6A9DED3B12573AF73C4D01513613B276C20C97DA0F9AD3D6DD8296261BD1668D",
     "B3AA1205E4B72005F0B4E39E015039A5D86DCC0934824220E50B13F5967A022F7393FEBE5EBBC424AD0172E53C91B0D5FBEAC4D15CFF60C1DF69F5693B087A4BAA4E3A6F7013AD7F5DCB0F737AEE7ABE0118DF54CD36D96A62192F5A2780B5ED565AF1B2AE01AE4EE04289BC6EFE5A175813AD03DB73C4BF55A23ED347A6F4F9",
     // clang-format on
     "CF8F81743FCC5AA7EFBE0D5DC70536B280D76E04E9C11E73DCDAE188DECE3844F6D64DB9C4731CAFE1F7843592C6103D49C01D9584497E676"
     "0E2611A6208D54969CBF07AF13FAF8A60A3544884E6B439EF273AA2C929CDE2FA4AFD930F55953EB12786EF7DE8CB5D5F206BD0F9DAA1C0DF"
     "A861F77602B02F4642137BDE789080"},
};

std::vector<u64> Limbs(const std::string& hex, int count) {
  std::vector<u64> out(static_cast<size_t>(count), 0);
  int bit = 0;
  for (size_t i = hex.size(); i-- > 0; bit += 4) {
    const char c = hex[i];
    const u64 v = c <= '9' ? c - '0' : c - 'A' + 10;
    out[static_cast<size_t>(bit / 64)] |= v << (bit % 64);
  }
  return out;
}

std::vector<u32> Digits(const std::string& hex, int count) {
  std::vector<u64> l = Limbs(hex, (count + 1) / 2);
  std::vector<u32> d(static_cast<size_t>(count));
  mp::FromLimbs(d.data(), l.data(), count);
  return d;
}

int Bits(const std::string& hex) {
  const char c = hex[0];
  const int v = c <= '9' ? c - '0' : c - 'A' + 10;
  return static_cast<int>(hex.size() - 1) * 4 + (32 - __builtin_clz(static_cast<unsigned>(v)));
}

template <typename T>
void Undefined(std::vector<T>& v) {
  VALGRIND_MAKE_MEM_UNDEFINED(v.data(), v.size() * sizeof(T));
}
template <typename T>
void Defined(std::vector<T>& v) {
  VALGRIND_MAKE_MEM_DEFINED(v.data(), v.size() * sizeof(T));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "portable";
  const mp::Kernel kernel = path == "adx" ? mp::Kernel::Adx : mp::Kernel::Portable;
  if (!mp::KernelAvailable(kernel) && !RUNNING_ON_VALGRIND) {
    std::printf("skipped: the %s path is not available on this processor\n", mp::KernelName(kernel));
    return 77;
  }
  if (!RUNNING_ON_VALGRIND) std::printf("note: not under Valgrind, only the results are checked\n");
  std::mt19937_64 rng(1996);
  int failures = 0;
  for (const Key& key : kKeys) {
    const int h = key.bits / 128;  // limbs of each prime
    CrtKey k;
    k.p.Set(Limbs(key.p, h).data(), h);
    k.q.Set(Limbs(key.q, h).data(), h);
    k.pbits = Bits(key.p);
    k.qbits = Bits(key.q);
    k.pl = k.ql = h;
    k.dp = Digits(key.dp, 2 * h);
    k.dq = Digits(key.dq, 2 * h);
    std::vector<u64> t(static_cast<size_t>(7 * h + 2)), qinv = Limbs(key.qinv, h);
    k.qinvR.assign(static_cast<size_t>(h), 0);
    MontMulCt(k.qinvR.data(), qinv.data(), k.p.r2.data(), k.p, t.data());

    // The reference: x^d mod n by the variable-time exponentiation, on defined values.
    const std::vector<u64> n = Limbs(key.n, 2 * h);
    const std::vector<u32> d = Digits(key.d, 4 * h);
    const mp::MontModulus nmod{n.data(), 2 * h, mp::NegInverse64(n[0])};
    std::vector<u64> scratch(CrtScratch(k) + mp::PowModScratch(2 * h, 64 * 2 * h));
    for (int round = 0; round < 2; ++round) {
      std::vector<u64> x(static_cast<size_t>(2 * h)), want(x.size());
      for (u64& w : x) w = rng();
      x.back() = n.back() - 1;  // below n
      int dbits = 32 * 4 * h;
      while (!(d[static_cast<size_t>((dbits - 1) / 32)] >> ((dbits - 1) % 32) & 1)) --dbits;
      mp::PowMod(mp::Kernel::Portable, want.data(), x.data(), d.data(), 4 * h, dbits, nmod, scratch.data());

      // Pass 1: the whole operation.
      std::vector<u64> r = x;
      Undefined(r);
      Undefined(k.dp);
      Undefined(k.dq);
      Undefined(k.qinvR);
      CrtApply(kernel, r.data(), k, scratch.data());
      Defined(r);
      Defined(k.dp);
      Defined(k.dq);
      Defined(k.qinvR);
      if (r != want) {
        std::printf("wrong result: %d bits, round %d, CRT\n", key.bits, round);
        ++failures;
      }

      // Pass 2: the reductions and the recombination with the primes secret too.
      std::vector<u64> wide = x, cp(static_cast<size_t>(h)), m1(cp.size()), m2(cp.size()), back(x.size());
      std::vector<u64> work(static_cast<size_t>(7 * h + 2));
      std::vector<u64>* secrets[] = {&wide, &k.p.m, &k.q.m, &k.p.r2, &k.q.r2, &k.qinvR};
      for (std::vector<u64>* v : secrets) Undefined(*v);
      VALGRIND_MAKE_MEM_UNDEFINED(&k.p.minv, sizeof k.p.minv);
      VALGRIND_MAKE_MEM_UNDEFINED(&k.q.minv, sizeof k.q.minv);
      ReduceCt(cp.data(), wide.data(), k.p, work.data());
      ReduceCt(m2.data(), wide.data(), k.q, work.data());
      // m1 and m2 stand for the two halves' results: any residues below p and q.
      m1 = cp;
      CrtRecombine(back.data(), m1.data(), m2.data(), k, work.data());
      for (std::vector<u64>* v : secrets) Defined(*v);
      VALGRIND_MAKE_MEM_DEFINED(&k.p.minv, sizeof k.p.minv);
      VALGRIND_MAKE_MEM_DEFINED(&k.q.minv, sizeof k.q.minv);
      Defined(back);
      // Recombining x mod p and x mod q gives x back.
      if (back != x) {
        std::printf("wrong recombination: %d bits, round %d\n", key.bits, round);
        ++failures;
      }
    }
    k.Wipe();
  }
  std::printf("%s path, CRT: %s\n", mp::KernelName(kernel),
              failures ? "FAILED" : "no secret-dependent branch or address");
  return failures ? 1 : 0;
}
