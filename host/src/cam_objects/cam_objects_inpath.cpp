// CAM objects of the host stand-in, the V16 conversion of record-era CAM data: the
// in-path conversion of new objects through the plug-in's root object, the factories
// of the classes the conversion makes, the setup's placing operations, old tools,
// default names, tasks and old event commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "cam_objects/cam_objects_classes.h"
#include "cam_objects/cam_objects_internal.h"
#include "system/hand_out.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/plugin.h"
#include "zjhost/rm.h"
#include "zjhost/saved_state.h"
#include "zjhost/system.h"

namespace Orv {

using cam_classes::cam_class;

OM::ClassId PATH_ud_entityClassId =
    cam_class("Orv::PATH_ud_entity", "Orv::PARAM", 116, 0, ZJ_CAM_TYPED(PATH_ud_entity));
OM::ClassId CAM_param_setClassId = cam_class("Orv::CAM_param_set", "Orv::OM::TaggedObject", 0, 0, nullptr, 0);
// Old tasks (type-121 entities the record manager makes) are objects of "Orv::TASK_om".
OM::ClassId TASK_omClassId = [] {
  // Registration and binding share one initialiser because the type can be bound only once the
  // class id exists.
  OM::ClassId id = zjhost::register_host_class("Orv::TASK_om", "Orv::RM_entity");
  zjhost::rm::set_type_class(RM_TYPE_CAM_TASK, id);
  return id;
}();
OM::ClassId CPARAM_feed_valueClassId =
    cam_class("Orv::CPARAM_feed_value", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(CPARAM_feed_value));
// The three display classes share the C++ type CPARAM_display, so only the class id tells a
// pattern, path or tool display apart. A cast to CPARAM_display accepts all three.
OM::ClassId CPARAM_disp_patternClassId =
    cam_class("Orv::CPARAM_disp_pattern", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(CPARAM_display));
OM::ClassId CPARAM_disp_pathClassId =
    cam_class("Orv::CPARAM_disp_path", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(CPARAM_display));
OM::ClassId CPARAM_disp_toolClassId =
    cam_class("Orv::CPARAM_disp_tool", "Orv::PARAM", 0, 0, ZJ_CAM_TYPED(CPARAM_display));
OM::ClassId OPR_matrixClassId = cam_class("Orv::OPR_matrix", "Orv::OM::TaggedObject", 0, 0, nullptr, 0);
OM::AttributeId OPR_matrix::elementsAttId = zjhost::attribute_id("Orv::OPR_matrix", "elements");

OM::AttributeId PARAM::param_setAttId = zjhost::attribute_id("Orv::PARAM", "param_set", true);
OM::AttributeId PARAM::template_statusAttId = zjhost::attribute_id("Orv::PARAM", "template_status");
OM::AttributeId PARAM::propagate_templateAttId = zjhost::attribute_id("Orv::PARAM", "propagate_template");
OM::AttributeId OPR::oper_dataAttId = zjhost::attribute_id("Orv::OPR", "oper_data");
OM::AttributeId OPR::update_recordAttId = zjhost::attribute_id("Orv::OPR", "update_record");
OM::AttributeId OPR::transformationAttId = zjhost::attribute_id("Orv::OPR", "transformation");
OM::AttributeId OPR::pathAttId = zjhost::attribute_id("Orv::OPR", "path");
OM::AttributeId TASK_om::first_oper_tagAttId = zjhost::attribute_id("Orv::TASK_om", "first_oper_tag", true);

PATH_ud_entity::~PATH_ud_entity() = default;
CPARAM_feed_value::~CPARAM_feed_value() = default;
CPARAM_display::~CPARAM_display() = default;

// Only the code is kept; the data object and index go no further than the enter call.
void CPARAM_feed_value::SetDisplayCode(PARAM* data, int index, short code) {
  if (zjhost::enter_j("CPARAM_feed_value::SetDisplayCode", tag_, data != nullptr ? data->GetTag() : NULL_TAG, index,
                      code))
    return;
  display_code_ = code;
}
void CPARAM_feed_value::SetFeedValue(PARAM* data, int index, double value, int unit) {
  zjhost::enter_j("CPARAM_feed_value::SetFeedValue", tag_, data != nullptr ? data->GetTag() : NULL_TAG, index, value,
                  unit);
}
void CPARAM_feed_value::SetThird(PARAM* data, int index, int value) {
  zjhost::enter_j("CPARAM_feed_value::SetThird", tag_, data != nullptr ? data->GetTag() : NULL_TAG, index, value);
}
CPARAM_feed_value* CPARAM_feed_valueFactory::object(tag_t part) {
  if (zjhost::enter_j("Orv::CPARAM_feed_valueFactory::object", part)) return nullptr;
  // The object is created from its class id alone; the part is not used for it. A failed creation
  // or another type gives null.
  return dynamic_cast<CPARAM_feed_value*>(OM_create_object(CPARAM_feed_valueClassId));
}
void CPARAM_display::SetSlotText(int slot, const char* text) {
  // At most 256 characters are read, so a longer text is cut and one without an end is not read
  // past that limit. Null counts as an empty text.
  std::string t = text != nullptr ? std::string(text, strnlen(text, 256)) : std::string();
  if (zjhost::enter_j("CPARAM_display::Set", tag_, slot, t)) return;
  // Settings are appended and not replaced: slot 3 set to "A" and then to "B" leaves "3=A"
  // followed by "3=B".
  settings_.push_back(std::to_string(slot) + "=" + t);
}
void CPARAM_display::SetSlotValue(int slot, double value) {
  if (zjhost::enter_j("CPARAM_display::Set", tag_, slot, value)) return;
  settings_.push_back(std::to_string(slot) + "=" + zjhost::fmt_arg(value));
}
void PARAM::SetPathUpdate(int flag) {
  if (zjhost::enter_j("PARAM::SetPathUpdate", tag_, flag)) return;
  // The flag is written to a saved part by the cam_path_update member below.
  path_update_ = flag;
}
void PATH_ud_entity::SetExtraValue(int value) {
  if (zjhost::enter_j("PATH_ud_entity::SetExtraValue", tag_, value)) return;
  extra_ = value;
}

// The conversion services of the root, by their place among its own virtual methods.
enum RootService : int {
  // These values choose the root's method by position, so a changed number would call a different
  // converter.
  kConvertScopr = 4,
  kConvertTask = 14,
  kConvertOpr = 15,
  kConvertOprData = 16,
  kConvertPmopPmData = 17,
  kConvertPmopCvData = 18,
  kConvertPtpopData = 19,
  kConvertGssmData = 20,
  kConvertZzsData = 21,
};

// Chooses the converters by the object's class. An operation or a task gets one call and returns;
// operation data gets the generic call and then at most one for its own class. An object of
// another class is left unconverted.
void PARAM::ConvertInPath(tag_t old_entity) {
  if (zjhost::enter_j("PARAM::ConvertInPath", tag_, old_entity)) return;
  const OM::ClassId cls = GetClassId();
  if (OM::IsSubClass(cls, OPRClassId)) {
    zjhost::call_conversion_service(kConvertOpr, static_cast<OPR*>(this), old_entity);
    return;
  }
  if (OM::IsSubClass(cls, NCTASKClassId)) {
    zjhost::call_conversion_service(kConvertTask, static_cast<NCTASK*>(this), old_entity);
    return;
  }
  if (!OM::IsSubClass(cls, OPR_dataClassId)) return;
  // The generic data converter first: the class converters read what it moved.
  zjhost::call_conversion_service(kConvertOprData, static_cast<OPR_data*>(this), old_entity);
  if (OM::IsSubClass(cls, PMOP_pm_dataClassId)) {
    zjhost::call_conversion_service(kConvertPmopPmData, static_cast<PMOP_pm_data*>(this), old_entity);
  } else if (OM::IsSubClass(cls, PMOP_cv_dataClassId)) {
    zjhost::call_conversion_service(kConvertPmopCvData, static_cast<PMOP_cv_data*>(this), old_entity);
  } else if (OM::IsSubClass(cls, SCOPR_dataClassId)) {
    zjhost::call_conversion_service(kConvertScopr, static_cast<SCOPR_data*>(this), old_entity);
  } else if (OM::IsSubClass(cls, OLDOPR_dataClassId)) {
    // The host's choice by the old type code: 220 gssm, 240 zig-zag surface, every
    // other code point-to-point.
    const int code = AskTypeCode();
    // Old data with code 220 is thus converted by service 16 and then 20, code 240 by 16 and then
    // 21, and code 100 by 16 and then 19.
    const int service = code == 220 ? kConvertGssmData : code == 240 ? kConvertZzsData : kConvertPtpopData;
    zjhost::call_conversion_service(service, static_cast<OLDOPR_data*>(this), old_entity);
  }
}

void PARAM::AskStatusInfo(int* status, void** placement) const {
  // The outputs are filled before the enter call and its result is ignored, so the caller gets the
  // status in any case. The placement is set to null; either pointer may be null.
  if (status != nullptr) *status = status_;
  if (placement != nullptr) *placement = nullptr;
  zjhost::enter("PARAM::AskStatusInfo", tag_);
}

OM::Object* PARAM::AskStatusObject() const {
  if (zjhost::enter("PARAM::AskStatusObject", tag_)) return nullptr;
  // Here the status object is the object of the tool tag, or null when no tool is set.
  return tool_ == NULL_TAG ? nullptr : zjhost::object_of_tag(tool_);
}

// Answers from the accept flag alone; the operation is not added to this group. The name is cut to
// 16 characters for the enter call.
bool PARAM::OfferOperation(PARAM* operation, const char* name) {
  std::string n = name != nullptr ? std::string(name, strnlen(name, 16)) : std::string();
  if (zjhost::enter_j("PARAM::OfferOperation", tag_, operation != nullptr ? operation->tag_ : NULL_TAG, n))
    return false;
  return accept_ != 0;
}

// Gives 0 for an object that is not an operation and 5 for a TOPR. Other operations are sorted by
// type code into 1 to 4.
int PARAM::AskMethodKind() const {
  const OM::ClassId cls = GetClassId();
  if (!OM::IsSubClass(cls, OPRClassId)) return 0;
  if (OM::IsSubClass(cls, TOPRClassId)) return 5;
  // An operation without a type code of its own takes its data object's (the data link
  // of code index 1361).
  int code = type_code_;
  int link = zjhost::rm::rtc(1361), one = 1;
  tag_t self = tag_;
  // The code is sought in three steps: the operation's own, then that of its linked data object,
  // then AskTypeCode. Each step runs only while the code is still 0.
  if (code == 0 && rm503(&self, &link, nullptr) > 0) {
    tag_t data = NULL_TAG;
    rm424(&self, &link, &one, &data);
    // A link whose object is not a PARAM leaves the code at 0, so the last step still runs.
    if (auto* d = dynamic_cast<PARAM*>(zjhost::object_of_tag(data))) code = d->type_code_;
  }
  if (code == 0) code = AskTypeCode();
  // For example 320 gives 3, 1300 gives 4 and 1200 gives 2. A code without a case, such as 220 or
  // a 0 that no step could fill, gives 1.
  switch (code) {
    case 310: case 320: case 330: case 340: case 350: case 450: case 461: return 3;
    case 700: case 1300: case 1500: return 4;
    case 1200: case 1400: return 2;
    default: return 1;
  }
}

// ---------------------------------------------------------------------------
// The setup's placing operations
// ---------------------------------------------------------------------------
PARAM* SETUP::AskGroupForTool(PARAM* group, tag_t tool) {
  if (zjhost::enter("SETUP::AskGroupForTool", tag_, group != nullptr ? group->GetTag() : NULL_TAG, tool))
    return nullptr;
  // The answer is the machine root whatever group and tool are passed.
  return AskRoot(CAM_GROUP_MACHINE);
}
void SETUP::Prepare() { zjhost::enter_j("SETUP::Prepare", tag_); }
PARAM* SETUP::AskProgramRoot() const { return AskRoot(CAM_GROUP_PROGRAM); }
PARAM* SETUP::AskMethodRoot() const { return AskRoot(CAM_GROUP_METHOD); }

// Adds the operation to its method, wire-EDM group and program, in that order, and skips each
// parent that is null. The template only supplies its tag to the enter call.
void SETUP::PlaceOperation(PARAM* operation, PARAM* method, PARAM* program, PARAM* wedm_group, PARAM* templ) {
  // Lets the enter call take null arguments, which show up as NULL_TAG.
  auto t = [](const PARAM* p) { return p != nullptr ? p->GetTag() : NULL_TAG; };
  if (zjhost::enter_j("SETUP::PlaceOperation", tag_, t(operation), t(method), t(program), t(wedm_group), t(templ)))
    return;
  if (operation == nullptr) return;
  if (method != nullptr) method->Add(2, operation);
  if (wedm_group != nullptr) wedm_group->Add(2, operation);
  if (program != nullptr) program->Add(2, operation);
}

void SETUP::AskOperationList(PARAM*** operations, int* count) const {
  // The list is built anew from the program root on each call, so it shows the operations as they
  // are placed now.
  std::vector<PARAM*> out = zjhost::cam::operations_below(AskProgramRoot());
  zjhost::detail::hand_out(out, count, operations);
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
namespace {

// Common part of the factories. A type code of 0 means the class has none: the object is then
// returned before a code is stored or an operation header is added.
PARAM* make(const char* factory, tag_t part, OM::ClassId cls, int type_code) {
  if (zjhost::enter_j(factory, part, type_code)) return nullptr;
  // The entity takes the type code as its subtype, except old-style data (subtype 10).
  const int subtype = type_code != 0 && cls != OLDOPR_dataClassId ? type_code : -1;
  PARAM* object = zjhost::cam::create_object(part, cls, subtype);
  if (object == nullptr) return object;
  OM_set_pointer(object, PARAM::param_setAttId, nullptr);  // a new object has no parameter set yet
  if (type_code == 0) return object;
  object->type_code_ = type_code;
  // The header is attached through the object's tag, so this can run only after the object has
  // been created.
  zjhost::cam::add_operation_header(object->GetTag(), type_code);
  return object;
}

}  // namespace

// Defines the factory method of one class. The static cast is unchecked, so the type registered
// for the class must be the result type or derive from it; some classes therefore return the wider
// OPR_data or PARAM.
#define ZJ_DATA_FACTORY_CODE(cls, result)                                               \
  result* cls##Factory::object(tag_t part, int type_code) {                             \
    return static_cast<result*>(make("Orv::" #cls "Factory::object", part, cls##ClassId, type_code)); \
  }
// The variant for classes without a type code passes 0, so make adds no operation header.
#define ZJ_DATA_FACTORY(cls, result)                                                     \
  result* cls##Factory::object(tag_t part) {                                             \
    return static_cast<result*>(make("Orv::" #cls "Factory::object", part, cls##ClassId, 0)); \
  }
ZJ_DATA_FACTORY_CODE(PMOP_pm_data, PMOP_pm_data)
ZJ_DATA_FACTORY_CODE(SCOPR_data, SCOPR_data)
ZJ_DATA_FACTORY_CODE(OLDOPR_data, OLDOPR_data)
ZJ_DATA_FACTORY_CODE(PMOP_cv_data, PMOP_cv_data)
ZJ_DATA_FACTORY_CODE(WEOP_data, OPR_data)
ZJ_DATA_FACTORY(UDMOP_data, UDMOP_data)
ZJ_DATA_FACTORY(MMCOP_data, OPR_data)
ZJ_DATA_FACTORY(LMCOP_data, OPR_data)
ZJ_DATA_FACTORY(WEMCOP_data, OPR_data)
ZJ_DATA_FACTORY(UDLOP_data, OPR_data)
ZJ_DATA_FACTORY(UDWOP_data, OPR_data)
ZJ_DATA_FACTORY(MILL_mthd, PARAM)
ZJ_DATA_FACTORY(DRILL_mthd, PARAM)
ZJ_DATA_FACTORY(WEDM_mthd, PARAM)
ZJ_DATA_FACTORY(TURN_mthd, PARAM)
#undef ZJ_DATA_FACTORY
#undef ZJ_DATA_FACTORY_CODE

PARAM* LATHE_mthdFactory::object(tag_t part, int flag) {
  (void)flag;
  // The flag has no effect, not even on the enter call.
  return make("Orv::LATHE_mthdFactory::object", part, LATHE_mthdClassId, 0);
}

PATH_ud_entity* PATH_ud_entityFactory::object(tag_t owner, int kind, int flag) {
  if (zjhost::enter_j("Orv::PATH_ud_entityFactory::object", owner, kind, flag)) return nullptr;
  tag_t part = PART_ask_part_of_object(owner);
  // The list goes into its owner's part. An owner without a part, for which the lookup gives
  // NULL_TAG, puts it into the work part.
  auto* entity = dynamic_cast<PATH_ud_entity*>(zjhost::cam::create_object(part != NULL_TAG ? part : zjhost::work_part(),
                                                                          PATH_ud_entityClassId));
  if (entity == nullptr) return nullptr;
  // Owner and kind are kept in the object and saved with the part; the flag is not kept.
  entity->owner_ = owner;
  entity->kind_ = kind;
  return entity;
}

}  // namespace Orv

namespace {
using zjhost::saved::BadValue;
using zjhost::saved::Codec;
using zjhost::saved::json;

// A saved part holds what a user-defined event list keeps beyond its records: its owner
// (the factory's, or the one PATH_ud_entity_dup gave a copy), kind and extra value, and
// the type code and commands of its converted list (those set).
[[maybe_unused]] const bool kEventListSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_event_list",
     [](tag_t t, const Codec& c) -> json {
       const auto* e = dynamic_cast<const Orv::PATH_ud_entity*>(zjhost::object_of_tag(t));
       // Other kinds of item have nothing to save here, which a null value tells.
       if (e == nullptr) return nullptr;
       json j = json::object();
       // Only values that differ from their defaults are written: a list with just kind 2 gives an
       // object with the single key "kind". With nothing set the result is null instead of an
       // empty object.
       if (e->owner_ != NULL_TAG) j["owner"] = c.link(e->owner_);
       if (e->kind_ != 0) j["kind"] = e->kind_;
       if (e->extra_ != 0) j["extra"] = e->extra_;
       if (e->type_code_converted_ != 0) j["converted_type_code"] = e->type_code_converted_;
       if (!e->commands_.empty()) j["commands"] = e->commands_;
       return j.empty() ? json() : j;
     },
     [](tag_t t, const json& v, const Codec& c) {
       auto* e = dynamic_cast<Orv::PATH_ud_entity*>(zjhost::object_of_tag(t));
       if (e == nullptr) throw BadValue("belongs to a user-defined event list");
       zjhost::saved::as_object(v, {"owner", "kind", "extra", "converted_type_code", "commands"}, "an event list");
       // The owner was written as a link and is turned back into a tag by the codec. A key that is
       // absent leaves its field as it was, which matches the saving side omitting defaults.
       if (v.contains("owner")) e->owner_ = c.tag(v["owner"]);
       if (v.contains("kind")) e->kind_ = zjhost::saved::as_int(v["kind"], "kind");
       if (v.contains("extra")) e->extra_ = zjhost::saved::as_int(v["extra"], "extra");
       if (v.contains("converted_type_code"))
         e->type_code_converted_ = zjhost::saved::as_int(v["converted_type_code"], "converted_type_code");
       if (v.contains("commands")) e->commands_ = zjhost::saved::as_ints(v["commands"], 0, "commands");
     }});

// A saved operation holds its path-update flag (SetPathUpdate; written when set).
[[maybe_unused]] const bool kPathUpdateSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_path_update",
     [](tag_t t, const Codec&) -> json {
       const auto* p = dynamic_cast<const Orv::PARAM*>(zjhost::object_of_tag(t));
       // A flag of 0 is the default, so it is not written.
       return p == nullptr || p->path_update_ == 0 ? json() : json(p->path_update_);
     },
     [](tag_t t, const json& v, const Codec&) {
       auto* p = dynamic_cast<Orv::PARAM*>(zjhost::object_of_tag(t));
       if (p == nullptr) throw BadValue("belongs to a CAM object");
       p->path_update_ = zjhost::saved::as_int(v, "a path-update flag");
     }});

