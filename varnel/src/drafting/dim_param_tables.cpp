// The tables of the drafting parameter blocks: which record fields the reader puts
// into which slots, where the slots go in the blocks, and where k2523p takes each
// record field back from.
#include "drafting/dim_param_blocks.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "zjhost/system.h"

namespace varnel::drafting::param_blocks {

namespace {

// Describes as data how drafting values travel between record fields, numbered slots and byte
// offsets in the four blocks. When reading, a SlotMap takes a record item to a slot and a
// SlotPlace takes the slot to one or more block places; when writing, a Source list names the
// place of each record item in record order. The two directions must agree, so a changed slot or
// offset on the reading side needs the same change in the matching write row. Rows are
// function-local statics built on first use, and the place accessors look the block up at each
// call.
constexpr Place swa(int offset) { return {Blk::Swa, offset}; }
constexpr Place stc(int offset) { return {Blk::Stc, offset}; }
constexpr Place cfw(int offset) { return {Blk::Cfw, offset}; }
constexpr Place xh(int offset) { return {Blk::Xh, offset}; }

// items first..first+count-1 into slots slot..slot+count-1
void run(std::vector<SlotMap>& out, int first, int slot, int count) {
  // For example run(out, 8, 13, 7) maps items 8 to 14 into slots 13 to 19. Items count from 1 and
  // slots from 0.
  for (int k = 0; k < count; ++k) out.push_back({first + k, slot + k});
}

zjhost::GlobalBlock& block_of(Blk b) {
  switch (b) {
    case Blk::Swa: return *zjhost::block("dimswa");
    case Blk::Stc: return *zjhost::block("dimstc");
    case Blk::Cfw: return *zjhost::block("dmcfww");
    case Blk::Xh: break;
  }
  return *zjhost::block("xhatch");
}

// Thirteen and up to twenty share the record and places of subtype 5. The row functions ask this
// before their switch, because those numbers have no case there and would get the default row.
bool centerline(int subtype) { return subtype == 5 || (subtype >= 13 && subtype <= 20); }

Source copy(Place p) { return {Op::Copy, p}; }
const Source kOne{Op::One};
const Source kZero{Op::Zero};

std::vector<Source> copies(Blk blk, std::initializer_list<int> offsets) {
  std::vector<Source> out;
  for (int o : offsets) out.push_back(copy({blk, o}));
  return out;
}

// ints 8-14 of the aid records 1192, 1190 and 1188: dimstc ints 4184-4208
void stc_run(std::vector<Source>& out) {
  for (int k = 0; k < 7; ++k) out.push_back(copy(stc(4184 + 4 * k)));
}

}  // namespace

int get_int(Place p) { return block_of(p.blk).get_int(static_cast<std::size_t>(p.offset)); }
void set_int(Place p, int v) { block_of(p.blk).set_int(static_cast<std::size_t>(p.offset), v); }
double get_real(Place p) { return block_of(p.blk).get_real(static_cast<std::size_t>(p.offset)); }
void set_real(Place p, double v) { block_of(p.blk).set_real(static_cast<std::size_t>(p.offset), v); }

// A field that does not lie wholly inside the block is skipped without a message. Testing the
// offset against the size first keeps the unsigned subtraction from wrapping.
void set_chars(Place p, int bytes, const char* text) {
  zjhost::GlobalBlock& b = block_of(p.blk);
  const auto at = static_cast<std::size_t>(p.offset);
  const auto width = static_cast<std::size_t>(bytes);
  if (bytes < 1 || at > b.size() || b.size() - at < width) return;
  // With a field of 32 bytes and a text of 40, 31 bytes are copied and the terminator goes to the
  // last byte. The cut counts bytes, not characters, and bytes behind the terminator keep their
  // former content.
  const std::size_t n = std::min(std::strlen(text), width - 1);
  std::memcpy(b.data() + at, text, n);
  b.data()[at + n] = '\0';
}

const AidRead& aid_read_tail() {
  static const AidRead tail = [] {
    // The record number is 0 because the tail is not read by itself: its maps are applied to the
    // ints and reals already fetched for the row that has the tail flag.
    AidRead t{0, {}, {{1, 0}, {2, 2}, {3, 3}, {4, 8}, {5, 9}, {6, 10}}};
    run(t.ints, 8, 13, 7);
    // Items 15 to 20 go to no slot; the write rows of records 1192, 1190 and 1188 put six zeros
    // there.
    t.ints.insert(t.ints.end(), {{21, 20}, {22, 23}, {23, 24}});
    return t;
  }();
  return tail;
}

const AidRead& aid_read_row(int subtype) {
  // Items 2 and 5 are left out because ann_read_aid_parameter_set derives slots 4 and 2 from them
  // itself. Item 7 has no slot either, since slot 7 takes the link count.
  static const AidRead k2{1192, {{1, 0}, {3, 6}, {4, 1}, {6, 9}}, {}, true};
  static const AidRead k3 = [] {
    // This row repeats the int maps of the tail instead of setting the flag, because its reals
    // differ: real 3 goes to slot 8 here, but to slot 3 in the tail.
    AidRead r{1190, {{1, 0}, {2, 6}, {3, 1}, {4, 2}, {5, 9}, {6, 3}}, {{1, 0}, {2, 2}, {3, 8}, {4, 9}, {5, 10}}};
    run(r.ints, 8, 13, 7);
    r.ints.insert(r.ints.end(), {{21, 20}, {22, 23}, {23, 24}});
    return r;
  }();
  static const AidRead k4{1188, {{1, 0}, {2, 6}, {3, 1}, {4, 2}, {5, 3}, {6, 8}}, {}, true};
  static const AidRead kCline{kCenterlineData,
                              {{1, 0}, {2, 6}, {3, 20}, {4, 23}, {5, 25}, {6, 26}},
                              {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 7}, {6, 8}, {7, 9}, {8, 10}, {9, 11}}};
  static const AidRead kXhatch = [] {
    // Item 5 is passed over, and the write row puts a constant zero in its position. Items 6 to 9
    // land in slots 25 to 28, just ahead of the pattern name, which fills slots 29 to 44.
    AidRead r{1218, {{1, 0}, {2, 6}, {3, 20}, {4, 23}, {6, 25}, {7, 26}, {8, 27}, {9, 28}}, {{1, 0}}};
    run(r.reals, 2, 14, 7);
    r.reals.insert(r.reals.end(), {{9, 21}, {10, 3}, {11, 8}, {12, 9}, {13, 10}});
    return r;
  }();
  // With record 0 no accessor is called and no maps are applied; the subtype-7 case of
  // ann_read_aid_parameter_set supplies the values.
  static const AidRead k7{0, {}, {}};
  static const AidRead k8{1182, {{1, 0}, {2, 6}, {3, 20}, {4, 23}, {5, 24}},
                          {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {6, 9}, {7, 10}}};
  static const AidRead k9{1196, {{1, 0}, {2, 6}, {3, 20}, {4, 23}, {5, 24}},
                          {{1, 0}, {2, 2}, {3, 3}, {4, 8}, {5, 9}, {6, 10}}};
  // item 1 of the symbol block is its link
  static const AidRead k10{1200, {{1, 21}, {2, 22}, {3, 6}, {4, 23}, {5, 24}}, {{1, 11}, {2, 12}, {3, 13}}};
  static const AidRead k11{1222, {{1, 0}, {2, 6}, {3, 20}, {4, 23}, {5, 2}},
                           {{1, 0}, {2, 4}, {3, 2}, {4, 3}, {5, 8}, {6, 9}, {7, 10}}};
  static const AidRead kOther{1194, {{1, 0}, {2, 4}, {3, 20}, {4, 23}, {5, 24}, {6, 6}},
                              {{1, 0}, {2, 8}, {3, 9}, {4, 10}}};
  if (centerline(subtype)) return kCline;
  switch (subtype) {
    case 2: return k2;
    case 3: return k3;
    case 4: return k4;
    case 6:
    case 12: return kXhatch;
    case 7: return k7;
    case 8: return k8;
    case 9: return k9;
    case 10: return k10;
    case 11: return k11;
    default: return kOther;
  }
}

