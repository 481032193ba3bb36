// The V18 to V19 CAM release step: the drive-method parameters of surface-contour
// operations move onto the operation, flow cuts, engage values, cut angles, turning
// lengths and teach-mode profiles are fixed, hole-making dialog items renumbered,
// wire-EDM points extracted, event parameters cleaned, stock offsets and tool
// workspaces reset, every operation's path unloaded and event entities refreshed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "cam_objects/k180_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/annotation.h"
#include "zjhost/cam_records.h"
#include "zjhost/expressions.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

// Passed as the source name, together with a line number, wherever this code reports a failure:
// stamp_and_rethrow, storage_or_raise and the class check of the flow-cut object.
constexpr char kSource[] = "varnel/no/ind/k190_cam";
// Fixed line numbers reported with kSource by the two catch blocks. Unlike the __LINE__ used
// elsewhere they don't shift when code above them is edited.
constexpr int kUnloadPathLine = 491;
constexpr int kBlankOverhangLine = 2644;

// Type, subtype and state codes that entities are compared with. The event type also drives the
// last walk of the step.
constexpr int kTypeEvents = 116;
constexpr int kTypePoint = 2;
constexpr int kTypeSolid = 70;
constexpr int kSubtypeFace = 2;
constexpr int kEntityAlive = 3;
// CAM attribute of an operation whose wire-EDM points were lost.
constexpr int kAttrLostPoints = 160;
// A tool length (the diameter) at most this large divides nothing.
constexpr double kLengthTolerance = 1e-10;

// One renumbering of a dialog item code. The target codes don't occur among the source codes, so
// an item that was renumbered once is left alone by a second run.
struct ItemMap {
  int from, to;
};
constexpr ItemMap kHoleMakingItems[] = {{0, 4167}, {2, 4170}, {3, 4169}, {4, 4168}, {6, 4158}, {7, 4161}};

struct CodeMap {
  int from, to;
};
// Unlike the item codes, this map must be applied once per value: 10 becomes 1, but 1 isn't a
// source code and would then fall to the default 4. move_common therefore deletes the old index
// right after mapping it.
constexpr CodeMap kStepoverTypes[] = {{0, 0}, {10, 1}, {20, 4}, {30, 2}, {40, 3}, {50, 5}, {60, 6}};

// Point indexes of wire-EDM operations and the flag that says the point is used.
struct PointFlag {
  // Both are parameter indexes of the operation; the point is looked at when the flag's value is
  // 1. For example, point 952 is treated when index 935 reads 1.
  int point, flag;
};
constexpr PointFlag kWedmPoints[] = {{952, 935}, {953, 936}, {1203, 47}, {1204, 32}, {1205, 27}, {1206, 34}};

using Orv::ParamKind;
using Orv::PARAM;

// True when the object has its own value for the index. On an operation this doubles as the mark
// that a move was done before. Reading an index that isn't held is still allowed and is done in
// several places below.
bool holds(const PARAM* object, int index) { return object->AskState(index) == Orv::PARAM_STATE_OWN; }

// Writes the value `from` holds for the index to `to` with the setter of its kind.
void copy_value(const PARAM* from, PARAM* to, int index, ParamKind kind) {
  // A kind without a case copies nothing, while Mover::move deletes the source index afterwards. A
  // new kind must get its case here before it is used in a move, or its values are lost.
  switch (kind) {
    case ParamKind::Int:
      to->SetInt(index, from->AskInt(index));
      break;
    case ParamKind::Real:
      to->SetReal(index, from->AskReal(index));
      break;
    case ParamKind::Length: {
      to->SetLength(index, from->AskLength(index));
      // The unit is compared after the length was set and is written only when the two objects
      // differ, so the operation ends up with the unit the drive method had.
      const int unit = from->AskLengthUnit(index);
      if (to->AskLengthUnit(index) != unit) to->SetLengthUnit(index, unit);
      break;
    }
    case ParamKind::Logical:
      to->SetLogical(index, from->AskLogical(index));
      break;
    case ParamKind::Tag:
      to->SetTag(index, from->AskTag(index));
      break;
    case ParamKind::Vector: {
      double v[3];
      from->AskVector(index, v);
      to->SetVector(index, v);
      break;
    }
    case ParamKind::Point: {
      double v[3];
      from->AskPoint(index, v);
      to->SetPoint(index, v);
      break;
    }
    case ParamKind::Pair2: {
      double v[2];
      from->AskPair2(index, v);
      to->SetPair2(index, v);
      break;
    }
    case ParamKind::RealList: {
      HostArray<double> v;
      from->AskRealList(index, v.count_out(), v.out());
      to->SetRealList(index, v.count(), v.get());
      break;
    }
    case ParamKind::IntList: {
      HostArray<int> v;
      from->AskIntList(index, v.count_out(), v.out());
      to->SetIntList(index, v.count(), v.get());
      break;
    }
    case ParamKind::LengthList: {
      HostArray<double> v;
      from->AskLengthList(index, v.count_out(), v.out());
      to->SetLengthList(index, v.count(), v.get());
      break;
    }
    default:
      break;
  }
}

// The moves of one drive-method object onto its operation.
struct Mover {
  // Neither pointer is owned. Both objects must outlive the Mover, which lives for one clean-up
  // call.
  PARAM* dpm;
  PARAM* op;
  // When the drive method holds the index, its value goes to the operation and the
  // drive method gives it up.
  void move(int index, ParamKind kind) const {
    // Makes a repeated move harmless: after the first one the drive method no longer holds the
    // index, so the operation's value isn't overwritten again.
    if (!holds(dpm, index)) return;
    copy_value(dpm, op, index, kind);
    // Has to follow the copy, which still reads the value from the drive method.
    PARAM_delete_index(dpm, index);
  }
  // The same move for several indexes that share one kind; each is tested by itself, so those the
  // drive method doesn't hold are skipped.
  void move(std::initializer_list<int> indexes, ParamKind kind) const {
    for (int index : indexes) move(index, kind);
  }
  // Deletes the index without handing its value on; the operation keeps whatever it has.
  void drop(int index) const {
    if (holds(dpm, index)) PARAM_delete_index(dpm, index);
  }
};