// A saved feed value holds its display code (a short; written when set).
[[maybe_unused]] const bool kFeedDisplayCodeSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_feed_display_code",
     [](tag_t t, const Codec&) -> json {
       const auto* f = dynamic_cast<const Orv::CPARAM_feed_value*>(zjhost::object_of_tag(t));
       return f == nullptr || f->display_code_ == 0 ? json() : json(f->display_code_);
     },
     [](tag_t t, const json& v, const Codec&) {
       auto* f = dynamic_cast<Orv::CPARAM_feed_value*>(zjhost::object_of_tag(t));
       if (f == nullptr) throw BadValue("belongs to a feed value");
       const int code = zjhost::saved::as_int(v, "a display code");
       // The setter takes a short, so a larger number such as 40000 is refused here before it is
       // stored.
       if (code < -32768 || code > 32767) throw BadValue("a display code must lie within -32768..32767");
       f->display_code_ = code;
     }});

// A saved display object (pattern, path or tool display) holds its slot settings as the
// setters keep them ("<slot>=<value>"), in the order they were made.
[[maybe_unused]] const bool kDisplaySlotsSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_display_slots",
     [](tag_t t, const Codec& c) -> json {
       const auto* d = dynamic_cast<const Orv::CPARAM_display*>(zjhost::object_of_tag(t));
       if (d == nullptr || d->settings_.empty()) return nullptr;
       json list = json::array();
       // Each text goes through the codec here and again on loading, so both sides must keep using
       // the same call.
       for (const std::string& s : d->settings_) list.push_back(c.text(s));
       return list;
     },
     [](tag_t t, const json& v, const Codec& c) {
       auto* d = dynamic_cast<Orv::CPARAM_display*>(zjhost::object_of_tag(t));
       if (d == nullptr) throw BadValue("belongs to a display object");
       // The list is collected apart and moved in at the end, so an entry that throws leaves the
       // object's settings unchanged.
       std::vector<std::string> settings;
       for (const json& s : zjhost::saved::as_list(v, 0, "display slots")) settings.push_back(c.text(s));
       d->settings_ = std::move(settings);
     }});

