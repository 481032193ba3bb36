// V10.6 form of parameter sets: the identification record M0701C, cut directions,
// default angles and tolerances, the surface-contour record SCDATA with its new
// drive-pattern object, and the groove and lathe blocks of subtype 330.
#include <algorithm>
#include <cmath>

#include "cam_records/k106.h"
#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/evaluators.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSource = "varnel/no/ind/k106_cam_pset";
constexpr int kTaskType = 121;
constexpr int kParameterSetType = 107;

zjhost::GlobalBlock& blk(const char* name) { return *zjhost::block(name); }
int code_at(int index) { return RM__record_type_codes[index]; }

// Drive-pattern classes by subtype (80 is the boundary-drive class of 40 again).
struct DpClass {
  int subtype;
  const Orv::OM::ClassId* cls;
};
const DpClass kDpClasses[] = {
    {10, &Orv::DPPT_omClassId}, {20, &Orv::DPCV_omClassId},  {30, &Orv::DPSA_omClassId},
    {40, &Orv::DPBD_omClassId}, {50, &Orv::DP_omClassId},    {60, &Orv::DPRC_omClassId},
    {70, &Orv::DPSP_omClassId}, {80, &Orv::DPBD_omClassId},  {100, &Orv::DPMClassId},
    {110, &Orv::DPMAMClassId},  {120, &Orv::DPMCVClassId},   {130, &Orv::DPMSAClassId},
    {140, &Orv::DPMBDClassId},  {150, &Orv::DPMTPClassId},   {160, &Orv::DPMRCClassId},
    {170, &Orv::DPMSPClassId},  {180, &Orv::DPMUDClassId},   {191, &Orv::DPMLINEClassId},
    {192, &Orv::DPMARCClassId}, {200, &Orv::DPMCMClassId},
};

// Drive method (1..6) to drive-pattern subtype.
const int kDriveMethodSubtypes[] = {0, 10, 20, 40, 30, 30, 50};

// Unit default of tolerances: metric parts 0.6, inch parts 0.02.
double unit_default() { return blk("acom").get_int(4988) == 1 ? 0.6 : 0.02; }

bool has_task(tag_t part) {
  Orv::Part::TypeIterator it(part, kTaskType);
  return it.Begin() != NULL_TAG;
}

// Makes the millgp cut direction a unit vector, or rebuilds it from v and the angle
// (degrees) when it is (nearly) zero.
void normalise_cut_direction(const double v[3], double angle_degrees) {
  zjhost::GlobalBlock& m = blk("millgp");
  double d[3] = {m.get_real(904), m.get_real(912), m.get_real(920)};
  double sum = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (std::fabs(sum) > EQ_ask_length_tolerance()) {
    double norm = std::sqrt(sum);
    for (int i = 0; i < 3; ++i) m.set_real(904 + 8 * static_cast<std::size_t>(i), d[i] / norm);
    return;
  }
  K106_cam_set_cut_direction(v, angle_degrees * varnel::cam::kDegreesToRadians);
}

void read_reals(zjhost::GlobalBlock& b, std::size_t offset, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = b.get_real(offset + 8 * static_cast<std::size_t>(i));
}
void read_ints(zjhost::GlobalBlock& b, std::size_t offset, int n, int* out) {
  for (int i = 0; i < n; ++i) out[i] = b.get_int(offset + 4 * static_cast<std::size_t>(i));
}

}  // namespace

int varnel::cam::drive_pattern_subtype(int drive_method) {
  if (drive_method < 1 || drive_method > 6) return 0;
  return kDriveMethodSubtypes[drive_method];
}

void K106_cam_convert_psets() {
  tag_t part = CONTEXT_ask_work_part();
  if (has_task(part)) return;
  Orv::Part::TypeIterator it(part, kParameterSetType);
  for (tag_t pset = it.Begin(); pset != NULL_TAG; pset = it.Next()) {
    int one = 1, ints[4], error = 0;
    et0731(&pset, &one, ints, &error);
    int subtype = error != 0 ? K106_cam_add_pset_id_record(pset) : ints[2];
    if (subtype == 110 || subtype == 260) {
      K106_cam_convert_pset_110_260(pset, subtype);
    } else if (subtype == 210 || subtype == 211) {
      K106_cam_convert_pset_210(pset, subtype);
    } else if (subtype == 330) {
      K106_cam_convert_pset_330(pset, subtype);
    }
  }
}

