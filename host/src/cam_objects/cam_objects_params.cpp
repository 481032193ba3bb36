// CAM objects of the host stand-in: parameter objects, their classes, the setup tree,
// the session's parameter map and dialog item lists.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

#include "cam_objects/cam_objects_classes.h"
#include "cam_records/cam_internal.h"
#include "system/hand_out.h"
#include "zjhost/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace Orv {

using cam_classes::cam_class;

// Registers the CAM classes and implements their objects: values keyed by index, a tree of groups
// and members, one current setup per part, and item lists kept in records. Ask methods look a
// value up through read and find_value, in the object, its supplier and its parents, while Set
// methods go through write and change the object alone. Objects refer to one another by tag,
// resolved by param_of at each use. Session state lives in state(); member changes raise a
// generation number there, which tells AskNextDescendant that its cached walk is out of date.
// Declared class indexes outlive a reset.
OM::ClassId PARAMClassId = cam_class("Orv::PARAM", "Orv::RM_entity", 0, 0, ZJ_CAM_TYPED(PARAM));
// Initialisers in one source file run from top to bottom, and each class here stands below the
// base it names. Keep that order when adding one.
OM::ClassId OPRClassId = cam_class("Orv::OPR", "Orv::PARAM", 100, 0, ZJ_CAM_TYPED(OPR));
OM::ClassId PMOPClassId = cam_class("Orv::PMOP", "Orv::OPR", 100, 0);
OM::ClassId PMOP_pmClassId = cam_class("Orv::PMOP_pm", "Orv::PMOP", 100, 110);
OM::ClassId PMOP_pmeClassId = cam_class("Orv::PMOP_pme", "Orv::PMOP", 100, 110);
OM::ClassId PMOP_fcClassId = cam_class("Orv::PMOP_fc", "Orv::PMOP", 100, 110);
OM::ClassId PMOP_cvClassId = cam_class("Orv::PMOP_cv", "Orv::PMOP", 100, 260);
OM::ClassId PMOP_zlClassId = cam_class("Orv::PMOP_zl", "Orv::PMOP", 100, 110);
OM::ClassId PMOP_plClassId = cam_class("Orv::PMOP_pl", "Orv::PMOP", 100, 110);
OM::ClassId SCOPRClassId = cam_class("Orv::SCOPR", "Orv::OPR", 100, 210);
OM::ClassId OLDOPRClassId = cam_class("Orv::OLDOPR", "Orv::OPR", 100, 10);
OM::ClassId WEOPClassId = cam_class("Orv::WEOP", "Orv::OPR", 100, 700);
OM::ClassId UDMOPClassId = cam_class("Orv::UDMOP", "Orv::OPR", 100, 800);
OM::ClassId MMCOPClassId = cam_class("Orv::MMCOP", "Orv::OPR", 100, 1100);
OM::ClassId LMCOPClassId = cam_class("Orv::LMCOP", "Orv::OPR", 100, 1200);
OM::ClassId WEMCOPClassId = cam_class("Orv::WEMCOP", "Orv::OPR", 100, 1300);
OM::ClassId UDLOPClassId = cam_class("Orv::UDLOP", "Orv::OPR", 100, 1400);
OM::ClassId UDWOPClassId = cam_class("Orv::UDWOP", "Orv::OPR", 100, 1500);
OM::ClassId UDOPClassId = cam_class("Orv::UDOP", "Orv::OPR", 100, 0);
OM::ClassId HMOPClassId = cam_class("Orv::HMOP", "Orv::OPR", 100, 0);
OM::ClassId MEOPClassId = cam_class("Orv::MEOP", "Orv::OPR", 100, 0);
// Base of the turning operations. Accept tests against this class, so a new turning operation has
// to derive from it to be taken by a turning orientation group.
OM::ClassId TOPRClassId = cam_class("Orv::TOPR", "Orv::OPR", 100, 0);
OM::ClassId TROPRClassId = cam_class("Orv::TROPR", "Orv::TOPR", 100, 0);
OM::ClassId TFOPRClassId = cam_class("Orv::TFOPR", "Orv::TOPR", 100, 0);
OM::ClassId TCDOPRClassId = cam_class("Orv::TCDOPR", "Orv::TOPR", 100, 0);
OM::ClassId TTDOPRClassId = cam_class("Orv::TTDOPR", "Orv::TOPR", 100, 0);
OM::ClassId TTMOPRClassId = cam_class("Orv::TTMOPR", "Orv::TOPR", 100, 0);

// The data classes derive from PARAM and not from OPR, so tests against OPRClassId do not hold for
// them.
OM::ClassId OPR_dataClassId = cam_class("Orv::OPR_data", "Orv::PARAM", 115, 0, ZJ_CAM_TYPED(OPR_data));
OM::ClassId PMOP_dataClassId = cam_class("Orv::PMOP_data", "Orv::OPR_data", 115, 0);
OM::ClassId PMOP_pm_dataClassId =
    cam_class("Orv::PMOP_pm_data", "Orv::PMOP_data", 115, 110, ZJ_CAM_TYPED(PMOP_pm_data));
OM::ClassId PMOP_cv_dataClassId =
    cam_class("Orv::PMOP_cv_data", "Orv::PMOP_data", 115, 260, ZJ_CAM_TYPED(PMOP_cv_data));