// A converted tool holds the tool records of its old tool: per record code, its records,
// each element an integer, a real, a text or null (an open element).
[[maybe_unused]] const bool kToolRecordsSaved = zjhost::saved::add_member(
    zjhost::saved::Scope::item,
    {"cam_tool_records",
     [](tag_t t, const Codec& c) -> json {
       const auto* tool = dynamic_cast<const Orv::CUTTER*>(zjhost::object_of_tag(t));
       if (tool == nullptr || tool->old_records_.empty()) return nullptr;
       // The value is a list of objects, each with a code and its records, and each record is a
       // list of elements. One integer 5 under code 7 becomes {"code": 7, "records": [[5]]}.
       json codes = json::array();
       for (const auto& [code, records] : tool->old_records_) {
         json list = json::array();
         for (const zjhost::rm::ElementList& r : records) {
           json elements = json::array();
           for (const zjhost::rm::Element& e : r) {
             // The JSON type carries the kind of the element, so integers and reals must be
             // written as different number types for the loader to tell them apart.
             switch (e.kind()) {
               case zjhost::rm::Kind::Int: elements.push_back(e.as_int()); break;
               case zjhost::rm::Kind::Real: elements.push_back(e.as_real()); break;
               case zjhost::rm::Kind::Chars: elements.push_back(c.text(e.as_chars())); break;
               case zjhost::rm::Kind::Tag:  // a tool record holds no link
               case zjhost::rm::Kind::None: elements.push_back(nullptr); break;
             }
           }
           list.push_back(std::move(elements));
         }
         codes.push_back(json{{"code", code}, {"records", std::move(list)}});
       }
       return codes;
     },
     [](tag_t t, const json& v, const Codec& c) {
       auto* tool = dynamic_cast<Orv::CUTTER*>(zjhost::object_of_tag(t));
       if (tool == nullptr) throw BadValue("belongs to a tool");
       // Everything is checked into this local list first, so a bad entry throws before the tool's
       // present records are touched.
       std::vector<std::pair<int, std::vector<zjhost::rm::ElementList>>> codes;
       std::unordered_set<int> seen;
       for (const json& entry : zjhost::saved::as_list(v, 0, "tool records")) {
         zjhost::saved::as_object(entry, {"code", "records"}, "the records of a code");
         const int code = zjhost::saved::as_int(zjhost::saved::need(entry, "code", "the records of a code"), "a code");
         // The records of one code must stand in one entry; a second entry for it is refused and
         // not merged.
         if (!seen.insert(code).second)
           throw BadValue("record code " + std::to_string(code) + " is given twice");
         const json& list = zjhost::saved::as_list(zjhost::saved::need(entry, "records", "the records of a code"), 0,
                                                   "the records of a code");
         // Matches tool_records, which leaves out codes without records, so a saved tool has no
         // such entry to bring back.
         if (list.empty()) throw BadValue("record code " + std::to_string(code) + " has no records");
         std::vector<zjhost::rm::ElementList> records;
         for (const json& r : list) {
           zjhost::rm::ElementList elements;
           for (const json& e : zjhost::saved::as_list(r, 0, "a tool record")) {
             // The order of elements is kept, and null fills the place of an open one so that
             // those after it do not shift.
             if (e.is_null()) {
               elements.push_back(zjhost::rm::Element());
             } else if (e.is_number_integer()) {
               // A number written as 5 becomes an integer element and 5.0 a real one; testing the
               // two forms separately keeps the element's kind through saving and loading.
               elements.push_back(zjhost::rm::Element::Int(zjhost::saved::as_int(e, "an element")));
             } else if (e.is_number_float()) {
               elements.push_back(zjhost::rm::Element::Real(zjhost::saved::as_real(e, "an element")));
             } else if (e.is_string() || (e.is_object() && !e.contains("tag"))) {
               // The codec may write a text as an object as well as a string. An object with a
               // "tag" key is a link, which a tool record does not take, so it falls through to
               // the error.
               elements.push_back(zjhost::rm::Element::Chars(c.text(e)));
             } else {
               throw BadValue("an element of a tool record is an integer, a real, a text or null");
             }
           }
           records.push_back(std::move(elements));
         }
         codes.emplace_back(code, std::move(records));
       }
       tool->old_records_ = std::move(codes);
     }});
}  // namespace