// Reads a whole array attribute into a vector. A negative length counts as zero, and an empty
// array is not read at all, because data() of an empty vector may be null.
std::vector<tag_t> tags_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att) {
  std::vector<tag_t> v(static_cast<std::size_t>(std::max(0, OM_ask_array_length(o, att))));
  if (!v.empty()) OM_ask_tags(o, att, 0, static_cast<int>(v.size()), v.data());
  return v;
}
std::vector<double> reals_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att) {
  std::vector<double> v(static_cast<std::size_t>(std::max(0, OM_ask_array_length(o, att))));
  if (!v.empty()) OM_ask_reals(o, att, 0, static_cast<int>(v.size()), v.data());
  return v;
}
std::vector<int> ints_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att) {
  std::vector<int> v(static_cast<std::size_t>(std::max(0, OM_ask_array_length(o, att))));
  if (!v.empty()) OM_ask_ints(o, att, 0, static_cast<int>(v.size()), v.data());
  return v;
}
// Logicals of drive points as 1 and 0.
std::vector<int> logicals_of(const Orv::OM::Object* o, const Orv::OM::AttributeId& att) {
  // Any nonzero entry becomes 1, so {0, 5, 1} gives {0, 1, 1}. The result can go straight into an
  // integer list parameter.
  std::vector<int> v = ints_of(o, att);
  for (int& x : v) x = x != 0 ? 1 : 0;
  return v;
}
// The host setters take an int count, hence the cast from size_t.
int size_of(const std::vector<tag_t>& v) { return static_cast<int>(v.size()); }
int size_of(const std::vector<double>& v) { return static_cast<int>(v.size()); }
int size_of(const std::vector<int>& v) { return static_cast<int>(v.size()); }

// The drive of a contour-area method (subtype 200), also taken by surface-area methods
// whose drive-method code is 120. False when the operation holds 1786 already.
bool move_contour_area_drive(const Mover& m) {
  // Index 1786 marks a finished move. The caller returns on false, so the common indexes are not
  // moved a second time either.
  if (holds(m.op, 1786)) return false;
  namespace cm = Orv::DPMCM;
  m.op->SetLogical(1786, true);
  // This second write to the index is the one that stands; any value above 0 counts as true.
  m.op->SetLogical(1786, OM_ask_int(m.dpm, cm::drive_is_specifiedAttId) > 0);
  m.op->SetInt(297, OM_ask_int(m.dpm, cm::gouge_checkAttId));
  // The two numberings differ: 10 becomes 2 and every other value becomes 1.
  m.op->SetInt(405, OM_ask_int(m.dpm, cm::cut_directionAttId) == 10 ? 2 : 1);
  m.op->SetTag(1787, OM_ask_tag(m.dpm, cm::start_cut_faceAttId));
  double uv[2] = {0.0, 0.0};
  OM_ask_reals(m.dpm, cm::start_cut_uvAttId, 0, 2, uv);
  m.op->SetPair(1788, uv);
  return true;
}

// The surface-area drive (subtype 130). False when the operation holds 1756 already.
bool move_surface_area_drive(const Mover& m) {
  // Index 1756 is the mark for this drive, tested before anything is written. On false the caller
  // skips the common moves too.
  if (holds(m.op, 1756)) return false;
  namespace sa = Orv::DPMSA;
  const Orv::OM::Object* d = m.dpm;
  PARAM* s = m.op;
  s->SetInt(1756, 10);
  s->SetInt(1756, OM_ask_int(d, sa::boundary_methodAttId));
  // The attribute is read as exactly six reals, and the list is written with six entries; the
  // zeros are the starting values of the buffer.
  double percentages[6] = {0, 0, 0, 0, 0, 0};
  OM_ask_reals(d, sa::cut_percentagesAttId, 0, 6, percentages);
  s->SetRealList(1757, 6, percentages);
  s->SetInt(1758, OM_ask_int(d, sa::cut_directionAttId));
  s->SetInt(1759, OM_ask_int(d, sa::step_methodAttId));
  int points[5] = {0, 0, 0, 0, 0};
  OM_ask_ints(d, sa::step_pointsAttId, 0, 5, points);
  s->SetIntList(1760, 5, points);
  s->SetLength(1761, OM_ask_real(d, sa::step_intolAttId));
  s->SetLength(1762, OM_ask_real(d, sa::step_outtolAttId));
  s->SetInt(1763, OM_ask_int(d, sa::tool_positionAttId));
  s->SetLength(54, OM_ask_real(d, sa::drive_stockAttId));
  s->SetInt(1765, OM_ask_int(d, sa::stepover_directionAttId));
  s->SetLength(1766, OM_ask_real(d, sa::horizontal_limitAttId));
  s->SetLength(1767, OM_ask_real(d, sa::vertical_limitAttId));
  s->SetInt(1777, OM_ask_int(d, sa::gouge_checkAttId));
  s->SetInt(1778, OM_ask_int(d, sa::data_typeAttId));
  s->SetInt(1779, OM_ask_int(d, sa::interpolation_methodAttId));
  const std::vector<tag_t> eid = tags_of(d, sa::eidAttId);
  // Without faces index 1781 isn't written, whereas the lists below are written even when they are
  // empty.
  if (!eid.empty()) {
    // Faces of another part stay behind.
    const tag_t part = PART_ask_part_of_object(s->ask_tag());
    // All or nothing: one face of another part keeps the whole list back, while null tags are
    // accepted. A list of an own face, a null tag and a foreign face sets nothing.
    const bool own = std::all_of(eid.begin(), eid.end(),
                                 [part](tag_t t) { return t == NULL_TAG || PART_ask_part_of_object(t) == part; });
    if (own) s->SetTagList(1781, size_of(eid), eid.data());
  }
  const std::vector<double> uv = reals_of(d, sa::uvAttId), axis = reals_of(d, sa::axisAttId);
  s->SetRealList(1782, size_of(uv), uv.data());
  s->SetRealList(1783, size_of(axis), axis.data());
  const std::vector<int> defaults = logicals_of(d, sa::default_pointAttId);
  s->SetIntList(1784, size_of(defaults), defaults.data());
  return true;
}

// The stepover type of the drive method in the operation's numbering.
int mapped_stepover(int type) {
  // The first match decides, and a type missing from the table becomes 4: 30 gives 2, 35 gives 4.
  for (const CodeMap& m : kStepoverTypes)
    if (m.from == type) return m.to;
  return 4;
}

