// Event slots of the old post routines: 37 slots, each free or holding one event that
// the post records of V8-era parameter sets describe.
#include <array>

#include "zjhost/cam_records.h"
#include "zjhost/system.h"

namespace {
using zjhost::cam::EventSlot;
using zjhost::cam::kEventSlots;

// The table is allocated on first use and not deleted, so it remains valid for code that runs
// during static destruction. Callers count slots from 1, so slot n lives at index n - 1.
std::array<EventSlot, kEventSlots>& slots() {
  static auto* s = new std::array<EventSlot, kEventSlots>{};
  return *s;
}
// The comma expression registers the hook during static initialization; the hook assigns a fresh
// array, which frees all slots at once.
[[maybe_unused]] const bool kSlotsReset = (zjhost::register_reset_hook("event slots", [] { slots() = {}; }), true);

bool in_range(int slot) { return slot >= 1 && slot <= kEventSlots; }
}  // namespace

// Mode 0 frees slot `which`. Mode 1 stores an event, and `which` is then its kind, not a slot
// number. Status is 0 when done, 1 for a bad argument or slot, 2 when no slot is free, or the
// value `enter` returned.
void ump080(const int* mode, const int* which, const int* flag1, const int* flag2, const double reals[3], int* status) {
  if (status != nullptr) *status = 1;
  if (auto st = zjhost::enter("ump080", mode, which, flag1, flag2)) {
    if (status != nullptr) *status = *st;
    return;
  }
  if (mode == nullptr || which == nullptr || status == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ump080: null argument");
    return;
  }
  if (*mode == 0) {
    if (!in_range(*which)) return;
    slots()[static_cast<std::size_t>(*which - 1)] = EventSlot{};
    *status = 0;
    return;
  }
  if (*mode != 1 || flag1 == nullptr || flag2 == nullptr || reals == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ump080: mode %d", *mode);
    return;
  }
  // The lowest free slot wins: with 1 and 3 taken, the event goes to 2.
  for (EventSlot& s : slots()) {
    if (s.used) continue;
    s.used = true;
    s.kind = *which;
    s.flag1 = *flag1;
    s.flag2 = *flag2;
    for (int k = 0; k < 3; ++k) s.reals[k] = reals[k];
    *status = 0;
    return;
  }
  *status = 2;
}

// The outputs are zeroed before `enter`, so an early return looks the same as a free slot.
void ump081(const int* slot, int* used, int* flag1, int* kind, double reals[3]) {
  if (used != nullptr) *used = 0;
  if (flag1 != nullptr) *flag1 = 0;
  if (kind != nullptr) *kind = 0;
  if (reals != nullptr) reals[0] = reals[1] = reals[2] = 0.0;
  if (zjhost::enter("ump081", slot)) return;
  if (slot == nullptr || used == nullptr || flag1 == nullptr || kind == nullptr || reals == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "ump081: null argument");
    return;
  }
  if (!in_range(*slot)) return;
  const EventSlot& s = slots()[static_cast<std::size_t>(*slot - 1)];
  if (!s.used) return;
  *used = 1;
  *flag1 = s.flag1;
  *kind = s.kind;
  for (int k = 0; k < 3; ++k) reals[k] = s.reals[k];
}

namespace zjhost::cam {
EventSlot event_slot(int slot) { return in_range(slot) ? slots()[static_cast<std::size_t>(slot - 1)] : EventSlot{}; }
void set_event_slot(int slot, const EventSlot& value) {
  // An out-of-range slot is ignored; otherwise the whole slot is replaced, its used flag included.
  if (in_range(slot)) slots()[static_cast<std::size_t>(slot - 1)] = value;
}
}  // namespace zjhost::cam