// ---------------------------------------------------------------------------
// Host services
// ---------------------------------------------------------------------------
namespace {
struct InPathState {
  std::map<std::pair<tag_t, std::string>, int> default_names;  // part, class name -> last number
};
// The next operation of an operation in its task: a link record of a host code.
int next_oper_code() {
  // The code is registered on the first call and reused afterwards, so the writer set_next_oper
  // and the reader OPER_ask_om_next_oper use the same one.
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "next operation of a task";
    spec.kinds = "t1";
    return zjhost::rm::register_code(0x4E585450, spec);
  }();
  return code;
}
// Built on first use, and replaced as a whole by the reset hook, after which default names count
// from 1 again.
InPathState& inpath() {
  static InPathState s;
  return s;
}
[[maybe_unused]] const bool kInPathReset =
    (zjhost::register_reset_hook("cam_objects.inpath", [] { inpath() = InPathState(); }), true);

// The tool records of an old tool as it holds them: its codes whose records hold numbers
// and texts only. Link records (an operation's link to the tool and its back-reference)
// stay behind: their other ends are old entities the conversion deletes.
std::vector<std::pair<int, std::vector<zjhost::rm::ElementList>>> tool_records(tag_t old_tool) {
  std::vector<std::pair<int, std::vector<zjhost::rm::ElementList>>> out;
  const zjhost::rm::Entity* entity = zjhost::rm::find_entity(old_tool);
  // A tag without an entity gives an empty list, as does an entity that holds no plain data.
  if (entity == nullptr) return out;
  for (const zjhost::rm::CodeRecords& code : entity->codes()) {
    // A code is taken only if all its records are plain: one record with a partner, a complex or a
    // tag element leaves out the whole code. The test for an empty list is needed because all_of
    // is true when there is nothing to check.
    const bool data = !code.records.empty() &&
                      std::all_of(code.records.begin(), code.records.end(), [](const zjhost::rm::Record& r) {
                        return r.partner == 0 && r.complex == NULL_TAG &&
                               std::none_of(r.elements.begin(), r.elements.end(), [](const zjhost::rm::Element& e) {
                                 return e.kind() == zjhost::rm::Kind::Tag;
                               });
                      });
    if (!data) continue;
    std::vector<zjhost::rm::ElementList> records;
    for (const zjhost::rm::Record& r : code.records) records.push_back(r.elements);
    out.emplace_back(code.code, std::move(records));
  }
  return out;
}
}  // namespace

