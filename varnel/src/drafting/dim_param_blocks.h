// Drafting parameter blocks of the old numbered drafting routines: the reader that
// loads one drafting aid (type 25) or dimension (type 26) from its V10 records into
// the blocks "dimswa", "dimstc", "dmcfww" and "xhatch", and the tables that the
// reader and the writer k2523p share. Places are byte offsets into a block.
#pragma once
#include <vector>

#include "zjhost/types.h"

// Loads the entity's parameters, text objects and colour-font-width data into the
// blocks. `type` points to 25 (drafting aid) or 26 (dimension).
void DIM_read_dimension_blocks(const tag_t* entity, const int* type);
// The dimension set: ints D0-D36, reals E0-E25. The aid set: ints A0-A44, reals R0-R21.
void ann_read_dimension_parameter_set(const tag_t* entity, int ints[37], double reals[26]);
void ann_read_aid_parameter_set(const tag_t* entity, int ints[45], double reals[22]);

namespace varnel::drafting::param_blocks {

constexpr int kDimInts = 37;
constexpr int kDimReals = 26;
constexpr int kAidInts = 45;
constexpr int kAidReals = 22;

enum class Blk { Swa, Stc, Cfw, Xh };
struct Place {
  Blk blk;
  int offset;
};

// Ints and reals at a place of its block (bounds-checked by the block).
int get_int(Place p);
void set_int(Place p, int v);
double get_real(Place p);
void set_real(Place p, double v);
// Copies `text` into the character field of `bytes` bytes at the place, cut to
// bytes - 1 and terminated.
void set_chars(Place p, int bytes, const char* text);

// How a value moves between a slot (or record field) and a block place.
//   Copy: as it stands; Low2: bits 0-1; High2: bits 2-3 moved down (reading);
//   Pack: bits 0-1 from the place, bits 2-3 from `dimswa` int 2164 (writing);
//   One / Zero: a constant, no place.
enum class Op { Copy, Low2, High2, Pack, One, Zero };

// A record field (item, counted from 1 in the accessor's int or real output) read
// into a slot.
struct SlotMap {
  int item;
  int slot;
};
// A slot placed into a block place.
struct SlotPlace {
  int slot;
  Place place;
  Op op = Op::Copy;
};
// Where the writer takes one record field from.
struct Source {
  Op op;
  Place place{Blk::Swa, 0};
};

// ---------------------------------------------------------------------------
// Reader: drafting-aid rows by subtype (record 0: read by a routine of its own)
// ---------------------------------------------------------------------------
constexpr int kCenterlineData = 1364;
struct AidRead {
  int record;
  std::vector<SlotMap> ints;
  std::vector<SlotMap> reals;
  bool tail = false;  // the common tail of subtypes 2 and 4
};
const AidRead& aid_read_row(int subtype);
const AidRead& aid_read_tail();

// Placement of the sets. The aid ints depend on the subtype (the dmcfww triples).
std::vector<SlotPlace> aid_int_places(int subtype);
std::vector<SlotPlace> aid_real_places(int subtype);
const std::vector<SlotPlace>& dim_int_places();
const std::vector<SlotPlace>& dim_real_places();
// Dimension record 1362: its ints 1-33 and reals 1-14 into slots.
const std::vector<SlotMap>& dim_1362_int_slots();
const std::vector<SlotMap>& dim_1362_real_slots();

// Crosshatch lines in "xhatch": 20 of 88 bytes from byte 2264, each an offset, a
// count and 20 values; the pattern name (an int length and 60 chars) from 4024.
constexpr int kXhatchLineCounts = 2248;
constexpr int kXhatchLines = 2264;
constexpr int kXhatchLineBytes = 88;
constexpr int kXhatchLineCapacity = 20;
constexpr int kXhatchName = 4024;
constexpr int kXhatchNameChars = 60;

// ---------------------------------------------------------------------------
// Writer rows of k2523p
// ---------------------------------------------------------------------------
struct AidWrite {
  int record;  // 0: es2574 with dimswa real 48
  std::vector<Source> ints;
  std::vector<Source> reals;
  bool cfw;  // colour, font and width written
  Source colour{Op::Zero}, font{Op::Zero}, width{Op::Zero};
};
const AidWrite& aid_write_row(int subtype);
const std::vector<Source>& dim_1362_int_sources();
const std::vector<Source>& dim_1362_real_sources();

}  // namespace varnel::drafting::param_blocks
