// Planar-line milling to surface contouring: the drive pattern's settings and the
// parameter set's surface-contour records of a converted PLM operation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "cam_records/k106.h"
#include "cam_records/k130.h"
#include "cam_records/k150.h"
#include "cam_records/k150_plm.h"
#include "cam_records/mgeom_item.h"
#include "cam_records/ncm_k104.h"
#include "cam_records/plm_region.h"
#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

// Turns one planar-line operation into a surface-contour operation, working mostly from host
// blocks that are loaded once and then read by the later steps. The region's surfaces are rebuilt
// as a grid of items, a new drive object takes the cut settings, and the parameter set's records,
// class and header are rewritten before the drive is linked to it. Cut percentages are computed
// into plmp before the drive and the tool axis read them, so that order must stay. A grid that
// cannot be built does not stop the conversion; the operation is marked with attribute 154
// instead.
constexpr const char* kSource = "varnel/no/ind/k150_convert_plm";
constexpr int kMachiningData = 1272;
constexpr int kScdata = 1686;
constexpr int kRecord1230 = 1230;
constexpr int kHeaderRecord = 774;
constexpr int kDriveLink = 1668;
constexpr int kOldGeometryLink = 592;
constexpr int kSurfaceItems = 1278;
constexpr int kPlmSubtype = 230;
constexpr int kPlmSelector = 7;
constexpr int kRegionGeometryKind = 2;
constexpr int kItemListKind = 9;
constexpr int kToolPosition = 3;
constexpr int kCutappValue = 30;
// Bytes of the surface data area of a grid cell.
constexpr int kSurfaceDataBytes = 256;

// CAM attributes of the operation.
constexpr int kAttrConverted = 150;
// Marks an operation whose region set-up failed, whose item list was not built, whose region
// reported no items, or whose tool side check threw.
constexpr int kAttrGridFailed = 154;

// plmp words.
constexpr std::size_t kDirection = 48, kStepTolerance = 72, kScallop = 80, kEndPoint = 88, kStartPoint = 104;
// Offsets count bytes. A cell takes two ints, so the start cell covers 280 and 284 and the end
// cell 288 and 292, right up to the row count at 296.
constexpr std::size_t kBoundaryType = 272, kStdirWord = 276, kStartCell = 280, kEndCell = 288, kRows = 296,
                      kColumns = 300;
// millgp words.
constexpr std::size_t kCounter152 = 1064, kCounter153 = 1068, kCounter151 = 1072, kTypeSelector = 1100;

// The host blocks the conversion uses, bound once per operation.
struct PlmBlocks {
  zjhost::GlobalBlock* plmp = nullptr;
  zjhost::GlobalBlock* plmt = nullptr;
  zjhost::GlobalBlock* mgeom = nullptr;
  zjhost::GlobalBlock* millgp = nullptr;
  zjhost::GlobalBlock* edblkp = nullptr;
  zjhost::GlobalBlock* mscom1 = nullptr;
  zjhost::GlobalBlock* srfdat = nullptr;
};
// One set shared by the whole conversion. Its pointers are null until K150__bind_plm_blocks has
// run, so code that goes through bound() needs that call first; code that uses blk() looks the
// block up by name and does not.
PlmBlocks& bound() {
  static PlmBlocks b;
  return b;
}

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
bool metric() { return blk("acom").get_int(4988) == 1; }

// Start direction 1..8: direction pairs A and B, cut and stepover directions.
struct Stdir {
  int a[2];
  int b[2];
  int cut;
  int stepover;
};
// The cut code restates pair A and the stepover code pair B: (1, 0) is 1, (-1, 0) is 2, (0, 1) is
// 3 and (0, -1) is 4. Odd start directions have A along the first component and even ones along
// the second, which K150__compute_cut_percentages relies on when it picks grid counts by parity.
constexpr Stdir kStdir[8] = {
    {{1, 0}, {0, 1}, 1, 3},   {{0, 1}, {1, 0}, 3, 1},   {{-1, 0}, {0, 1}, 2, 3},  {{0, 1}, {-1, 0}, 3, 2},
    {{-1, 0}, {0, -1}, 2, 4}, {{0, -1}, {-1, 0}, 4, 2}, {{1, 0}, {0, -1}, 1, 4},  {{0, -1}, {1, 0}, 4, 1},
};

// Tool-axis types 3..6 become type 4 with this pair (reals 78 and 79).
constexpr double kAxisPairs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// A trace of the surface-contour conversion (checking level above 0, flag "cam_surf_cont").
void trace(int line, const char* text) {
  if (MACH__checking_level > 0 && RDEBUG_ask_flag("cam_surf_cont") == 1) ERROR_note(kSource, line, "%s", text);
}