// Makes a CUTTER for each old tool of the work part and copies its name, size block and plain
// records. The old entities are not deleted here.
void CUTTER_convert_tools() {
  if (zjhost::enter_j("CUTTER_convert_tools")) return;
  tag_t part = CONTEXT_ask_work_part();
  // The old tools are gathered before the first new one is made, so the cycle through the part
  // does not run while entities are being added. Tools that are CUTTER objects already are passed
  // over.
  std::vector<tag_t> old;
  for (tag_t t = ES_cycle_entities_by_type(part, Orv::RM_TYPE_CAM_TOOL, NULL_TAG); t != NULL_TAG;
       t = ES_cycle_entities_by_type(part, Orv::RM_TYPE_CAM_TOOL, t))
    if (dynamic_cast<Orv::CUTTER*>(zjhost::object_of_tag(t)) == nullptr) old.push_back(t);
  for (tag_t t : old) {
    auto* tool = dynamic_cast<Orv::CUTTER*>(zjhost::cam::create_object(part, Orv::CUTTERClassId));
    // A tool that cannot be created is skipped and the remaining ones are still converted.
    if (tool == nullptr) continue;
    Orv::OM::UserObjectName::Set(tool->GetTag(), Orv::OM::UserObjectName::Get(t));
    // The tool's sizes go with it: the old entity is deleted later in the conversion.
    if (zjhost::cam::has_entity_block(t, zjhost::cam::kToolBlock)) {
      // The number of values copied is the size of the old block, and the new tool's block of the
      // same kind must have room for them.
      const zjhost::GlobalBlock& from = *zjhost::cam::entity_block(t, zjhost::cam::kToolBlock);
      std::copy(from.data(), from.data() + from.size(),
                zjhost::cam::entity_block(tool->GetTag(), zjhost::cam::kToolBlock)->data());
    }
    // Takes copies of the elements, so they do not depend on the old entity.
    tool->old_records_ = tool_records(t);
  }
}

