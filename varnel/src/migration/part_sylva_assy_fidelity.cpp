// Fidelity checks of a migrated assembly (second assembly pass): what the host now
// holds against what the source product recorded in the item's fidelity element.
// For every arrangement, each component's suppression and placement; for every
// sequence frame, each component's visibility and placement; and how many
// constraints the structure loader suppressed for position fidelity. Differences
// become failure items of a fidelity check, a "Fidelity Summary" table, messages of
// the report section "Assembly" and codes 10, 11 and 12 of the error record.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "migration/sylva.h"
#include "migration/sylva_report.h"
#include "support/support.h"
#include "zjhost/evaluators.h"
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

using koraxml60::Element;
using varnel::HostArray;
using varnel::mig::format_text;
using varnel::mig::HostText;
using varnel::mig::ReportMessage;
using varnel::mig::SectionStatus;

constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_assy_fidelity";
constexpr const char* kSection = "Assembly";
constexpr const char* kLabelTitle = "ZJII_IOP_SYLVA_LABEL";
// These are bits of check_flags. Either one runs the arrangement check, 64 is needed for the
// sequence check and 16 for the constraint check, so a value of 80 (16 + 64) asks for all three.
constexpr int kAssemblyFidelityVerify = SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY;  // 16
constexpr int kDebugAssyValidation = SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY;     // 64
// The error code that PART__sylva_assy_same_position catches when it inverts a placement;
// exceptions with another code pass through it.
constexpr int kSingularMatrix = 640001;
// The longest id part of an "Occurrence" the checks accept.
constexpr std::size_t kMaxIdLength = 130;
// Loader message type and contexts of the messages the checks add.
constexpr int kWarning = 1;
// The context says which part of the assembly a loader message concerns: a component without a
// label is reported under kStructure while the label map is filled, but under kSequences while a
// snapshot is read.
constexpr int kStructure = 0;
constexpr int kArrangements = 2;
constexpr int kSequences = 3;
// States of a fidelity check record.
constexpr int kPassed = 0;
constexpr int kFailed = 3;

Element* first_child(Element* element, const char* name) { return varnel::mig::element_first_child(element, name); }
HostArray<Element*> children(Element* element, const char* name) {
  return varnel::mig::element_children(element, name);
}
HostText attribute(Element* element, const char* name) { return varnel::mig::element_attribute(element, name); }
// An absent attribute equals no value, so a test for "true" and a test for "false" can both fail
// on the same element. Callers rely on this for their defaults.
bool attribute_is(Element* element, const char* name, const char* value) {
  HostText text = attribute(element, name);
  return text && std::strcmp(text.get(), value) == 0;
}

// A user value of an element: the "value" of the first "UserValue" under its
// "UserData" whose "title" is the one given.
HostText user_value(Element* element, const char* title) {
  HostArray<Element*> values = children(first_child(element, "UserData"), "UserValue");
  // The first matching title ends the search, even if that UserValue has no "value"; a later one
  // with the same title is not tried.
  for (int i = 0; i < values.count(); ++i)
    if (attribute_is(values[i], "title", title)) return attribute(values[i], "value");
  return HostText();
}
bool user_value_is(Element* element, const char* title, const char* value) {
  HostText text = user_value(element, title);
  return text && std::strcmp(text.get(), value) == 0;
}

// The label of an "Occurrence" element: "hi" and the text after the first '-' of its
// "id"; none without an "id", without '-' or with an id part over 130 characters.
std::optional<std::string> occurrence_label(Element* occurrence) {
  HostText id = attribute(occurrence, "id");
  if (!id) return std::nullopt;
  // Only the first '-' splits the id: "x-42" gives "hi42", and "a-b-7" gives "hib-7". The result
  // must match the label attribute of the host component character for character, because it
  // serves as the key into the label map.
  const char* dash = std::strchr(id.get(), '-');
  if (dash == nullptr || std::strlen(dash + 1) > kMaxIdLength) return std::nullopt;
  return "hi" + std::string(dash + 1);
}

// The component label an occurrence bears, if any.
std::optional<std::string> component_label(tag_t component) {
  TEXT_t text = nullptr;
  bool found = ES_read_att_by_title(component, ES_ATT_STRING, kLabelTitle, &text);
  std::optional<std::string> label;
  // The characters are copied into the string before TEXT_free below releases the text they belong
  // to.
  if (found && text != nullptr) label = TEXT_ask_chars(text);
  TEXT_free(text);
  return label;
}

