// Tools, holders, turning coordinate systems and feature-machining geometry of the QJ2
// step of CAM data.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "cam_objects/cam_objects_classes.h"
#include "om/family_services.h"
#include "zjhost/cam_objects.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"

namespace Orv {
namespace {

// Answers queries about tools, holders, spindle coordinate systems, feature geometry and objects
// associated with operations. The setters in zjhost::cam at the end fill the one Qj2State, and the
// global query functions read it back, so a setter has to run before its query gives more than the
// defaults. HOLDER and FBM_geom keep their values in their own members instead. Most functions
// first call zjhost::enter or enter_j, and where the result is tested, a set one ends the call
// before any state is read or changed.
struct Qj2State {
  std::set<tag_t> library_tools;
  double origin[3] = {0, 0, 0};
  // Three values per axis: x in 0 to 2, y in 3 to 5, z in 6 to 8. The identity stands until
  // set_spindle_cs is called.
  double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // By operation: the associated object, named by its tag while it lives, and the
  // answer of its test.
  std::map<tag_t, std::pair<zjhost::om::KeptObject<OM::Object>, bool>> associated;
};
// Built on first use, so it does not depend on the order in which static objects are initialised.
Qj2State& state() {
  static Qj2State s;
  return s;
}
// The comma expression registers the hook during static initialisation and yields true for the
// constant. Assigning a new state brings back the identity axes as well as emptying the
// containers.
[[maybe_unused]] const bool kStateReset =
    (zjhost::register_reset_hook("cam objects qj2", [] { state() = Qj2State{}; }), true);

// The id is looked up on the first call and kept from then on.
const OM::AttributeId& feed_value_att() {
  static OM::AttributeId id = zjhost::attribute_id("Orv::CPARAM_feed_value", "value", true);
  return id;
}

}  // namespace

// HOLDERFactory::object creates by this id and casts the result to HOLDER, so the id has to stay
// tied to that type.
OM::ClassId HOLDERClassId = cam_classes::cam_class("Orv::HOLDER", "Orv::PARAM", 109, 90, ZJ_CAM_TYPED(HOLDER));
OM::ClassId TURN_bndClassId = cam_classes::cam_class("Orv::TURN_bnd", "Orv::NCGEOM", 105, 50, nullptr, 0);
OM::ClassId FBM_geomClassId = cam_classes::cam_class("Orv::FBM_geom", "Orv::NCGEOM", 105, 160, ZJ_CAM_TYPED(FBM_geom));

HOLDER::~HOLDER() = default;
// The entry call numbers the four dimensions from 1 while values_ counts from 0, so diameter is
// number 1 in slot 0 and corner radius number 4 in slot 3. The entry result is ignored and the
// value is stored in every case.
void HOLDER::SetDiameter(double value) {
  zjhost::enter_j("HOLDER::Set", tag_, 1, value);
  values_[0] = value;
}
void HOLDER::SetHeight(double value) {
  zjhost::enter_j("HOLDER::Set", tag_, 2, value);
  values_[1] = value;
}
void HOLDER::SetTaperAngle(double value) {
  zjhost::enter_j("HOLDER::Set", tag_, 3, value);
  values_[2] = value;
}
void HOLDER::SetCornerRadius(double value) {
  zjhost::enter_j("HOLDER::Set", tag_, 4, value);
  values_[3] = value;
}

// The holder is created in the tool's own part, or in the work part when the tool has none. The
// cast gives null if the created object is not a HOLDER.
HOLDER* HOLDERFactory::object(tag_t tool) {
  if (zjhost::enter_j("Orv::HOLDERFactory::object", tool)) return nullptr;
  tag_t part = PART_ask_part_of_object(tool);
  return dynamic_cast<HOLDER*>(zjhost::cam::create_object(part != NULL_TAG ? part : zjhost::work_part(), HOLDERClassId));
}

FBM_geom::~FBM_geom() = default;
bool FBM_geom::AskConverted() const { return converted_; }
void FBM_geom::ResetGeometry() { zjhost::enter_j("FBM_geom::ResetGeometry", tag_); }
int FBM_geom::AskCurrentValue() const { return current_; }
void FBM_geom::SetValueList(int count, const int* values) {
  zjhost::enter_j("FBM_geom::SetValueList", tag_, count);
  // A null array or a count of zero or less makes an empty range, which clears the list.
  value_list_.assign(values, values + (count > 0 && values != nullptr ? count : 0));
}
void FBM_geom::SetTextList(int count, const TEXT_s* const* texts) {
  zjhost::enter_j("FBM_geom::SetTextList", tag_, count);
  text_list_.clear();
  for (int i = 0; i < count && texts != nullptr; ++i) text_list_.emplace_back(TEXT_ask_chars(const_cast<TEXT_t>(texts[i])));
}
// Walks members_in_, not the stored_members_ that SetMembers fills. Null asks for the first
// member, and passing the last answer asks for the next: with tags 10, 20, 30, member 20 is found
// at 1 and 30 is returned, and member 30 gives null. The search stops at the first match, so the
// walk relies on distinct tags.
OM::Object* FBM_geom::AskNextMember(OM::Object* member) const {
  if (zjhost::enter("FBM_geom::AskNextMember", tag_)) return nullptr;
  std::size_t at = 0;
  if (member != nullptr) {
    while (at < members_in_.size() && members_in_[at] != member->GetTag()) ++at;
    // For an unknown member this goes one past the size, which still fails the bound check below.
    ++at;
  }
  return at < members_in_.size() ? TAG_ask_pointer_of_tag(members_in_[at]) : nullptr;
}
void FBM_geom::SetMembers(int from, int count, OM::Object* const* members) {
  zjhost::enter_j("FBM_geom::SetMembers", tag_, from, count);
  if (from < 0 || count < 0) return;
  // Only grows the list: from 2 with count 3 needs five slots, and entries outside 2 to 4 keep
  // their values. Null members are stored as NULL_TAG so that later ones hold their positions.
  if (stored_members_.size() < static_cast<std::size_t>(from + count)) stored_members_.resize(static_cast<std::size_t>(from + count));
  for (int i = 0; i < count; ++i)
    stored_members_[static_cast<std::size_t>(from + i)] = members[i] != nullptr ? members[i]->GetTag() : NULL_TAG;
}

}  // namespace Orv

