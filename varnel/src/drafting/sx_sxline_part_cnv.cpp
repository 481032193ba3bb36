// Section-line record layout: the geometry record of a section line moves from the
// older layout (26 reals) to the current one (35 reals), which adds the direction
// of the line in the drawing plane.
#include "drafting/ann_convert.h"
#include "drafting/record_access.h"
#include "drafting/sx.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

// Moves the values of a section line's geometry record into a newly added record of the current
// layout, deletes the old one and then computes the direction reals. SX_convert_sxline_records
// drives this for each line of the work part, and the version decides which steps run. The copy
// must come before set_direction, which derives the direction from reals already in the record.
constexpr const char* kSourceFile = "varnel/no/ind/sx_sxline_part_cnv";

// Indexes for count_of; the codes below are the raw record codes that the rm calls take.
enum : int { kOldLayout = 1494, kCurrentLayout = 1720 };
constexpr int kOldestCode = 7230178;
constexpr int kOlderCode = 7298402;
constexpr int kCurrentCode = 9661314;
constexpr int kSectionLineType = 202;
constexpr double kDirectionTolerance = 1e-10;

// The three layouts: the attribute cells of their values and how many of each.
struct SxlineLayout {
  int code;
  const Orv::OM::AttributeId* reals;
  const Orv::OM::AttributeId* ints;
  int real_count, int_count;
};
const SxlineLayout kLayouts[] = {
    {kOldestCode, &PBSXL::sxlfltAttId, &PBSXL::sxlintAttId, 26, 6},
    {kOlderCode, &PBSXL3::sxlfltAttId, &PBSXL3::sxlintAttId, 26, 7},
    {kCurrentCode, &PBSXL3::sxlfltAttId, &PBSXL3::sxlintAttId, 35, 7},
};

// Counts by raw code, where count_of takes an index.
int count_code(tag_t entity, int c) {
  int n = 0;
  rm503(&entity, &c, &n);
  return n;
}
using varnel::drafting::count_of;

// d := v x (0, 0, 1), turned to point along r; reals 27-29 := d, 30-35 := 0.
void set_direction(Orv::RM_complex_record* record) {
  double reals[26] = {};
  OM_ask_reals(record, PBSXL3::sxlfltAttId, 0, 26, reals);
  const double* r = reals + 3;
  const double* v = reals + 23;
  double d[3] = {v[1], -v[0], 0.0};
  // With v = (1, 0, 0) the product is (0, -1, 0); for r = (0, 1, 0) the dot product is -1, so d
  // becomes (0, 1, 0). A perpendicular r, with a product of 0, turns d as well.
  if (d[0] * r[0] + d[1] * r[1] + d[2] * r[2] <= kDirectionTolerance)
    for (double& x : d) x = -x;
  const double zeros[6] = {};
  // Offsets count from 0, so offset 26 is real 27.
  OM_set_reals(record, PBSXL3::sxlfltAttId, 26, 3, d);
  OM_set_reals(record, PBSXL3::sxlfltAttId, 29, 6, zeros);
}

}  // namespace

// Copies as many values as the old layout has. From a 26-real record the last nine reals are not
// written here; set_direction fills them.
void copy_record_elements(Orv::RM_complex_record* old_record, int old_code, Orv::RM_complex_record* new_record) {
  for (const SxlineLayout& l : kLayouts) {
    if (l.code != old_code) continue;
    int ints[7] = {};
    double reals[35] = {};
    OM_ask_ints(old_record, *l.ints, 0, l.int_count, ints);
    OM_ask_reals(old_record, *l.reals, 0, l.real_count, reals);
    OM_set_ints(new_record, *l.ints, 0, l.int_count, ints);
    OM_set_reals(new_record, *l.reals, 0, l.real_count, reals);
    return;
  }
  ERROR_internal(kSourceFile, __LINE__, "copy_record_elements: Unknown record type 'old_rec_ptr'.");
}

// Returns the new record, or null when the line has no old record or a step fails. The old record
// is deleted last, so a failure before that leaves it in place.
Orv::RM_complex_record* sx_cnv_sxline_record(tag_t line, int from_code, int to_code) {
  if (count_code(line, from_code) == 0) return nullptr;
  if (from_code == to_code) {
    ERROR_internal(kSourceFile, __LINE__, "sx_cnv_sxline_record: 'from_rec' and 'to_rec' are same.");
    return nullptr;
  }
  Orv::RM_complex_record* old_record = RM_ask_complex_record(line, from_code, 1, 0, 1);
  if (old_record == nullptr) {
    ERROR_internal(kSourceFile, __LINE__, "sx_cnv_sxline_record: Cannot access 'from_rec'.");
    return nullptr;
  }
  int n = 0;
  // The host returns the position of the added record in n, and 0 is treated as a failure.
  rm206(&line, &to_code, &n);
  Orv::RM_complex_record* new_record = n > 0 ? RM_ask_complex_record(line, to_code, n, 0, 0) : nullptr;
  if (new_record == nullptr) {
    ERROR_internal(kSourceFile, __LINE__, "sx_cnv_sxline_record: Cannot access 'to_rec'.");
    return nullptr;
  }
  copy_record_elements(old_record, from_code, new_record);
  rm221(&line, &from_code);
  return new_record;
}

void SX_convert_sxline_records(int version) {
  try {
    tag_t part = CONTEXT_ask_work_part();
    for (tag_t line = NULL_TAG; ES_cycle_entities_by_type(part, kSectionLineType, &line) != NULL_TAG;) {
      if (version <= 30) {
        Orv::RM_complex_record* record = nullptr;
        // A line of version 27 or below without an old record falls through to its current one.
        // Versions 28 to 30 only have the direction set, and later ones skip this block.
        if (version <= 27 && count_of(line, kOldLayout) > 0)
          record = sx_cnv_sxline_record(line, kOlderCode, kCurrentCode);
        else if (count_of(line, kCurrentLayout) > 0)
          record = RM_ask_complex_record(line, kCurrentCode, 1, 0, 1);
        if (record != nullptr) set_direction(record);
      }
      // The old record is counted after the conversion above, but up to version 27 the links are
      // converted whatever the count.
      if (version <= 27 || count_of(line, kOldLayout) > 0) ann_pc_v11_convert_section_line_links(line);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