int K106_cam_add_pset_id_record(tag_t pset) {
  int s = RM_ask_entity_subtype(pset);
  int c = 0;
  if (s >= 11 && s <= 19) {
    c = s - 10;
  } else if ((s >= 100 && s <= 199) || s == 460) {
    c = 1;
  } else if (s >= 200 && s <= 299) {
    c = 2;
  } else if ((s >= 300 && s <= 399) || s == 461) {
    c = 3;
  } else if ((s >= 400 && s <= 459) || (s >= 462 && s <= 499)) {
    c = 4;
  } else if (s >= 500 && s <= 799) {
    c = s / 100;
  }
  const int ints[4] = {2, c, s, 0};
  et0701(&pset, ints);
  std::string name = Orv::OM::UserObjectName::Get(pset);
  if (!name.empty()) ERROR_lprintf("k106_cam_pset: Parameter Set %s had missing record M0701C added\n", name.c_str());
  return s;
}

void K106_cam_set_cut_direction(const double v[3], double angle) {
  double u[3] = {v[0], v[1], v[2]};
  double sum = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  if (std::fabs(sum) > EQ_ask_length_tolerance()) {
    // A unit vector: divided by its length (dividing by the sum of squares would
    // give a vector of length 1/|v|).
    double norm = std::sqrt(sum);
    for (double& c : u) c /= norm;
  } else {
    u[0] = u[1] = 0.0;
    u[2] = 1.0;
  }
  double frame[9];
  h099(u, frame);
  zjhost::GlobalBlock& m = blk("millgp");
  for (int i = 0; i < 3; ++i)
    m.set_real(904 + 8 * static_cast<std::size_t>(i), std::cos(angle) * frame[i] + std::sin(angle) * frame[3 + i]);
}

void K106_cam_convert_pset_110_260(tag_t pset, int subtype) {
  int mode = 6, load = 2, store = 0;
  pe3000(&subtype, &mode, &pset, &load);
  zjhost::GlobalBlock& m = blk("millgp");
  double angle = 0.0;
  if (subtype == 110) {
    zjhost::GlobalBlock& p = blk("pockep");
    angle = p.get_real(0);
    p.set_real(120, 0.0);
    int pattern = p.get_int(248);
    if (pattern != 5 && pattern != 6) m.set_real(840, 0.0);
    if (m.get_int(1196) == 1) {
      m.set_int(1196, 0);
      p.set_real(72, 0.0);
      p.set_real(80, 0.0);
    }
  } else {
    zjhost::GlobalBlock& c = blk("cavitp");
    m.set_real(840, 0.0);
    m.set_int(1016, 1);
    angle = c.get_real(0);
    c.set_real(272, 0.0);
    c.set_int(424, 0);
    c.set_int(428, 0);
    if (m.get_real(928) < varnel::cam::kMinimumAngle) m.set_real(928, 6.0);
    if (m.get_real(936) < 1.0001e-6) m.set_real(936, unit_default());
  }
  double v[3];
  read_reals(m, 592, 3, v);
  normalise_cut_direction(v, angle);
  pe4000(&subtype, &mode, &pset, &store);
}

void K106_cam_convert_pset_210(tag_t pset, int subtype) {
  int scdata = code_at(1686);
  int existing = rm503(&pset, &scdata, nullptr);
  if (existing == 1) return;
  int mode = 7, load = 2, store = 0;
  pe3000(&subtype, &mode, &pset, &load);
  zjhost::GlobalBlock& m = blk("millgp");
  zjhost::GlobalBlock& c = blk("contup");
  zjhost::GlobalBlock& g = blk("globap");
  double v[3];
  if (m.get_int(1048) == 2) {
    read_reals(m, 592, 3, v);
  } else {
    read_reals(m, 320, 3, v);
    for (double& x : v) x = -x;
  }
  normalise_cut_direction(v, c.get_real(48));
  pe4000(&subtype, &mode, &pset, &store);

  int record = 1;
  if (existing > 0) {
    ERROR_note(kSource, __LINE__, "Extra SCDATA record");
  } else {
    rm206(&pset, &scdata, &record);
  }
  double unit = unit_default();
  const double reals[20] = {60.0,
                            0.0,
                            0.0,
                            unit,
                            6.0,
                            m.get_real(200),
                            m.get_real(264),
                            m.get_real(560),
                            m.get_real(192),
                            std::max(m.get_real(88), m.get_real(192)),
                            g.get_real(216),
                            m.get_real(552),
                            c.get_real(160),
                            c.get_real(168),
                            c.get_real(192),
                            c.get_real(200),
                            c.get_real(184),
                            0.0,
                            1.5,
                            0.0};
  int method = c.get_int(260);
  const int ints[10] = {method == 7 ? 0 : varnel::cam::drive_pattern_subtype(method),
                        method == 7 ? 10 : 0,
                        c.get_int(324),
                        0,
                        0,
                        c.get_int(304),
                        0,
                        0,
                        0,
                        c.get_int(344)};
  int item = 1, twenty = 20, ten = 10, int_item = 81;
  rm433(&pset, &scdata, &record, &item, &twenty, reals);
  rm432(&pset, &scdata, &record, &int_item, &ten, ints);

  int big = code_at(1272);
  if (rm503(&pset, &big, nullptr) > 0) {
    int first = 1, n = 125;
    double r[125];
    rm423(&pset, &big, &first, &first, &n, r);
    if (m.get_int(1092) == 1) {
      r[72] = 100.0;
    } else if (m.get_int(1092) == 2 && r[72] < 1e-10) {
      r[72] = (m.get_real(264) + m.get_real(200)) / 2.0;
    }
    if (r[116] < varnel::cam::kMinimumAngle) r[116] = 6.0;
    if (r[117] < 1.0001e-6) r[117] = unit;
    rm433(&pset, &big, &first, &first, &n, r);
  }

  int old = code_at(1230);
  if (rm503(&pset, &old, nullptr) > 0) {
    int first = 1, nr = 30, ni = 35, int_first = 121;
    double r[30];
    int i[35];
    rm423(&pset, &old, &first, &first, &nr, r);
    rm422(&pset, &old, &first, &int_first, &ni, i);
    const double half_pi = std::acos(-1.0) / 2.0;
    r[28] = half_pi;
    r[10] = half_pi - r[10];
    i[148 - 121] = 1 - i[148 - 121];
    i[153 - 121] = 0;
    i[154 - 121] = 0;
    rm433(&pset, &old, &first, &first, &nr, r);
    rm432(&pset, &old, &first, &int_first, &ni, i);
  }

  int dp_subtype = varnel::cam::drive_pattern_subtype(method);
  if (dp_subtype != 0) K106_cam_create_dp_object(pset, dp_subtype);
}