std::vector<SlotPlace> aid_int_places(int subtype) {
  // A slot may be listed more than once: slot 2 goes to both 2008 and 2176, because different
  // write rows take it from different offsets. Slot 4 is split into two bit pairs: the value 9
  // puts 1 at 2076 and 2 at 2164, and Op::Pack joins them to 9 again.
  std::vector<SlotPlace> p = {
      {0, swa(2116)},  {1, swa(2108)},  {2, swa(2008)},  {3, stc(4032)},  {4, swa(2076), Op::Low2},
      {4, swa(2164), Op::High2},        {5, swa(2072)},  {6, swa(2112)},  {7, stc(4036)},
      {8, stc(4212)},  {9, swa(2104)},  {2, swa(2176)},  {10, swa(2132)}, {11, swa(2136)},
      {12, swa(2140)}, {20, swa(2156)}, {21, swa(2168)}, {22, swa(2172)},
  };
  for (int k = 0; k < 7; ++k) p.push_back({13 + k, stc(4184 + 4 * k)});
  // colour-font-width: (A23, A24, A6) or (A23, A6)
  int triple = 0;
  // Each triple takes 12 bytes and the ranges do not overlap: subtype 3, for example, uses 212,
  // 216 and 220. Subtype 2 has no triple here, since its write row takes colour and width from 312
  // and 320, which are filled when the text objects are read.
  switch (subtype) {
    case 3: triple = 212; break;
    case 4: triple = 200; break;
    case 8: triple = 232; break;
    case 9: triple = 244; break;
    case 10: triple = 256; break;
    default: break;
  }
  if (triple != 0) {
    p.insert(p.end(), {{23, cfw(triple)}, {24, cfw(triple + 4)}, {6, cfw(triple + 8)}});
  } else if (centerline(subtype)) {
    // Only two values are kept, because the write row gives the font as a constant one. Slots 25
    // and 26 are also copied to "xhatch" by the loop below.
    p.insert(p.end(), {{23, cfw(224)}, {6, cfw(228)}, {25, stc(4336)}, {26, swa(2180)}});
  } else if (subtype == 6 || subtype == 12) {
    // a subtype-12 crosshatch is written back from the same places as subtype 6
    p.insert(p.end(), {{23, cfw(268)}, {6, cfw(272)}});
  } else if (subtype == 11) {
    // k2523p takes int 4 of record 1222 from here: placed so that it survives the round trip
    p.push_back({23, cfw(268)});
  }
  // These two loops run for every subtype. The four ints fill bytes 2248 to 2260 and so end where
  // the line records begin.
  for (int k = 0; k < 4; ++k) p.push_back({25 + k, xh(kXhatchLineCounts + 4 * k)});
  // The name travels as 16 ints, 64 bytes in all: its length and its 60 characters. The slots end
  // at 44, the last of the aid set.
  for (int k = 0; k < 16; ++k) p.push_back({29 + k, xh(kXhatchName + 4 * k)});
  return p;
}