// What every drive method but subtype 100 hands the operation.
void move_common(const Mover& m) {
  // Runs after the moves special to a subtype. Each index is handled on its own, so a drive method
  // that holds few of them needs no special case.
  m.move(1700, ParamKind::Int);
  m.move(1701, ParamKind::Vector);
  m.move(1702, ParamKind::Point);
  m.move(1703, ParamKind::Vector);
  // Can't use move, because the stepover type changes its numbering on the way.
  if (holds(m.dpm, 270)) {
    m.op->SetInt(270, mapped_stepover(m.dpm->AskInt(270)));
    PARAM_delete_index(m.dpm, 270);
  }
  m.move({272, 1706, 1707}, ParamKind::Length);
  m.move(273, ParamKind::Real);
  m.move(271, ParamKind::Length);
  m.move(274, ParamKind::RealList);
  m.move(275, ParamKind::IntList);
  m.move({1712, 1713}, ParamKind::Int);
  // These are deleted from the drive method only. An operation value written earlier, such as
  // index 297 of the contour-area drive, stays.
  for (int index : {109, 330, 265, 376, 42, 297}) m.drop(index);
  m.move(1213, ParamKind::Tag);
  m.move(276, ParamKind::Real);
}

// What area-milling and tool-axis drive methods (subtypes 110 and 140) hand on besides.
void move_area_extras(const Mover& m) {
  // Index 1728 is moved here as a logical. That relies on K190_cam_fix_param_set_types having run
  // on the drive method first, since the value may still be stored as an integer.
  m.move(261, ParamKind::Vector);
  m.move(317, ParamKind::Real);
  m.move(277, ParamKind::Int);
  m.move({1723, 1724}, ParamKind::Logical);
  m.move(316, ParamKind::Int);
  m.move({1728, 1730}, ParamKind::Logical);
  m.move(1735, ParamKind::LengthList);
  m.move(1736, ParamKind::Point);
  m.move(1737, ParamKind::Logical);
  m.move(24, ParamKind::Int);
}

// A host text attribute of the drive method into the operation's text, cut to its size.
void copy_name(PARAM* op, int index, const Orv::OM::Object* dpm, const Orv::OM::AttributeId& att, std::size_t size) {
  // strnlen stops at the given size, so a text that fills its field without a terminator isn't
  // read beyond it. A null pointer becomes an empty text.
  const char* name = OM_ask_string(dpm, att);
  std::string text = name != nullptr ? std::string(name, strnlen(name, size)) : std::string();
  op->SetText(index, text.c_str());
}

// Accepts a point in either form: an entity of the point type, or an object whose class is or
// derives from the point class. A tag without an object behind it is not a point.
bool is_point(tag_t t) {
  if (RM_is_rm_entity(t) && RM_ask_entity_type(t) == kTypePoint) return true;
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(t);
  return o != nullptr && Orv::OM::IsSubClass(o->GetClassId(), POINT_ClassId);
}
bool is_direction(tag_t t) {
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(t);
  return o != nullptr && Orv::OM::IsSubClass(o->GetClassId(), Orv::DIRR_ClassId);
}

// The tool length of an operation's tool (its diameter; 0 without a tool).
double tool_length(const PARAM* op) {
  // The value comes from index 1000 of the tool's parameter object. Callers must test the result
  // before dividing by it, because 0.0 stands for a missing tool.
  const PARAM* tool = param_of_tag(op->AskTool());
  return tool != nullptr ? tool->AskLength(1000) : 0.0;
}

// A member of a CAM geometry list with a stock: its offset becomes the stock.
void offset_by_stock(tag_t member) {
  // Members without a readable stock keep their offset, and a null tag is accepted, so callers can
  // pass what a list returns without testing it first.
  double stock = 0.0;
  if (member == NULL_TAG || !MGAP_read_stock(member, &stock)) return;
  MGAP_write_offset(member, stock);
  // The stock is written as offset before this record is touched. rm310 is called only when rm503
  // finds at least one record of the code on the entity.
  int stock_record = RM__record_type_codes[1636], one = 1;
  if (RM_is_rm_entity(member) && rm503(&member, &stock_record, nullptr) > 0) rm310(&member, &stock_record, &one);
}

}  // namespace
}  // namespace varnel::cam

using namespace varnel::cam;
using varnel::HostArray;

// Repairs two parameters stored with the wrong value class: 281 must be an integer and 1728 must
// not be one. Index 281 is merely reset, so its wrong value is dropped, while 1728 is rewritten as
// a logical. Objects without a parameter set are left alone.
void K190_cam_fix_param_set_types(Orv::PARAM* object) {
  if (object == nullptr) return;
  const auto* set = static_cast<const Orv::OM::Object*>(OM_ask_pointer(object, Orv::PARAM::param_setAttId));
  if (set == nullptr) return;
  Orv::OM::Object* v281 = OM_lookup_in_set(set, 281);
  Orv::OM::Object* v1728 = OM_lookup_in_set(set, 1728);
  if (v281 != nullptr && !Orv::OM::IsSubClass(v281->GetClassId(), Orv::PARAM_intClassId)) object->Reset(281);
  if (v1728 != nullptr && Orv::OM::IsSubClass(v1728->GetClassId(), Orv::PARAM_intClassId)) {
    // Read before the reset, which discards the stored value. Only 1 becomes true; 0 or 2 become
    // false.
    const int value = OM_ask_int(v1728, Orv::PARAM_int::valueAttId);
    object->Reset(1728);
    object->SetLogical(1728, value == 1);
  }
}

