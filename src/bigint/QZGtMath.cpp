#include "bigint/QZGtMath.h"

#include <cstdlib>

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

// ---- The unit's state ------------------------------------------------------------------------

namespace gt {
UnitState& State() {
  static UnitState state;
  return state;
}
}  // namespace gt

// ---- Start-up, allocation, temporaries --------------------------------------------------------

void InitializeGtMath() { State(); }

GiantInt NewGiantInt() { return new TGiantInt{}; }

void FreeGiantInt(GiantInt G) { delete G; }

GiantInt popg() {
  UnitState& s = State();
  if (s.inUse == static_cast<int32_t>(s.slots.size())) s.slots.resize(s.slots.size() + 16);
  Slot& slot = s.slots[s.inUse];
  if (!slot.record) {
    slot.record = NewGiantInt();
  } else if (slot.dirty || std::abs(static_cast<int64_t>(slot.record->SignedSize)) > kMaxDigits) {
    clearg(slot.record);
  } else {
    // The clean tail of a given-back temporary means only its counted digits can be non-zero.
    std::memset(slot.record->Digits, 0, sizeof(u32) * CountedSize(slot.record));
    slot.record->SignedSize = 0;
  }
  slot.dirty = false;
  ++s.inUse;
  return slot.record;
}

void pushg(int32_t Count) {
  if (Count <= 0) return;  // a negative count would hand the same records out twice
  UnitState& s = State();
  s.inUse = Count >= s.inUse ? 0 : s.inUse - Count;
}

int32_t GiantIntTemporariesInUse() { return State().inUse; }

void clearg(GiantInt G) { std::memset(G, 0, sizeof(TGiantInt)); }

}  // namespace qz