OM::ClassId PMOP_fc_dataClassId = cam_class("Orv::PMOP_fc_data", "Orv::PMOP_data", 115, 110);
OM::ClassId SCOPR_dataClassId = cam_class("Orv::SCOPR_data", "Orv::OPR_data", 115, 210, ZJ_CAM_TYPED(SCOPR_data));
OM::ClassId OLDOPR_dataClassId = cam_class("Orv::OLDOPR_data", "Orv::OPR_data", 115, 10, ZJ_CAM_TYPED(OLDOPR_data));
OM::ClassId WEOP_dataClassId = cam_class("Orv::WEOP_data", "Orv::OPR_data", 115, 700);
OM::ClassId UDMOP_dataClassId = cam_class("Orv::UDMOP_data", "Orv::OPR_data", 115, 800, ZJ_CAM_TYPED(UDMOP_data));
OM::ClassId MMCOP_dataClassId = cam_class("Orv::MMCOP_data", "Orv::OPR_data", 115, 1100);
OM::ClassId LMCOP_dataClassId = cam_class("Orv::LMCOP_data", "Orv::OPR_data", 115, 1200);
OM::ClassId WEMCOP_dataClassId = cam_class("Orv::WEMCOP_data", "Orv::OPR_data", 115, 1300);
OM::ClassId UDLOP_dataClassId = cam_class("Orv::UDLOP_data", "Orv::OPR_data", 115, 1400);
OM::ClassId UDWOP_dataClassId = cam_class("Orv::UDWOP_data", "Orv::OPR_data", 115, 1500);
OM::ClassId HMOP_dataClassId = cam_class("Orv::HMOP_data", "Orv::OPR_data", 115, 0);

OM::ClassId CUTTERClassId = cam_class("Orv::CUTTER", "Orv::PARAM", 109, 0, ZJ_CAM_TYPED(CUTTER));
// group_kind gives -1 for this class itself; only its descendants NCTASK, NCMTHD, NCGEOM, NCMCT
// and SETUP, and what derives from those, have a kind.
OM::ClassId NCGROUPClassId = cam_class("Orv::NCGROUP", "Orv::PARAM", 105, 0);
OM::ClassId NCTASKClassId = cam_class("Orv::NCTASK", "Orv::NCGROUP", 121, 0, ZJ_CAM_TYPED(NCTASK));
OM::ClassId NCMTHDClassId = cam_class("Orv::NCMTHD", "Orv::NCGROUP", 105, 10);
OM::ClassId MILL_mthdClassId = cam_class("Orv::MILL_mthd", "Orv::NCMTHD", 105, 10);
OM::ClassId LATHE_mthdClassId = cam_class("Orv::LATHE_mthd", "Orv::NCMTHD", 105, 10);
OM::ClassId DRILL_mthdClassId = cam_class("Orv::DRILL_mthd", "Orv::NCMTHD", 105, 10);
OM::ClassId WEDM_mthdClassId = cam_class("Orv::WEDM_mthd", "Orv::NCMTHD", 105, 10);
OM::ClassId TURN_mthdClassId = cam_class("Orv::TURN_mthd", "Orv::NCMTHD", 105, 10);
OM::ClassId NCGEOMClassId = cam_class("Orv::NCGEOM", "Orv::NCGROUP", 105, 20);
// MILL_orient and TURN_orient are siblings, so at most one of the two tests in Accept holds for a
// group. The other geometry classes below meet neither and are judged by kind alone.
OM::ClassId MILL_orientClassId = cam_class("Orv::MILL_orient", "Orv::NCGEOM", 105, 20);
OM::ClassId TURN_orientClassId = cam_class("Orv::TURN_orient", "Orv::NCGEOM", 105, 20);
OM::ClassId MILL_areaClassId = cam_class("Orv::MILL_area", "Orv::NCGEOM", 105, 20);
OM::ClassId MILL_bndClassId = cam_class("Orv::MILL_bnd", "Orv::NCGEOM", 105, 20);
OM::ClassId NCMCTClassId = cam_class("Orv::NCMCT", "Orv::NCGROUP", 105, 60);
OM::ClassId SETUPClassId = cam_class("Orv::SETUP", "Orv::NCGROUP", 105, 160, ZJ_CAM_TYPED(SETUP));

}  // namespace Orv

