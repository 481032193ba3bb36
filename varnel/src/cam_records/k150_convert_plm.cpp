// Planar-line milling to surface contouring: the drive pattern's settings and the
// parameter set's surface-contour records of a converted PLM operation.
#include <cmath>

#include "cam_records/k130.h"
#include "cam_records/k150_plm.h"
#include "zjhost/cam_objects.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

constexpr int kMachiningData = 1272;
constexpr int kScdata = 1686;
constexpr int kRecord1230 = 1230;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
bool metric() { return blk("acom").get_int(4988) == 1; }

// Start direction 1..8: direction pairs A and B, cut and stepover directions.
struct Stdir {
  int a[2];
  int b[2];
  int cut;
  int stepover;
};
constexpr Stdir kStdir[8] = {
    {{1, 0}, {0, 1}, 1, 3},   {{0, 1}, {1, 0}, 3, 1},   {{-1, 0}, {0, 1}, 2, 3},  {{0, 1}, {-1, 0}, 3, 2},
    {{-1, 0}, {0, -1}, 2, 4}, {{0, -1}, {-1, 0}, 4, 2}, {{1, 0}, {0, -1}, 1, 4},  {{0, -1}, {1, 0}, 4, 1},
};

// Tool-axis types 3..6 become type 4 with this pair (reals 78 and 79).
constexpr double kAxisPairs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Occurrence 1 of the record, made when the set has none; whether it was there.
bool first_occurrence(tag_t pset, int index) {
  int code = RM__record_type_codes[index];
  if (rm503(&pset, &code, nullptr) > 0) return true;
  int record = 0;
  rm206(&pset, &code, &record);
  return false;
}

void write_items(tag_t pset, int index, int first_real, int reals, const double* r, int first_int, int ints,
                 const int* i) {
  int code = RM__record_type_codes[index], one = 1;
  rm433(&pset, &code, &one, &first_real, &reals, r);
  rm432(&pset, &code, &one, &first_int, &ints, i);
}

}  // namespace

void K150__stdir_directions(int stdir, int a[2], int b[2]) {
  if (stdir < 1 || stdir > 8) return;
  const Stdir& s = kStdir[stdir - 1];
  a[0] = s.a[0], a[1] = s.a[1];
  b[0] = s.b[0], b[1] = s.b[1];
}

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
    for (std::size_t c = 0; c < 3; ++c) v[c] = m.get_real(320 + 24 * k + 8 * c);
    OM_set_reals(drive, *projections[k], 0, 3, v);
  }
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
  OM_set_int(drive, Orv::DPSA_om::gouge_checkAttId, p.get_int(268) == 1 ? p.get_int(264) : 0);
  OM_set_real(drive, Orv::DPSA_om::horizontal_limitAttId, 0.0);
  OM_set_real(drive, Orv::DPSA_om::vertical_limitAttId, 0.0);
  OM_set_int(drive, Orv::DPSA_om::tool_positionAttId, 3);
  const int stdir = p.get_int(276);
  const bool known = stdir >= 1 && stdir <= 8;
  OM_set_int(drive, Orv::DPSA_om::cut_directionAttId, known ? kStdir[stdir - 1].cut : 0);
  OM_set_int(drive, Orv::DPSA_om::stepover_directionAttId, known ? kStdir[stdir - 1].stepover : 0);
  double percentages[6] = {0.0, 1.0, 0.0, 1.0, 0.0, 1.0};
  if (boundary != 4)
    for (std::size_t k = 0; k < 6; ++k) {
      double value = p.get_real(8 * k) * 0.01;
      if (k % 2 == 0 && value < 1e-10) value = 0.0;
      if (k % 2 == 1 && value > 0.9999999999) value = 1.0;
      percentages[k] = value;
    }
  OM_set_reals(drive, Orv::DPSA_om::cut_percentagesAttId, 0, 6, percentages);
}

void K150__fix_tool_axis(tag_t pset) {
  if (!varnel::cam::has_record_at(pset, kMachiningData)) return;
  double r[125];
  int i[50];
  varnel::cam::read_items(pset, kMachiningData, 1, 1, 125, r);
  varnel::cam::read_items(pset, kMachiningData, 1, 501, 50, i);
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
      R(78) = kAxisPairs[axis - 3][0];
      R(79) = kAxisPairs[axis - 3][1];
      axis = 4;
      break;
    default: break;
  }
  if (axis == 4) {
    const zjhost::GlobalBlock& p = blk("plmp");
    const bool one_row = p.get_int(296) == 1, one_column = p.get_int(300) == 1;
    if (one_row && one_column) {
      if (R(78) != 0.0) R(78) = 0.0, R(79) = -1.0;
    } else if (one_row || one_column) {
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
  first_occurrence(pset, kScdata);
  const zjhost::GlobalBlock& m = blk("millgp");
  const bool mm = metric();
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