// Hands the drive method's parameters to the operation in three stages: the moves of the subtype,
// then the common ones, then the extras of subtypes 110 and 140. It works when index 373 is 0,
// while the flow-cut conversion asks for 10, so at most one of the two acts on an operation. Where
// the operation already holds the subtype's mark, the function returns before the later stages.
void K190_cam_cleanup_scopr_params(Orv::PARAM* operation) {
  Orv::PARAM* dpm = SCOPR_ask_dpm(operation);
  if (dpm == nullptr || operation->AskInt(373) != 0) return;
  // Must come before any move, because index 1728 is copied with the setter for logicals.
  K190_cam_fix_param_set_types(dpm);
  const Mover m{dpm, operation};
  int subtype = RM_ask_entity_subtype(dpm->ask_tag());
  // A surface-area method that drives by contour area (code 120) moves as one.
  if (subtype == 130 && operation->AskInt(291) == 120) subtype = 200;
  switch (subtype) {
    case 100:
      return;
    case 110:
      // Index 1780 is the mark of this subtype. It ends up with the drive method's value, or with
      // 0 when the drive method holds none.
      if (holds(operation, 1780)) return;
      operation->SetInt(1780, 2);
      operation->SetInt(1780, 0);
      m.move(1780, ParamKind::Int);
      // The operation gets index 609 in both cases, with 0.0 when the drive method has no value to
      // move.
      if (holds(dpm, 609))
        m.move(609, ParamKind::Real);
      else
        operation->SetReal(609, 0.0);
      break;
    case 120: {
      // Index 1745 is the mark here, and it finally takes the drive method's value or stays 0.
      if (holds(operation, 1745)) return;
      operation->SetInt(1745, 1);
      operation->SetInt(1745, 0);
      m.move({1745, 1740, 1741, 1746}, ParamKind::Int);
      m.move({1742, 1743}, ParamKind::Real);
      m.move(1744, ParamKind::Length);
      namespace cv = Orv::DPMCV;
      // The lists come from attributes of the drive-method object and not from its parameters, so
      // they are copied and nothing is deleted there.
      const std::vector<tag_t> eid = tags_of(dpm, cv::eidAttId);
      if (!eid.empty()) operation->SetTagList(1789, size_of(eid), eid.data());
      const std::vector<double> parms = reals_of(dpm, cv::cv_parmAttId), axis = reals_of(dpm, cv::cv_axisAttId);
      operation->SetRealList(1790, size_of(parms), parms.data());
      operation->SetRealList(1791, size_of(axis), axis.data());
      const std::vector<int> defaults = logicals_of(dpm, cv::default_pointAttId);
      operation->SetIntList(1784, size_of(defaults), defaults.data());
      break;
    }
    case 130:
      if (!move_surface_area_drive(m)) return;
      break;
    case 140: {
      if (holds(operation, 337)) return;
      operation->SetInt(337, 1);
      operation->SetInt(337, 0);
      if (holds(dpm, 1716)) {
        double v[2];
        // The pair isn't moved; it only decides index 337. A pair of 0.0 and 2.5 gives 1, two
        // zeros give 0, and the pair is deleted afterwards.
        dpm->AskPair(1716, v);
        operation->SetInt(337, v[0] != 0.0 || v[1] != 0.0 ? 1 : 0);
        PARAM_delete_index(dpm, 1716);
      }
      m.move(1715, ParamKind::Pair2);
      m.move({334, 600}, ParamKind::Length);
      m.move({1721, 285, 1725, 278, 1729}, ParamKind::Int);
      m.move({1731, 1732, 1733, 1734}, ParamKind::Logical);
      break;
    }
    case 160:
      // This subtype needs no mark: each step depends on what the drive method still holds, so a
      // second run finds nothing to move.
      m.move(1751, ParamKind::Int);
      if (holds(dpm, 1752)) {
        // Translated on the way, so it can't use move: 1 becomes 2 and every other value becomes
        // 1.
        operation->SetInt(405, dpm->AskInt(1752) == 1 ? 2 : 1);
        PARAM_delete_index(dpm, 1752);
      }
      m.move({1753, 1754}, ParamKind::Length);
      break;
    case 170:
      // For this subtype each index is tested by itself, so values the operation already owns are
      // kept and just the missing ones are filled from the drive method's attributes.
      if (operation->AskState(1794) != Orv::PARAM_STATE_OWN)
        operation->SetLogical(1794, OM_ask_int(dpm, Orv::DPMSP::with_radiusAttId) != 0);
      if (operation->AskState(1795) != Orv::PARAM_STATE_OWN)
        operation->SetLength(1795, OM_ask_real(dpm, Orv::DPMSP::radiusAttId));
      if (operation->AskState(1796) != Orv::PARAM_STATE_OWN) {
        double center[3] = {0.0, 0.0, 0.0};
        OM_ask_reals(dpm, Orv::DPMSP::centerAttId, 0, 3, center);
        operation->SetPoint(1796, center);
      }
      break;
    case 180:
      if (operation->AskState(1792) != Orv::PARAM_STATE_OWN) {
        // The text is taken from the object's attribute, at most 44 characters here and 6 for the
        // second name. The parameter of the same index is then dropped from the drive method.
        copy_name(operation, 1792, dpm, Orv::DPMUD::env_var_nameAttId, 44);
        m.drop(1792);
      }
      if (operation->AskState(1793) != Orv::PARAM_STATE_OWN) {
        copy_name(operation, 1793, dpm, Orv::DPMUD::entry_pt_nameAttId, 6);
        m.drop(1793);
      }
      break;
    case 200:
      if (!move_contour_area_drive(m)) return;
      break;
    default:
      break;
  }
  // Reached also by subtypes without a case of their own, which get just the common moves.
  move_common(m);
  if (subtype == 110 || subtype == 140) move_area_extras(m);
}

// Copies the flow-cut object's attributes into parameters of the operation and leaves that object
// unchanged. Holding index 424 means the copy was made before; a second run would otherwise
// overwrite later changes to the operation.
void K190_cam_convert_flowcut(Orv::PARAM* operation) {
  Orv::PARAM* fcut = SCOPR_ask_fcut(operation);
  if (fcut == nullptr || operation->AskInt(373) != 10 || holds(operation, 424)) return;
  if (MACH__checking_level > 0) OM_check_ptr_class(kSource, __LINE__, fcut, Orv::FCUTClassId);
  namespace fc = Orv::FCUT;
  operation->SetInt(424, 2);
  operation->SetInt(424, OM_ask_int(fcut, fc::steep_containAttId));
  operation->SetReal(609, OM_ask_real(fcut, fc::steep_angleAttId));
  operation->SetInt(423, OM_ask_int(fcut, fc::steep_cut_directAttId));
  operation->SetReal(416, OM_ask_real(fcut, fc::maxangleAttId));
  operation->SetLength(417, OM_ask_real(fcut, fc::hookuptolAttId));
  operation->SetLength(415, OM_ask_real(fcut, fc::minlengthAttId));
  operation->SetLength(272, OM_ask_real(fcut, fc::stepdistAttId));
  operation->SetLength(1000, OM_ask_real(fcut, fc::reftoolfacAttId));
  operation->SetLength(419, OM_ask_real(fcut, fc::olapdistAttId));
  const int travel = OM_ask_int(fcut, fc::travmodeAttId);
  // The travel modes are renumbered: 1 becomes 2, 3 becomes 7 and anything else becomes 1.
  operation->SetInt(1713, travel == 1 ? 2 : travel == 3 ? 7 : 1);
  operation->SetInt(420, OM_ask_int(fcut, fc::numcutsAttId));
  operation->SetInt(421, OM_ask_int(fcut, fc::seqmodeAttId));
  operation->SetInt(418, OM_ask_int(fcut, fc::offsettypeAttId));
  operation->SetInt(405, OM_ask_int(fcut, fc::clb_cnv_flagAttId));
  operation->SetInt(422, OM_ask_int(fcut, fc::fcut_editAttId));
}

