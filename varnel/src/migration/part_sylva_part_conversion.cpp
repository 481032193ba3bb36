// Version-38 fix-up of migrated parts: a part that a Sylva migration produced and that
// was saved at version 38 holds its imported packages directly in its knowledge
// model; later releases expect each package instance inside a container instance.
// Each package instance without a container gets one of its own.
#include <cstring>
#include <memory>
#include <vector>

#include "migration/sylva.h"
#include "support/support.h"
#include "zjhost/migration.h"
#include "zjhost/modeling.h"
#include "zjhost/motion.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_part_conversion";
constexpr int kVersion = 38;
// Title of a part attribute with two uses: its presence marks the part as migrated, and its text
// is compared with the "part_guid" of each package.
constexpr const char* kMarker = "ZJII_IOP_SYLVA_ITEM";
constexpr const char* kPackageClass = "zj_rq_import_xpk";
constexpr const char* kContainerClass = "zj_rq_sylva_container";
constexpr const char* kPartGuidRule = "part_guid";
constexpr const char* kUpdateRule = "%Update";
// The record type of the entities that hold part attributes.
constexpr int kPartAttributeChain = 11;

// unique_ptr calls this only for a non-null text. An exception that left its destructor would end
// the program, so the free goes through clean_up.
struct TextFree {
  void operator()(TEXT_s* text) const {
    varnel::clean_up("freeing a text", [text] { TEXT_free(text); });
  }
};
using Text = std::unique_ptr<TEXT_s, TextFree>;

struct ValueDelete {
  void operator()(Orv::IM::InstanceValue* value) const { delete value; }
};
using Value = std::unique_ptr<Orv::IM::InstanceValue, ValueDelete>;

// Reads a string attribute of the work part. The result is empty when the part has no RM part, its
// attribute chain is unloaded, it has no attribute holder or the title is not found.
Text PART__sylva_pkg_ask_part_attribute(const char* title) {
  tag_t work = CONTEXT_ask_work_part();
  tag_t rm_part = PART_ask_rm_part_of_part(work);
  if (rm_part == NULL_TAG || RM_entity_chain_is_unloaded(rm_part, kPartAttributeChain)) return Text();
  tag_t holder = ES_get_part_attribute_from_part(work);
  if (holder == NULL_TAG) return Text();
  TEXT_t text = nullptr;
  bool found = ES_read_att_by_title(holder, ES_ATT_STRING, title, &text);
  // Ownership is taken before the result is looked at, so a text handed out along with a false
  // result is freed too.
  Text owned(text);
  return found ? std::move(owned) : Text();
}

// Tests for presence only; an attribute with an empty text still counts.
bool PART__sylva_pkg_is_migrated_item() { return PART__sylva_pkg_ask_part_attribute(kMarker) != nullptr; }

void PART__sylva_pkg_init_rule_language() {
  int status = 0;
  // Success needs both the returned value and the status to be zero.
  int result = KBL_init_part(0, CONTEXT_ask_work_part(), &status);
  if (result != 0 || status != 0) ERROR_raise(kSourceFile, __LINE__, status, "%s", "Failed to initialize RQ");
}

// Compares for the same class token, so parent classes are not considered.
bool PART__sylva_pkg_is_instance_of(tag_t instance, const char* class_name) {
  return IM_ask_class_token(instance) == DFK_ask_token(class_name);
}

// Looks only at the immediate parent. A container further up the name chain does not count, and an
// instance without a parent chain is not in one.
bool PART__sylva_pkg_in_container(tag_t instance) {
  Text chain(IM_ask_name_chain(instance));
  TEXT_t parent_chain = nullptr;
  TEXT_t last_name = nullptr;
  // The split writes to raw pointers that get their owners only after it returns, so an exception
  // in between has to be handled here.
  try {
    KBL_separate_name_chain(chain.get(), &parent_chain, &last_name);
  } catch (...) {
    // What the host handed out before it failed goes back.
    Text(parent_chain).reset();
    Text(last_name).reset();
    throw;
  }
  Text parent_text(parent_chain);
  // Held only so that it is freed.
  Text last(last_name);
  if (!parent_text) return false;
  tag_t parent = KBL_ask_part_from_name_chain(IM_ask_instance_manager(instance), parent_text.get());
  return parent != NULL_TAG && PART__sylva_pkg_is_instance_of(parent, kContainerClass);
}

// A copy of the instance's "part_guid" text; empty optional when it has none.
std::unique_ptr<std::string> PART__sylva_pkg_ask_part_guid(tag_t instance) {
  Value value(KBL_ask_value_of_rule(instance, DFK_ask_token(kPartGuidRule)));
  // The cast gives null both for a missing value and for a value that is not a string, so the two
  // cases end alike.
  const auto* text = dynamic_cast<const Orv::IM::StringInstanceValue*>(value.get());
  return text != nullptr ? std::make_unique<std::string>(text->text) : nullptr;
}

// Only an exact text match makes a package not foreign: "A1" against "A1" gives false, "A1"
// against "a1" gives true. A missing guid or marker counts as foreign.
bool PART__sylva_pkg_is_foreign_guid(tag_t instance) {
  std::unique_ptr<std::string> guid = PART__sylva_pkg_ask_part_guid(instance);
  Text item = PART__sylva_pkg_ask_part_attribute(kMarker);
  return guid == nullptr || item == nullptr || *guid != TEXT_ask_chars(item.get());
}