void K106_cam_convert_pset_330(tag_t pset, int subtype) {
  int mode = 7, load = 2, store = 0;
  pe3000(&subtype, &mode, &pset, &load);
  zjhost::GlobalBlock& gr = blk("groovp");
  zjhost::GlobalBlock& g = blk("globap");
  zjhost::GlobalBlock& l = blk("lathep");
  if (gr.get_int(372) == 2) {
    switch (gr.get_int(328)) {
      case 0:
        g.set_int(488, 2);
        break;
      case 1:
        g.set_int(488, 3);
        g.set_real(0, gr.get_real(40));
        break;
      case 2:
        g.set_int(488, 4);
        gr.set_real(224, gr.get_real(56));
        break;
      default:
        g.set_int(488, 0);
        break;
    }
    gr.set_int(376, 2);
    l.set_int(632, 1);
    l.set_int(636, 1);
  }
  pe4000(&subtype, &mode, &pset, &store);
}

tag_t K106_cam_create_dp_object(tag_t pset, int subtype) {
  const Orv::OM::ClassId* cls = nullptr;
  for (const auto& row : kDpClasses)
    if (row.subtype == subtype) cls = row.cls;
  if (cls == nullptr) {
    // No object and no DPLINK for a subtype no class stands for.
    ERROR_internal(kSource, __LINE__, "Invalid DP entity subtype %u encountered", static_cast<unsigned>(subtype));
    return NULL_TAG;
  }
  Orv::OM::Object* dp = OM_create_object(*cls);
  if (dp == nullptr) varnel::no_storage(kSource, __LINE__, "a drive method");
  RM_init_entity(dp, CONTEXT_ask_work_part());
  zjhost::GlobalBlock& m = blk("millgp");
  zjhost::GlobalBlock& c = blk("contup");
  double vector[3], point[3], sizes[6];
  int numbers[6];
  read_reals(m, 320, 3, vector);
  read_reals(m, 344, 3, point);
  read_reals(c, 0, 6, sizes);
  read_ints(c, 272, 6, numbers);
  using namespace Orv::DP_om;
  OM_set_int(dp, cut_patternAttId, c.get_int(248));
  OM_set_int(dp, proj_typeAttId, m.get_int(1048));
  OM_set_reals(dp, proj_vectorAttId, 0, 3, vector);
  OM_set_reals(dp, proj_pointAttId, 0, 3, point);
  OM_set_reals(dp, proj_directionAttId, 0, 3, point);
  OM_set_int(dp, stepover_typeAttId, 0);
  for (const auto* att : {&stepover_sizeAttId, &stepover_maximumAttId, &stepover_minimumAttId,
                          &stepover_percentAttId, &stepover_scallopAttId})
    OM_set_real(dp, *att, 0.0);
  OM_set_int(dp, stepover_numberAttId, 0);
  OM_set_reals(dp, stepover_var_sizesAttId, 0, 6, sizes);
  OM_set_ints(dp, stepover_var_numbersAttId, 0, 6, numbers);
  tag_t tag = dp->GetTag();
  int dplink = code_at(1668), partner = 0, one = 1, record = 0;
  rm241(&pset, &dplink, &partner, &one, &tag, &record);
  return tag;
}