namespace {

using Orv::ParamKind;
using Orv::ParamValue;
using Orv::PARAM;

// A group's descendants in walking order, kept while no group's membership changes,
// so that walking a group with a cursor costs one walk, not one per step.
struct DescendantWalk {
  // Starts at 0 while the session's generation starts at 1 and only rises, so a fresh entry does
  // not pass for a finished walk.
  std::uint64_t generation = 0;
  std::vector<tag_t> found;
};
struct CamState {
  bool need_update = true;
  // Empty after set_session_param_map(false), so users of the map have to expect null.
  std::unique_ptr<Orv::Cam::ParamMap> map = std::make_unique<Orv::Cam::ParamMap>();
  std::unordered_map<tag_t, tag_t> current_setup;  // part -> setup
  std::uint64_t membership_generation = 1;
  std::unordered_map<tag_t, DescendantWalk> descendants;  // group -> its last walk
};
// Built on the first call, so it can be used whatever the order in which statics are initialised.
CamState& state() {
  static CamState s;
  return s;
}
// Indexes declared per class (process-wide, as class registrations are).
std::map<Orv::OM::ClassId, std::map<int, int>>& class_indexes() {
  static std::map<Orv::OM::ClassId, std::map<int, int>> m;
  return m;
}
[[maybe_unused]] const bool kCamReset = (zjhost::register_reset_hook("cam_objects.params",
                                                                     [] {
                                                                       state().need_update = true;
                                                                       state().map = std::make_unique<Orv::Cam::ParamMap>();
                                                                       state().current_setup.clear();
                                                                       state().descendants.clear();
                                                                       // Raised instead of set back to 1, so a generation
                                                                       // number is not used again after a reset.
                                                                       ++state().membership_generation;
                                                                     }),
                                         true);

struct KindName {
  ParamKind kind;
  const char* name;
};
// Read in both directions, by kind_name and kind_of_name. A kind without a row prints as "?" and
// cannot be found by name.
constexpr KindName kKindNames[] = {
    {ParamKind::Int, "int"},           {ParamKind::Real, "real"},          {ParamKind::Length, "length"},
    {ParamKind::Logical, "logical"},   {ParamKind::Text, "text"},          {ParamKind::Tag, "tag"},
    {ParamKind::Object, "object"},     {ParamKind::Pair, "pair"},          {ParamKind::Pair2, "pair2"},
    {ParamKind::Vector, "vector"},     {ParamKind::Point, "point"},        {ParamKind::RealList, "real_list"},
    {ParamKind::IntList, "int_list"},  {ParamKind::TagList, "tag_list"},   {ParamKind::LengthList, "length_list"},
};

// Gives null when the tag leads to no object or to one that is no PARAM. Callers rely on this to
// pass over tags whose object is gone.
PARAM* param_of(tag_t tag) { return dynamic_cast<PARAM*>(zjhost::object_of_tag(tag)); }

// A value as a journal argument: the numbers, tags or text it holds.
std::string value_text(const ParamValue& v) {
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  switch (v.kind) {
    case ParamKind::Text: return v.text;
    case ParamKind::Int: case ParamKind::Logical: case ParamKind::IntList:
      for (int i : v.ints) add(std::to_string(i));
      break;
    case ParamKind::Tag: case ParamKind::Object: case ParamKind::TagList:
      for (tag_t t : v.tags) add(std::to_string(t));
      break;
    // The remaining kinds, from reals and lengths to pairs, vectors and points, keep their numbers
    // in reals.
    default:
      for (double d : v.reals) add(zjhost::fmt_arg(d));
  }
  return out;
}

// Text of an item list kept in a record: at most 131 characters.
void copy_text(char* to, const char* from, std::size_t length) {
  std::size_t n = std::min<std::size_t>(length, CAM_ITEM_TEXT_SIZE - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Writer and reader of item lists both depend on this table. Texts are stored without their item's
// code, so changing the table shifts which text belongs to which item in lists already written.
constexpr int kTextCarrying[] = {1001, 1010, 1011, 1017, 1018, 1019, 4118, 4119};
bool carries_text(int code) {
  return std::find(std::begin(kTextCarrying), std::end(kTextCarrying), code) != std::end(kTextCarrying);
}

// Gives -1 for null and also for an object that is no group.
int parent_kind_of(const PARAM* group) { return group == nullptr ? -1 : zjhost::cam::group_kind(group->GetClassId()); }

}  // namespace

namespace Orv {

PARAM::~PARAM() = default;
OPR::~OPR() = default;
OPR_data::~OPR_data() = default;
PMOP_pm_data::~PMOP_pm_data() = default;
PMOP_cv_data::~PMOP_cv_data() = default;
OLDOPR_data::~OLDOPR_data() = default;
SCOPR_data::~SCOPR_data() = default;
UDMOP_data::~UDMOP_data() = default;
CUTTER::~CUTTER() = default;
NCTASK::~NCTASK() = default;
SETUP::~SETUP() = default;
Cam::ParamMap::~ParamMap() = default;

// The own value, else the supplier's own value, else the nearest one up the parent
// chain (a chain that comes back to an object ends the walk).
const ParamValue* PARAM::find_value(int index, int* st) const {
  auto own = values_.find(index);
  if (own != values_.end()) {
    *st = PARAM_STATE_OWN;
    return &own->second;
  }
  // Only the supplier's own values count; its supplier and its parents are not searched.
  if (const PARAM* s = param_of(supplier_)) {
    auto it = s->values_.find(index);
    if (it != s->values_.end()) {
      *st = PARAM_STATE_SUPPLIED;
      return &it->second;
    }
  }
  // The test against this ends a loop that comes back to the starting object. A loop further up,
  // such as A to B to C to B, never returns to A, and there the limit of 4096 steps ends the walk.
  std::size_t guard = 0;
  for (const PARAM* p = param_of(parent_); p != nullptr && p != this && guard < 4096; p = param_of(p->parent_), ++guard) {
    auto it = p->values_.find(index);
    if (it != p->values_.end()) {
      *st = PARAM_STATE_INHERITED;
      return &it->second;
    }
  }
  *st = PARAM_STATE_NONE;
  return nullptr;
}

namespace {
// A length is a real with a unit kind: a length reads as a real of its value and a real
// as a length of the same value, absolute; so do their lists. Any other kind read as
// another one is a misuse.
ParamKind value_family(ParamKind kind) {
  if (kind == ParamKind::Length) return ParamKind::Real;
  if (kind == ParamKind::LengthList) return ParamKind::RealList;
  return kind;
}
}  // namespace

// The nearest value decides, whatever its kind. If it is of another family the result is null,
// even when a parent further up holds a value of the right kind.
const ParamValue* PARAM::read(int index, ParamKind kind) const {
  int st = 0;
  const ParamValue* v = find_value(index, &st);
  if (v != nullptr && value_family(v->kind) != value_family(kind)) {
    zjhost::misuse(zjhost::kStrictWrongKind, "PARAM %u: index %d holds a %s, read as a %s", tag_, index,
                   zjhost::cam::kind_name(v->kind), zjhost::cam::kind_name(kind));
    return nullptr;
  }
  return v;
}

void PARAM::write(int index, ParamValue value) {
  zjhost::enter_j("PARAM::Set", tag_, index, zjhost::cam::kind_name(value.kind), value_text(value), value.unit);
  // The move empties value, so it has to come after the call above, which still reads its kind,
  // text and unit.
  values_[index] = std::move(value);
}

namespace {
ParamValue of_ints(ParamKind k, std::vector<int> v) {
  ParamValue p;
  p.kind = k;
  p.ints = std::move(v);
  return p;
}
ParamValue of_reals(ParamKind k, std::vector<double> v, int unit = PARAM_UNIT_ABSOLUTE) {
  ParamValue p;
  p.kind = k;
  p.reals = std::move(v);
  p.unit = unit;
  return p;
}
ParamValue of_tags(ParamKind k, std::vector<tag_t> v) {
  ParamValue p;
  p.kind = k;
  p.tags = std::move(v);
  return p;
}
// A missing value or a list that is too short reads as 0.0, so callers need no check of their own.
double real_at(const ParamValue* v, std::size_t i) { return v != nullptr && i < v->reals.size() ? v->reals[i] : 0.0; }
// Writes all n numbers in every case: an index without a value reads as (0, 0, 0) for a vector.
void reals_out(const ParamValue* v, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = real_at(v, i);
}
template <class T>
void list_out(const std::vector<T>* values, int* count, T** out) {
  // Gives hand_out a list to work on when there is no value, so a missing list is handled like an
  // empty one.
  static const std::vector<T> kEmpty;
  zjhost::detail::hand_out(values != nullptr ? *values : kEmpty, count, out);
}
template <class T>
std::vector<T> list_in(int count, const T* values) {
  // A count of zero or less, or a null array, gives an empty list.
  return count > 0 && values != nullptr ? std::vector<T>(values, values + count) : std::vector<T>{};
}
}  // namespace

int PARAM::AskInt(int index) const {
  const ParamValue* v = read(index, ParamKind::Int);
  // A missing value and a stored 0 look the same here; AskState tells them apart.
  return v != nullptr && !v->ints.empty() ? v->ints[0] : 0;
}
void PARAM::SetInt(int index, int value) { write(index, of_ints(ParamKind::Int, {value})); }
double PARAM::AskReal(int index) const { return real_at(read(index, ParamKind::Real), 0); }
void PARAM::SetReal(int index, double value) { write(index, of_reals(ParamKind::Real, {value})); }
double PARAM::AskLength(int index) const { return real_at(read(index, ParamKind::Length), 0); }
void PARAM::SetLength(int index, double value) {
  auto it = values_.find(index);
  // The unit survives a change of value, but only that of the object's own length. With an
  // inherited length in another unit and none of its own, the object gets an absolute one.
  int unit = it != values_.end() && it->second.kind == ParamKind::Length ? it->second.unit : PARAM_UNIT_ABSOLUTE;
  write(index, of_reals(ParamKind::Length, {value}, unit));
}
int PARAM::AskLengthUnit(int index) const {
  const ParamValue* v = read(index, ParamKind::Length);
  // A plain real can be read as a length but has no unit kind of its own, so it counts as
  // absolute.
  return v != nullptr && v->kind == ParamKind::Length ? v->unit : PARAM_UNIT_ABSOLUTE;
}
// AskLength may find the value in the supplier or a parent. Writing it back makes it the object's
// own, so later changes up there no longer show through. With no value anywhere, a length of 0 is
// stored.
void PARAM::SetLengthUnit(int index, int unit) {
  // The value stays (a real becomes a length of its value).
  const double value = AskLength(index);
  write(index, of_reals(ParamKind::Length, {value}, unit));
}
bool PARAM::AskLogical(int index) const {
  const ParamValue* v = read(index, ParamKind::Logical);
  return v != nullptr && !v->ints.empty() && v->ints[0] != 0;
}
void PARAM::SetLogical(int index, bool value) { write(index, of_ints(ParamKind::Logical, {value ? 1 : 0})); }
// The buffer must hold CAM_ITEM_TEXT_SIZE characters. A missing value gives an empty string.
void PARAM::AskText(int index, char* buffer) const {
  if (buffer == nullptr) return;
  const ParamValue* v = read(index, ParamKind::Text);
  copy_text(buffer, v != nullptr ? v->text.data() : "", v != nullptr ? v->text.size() : 0);
}
void PARAM::SetText(int index, const char* text) {
  ParamValue p;
  p.kind = ParamKind::Text;
  // strnlen looks no further than the limit, so longer text is cut and text of that length needs
  // no terminator. Null is stored as empty text.
  p.text = text != nullptr ? std::string(text, strnlen(text, CAM_ITEM_TEXT_SIZE - 1)) : std::string();
  write(index, std::move(p));
}
tag_t PARAM::AskTag(int index) const {
  const ParamValue* v = read(index, ParamKind::Tag);
  return v != nullptr && !v->tags.empty() ? v->tags[0] : NULL_TAG;
}
void PARAM::SetTag(int index, tag_t value) { write(index, of_tags(ParamKind::Tag, {value})); }
PARAM* PARAM::AskObject(int index) const {
  const ParamValue* v = read(index, ParamKind::Object);
  // The object is kept as a tag, so one that can no longer be found reads as null.
  return v != nullptr && !v->tags.empty() ? param_of(v->tags[0]) : nullptr;
}
// Setting null stores NULL_TAG as a value of its own, which hides an inherited object. Reset is
// the call that lets the inherited one show again.
void PARAM::SetObject(int index, PARAM* object) {
  write(index, of_tags(ParamKind::Object, {object != nullptr ? object->tag_ : NULL_TAG}));
}
void PARAM::AskPair(int index, double values[2]) const { reals_out(read(index, ParamKind::Pair), values, 2); }
void PARAM::SetPair(int index, const double values[2]) {
  write(index, of_reals(ParamKind::Pair, {values[0], values[1]}));
}
void PARAM::AskPair2(int index, double values[2]) const { reals_out(read(index, ParamKind::Pair2), values, 2); }
void PARAM::SetPair2(int index, const double values[2]) {
  write(index, of_reals(ParamKind::Pair2, {values[0], values[1]}));
}
void PARAM::AskVector(int index, double values[3]) const { reals_out(read(index, ParamKind::Vector), values, 3); }
void PARAM::SetVector(int index, const double values[3]) {
  write(index, of_reals(ParamKind::Vector, {values[0], values[1], values[2]}));
}
void PARAM::AskPoint(int index, double values[3]) const { reals_out(read(index, ParamKind::Point), values, 3); }
void PARAM::SetPoint(int index, const double values[3]) {
  write(index, of_reals(ParamKind::Point, {values[0], values[1], values[2]}));
}
void PARAM::AskRealList(int index, int* count, double** values) const {
  const ParamValue* v = read(index, ParamKind::RealList);
  list_out(v != nullptr ? &v->reals : nullptr, count, values);
}
void PARAM::SetRealList(int index, int count, const double* values) {
  write(index, of_reals(ParamKind::RealList, list_in(count, values)));
}
void PARAM::AskIntList(int index, int* count, int** values) const {
  const ParamValue* v = read(index, ParamKind::IntList);
  list_out(v != nullptr ? &v->ints : nullptr, count, values);
}
void PARAM::SetIntList(int index, int count, const int* values) {
  write(index, of_ints(ParamKind::IntList, list_in(count, values)));
}
void PARAM::AskTagList(int index, int* count, tag_t** values) const {
  const ParamValue* v = read(index, ParamKind::TagList);
  list_out(v != nullptr ? &v->tags : nullptr, count, values);
}
void PARAM::SetTagList(int index, int count, const tag_t* values) {
  write(index, of_tags(ParamKind::TagList, list_in(count, values)));
}
void PARAM::AskLengthList(int index, int* count, double** values) const {
  const ParamValue* v = read(index, ParamKind::LengthList);
  list_out(v != nullptr ? &v->reals : nullptr, count, values);
}
void PARAM::SetLengthList(int index, int count, const double* values) {
  write(index, of_reals(ParamKind::LengthList, list_in(count, values)));
}
// Uses find_value and not read, so the kind plays no part and no misuse is reported.
int PARAM::AskState(int index) const {
  int st = PARAM_STATE_NONE;
  find_value(index, &st);
  return st;
}
void PARAM::Reset(int index) {
  zjhost::enter_j("PARAM::Reset", tag_, index);
  // Removes only the object's own value, after which the supplier's or an inherited one is found
  // again.
  values_.erase(index);
}
// Gathers the indexes declared for the object's class and for its base classes.
void PARAM::AskClassIndexes(int* count, int** indexes) const {
  std::vector<int> out;
  for (const auto& [cls, list] : class_indexes())
    if (OM::IsSubClass(GetClassId(), cls))
      for (const auto& entry : list) out.push_back(entry.first);
  // unique drops only equal neighbours, so the sort has to come first. An index declared on both a
  // class and its base then appears once: 5, 3, 5 becomes 3, 5.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  zjhost::detail::hand_out(out, count, indexes);
}

// ---------------------------------------------------------------------------
// Object tree
// ---------------------------------------------------------------------------
void PARAM::Attach(PARAM* parent, int position, OM::Object* view) {
  zjhost::enter("PARAM::Attach", tag_, parent != nullptr ? parent->tag_ : NULL_TAG, position,
                static_cast<const void*>(view));
  if (parent == nullptr || parent == this) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PARAM::Attach: no group to attach %u to", tag_);
    return;
  }
  // Accept is not consulted on this path; a caller that wants its rules applied has to ask first.
  parent->Add(position, this);
}
// The group the object was last added to, whatever its kind. Values are inherited along this link
// alone, not through the other groups in groups_.
PARAM* PARAM::AskParent() const { return param_of(parent_); }
PARAM* PARAM::AskGroupOfKind(int kind) const {
  auto it = groups_.find(kind);
  return it == groups_.end() ? nullptr : param_of(it->second);
}
void PARAM::AskMembers(PARAM*** members, int* count) const {
  std::vector<PARAM*> out;
  // Tags that no longer lead to an object are skipped, so the count can be smaller than members_.
  for (tag_t m : members_)
    if (PARAM* p = param_of(m)) out.push_back(p);
  zjhost::detail::hand_out(out, count, members);
}
bool PARAM::Accept(PARAM* object, void*) const {
  // A negative accept_ means no fixed answer was given. Otherwise it decides at once, before the
  // null and self checks below.
  if (accept_ >= 0) return accept_ != 0;
  int kind = zjhost::cam::group_kind(GetClassId());
  if (object == nullptr || kind < 0 || object == this) return false;
  // An orientation group takes the operations of its own machining: turning ones under
  // a turning group, every other one under a milling group.
  const bool turning_group = OM::IsSubClass(GetClassId(), TURN_orientClassId);
  // Both sides have to agree: under TURN_orient a TROPR gives true == true and is taken, a PMOP
  // gives false == true and is refused. Under MILL_orient the results are reversed.
  if ((turning_group || OM::IsSubClass(GetClassId(), MILL_orientClassId)) &&
      OM::IsSubClass(object->GetClassId(), OPRClassId))
    return OM::IsSubClass(object->GetClassId(), TOPRClassId) == turning_group;
  int other = zjhost::cam::group_kind(object->GetClassId());
  // Objects without a group kind, such as cutters, fit in any group that has one. A group fits
  // only under its own kind, so an NCMTHD is refused by an NCGEOM.
  return other < 0 || other == kind;
}
void PARAM::Remove(PARAM* object) {
  zjhost::enter("PARAM::Remove", tag_, object != nullptr ? object->tag_ : NULL_TAG);
  if (object == nullptr) return;
  auto it = std::find(members_.begin(), members_.end(), object->tag_);
  if (it == members_.end()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PARAM::Remove: %u is no member of %u", object->tag_, tag_);
    return;
  }
  members_.erase(it);
  zjhost::cam::note_membership_change();
  // erase returns the entry after the removed one, which keeps the iterator usable while entries
  // disappear.
  for (auto g = object->groups_.begin(); g != object->groups_.end();)
    g = g->second == tag_ ? object->groups_.erase(g) : std::next(g);
  // Cleared only if this group was the parent. An object that still hangs in groups of other kinds
  // then has no parent, and inherits nothing, until it is added again.
  if (object->parent_ == tag_) object->parent_ = NULL_TAG;
}
void PARAM::Add(int position, PARAM* object) {
  zjhost::enter("PARAM::Add", tag_, position, object != nullptr ? object->tag_ : NULL_TAG);
  if (object == nullptr || object == this) return;
  int kind = parent_kind_of(this);
  // An object hangs in one group per kind: it leaves the group it had of this kind.
  if (PARAM* old = object->AskGroupOfKind(kind); old != nullptr && old != this) old->Remove(object);
  // The old entry is taken out first, so that an object is not listed twice in the same group.
  if (object->AskGroupOfKind(kind) == this) {  // a member already: it moves
    auto it = std::find(members_.begin(), members_.end(), object->tag_);
    if (it != members_.end()) members_.erase(it);
  }
  // Taken after the erase above. When one of three members moves, the size is now 2 and a valid
  // end position; a size read earlier would be 3, past the end.
  std::size_t at = members_.size();
  // Position 1 puts the object first; every other value appends it.
  if (position == 1) at = 0;
  members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(at), object->tag_);
  zjhost::cam::note_membership_change();
  object->groups_[kind] = tag_;
  // The last Add decides the parent, so adding an object to a group of another kind also changes
  // where its values are inherited from.
  object->parent_ = tag_;
}
void PARAM::Delete() {
  zjhost::enter_j("PARAM::Delete", tag_);
  // A group has to be emptied before it can be deleted, otherwise its members would keep a tag
  // that leads nowhere.
  if (!members_.empty()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PARAM::Delete: group %u has members", tag_);
    return;
  }
  // Loops over a copy, because Remove erases entries from this object's groups_ and would pull
  // them away from under the loop.
  for (const auto& [kind, group] : std::map<int, tag_t>(groups_))
    if (PARAM* g = param_of(group)) g->Remove(this);
  // The tag is copied before deletion starts, and no member is touched after it. An object with an
  // entity goes through the record manager, any other is destroyed directly.
  tag_t self = tag_;
  if (zjhost::rm::find_entity(self) != nullptr)
    zjhost::rm::delete_entity(self);
  else
    zjhost::destroy_object(self);
}
int PARAM::AskStatus() const { return status_; }
void PARAM::SetStatus(int status) {
  zjhost::enter("PARAM::SetStatus", tag_, status);
  status_ = status;
}
void PARAM::Update(int code) { zjhost::enter_j("PARAM::Update", tag_, code); }
void PARAM::Refresh() { zjhost::enter_j("PARAM::Refresh", tag_); }
void PARAM::Initialise() { zjhost::enter_j("PARAM::Initialise", tag_); }
// Start with a cursor of 0 and pass the same variable back until the result is null. The cursor
// counts places in the cached list and is moved past the object returned.
PARAM* PARAM::AskNextDescendant(int mode, int* cursor) const {
  if (zjhost::enter("PARAM::AskNextDescendant", tag_, mode) || cursor == nullptr || *cursor < 0) return nullptr;
  DescendantWalk& cached = state().descendants[tag_];
  // A cursor of 0 always walks afresh. A later step does so only if members changed somewhere in
  // between, and the cursor then counts into the new list.
  if (*cursor == 0 || cached.generation != state().membership_generation) {
    std::vector<tag_t> found;
    // Starts with the group itself, so a group that holds itself further down is not reported. The
    // set also ends loops and lists an object once when several paths lead to it.
    std::set<const PARAM*> seen{this};
    std::function<void(const PARAM*)> walk = [&](const PARAM* group) {
      for (tag_t m : group->members_)
        if (PARAM* p = param_of(m); p != nullptr && seen.insert(p).second) {
          // Recorded before going down, so a group comes ahead of its members.
          found.push_back(m);
          walk(p);
        }
    };
    walk(this);
    cached.found = std::move(found);
    cached.generation = state().membership_generation;
  }
  // A descendant deleted since the walk is passed over.
  while (*cursor < static_cast<int>(cached.found.size()))
    if (PARAM* p = param_of(cached.found[static_cast<std::size_t>((*cursor)++)])) return p;
  // The cursor now stands at the end of the list, so a further call gives null again unless
  // membership changes.
  return nullptr;
}
void PARAM::SetName(const char* name) { OM::UserObjectName::Set(tag_, name != nullptr ? name : ""); }
int PARAM::AskTypeCode() const {
  // A type code set on the object wins; 0 means none and falls back to the second number
  // registered for the class.
  if (type_code_ != 0) return type_code_;
  return zjhost::rm::class_entity_type(GetClassId()).second;
}
tag_t PARAM::AskTool() const { return tool_; }
tag_t PARAM::AskPath() const { return path_; }
void PARAM::AskItemList(int* count, CAM_item_id_s** items) const { OPER_read_dialog_custom_data(tag_, count, items); }
void PARAM::SetItemList(int count, const CAM_item_id_s* items) { OPER_write_dialog_custom_data(tag_, count, items); }

// Looks at direct members only and returns the first of that kind.
PARAM* SETUP::AskRoot(int kind) const {
  for (tag_t m : members_)
    if (PARAM* p = param_of(m); p != nullptr && zjhost::cam::group_kind(p->GetClassId()) == kind) return p;
  return nullptr;
}

// Returns the part's current setup or makes one. With forced set, a new setup is always made and
// takes the place of the current one, while the old object is left as it is.
SETUP* SETUPFactory::object(tag_t part, bool forced) {
  if (zjhost::enter("Orv::SETUPFactory::object", part, forced)) return nullptr;
  auto it = state().current_setup.find(part);
  if (!forced && it != state().current_setup.end())
    if (auto* s = dynamic_cast<SETUP*>(param_of(it->second))) return s;
  auto* setup = static_cast<SETUP*>(zjhost::cam::create_object(part, SETUPClassId));
  if (setup == nullptr) return nullptr;
  // Any position other than 1 appends, so the roots stand in the order of this list. A root that
  // could not be created is left out and the setup is still returned.
  for (OM::ClassId root : {NCTASKClassId, NCMTHDClassId, NCGEOMClassId, NCMCTClassId})
    if (PARAM* r = zjhost::cam::create_object(part, root)) setup->Add(2, r);
  state().current_setup[part] = setup->GetTag();
  return setup;
}

bool Cam::ParamMap::GetAllowMapping() const {
  zjhost::enter("ParamMap::GetAllowMapping");
  return allow_;
}
void Cam::ParamMap::SetAllowMapping(bool allow) {
  if (zjhost::enter("ParamMap::SetAllowMapping", allow)) return;
  allow_ = allow;
}
void Cam::ParamMap::DoDirectMapping(PARAM* object) {
  zjhost::enter_j("ParamMap::DoDirectMapping", object != nullptr ? object->GetTag() : NULL_TAG);
}

}  // namespace Orv

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------
Orv::Cam::ParamMap* CAM_session_ask_ParamMap() {
  // The session keeps ownership. A reset or set_session_param_map replaces or drops the map, so
  // ask again instead of keeping the pointer.
  if (zjhost::enter("CAM_session_ask_ParamMap")) return nullptr;
  return state().map.get();
}