std::vector<SlotPlace> aid_real_places(int subtype) {
  std::vector<SlotPlace> p = {{0, swa(48)}, {1, swa(40)}};
  // One slot is spread over the offsets that the write rows of the different subtypes read: slot 2
  // is taken from 80 for subtypes 2, 3 and 4, from 136 for centerlines, from 168 for subtype 8,
  // from 176 for 9 and from 304 for 11.
  for (int o : {80, 136, 168, 176, 304}) p.push_back({2, swa(o)});
  for (int o : {56, 64, 144, 184}) p.push_back({3, swa(o)});
  p.push_back({3, xh(136)});
  for (int o : {72, 128, 152, 296}) p.push_back({4, swa(o)});
  int slot = 5;
  // The offsets are in slot order, 5 to 13, and not in ascending order: slot 11 goes to 288, slots
  // 12 and 13 to 248 and 256.
  for (int o : {112, 120, 160, 208, 216, 224, 288, 248, 256}) p.push_back({slot++, swa(o)});
  // For centerlines slot 11 holds real 9 of the record, and the write row takes that from 336.
  if (centerline(subtype)) p.push_back({11, swa(336)});
  for (int k = 0; k < 4; ++k) p.push_back({14 + k, xh(104 + 8 * k)});
  for (int k = 0; k < 4; ++k) p.push_back({18 + k, xh(72 + 8 * k)});
  return p;
}

const std::vector<SlotPlace>& dim_int_places() {
  static const std::vector<SlotPlace> p = [] {
    std::vector<SlotPlace> v;
    int slot = 0;
    // Position in this list decides the slot, 0 to 16, so an offset inserted in the middle would
    // shift those behind it.
    for (int o : {2116, 2060, 2016, 2020, 2032, 2024, 2036, 2028, 2040, 2044, 2048, 2052, 2056, 2064, 2068, 2080,
                  2084})
      v.push_back({slot++, swa(o)});
    // Slot 17 is split into bit pairs like slot 4 of the aid set, and slot 20 is placed in two
    // blocks.
    v.insert(v.end(), {{17, swa(2076), Op::Low2},
                       {17, swa(2164), Op::High2},
                       {18, swa(2072)},
                       {19, swa(2112)},
                       {20, swa(2012)},
                       {20, stc(4316)}});
    slot = 21;
    // The six offsets serve slots 21 to 26. Slot 27 has no place in this table, because its target
    // depends on the subtype; place_dimension puts it there.
    for (int o : {2108, 2004, 2008, 2104, 2092, 2088}) v.push_back({slot++, swa(o)});
    v.insert(v.end(), {{28, swa(2128)}, {29, swa(2132)}});
    slot = 30;
    for (int o : {2140, 2144, 2148, 2152, 2156, 2184, 2188}) v.push_back({slot++, swa(o)});
    return v;
  }();
  return p;
}

