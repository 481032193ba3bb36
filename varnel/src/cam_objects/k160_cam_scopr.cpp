// The V16 in-path converters of this file: surface-contour operation data (the dialog
// item list, the geometry references, the old parameter blocks and the surface-contour
// record, the non-cutting-move entity, and the drive method filled from the old drive
// pattern or the flow cut with its boundary), and zig-zag-surface operation data (the
// four plane settings without geometry).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cam_objects/k160_cam.h"
#include "varnel/cam_objects.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

constexpr const char* kSource = "varnel/no/ind/k160_cam_scopr";

// Record code indexes the converter reads and writes.
constexpr int kLinks = 592;            // geometry lists of data, NCM links of parameter sets
constexpr int kScdata = 1686;          // the surface-contour record of a parameter set
constexpr int kFlowCutRecord = 266;    // the flow-cut record of a parameter set
constexpr int kNcmLink = 620;          // the non-cutting-move link of a data entity
constexpr int kDrivePatternLink = 1668;
constexpr int kGeometryRecords = 1676;
constexpr int kBoundaryData = 1580;

// Both limits are inclusive: a name of exactly 44 or 6 characters passes check_name_length.
constexpr int kMaxEnvVarName = 44;
constexpr int kMaxEntryPointName = 6;

// Reals and ints of record 1 of a code index from an element on: what the record holds
// of them, zeros past its end.
int elements_held(tag_t entity, int index, int item, int n) {
  // Elements count from 1. With a record length of 12, item 9 and n 10, only elements 9 to 12
  // exist and the result is 4; a start beyond the end gives 0.
  const int length = RM_ask_record_length(entity, rc(index), 1);
  return length < item ? 0 : std::min(n, length - item + 1);
}
// The output is cleared first, so a short record yields zeros instead of uninitialised reals.
// Nothing is read when the record holds no element of the range.
void record_reals(tag_t entity, int index, int item, int n, double* out) {
  std::fill(out, out + n, 0.0);
  int code = rc(index), one = 1, held = elements_held(entity, index, item, n);
  if (held > 0) rm423(&entity, &code, &one, &item, &held, out);
}
void record_ints(tag_t entity, int index, int item, int n, int* out) {
  std::fill(out, out + n, 0);
  const int held = elements_held(entity, index, item, n);
  if (held > 0) ints_at(entity, index, 1, item, held, out);
}

// A link record of the code index on the entity holding the tag.
void add_link(tag_t entity, int index, tag_t target) {
  int code = rc(index), partner = 0, one = 1, record = 0;
  rm241(&entity, &code, &partner, &one, &target, &record);
}

