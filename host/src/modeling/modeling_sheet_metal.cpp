// Sheet-metal flat-pattern objects: preferences per application context, the drawing
// templates with their applications and prototypes, flat-pattern feature parameters
// and auto-populate callouts. Their conversions are the host's: recorded calls.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "om/family_services.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/system.h"

namespace AP = Orv::SheetMetal::AutoPopulate;

Orv::OM::ClassId AP::CalloutClassId =
    zjhost::register_host_class("Orv::SheetMetal::AutoPopulate::Callout", "RM_displayable_entity");
Orv::OM::ClassId Orv::SheetMetal::FlatPatternClassId =
    zjhost::register_host_class("Orv::SheetMetal::FlatPattern", "Orv::OM::TaggedObject");

namespace {
const Orv::OM::ClassId kPrefClass = zjhost::register_host_class("Orv::SBSM_PREF", "Orv::OM::TaggedObject");
const Orv::OM::ClassId kHeadClass =
    zjhost::register_host_class("Orv::SheetMetal::AutoPopulate::TemplateHead", "Orv::OM::TaggedObject");
const Orv::OM::ClassId kAppClass =
    zjhost::register_host_class("Orv::SheetMetal::AutoPopulate::TemplateApp", "Orv::OM::TaggedObject");
const Orv::OM::ClassId kProtoClass =
    zjhost::register_host_class("Orv::SheetMetal::AutoPopulate::TemplateProto", "Orv::OM::TaggedObject");

// What a test set for a feature record: its class and its parameters object. The
// record is kept with its tag, so a record made later at a deleted one's address has
// none of it.
struct Feature {
  zjhost::om::KeptObject<Orv::FEATURE_RECORD> record;
  Orv::OM::ClassId cls = 0;
  // Null when set_feature was given no parameters; FREC_ask_parms then answers null.
  tag_t parms = NULL_TAG;
};
// Preferences and heads are held by tag and not by pointer, so a reader resolves the tag again at
// the time of the call and copes with an object of another type or none.
struct SheetMetal {
  std::vector<tag_t> prefs;      // in creation order
  std::map<tag_t, tag_t> heads;  // part -> template head
  // The key is an address that a later record may reuse, so go through feature_of, which checks
  // the kept record before trusting the entry.
  std::map<const Orv::FEATURE_RECORD*, Feature> features;
};
// Allocated once and not freed, so the tables outlast static destruction at exit.
SheetMetal& state() {
  static auto* s = new SheetMetal;
  return *s;
}
// The comma expression runs the registration during static initialisation; the bool exists to
// carry that side effect. A reset replaces the whole state, so the tables come back empty.
[[maybe_unused]] const bool kSheetMetalReset =
    (zjhost::register_reset_hook("modeling.sheet_metal", [] { state() = SheetMetal{}; }), true);

// Creates an object and passes its ownership to the host. The raw pointer is taken before the move
// because the unique_ptr is empty afterwards. The class id is given apart from T, so callers must
// pass the id that belongs to T.
template <class T>
T* make(Orv::OM::ClassId cls) {
  auto object = std::make_unique<T>();
  T* raw = object.get();
  zjhost::adopt_object(std::move(object), cls);
  return raw;
}
// Null for a null tag and for an object of another type, so callers test one result for both
// cases.
template <class T>
T* object_of(tag_t tag) {
  return tag == NULL_TAG ? nullptr : dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}
// The live objects of a list held by tag (a deleted one names nothing).
template <class T>
std::vector<T*> live_objects(const std::vector<tag_t>& tags) {
  // The list is built anew on each call and keeps the order of the tags, leaving out objects that
  // are gone or of another type.
  std::vector<T*> live;
  for (tag_t t : tags)
    if (T* o = dynamic_cast<T*>(zjhost::object_of_tag(t))) live.push_back(o);
  return live;
}
// What was set for the feature record while it lives; null for a record deleted since
// (its entry goes) and for one never set.
const Feature* feature_of(const Orv::FEATURE_RECORD* frec) {
  auto& features = state().features;
  auto it = features.find(frec);
  if (it == features.end()) return nullptr;
  // The address matches but the kept record is no longer there, so the entry belongs to a deleted
  // record and is dropped before it can be taken for a new one.
  if (it->second.record.live() != frec) {
    features.erase(it);
    return nullptr;
  }
  return &it->second;
}
}  // namespace

Orv::SBSM_PREF::~SBSM_PREF() = default;
void Orv::SBSM_PREF::PartConvertFPPrefData() { zjhost::enter_j("Orv::SBSM_PREF::PartConvertFPPrefData", GetTag()); }

// Cycles through the preferences of one part and context in creation order. With A (part 1), B
// (part 2) and C (part 1) in one context, asking for part 1 gives A after null, C after A, and
// null after C.
Orv::SBSM_PREF* SBSM_PREF_cycle_thru_type(tag_t part, int context, Orv::SBSM_PREF* previous) {
  if (zjhost::enter("SBSM_PREF_cycle_thru_type", part, context)) return nullptr;
  bool after = previous == nullptr;
  for (tag_t t : state().prefs) {
    auto* pref = object_of<Orv::SBSM_PREF>(t);
    if (pref == nullptr) continue;
    if (!after) {
      // The previous preference is found by identity alone, whatever its part and context. If it
      // is not in the list, after stays false and the cycle ends with null.
      after = pref == previous;
      continue;
    }
    if (pref->part_ == part && pref->context_ == context) return pref;
  }
  return nullptr;
}