void PARAM_set_need_update(logical on) {
  if (zjhost::enter("PARAM_set_need_update", static_cast<bool>(on))) return;
  state().need_update = on;
}

logical PARAM_delete_index(Orv::PARAM* object, int index) {
  if (auto st = zjhost::enter("PARAM_delete_index", object != nullptr ? object->GetTag() : NULL_TAG, index))
    return *st != 0;
  if (object == nullptr) {
    zjhost::misuse(zjhost::kStrictBadArgument, "PARAM_delete_index: null object");
    return false;
  }
  zjhost::enter_j("PARAM::Reset", object->GetTag(), index);
  // Does what Reset does and also tells whether there was a value to remove. Only the object's own
  // value counts, so an inherited one gives false.
  return object->values_.erase(index) != 0;
}

logical PARAM_ask_att_by_index(const Orv::PARAM* object, int index, PARAM_attribute_s* description) {
  // Cleared before anything can fail, so the caller reads zeros whenever the result is false.
  if (description != nullptr) *description = PARAM_attribute_s{0, 0, 0, 0, 0};
  if (zjhost::enter("PARAM_ask_att_by_index", object != nullptr ? object->GetTag() : NULL_TAG, index)) return false;
  if (object == nullptr) return false;
  // The map runs in order of class id. If both a class and its base declare the index, the one
  // with the lower id answers.
  for (const auto& [cls, list] : class_indexes()) {
    if (!Orv::OM::IsSubClass(object->GetClassId(), cls)) continue;
    auto it = list.find(index);
    if (it == list.end()) continue;
    if (description != nullptr) *description = PARAM_attribute_s{index, 0, 0, cls, it->second};
    return true;
  }
  return false;
}