// A real truncated to an int; NaN gives 0 and values beyond the range its ends.
int truncated(double v) {
  // NaN has to be tested first: it fails both comparisons below and would reach the cast, which is
  // undefined for it, as it is for values outside the range of int.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

tag_t work_part() { return CONTEXT_ask_work_part(); }

// ---------------------------------------------------------------------------
// Old parameter blocks
// ---------------------------------------------------------------------------
// The global block: 57, 58, 55, 56 and the value of feed 14 (the old feed 15).
void write_global_block(Orv::PARAM* data, tag_t pset) {
  // Does nothing when the global block cannot be loaded from the parameter set; the other blocks
  // are still converted by the caller.
  int error = 0;
  et0732(&pset, &error);
  if (error != 0) return;
  zjhost::GlobalBlock& g = *zjhost::block("globap");
  // Both helpers turn an index into a byte offset: real 42 is at byte 336 and integer 49 at 448 +
  // 196 = 644.
  auto real = [&g](int i) { return g.get_real(8 * static_cast<std::size_t>(i)); };
  auto integer = [&g](int i) { return g.get_int(448 + 4 * static_cast<std::size_t>(i)); };
  data->SetLength(57, real(42));
  data->SetReal(58, real(43));
  data->SetInt(55, integer(49));
  data->SetInt(56, integer(50));
  // The cast gives null both when there is no object 14 and when it is of another class, and the
  // feed is then left alone.
  if (auto* feed = dynamic_cast<Orv::CPARAM_feed_value*>(data->AskObject(14)))
    feed->SetFeedValue(data, 14, real(9), integer(42));
}

// The common milling block (284 to 280); true when it was read and I25 is 13.
bool write_common_block(Orv::PARAM* data, tag_t pset) {
  // A block that cannot be read gives false, so the drive conversion then runs without its I25 13
  // step.
  int I[kMillBlockInts];
  double R[kMillBlockReals];
  int error = 0;
  et0733(&pset, I, R, &error);
  if (error != 0) return false;
  data->SetReal(284, R[7]);
  data->SetReal(206, R[34]);
  data->SetReal(205, R[35]);
  data->SetLength(203, R[36]);
  data->SetLength(211, R[37]);
  data->SetReal(209, R[38]);
  data->SetReal(212, R[39]);
  // Real 72 has two possible homes, chosen by integer 23, and the other one is zeroed. With R72 =
  // 40, I23 = 2 gives 283 = 40 and 1755 = 0; any other I23 gives 283 = 0 and 1755 = 40.
  data->SetLength(283, I[23] == 2 ? R[72] : 0.0);
  data->SetReal(1755, I[23] == 2 ? 0.0 : R[72]);
  // This value is provisional: write_scdata sets 268 again from its own record, so the common
  // block must be written before it.
  data->SetReal(268, R[116]);
  data->SetLength(269, R[117]);
  // A null direction leaves 1202 as it is instead of clearing it.
  if (tag_t d = k160_direction(work_part(), &R[74]); d != NULL_TAG) data->SetTag(1202, d);
  data->SetReal(287, R[26]);
  data->SetReal(288, R[83]);
  data->SetPoint(289, &R[77]);
  data->SetVector(295, &R[80]);
  data->SetVector(296, &R[118]);
  // The list joins two separate triples of the old block, reals 80 to 82 and 121 to 123. The first
  // triple is also stored on its own as vector 295.
  const double list[6] = {R[80], R[81], R[82], R[121], R[122], R[123]};
  data->SetRealList(290, 6, list);
  // Each pair is the new parameter index followed by the position in the old integer block.
  for (const auto& [index, source] : {std::pair{202, 16}, {207, 17}, {201, 18}, {210, 20}, {208, 19}})
    data->SetInt(index, I[source]);
  data->SetInt(282, I[23]);
  data->SetInt(24, I[48]);
  // The raw value goes in here, 13 included. For a pattern drive, convert_drive later replaces
  // that 13 by 4.
  data->SetInt(280, I[25]);
  return I[25] == 13;
}

// The planar-milling block (401 to 409).
void write_planar_block(Orv::PARAM* data, tag_t pset) {
  // A failed read leaves the planar parameters untouched and does not stop the conversion. In the
  // tables below the first number is again the new index and the second the old position.
  int P_I[kOldBlockInts];
  double P_R[kOldBlockReals];
  int error = 0;
  et0741(&pset, P_I, P_R, &error);
  if (error != 0) return;
  for (const auto& [index, source] : {std::pair{401, 10}, {410, 11}, {411, 12}, {412, 14}, {413, 15}})
    data->SetReal(index, P_R[source]);
  data->SetLength(415, P_R[23]);
  data->SetReal(416, P_R[24]);
  data->SetLength(417, P_R[25]);
  data->SetLength(414, P_R[26]);
  data->SetReal(402, P_R[28]);
  for (const auto& [index, source] : {std::pair{405, 19}, {418, 26}, {400, 27}, {406, 28}, {407, 29}, {408, 30},
                                      {403, 32}, {404, 33}, {409, 34}})
    data->SetInt(index, P_I[source]);
}

// The surface-contour record (366 to 374).
void write_scdata(Orv::PARAM* data, tag_t pset) {
  // Besides its plain copies, this step sets 291, which chooses the class of the drive method, and
  // 373, which chooses between pattern and flow cut. It therefore has to run before either drive
  // conversion.
  double S[20];
  int T[10];
  record_reals(pset, kScdata, 1, 20, S);
  record_ints(pset, kScdata, 81, 10, T);
  // The negated comparison also catches NaN, which a plain "less than" would let through. A zero
  // from a short record ends here too and gets the default, which depends on the units of the work
  // part.
  if (!(S[3] >= 1.0001e-6)) S[3] = PART_ask_units(work_part()) == 1 ? 0.02 : 0.6;
  // Same form of test: values that are too small, zero or NaN become 6.0. The result replaces what
  // the common block put into 268.
  if (!(S[4] >= 0.057295779613082354)) S[4] = 6.0;
  data->SetReal(366, S[0]);
  data->SetLength(367, S[1]);
  data->SetLength(368, S[2]);
  data->SetLength(292, S[3]);
  data->SetReal(268, S[4]);
  data->SetPair2(109, &S[5]);
  for (const auto& [index, source] : {std::pair{330, 7}, {265, 8}, {294, 9}, {42, 10}})
    data->SetLength(index, S[source]);
  data->SetReal(298, S[11]);
  data->SetReal(299, S[14]);
  data->SetLength(369, S[15]);
  data->SetLength(370, S[16]);
  // Real 16 is stored twice, as the length 370 and as this integer. Adding 0.1 keeps a value just
  // under a whole number from dropping by one: 2.95 gives 3, whereas 2.5 still gives 2, so this is
  // not ordinary rounding.
  data->SetInt(372, truncated(S[16] + 0.1));
  data->SetInt(291, T[0]);
  data->SetInt(373, T[1]);
  data->SetInt(364, T[2]);
  data->SetInt(365, T[3]);
  data->SetLogical(371, T[4] != 0);
  data->SetInt(297, T[5]);
  data->SetInt(360, T[6]);
  data->SetLogical(361, T[7] != 0);
  data->SetInt(362, T[8]);
  data->SetLogical(363, T[9] != 0);
  // Reads back the length 42 set from S[10] in the loop above, so it must stay after that loop.
  data->SetLength(374, data->AskLength(42));
}

// The parameter set's non-cutting-move entity moves to the data object as a copy.
void move_ncm(Orv::PARAM* data, tag_t pset) {
  // Exactly one link is expected. With none the note is written and nothing moves; with two or
  // more the note is written, but the first entity is still moved and the other links stay.
  const int n = count_of(pset, kLinks);
  const tag_t ncm = n > 0 ? tag_at(pset, kLinks, 1) : NULL_TAG;
  if (n != 1) ERROR_note(kSource, __LINE__, "Invalid number of NCM, database corrupted");
  if (ncm == NULL_TAG) return;
  // The events are converted on the original before it is duplicated, so that the copy is made
  // from the converted state.
  K160_cam_convert_ncm_events(ncm);
  const tag_t copy = NCM_duplicate_tag(ncm);
  add_link(data->ask_tag(), kNcmLink, copy);
  // The parameter set lets go of its link before the original entity is removed, so it does not
  // keep a link to a removed entity.
  drop_first(pset, kLinks);
  tag_t old = ncm;
  ncm_ftn_remove(&old);
}

// The drive method: made when the data object has none, filled from the old drive
// pattern. With I25 13 the tool-axis kind becomes 4 and the point 289 takes the
// drive method's step points 4 and 5.
void convert_drive(Orv::PARAM* data, tag_t pset, bool axis_13) {
  // An existing drive method is reused. A new one is made from 291 and can be null when that code
  // is not known, which is why the pointer is tested again below.
  auto* dpm = static_cast<Orv::PARAM*>(OM_ask_pointer(data, Orv::SCOPR_data::dpmAttId));
  if (dpm == nullptr) dpm = K160_cam_create_dpm(data);
  // Without an old pattern the function ends here: the drive method keeps the values it has, and
  // the I25 13 step below is not reached.
  if (count_of(pset, kDrivePatternLink) < 1) return;
  const tag_t pattern = tag_at(pset, kDrivePatternLink, 1);
  // Both stay 0 for a tag that is no record entity. K160_cam_fill_dpm refuses subtype 0, so
  // nothing is then copied from it.
  int type = 0, subtype = 0;
  if (RM_is_rm_entity(pattern)) RM_ask_entity_type_and_subtype(pattern, &type, &subtype);
  if (type != kTypeDrivePattern) ERROR_note(kSource, __LINE__, "DP type mismatch");
  // Without a drive-method object there is nothing to fill.
  if (dpm != nullptr) K160_cam_fill_dpm(dpm, pattern, subtype);
  if (!axis_13) return;
  data->SetInt(280, 4);
  if (dpm == nullptr) return;
  int points[5] = {0, 0, 0, 0, 0};
  // Has to follow the fill, which is what copies the old step points into the drive method.
  OM_ask_ints(dpm, Orv::DPMSA::step_pointsAttId, 0, 5, points);
  double point[3];
  data->AskPoint(289, point);
  // Only x and y are replaced and z is kept. Step points 10, 10, 0, 5, 7 turn the point (1, 2, 3)
  // into (5, 7, 3).
  point[0] = points[3];
  point[1] = points[4];
  data->SetPoint(289, point);
}

// The flow cut from the parameter set's flow-cut record.
void convert_flow_cut(Orv::PARAM* data, tag_t pset) {
  if (count_of(pset, kFlowCutRecord) < 1) {
    ERROR_note(kSource, __LINE__, "FLOWCT record doesn't exist");
    return;
  }
  // Ten reals and ten integers are read, but only the first six reals and first five integers go
  // into the flow cut. A record shorter than that supplies zeros for the rest.
  double F[10];
  int U[10];
  record_reals(pset, kFlowCutRecord, 1, 10, F);
  record_ints(pset, kFlowCutRecord, 41, 10, U);
  Orv::PARAM* fcut =
      Orv::FCUTFactory::create_fcut(work_part(), F[0], F[1], F[2], F[3], F[4], F[5], U[0], U[1], U[2], U[3], U[4], 1, 0);
  // The result is attached even when it is null, and the boundary is converted in either case;
  // only the parent link needs a real object.
  OM_set_pointer(data, Orv::SCOPR_data::fcutAttId, fcut);
  K160_cam_convert_flowcut_boundary(data);
  if (fcut != nullptr) fcut->SetParent(data);
}

// ---------------------------------------------------------------------------
// Old drive-pattern attributes
// ---------------------------------------------------------------------------
std::vector<double> reals_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att, int n) {
  // A count of zero or less gives an empty vector and no host call. Callers often pass data() of
  // the returned temporary straight on, which works because it lives until the end of the full
  // statement.
  std::vector<double> v(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) OM_ask_reals(o, att, 0, n, v.data());
  return v;
}
std::vector<int> ints_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att, int n) {
  std::vector<int> v(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) OM_ask_ints(o, att, 0, n, v.data());
  return v;
}

