#include "bigint/QZGtMath.h"

#include <cstdlib>

#include "bigint/internal/QZGtMathInternal.h"
#include "bigint/internal/QZMpMont.h"
#include "framework/SecureMem.h"

namespace qz {

using namespace gt;

// ---- The unit's state ------------------------------------------------------------------------

namespace gt {

UnitState& State() {
  thread_local UnitState state;
  return state;
}

namespace {
void WipeVector(std::vector<u64>& v) {
  if (!v.empty()) SecureWipe(v.data(), sizeof(u64) * v.size());
}

// A given-back temporary: its counted digits cleared (the clean tail holds the rest at zero),
// or the whole record when it was left in the middle of an operation or its size is damaged.
void ClearSlot(Slot& slot) {
  GiantInt g = slot.record;
  const int64_t n = std::abs(static_cast<int64_t>(g->SignedSize));
  if (slot.dirty || n > kMaxDigits) {
    SecureWipe(g, sizeof(TGiantInt));
  } else {
    SecureWipe(g->Digits, sizeof(u32) * static_cast<size_t>(n));
    g->SignedSize = 0;
  }
  slot.dirty = false;
}
}  // namespace

UnitState::~UnitState() {
  FreeGiantInt(divisor);
  divisor = nullptr;
  for (Slot& s : slots) FreeGiantInt(s.record);
  WipeVector(montModulus);
  WipeVector(montR2);
  WipeVector(powScratch);
}

void WipeScratch(size_t limbs) {
  std::vector<u64>& v = State().powScratch;
  SecureWipe(v.data(), sizeof(u64) * std::min(limbs, v.size()));
}

void ReleaseTemporaries(int32_t base, bool dirty) {
  UnitState& s = State();
  for (int32_t i = base; i < s.inUse; ++i) {
    Slot& slot = s.slots[i];
    slot.dirty |= dirty;
    if (slot.record) ClearSlot(slot);
  }
  s.inUse = base;
}

}  // namespace gt

// ---- Start-up, allocation, temporaries --------------------------------------------------------

void InitializeGtMath() { State(); }

GiantInt NewGiantInt() { return new TGiantInt{}; }

void FreeGiantInt(GiantInt G) {
  if (!G) return;
  SecureWipe(G, sizeof(TGiantInt));
  delete G;
}

void TGiantIntDeleter::operator()(GiantInt G) const { FreeGiantInt(G); }

TGiantIntPtr MakeGiantInt() { return TGiantIntPtr(NewGiantInt()); }

void WipeGiantIntState(bool KeepDivisor) {
  UnitState& s = State();
  if (!KeepDivisor) clearg(s.divisor);
  WipeVector(s.montModulus);
  WipeVector(s.montR2);
  s.montModulus.clear();
  s.montR2.clear();
  WipeVector(s.powScratch);
}

GiantInt popg() {
  UnitState& s = State();
  if (s.inUse == static_cast<int32_t>(s.slots.size())) s.slots.resize(s.slots.size() + 16);
  Slot& slot = s.slots[s.inUse];
  if (!slot.record) {
    slot.record = NewGiantInt();
  } else if (slot.record->SignedSize != 0) {
    // Given back cleared; a record someone wrote to after giving it back is cleared whole.
    clearg(slot.record);
  }
  slot.dirty = false;
  ++s.inUse;
  return slot.record;
}

void pushg(int32_t Count) {
  if (Count <= 0) return;  // a negative count would hand the same records out twice
  UnitState& s = State();
  ReleaseTemporaries(Count >= s.inUse ? 0 : s.inUse - Count, false);
}

int32_t GiantIntTemporariesInUse() { return State().inUse; }

void clearg(GiantInt G) { std::memset(G, 0, sizeof(TGiantInt)); }

}  // namespace qz