void K190_cam_remap_ui_events(tag_t data) {
  // The items are read into this pool, so it must stay alive until they have been written back at
  // the end.
  ScopedPool pool("V18->V19 UI Part Conversion");
  Orv::OM::Object* object = data != NULL_TAG ? CSO_ask_object_of_tag(data) : nullptr;
  if (object == nullptr || !Orv::OM::IsSubClass(object->GetClassId(), Orv::PARAMClassId)) return;
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(data, pool.get(), &count, &items);
  // The items are read for any parameter object, but only hole-making data goes on to the
  // renumbering.
  if (!Orv::OM::IsSubClass(object->GetClassId(), Orv::HMOP_dataClassId)) return;
  bool renumbered = false;
  for (int i = 0; i < count; ++i)
    for (const ItemMap& m : kHoleMakingItems)
      if (items[i].code == m.from) {
        // The inner loop stops after a match, so an item is renumbered at most once. Code 2, for
        // example, becomes 4170.
        items[i].code = m.to;
        renumbered = true;
        break;
      }
  // Data without a matching item is not written at all.
  if (renumbered) cam_write_dialog_custom_data(data, count, items);
}

// Rebuilds the smart geometry of index 3007 when its direction disagrees with the plane of its
// parent face. The new frame is built first and then either takes over or is logged for deletion.
void K190_cam_fix_face_orientation(Orv::PARAM* operation) {
  if (!holds(operation, 3007)) return;
  const tag_t geometry = NCGEOM_get_tag_of_geom_index(operation, 3007);
  if (geometry == NULL_TAG || !SO_is_so(geometry)) return;
  const Orv::SO_parms* parms = SO_ask_parms(geometry);
  if (parms == nullptr) return;
  const int version = OM_ask_int(parms, Orv::SO_parms::algorithm_versionAttId);
  // Goes on only when bit 1 of the version is set and bit 2 is clear: 1 and 5 pass, while 0, 2 and
  // 3 return.
  if ((version & 1) == 0 || (version & 2) != 0) return;
  double direction[3];
  CAM_GEOMETRY_TYPE_ask_direction(geometry, direction);
  HostArray<tag_t> parents;
  SO_ask_parents(geometry, 24, parents.count_out(), parents.out());
  tag_t face = NULL_TAG;
  // The first parent that is a solid face is taken; parents that are no entities keep type 0 and
  // are passed over.
  for (int i = 0; i < parents.count() && face == NULL_TAG; ++i) {
    const tag_t p = parents[i];
    int type = 0, subtype = 0;
    if (RM_is_rm_entity(p)) RM_ask_entity_type_and_subtype(p, &type, &subtype);
    if (type == kTypeSolid && subtype == kSubtypeFace) face = p;
  }
  if (face == NULL_TAG || RM_ask_sleep_state(face)) return;
  const tag_t part = PART_ask_part_of_object(operation->ask_tag());
  // The scalars place two points on the face at parameters (0.5, 0.5) and (1.0, 0.5). The line
  // between them gives the x direction of the frame.
  const tag_t half = SCALAR_create_double(part, 0, 0.5, 0);
  const tag_t whole = SCALAR_create_double(part, 0, 1.0, 0);
  const tag_t points[2] = {POINT_create_on_surface(part, 2, face, half, half),
                           POINT_create_on_surface(part, 2, face, whole, half)};
  double a[3], b[3];
  ES_ask_coordinates_of_point(points[0], a);
  ES_ask_coordinates_of_point(points[1], b);
  const double squared = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
  // The limit is on the squared distance, so it means 1e-10 in length. Points that coincide give
  // no direction, and the four helper objects are logged for deletion before leaving.
  if (squared <= 1e-20) {
    for (tag_t t : {points[0], points[1], half, whole}) UPDATE_log_entity_to_delete(t);
    return;
  }
  const tag_t x_direction = DIRR_create_two_points(part, 2, points);
  const tag_t z_direction = DIRR_create_plane(part, 2, face, 0);
  const tag_t xform = XFORM_create_point_xz_dirs(part, 2, points[0], x_direction, z_direction);
  double z[3];
  XFORM_ask_z_direction(xform, z);
  const double dot = z[0] * direction[0] + z[1] * direction[1] + z[2] * direction[2];
  // For unit vectors a dot product of 1 means the same direction. Opposite directions give -1 and
  // so lead to a replacement as well.
  if (std::fabs(dot - 1.0) > 1e-10) {
    // The geometry must be evaluated after its parameters were replaced, so that it follows the
    // new frame; the operation's status is then set to 2.
    SO_replace_parms(geometry, xform);
    SO_evaluate(geometry);
    operation->SetStatus(2);
    return;
  }
  // The directions agree, so the geometry stays as it is and the frame made for the comparison
  // isn't needed.
  UPDATE_log_entity_to_delete(xform);
}

// Fills in a zero where the operation has no value of its own; a value it already holds is kept.
void K190_cam_clear_engage_value(Orv::PARAM* operation) {
  if (!holds(operation, 224)) operation->SetReal(224, 0.0);
}

double K190_cam_blank_overhang_stepover(Orv::PARAM* operation) {
  // The cutter shape is created in this pool and used by both calls below, so only the resulting
  // number may leave the function.
  ScopedPool pool("V18->V19 Blank Overhang Part Conversion");
  try {
    double axis[3], frame[9];
    OPR_ask_tool_axis(operation, axis);
    MTX3_init_z(axis, frame);
    const CUTTER_shape_s* shape = CUTTER_create_mill_tool_shape(operation->AskTool(), pool.get());
    const double percent = TOOL_get_percent_stepover(shape, 0, 98.0);
    return TOOL_get_stepover_on_plane(shape, frame, percent, operation->AskReal(271), 0);
  } catch (...) {
    // Adds this routine's source and line to the error and passes it on; no fallback value is
    // returned.
    varnel::stamp_and_rethrow(kSource, kBlankOverhangLine);
  }
}