// Occurrence 1 of the record, made when the set has none; whether it was there.
bool first_occurrence(tag_t pset, int index) {
  int code = RM__record_type_codes[index];
  if (rm503(&pset, &code, nullptr) > 0) return true;
  int record = 0;
  rm206(&pset, &code, &record);
  return false;
}

// Writes reals and ints into occurrence 1, which must exist already. Both starts are item numbers
// counted from 1 within the same record, so the ints begin at a higher number than the reals, such
// as 501 after 125 reals.
void write_items(tag_t pset, int index, int first_real, int reals, const double* r, int first_int, int ints,
                 const int* i) {
  int code = RM__record_type_codes[index], one = 1;
  rm433(&pset, &code, &one, &first_real, &reals, r);
  rm432(&pset, &code, &one, &first_int, &ints, i);
}

}  // namespace

// A direction outside 1 to 8 leaves both pairs as the caller set them, which is why
// K150_convert_plm_to_scopr starts them at zero.
void K150__stdir_directions(int stdir, int a[2], int b[2]) {
  if (stdir < 1 || stdir > 8) {
    trace(__LINE__, "Bad stdir");
    return;
  }
  const Stdir& s = kStdir[stdir - 1];
  a[0] = s.a[0], a[1] = s.a[1];
  b[0] = s.b[0], b[1] = s.b[1];
}

// Takes its values from plmp, millgp and constants, not from the records, so the operation must be
// loaded and the cut percentages computed before this runs.
void K150__set_surface_area_drive(Orv::OM::Object* drive) {
  const zjhost::GlobalBlock& p = blk("plmp");
  const zjhost::GlobalBlock& m = blk("millgp");
  const int pattern = p.get_int(240);
  OM_set_int(drive, Orv::DP_om::cut_patternAttId, pattern == 2 ? 7 : pattern == 3 ? 2 : 1);
  OM_set_int(drive, Orv::DP_om::proj_typeAttId, 2);
  double v[3];
  const Orv::OM::AttributeId* projections[3] = {&Orv::DP_om::proj_vectorAttId, &Orv::DP_om::proj_pointAttId,
                                                &Orv::DP_om::proj_directionAttId};
  for (std::size_t k = 0; k < 3; ++k) {
    // Three vectors of three reals lie back to back from byte 320: the third component of the
    // second one is at 320 + 24 + 16 = 360.
    for (std::size_t c = 0; c < 3; ++c) v[c] = m.get_real(320 + 24 * k + 8 * c);
    OM_set_reals(drive, *projections[k], 0, 3, v);
  }
  // Word 256 decides two settings that must agree: 1 gives stepover type 50 here and step method
  // 10 below, any other value gives 30 and 20.
  OM_set_int(drive, Orv::DP_om::stepover_typeAttId, p.get_int(256) == 1 ? 50 : 30);
  for (const Orv::OM::AttributeId* att : {&Orv::DP_om::stepover_sizeAttId, &Orv::DP_om::stepover_maximumAttId,
                                          &Orv::DP_om::stepover_minimumAttId, &Orv::DP_om::stepover_percentAttId})
    OM_set_real(drive, *att, 0.0);
  OM_set_real(drive, Orv::DP_om::stepover_scallopAttId, p.get_real(80));
  OM_set_int(drive, Orv::DP_om::stepover_numberAttId, p.get_int(252));
  const double sizes[6] = {};
  const int numbers[6] = {};
  OM_set_reals(drive, Orv::DP_om::stepover_var_sizesAttId, 0, 6, sizes);
  OM_set_ints(drive, Orv::DP_om::stepover_var_numbersAttId, 0, 6, numbers);

  const int boundary = p.get_int(272);
  OM_set_int(drive, Orv::DPSA_om::boundary_methodAttId, boundary == 2 || boundary == 4 ? 20 : 10);
  OM_set_int(drive, Orv::DPSA_om::step_methodAttId, p.get_int(256) == 1 ? 10 : 20);
  OM_set_real(drive, Orv::DPSA_om::step_intolAttId, p.get_real(72));
  OM_set_real(drive, Orv::DPSA_om::step_outtolAttId, p.get_real(72));
  OM_set_real(drive, Orv::DPSA_om::drive_stockAttId, m.get_real(192));
  const int points[5] = {p.get_int(244), p.get_int(248), p.get_int(252), 10, 10};
  OM_set_ints(drive, Orv::DPSA_om::step_pointsAttId, 0, 5, points);
  // The value in word 264 counts only while the switch in word 268 is 1; otherwise the drive gets
  // 0.
  OM_set_int(drive, Orv::DPSA_om::gouge_checkAttId, p.get_int(268) == 1 ? p.get_int(264) : 0);
  OM_set_real(drive, Orv::DPSA_om::horizontal_limitAttId, 0.0);
  OM_set_real(drive, Orv::DPSA_om::vertical_limitAttId, 0.0);
  OM_set_int(drive, Orv::DPSA_om::tool_positionAttId, 3);
  const int stdir = p.get_int(276);
  // Guards the table index. A bad direction is traced and stored as 0 for both directions, and the
  // conversion goes on.
  const bool known = stdir >= 1 && stdir <= 8;
  if (!known) trace(__LINE__, "Bad stdir in PLM operation");
  OM_set_int(drive, Orv::DPSA_om::cut_directionAttId, known ? kStdir[stdir - 1].cut : 0);
  OM_set_int(drive, Orv::DPSA_om::stepover_directionAttId, known ? kStdir[stdir - 1].stepover : 0);
  // Start and end fractions in turn, preset to the full extent. Boundary type 4 keeps the preset;
  // the others take the percentages from plmp.
  double percentages[6] = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
  if (boundary != 4)
    for (std::size_t k = 0; k < 6; ++k) {
      double value = p.get_real(8 * k) * 0.01;
      // Starts sit at even places and are held at 0 from below, ends at odd places and are held at
      // 1 from above: a start of -5 percent becomes 0 and an end of 120 percent becomes 1. The
      // small margins also absorb rounding next to the limits.
      if (k % 2 == 0 && value < 1e-10) value = 0.0;
      if (k % 2 == 1 && value > 0.9999999999) value = 1.0;
      percentages[k] = value;
    }
  OM_set_reals(drive, Orv::DPSA_om::cut_percentagesAttId, 0, 6, percentages);
}