tag_t PART__sylva_pkg_create_container(tag_t instance, bool foreign) {
  SYLVA_init();
  SYLVA_instance_description_s description{};
  varnel::mig::gateway<SYLVA_describe_instance_fn>(SYLVA_DESCRIBE_INSTANCE)(instance, &description);
  tag_t container = varnel::mig::gateway<SYLVA_create_container_fn>(SYLVA_CREATE_CONTAINER)(&description, foreign);
  if (container == NULL_TAG)
    ERROR_raise_internal(kSourceFile, __LINE__, "%s", "No container was made for an imported package");
  // The new container is logged and updated before it is returned, so the update comes before the
  // instance moves in.
  UPDATE_log_object_to_update(container);
  UPDATE_do_update_no_message();
  return container;
}

// Gives null for a null link and for an object that is not a feature record.
Orv::FEATURE_RECORD* feature_record_of_link(tag_t link) {
  if (link == NULL_TAG) return nullptr;
  tag_t frec = OM_ask_tag(TAG_ask_pointer_of_tag(link), Orv::KLINK::frecAttId);
  return dynamic_cast<Orv::FEATURE_RECORD*>(TAG_ask_pointer_of_tag(frec));
}

// The instance's link is read before the move, and its design chain is updated as the last step.
void PART__sylva_pkg_move_into_container(tag_t instance, tag_t container) {
  tag_t link = KLINK_ask_klink_of_object(instance);
  IM_move_instance(instance, container);
  // The value stays owned here and is deleted when the function ends; the rule call gets only a
  // plain pointer.
  Value no_update(Orv::IM::BooleanInstanceValueFactory::boolean_value(false));
  KBL_set_rule_value(instance, DFK_ask_token(kUpdateRule), no_update.get());
  // This is the container's feature record, not the instance's. Without a record or its parameters
  // the flag is left alone and the move still completes.
  if (Orv::FEATURE_RECORD* frec = feature_record_of_link(KLINK_ask_klink_of_object(container))) {
    Orv::OM::Object* parms = FREC_ask_parms_of_frec(frec);
    if (parms != nullptr) {
      if (MACH__checking_level > 0)
        OM_check_tag_class(kSourceFile, __LINE__, parms->GetTag(), Orv::CM_ask_class_id("RQ_feature_parms"));
      OM_set_logical(parms, Orv::RQ_feature_parms::initializedAttId, false);
    }
  }
  KLINK_update_design_chain(link, nullptr, 0);
}

// The list is needed only for the one call. Its node is deleted on the normal path and also when
// the reordering throws.
void PART__sylva_pkg_reorder_container(tag_t container, tag_t instance) {
  Orv::FEATURE_RECORD* container_frec = feature_record_of_link(KLINK_ask_klink_of_object(container));
  Orv::FEATURE_RECORD* instance_frec = feature_record_of_link(KLINK_ask_klink_of_object(instance));
  Orv::CM_LIST* list = nullptr;
  CM_add_node_to_head(&list, container_frec);
  try {
    reorder_feature(instance_frec, list, 1, 0);
  } catch (...) {
    varnel::clean_up("deleting a feature list", [list] { CM_delete_node_list(list); });
    throw;
  }
  CM_delete_node_list(list);
}

// The order is fixed: the foreign flag is an input to the creation, the move needs the container,
// and the reordering works on the feature records of both.
void PART__sylva_pkg_wrap_instance(tag_t instance) {
  bool foreign = PART__sylva_pkg_is_foreign_guid(instance);
  tag_t container = PART__sylva_pkg_create_container(instance, foreign);
  PART__sylva_pkg_move_into_container(instance, container);
  PART__sylva_pkg_reorder_container(container, instance);
}

void PART__sylva_pkg_wrap_all(Orv::CM_part* cm_part) {
  // The package instances are collected first: wrapping adds links to the chain.
  std::vector<tag_t> packages;
  for (tag_t link = OM_ask_tag(cm_part, Orv::CM_part::klink_chainAttId); link != NULL_TAG;
       link = OM_ask_tag(TAG_ask_pointer_of_tag(link), Orv::KLINK::nextAttId)) {
    tag_t instance = OM_ask_tag(TAG_ask_pointer_of_tag(link), Orv::KLINK::instanceAttId);
    // Packages already in a container are left out. With three packages, one of them contained,
    // two containers are made.
    if (PART__sylva_pkg_is_instance_of(instance, kPackageClass) && !PART__sylva_pkg_in_container(instance))
      packages.push_back(instance);
  }
  for (tag_t instance : packages) PART__sylva_pkg_wrap_instance(instance);
}

}  // namespace

// The null test comes before cm_part is used. The marker is read from the work part, so its answer
// applies to cm_part only after the check that both belong together. The rule language is started
// only for a part that passes all the tests.
void PART__sylva_convert_import_packages(int version, Orv::CM_part* cm_part) {
  if (version != kVersion || cm_part == nullptr) return;
  // Only the work part's own packages, at every checking level.
  if (PART_ask_part_of_object(cm_part->GetTag()) != CONTEXT_ask_work_part()) return;
  if (!PART__sylva_pkg_is_migrated_item()) return;
  PART__sylva_pkg_init_rule_language();
  PART__sylva_pkg_wrap_all(cm_part);
}