// The drive points of a curve or surface-area pattern: n tags, `per_point` parameter
// reals each, three axis reals each and a logical each.
struct DrivePoints {
  // One side of the copy, old or new. Pointers to the attribute ids let the same code serve
  // classes whose attributes have different names, such as cv_parm and uv.
  const Orv::OM::AttributeId *eid, *parameters, *axis, *default_point;
};
void copy_drive_points(Orv::OM::Object* to, const DrivePoints& t, const Orv::OM::Object* from,
                       const DrivePoints& f, int per_point) {
  // The number of tags sets the size of the other arrays as well. For 3 points with two parameters
  // each, 3 tags, 6 parameters, 9 axis reals and 3 logicals are copied. An empty pattern leaves
  // the target arrays untouched.
  const int n = OM_ask_array_length(from, *f.eid);
  if (n <= 0) return;
  std::vector<tag_t> eid(static_cast<std::size_t>(n));
  OM_ask_tags(from, *f.eid, 0, n, eid.data());
  OM_set_tags(to, *t.eid, 0, n, eid.data());
  const std::vector<double> parameters = reals_of(from, *f.parameters, per_point * n);
  OM_set_reals(to, *t.parameters, 0, per_point * n, parameters.data());
  const std::vector<double> axis = reals_of(from, *f.axis, 3 * n);
  OM_set_reals(to, *t.axis, 0, 3 * n, axis.data());
  std::vector<int> logicals = ints_of(from, *f.default_point, n);
  // Old logicals may hold any nonzero integer for true; the new attribute gets plain 0 or 1.
  for (int& v : logicals) v = v != 0 ? 1 : 0;
  OM_set_ints(to, *t.default_point, 0, n, logicals.data());
}