// Reads the machining data of the parameter set, adjusts it in local arrays and writes the same
// item ranges back. A set without that record is left as it is; none is created.
void K150__fix_tool_axis(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kMachiningData)) return;
  double r[125];
  int i[50];
  varnel::cam::read_items(pset, kMachiningData, 1, 1, 125, r);
  varnel::cam::read_items(pset, kMachiningData, 1, 501, 50, i);
  // R takes the record's item numbers, counted from 1. The ints start at item 501, so the axis
  // type, item 526, is i[25], and the reference writes straight into the array.
  auto R = [&r](int n) -> double& { return r[n - 1]; };
  int& axis = i[526 - 501];
  R(73) = 100.0;
  if (R(117) < 0.057295779613082354) R(117) = 6.0;
  if (R(118) < 1.0001e-6) R(118) = metric() ? 0.6 : 0.02;
  R(8) = 3.141592653589791;
  switch (axis) {
    case 2: axis = 16; break;
    case 7: axis = 19; break;
    case 8: axis = 20; break;
    case 3:
    case 4:
    case 5:
    case 6:
      // The pair is looked up with the old type, so the type may become 4 only afterwards. Type 5
      // gives (-1, 0).
      R(78) = kAxisPairs[axis - 3][0];
      R(79) = kAxisPairs[axis - 3][1];
      axis = 4;
      break;
    default:
      if (axis > 8) trace(__LINE__, "Bad tool-axis type in PLM operation");
      break;
  }
  // Reached by the old types 3 to 6. The grid now overrules the pair from the table, except on a
  // grid of one cell, where a pair with a first value of 0 stays: old types 4 and 6 keep theirs,
  // while 3 and 5 become (0, -1).
  if (axis == 4) {
    const zjhost::GlobalBlock& p = blk("plmp");
    const bool one_row = p.get_int(296) == 1, one_column = p.get_int(300) == 1;
    if (one_row && one_column) {
      if (R(78) != 0.0) R(78) = 0.0, R(79) = -1.0;
    } else if (one_row || one_column) {
      // These are the third pair of cut percentages, which K150__compute_cut_percentages may just
      // have rewritten, so the tool axis has to be fixed after that step.
      const bool third_pair_zero = std::fabs(p.get_real(32)) <= 1e-10 && std::fabs(p.get_real(40)) <= 1e-10;
      R(78) = 0.0;
      R(79) = third_pair_zero ? 1.0 : -1.0;
    } else {
      R(78) = 0.0;
      R(79) = -1.0;
    }
  }
  write_items(pset, kMachiningData, 1, 125, r, 501, 50, i);
}