AP::TemplateProto::~TemplateProto() = default;
void AP::TemplateProto::ConvertTypesList(TemplateApp* app) {
  zjhost::enter_j("Orv::SheetMetal::AutoPopulate::TemplateProto::ConvertTypesList", GetTag(),
                  app == nullptr ? NULL_TAG : app->GetTag());
}
AP::TemplateApp::~TemplateApp() = default;
// Gives the prototype after the previous one among those still live, or the first for null. A
// previous prototype deleted in the meantime is not in the live list, so the walk ends with null.
AP::TemplateProto* AP::TemplateApp::IteratePrototypes(TemplateProto* previous) {
  if (zjhost::enter("TemplateApp::IteratePrototypes", GetTag())) return nullptr;
  const std::vector<TemplateProto*> live = live_objects<TemplateProto>(prototypes_);
  if (previous == nullptr) return live.empty() ? nullptr : live.front();
  // Testing i + 1 against the size keeps live[i + 1] in range and also copes with an empty list,
  // where size() - 1 would wrap round.
  for (std::size_t i = 0; i + 1 < live.size(); ++i)
    if (live[i] == previous) return live[i + 1];
  return nullptr;
}
// Counts live applications, the same list Nth indexes, so 0 to Count() - 1 are valid for Nth.
// Deleting an application moves the later ones down by one.
int AP::TemplateAppMap::Count() const { return static_cast<int>(live_objects<TemplateApp>(apps_).size()); }
AP::TemplateApp* AP::TemplateAppMap::Nth(int i) const {
  const std::vector<TemplateApp*> live = live_objects<TemplateApp>(apps_);
  // The sign is tested before the cast to an unsigned type. With two live applications, 0 and 1
  // pass, while 2 and -1 are reported as misuse and give null.
  if (i < 0 || static_cast<std::size_t>(i) >= live.size()) {
    zjhost::misuse(zjhost::kStrictBadArgument, "TemplateAppMap::Nth: no application %d", i);
    return nullptr;
  }
  return live[static_cast<std::size_t>(i)];
}
AP::TemplateHead::~TemplateHead() = default;
AP::TemplateHead* AP::TemplateHead::FindTemplateHead(tag_t part) {
  if (zjhost::enter("TemplateHead::FindTemplateHead", part)) return nullptr;
  auto it = state().heads.find(part);
  return it == state().heads.end() ? nullptr : object_of<TemplateHead>(it->second);
}
void AP::TemplateHead::ConvertTypesList() {
  zjhost::enter_j("Orv::SheetMetal::AutoPopulate::TemplateHead::ConvertTypesList", GetTag());
}
void AP::Callout::RememberLeaderEnd(tag_t callout) {
  zjhost::enter_j("Orv::SheetMetal::AutoPopulate::Callout::RememberLeaderEnd", callout);
}
Orv::SheetMetal::FlatPattern::~FlatPattern() = default;
void Orv::SheetMetal::FlatPattern::PartConvertFPData() {
  zjhost::enter_j("Orv::SheetMetal::FlatPattern::PartConvertFPData", GetTag());
}

// Class id 0 stands both for a record with nothing set and for one deleted since it was set.
Orv::OM::ClassId FEAT_ask_class_of_feature(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter("FEAT_ask_class_of_feature")) return 0;
  const Feature* feature = feature_of(frec);
  return feature == nullptr ? 0 : feature->cls;
}
Orv::OM::Object* FREC_ask_parms(Orv::FEATURE_RECORD* frec) {
  if (zjhost::enter("FREC_ask_parms")) return nullptr;
  const Feature* feature = feature_of(frec);
  return feature == nullptr || feature->parms == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(feature->parms);
}

namespace zjhost::modeling {
Orv::SBSM_PREF* make_sbsm_pref(tag_t part, int context) {
  auto* pref = make<Orv::SBSM_PREF>(kPrefClass);
  pref->part_ = part;
  pref->context_ = context;
  // Appending here fixes the order in which SBSM_PREF_cycle_thru_type returns the preferences.
  state().prefs.push_back(pref->GetTag());
  return pref;
}
AP::TemplateHead* make_template_head(tag_t part) {
  auto* head = make<AP::TemplateHead>(kHeadClass);
  // A part has one head in the table: a second head for the same part takes over the entry, and
  // FindTemplateHead then returns the newer one.
  state().heads[part] = head->GetTag();
  return head;
}
// The head must not be null. Its list stores the tag of the new application, and the append order
// gives the index used by Nth.
AP::TemplateApp* make_template_app(AP::TemplateHead* head) {
  auto* app = make<AP::TemplateApp>(kAppClass);
  head->applications_.apps_.push_back(app->GetTag());
  return app;
}
// The application must not be null; the append order is the order in which IteratePrototypes
// visits the prototypes.
AP::TemplateProto* make_template_proto(AP::TemplateApp* app) {
  auto* proto = make<AP::TemplateProto>(kProtoClass);
  app->prototypes_.push_back(proto->GetTag());
  return proto;
}
Orv::SheetMetal::FlatPattern* make_flat_pattern() {
  return make<Orv::SheetMetal::FlatPattern>(Orv::SheetMetal::FlatPatternClassId);
}
// Setting a record again replaces its whole entry. The KeptObject made here is what lets
// feature_of notice later that the record was deleted, and the parameters are kept by tag.
void set_feature(Orv::FEATURE_RECORD* frec, Orv::OM::ClassId cls, Orv::OM::Object* parms) {
  state().features[frec] = Feature{zjhost::om::KeptObject(frec), cls, parms == nullptr ? NULL_TAG : parms->GetTag()};
}
}  // namespace zjhost::modeling