// The source product's id in a label ("hi" and a decimal number).
std::optional<int> label_id(const std::string& label) {
  // A label of two characters or fewer has no number after its prefix. The prefix itself is
  // skipped without being compared with "hi".
  if (label.size() < 3) return std::nullopt;
  const char* digits = label.c_str() + 2;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  long id = std::strtol(digits, &end, 10);
  // "hi42" gives 42, while "hix" gives none because no digit was read. A number too large for int
  // gives none too: where long is 64 bits the INT_MIN and INT_MAX tests catch it, where it is 32
  // bits ERANGE does.
  if (end == digits || errno == ERANGE || id < INT_MIN || id > INT_MAX) return std::nullopt;
  return static_cast<int>(id);
}

// Takes over a string allocated by the host: the text is copied and the original freed, so the
// caller must not use the pointer afterwards. Null becomes an empty string.
std::string host_text(char* text) {
  std::string s = text != nullptr ? text : "";
  SM_free(text);
  return s;
}

// Without assembly data there is no result list to write to and the message is dropped, so callers
// need not test assy themselves.
void loader_message(OCC_update_migrate_assy_data_s* assy, int context, const std::string& text) {
  if (assy != nullptr) OCC_update_record_message_with_context(assy->results, kWarning, context, text.c_str());
}
void no_label_message(OCC_update_migrate_assy_data_s* assy, int context, tag_t component) {
  std::string name = host_text(OCC_ask_full_name(component));
  loader_message(assy, context, format_text(nat110("Component: %s does not have an Sylva id attribute."), name.c_str()));
}

// A string-to-object map of the object manager, deleted on every path.
class ObjectMap {
 public:
  ObjectMap() : map_(OM_create_string_object_map()) {
    if (map_ == nullptr) ERROR_raise_internal(kSourceFile, __LINE__, "%s", "Unable to create a string-object map");
  }
  ~ObjectMap() {
    // The member is copied to a local so that the clean-up lambda captures the pointer by value
    // and not this.
    Orv::OM::StringObjectMap* map = map_;
    varnel::clean_up("deleting a string-object map", [map] { OM_delete_object(map); });
  }
  ObjectMap(const ObjectMap&) = delete;
  ObjectMap& operator=(const ObjectMap&) = delete;
  void insert(const char* key, tag_t object) { OM_string_object_map_insert(map_, key, object); }
  tag_t find(const char* key) { return OM_string_object_map_find(map_, key); }

 private:
  Orv::OM::StringObjectMap* map_;
};

// A fidelity check record with its failure items; the items and texts go back on
// every path.
class FidelityCheck {
 public:
  FidelityCheck() { varnel::mig::support<SYLVA_MIG_init_fidelity_check_fn>(SYLVA_MIG_INIT_FIDELITY_CHECK)(&check_); }
  ~FidelityCheck() {
    // The items are released one by one before the array that holds them is freed; in the other
    // order the loop would read freed memory.
    for (int i = 0; i < check_.n_items; ++i) {
      SYLVA_MIG_failure_item_s* item = &check_.items[i];
      varnel::clean_up("releasing a failure item", [item] {
        varnel::mig::support<SYLVA_MIG_failure_item_fn>(SYLVA_MIG_RELEASE_FAILURE_ITEM)(item);
      });
    }
    void* items = check_.items;
    void* description = check_.description;
    varnel::clean_up("freeing the failure items", [items] { SM_free(items); });
    varnel::clean_up("freeing a check description", [description] { SM_free(description); });
  }
  FidelityCheck(const FidelityCheck&) = delete;
  FidelityCheck& operator=(const FidelityCheck&) = delete;

