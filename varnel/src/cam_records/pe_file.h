// The parameter-entity work file "PEFILE" of V4 and V5 parts and the frame every
// per-kind converter of it shares.
#pragma once
#include <vector>

#include "zjhost/system.h"
#include "zjhost/types.h"

// The converters of the old parameter entities: each reads its entity's ints and
// reals back from the work file at `position` with the counts of its row.
void pe_convert_global(int position, int int_count, int real_count, const int* file);
void pe_convert_lathe_global(int position, int int_count, int real_count, const int* file);
void pe_convert_mill_global(int position, int int_count, int real_count, const int* file);
void pe_convert_profile(int position, int int_count, int real_count, const int* file);
void pe_convert_pocket(int position, int int_count, int real_count, const int* file);
void pe_convert_zigzag(int position, int int_count, int real_count, const int* file);
void pe_convert_plm(int position, int int_count, int real_count, const int* file);
void pe_convert_rtd(int position, int int_count, int real_count, const int* file);
void pe_convert_zzsurf(int position, int int_count, int real_count, const int* file);
void pe_convert_rough(int position, int int_count, int real_count, const int* file);
void pe_convert_finish(int position, int int_count, int real_count, const int* file);
void pe_convert_groove(int position, int int_count, int real_count, const int* file);
void pe_convert_thread(int position, int int_count, int real_count, const int* file);
void pe_convert_drill(int position, int int_count, int real_count, const int* file);

namespace varnel::cam {

// Degrees to radians as the old parameter data were converted (four units in the last
// place below the double nearest to pi/180).
constexpr double kOldDegreeFactor = 0.01745329251994328;

// An old entity's values as read back from the work file, numbered from 1; a number
// past the end reads 0.
struct OldValues {
  std::vector<int> ints;
  std::vector<double> reals;
  int I(int n) const { return n >= 1 && static_cast<std::size_t>(n) <= ints.size() ? ints[static_cast<std::size_t>(n - 1)] : 0; }
  double R(int n) const {
    return n >= 1 && static_cast<std::size_t>(n) <= reals.size() ? reals[static_cast<std::size_t>(n - 1)] : 0.0;
  }
};

// A host parameter block by name.
inline zjhost::GlobalBlock& pe_block(const char* name) { return *zjhost::block(name); }

// Where a copied field's value comes from: nothing (the field keeps its loaded value),
// old int n, old int n + 1, old real n, old real n in radians, or a fixed value.
struct Source {
  enum How : char { kNone, kInt, kIntPlusOne, kReal, kRadians, kFixed } how = kNone;
  int n = 0;
  double fixed = 0.0;
};
constexpr Source kKeep{};
constexpr Source In(int n) { return {Source::kInt, n, 0.0}; }
constexpr Source InPlus1(int n) { return {Source::kIntPlusOne, n, 0.0}; }
constexpr Source Rn(int n) { return {Source::kReal, n, 0.0}; }
constexpr Source Radians(int n) { return {Source::kRadians, n, 0.0}; }
constexpr Source Fixed(double v) { return {Source::kFixed, 0, v}; }

// A run of `count` fields of one block from byte `byte` on, ints ('i', 4 bytes apart)
// or doubles ('d', 8 bytes apart); the k-th field takes the source's (n + k)-th value.
struct Target {
  const char* block;
  int byte;
  char type;
  int count;
};
void pe_copy(const OldValues& v, const Target& target, const Source& source);

// Steps 1 and 2 of the frame: the kind into the `globap` int at byte 520, its
// defaults loaded with the selector, the old values read back.
OldValues pe_load_kind(int kind, int selector, int position, int int_count, int real_count, const int* file);
// Steps 4 and 5: the entity created from the blocks and given its name.
void pe_create_named_entity(int kind, const char* name);

}  // namespace varnel::cam