Orv::SETUP* SETUP_ask_current_setup() {
  if (zjhost::enter("SETUP_ask_current_setup")) return nullptr;
  // Only looks the setup up. Unlike SETUPFactory::object, this makes none when the work part has
  // no setup.
  auto it = state().current_setup.find(CONTEXT_ask_work_part());
  return it == state().current_setup.end() ? nullptr : dynamic_cast<Orv::SETUP*>(param_of(it->second));
}

void OPER_read_dialog_custom_data(tag_t entity, int* count, CAM_item_id_s** items) {
  *count = 0;
  *items = nullptr;
  if (zjhost::enter("OPER_read_dialog_custom_data", entity)) return;
  int codes_code = zjhost::rm::rtc(zjhost::cam::kItemCodesIndex), texts_code = zjhost::rm::rtc(zjhost::cam::kItemTextsIndex);
  int n = 0, t = 0;
  rm503(&entity, &codes_code, &n);
  // The code list gives the number of items; without codes, stored texts are not looked at.
  if (n <= 0) return;
  std::vector<int> codes(static_cast<std::size_t>(n));
  int first = 1;
  rm402(&entity, &codes_code, &first, &n, codes.data());
  rm503(&entity, &texts_code, &t);
  int k = t > 0 ? static_cast<int>(std::count(codes.begin(), codes.end(), 1001)) : 0;
  // Two layouts are told apart by counting. With codes 1001, 1010 and 4118 and three texts, k is 1
  // and 3 > 1, so every text-carrying item has a text. With a single text, 1 > 1 fails and only
  // the 1001 item gets one.
  bool full = t > k;
  std::vector<CAM_item_id_s> out(static_cast<std::size_t>(n));
  int next = 1;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    out[i].code = codes[i];
    out[i].text[0] = '\0';
    // next moves on only for items that take a text, which keeps texts and items in step. Once the
    // texts run out, the remaining items stay empty.
    if (!(full ? carries_text(codes[i]) : codes[i] == 1001) || next > t) continue;
    char buffer[CAM_ITEM_TEXT_SIZE];
    int capacity = CAM_ITEM_TEXT_SIZE, length = 0;
    rm405(&entity, &texts_code, &next, &capacity, buffer, &length);
    ++next;
    // Clamped before the cast, since a negative length would become a huge size. copy_text then
    // cuts to what fits with the terminator.
    copy_text(out[i].text, buffer, static_cast<std::size_t>(std::clamp(length, 0, CAM_ITEM_TEXT_SIZE)));
    // Only in the full layout does a single white-space character stand for an empty text; in the
    // other it is kept.
    if (full && std::strlen(out[i].text) == 1 && std::isspace(static_cast<unsigned char>(out[i].text[0])))
      out[i].text[0] = '\0';
  }
  zjhost::detail::hand_out(out, count, items);
}