  int count() const { return check_.n_items; }
  void add_failure(const char* check, const char* caption, const std::string& detail) {
    // The array grows by one item per call and may move, so a pointer to an earlier item must not
    // be kept across calls. The result goes to a separate pointer first: if the allocation fails,
    // check_.items still holds the old array and the destructor can release it.
    auto* grown = static_cast<SYLVA_MIG_failure_item_s*>(
        SM_realloc(check_.items, sizeof(SYLVA_MIG_failure_item_s) * static_cast<std::size_t>(check_.n_items + 1)));
    if (grown == nullptr) varnel::no_storage(kSourceFile, __LINE__, "%d failure items", check_.n_items + 1);
    check_.items = grown;
    SYLVA_MIG_failure_item_s* item = &check_.items[check_.n_items];
    *item = {};
    // The item is zeroed and counted before its texts are copied, so if one of the copies throws,
    // the destructor still releases this item along with the others.
    ++check_.n_items;
    varnel::mig::support<SYLVA_MIG_failure_item_fn>(SYLVA_MIG_INIT_FAILURE_ITEM)(item);
    item->check = varnel::mig::report_text_copy(nat110(check));
    item->caption = varnel::mig::report_text_copy(nat110(caption));
    // The detail is copied as given, unlike the check name and caption, which go through nat110;
    // it already contains component, arrangement or sequence names.
    item->detail = varnel::mig::report_text_copy(detail.c_str());
  }
  // Describes the check, gives it its state (by default failed when it holds failure
  // items) and adds it to the sub-section with the message.
  void add_to(SYLVA_MIG_section* sub, ReportMessage& message, const char* description,
              std::optional<int> state = std::nullopt) {
    // Call this once, after the last add_failure: the default state is taken from the number of
    // items at this moment, and the description pointer is overwritten without freeing an earlier
    // one.
    check_.description = varnel::mig::report_text_copy(description);
    check_.state = state ? *state : (check_.n_items > 0 ? kFailed : kPassed);
    varnel::mig::support<SYLVA_MIG_add_fidelity_check_fn>(SYLVA_MIG_ADD_FIDELITY_CHECK)(sub, message.get(), &check_);
  }

 private:
  SYLVA_MIG_fidelity_check_s check_{};
};

// A timer of the host, deleted on every path.
class Timer {
 public:
  Timer() : id_(CLOCK_create_timer(true)) {}
  ~Timer() {
    std::int16_t id = id_;
    varnel::clean_up("deleting a timer", [id] { CLOCK_delete_timer(id); });
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  // The format must hold two floating-point conversions, the CPU time first and the real time
  // second.
  void log(const char* format) {
    double cpu = CLOCK_read_timer(id_, 1);
    double real = CLOCK_read_timer(id_, 0);
    ERROR_lprintf(format, cpu, real);
  }

 private:
  std::int16_t id_;
};

// What the checks share.
struct Context {
  // The pointers are borrowed from PART__sylva_assy_fidelity_check, which must keep their targets
  // alive while a check runs. The structure is passed as const, but the checks still write through
  // its pointers to the maps, the loader results and the error record.
  tag_t work = NULL_TAG;
  const ZF_SYLVA_migration_session_options_internal_s* options = nullptr;
  // May be null: loader messages are then dropped and the constraint check returns at once.
  OCC_update_migrate_assy_data_s* assy = nullptr;
  ZF_SYLVA_migration_error_s* errors = nullptr;
  // Null when the document has no usable fidelity element; the arrangement and sequence checks are
  // then not called.
  Element* fidelity = nullptr;
  // Both maps are set only while the arrangement and sequence checks run. The constraint check
  // runs after they are destroyed and must not touch them.
  ObjectMap* labels = nullptr;
  ObjectMap* arrangements = nullptr;
  int units = 0;
  // The entry function replaces this default with the tolerance from the session options.
  double tolerance = 1e-7;
};

// A report message of one text with its status.
void fill(ReportMessage& message, int status, const std::string& text) {
  message.set_status(status);
  message.add(text);
}

// A warning of a check: the section's severity raised, the code and text recorded.
void warn(ReportMessage& message, SectionStatus& s, const Context& c, int code, const std::string& text) {
  // Use this for differences that belong in the error record. A result that should only appear in
  // the report calls fill and raises the section status itself, as the sequence check does for
  // frames it could not compare.
  fill(message, 1, text);
  s.warn();
  varnel::mig::append_code(c.errors, code);
  varnel::mig::append_message(c.errors, text.c_str());
}

// The label map: every part occurrence under the root (children of part occurrences
// only), by its label; one without a label is reported.
void fill_label_map(const Context& c, tag_t root) {
  // An explicit stack replaces recursion, so the depth of the assembly does not deepen the call
  // stack. The root is the starting point only and gets no entry of its own.
  std::vector<tag_t> pending{root};
  while (!pending.empty()) {
    tag_t parent = pending.back();
    pending.pop_back();
    std::vector<tag_t> found;
    for (tag_t child = OCC_cycle_children_of_part_occ(parent, 1, NULL_TAG); child != NULL_TAG;
         child = OCC_cycle_children_of_part_occ(parent, 1, child)) {
      // A child that is not a part occurrence is left out together with everything below it, since
      // it is never pushed for a later visit.
      if (!OCC_is_part_occurrence(child)) continue;
      if (std::optional<std::string> label = component_label(child))
        c.labels->insert(label->c_str(), child);
      else
        no_label_message(c.assy, kStructure, child);
      // Children without a label are kept here as well, because labelled components may sit below
      // them. The list is pushed in reverse: for children A and B the stack receives B and then A,
      // so A is popped first.
      found.push_back(child);
    }
    // Visited depth first in the order of the children.
    pending.insert(pending.end(), found.rbegin(), found.rend());
  }
}

void fill_arrangement_map(const Context& c) {
  HostArray<tag_t> all;
  OCC_ask_arrangements(c.work, all.count_out(), all.out());
  for (int i = 0; i < all.count(); ++i) {
    // Arrangements that belong to a sequence are left out, so a view whose id equals such a name
    // does not find them here; frames are compared in the sequence check.
    if (OCC_arrangement_in_sequence(all[i])) continue;
    const char* name = OCC_ask_arrangement_name(all[i]);
    c.arrangements->insert(name != nullptr ? name : "", all[i]);
  }
}

// The fidelity element: the first "AssociatedDataRef" of the "ProductDef" whose role
// is "AssemblyFidelity" and whose "dataRef" resolves to an element.
Element* fidelity_element(koraxml60::DocumentBase* document, varnel::mig::ResolvedReference& reference) {
  Element* product = first_child(KORAXML_ask_root_element(document), "ProductDef");
  HostArray<Element*> refs = children(product, "AssociatedDataRef");
  for (int i = 0; i < refs.count(); ++i) {
    if (!attribute_is(refs[i], "role", "AssemblyFidelity")) continue;
    // A reference that does not resolve, or resolves to no element, is passed over and the next
    // one with the role is tried. The element is reached through the caller's reference object, so
    // that object has to stay alive as long as the element is used.
    if (reference.resolve(refs[i], "dataRef") && reference.get()->element != nullptr) return reference.get()->element;
  }
  return nullptr;
}

}  // namespace

