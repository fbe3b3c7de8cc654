// Signed big integers of up to 32768 bits in a fixed-size record, handled through pointers.
// The unit is one header over several sources by subject (QZGtMath.cpp: state, allocation and
// temporaries; QZGtMathConvert, Arith, Divide, Power, Gcd, Prime), which share
// bigint/internal/QZGtMathInternal.h.
//
// Argument convention of the whole unit: the number that receives the result is the last
// GiantInt argument (gtog(a, b) sets b to a; addg(a, b) sets b to b + a), except powermodg,
// which overwrites its first. Read-only arguments are `const TGiantInt*`; any argument may be
// the same record as the result unless a function says otherwise.
//
// Invariants every operation keeps and relies on:
//  - normalised: when SignedSize is not 0 the top counted digit is not zero (randg excepted);
//  - clean tail: every digit at index |SignedSize| or above is zero;
//  - zero has SignedSize 0, never a negative zero.
//
// Capacity is checked: a result that would need more than 1024 digits raises EGiantIntError
// and leaves the target unchanged.
//
// Threads: the unit's state (the stack of temporaries, the prepared divisor, the values kept
// for the last odd modulus of powermodg and the exponentiations' scratch) belongs to each
// thread, so separate threads may use the unit at once on separate numbers. What a thread
// prepared stays its own: divgnext and modgnext reduce by the divisor that the calling thread
// prepared (by gtodivisor or powermodg), and a temporary must be given back on the thread that
// took it. One record written by one thread while another reads or writes it is the caller's
// to prevent, as for any object. The state is wiped when the thread ends, a temporary is
// cleared when it is given back, and FreeGiantInt wipes the record before freeing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/SysUtils.h"