const std::vector<SlotPlace>& dim_real_places() {
  static const std::vector<SlotPlace> p = [] {
    std::vector<SlotPlace> v;
    int slot = 0;
    for (int o : {48, 40, 8, 16, 80, 56, 64, 72, 0, 112, 120, 128, 192, 200, 208, 216, 224, 248, 256})
      v.push_back({slot++, swa(o)});
    // Slot 21 is left out: the parameter-set reader gives it nothing beyond its initial zero.
    v.insert(v.end(), {{19, swa(312)}, {20, stc(112)}, {22, swa(320)}, {23, swa(344)}, {24, swa(232)},
                       {25, swa(240)}});
    return v;
  }();
  return p;
}

const std::vector<SlotMap>& dim_1362_int_slots() {
  static const std::vector<SlotMap> m = [] {
    std::vector<SlotMap> v;
    // Items 1 to 26 go to slots 0 to 25, item 27 to slot 28 and items 28 to 33 to slots 31 to 36.
    // The gaps at 26, 27, 29 and 30 are for values from other records.
    run(v, 1, 0, 26);
    v.push_back({27, 28});
    run(v, 28, 31, 6);
    return v;
  }();
  return m;
}

const std::vector<SlotMap>& dim_1362_real_slots() {
  static const std::vector<SlotMap> m = [] {
    std::vector<SlotMap> v{{1, 0}};
    // Slot 1 and slots 8 to 10 are skipped, since they come from records 106, 62 and 1070. Items 8
    // to 13 therefore resume at slot 11.
    run(v, 2, 2, 6);
    run(v, 8, 11, 6);
    v.push_back({14, 23});
    return v;
  }();
  return m;
}