// The stepover as a percentage of the tool diameter. Type 4 holds a percentage already, types 1 to
// 3 are lengths that get divided, and other types give 0. With type 1, a stepover of 5 and a
// diameter of 20 the result is 25.
double K190_cam_stepover_percent(Orv::PARAM* operation) {
  const int type = operation->AskInt(270);
  if (type == 4) return operation->AskReal(273);
  if (type < 1 || type > 3) return 0.0;
  const double length = tool_length(operation);
  // Tested before the switch because each of its branches divides by the length.
  if (std::fabs(length) <= kLengthTolerance) return 0.0;
  switch (type) {
    case 1:
      return varnel::saturating_real(operation->AskReal(272) * 100.0 / length);
    case 2:
      return varnel::saturating_real(K190_cam_blank_overhang_stepover(operation) * 100.0 / length);
    default: {
      double pair[2];
      operation->AskPair2(323, pair);
      return varnel::saturating_real(pair[1] * 100.0 / length);
    }
  }
}

// Derives index 267 from the stepover and the tool diameter, for operations whose index 300 is 4
// and which have a tool.
void K190_cam_set_cut_angle(Orv::PARAM* operation) {
  if (operation->AskInt(300) != 4 || operation->AskTool() == NULL_TAG) return;
  // A tool without length divides nothing: the angle stays as it is.
  const double length = tool_length(operation);
  if (std::fabs(length) <= kLengthTolerance) return;
  // The stepover is capped at 45, so the base doesn't fall below 55: 30 percent gives 70, and 60
  // percent gives 55.
  const double base = operation->AskInt(277) == 2 ? 55.0 : 100.0 - std::min(K190_cam_stepover_percent(operation), 45.0);
  double overhang = 0.0;
  // The pair counts only when the two lengths are equal within 1e-8. With a pair of 0.1 and 0.1
  // the overhang is 1; for a diameter of 20 that is 5 percent, which turns a base of 70 into 65.
  if (std::fabs(operation->AskLength(318) - operation->AskLength(265)) <= 1e-8) {
    double pair[2];
    operation->AskPair2(109, pair);
    overhang = 5.0 * (pair[0] + pair[1]);
  }
  operation->SetReal(267, varnel::saturating_real(base - varnel::saturating_real(overhang * 100.0 / length)));
}

void K190_cam_reset_pair_109(Orv::PARAM* operation) {
  if (holds(operation, 109)) operation->Reset(109);
}

// Types 510 and 520 move three lengths each from their own source indexes to the same three
// targets. Type 530 has its teach-mode profiles checked instead, and other types are left
// unchanged.
void K190_cam_move_turning_lengths(Orv::PARAM* operation, int type_code) {
  struct Move {
    int from, to;
  };
  static const Move kRough[] = {{2653, 265}, {2654, 502}, {2655, 503}};
  static const Move kFinish[] = {{2650, 265}, {2651, 502}, {2652, 503}};
  const Move* moves = type_code == 510 ? kRough : type_code == 520 ? kFinish : nullptr;
  if (moves != nullptr)
    for (int i = 0; i < 3; ++i) {
      if (!holds(operation, moves[i].from)) continue;
      // The length is read before the reset of its old index, which would discard it.
      operation->SetLength(moves[i].to, operation->AskLength(moves[i].from));
      operation->Reset(moves[i].from);
    }
  if (type_code == 530) K190_cam_fix_teachmode(operation);
}

void K190_cam_fix_teachmode_subop(Orv::PARAM* operation, Orv::PARAM* subop, const double matrix[9],
                                  const double origin[3]) {
  (void)operation;
  // Goes on only when index 3252 is nonzero without being the sub-operation's own value, and index
  // 3265 is nonzero.
  if (holds(subop, 3252) || subop->AskInt(3252) == 0 || subop->AskInt(3265) == 0) return;
  // Serves the geometry lists below, which are needed just for the test; the one lasting result is
  // index 3265.
  ScopedPool pool("V18->V19 Teachmode Part Conversion");
  RING_list_s* list = nullptr;
  switch (subop->AskInt(3250)) {
    // Index 3250 chooses where the geometry comes from. For 0 and 1 it is also passed on to the
    // call that returns the list, while 2 needs an empty ring that is then filled from the
    // boundary. Other values are left alone.
    case 0:
    case 1:
      list = TTMOPR_profile__get_prev_geom_list(subop, 0, subop->AskInt(3250), pool.get());
      break;
    case 2:
      list = varnel::storage_or_raise(RING_create_in_pool_private(0, pool.get()), kSource, __LINE__,
                                      "the boundary geometry of a teach-mode profile");
      TTMOPR_profile__read_bnd_geometry(subop, list);
      break;
    default:
      return;
  }
  // An empty or missing list can't be sampled, and index 3265 keeps its value.
  if (list == nullptr || list->count <= 0) return;
  const RING_list_s* sampled = TURN_dbi_sample_geometry(list, 1, matrix, origin, pool.get());
  // A closed profile: the first node follows the last.
  if (sampled != nullptr && sampled->count > 0 && sampled->tail != nullptr && sampled->tail->next == sampled->head)
    subop->SetInt(3265, 2);
}

void K190_cam_fix_teachmode(Orv::PARAM* operation) {
  double matrix[9], origin[3];
  // Matrix and origin belong to the operation, so they are asked once and shared by its
  // sub-operations.
  TURN_ask_spindleCS_matrix(operation, matrix);
  TURN_ask_spindleCS_origin(operation, origin);
  HostArray<Orv::PARAM*> subops;
  TTMOPR__retrieve_subops(operation, subops.out(), subops.count_out());
  for (int i = 0; i < subops.count(); ++i) {
    Orv::PARAM* subop = subops[i];
    if (subop == nullptr || subop->AskInt(3210) != 6) continue;
    // Ends the whole loop, not just this turn. A sub-operation that already has the value 2 when
    // its turn comes keeps the later ones from being looked at; one that receives 2 in the call
    // below doesn't stop the walk.
    if (subop->AskInt(3265) == 2) break;
    K190_cam_fix_teachmode_subop(operation, subop, matrix, origin);
  }
}