// Multiplies the recorded transform by the inverse of the host placement: if the two agree, the
// product is the identity within the tolerance. The placement is taken by value because its
// translation is rescaled in place. An occurrence without a readable Transform counts as a
// difference.
bool PART__sylva_assy_same_position(Element* occurrence, int units, double tolerance, MTX4_s placement) {
  Element* transform = first_child(occurrence, "Transform");
  MTX4_s recorded{};
  if (transform == nullptr || !KORAXML_ask_transform(transform, &recorded)) return false;
  // Units value 1 means inches, and any other value is treated as millimetres. A host translation
  // of 2 becomes 0.0508 in the first case and 0.002 in the second.
  const double to_meters = units == 1 ? 0.0254 : 0.001;
  // Elements 3, 7 and 11 are the translation in the fourth column. The rotation part has no unit
  // and stays as it is.
  for (int row = 0; row < 3; ++row) placement.m[row * 4 + 3] *= to_meters;
  MTX4_s inverse{};
  try {
    MTX4_invert(&placement, &inverse);
  } catch (Orv::Error::Exception& e) {
    // Only the singular matrix is an expected outcome here; other errors must reach the caller and
    // not be reported as a position difference.
    if (e.askCode() != kSingularMatrix) throw;
    return false;  // a singular placement agrees with nothing
  }
  MTX4_s product{};
  MTX4_multiply(&recorded, &inverse, &product);
  if (OCC_update_mtx_is_identity(&product, tolerance)) return true;
  MTX4_s fixed{};
  // The recorded matrix gets a second chance after MTX4_fixup. Only if this product also misses
  // the identity does the position count as different.
  MTX4_fixup(&recorded, &fixed);
  MTX4_multiply(&fixed, &inverse, &product);
  return OCC_update_mtx_is_identity(&product, tolerance);
}