// A null result makes the fill functions return without writing, so a stale or foreign tag leaves
// the drive method as it was.
Orv::OM::Object* pattern_object(tag_t pattern) {
  return RM_is_rm_entity(pattern) ? RM_ask_entity_of_tag(pattern) : nullptr;
}

// A name of a user-defined drive: raises the host error when it is too long.
void check_name_length(const char* name, int maximum, int code, const char* format) {
  // The length stays a size_t for the comparison and is cut to INT_MAX only for the message, whose
  // %d needs an int.
  const std::size_t length = std::strlen(name);
  if (length > static_cast<std::size_t>(maximum))
    ERROR_raise(kSource, __LINE__, code, format, name, static_cast<int>(length > static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : length), maximum);
}
const char* env_var_of(const Orv::OM::Object* o) { return OM_ask_string(o, Orv::DPUD_om::env_varAttId); }
const char* entry_point_of(const Orv::OM::Object* o) { return OM_ask_string(o, Orv::DPUD_om::entry_ptAttId); }
void check_user_drive_names(const Orv::OM::Object* o) {
  check_name_length(env_var_of(o), kMaxEnvVarName, 1370001,
                    "Asked to set env var to name %s with length %d, maximum length is %d");
  check_name_length(entry_point_of(o), kMaxEntryPointName, 1370002,
                    "Asked to set entry point to name %s with length %d, maximum length is %d");
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialog items and geometry
// ---------------------------------------------------------------------------
void K160_cam_convert_scopr_items(Orv::PARAM* data) {
  // Rebuilds the list in five parts, so items can change places: the leading run, the group
  // editing item, the drive group, then the rest in its old order. An empty list is left
  // unwritten.
  const tag_t self = data->ask_tag();
  HostArray<CAM_item_id_s> items;
  OPER_read_dialog_custom_data(self, items.count_out(), items.out());
  const int n = items.count();
  if (n <= 0) return;
  if (items.get() == nullptr) no_storage(kSource, __LINE__, "%d dialog items", n);
  const CAM_item_id_s* a = items.get();
  std::vector<CAM_item_id_s> out;
  out.reserve(static_cast<std::size_t>(n) + 16);
  // Marks items already written by parts 2 to 4, so that part 5 does not write them a second time.
  std::vector<bool> taken(static_cast<std::size_t>(n), false);

  // 1. The leading run of 1000 and 1001 items up to its last 1000.
  int last1000 = -1;
  // For codes 1001, 1000, 1001, 1 the last 1000 is at position 1. The first two items are copied
  // as they are, and the 1001 at position 2 is left for the parts below.
  for (int i = 0; i < n && (a[i].code == 1000 || a[i].code == 1001); ++i)
    if (a[i].code == 1000) last1000 = i;
  for (int i = 0; i <= last1000; ++i) out.push_back(a[i]);
  const int start = last1000 + 1;

  // 2. The last items 1, 60 and 2024 from there on, each with its run of 1001 items.
  int p1 = -1, p60 = -1, p2024 = -1;
  // A later item with the same code overwrites the position, so the last one counts. Earlier ones
  // are not forgotten: part 5 drops them by code.
  for (int i = start; i < n; ++i) {
    if (a[i].code == 1) p1 = i;
    if (a[i].code == 60) p60 = i;
    if (a[i].code == 2024) p2024 = i;
  }
  // Copies only the 1001 items directly before position p, not the item at p itself. The search
  // stops at start, so the leading run is not copied again, and a position of -1 does nothing.
  auto copy_run_before = [&](int p) {
    if (p < 0) return;
    int first = p;
    while (first - 1 >= start && a[first - 1].code == 1001) --first;
    for (int i = first; i < p; ++i) {
      out.push_back(a[i]);
      taken[static_cast<std::size_t>(i)] = true;
    }
  };

  // 3. The group editing item.
  if (p2024 >= 0) {
    copy_run_before(p2024);
    out.push_back(a[p2024]);
    taken[static_cast<std::size_t>(p2024)] = true;
    // The following 1000 is not marked as taken. Part 5 meets it again and drops it only if the
    // output still ends in a 1000 at that moment.
    if (p2024 + 1 < n && a[p2024 + 1].code == 1000) out.push_back(k160_item(1000, ""));
  }
  // 4. The drive group.
  if (p1 >= 0 || p60 >= 0) {
    // Both runs go in front of 4088, the run of item 1 first, so no 1001 item ends up inside the
    // group.
    copy_run_before(p1);
    copy_run_before(p60);
    out.push_back(k160_item(4088, ""));
    // The two entries keep the order of the old items: 4090 comes first only if item 1 stood
    // before item 60. Their texts are carried over, and a missing item simply has no entry.
    if (p1 >= 0 && p60 >= 0 && p1 < p60) {
      out.push_back(k160_item(4090, a[p1].text));
      out.push_back(k160_item(4092, a[p60].text));
    } else {
      if (p60 >= 0) out.push_back(k160_item(4092, a[p60].text));
      if (p1 >= 0) out.push_back(k160_item(4090, a[p1].text));
    }
    for (int code : {4093, 4099, 4089}) out.push_back(k160_item(code, ""));
  }
  // 5. The rest.
  for (int i = start; i < n; ++i) {
    if (taken[static_cast<std::size_t>(i)]) continue;
    switch (a[i].code) {
      // Items 1, 60 and 2024 are dropped here because the parts above have already dealt with
      // them; this also removes earlier duplicates. The other codes in this line go without a
      // replacement.
      case 1: case 2: case 3: case 4: case 60: case 61: case 83: case 2024: continue;
      case 63:
        // One old item becomes five, so the new list can be longer than the old one.
        for (int code : {93, 1004, 94, 95, 1005}) out.push_back(k160_item(code, ""));
        continue;
      case 1000:
        // Compares with the last item written, not the last one read. In 1000, 2, 1000 the 2 is
        // dropped, and so the second 1000 goes as well.
        if (!out.empty() && out.back().code == 1000) continue;
        out.push_back(k160_item(1000, ""));
        continue;
      default: out.push_back(a[i]);
    }
  }
  OPER_write_dialog_custom_data(self, static_cast<int>(out.size()), out.data());
}

void K160_cam_convert_scopr_geometry(Orv::PARAM* data) {
  static const int kTags[6] = {0, 3000, 3002, 3001, 0, 0};
  k160_first_geometry_tags(data, 9, kTags, true);
}

// ---------------------------------------------------------------------------
// Drive methods
// ---------------------------------------------------------------------------
Orv::PARAM* K160_cam_create_dpm(Orv::PARAM* data) {
  // The class follows 291, so that parameter must be set before the call. An unknown code is noted
  // and gives null, which is also stored as the drive method of the data object.
  Orv::PARAM* dpm = nullptr;
  const tag_t part = work_part();
  switch (data->AskInt(291)) {
    case 0: dpm = Orv::DPMFactory::object(part); break;
    case 20: dpm = Orv::DPMCVFactory::object(part); break;
    case 30: dpm = Orv::DPMSAFactory::object(part); break;
    case 40: dpm = Orv::DPMBDFactory::object(part); break;
    case 50: dpm = Orv::DPMTPFactory::object(part); break;
    // This class is made in the pool of the data object, where the others take the work part.
    case 60: dpm = Orv::DPMRCFactory::object(nullptr, DPM_ask_pool(data)); break;
    case 70: dpm = Orv::DPMSPFactory::object(part); break;
    // The codes here are not quite the pattern subtypes: the user-defined drive is 90 in this
    // switch but subtype 80 in K160_cam_fill_dpm.
    case 90: dpm = Orv::DPMUDFactory::object(part); break;
    default: ERROR_note(kSource, __LINE__, "Invalid DPM type"); break;
  }
  OM_set_pointer(data, Orv::SCOPR_data::dpmAttId, dpm);
  if (dpm != nullptr) dpm->SetParent(data);
  return dpm;
}

// Fills in two steps: first what the drive patterns have in common, then what belongs to the
// subtype. A subtype without a case below gets the common part only.
void K160_cam_fill_dpm(Orv::PARAM* dpm, tag_t pattern, int subtype) {
  if (subtype == 0) {
    ERROR_note(kSource, __LINE__, "Unknown DP_om tag found");
    return;
  }
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  // The names of a user-defined drive are checked before anything is written.
  if (subtype == 80) check_user_drive_names(o);
  K160_cam_fill_dpm_common(dpm, pattern);
  switch (subtype) {
    case 20: K160_cam_fill_dpmcv(dpm, pattern); break;
    case 30: K160_cam_fill_dpmsa(dpm, pattern); break;
    case 40: K160_cam_fill_dpmbd(dpm, pattern); break;
    case 60: K160_cam_fill_dpmrc(dpm, pattern); break;
    case 70: K160_cam_fill_dpmsp(dpm, pattern); break;
    case 80: K160_cam_fill_dpmud(dpm, pattern); break;
    default: break;
  }
}

// Names without a qualifier are attributes of the old pattern, while the numbers are parameter
// indexes of the new drive method.
void K160_cam_fill_dpm_common(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  using namespace Orv::DP_om;
  dpm->SetInt(1700, OM_ask_int(o, proj_typeAttId));
  const std::vector<double> vector = reals_of(o, proj_vectorAttId, 3);
  // When no direction can be made from the projection vector, 1213 is not set, and the other
  // projection values are still copied.
  if (tag_t d = k160_direction(work_part(), vector.data()); d != NULL_TAG) dpm->SetTag(1213, d);
  dpm->SetPoint(1702, reals_of(o, proj_pointAttId, 3).data());
  dpm->SetVector(1703, reals_of(o, proj_directionAttId, 3).data());
  dpm->SetInt(270, OM_ask_int(o, stepover_typeAttId));
  dpm->SetLength(272, OM_ask_real(o, stepover_sizeAttId));
  dpm->SetLength(1706, OM_ask_real(o, stepover_maximumAttId));
  dpm->SetLength(1707, OM_ask_real(o, stepover_minimumAttId));
  dpm->SetReal(273, OM_ask_real(o, stepover_percentAttId));
  dpm->SetLength(271, OM_ask_real(o, stepover_scallopAttId));
  dpm->SetLengthList(274, 6, reals_of(o, stepover_var_sizesAttId, 6).data());
  dpm->SetIntList(275, 6, ints_of(o, stepover_var_numbersAttId, 6).data());
  dpm->SetInt(1712, OM_ask_int(o, stepover_numberAttId));
  dpm->SetInt(1713, OM_ask_int(o, cut_patternAttId));
  K160_cam_move_dp_link(dpm, pattern);
}

// Takes the link away from the old pattern and gives it to the drive method. This happens only for
// exactly one link; with none or several the pattern stays unchanged.
void K160_cam_move_dp_link(Orv::PARAM* dpm, tag_t pattern) {
  if (count_of(pattern, kLinks) != 1) return;
  const tag_t linked = tag_at(pattern, kLinks, 1);
  drop_first(pattern, kLinks);
  // The old link is already gone by now. A new one is made only if the tag still leads to an
  // object, so a dead link is dropped and not carried over.
  if (linked != NULL_TAG && CSO_ask_object_of_tag(linked) != nullptr) add_link(dpm->ask_tag(), kLinks, linked);
}

// Scalars go through the numbered parameters, while the drive points are copied directly from
// attribute to attribute, with one parameter real for each point.
void K160_cam_fill_dpmcv(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  using namespace Orv::DPCV_om;
  dpm->SetInt(1740, OM_ask_int(o, num_segsAttId));
  dpm->SetInt(1741, OM_ask_int(o, step_typeAttId));
  dpm->SetInt(1745, OM_ask_int(o, data_typeAttId));
  dpm->SetInt(1746, OM_ask_int(o, interpolation_methodAttId));
  dpm->SetReal(1742, OM_ask_real(o, start_percAttId));
  dpm->SetReal(1743, OM_ask_real(o, end_percAttId));
  dpm->SetLength(1744, OM_ask_real(o, step_tolAttId));
  copy_drive_points(dpm, {&Orv::DPMCV::eidAttId, &Orv::DPMCV::cv_parmAttId, &Orv::DPMCV::cv_axisAttId,
                          &Orv::DPMCV::default_pointAttId},
                    o, {&eidAttId, &cv_parmAttId, &axisAttId, &default_pointAttId}, 1);
}

// Here the values go straight into the attributes of the new object instead of through numbered
// parameters, so the fields can be listed as pairs.
void K160_cam_fill_dpmsa(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  namespace from = Orv::DPSA_om;
  namespace to = Orv::DPMSA;
  // The target comes first and the source second; swapping them would ask the old pattern for
  // attributes of the new class.
  struct Pair {
    const Orv::OM::AttributeId *to, *from;
  };
  for (const Pair& p : {Pair{&to::boundary_methodAttId, &from::boundary_methodAttId},
                        Pair{&to::cut_directionAttId, &from::cut_directionAttId},
                        Pair{&to::step_methodAttId, &from::step_methodAttId},
                        Pair{&to::tool_positionAttId, &from::tool_positionAttId},
                        Pair{&to::stepover_directionAttId, &from::stepover_directionAttId},
                        Pair{&to::gouge_checkAttId, &from::gouge_checkAttId},
                        Pair{&to::data_typeAttId, &from::data_typeAttId},
                        Pair{&to::interpolation_methodAttId, &from::interpolation_methodAttId}})
    OM_set_int(dpm, *p.to, OM_ask_int(o, *p.from));
  for (const Pair& p : {Pair{&to::step_outtolAttId, &from::step_outtolAttId},
                        Pair{&to::step_intolAttId, &from::step_intolAttId},
                        Pair{&to::drive_stockAttId, &from::drive_stockAttId},
                        Pair{&to::horizontal_limitAttId, &from::horizontal_limitAttId},
                        Pair{&to::vertical_limitAttId, &from::vertical_limitAttId}})
    OM_set_real(dpm, *p.to, OM_ask_real(o, *p.from));
  OM_set_reals(dpm, to::cut_percentagesAttId, 0, 6, reals_of(o, from::cut_percentagesAttId, 6).data());
  // With I25 13, convert_drive reads these five integers back and uses the last two as x and y of
  // point 289.
  OM_set_ints(dpm, to::step_pointsAttId, 0, 5, ints_of(o, from::step_pointsAttId, 5).data());
  // A surface drive point has two parameter reals, so the uv array is twice as long as the tag
  // array.
  copy_drive_points(dpm, {&to::eidAttId, &to::uvAttId, &to::axisAttId, &to::default_pointAttId}, o,
                    {&from::eidAttId, &from::uvAttId, &from::axisAttId, &from::default_pointAttId}, 2);
}

// Old logicals end up in two forms: most stay logicals, while 1725, 316 and 278 are integer
// parameters and take 0 or 1. The tables are grouped by the setter they need.
void K160_cam_fill_dpmbd(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  using namespace Orv::DPBD_om;
  dpm->SetVector(261, reals_of(o, zig_cut_dirAttId, 3).data());
  dpm->SetPair2(1715, reals_of(o, region_tolsAttId, 2).data());
  dpm->SetPair(1716, reals_of(o, approx_tolsAttId, 2).data());
  dpm->SetReal(317, OM_ask_real(o, cut_angleAttId));
  dpm->SetLength(334, OM_ask_real(o, side_stockAttId));
  dpm->SetLength(600, OM_ask_real(o, finish_stockAttId));
  for (const auto& [index, att] : {std::pair{277, &progressionAttId}, {1721, &side_specAttId}, {285, &mat_sideAttId},
                                   {1729, &entire_partAttId}})
    dpm->SetInt(index, OM_ask_int(o, *att));
  for (const auto& [index, att] :
       {std::pair{1723, &reverse_dirAttId}, {1724, &region_connectAttId}, {1728, &finish_passAttId},
        {1730, &custom_startAttId}, {1731, &disp_tool_endAttId}, {1732, &disp_tool_end_projAttId},
        {1733, &disp_contactAttId}, {1734, &disp_contact_normalAttId}, {1737, &auto_pat_centerAttId}})
    dpm->SetLogical(index, OM_ask_logical(o, *att));
  for (const auto& [index, att] :
       {std::pair{1725, &island_cleanAttId}, {316, &auto_cut_angleAttId}, {278, &scallop_removalAttId}})
    dpm->SetInt(index, OM_ask_logical(o, *att) ? 1 : 0);
  // The start list has no fixed size, so its length is asked first; a length of 0 passes an empty
  // list on.
  const int starts = OM_ask_array_length(o, start_listAttId);
  const std::vector<double> list = reals_of(o, start_listAttId, starts);
  dpm->SetLengthList(1735, starts, list.data());
  // The start points travel as the length list 1735, and the pointer attribute of the new object
  // is set to null.
  OM_set_pointer(dpm, Orv::DPMBD::start_point_listAttId, nullptr);
  dpm->SetPoint(1736, reals_of(o, pat_centerAttId, 3).data());
}

void K160_cam_fill_dpmrc(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  using namespace Orv::DPRC_om;
  dpm->SetInt(1751, OM_ask_int(o, boundarydirAttId));
  dpm->SetInt(1752, OM_ask_int(o, cutdirAttId));
  dpm->SetLength(1753, OM_ask_real(o, bandrightAttId));
  dpm->SetLength(1754, OM_ask_real(o, bandleftAttId));
}

void K160_cam_fill_dpmsp(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  // Like the surface drive, this one is copied attribute by attribute, without parameter indexes.
  OM_set_int(dpm, Orv::DPMSP::with_radiusAttId, OM_ask_int(o, Orv::DPSP_om::with_radiusAttId));
  OM_set_real(dpm, Orv::DPMSP::radiusAttId, OM_ask_real(o, Orv::DPSP_om::radiusAttId));
  OM_set_reals(dpm, Orv::DPMSP::centerAttId, 0, 3, reals_of(o, Orv::DPSP_om::centerAttId, 3).data());
}

// The names are stored only: a drive's environment variable and entry point are never
// looked up during conversion.
void K160_cam_fill_dpmud(Orv::PARAM* dpm, tag_t pattern) {
  const Orv::OM::Object* o = pattern_object(pattern);
  if (o == nullptr) return;
  // K160_cam_fill_dpm has made the same check before its first write. It is repeated because this
  // function can also be called directly.
  check_user_drive_names(o);
  // Own copies of both names are taken before the first write. Each one is then stored twice, as
  // an attribute of the drive method and as a text parameter.
  const std::string env_var = env_var_of(o), entry_point = entry_point_of(o);
  OM_set_string(dpm, Orv::DPMUD::env_var_nameAttId, env_var.c_str());
  dpm->SetText(1792, env_var.c_str());
  OM_set_string(dpm, Orv::DPMUD::entry_pt_nameAttId, entry_point.c_str());
  dpm->SetText(1793, entry_point.c_str());
}

// ---------------------------------------------------------------------------
// Non-cutting moves and the flow-cut boundary
// ---------------------------------------------------------------------------
void K160_cam_convert_ncm_events(tag_t ncm) { k160_convert_event_slots(ncm, 0); }

void K160_cam_convert_flowcut_boundary(Orv::PARAM* data) {
  const tag_t self = data->ask_tag();
  tag_t geometry = NULL_TAG;
  int position = 0;
  OPER_get_bnd_cam_geom_entity(self, &geometry, &position);
  // A null geometry gives a count of 0, so the loop is skipped and only the 3006 step at the end
  // remains.
  const int n = geometry != NULL_TAG ? OPER_ask_count_geom_list_recs(geometry) : 0;
  for (int i = 1; i <= n; ++i) {
    int code = rc(kGeometryRecords), two = 2, one = 1, five = 5;
    // Puts the value 5 into item 2 of list record i. This happens for each record, including those
    // whose member is skipped below.
    rm432(&geometry, &code, &i, &two, &one, &five);
    int flag = 0, kind = 0;
    tag_t member = NULL_TAG;
    OPER_read_geom_list_record(geometry, i, &flag, &kind, &member);
    int ints[4];
    double reals[4];
    int status = 0;
    et1850(&member, ints, reals, &status);
    if (status == 1) continue;
    // Only the third integer changes. All four are written back together from item 2 of record 1,
    // so the other three keep the values just read; a member with status 1 is left alone.
    ints[2] = 2;
    int data_code = rc(kBoundaryData), four = 4;
    rm432(&member, &data_code, &one, &two, &four, ints);
  }
  // A position above 0 is the case in which the geometry becomes tag 3006. Otherwise 3006 is
  // explicitly set to null, so no earlier value remains.
  if (position > 0) {
    data->SetTag(3006, geometry);
    int code = rc(kLinks);
    // The record call needs the address of a tag that is not const, hence the copy of self.
    tag_t entity = self;
    rm310(&entity, &code, &position);
  } else {
    data->SetTag(3006, NULL_TAG);
  }
}

}  // namespace varnel::cam