const AidWrite& aid_write_row(int subtype) {
  // Here the second int takes only the low bit pair, without the pair at 2164 that the subtype-2
  // row packs in. Colour and width come from 312 and 320, the slot that read_text_objects fills
  // for the texts of subtypes 1 and 22.
  static const AidWrite k1{1194,
                           {copy(swa(2116)), {Op::Low2, swa(2076)}, copy(swa(2156)), copy(cfw(312)), kOne,
                            copy(cfw(320))},
                           copies(Blk::Swa, {48, 208, 216, 224}),
                           true,
                           copy(cfw(312)),
                           kOne,
                           copy(cfw(320))};
  static const AidWrite k2 = [] {
    AidWrite w{1192,
               {copy(swa(2116)), {Op::Pack, swa(2076)}, copy(cfw(320)), copy(swa(2108)), copy(swa(2008)),
                copy(swa(2104)), copy(stc(4036))},
               copies(Blk::Swa, {48, 80, 56, 208, 216, 224}),
               true,
               copy(cfw(312)),
               kOne,
               copy(cfw(320))};
    // The order of appending is the record order: 7 ints above, 7 from "dimstc", 6 zeros and 3
    // more make the 23 ints of the record.
    stc_run(w.ints);
    w.ints.insert(w.ints.end(), 6, kZero);
    w.ints.insert(w.ints.end(), {copy(swa(2156)), copy(cfw(312)), kOne});
    return w;
  }();
  static const AidWrite k3 = [] {
    AidWrite w{1190,
               {copy(swa(2116)), copy(cfw(220)), copy(swa(2108)), copy(swa(2008)), copy(swa(2104)),
                copy(stc(4032)), copy(stc(4036))},
               copies(Blk::Swa, {48, 80, 208, 216, 224}),
               true,
               copy(cfw(212)),
               copy(cfw(216)),
               copy(cfw(220))};
    stc_run(w.ints);
    w.ints.insert(w.ints.end(), 6, kZero);
    w.ints.insert(w.ints.end(), {copy(swa(2156)), copy(cfw(212)), copy(cfw(216))});
    return w;
  }();
  static const AidWrite k4 = [] {
    AidWrite w{1188,
               {copy(swa(2116)), copy(cfw(208)), copy(swa(2108)), copy(swa(2008)), copy(stc(4032)),
                copy(stc(4212)), copy(stc(4036))},
               copies(Blk::Swa, {48, 80, 64, 208, 216, 224}),
               true,
               copy(cfw(200)),
               copy(cfw(204)),
               copy(cfw(208))};
    stc_run(w.ints);
    w.ints.insert(w.ints.end(), 6, kZero);
    w.ints.insert(w.ints.end(), {copy(swa(2156)), copy(cfw(200)), copy(cfw(204))});
    return w;
  }();
  static const AidWrite kCline{
      kCenterlineData,
      {copy(swa(2116)), copy(cfw(228)), copy(swa(2156)), copy(cfw(224)), copy(stc(4336)), copy(swa(2180))},
      copies(Blk::Swa, {48, 136, 144, 152, 160, 208, 216, 224, 336}),
      true,
      copy(cfw(224)),
      kOne,
      copy(cfw(228))};
  static const AidWrite kXhatch = [] {
    AidWrite w{1218,
               {copy(swa(2116)), copy(cfw(272)), copy(swa(2156)), copy(cfw(268)), kZero},
               {copy(swa(48))},
               true,
               copy(cfw(268)),
               kOne,
               copy(cfw(272))};
    // These loops undo the placement of aid slots 25 to 28, 14 to 17 and 18 to 21, in the item
    // order of the read row.
    for (int k = 0; k < 4; ++k) w.ints.push_back(copy(xh(kXhatchLineCounts + 4 * k)));
    for (int k = 0; k < 4; ++k) w.reals.push_back(copy(xh(104 + 8 * k)));
    for (int k = 0; k < 4; ++k) w.reals.push_back(copy(xh(72 + 8 * k)));
    w.reals.push_back(copy(xh(136)));
    for (int o : {208, 216, 224}) w.reals.push_back(copy(swa(o)));
    return w;
  }();
  static const AidWrite k7{0, {}, {copy(swa(48))}, false};
  static const AidWrite k8{1182,
                           {copy(swa(2116)), copy(cfw(240)), copy(swa(2156)), copy(cfw(232)), copy(cfw(236))},
                           copies(Blk::Swa, {48, 168, 64, 128, 208, 216, 224}),
                           true,
                           copy(cfw(232)),
                           copy(cfw(236)),
                           copy(cfw(240))};
  static const AidWrite k9{1196,
                           {copy(swa(2116)), copy(cfw(252)), copy(swa(2156)), copy(cfw(244)), copy(cfw(248))},
                           copies(Blk::Swa, {48, 176, 184, 208, 216, 224}),
                           true,
                           copy(cfw(244)),
                           copy(cfw(248)),
                           copy(cfw(252))};
  // int 1 is the symbol block's link
  static const AidWrite k10{1200,
                            {copy(swa(2168)), copy(swa(2172)), copy(cfw(264)), copy(cfw(256)), copy(cfw(260))},
                            copies(Blk::Swa, {288, 248, 256}),
                            true,
                            copy(cfw(256)),
                            copy(cfw(260)),
                            copy(cfw(264))};
  static const AidWrite k11{1222,
                            {copy(swa(2116)), copy(swa(2112)), copy(swa(2156)), copy(cfw(268)), copy(swa(2176))},
                            {copy(swa(48)), copy(swa(296)), copy(swa(304)), copy(xh(136)), copy(swa(208)),
                             copy(swa(216)), copy(swa(224))},
                            false};
  if (centerline(subtype)) return kCline;
  switch (subtype) {
    case 2: return k2;
    case 3: return k3;
    case 4: return k4;
    case 6:
    case 12: return kXhatch;
    case 7: return k7;
    case 8: return k8;
    case 9: return k9;
    case 10: return k10;
    case 11: return k11;
    default: return k1;
  }
}

const std::vector<Source>& dim_1362_int_sources() {
  static const std::vector<Source> s = [] {
    std::vector<Source> v = copies(Blk::Swa, {2116, 2060, 2016, 2020, 2032, 2024, 2036, 2028, 2040, 2044, 2048,
                                              2052, 2056, 2064, 2068, 2080, 2084});
    // This is item 18, the counterpart of the split slot 17. With the 17 sources before it and the
    // 15 after it the list has the 33 ints of the record.
    v.push_back({Op::Pack, swa(2076)});
    for (const Source& x : copies(Blk::Swa, {2072, 2112, 2012, 2108, 2004, 2008, 2104, 2092, 2128, 2144, 2148,
                                             2152, 2156, 2184, 2188}))
      v.push_back(x);
    return v;
  }();
  return s;
}

const std::vector<Source>& dim_1362_real_sources() {
  static const std::vector<Source> s =
      copies(Blk::Swa, {48, 8, 16, 80, 56, 64, 72, 128, 192, 200, 208, 216, 224, 344});
  return s;
}

}  // namespace varnel::drafting::param_blocks