// Writes a header row and one data row. The passing number is derived, so failing must count
// entities and not failure items: 5 examined with 2 failing shows 3.
void PART__sylva_assy_fidelity_summary(SYLVA_MIG_section* sub, const char* entity_type, int examined, int failing,
                                       double tolerance) {
  varnel::mig::support<SYLVA_MIG_start_table4_fn>(SYLVA_MIG_START_TABLE4)(sub, "Fidelity Summary");
  const char* header[4] = {"Entity Type", "Entities Checked", "Passing Checks", "Maximum Accepted Occurrence Deviation"};
  auto row = varnel::mig::support<SYLVA_MIG_add_table_row4_fn>(SYLVA_MIG_ADD_TABLE_ROW4);
  row(sub, 4, header, 1);
  // The cell texts live in named strings because the row function takes plain pointers, which must
  // stay valid until the call at the end.
  std::string type = nat110(entity_type);
  std::string checked = format_text("%d", examined);
  std::string passing = format_text("%d", examined - failing);
  std::string deviation = format_text("%g", tolerance);
  const char* cells[4] = {type.c_str(), checked.c_str(), passing.c_str(), deviation.c_str()};
  row(sub, 4, cells, 0);
}

namespace {

// Each ProductView is paired with the host arrangement whose name equals its id, and each
// Occurrence with the component of the same label. Views and occurrences without a counterpart are
// skipped without a failure item. Both maps must be filled beforehand.
void PART__sylva_assy_check_arrangements(const Context& c) {
  FidelityCheck check;
  HostArray<Element*> views = children(c.fidelity, "ProductView");
  int failing = 0;
  for (int v = 0; v < views.count(); ++v) {
    HostText name = attribute(views[v], "id");
    if (!name) continue;
    tag_t arrangement = c.arrangements->find(name.get());
    if (arrangement == NULL_TAG) continue;
    // The item count before the view shows afterwards whether the view added any. A view with
    // three wrong components adds three items but raises failing by one.
    const int before = check.count();
    HostArray<Element*> occurrences = children(views[v], "Occurrence");
    for (int i = 0; i < occurrences.count(); ++i) {
      std::optional<std::string> label = occurrence_label(occurrences[i]);
      tag_t component = label ? c.labels->find(label->c_str()) : NULL_TAG;
      // From here on label holds a value, since a missing one has led to NULL_TAG; the texts below
      // dereference it without a further test.
      if (component == NULL_TAG) continue;
      std::string component_name = Orv::OM::UserObjectName::Get(component);
      bool suppressed = CONFG_ask_suppression_state(arrangement, component);
      // An occurrence without a "Suppressed" value counts as not suppressed, so a component that
      // is suppressed in the host is then reported.
      if (suppressed != user_value_is(occurrences[i], "Suppressed", "true"))
        check.add_failure("Occurrence suppression check", "Occurrence suppression",
                          format_text("Occurrence suppression is different for component %s, Sylva %s, in arrangement %s.",
                                      component_name.c_str(), label->c_str(), name.get()));
      MTX4_s placement{};
      OCC_ask_position_in_arrangement(arrangement, component, &placement);
      if (!PART__sylva_assy_same_position(occurrences[i], c.units, c.tolerance, placement))
        check.add_failure("Occurrence position check", "Occurrence position",
                          format_text("Occurrence position is different for component %s, Sylva %s, in arrangement %s.",
                                      component_name.c_str(), label->c_str(), name.get()));
    }
    if (check.count() > before) {
      ++failing;
      loader_message(c.assy, kArrangements,
                     format_text(nat110("Arrangement: %s had one or more occurrences with incorrect suppression or "
                                        "position information."),
                                 name.get()));
    }
  }
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Arrangements");
  // Severity, summary table and check record all go to the same sub-section. The message has to be
  // filled before add_to hands it over.
  SectionStatus s;
  ReportMessage message;
  if (check.count() == 0)
    fill(message, 0,
         format_text("All %d arrangements have occurrences with correct suppression and position information.",
                     views.count()));
  else
    warn(message, s, c, ZF_SYLVA_MIG_ERR_ASSEMBLY_ARRANGEMENT,
         format_text("%d arrangements have occurrences with incorrect suppression or position information.", failing));
  varnel::mig::set_section_status(sub, varnel::mig::combined(sub, s));
  PART__sylva_assy_fidelity_summary(sub, "Arrangements", views.count(), failing, c.tolerance);
  check.add_to(sub, message, "Fidelity check of occurrence suppression and position in arrangements.");
}

// A component of a frame with the id it is sorted by.
struct Component {
  // One entry per labelled component of a snapshot. Its index in the sorted list decides which
  // Occurrence it is compared with.
  tag_t tag;
  int id;
  std::string label;
};

// kUncheckable means the frame could not be paired with the record at all: no view bears its name,
// or the numbers of occurrences and components differ. It adds no failure items.
enum class FrameOutcome { kAgrees, kDiffers, kUncheckable };

// Compares one frame with the view of the same name. Occurrences and components are paired by
// index and not by label, so this relies on the view listing its occurrences in ascending id
// order, the order frame_components produces. With host ids 3, 10 and 7, the second Occurrence is
// compared with component 7.
FrameOutcome examine_frame(const Context& c, FidelityCheck& check, const std::unordered_map<std::string, Element*>& views,
                           tag_t frame, tag_t snapshot, const std::vector<Component>& components,
                           const std::string& sequence_name) {
  const char* frame_name = MSEQ_ask_frame_name(frame);
  // A frame without a name is treated like one without a view. Past the return below, frame_name
  // is therefore not null and can go into the texts.
  auto view = frame_name != nullptr ? views.find(frame_name) : views.end();
  if (view == views.end()) return FrameOutcome::kUncheckable;
  HostArray<Element*> occurrences = children(view->second, "Occurrence");
  // Equal counts are required because the loop indexes components with the occurrence number; a
  // shorter list would be read past its end.
  if (static_cast<std::size_t>(occurrences.count()) != components.size()) return FrameOutcome::kUncheckable;
  const int before = check.count();
  for (int i = 0; i < occurrences.count(); ++i) {
    const Component& component = components[static_cast<std::size_t>(i)];
    std::string component_name = Orv::OM::UserObjectName::Get(component.tag);
    MTX4_s placement{};
    bool visible = true;
    MSEQ_ask_component_in_snapshot(snapshot, component.tag, &placement, &visible);
    if (!PART__sylva_assy_same_position(occurrences[i], c.units, c.tolerance, placement))
      check.add_failure("Occurrence position check", "Occurrence position",
                        format_text("Occurrence position is different for component %s, Sylva %s, in %s of sequence %s.",
                                    component_name.c_str(), component.label.c_str(), frame_name,
                                    sequence_name.c_str()));
    // A component is expected to be visible unless the record says otherwise: either "Suppressed"
    // being "true" or "visible" being "false" hides it, and with neither present it should be
    // shown.
    bool expected = !user_value_is(occurrences[i], "Suppressed", "true") &&
                    !attribute_is(occurrences[i], "visible", "false");
    if (visible != expected)
      check.add_failure("Occurrence visibility check", "Occurrence visibility",
                        format_text("Occurrence visibility is different for component %s, Sylva %s, in %s of sequence "
                                    "%s.",
                                    component_name.c_str(), component.label.c_str(), frame_name,
                                    sequence_name.c_str()));
  }
  return check.count() > before ? FrameOutcome::kDiffers : FrameOutcome::kAgrees;
}

// The labelled components of a snapshot, sorted by id; the others are reported.
std::vector<Component> frame_components(const Context& c, tag_t snapshot) {
  HostArray<tag_t> tags;
  MSEQ_ask_snapshot_components(snapshot, tags.count_out(), tags.out());
  std::vector<Component> out;
  for (int i = 0; i < tags.count(); ++i) {
    std::optional<std::string> label = component_label(tags[i]);
    std::optional<int> id = label ? label_id(*label) : std::nullopt;
    // A label without a usable number is treated like no label. Dropping the component shortens
    // the list, which can make the counts differ and the frame uncheckable.
    if (!id) {
      no_label_message(c.assy, kSequences, tags[i]);
      continue;
    }
    out.push_back({tags[i], *id, *label});
  }
  // The order is numeric, so "hi9" comes before "hi10", which a text comparison would reverse.
  // Components with equal ids keep the order of the snapshot.
  std::stable_sort(out.begin(), out.end(), [](const Component& a, const Component& b) { return a.id < b.id; });
  return out;
}

void PART__sylva_assy_check_sequences(const Context& c) {
  HostArray<tag_t> sequences;
  OCC_ask_seq_motions(c.work, sequences.count_out(), sequences.out());
  // A part without sequences gets no "Sequences" sub-section, not even a passing one.
  if (sequences.count() == 0) return;
  FidelityCheck check;
  // The views of the frames by their "ConfigName" (the first of a name).
  std::unordered_map<std::string, Element*> views;
  HostArray<Element*> all_views = children(c.fidelity, "ProductView");
  // Views without a "ConfigName" are not entered and so cannot be matched with a frame. emplace
  // leaves an existing entry alone.
  for (int v = 0; v < all_views.count(); ++v)
    if (HostText config = user_value(all_views[v], "ConfigName")) views.emplace(config.get(), all_views[v]);
  // Counts the sequences with a differing or an uncheckable frame; uncheckable counts the part of
  // them that stopped at an uncheckable frame. With 5 sequences, one differing and one
  // uncheckable, marked is 2, uncheckable is 1 and the table shows 3 passing.
  int marked = 0;
  int uncheckable = 0;
  for (int q = 0; q < sequences.count(); ++q) {
    const char* name_text = MSEQ_ask_name(sequences[q]);
    std::string name = name_text != nullptr ? name_text : "";
    HostArray<tag_t> frames;
    MSEQ_ask_frames(sequences[q], frames.count_out(), frames.out());
    // Read from the first frame that has a snapshot and reused for the rest of the sequence, which
    // also reports each component without a label once per sequence and not once per frame. The
    // optional tells a list not yet read from an empty one.
    std::optional<std::vector<Component>> components;
    bool marked_sequence = false;
    FrameOutcome last = FrameOutcome::kAgrees;
    for (int f = 0; f < frames.count(); ++f) {
      HostArray<tag_t> snapshots;
      MSEQ_ask_snapshots(frames[f], snapshots.count_out(), snapshots.out());
      // A frame without a snapshot has nothing to compare and does not affect the result of its
      // sequence.
      if (snapshots.count() == 0) continue;
      if (!components) components = frame_components(c, snapshots[0]);
      last = examine_frame(c, check, views, frames[f], snapshots[0], *components, name);
      if (last != FrameOutcome::kAgrees) marked_sequence = true;
      // An uncheckable frame ends the sequence. As the loop stops here, last still holds this
      // outcome afterwards and selects the loader message.
      if (last == FrameOutcome::kUncheckable) break;
    }
    if (!marked_sequence) continue;
    ++marked;
    // This wins over differences found in earlier frames of the same sequence: the loader message
    // speaks of unchecked frames, while the failure items already added stay in the check.
    if (last == FrameOutcome::kUncheckable) {
      ++uncheckable;
      loader_message(c.assy, kSequences,
                     format_text(nat110("Sequence: %s had one or more frames that could not be fidelity checked."),
                                 name.c_str()));
    } else {
      loader_message(c.assy, kSequences,
                     format_text(nat110("Sequence: %s had one or more frames with incorrect occurrence visibility or "
                                        "position information."),
                                 name.c_str()));
    }
  }
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Sequences");
  SectionStatus s;
  ReportMessage message;
  if (check.count() == 0 && uncheckable == 0) {
    fill(message, 0,
         format_text("All %d sequences have correct occurrence visibility and position information in all of their "
                     "frames.",
                     sequences.count()));
  } else if (check.count() == 0) {
    // Nothing was found to differ, so the section shows a warning but no code or text goes into
    // the error record.
    fill(message, 1, format_text("%d sequences could not be fidelity checked.", uncheckable));
    s.warn();
  } else {
    warn(message, s, c, ZF_SYLVA_MIG_ERR_ASSEMBLY_SEQUENCE,
         format_text("%d sequences have frames with incorrect occurrence visibility or position information.", marked));
  }
  varnel::mig::set_section_status(sub, varnel::mig::combined(sub, s));
  PART__sylva_assy_fidelity_summary(sub, "Sequences", sequences.count(), marked, c.tolerance);
  check.add_to(sub, message, "Fidelity check of occurrence visibility and position in sequence frames.");
}

// The number of constraints of the part: positioning constraints, or the
// constraints of its mating conditions without implicit overrides.
int constraint_count(const Context& c) {
  // The assembly data tells which kind of constraint the part uses, and only that kind is counted.
  if (c.assy->positioning_constraints) {
    HostArray<tag_t> constraints;
    OccRegAskConstraintsInPart(c.work, constraints.count_out(), constraints.out());
    return constraints.count();
  }
  HostArray<tag_t> mcs;
  OCC_ask_mcs_of_part(c.work, mcs.count_out(), mcs.out());
  int count = 0;
  for (int i = 0; i < mcs.count(); ++i) {
    // Implicit overrides are left out of the total; an override that is explicit is counted like
    // an ordinary mating condition.
    if (OCC_is_override_mc(mcs[i]) && !OCC_override_is_explicit(mcs[i])) continue;
    count += OCC_ask_num_constraints_of_mc(mcs[i]);
  }
  return count;
}

void PART__sylva_assy_check_constraints(const Context& c) {
  // The check applies only if constraint migration was requested and at least one constraint was
  // migrated. assy is tested first because the later conditions read through it.
  if (c.assy == nullptr || !c.options->assy_constraints || c.assy->n_mig_constraints < 1) return;
  const int count = constraint_count(c);
  if (count < 1) return;
  // This number comes from the structure loader. Nothing is measured again here, which is why this
  // check needs neither the fidelity element nor the maps.
  const int suppressed = c.assy->n_suppressed_constraints;
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Constraints");
  SectionStatus s;
  ReportMessage message;
  if (suppressed < 1)
    fill(message, 0, format_text("All %d constraints passed the position fidelity checks.", count));
  else if (suppressed == 1)
    warn(message, s, c, ZF_SYLVA_MIG_ERR_ASSEMBLY_CONSTRAINT,
         format_text("One of the %d constraints was suppressed because of position fidelity issues.", count));
  else
    warn(message, s, c, ZF_SYLVA_MIG_ERR_ASSEMBLY_CONSTRAINT,
         format_text("%d of the %d constraints were suppressed because of position fidelity issues.", suppressed,
                     count));
  varnel::mig::set_section_status(sub, varnel::mig::combined(sub, s));
  PART__sylva_assy_fidelity_summary(sub, "Constraints", count, suppressed, c.tolerance);
  FidelityCheck check;
  // This record has no failure items, so the default state would be passed even with suppressed
  // constraints; the state is therefore given explicitly.
  check.add_to(sub, message,
                       c.assy->positioning_constraints ? "Fidelity check of constrained occurrence positions."
                                                       : "Fidelity check of mated occurrence positions.",
                       suppressed >= 1 ? kFailed : kPassed);
}

}  // namespace