void K150__write_scdata(tag_t pset) {
  // A record that is already there is reused and its items overwritten; the trace just reports it.
  if (first_occurrence(pset, kScdata)) trace(__LINE__, "Extra SCDATA record");
  const zjhost::GlobalBlock& m = blk("millgp");
  const bool mm = metric();
  // Lengths depend on the part's units, for example 0.6 in metric and 0.02 otherwise. The tenth
  // value is the larger of two millgp reals, so it does not fall below the ninth: 2.0 at byte 88
  // and 5.0 at byte 192 store 5.0.
  const double reals[20] = {60.0,
                            0.0,
                            0.0,
                            mm ? 0.6 : 0.02,
                            6.0,
                            mm ? 0.02 : 0.001,
                            mm ? 0.02 : 0.001,
                            m.get_real(560),
                            m.get_real(192),
                            std::fmax(m.get_real(88), m.get_real(192)),
                            blk("globap").get_real(216),
                            2.356194490192343,
                            0.0,
                            0.0,
                            0.7853981633974477,
                            0.0,
                            0.0,
                            0.0,
                            0.0,
                            0.0};
  const int ints[10] = {30, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  write_items(pset, kScdata, 1, 20, reals, 81, 10, ints);
}

// Overwrites items 1 to 30 and 121 to 155 whether or not the record existed, so what is not set
// here becomes 0. Array places are one less than the real item numbers: reals[20] is item 21.
void K150__write_record_1230(tag_t pset) {
  first_occurrence(pset, kRecord1230);
  const zjhost::GlobalBlock& p = blk("plmp");
  double reals[30] = {};
  reals[10] = reals[28] = 1.5707963267948966;
  reals[20] = reals[21] = p.get_real(80);
  int ints[35] = {};
  ints[137 - 121] = p.get_int(264);
  ints[144 - 121] = 3;
  ints[153 - 121] = 1;
  write_items(pset, kRecord1230, 1, 30, reals, 121, 35, ints);
}

namespace {

// Deletes the pool on every exit.
class Pool {
 public:
  // Memory taken from the pool, the grid list included, ends with this object, so no pointer into
  // it may be kept longer.
  explicit Pool(const char* label) : pool_(CMEM_private_create_pool(label, 8)) {}
  ~Pool() {
    varnel::clean_up("CMEM_private_delete_pool", [this] { CMEM_private_delete_pool(pool_); });
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  void* get() const { return pool_; }

 private:
  void* pool_;
};

// Closes the region work unit on every exit once it is open.
class WorkUnit {
 public:
  // The unit's number and opening data come from mscom1, so the blocks must be bound. A status
  // other than 0 leaves the unit closed: the destructor then skips fm02, and the caller leaves the
  // percentages unchanged.
  WorkUnit() {
    const zjhost::GlobalBlock& m = *bound().mscom1;
    unit_ = m.get_int(0);
    const int kind = m.get_int(4), word = m.get_int(8), ints = 9, reals = 48, description = m.get_int(2064);
    int status = 0;
    fm03(&unit_, &kind, &word, &ints, &reals, &description, &status);
    open_ = status == 0;
  }
  ~WorkUnit() {
    if (open_) varnel::clean_up("fm02", [this] { fm02(&unit_); });
  }
  WorkUnit(const WorkUnit&) = delete;
  WorkUnit& operator=(const WorkUnit&) = delete;
  bool open() const { return open_; }

 private:
  int unit_ = 0;
  bool open_ = false;
};

int count_of(tag_t entity, int index) {
  int code = RM__record_type_codes[index];
  return rm503(&entity, &code, nullptr);
}

// A fraction of the cell's parameter range; 0 when the range is within the length
// tolerance (a degenerate cell gives no number). A fraction past the double range is
// held to the largest real of its sign.
double fraction(double value, double low, double high) {
  const double range = high - low;
  // A range that overflows gives 0 as well. A reversed range is accepted: 2 between 10 and 0 gives
  // (2 - 10) / (0 - 10) = 0.8.
  if (!std::isfinite(range) || std::fabs(range) <= EQ_ask_length_tolerance()) return 0.0;
  const double offset = value - low;
  if (std::isfinite(offset)) return varnel::saturating_real(offset / range);
  // The value and the range's low end lie far out on either side of 0: their shares of
  // the range have one sign, and their difference keeps it.
  return varnel::saturating_real(value / range - low / range);
}

// The percentage of the grid's extent where the cut ends, from the fraction of the
// last cell it ends in and the grid's count of cells. When the plain form leaves the
// double range, its equal (count - 1 + end) / count, whose sum stays within the range,
// gives the sign, and the percentage is held to the largest real.
double end_percentage(double end, double count) {
  // An end at 0.5 of the last of 4 cells gives (0.5 * 3 / 4 + 0.5) * 100 = 87.5, the same as 3.5
  // cells out of 4. With one cell it is simply the end times 100.
  const double plain = ((1.0 - end) * (count - 1.0) / count + end) * 100.0;
  if (std::isfinite(plain)) return plain;
  return varnel::saturating_real(((count - 1.0) / count + end / count) * 100.0);
}

// The cell's values of the two direction pairs, mapped through its surface data.
void cell_values(std::size_t cell, std::size_t point, std::size_t default_byte, const int a[2], const int b[2],
                 double out[2]) {
  const zjhost::GlobalBlock& p = *bound().plmp;
  const int position[2] = {p.get_int(cell), p.get_int(cell + 4)};
  int orientation[4] = {};
  // Runs before srfdat is read, since the ranges and the mapping below have to belong to this
  // cell.
  m6625(position, orientation);
  const zjhost::GlobalBlock& s = *bound().srfdat;
  const double u = fraction(p.get_real(point), s.get_real(0), s.get_real(8));
  const double v = fraction(p.get_real(point + 8), s.get_real(16), s.get_real(24));
  const double fallback = s.get_real(default_byte);
  const int* pairs[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    int mapped[2] = {};
    m6692(pairs[k], s.data(), mapped);
    // The first mapped component selects u and the second v, with -1 reversing the fraction. The
    // second wins when both are set, and the fallback stands when neither is: mapped (0, -1) with
    // v at 0.3 gives 0.7.
    double value = mapped[0] == -1 ? 1.0 - u : mapped[0] == 1 ? u : fallback;
    if (mapped[1] == -1) value = 1.0 - v;
    if (mapped[1] == 1) value = v;
    out[k] = value;
  }
}

void add_link(tag_t from, int index, tag_t to) {
  int code = RM__record_type_codes[index], partner = 0, one = 1, record = 0;
  rm241(&from, &code, &partner, &one, &to, &record);
}

void note_discarded(Orv::Error::Exception& e, int line, const char* what) {
  e.AddFileAndLine(kSource, line);
  // Storage refused ends the run; any other failure is noted, as the step goes on.
  varnel::pass_on_no_storage(e);
  ERROR_note(kSource, line, "%s failed with error %d: %s", what, e.askCode(), e.askText().c_str());
}

}  // namespace

void K150_convert_plm_oper(tag_t operation, const int* header_ints) {
  try {
    K150__bind_plm_blocks();
    // Set ahead of the conversion, so an operation that is left unconverted for want of a
    // parameter set carries it too.
    CAM_add_attr(operation, kAttrConverted);
    int header[kOperationHeaderInts] = {};
    // A copy is needed because the conversion puts the new type code into word 2. Null is allowed
    // and gives a header of zeros.
    if (header_ints != nullptr) std::copy(header_ints, header_ints + kOperationHeaderInts, header);
    K150_convert_plm_to_scopr(operation, header);
    OPER_id_set_edited_record_to_op(operation);
    const zjhost::GlobalBlock& m = *bound().millgp;
    // The counters are read after the conversion, so they include what its steps added to millgp.
    if (m.get_int(kCounter151) > 0) CAM_add_attr(operation, 151);
    if (m.get_int(kCounter152) > 0) CAM_add_attr(operation, 152);
    if (m.get_int(kCounter153) > 0) CAM_add_attr(operation, 153);
  } catch (...) {
    varnel::stamp_and_rethrow(kSource, __LINE__);
  }
}

void K150__bind_plm_blocks() {
  PlmBlocks& b = bound();
  b.plmp = &blk("plmp");
  b.plmt = &blk("plmt");
  b.mgeom = &blk("mgeom");
  b.millgp = &blk("millgp");
  b.edblkp = &blk("edblkp");
  b.mscom1 = &blk("mscom1");
  b.srfdat = &blk("srfdat");
}

// Parameters are loaded from the record holder, which may be another operation, while attributes
// and the new header go to the operation itself. On return header[2] holds the new type code,
// unless there was no parameter set.
void K150_convert_plm_to_scopr(tag_t operation, int* header) {
  const PlmBlocks& blocks = bound();
  tag_t holder = varnel::cam::record_holder(operation);
  const tag_t pset = varnel::cam::pset_of(holder);
  // Every record the conversion writes (SCDATA, 1272, 1230, 774, the drive link) and the
  // class change belong to the parameter set. Without one the operation is left as it
  // is, before the region, the drive or the old geometry are touched, and the note
  // says why.
  if (pset == NULL_TAG) {
    ERROR_note(kSource, __LINE__, "PLM operation %u has no parameter set", operation);
    return;
  }
  blocks.edblkp->set_tag(0, holder);
  const int subtype = kPlmSubtype, selector = kPlmSelector, load = 1;
  pe3000(&subtype, &selector, &holder, &load);

  bool grid_ok = true;
  // A failed set-up costs the grid, not the conversion: the drive and the records are still
  // written from the loaded blocks.
  try {
    const int no_display = 1;
    plm_region_setup(&no_display);
  } catch (Orv::Error::Exception& e) {
    note_discarded(e, __LINE__, "Region set-up");
    CAM_add_attr(operation, kAttrGridFailed);
    grid_ok = false;
  }

  int a[2] = {0, 0}, b[2] = {0, 0};
  K150__stdir_directions(blocks.plmp->get_int(kStdirWord), a, b);

  // Made whether or not there is a grid, because the parameter set is linked to a drive in either
  // case.
  Orv::OM::Object* drive =
      varnel::storage_or_raise(OM_create_object(Orv::DPSA_omClassId), kSource, __LINE__, "a surface-area drive");
  RM_init_entity(drive, CONTEXT_ask_work_part());
  const tag_t drive_tag = drive->GetTag();

  tag_t list = NULL_TAG;
  if (grid_ok) {
    // The old geometry goes only after the new list exists and is linked to the drive, so a failed
    // build leaves it in place.
    list = K150__build_surface_items();
    if (list != NULL_TAG) {
      es_link_to_entity_matrix(drive_tag, list);
      int code = RM__record_type_codes[kOldGeometryLink], one = 1;
      if (rm503(&holder, &code, nullptr) > 0) rm310(&holder, &code, &one);
      tag_t old_geometry = blocks.mgeom->get_tag(varnel::cam::mgeom::kGeometry);
      if (old_geometry != NULL_TAG && es0022(&old_geometry) != 0) UPDATE_log_entity_to_delete(old_geometry);
      // With an item count of 0 there is nothing to compute from. Clearing the local tag flags the
      // operation and skips the side check; the list stays linked to the drive.
      if (blocks.plmt->get_int(108) != 0)
        K150__compute_cut_percentages(a, b);
      else
        list = NULL_TAG;
    }
  }
  if (!grid_ok || list == NULL_TAG) CAM_add_attr(operation, kAttrGridFailed);

  K150__set_surface_area_drive(drive);
  K150__fix_tool_axis(pset);
  K150__write_scdata(pset);
  K150__write_record_1230(pset);

  // One code, 210 or 211, serves the class change, the operation's header and the header record,
  // so the three agree.
  header[2] = blocks.millgp->get_int(kTypeSelector) >= 2 ? 211 : 210;
  RM_change_entity_class(pset, Orv::SCOPRClassId, header[2], nullptr);
  const int one = 1;
  et0162(&operation, &one, header);
  first_occurrence(pset, kHeaderRecord);
  int header_code = RM__record_type_codes[kHeaderRecord], second = 2, three = 3;
  // Three ints go in from item 2 on, so header[0] becomes item 2 and the new type code in
  // header[2] becomes item 4.
  rm432(&pset, &header_code, &one, &second, &three, header);
  add_link(pset, kDriveLink, drive_tag);

  // Follows the record writes and the class change because it reads the parameter set and writes
  // it again. The guard covers a throw between the two calls.
  varnel::cam::NcmReleaseGuard ncm;
  NCM_K104_read_old_parms(pset);
  NCM_K104_write_entity(pset);
  ncm.release();

  // Comes last because it reads the directions already stored on the drive. A failure here is
  // noted and flagged, with the converted records kept.
  if (list != NULL_TAG) {
    try {
      const zjhost::GlobalBlock& p = *blocks.plmp;
      const double v[3] = {p.get_real(kDirection), p.get_real(kDirection + 8), p.get_real(kDirection + 16)};
      K150__check_tool_position_side(drive, list, v);
    } catch (Orv::Error::Exception& e) {
      note_discarded(e, __LINE__, "Tool side check");
      CAM_add_attr(operation, kAttrGridFailed);
    }
  }
}

// Returns the new item list, or a null tag when the geometry cannot be had, the counts disagree or
// a surface cannot be read. The old geometry is not touched here.
tag_t K150__build_surface_items() {
  const PlmBlocks& blocks = bound();
  int kind = kRegionGeometryKind, error = 0;
  tag_t geometry = NULL_TAG;
  gmi136(&kind, &error, &geometry);
  if (error != 0 || geometry == NULL_TAG) return NULL_TAG;
  // 64-bit counts keep the product exact: 70000 by 70000 is 4900000000, too large for an int.
  const std::int64_t rows = blocks.plmp->get_int(kRows), columns = blocks.plmp->get_int(kColumns);
  // A count of 0 with no surfaces matches: the empty list replaces the old geometry and
  // the region set-up's item count of 0 flags the operation. A negative count is no
  // grid: its product could match surfaces that the walk below never reaches, and those
  // would go with the old geometry.
  if (rows < 0 || columns < 0 || count_of(geometry, kSurfaceItems) != rows * columns) return NULL_TAG;
  int list_kind = kItemListKind;
  tag_t list = NULL_TAG;
  et1800(&list_kind, &list);
  if (list == NULL_TAG) return NULL_TAG;
  int n = 1;
  for (int i = 1; i <= columns; ++i) {
    // Surfaces are numbered down the rows of one column before the next: with 3 rows, row 1 of
    // column 2 is number 4. K150__add_grid_item depends on this order when it looks up earlier
    // neighbours.
    for (int j = 1; j <= rows; ++j, ++n) {
      et1131(&n, &error);
      if (error != 0) {
        // A half-filled list is marked for deletion, so the caller sees either a complete grid or
        // none.
        UPDATE_log_entity_to_delete(list);
        return NULL_TAG;
      }
      const tag_t surface = blocks.mgeom->get_tag(varnel::cam::mgeom::kEntity);
      const tag_t item = K106_cam_create_item(list, surface, 1, 0, 0.0);
      MGAP_write_orientation(item, j, i);
      MGAP_write_tool_position(item, kToolPosition);
    }
  }
  return list;
}

// Replaces the loaded percentages in plmp for boundary types 1 and 3. Other types, a bad
// direction, an empty grid or a work unit that does not open leave them as loaded.
void K150__compute_cut_percentages(const int a[2], const int b[2]) {
  zjhost::GlobalBlock& p = *bound().plmp;
  const int boundary = p.get_int(kBoundaryType);
  if (boundary != 1 && boundary != 3) return;
  const int stdir = p.get_int(kStdirWord);
  if (stdir < 1 || stdir > 8) {
    trace(__LINE__, "Bad stdir");
    return;
  }
  const bool odd = stdir % 2 == 1;
  // The first count goes with pair A and the second with pair B. Direction 1 on 3 rows by 5
  // columns gives n1 = 3 and n2 = 5; direction 2 gives 5 and 3.
  const int n1 = odd ? p.get_int(kRows) : p.get_int(kColumns);
  const int n2 = odd ? p.get_int(kColumns) : p.get_int(kRows);
  // Without a grid count the percentages keep their values (they would be no numbers).
  if (n1 < 1 || n2 < 1) return;
  WorkUnit unit;
  if (!unit.open()) return;
  double start[2], end[2];
  cell_values(kStartCell, kStartPoint, 0, a, b, start);
  cell_values(kEndCell, kEndPoint, 8, a, b, end);
  // Mapping can reverse a direction, so the ends are put in rising order before they become
  // percentages.
  for (int k = 0; k < 2; ++k)
    if (start[k] > end[k]) std::swap(start[k], end[k]);
  const double N1 = n1, N2 = n2;
  // (Percentages past the double range are held to the largest real.)
  const double first_start = varnel::saturating_real(start[0] / N1 * 100.0);
  const double first_end = end_percentage(end[0], N1);
  // The first two pairs share the values of direction A, and the third pair takes direction B. A
  // start of 0.25 over 4 cells is stored as 6.25.
  p.set_real(0, first_start);
  p.set_real(16, first_start);
  p.set_real(8, first_end);
  p.set_real(24, first_end);
  p.set_real(32, varnel::saturating_real(start[1] / N2 * 100.0));
  p.set_real(40, end_percentage(end[1], N2));
}

// Rebuilds the grid in a temporary pool, evaluates one surface point and compares its normal with
// the given direction. When they oppose, the drive's tool position is switched to its counterpart.
// Without geometry or a cell at that point the drive keeps its setting.
void K150__check_tool_position_side(Orv::OM::Object* drive, tag_t list, const double v[3]) {
  Pool pool(varnel::cam::kPlmPoolLabel);
  SGRID_list_s* grid = SGRID_create_init_list(pool.get());
  if (grid == nullptr) return;
  try {
    // Fills the grid through the two callbacks, which read their tolerances from the bound plmp
    // block.
    CAMGEOM_read(list, &grid->geometry, nullptr, &K150__init_grid_item_cb, &K150__item_tolerances_cb, nullptr, grid);
  } catch (Orv::Error::Exception& e) {
    e.AddFileAndLine(kSource, __LINE__);
    throw;
  }
  if (grid->geometry.ring->count == 0) {
    trace(__LINE__, "This PLM operation has no geometry");
    return;
  }
  // Both were stored by K150__set_surface_area_drive, which therefore has to come first.
  const int cut = OM_ask_int(drive, Orv::DPSA_om::cut_directionAttId);
  const int stepover = OM_ask_int(drive, Orv::DPSA_om::stepover_directionAttId);
  SGRID_rearrange_list(grid, cut, stepover);
  SGRID_set_material_side(grid, OM_ask_int(drive, Orv::DPSA_om::tool_positionAttId));

  // A thousandth of the box's extent each way: a box 4 by 2 gives (0.004, 0.002).
  const double point[2] = {(grid->box[1] - grid->box[0]) * 0.001, (grid->box[3] - grid->box[2]) * 0.001};
  int column = 0, row = 0;
  SGRID_map_grid_to_row(grid, point, &column, &row);
  RING_node_s* node = SGRID_get_item(grid, column, row);
  const SGRID_cell_s* cell = SGRID_ask_cell(grid, node);
  if (cell == nullptr) return;
  double uv[2], at[3], normal[3];
  SGRID_map_grid_param_to_surface(grid, node, point, uv);
  CAMGEOM_eval_surface(static_cast<const CAMGEOM_item_s*>(node->element), uv, at, normal);
  if (cell->cutapp.material_side == 2 || cell->cutapp.material_side == 4)
    for (double& c : normal) c = -c;
  const double dot = normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2];
  // A normal at right angles, within the tolerance, changes nothing. Otherwise 1 swaps with 2 and
  // 3 with 4, so the position 3 set on the new drive becomes 4. Place 0 of the table merely keeps
  // the index equal to the side.
  if (dot < -EQ_ask_number_tolerance()) {
    static constexpr int kSwapped[5] = {0, 2, 1, 4, 3};
    const int side = OM_ask_int(drive, Orv::DPSA_om::tool_positionAttId);
    if (side >= 1 && side <= 4) OM_set_int(drive, Orv::DPSA_om::tool_positionAttId, kSwapped[side]);
  }
}

void K150__item_tolerances_cb(CAMGEOM_list_s*, RING_node_s*, tag_t, void*, double* intol, double* outtol) {
  *intol = bound().plmp->get_real(kStepTolerance);
  *outtol = bound().plmp->get_real(kScallop);
}

// Reads back the row, column and side that K150__build_surface_items wrote on the item. The
// orientation comes as row and column, but the cell's position is stored column first.
void K150__init_grid_item_cb(CAMGEOM_list_s*, RING_node_s* node, tag_t item, void* grid) {
  auto* g = static_cast<SGRID_list_s*>(grid);
  int row = 0, column = 0, side = 0;
  MGAP_read_orientation(item, &row, &column);
  MGAP_read_tool_position(item, &side);
  const double tolerances[2] = {bound().plmp->get_real(kStepTolerance), bound().plmp->get_real(kScallop)};
  const auto* geometry = static_cast<const CAMGEOM_item_s*>(node->element);
  const int position[2] = {column, row};
  CAMGEOM_init_item_cutapp(g, node, geometry != nullptr ? geometry->entity : NULL_TAG, tolerances, side, 0, position,
                           kCutappValue);
  K150__add_grid_item(g, node);
}

// Sets up the cell's surface data and joins the cell to its neighbours. A failed link raises an
// error, which ends the side check and gets the operation flagged.
void K150__add_grid_item(SGRID_list_s* grid, RING_node_s* node) {
  const zjhost::GlobalBlock& p = *bound().plmp;
  // (Tolerances whose sum is past the double range give the largest real.)
  grid->tolerance = std::max(varnel::saturating_real(p.get_real(kScallop) + p.get_real(kStepTolerance)),
                             100000.0 * EQ_ask_length_tolerance());
  SGRID_cell_s* cell = SGRID_ask_cell(grid, node);
  if (cell == nullptr) return;
  if (cell->surface_data == nullptr)
    cell->surface_data = varnel::storage_or_raise(CMEM_private_alloc_in_pool(grid->geometry.pool, 1, kSurfaceDataBytes),
                                                  kSource, __LINE__, "the surface data of a grid item");
  cell->remapped = REMAP_needed(cell->cutapp.surface, grid->geometry.pool, 0);
  const int column = cell->cutapp.position[0], row = cell->cutapp.position[1];
  // A position of 0 means no place in the grid, so such a cell is not linked or counted.
  if (column == 0 || row == 0) return;
  const auto link = [grid, node](RING_node_s* neighbour) {
    if (SGRID_add_item(grid, node, neighbour, grid->tolerance) != 0)
      ERROR_raise(kSource, __LINE__, varnel::cam::kCannotBuildGrid, "Cannot build grid");
  };
  // The first row and the first column have no neighbour on that side. For the others the
  // neighbour came earlier in the list and can be found.
  if (row > 1) link(SGRID_get_item_left(grid, column, row));
  if (column >= 2) link(SGRID_get_item_down(grid, column, row));
  // Later cells overwrite these, so the highest row and column remain: 3 rows by 2 columns end as
  // 3, 3, 2, 2. This needs the items to arrive in rising order.
  if (column == 1) grid->counts[0] = grid->counts[1] = row;
  if (row == 1) grid->counts[2] = grid->counts[3] = column;
}