namespace qz {

constexpr int32_t kGiantIntDigits = 1024;  // capacity in 32-bit digits
constexpr int32_t kGiantIntBits = kGiantIntDigits * 32;

// A signed integer of up to kGiantIntBits bits: a sign and 32-bit digits, least significant
// first. The functions of this unit take it through a GiantInt pointer and write their result
// over one of their arguments, as their names say (addg(A, B): A := A + B).
struct TGiantInt {
  int32_t SignedSize;                // significant digits; negative for a negative number
  uint32_t Digits[kGiantIntDigits];  // magnitude, least significant digit first
};
static_assert(sizeof(TGiantInt) == 4100, "TGiantInt is a 4100-byte record");

using GiantInt = TGiantInt*;

class EGiantIntError : public EMathError {
 public:
  using EMathError::EMathError;
};

// Start-up of the unit (run by the big-integer subsystem's start-up): creates the starting
// thread's state (every other thread's is created at its first use).
void InitializeGtMath();

// --- Allocation and temporaries -------------------------------------------------------------
GiantInt NewGiantInt();         // all zero; free with FreeGiantInt
void FreeGiantInt(GiantInt G);  // wipes the record, then frees it; null is ignored
// The owner of a record made by NewGiantInt: frees it through FreeGiantInt, wiped.
struct TGiantIntDeleter {
  void operator()(GiantInt G) const;
};
using TGiantIntPtr = std::unique_ptr<TGiantInt, TGiantIntDeleter>;
TGiantIntPtr MakeGiantInt();  // a new zero record, owned
// Wipes the values the calling thread keeps for its last modulus (its Montgomery constants and
// the exponentiations' scratch) and, unless KeepDivisor, its prepared divisor (to zero, as at
// start-up): for a caller whose modulus was secret (a prime under test) once it is done.
void WipeGiantIntState(bool KeepDivisor = false);
// A temporary from the process-wide stack; it reads zero with a clean tail. Give it back with
// pushg before the taking operation returns (last in, first out).
GiantInt popg();
void pushg(int32_t Count);           // gives back the Count most recently taken temporaries
int32_t GiantIntTemporariesInUse();  // the stack top (for checks of popg/pushg balance)
void clearg(GiantInt G);             // all 4100 bytes zero

// --- Assignment and conversion --------------------------------------------------------------
void gtog(const TGiantInt* Src, GiantInt Dst);
void itog(int32_t I, GiantInt G);
void utog(uint32_t U, GiantInt G);
int32_t gtoi(const TGiantInt* G);  // raises "Giant too large for gtoi" from two digits up
// G := the |Count| words, least significant first, negative when Count < 0 (cut to 1024).
// Digits above |Count| are not touched: G must be cleared or no longer than the result.
void pdwtog(const uint32_t* Words, int32_t Count, GiantInt G);
// G := the non-negative number of Count bytes; Reverse: the first byte is the most significant.
void pbtog(const void* Bytes, int32_t Count, GiantInt G, bool Reverse);
// Writes the low Count bytes (up to 4096) of the magnitude; Reverse: fixed-width big-endian.
void gtopb(const TGiantInt* G, void* Dest, int32_t Count, bool Reverse);

// --- Inspection and sign --------------------------------------------------------------------
bool iszero(const TGiantInt* G);
bool isone(const TGiantInt* G);
bool isodd(const TGiantInt* G);
int32_t signg(const TGiantInt* G);
void absg(GiantInt G);
void negg(GiantInt G);
void justg(GiantInt G);
int32_t bytelen(const TGiantInt* G);
int32_t bitlen(const TGiantInt* G);
int32_t bitval(const TGiantInt* G, int32_t Bit);  // the bit's mask when set, else 0

// --- Hexadecimal text -----------------------------------------------------------------------
// Upper-case, eight digits per counted digit; empty for null, zero or negative numbers.
std::string GiantIntToHex(const TGiantInt* G, bool AddZeroByte);
// Big-endian hex text (either case, at most 8192 digits) to a non-negative number.
void HexToGiantInt(const std::string& Hex, GiantInt G);

// --- Addition, subtraction, multiplication, shifts, comparison ------------------------------
void addg(const TGiantInt* A, GiantInt B);              // B := B + A
void iaddg(int32_t I, GiantInt B);                      // B := B + I
void subg(const TGiantInt* A, GiantInt B);              // B := B - A
void mulg(const TGiantInt* A, GiantInt B);              // B := B * A
void squareg(GiantInt A);                               // A := A * A
void shlg(int32_t Bits, GiantInt G);                    // magnitude left (negative Bits: right)
void shrg(int32_t Bits, GiantInt G);                    // magnitude right, sign kept (negative: left)
int32_t compg(const TGiantInt* A, const TGiantInt* B);  // signed: 1, 0 or -1
int32_t numtrailzeros(const TGiantInt* G);
void powerg(int32_t Base, int32_t Exp, GiantInt G);  // Exp <= 0 gives 1

// --- Division and modular arithmetic --------------------------------------------------------
void divg(const TGiantInt* D, GiantInt N);     // N := N div D toward zero; D > 0
void modg(const TGiantInt* D, GiantInt N);     // N := N mod D with the sign of N; D > 0
int32_t idivg(int32_t I, GiantInt G);          // G := G div I; returns |G| mod |I|
int32_t imodg(int32_t I, const TGiantInt* G);  // |G| mod |I|
void bdivg(const TGiantInt* D, GiantInt N);    // N := largest 2^k with 2^k * D <= N, or 0
void gtodivisor(const TGiantInt* D);           // prepares D for divgnext / modgnext
void divgnext(GiantInt N);                     // N := N div (prepared divisor), toward zero
void modgnext(GiantInt N);                     // N := N mod (prepared divisor), in [0, divisor)
// X := X^|E| mod M (M > 0); also prepares M as the divisor of divgnext / modgnext.
void powermodg(GiantInt X, const TGiantInt* E, const TGiantInt* M);
// X := X^|E| mod M (M > 0) as powermodg computes it, for public data, but without preparing M
// as the divisor: the thread's prepared divisor stays as it was, and M may have any length up
// to the capacity (the preparation refuses 16368 bits and more). A zero or negative M raises
// EGiantIntError ("Zero division in powermodg_pub", "Negative divisor is not enabled in
// powermodg_pub") with X unchanged. X may be the same record as E or M.
void powermodg_pub(GiantInt X, const TGiantInt* E, const TGiantInt* M);
// X := X^|E| mod M for an odd M > 0, in constant time with respect to E and X: for secret
// exponents (the RSA private operation). Fixed windows, each table entry taken by a masked scan
// of the whole table, Montgomery multiplication with a masked final subtraction; no branch and
// no memory index depends on a bit of E or X. What may show in the time: the digit count of M,
// and the digit count of E where it exceeds M's (the work runs over max(|E|, |M|) digits), the
// sign of X, and, for an X of more digits than M (never the case in RSA), X's reduction by long
// division. The result always lies in [0, M): E = 0 gives 1, or 0 when M is 1 (where powermodg
// leaves 1). A zero, negative or even M raises EGiantIntError ("Zero division in powermodg_sec",
// "Negative divisor is not enabled in powermodg_sec", "Even modulus in powermodg_sec") before
// anything changes. Unlike powermodg it leaves the prepared divisor of divgnext / modgnext as
// it was, takes no temporaries, and wipes its copies of E and X and its tables before it
// returns. X may be the same record as E or M.
void powermodg_sec(GiantInt X, const TGiantInt* E, const TGiantInt* M);
void gcdg(const TGiantInt* A, GiantInt B);         // B := gcd(A, B)
bool invmodg(const TGiantInt* N, GiantInt X);      // X := X^-1 mod N, or the gcd and false
bool binvg(const TGiantInt* N, GiantInt X);        // as invmodg, power-of-two quotients
bool mod_inverse(const TGiantInt* M, GiantInt X);  // X := X^-1 mod M, or false, X unchanged

// --- Random numbers and primality -----------------------------------------------------------
// G := a random non-negative number below 2^Bits (1..32768); Top1 sets bit Bits-1, Bottom1
// bit 0. Writes the size and the (Bits+31)/32 digits only, and counts them all.
void randg(GiantInt G, int32_t Bits, bool Top1, bool Bottom1);
// Base-210 Fermat test and Rounds Miller-Rabin rounds with random bases; N odd, N >= 3.
bool MillerRabinPrimeTest(const TGiantInt* N, int32_t Rounds);
bool IntIsPrime(int64_t N);  // exact, by trial division
// Primality of |G| (G is left holding |G|): exact for one digit, probabilistic above.
bool isprime(GiantInt G, int32_t Rounds);

}  // namespace qz