// Replaces a plain point by an extract of it, for an index the operation doesn't hold itself. A
// null tag, or one that doesn't lead to a loaded point, counts as lost.
void K190_cam_extract_point(tag_t operation_tag, int index) {
  Orv::PARAM* operation = param_of_tag(operation_tag);
  if (operation == nullptr || holds(operation, index)) return;
  const tag_t point = operation->AskTag(index);
  if (point != NULL_TAG) {
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(point);
    if (object != nullptr && OM_is_stub(object)) PART_load_on_demand(point, 0);
    // The pointer is asked again because loading may have put the real object in place of the
    // stub.
    object = TAG_ask_pointer_of_tag(point);
    if (object != nullptr && !OM_is_stub(object) && RM_is_rm_entity(point) && RM_ask_entity_type(point) == kTypePoint) {
      // Smart points and points that aren't alive keep their tag; they are not counted as lost.
      if (RM_ask_entity_state(point) == kEntityAlive && !SO_is_so(point))
        operation->SetTag(index, POINT_create_extract(point, 2, NULL_TAG));
      return;
    }
  }
  // Reached when no usable point was found: the index is reset, the operation gets the attribute
  // for lost points and its status is set to 2.
  operation->Reset(index);
  CAM_add_attr(operation_tag, kAttrLostPoints);
  operation->SetStatus(2);
}

// Goes through the parameter indexes of the operation's class. Those of type code 9 are single
// points, treated when their flag is on; index 954 is the list with one point for each tab.
void K190_cam_fix_wedm_points(Orv::PARAM* operation, tag_t operation_tag) {
  HostArray<int> indexes;
  operation->AskClassIndexes(indexes.count_out(), indexes.out());
  for (int k = 0; k < indexes.count(); ++k) {
    const int index = indexes[k];
    PARAM_attribute_s description{};
    if (!PARAM_ask_att_by_index(operation, index, &description)) continue;
    if (description.type_code == 9) {
      for (const PointFlag& p : kWedmPoints)
        if (p.point == index && operation->AskInt(p.flag) == 1) K190_cam_extract_point(operation_tag, index);
      continue;
    }
    // The list is treated when the operation holds it, the reverse of the test for single points
    // in K190_cam_extract_point.
    if (index != 954 || description.type_code != 15 || !holds(operation, 954)) continue;
    const int tabs = WEOP__ask_num_tabs(operation);
    if (tabs <= 0) continue;
    HostArray<tag_t> points;
    operation->AskTagList(954, points.count_out(), points.out());
    // A copy is changed, so the parameter itself is written once, after every tab was checked.
    std::vector<tag_t> list(points.get(), points.get() + points.count());
    // A tab the list has no point for counts as a lost one.
    list.resize(static_cast<std::size_t>(tabs), NULL_TAG);
    bool replaced = false;
    for (tag_t& t : list) {
      // One lost point gives up the list as a whole: with 3 tabs and 2 points the third entry is
      // null, so the list is reset and the number of tabs set to 0. The return also skips the
      // remaining indexes.
      if (t == NULL_TAG) {
        operation->Reset(954);
        WEOP__set_num_tabs(operation, 0);
        CAM_add_attr(operation_tag, kAttrLostPoints);
        operation->SetStatus(2);
        return;
      }
      if (RM_is_rm_entity(t) && RM_ask_entity_type(t) == kTypePoint && RM_ask_entity_state(t) == kEntityAlive &&
          !SO_is_so(t)) {
        t = POINT_create_extract(t, 2, NULL_TAG);
        replaced = true;
      }
    }
    // Written with the number of tabs, so points beyond it are cut off. If no point was replaced,
    // the stored list stays as it was.
    if (replaced) operation->SetTagList(954, tabs, list.data());
  }
}

// Clears event parameters whose tag names an object of the wrong kind, and returns true when at
// least one was cleared so that the caller can change the operation's status.
bool K190_cam_fix_event_params(tag_t events) {
  auto* list = dynamic_cast<Orv::PATH_ud_entity*>(CSO_ask_object_of_tag(events));
  if (list == nullptr) return false;
  bool cleared = false;
  // Remembers the visited events, so a list that links back to an earlier event ends the walk and
  // doesn't loop forever.
  std::unordered_set<const Orv::PATH_event*> seen;
  for (Orv::PATH_event* e = PATH_ud_ask_first_event(list); e != nullptr && seen.insert(e).second;
       e = static_cast<Orv::PATH_event*>(OM_ask_pointer(e, Orv::PATH_event::nextAttId))) {
    if (PATH_event_is_marked(e)) continue;
    auto* event = dynamic_cast<Orv::PATH_ude*>(e);
    if (event == nullptr || !PATH_ude_is_active(event)) continue;
    const int n = event->AskParamCount();
    for (int p = 0; p < n; ++p) {
      const Orv::PATH_ude_param* param = event->AskParam(p);
      if (param == nullptr || param->tag == NULL_TAG) continue;
      // Type 'p' must name a point and type 'v' a direction; parameters of other types pass
      // unchecked.
      const bool wrong = (param->type == 'p' && !is_point(param->tag)) || (param->type == 'v' && !is_direction(param->tag));
      if (!wrong) continue;
      PATH_ude_clear_param_tag(event, p);
      cleared = true;
    }
  }
  return cleared;
}

void K190_cam_check_events(Orv::PARAM* operation, int type_code) {
  // The event list of the index changed (only a list the operation has a value for).
  auto fixed = [operation](int index) {
    // Keeps the index from being asked when the operation has no value for it in any state.
    if (operation->AskState(index) == Orv::PARAM_STATE_NONE) return false;
    const tag_t events = operation->AskTag(index);
    return events != NULL_TAG && K190_cam_fix_event_params(events);
  };
  if (type_code == 1100 || type_code == 1200 || type_code == 1300) {
    // These three types have a single event list at index 1600, and a change there sets status 2
    // without looking at the old one.
    if (fixed(1600)) operation->SetStatus(2);
    return;
  }
  // Both lists are cleaned before the status is looked at.
  const bool start = fixed(114);
  const bool end = fixed(115);
  // Status 2 is kept and not replaced by 1.
  if ((start || end) && operation->AskStatus() != 2) operation->SetStatus(1);
}

// Takes the geometry list at the first of the four indexes the group holds and turns the stock of
// its entities and their members into offsets. A group that holds several of these indexes has
// just the first one treated.
void K190_cam_reset_stock_offsets(tag_t group_tag) {
  Orv::PARAM* group = param_of_tag(group_tag);
  if (group == nullptr) return;
  int index = 0;
  for (int i : {3003, 3004, 3005, 3006})
    if (holds(group, i)) {
      index = i;
      break;
    }
  if (index == 0) return;
  const tag_t geometry = group->AskTag(index);
  if (geometry == NULL_TAG) return;
  const int records = OPER_ask_count_geom_list_recs(geometry);
  int rings = RM__record_type_codes[1512];
  // Records and members are counted from 1, so both loops include their upper bound.
  for (int i = 1; i <= records; ++i) {
    int flag = 0, kind = 0;
    tag_t entity = NULL_TAG;
    OPER_read_geom_list_record(geometry, i, &flag, &kind, &entity);
    if (entity == NULL_TAG) continue;
    offset_by_stock(entity);
    // The entity itself was treated first. rm503 then gives the number of its members, and et0122
    // fetches each by its position.
    const int n = RM_is_rm_entity(entity) ? rm503(&entity, &rings, nullptr) : 0;
    for (int j = 1; j <= n; ++j) offset_by_stock(et0122(&entity, &j));
  }
}