// Entry point of the checks. It does nothing without options, handler data, one of the two flags
// or a root occurrence, and otherwise gathers the shared context before running the checks that
// the flags ask for.
void PART__sylva_assy_fidelity_check(tag_t work, const ZF_SYLVA_migration_session_options_internal_s* options,
                                     PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  if (options == nullptr || data == nullptr) return;
  const bool verify = (options->check_flags & kAssemblyFidelityVerify) != 0;
  const bool debug = (options->check_flags & kDebugAssyValidation) != 0;
  if (!verify && !debug) return;
  tag_t root = OCC_ask_root_of_occ_part(PART_ask_occ_part_of_part(work));
  if (root == NULL_TAG) return;
  Context c;
  c.work = work;
  c.options = options;
  c.assy = data->assembly_data;
  c.errors = errors;
  c.units = PART_ask_units(work);
  c.tolerance = options->assy_constraint_fidelity_tol;
  // Declared at function level so that it outlives the fidelity element obtained through it, which
  // the checks below read.
  varnel::mig::ResolvedReference reference;
  c.fidelity = fidelity_element(data->document, reference);
  // Arrangements and sequences are compared with the recorded data and need this element; the
  // constraint check after the block runs without it.
  if (c.fidelity != nullptr) {
    ObjectMap labels;
    ObjectMap arrangements;
    c.labels = &labels;
    c.arrangements = &arrangements;
    {
      Timer timer;
      // Both maps must be complete before the arrangement check looks anything up. The timer
      // started above therefore includes the time to fill them.
      fill_label_map(c, root);
      fill_arrangement_map(c);
      PART__sylva_assy_check_arrangements(c);
      timer.log("Performed Assembly arrangement fidelity checking- cpu %8.3f secs, real %8.3f secs.\n");
    }
    // The sequence check reads labels straight from the snapshot components and does not use the
    // maps.
    if (debug) {
      Timer timer;
      PART__sylva_assy_check_sequences(c);
      timer.log("Performed Assembly sequence fidelity checking - cpu %8.3f secs, real %8.3f secs.\n");
    }
  }
  if (verify) PART__sylva_assy_check_constraints(c);
}