Orv::PARAM* SETUP_ask_geom_root(Orv::SETUP* setup) {
  if (zjhost::enter("SETUP_ask_geom_root", setup != nullptr ? setup->GetTag() : NULL_TAG)) return nullptr;
  return setup == nullptr ? nullptr : setup->AskRoot(Orv::CAM_GROUP_GEOMETRY);
}

void CAM_ask_default_name(const char* class_name, char* name) {
  // The name is emptied first, so an early return leaves a valid empty string. The buffer must
  // have room for CAM_ITEM_TEXT_SIZE characters.
  name[0] = '\0';
  std::string cls = class_name != nullptr ? std::string(class_name, strnlen(class_name, 64)) : std::string();
  if (zjhost::enter("CAM_ask_default_name", cls)) return;
  // A new map entry starts at 0, so the first name has number 1: "MILL" gives MILL_1, then MILL_2,
  // and in another part MILL_1 again. The number counts calls; names already in use are not looked
  // at.
  int n = ++inpath().default_names[{CONTEXT_ask_work_part(), cls}];
  // A result too long for the buffer is cut, which can shorten or drop the number at its end.
  std::snprintf(name, CAM_ITEM_TEXT_SIZE, "%s_%d", cls.c_str(), n);
}

Orv::PARAM* CAM_cre_object_in_view(Orv::OM::ClassId cls, const char* view, const char* name) {
  if (zjhost::enter_j("CAM_cre_object_in_view", cls, view != nullptr ? view : "", name != nullptr ? name : ""))
    return nullptr;
  // The object goes into the work part; the view is used only in the enter call. A null name
  // leaves the object with the name it was created with.
  Orv::PARAM* group = zjhost::cam::create_object(CONTEXT_ask_work_part(), cls);
  if (group != nullptr && name != nullptr) group->SetName(name);
  return group;
}