// Stores a value for the in-process workpiece on the path and then unloads it. The value depends
// on the grid reached through the path head, so it is worked out before the unloading.
void K190_cam_unload_path(tag_t path_tag) {
  auto* path = dynamic_cast<Orv::PATH_entity*>(PATH_entity_ask_object_of_tag(path_tag));
  if (path == nullptr) return;
  // The head first: a path without one has no part to ask.
  const auto* head = static_cast<const Orv::OM::Object*>(OM_ask_pointer(path, Orv::PATH_entity::path_headAttId));
  // Also returns for a path that is unloaded already, so its stored value isn't worked out again.
  if (head == nullptr || PART_ask_part_of_object(head->GetTag()) == NULL_TAG || path->AskIsUnloaded()) return;
  const auto* ipw = static_cast<const Orv::OM::Object*>(OM_ask_pointer(head, Orv::PATH_head::in_process_3DAttId));
  int state = 0;
  if (ipw != nullptr) {
    const int value = path->AskIpwValue();
    // A value of 1 or 2 is kept in both branches. For any other value the grid's state decides:
    // nonzero gives 2 and zero gives 1. Without a grid the result stays 0.
    if (OM_ask_int(ipw, Orv::PATH_ipw_grid::stateAttId) != 0)
      state = value == 1 ? 1 : 2;
    else
      state = value == 2 ? 2 : 1;
  }
  path->SetIpwValue(state);
  PATH_unload_path(path_tag);
}

// Runs the step on the work part in a fixed order: operation data, groups, tools, operations,
// event entities. Paths are unloaded after the operations' parameters and events were converted.
void K190_cam_convert() {
  const tag_t part = CONTEXT_ask_work_part();
  CamStepFrame frame(FrameOrder::MappingThenUpdate);
  for_each_live(part, kTypeOperationData, [](tag_t data) {
    int position = 1, status = 0;
    tag_t operation_tag = NULL_TAG;
    // Fetches the operation at position 1 of the data entity; data for which this fails is
    // skipped.
    et0148(&data, &position, &operation_tag, &status);
    if (status != 0) return;
    Orv::PARAM* operation = param_of_tag(operation_tag);
    if (operation == nullptr) return;
    K190_cam_fix_param_set_types(param_of_tag(data));
    const int type_code = operation->AskTypeCode();
    switch (type_code) {
      case 110:
        K190_cam_fix_face_orientation(operation);
        K190_cam_clear_engage_value(operation);
        break;
      case 260:
      case 263:
        K190_cam_clear_engage_value(operation);
        break;
      case 210:
        // Both calls are made because index 373 decides inside them which one acts.
        K190_cam_cleanup_scopr_params(operation);
        K190_cam_convert_flowcut(operation);
        break;
      case 211:
        K190_cam_cleanup_scopr_params(operation);
        break;
      case 261:
        K190_cam_clear_engage_value(operation);
        K190_cam_set_cut_angle(operation);
        break;
      case 510:
      case 520:
      case 530:
        K190_cam_move_turning_lengths(operation, type_code);
        break;
      case 600:
        K190_cam_reset_pair_109(operation);
        K190_cam_remap_ui_events(data);
        break;
      case 700:
        K190_cam_fix_wedm_points(operation, operation_tag);
        break;
      default:
        break;
    }
    // Runs for every type code, also those without a case above, and after the type's own
    // conversion.
    K190_cam_check_events(operation, type_code);
  });
  for_each_live(part, kTypeGroup, [](tag_t group) {
    const int subtype = RM_ask_entity_subtype(group);
    if (subtype == 20 || subtype == 50) K190_cam_reset_stock_offsets(group);
  });
  double workspace[9];
  // Asked once without an operation; the same matrix is then given to each tool that needs a
  // workspace.
  TURN_ask_spindleCS_matrix(nullptr, workspace);
  for_each_live(part, kTypeTool, [&workspace](tag_t entity) {
    Orv::PARAM* tool = param_of_tag(entity);
    if (tool == nullptr) return;
    // Done before the class test, so tools of other classes lose index 1183 too.
    if (holds(tool, 1183)) PARAM_delete_index(tool, 1183);
    // An exact comparison: a class derived from the cutter class is skipped as well.
    if (tool->GetClassId() != Orv::CUTTERClassId) return;
    const int type = CUTTER_ask_type(entity);
    // Limited to these four cutter types, and a tool that has its own value for index 1050 keeps
    // it.
    if ((type == 3 || type == 4 || type == 5 || type == 9) && tool->AskState(1050) != Orv::PARAM_STATE_OWN)
      CUTTER_set_tool_workspace(entity, workspace);
  });
  for_each_live(part, kTypeOperation, [](tag_t operation_tag) {
    Orv::PARAM* operation = param_of_tag(operation_tag);
    try {
      const tag_t path = OPR_ask_path_tag(operation_tag);
      if (path != NULL_TAG) K190_cam_unload_path(path);
    } catch (...) {
      // The stamped error is stored first, so that the operation's path can be cleaned up before
      // the error goes on to the caller and ends the step.
      std::exception_ptr error;
      try {
        varnel::stamp_and_rethrow(kSource, kUnloadPathLine);
      } catch (...) {
        error = std::current_exception();
      }
      varnel::clean_up("OPR_clean_up_path", [operation] { OPR_clean_up_path(operation); });
      std::rethrow_exception(error);
    }
  });
  // The walk moves on before an entity is treated.
  tag_t next = NULL_TAG;
  int events_code = RM__record_type_codes[1508];
  cam_cycle_live_entities(part, kTypeEvents, &next);
  while (next != NULL_TAG) {
    tag_t events = next;
    cam_cycle_live_entities(part, kTypeEvents, &next);
    // Entities for which rm503 finds no record of this code are not refreshed.
    if (rm503(&events, &events_code, nullptr) > 0) PATH_ud_entity_refresh(events);
  }
}