void OPER_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items) {
  if (zjhost::enter("OPER_write_dialog_custom_data", entity, count)) return;
  int codes_code = zjhost::rm::rtc(zjhost::cam::kItemCodesIndex), texts_code = zjhost::rm::rtc(zjhost::cam::kItemTextsIndex);
  // Both calls come before the test for an empty list, so they are made for that case as well,
  // with nothing written afterwards.
  rm221(&entity, &codes_code);
  rm221(&entity, &texts_code);
  if (count <= 0 || items == nullptr) return;
  std::vector<int> codes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    codes[static_cast<std::size_t>(i)] = items[i].code;
    // Texts go out in item order and only for these codes. The reader pairs them by counting, so
    // this test has to match the one it uses.
    if (!carries_text(items[i].code)) continue;
    // strnlen keeps the length within the field when the text fills it without a terminator.
    int length = static_cast<int>(strnlen(items[i].text, CAM_ITEM_TEXT_SIZE));
    rm205(&entity, &texts_code, &length, items[i].text);
  }
  // Holds the codes of all items, including those without text, so the reader can rebuild the full
  // list and its order from it.
  rm202(&entity, &codes_code, &count, codes.data());
}

// ---------------------------------------------------------------------------
// Stand-in machinery
// ---------------------------------------------------------------------------
namespace zjhost::cam {

bool need_update() { return state().need_update; }

void set_session_param_map(bool present) {
  if (present)
    state().map = std::make_unique<Orv::Cam::ParamMap>();
  else
    state().map.reset();
}

Orv::PARAM* create_object(tag_t part, Orv::OM::ClassId cls, int subtype) {
  // Checked before creation, so a class outside the CAM family leaves no object behind.
  if (cls == 0 || !Orv::OM::IsSubClass(cls, Orv::PARAMClassId)) {
    misuse(kStrictBadArgument, "create_object: class %d is no CAM class", cls);
    return nullptr;
  }
  auto* object = dynamic_cast<Orv::PARAM*>(OM_create_object(cls));
  if (object == nullptr) return nullptr;
  auto [type, sub] = rm::class_entity_type(cls);
  // A subtype of 0 or more replaces the one registered for the class; a negative one keeps it.
  rm::attach_entity(object->GetTag(), PART_ask_rm_part_of_part(part), type, subtype >= 0 ? subtype : sub);
  return object;
}

// Declaring the same index again for a class replaces its type code.
void declare_index(Orv::OM::ClassId cls, int index, int type_code) { class_indexes()[cls][index] = type_code; }

// Tests for subclasses and not for equality, so MILL_orient counts as geometry through NCGEOM and
// a new class gets the kind of its base.
int group_kind(Orv::OM::ClassId cls) {
  using namespace Orv;
  if (OM::IsSubClass(cls, NCTASKClassId)) return CAM_GROUP_PROGRAM;
  if (OM::IsSubClass(cls, NCMTHDClassId)) return CAM_GROUP_METHOD;
  if (OM::IsSubClass(cls, NCGEOMClassId)) return CAM_GROUP_GEOMETRY;
  if (OM::IsSubClass(cls, NCMCTClassId)) return CAM_GROUP_MACHINE;
  if (OM::IsSubClass(cls, SETUPClassId)) return 4;  // the setup holds the roots
  // Operations, cutters and data objects end here. Accept reads the negative result as "no group".
  return -1;
}

const char* kind_name(Orv::ParamKind kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "?";
}

// The name has to match exactly. On false, *kind is left untouched.
bool kind_of_name(const std::string& name, Orv::ParamKind* kind) {
  for (const KindName& k : kKindNames)
    if (name == k.name) {
      *kind = k.kind;
      return true;
    }
  return false;
}

// Stores directly, without the journal entry that PARAM::write makes, and replaces any value the
// index had.
void put_value(Orv::PARAM* object, int index, Orv::ParamValue value) { object->values_[index] = std::move(value); }

void set_current_setup(tag_t part, Orv::SETUP* setup) {
  // Null forgets the entry, so the next unforced SETUPFactory::object call makes a new setup.
  if (setup == nullptr)
    state().current_setup.erase(part);
  else
    state().current_setup[part] = setup->GetTag();
}

tag_t current_setup(tag_t part) {
  auto it = state().current_setup.find(part);
  // A remembered setup whose object is gone is reported as NULL_TAG, though its entry stays in the
  // map.
  return it == state().current_setup.end() || param_of(it->second) == nullptr ? NULL_TAG : it->second;
}

// Has to follow every change to a members_ list, as in Add and Remove. Without it
// AskNextDescendant would go on stepping through an outdated walk.
void note_membership_change() { ++state().membership_generation; }
}  // namespace zjhost::cam