Orv::OM::Object* PARAM_create_hash_set() {
  if (zjhost::enter_j("PARAM_create_hash_set")) return nullptr;
  return OM_create_object(Orv::CAM_param_setClassId);
}

tag_t OPER_ask_om_next_oper(tag_t operation) {
  if (zjhost::enter("OPER_ask_om_next_oper", operation)) return NULL_TAG;
  // An operation without the record is the last of its task.
  int code = next_oper_code(), one = 1;
  // The entity test comes first, so the record count is asked only of a real entity.
  if (!RM_is_rm_entity(operation) || rm503(&operation, &code, nullptr) < 1) return NULL_TAG;
  tag_t next = NULL_TAG;
  rm424(&operation, &code, &one, &next);
  return next;
}

// Count and commands are set to zero and null first and change only after a complete read, so the
// caller sees either both or neither. The array comes from the pool and lives as long as it does.
void MCE_read_commands(tag_t events, void* pool, int* count, int** commands) {
  *count = 0;
  *commands = nullptr;
  if (zjhost::enter("MCE_read_commands", events)) return;
  int code = zjhost::cam::mce_code();
  if (!RM_is_rm_entity(events)) return;
  int n = rm503(&events, &code, nullptr);
  if (n <= 0) return;
  auto* out = zjhost::detail::take_in_pool<int>(pool, n, "a path's commands");
  if (out == nullptr) return;
  int first = 1;
  // One call reads n records from the first on, one integer each; with three records the array has
  // three commands in record order.
  rm402(&events, &code, &first, &n, out);
  *count = n;
  *commands = out;
}

void PATH_ude_convert_list(Orv::PATH_ud_entity* entity, int count, const int* commands, int type_code) {
  if (zjhost::enter_j("PATH_ude_convert_list", entity != nullptr ? entity->GetTag() : NULL_TAG, count, type_code))
    return;
  if (entity == nullptr) return;
  // The type code is stored even if there are no commands. A null array or a count of 0 keeps the
  // commands the list already has, while a valid array replaces them all.
  entity->type_code_converted_ = type_code;
  if (commands != nullptr && count > 0) entity->commands_.assign(commands, commands + count);
}