// The order matters. Items and geometry need only the data object and are converted even without a
// parameter set. The common block comes before the surface-contour record, which overrides 268,
// and that record sets the parameters which steer the drive step.
void K160_cam_convert_scopr(Orv::SCOPR_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  K160_cam_convert_scopr_items(data);
  K160_cam_convert_scopr_geometry(data);
  tag_t old = old_operation;
  const tag_t pset = et0136(&old, &kOne);
  if (pset == NULL_TAG) return;
  write_global_block(data, pset);
  const bool axis_13 = write_common_block(data, pset);
  write_planar_block(data, pset);
  // Without this record the drive kind is unknown, so the conversion ends here: the blocks above
  // stay written, but neither the non-cutting moves nor the drive are converted.
  if (count_of(pset, kScdata) < 1) {
    ERROR_note(kSource, __LINE__, "SCDATA record doesn't exist");
    return;
  }
  write_scdata(data, pset);
  move_ncm(data, pset);
  // Read back from what write_scdata has just stored: 0 takes the old drive pattern, 10 the flow
  // cut, and for other kinds no drive method is made.
  const int drive_kind = data->AskInt(373);
  if (drive_kind == 0) convert_drive(data, pset, axis_13);
  if (drive_kind == 10) convert_flow_cut(data, pset);
}

void K160_cam_convert_zzs_data(Orv::OLDOPR_data* data, unsigned old_operation) {
  using namespace varnel::cam;
  if (data == nullptr) return;
  tag_t pset = NULL_TAG;
  int ints[kMillBlockInts];
  double reals[kMillBlockReals];
  // If the common block cannot be read, the data object is left unchanged. On success the planes
  // are the only thing written.
  if (!k160_read_common_block(old_operation, &pset, ints, reals)) return;
  // The flag is false here, while the point-to-point converter passes true to the same function.
  // The part comes from the old operation, not from the work part.
  k160_write_planes(data, PART_ask_part_of_object(old_operation), ints, reals, false, kSource, __LINE__);
}