void PARAM_append_tag_to_vla(Orv::PARAM* object, int index, tag_t tag) {
  if (zjhost::enter("PARAM_append_tag_to_vla", object != nullptr ? object->GetTag() : NULL_TAG, index, tag)) return;
  if (object == nullptr) return;
  int count = 0;
  tag_t* tags = nullptr;
  object->AskTagList(index, &count, &tags);
  // Copied before the array from AskTagList is freed. The longer list is then written back whole,
  // and a tag already in it is added again.
  std::vector<tag_t> list(tags, tags + count);
  SM_free(tags);
  list.push_back(tag);
  object->SetTagList(index, static_cast<int>(list.size()), list.data());
}

logical CUTTER_is_library_tool(tag_t tool) {
  if (auto st = zjhost::enter("CUTTER_is_library_tool", tool)) return *st != 0;
  return Orv::state().library_tools.count(tool) != 0;
}

void CUTTER_set_tool_workspace(tag_t tool, const double matrix[9]) {
  zjhost::enter_j("CUTTER_set_tool_workspace", tool, matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5],
                  matrix[6], matrix[7], matrix[8]);
}

void TURN_ask_spindleCS(const Orv::PARAM* object, double origin[3], double x[3], double y[3], double z[3]) {
  if (zjhost::enter("TURN_ask_spindleCS", object != nullptr ? object->GetTag() : NULL_TAG)) return;
  const auto& s = Orv::state();
  for (int i = 0; i < 3; ++i) {
    origin[i] = s.origin[i];
    x[i] = s.axes[i];
    y[i] = s.axes[3 + i];
    z[i] = s.axes[6 + i];
  }
}

void TURN_ask_spindleCS_matrix(const Orv::PARAM* object, double matrix[9]) {
  // Copied ahead of the entry call, so the caller gets the shared axes even when the call ends
  // early or the object names no coordinate system.
  std::memcpy(matrix, Orv::state().axes, sizeof(double) * 9);
  if (zjhost::enter("TURN_ask_spindleCS_matrix", object != nullptr ? object->GetTag() : NULL_TAG)) return;
  // An object whose tag 59 names a coordinate system turns in that one.
  if (object == nullptr) return;
  if (const zjhost::so::Csys* c = zjhost::so::find_csys(object->AskTag(59)))
    std::memcpy(matrix, c->matrix, sizeof(double) * 9);
}

logical CAM_isnumeric(const char* text, int* kind) {
  if (auto st = zjhost::enter("CAM_isnumeric", text)) return *st != 0;
  *kind = 0;
  // An empty string has to be refused here, since strtol would stop at its terminator and it would
  // pass as an integer.
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  (void)std::strtol(text, &end, 10);
  if (*end == '\0' && errno == 0) return true;
  // Clears a range error left by strtol. An integer too long for long, such as
  // 99999999999999999999, then still passes as a real with kind 1, just as 4.5 does, while 42
  // returned above with kind 0.
  errno = 0;
  (void)std::strtod(text, &end);
  if (*end != '\0' || errno != 0) return false;
  *kind = 1;
  return true;
}

Orv::OM::Object* PMOP_ask_associated_object(const Orv::PARAM* operation) {
  if (zjhost::enter("PMOP_ask_associated_object", operation != nullptr ? operation->GetTag() : NULL_TAG)) return nullptr;
  if (operation == nullptr) return nullptr;
  auto it = Orv::state().associated.find(operation->GetTag());
  return it != Orv::state().associated.end() ? it->second.first.live() : nullptr;
}

logical PMOP_test_associated_object(const Orv::OM::Object* object) {
  if (auto st = zjhost::enter("PMOP_test_associated_object", object != nullptr ? object->GetTag() : NULL_TAG))
    return *st != 0;
  // The map is keyed by operation, so the object is searched for in tag order, and the lowest
  // operation tag decides if several share it. The null check keeps a null argument from matching
  // an entry whose object is gone.
  for (const auto& [op, entry] : Orv::state().associated)
    if (object != nullptr && entry.first.live() == object) return entry.second;
  return false;
}

double CPARAM_feed_value_ask_value(const Orv::OM::Object* feed) {
  if (zjhost::enter("CPARAM_feed_value_ask_value", feed != nullptr ? feed->GetTag() : NULL_TAG)) return 0.0;
  return feed != nullptr ? OM_ask_real(feed, Orv::feed_value_att()) : 0.0;
}

namespace zjhost::cam {

void set_library_tool(tag_t tool, bool on) {
  if (on)
    Orv::state().library_tools.insert(tool);
  else
    Orv::state().library_tools.erase(tool);
}

void set_spindle_cs(const double origin[3], const double x[3], const double y[3], const double z[3]) {
  auto& s = Orv::state();
  for (int i = 0; i < 3; ++i) {
    s.origin[i] = origin[i];
    s.axes[i] = x[i];
    s.axes[3 + i] = y[i];
    s.axes[6 + i] = z[i];
  }
}

void set_associated_object(tag_t operation, Orv::OM::Object* object, bool test) {
  // A second call for the same operation replaces both the object and its answer.
  Orv::state().associated[operation] = {zjhost::om::KeptObject(object), test};
}

}  // namespace zjhost::cam