// Registers the code on the first call. Records for MCE_read_commands must be written under the
// code this function gives.
int zjhost::cam::mce_code() {
  static const int code = [] {
    zjhost::rm::CodeSpec spec;
    spec.name = "old event commands";
    spec.kinds = "i1";
    return zjhost::rm::register_code(0x4D434531, spec);
  }();
  return code;
}

// OPER_ask_om_next_oper reads record 1 of this code and no other, so the link to next must be the
// first record when this returns.
void zjhost::cam::set_next_oper(tag_t operation, tag_t next) {
  int code = next_oper_code(), partner = 0, one = 1, record = 0;
  rm221(&operation, &code);
  rm241(&operation, &code, &partner, &one, &next, &record);
}

// ---------------------------------------------------------------------------
// Wire-EDM links, paths, in-path events
// ---------------------------------------------------------------------------
namespace {
// A tag that is not an entity counts as having no records, so callers need no test of their own.
int we_count(tag_t operation, int index) {
  int code = zjhost::rm::rtc(index);
  return RM_is_rm_entity(operation) ? rm503(&operation, &code, nullptr) : 0;
}
// Each record has the linked operation as element 1 and the sub type as element 2. The position
// counts from 1 and must lie within we_count, which the callers check first.
void we_read(tag_t operation, int index, int position, tag_t* tag, int* value) {
  int code = zjhost::rm::rtc(index), two = 2, one = 1;
  rm424(&operation, &code, &position, tag);
  rm422(&operation, &code, &position, &two, &one, value);
}
void we_write(tag_t operation, int index, tag_t tag, int value) {
  int code = zjhost::rm::rtc(index), partner = 0, one = 1, two = 2, record = 0;
  // This call creates the record with its link and puts its number into record. The next call
  // needs that number to set element 2, so the two cannot be swapped.
  rm241(&operation, &code, &partner, &one, &tag, &record);
  rm432(&operation, &code, &record, &two, &one, &value);
}
}  // namespace

bool WE_is_this_a_main_oper(tag_t operation) {
  if (zjhost::enter("WE_is_this_a_main_oper", operation)) return false;
  // An operation is a main one as soon as it has one link to a sub-operation under index 1646.
  return we_count(operation, 1646) > 0;
}
int WE_ask_num_of_sub_opers(tag_t operation) {
  if (auto st = zjhost::enter("WE_ask_num_of_sub_opers", operation)) return *st;
  return we_count(operation, 1646);
}
void WE_read_sub_operation(tag_t operation, int position, tag_t* sub, int* sub_type) {
  *sub = NULL_TAG;
  *sub_type = 0;
  if (zjhost::enter("WE_read_sub_operation", operation, position)) return;
  // With two sub-operations the positions 1 and 2 are valid; 0 or 3 leaves the outputs at NULL_TAG
  // and 0.
  if (position < 1 || position > we_count(operation, 1646)) return;
  we_read(operation, 1646, position, sub, sub_type);
}
tag_t WE_ask_main_operation(tag_t operation) {
  if (zjhost::enter("WE_ask_main_operation", operation)) return NULL_TAG;
  // An operation without a link under index 1647 is its own main operation, so the caller gets its
  // own tag back and not NULL_TAG.
  if (we_count(operation, 1647) < 1) return operation;
  tag_t main = NULL_TAG;
  int type = 0;
  we_read(operation, 1647, 1, &main, &type);
  return main;
}
int WE_ask_sub_type(tag_t operation) {
  if (auto st = zjhost::enter("WE_ask_sub_type", operation)) return *st;
  // An operation that is not a sub-operation has type 0. Otherwise the type comes from its first
  // link record, the same one WE_ask_main_operation reads.
  if (we_count(operation, 1647) < 1) return 0;
  tag_t main = NULL_TAG;
  int type = 0;
  we_read(operation, 1647, 1, &main, &type);
  return type;
}
void WE_link_main_and_sub(tag_t main, tag_t sub, int sub_type) {
  if (zjhost::enter_j("WE_link_main_and_sub", main, sub, sub_type)) return;
  // The link is kept on both sides with the same sub type: index 1646 on the main operation leads
  // to the sub, and 1647 on the sub leads back. Linking sub S to main M with type 2 lets
  // WE_read_sub_operation on M give S and 2, and WE_ask_sub_type on S give 2. Each side is written
  // only if its tag is an entity.
  if (RM_is_rm_entity(main)) we_write(main, 1646, sub, sub_type);
  if (RM_is_rm_entity(sub)) we_write(sub, 1647, main, sub_type);
}

Orv::OM::Object* PATH_entity_ask_object_of_tag(tag_t path) {
  if (zjhost::enter("PATH_entity_ask_object_of_tag", path)) return nullptr;
  return path == NULL_TAG ? nullptr : zjhost::object_of_tag(path);
}

void PATH_ud_inpath_write(tag_t holder, tag_t events, int count, int value) {
  zjhost::enter_j("PATH_ud_inpath_write", holder, events, count, value);
}
