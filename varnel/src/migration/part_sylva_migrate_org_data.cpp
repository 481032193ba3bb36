// Organisation data of a migrated item (stage slot 10): the item's system and user
// attributes become part attributes, its design groups become host groups, and its
// colour table is merged into the palette; each writes one sub-section of the
// report section "Organization".
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "migration/sylva.h"
#include "migration/sylva_report.h"
#include "support/support.h"
#include "zjhost/migration.h"
#include "zjhost/modeling.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

using koraxml60::DocumentBase;
using koraxml60::Element;
using varnel::mig::DetailEntry;
using varnel::mig::format_text;
using varnel::mig::koraxml;
using varnel::mig::ReportMessage;

constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_migrate_org_data";
constexpr const char* kSection = "Organization";
constexpr const char* kGroupsSection = "Design Groups";
// Title of the string attribute that holds a design group's identity on the host group created for
// it.
constexpr const char* kEntityIdTitle = "ZJII_DATA_MIG_ENT_ID";
// Kind of a resolved reference that is an object of the document itself.
constexpr int kDocumentObject = 1;
// Kind of a number list that holds numbers.
constexpr int kNumberList = 3;
// Detail kinds and severities of the report.
constexpr int kInformation = 0;
// Detail kinds and severities are separate scales: a warning is 3 as a detail kind but 1 as a
// severity. Kinds go into a DetailEntry, severities only into raise_severity and set_status, so
// the two sets must not be swapped.
constexpr int kFailure = 2;
constexpr int kWarning = 3;
constexpr int kSeverityWarning = 1;
constexpr int kSeverityFailure = 4;
// Status of the design group sub-section once at least one group with references could not be
// created.
constexpr int kIncomplete = 3;

using varnel::mig::HostText;

// A missing attribute comes back as a text that tests false, so callers check it or hand get() to
// a function that accepts null, such as same_text.
HostText attribute(Element* element, const char* name) { return varnel::mig::element_attribute(element, name); }
varnel::HostArray<Element*> children(Element* element, const char* name) {
  return varnel::mig::element_children(element, name);
}

// The three migrations below all start from this element and return without touching the report
// when it is null.
Element* product_definition(DocumentBase* document) {
  return koraxml<ZJKORAXML_product_definition_fn>(ZJKORAXML_PRODUCT_DEFINITION)(document);
}

// The decoded text of a host error (the exception's own text when the host has none).
std::string decoded(int code, const std::string& fallback = {}) {
  const char* text = ERROR_decode(code);
  return text != nullptr ? std::string(text) : fallback;
}
std::string decoded(const Orv::Error::Exception& e) { return decoded(e.askCode(), e.askText()); }

// Ignores case, so "Face" matches "face". A null text matches nothing, which lets callers pass a
// missing attribute straight in; expected must not be null.
bool same_text(const char* text, const char* expected) { return text != nullptr && strcasecmp(text, expected) == 0; }

// A table of the host that is deleted on every path.
struct HashTable {
  RT_HASH_table_t table;
  ~HashTable() {
    // The table may be null, for instance when there is no attribute map, and then there is
    // nothing to delete.
    if (table != nullptr) varnel::clean_up("RT_HASH_delete_table", [this] { RT_HASH_delete_table(table); });
  }
};

// A number list of the Kora XML interface, released on every path.
struct NumberList {
  // Filled by the parser through its address. It stays null if parsing yields no list, and the
  // destructor then releases nothing.
  KORAXML_number_list_s* p = nullptr;
  ~NumberList() {
    if (p != nullptr)
      varnel::clean_up("releasing a number list",
                       [this] { koraxml<ZJKORAXML_release_number_list_fn>(ZJKORAXML_RELEASE_NUMBER_LIST)(p); });
  }
};

// The type name of a host object, through the object's own class.
std::string type_name(tag_t entity) {
  // The result is never empty: a tag without an object, or a class without a name, gives
  // "Unknown", so it can go directly into a report line.
  const Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
  const char* name = object != nullptr ? OM_ask_user_class_name(object) : nullptr;
  return name != nullptr && *name != '\0' ? std::string(name) : std::string("Unknown");
}

// Severity only rises. With 4 already stored, a later call with 1 leaves 4, so the order in which
// problems turn up does not matter.
void raise_severity(int* severity, int at_least) { *severity = std::max(*severity, at_least); }

}  // namespace

// ---- system and user attributes ----------------------------------------------
void PART__sylva_migrate_attributes(DocumentBase* document) {
  // Walks each MigUserValue of each MigUserData. The system title is looked up in the map first,
  // and only values without a map entry are considered as user attributes. The map is held for the
  // whole function because the entries found in it are read inside the loops.
  HashTable map{PART_sylva_ask_attr_map_table()};
  Element* product = product_definition(document);
  if (product == nullptr) return;
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "System and User Attributes");
  int mapped = 0;
  int users = 0;
  // The map table is started at its first row, so an item without mapped attributes gets no table
  // that holds only a header.
  bool table_started = false;
  varnel::HostArray<Element*> data = children(product, "MigUserData");
  for (int i = 0; i < data.count(); ++i) {
    HostText type = attribute(data[i], "type");
    varnel::HostArray<Element*> values = children(data[i], "MigUserValue");
    for (int j = 0; j < values.count(); ++j) {
      // Caught per value, so one attribute that the host rejects does not stop the ones after it.
      try {
        HostText system_title = attribute(values[j], "systemTitle");
        HostText value = attribute(values[j], "value");
        HostText title = attribute(values[j], "title");
        // A MigUserValue without a value attribute is skipped before any lookup and counts in
        // neither total.
        if (!value) continue;
        // Without a map or a system title the entry is null, and the value can still be taken as a
        // user attribute below.
        const auto* entry = map.table != nullptr && system_title
                                ? static_cast<const PART_sylva_attr_map_entry_s*>(
                                      RT_HASH_lookup(map.table, system_title.get()))
                                : nullptr;
        if (entry != nullptr) {
          // A map entry decides the matter for its title. If its action is not "Map" or it names
          // no part attribute, the value is dropped here and does not fall through to the user
          // branch, even inside a block of type "user".
          if (!same_text(entry->action, "Map") || entry->part_title == nullptr) continue;
          if (!table_started) {
            varnel::mig::start_table(sub, "Sylva System Attribute to QJ Part Attribute Map Table");
            varnel::mig::add_row(sub, nat110("Sylva System Attribute"), nat110("QJ Part Attribute"), true);
            table_started = true;
          }
          varnel::mig::add_row(sub, system_title.get(), entry->part_title, false);
          ++mapped;
          PART_sylva_set_part_attribute_value(CONTEXT_ask_work_part(), entry->part_title, value.get());
        } else if (same_text(type.get(), "user") && title) {
          // The type comes from the enclosing MigUserData and the title from the value itself.
          // User attributes keep their own title on the part and get no row in the map table.
          ++users;
          PART_sylva_set_part_attribute_value(CONTEXT_ask_work_part(), title.get(), value.get());
        }
      } catch (Orv::Error::Exception& e) {
        varnel::pass_on_no_storage(e);
        ERROR_note(kSourceFile, __LINE__, "Error occurred while migrating an attribute: %s", decoded(e).c_str());
      }
    }
  }
  ReportMessage message;
  message.set_status(0);
  // Having nothing to migrate is a normal result, so the status stays 0 and only the text differs.
  if (mapped == 0 && users == 0) {
    message.add(nat110("The Sylva item does not contain any system or user attribute that can be migrated"));
    varnel::mig::set_message(sub, message);
  } else {
    message.add(
        nat110("Sylva system attributes and user attributes have been successfully migrated as QJ part attributes"));
    message.add(format_text("%s: %d", nat110("Number of system attributes migrated"), mapped));
    message.add(format_text("%s: %d", nat110("Number of user attributes migrated"), users));
    // The detail refers to the map table. The count rises only after a row has been added, so the
    // table exists whenever this detail is written.
    if (mapped > 0) {
      DetailEntry detail(nat110("System attributes"), nat110("Import"), kInformation);
      detail.add(nat110("Sylva system attributes have been mapped to corresponding QJ part attributes."));
      detail.add(nat110("Refer to the Sylva to QJ system attribute map table for details regarding the map."));
      varnel::mig::set_message(sub, message, detail);
    } else {
      varnel::mig::set_message(sub, message);
    }
  }
  varnel::mig::set_status(sub, 0, 0);
}

// ---- design groups -------------------------------------------------------------
bool PART__sylva_migrate_is_face_or_edge(const char* type) { return same_text(type, "face") || same_text(type, "edge"); }

// Filters a reference by its declared type before the costlier resolving. True means carry on: a
// reference without entityType passes, because the resolved entities are checked again in
// PART__sylva_migrate_design_group. A rejected face or edge raises the skipped count, which later
// selects the message for a group that was not created.
bool PART__sylva_migrate_check_entity_type(Element* reference, SYLVA_MIG_section* sub, int* skipped, int* severity) {
  if (!koraxml<ZJKORAXML_has_attribute_fn>(ZJKORAXML_HAS_ATTRIBUTE)(reference, "entityType")) return true;
  HostText type = attribute(reference, "entityType");
  if (!PART__sylva_migrate_is_face_or_edge(type.get())) return true;
  ++*skipped;
  DetailEntry detail(nat110(kGroupsSection), nat110("Import"), kWarning);
  detail.add(format_text("Groups cannot contain objects of this type: %s", type.get()));
  varnel::mig::add_detail(sub, detail);
  raise_severity(severity, kSeverityWarning);
  return false;
}

// Creates a group with its first member, names it and stores the identity. Returns 0 or the host's
// error code; host errors are turned into that code here, so the caller can report them against
// the entity.
int PART__sylva_migrate_create_group(tag_t first, const char* name, const char* identity, tag_t* group) {
  try {
    // The tag is handed out before naming and attribute writing. If one of those throws, the
    // caller gets an error code but also the group, and adds further members to it instead of
    // creating a second one.
    tag_t g = GROUP_create(1, &first);
    *group = g;
    // A null tag with status 0 adds no failure detail for this entity; the caller's group stays
    // null, so the next entity tries to create it again.
    if (g == NULL_TAG) return 0;
    Orv::OM::UserObjectName::Set(g, name != nullptr ? name : "");
    if (identity != nullptr) {
      // The title text is held by a local object so that it is freed even when ES_add_attribute
      // throws.
      struct Title {
        TEXT_t text = TEXT_init_string(kEntityIdTitle);
        ~Title() {
          varnel::clean_up("TEXT_free", [this] { TEXT_free(text); });
        }
      } title;
      ES_add_attribute(g, title.text, ES_ATT_STRING, identity);
    }
    return 0;
  } catch (Orv::Error::Exception& e) {
    varnel::pass_on_no_storage(e);
    ERROR_note(kSourceFile, __LINE__, "Error occurred while migrating a design group: %s", decoded(e).c_str());
    return e.askCode();
  }
}

// Turns one design group into at most one host group: each reference is checked, resolved to
// entities, and the usable entities are put in the group. Problems become report details and do
// not end the loop; the outcome is judged at the end by whether a group exists. Both pointers
// accumulate over all groups of the item.
void PART__sylva_migrate_design_group(Element* element, int* group_status, int* severity) {
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, kGroupsSection);
  UString wide_name;
  // The name is read as wide text and converted to UTF-8, the form used for both the report
  // entries and the group name.
  koraxml<ZJKORAXML_ask_wide_attribute_fn>(ZJKORAXML_ASK_WIDE_ATTRIBUTE)(element, "name", &wide_name);
  const std::string name = wide_name.utf8();
  KORAXML_identity_s identity{};
  bool has_identity = koraxml<ZJKORAXML_identity_fn>(ZJKORAXML_IDENTITY)(element, &identity);
  // Forces a terminator into the last byte, so the field can be read as a C string even if it was
  // filled completely.
  identity.second[sizeof identity.second - 1] = '\0';

  // Adds a detail under this group's name. Whatever the kind, it raises the severity only to
  // warning: a kFailure detail for one member still gives severity 1. Only the checks at the end
  // of the function can raise it to failure.
  auto detail = [&](int kind, const std::string& text, tag_t entity) {
    DetailEntry d(name.c_str(), nat110("Import"), kind, entity);
    d.add(text);
    varnel::mig::add_detail(sub, d);
    raise_severity(severity, kSeverityWarning);
  };

  varnel::HostArray<Element*> references = children(element, "DesignGroupRef");
  // LocatorRef children are a fallback, used only when there is no DesignGroupRef at all; the two
  // are not mixed.
  if (references.count() == 0) references = children(element, "LocatorRef");
  tag_t group = NULL_TAG;
  int skipped = 0;
  for (int i = 0; i < references.count(); ++i) {
    Element* reference = references[i];
    if (!PART__sylva_migrate_check_entity_type(reference, sub, &skipped, severity)) continue;
    varnel::mig::ResolvedReference resolved;
    varnel::HostArray<tag_t> entities;
    // The entities are asked for only after the reference has resolved, since the second call
    // works on the resolved result.
    bool found = resolved.resolve(reference, "locationRef") &&
                 varnel::mig::gateway<SYLVA_reference_entities_fn>(SYLVA_REFERENCE_ENTITIES)(
                     resolved.get(), entities.count_out(), entities.out());
    if (!found) {
      HostText location = attribute(reference, "locationRef");
      detail(kFailure,
             format_text("%s: %s", nat110("Failed to find QJ entity for the following reference"),
                         location ? location.get() : "Unknown"),
             NULL_TAG);
      continue;
    }
    for (int k = 0; k < entities.count(); ++k) {
      tag_t entity = entities[k];
      int type = 0, subtype = 0;
      bool groupable = RM_is_entity_groupable(entity);
      // Being groupable for the host is not enough: entities of type RM_TYPE_SOLID with subtype 2
      // or 3 are refused as well. For example, a solid with subtype 0 stays eligible, one with
      // subtype 3 is skipped with a warning.
      if (groupable) {
        RM_ask_entity_type_and_subtype(entity, &type, &subtype);
        groupable = !(type == RM_TYPE_SOLID && (subtype == 2 || subtype == 3));
      }
      if (!groupable) {
        ++skipped;
        detail(kWarning, format_text("Groups cannot contain objects of this type: %s", type_name(entity).c_str()),
               entity);
        continue;
      }
      // The first usable entity creates the group and is already its member; later ones are added.
      // If creation leaves the tag null, the next usable entity takes the role of the first.
      int status = group == NULL_TAG
                       ? PART__sylva_migrate_create_group(entity, name.c_str(),
                                                          has_identity ? identity.second : nullptr, &group)
                       : GROUP_add_member(group, entity);
      if (status != 0)
        detail(kFailure, std::string(nat110("A failure occurred while adding an entity to a group: ")) + decoded(status),
               entity);
    }
  }
  // One member is enough for the group to count as migrated. Members left out show up in the
  // details and the severity, while group_status stays as it was.
  if (group != NULL_TAG) return;
  if (references.count() == 0) {
    // An empty design group is only a warning: group_status is not set, so the overall message can
    // still say complete.
    detail(kWarning,
           format_text("%s: %s",
                       nat110("The following Sylva design group was not migrated since it does not contain any members"),
                       name.c_str()),
           NULL_TAG);
  } else if (skipped > 0) {
    // Reached as soon as one member was skipped, even if others failed to resolve. With one face
    // reference and one unresolved reference, this message is used and the severity stays at
    // warning.
    detail(kFailure,
           format_text("%s: %s",
                       nat110("The following Sylva design group was not migrated since its members cannot be added "
                              "to QJ groups"),
                       name.c_str()),
           NULL_TAG);
    *group_status = kIncomplete;
    raise_severity(severity, kSeverityWarning);
  } else {
    detail(kFailure,
           format_text("%s: %s", nat110("Failed to create correspoding QJ group for the following Sylva design group"),
                       name.c_str()),
           NULL_TAG);
    *group_status = kIncomplete;
    // Here references existed and none was skipped, so finding or grouping them failed. Two
    // references that both fail to resolve end with status 3 and severity 4.
    raise_severity(severity, kSeverityFailure);
  }
}

// The groups do not hang below the product directly: an AssociatedDataRef with role "DesignGroups"
// points to the element that holds them. Its DesignGroup children are then migrated one by one and
// summed up in one message.
void PART__sylva_migrate_design_groups(DocumentBase* document) {
  Element* product = product_definition(document);
  if (product == nullptr) return;
  Element* holder = nullptr;
  varnel::HostArray<Element*> data_refs = children(product, "AssociatedDataRef");
  for (int i = 0; i < data_refs.count(); ++i) {
    HostText role = attribute(data_refs[i], "role");
    if (!same_text(role.get(), "DesignGroups")) continue;
    varnel::mig::ResolvedReference resolved;
    if (!resolved.resolve(data_refs[i], "dataRef")) continue;
    // The kind is checked before the element is used, as only a document object supplies one. If
    // several references qualify, the last one is taken.
    if (resolved.get()->kind == kDocumentObject)
      holder = resolved.get()->element;
    else
      ERROR_note(kSourceFile, __LINE__, "%s", "Data ref does not resolve to a KORAXML object");
  }
  // Without a holder the item has no design groups to migrate, and the report gets no sub-section
  // for them.
  if (holder == nullptr) return;
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, kGroupsSection);
  // Shared by all groups and never lowered: one incomplete group among ten makes the whole result
  // incomplete.
  int group_status = 0;
  int severity = 0;
  varnel::HostArray<Element*> groups = children(holder, "DesignGroup");
  for (int i = 0; i < groups.count(); ++i) {
    try {
      PART__sylva_migrate_design_group(groups[i], &group_status, &severity);
    } catch (Orv::Error::Exception& e) {
      varnel::pass_on_no_storage(e);
      ERROR_note(kSourceFile, __LINE__, "Error occurred while migrating a design group: %s", decoded(e).c_str());
    }
  }
  ReportMessage message;
  if (group_status != 0) {
    message.set_status(1);
    message.add(nat110("The migration of Sylva design groups to QJ groups was incomplete"));
  } else {
    message.set_status(0);
    // Severity alone selects the wording here. A skipped member or an empty group leads to the
    // text with warnings although every status is 0.
    message.add(severity != 0
                    ? nat110("The migration of Sylva design groups to QJ groups was complete but some warnings were "
                             "generated")
                    : nat110("The migration of Sylva design groups to QJ groups completed succesfully"));
  }
  varnel::mig::set_message(sub, message);
  varnel::mig::set_status(sub, group_status, severity);
}

// ---- colour table ------------------------------------------------------------------
bool PART__sylva_migrate_map_colour(const char* name, const double rgb[3], std::unordered_set<int>& slots,
                                    std::string* out) {
  // Gives the palette slot closest to rgb exactly that colour, unless an earlier colour of the
  // same table already owns it. If A and B both come closest to slot 40, A overwrites it and
  // returns true; B returns false, leaves the slot alone and reports its name, which by then is
  // A's if A had one.
  int index = UICO_ask_closest_color(0, rgb, 1);
  char* raw_name = nullptr;
  double current[3] = {0, 0, 0};
  UICO_ask_color(index, 0, &raw_name, current);
  HostText slot_name(raw_name);
  bool slot_named = slot_name && *slot_name != '\0';
  if (slots.count(index) != 0) {
    *out = slot_named ? std::string(slot_name.get()) : format_text("%s: %d", nat110("Color Table Index"), index);
    return false;
  }
  // A colour without a name keeps the name the slot had before.
  bool named = name != nullptr && *name != '\0';
  UICO_set_color(index, 0, named ? name : slot_name.get(), rgb);
  // Claimed only after the host accepted the colour. If UICO_set_color throws, the slot stays free
  // for a later colour.
  slots.insert(index);
  return true;
}

// Merges the colours in document order, which matters because the first colour to reach a slot
// gets it. Only colours that had to share a slot are listed in the map table; exact ones are just
// counted.
void PART__sylva_migrate_colour_table(DocumentBase* document) {
  Element* product = product_definition(document);
  if (product == nullptr) return;
  Element* table = varnel::mig::element_first_child(product, "ColourTable");
  if (table == nullptr) return;
  varnel::HostArray<Element*> colours = children(table, "Colour");
  const int n = colours.count();
  std::unordered_set<int> slots;
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Color Table");
  bool table_started = false;
  for (int i = 0; i < n; ++i) {
    // Read outside the try block so that the error note in the handler can still quote the colour
    // and its index.
    HostText name = attribute(colours[i], "name");
    HostText index = attribute(colours[i], "index");
    HostText colour = attribute(colours[i], "colour");
    try {
      NumberList list;
      koraxml<ZJKORAXML_parse_number_list_fn>(ZJKORAXML_PARSE_NUMBER_LIST)(colour.get(), 0, &list.p);
      // The mapping reads three values as an RGB triple, so anything other than a number list of
      // exactly three is noted and passed over before values is touched.
      if (list.p == nullptr || list.p->kind != kNumberList || list.p->count != 3 || list.p->values == nullptr) {
        ERROR_note(kSourceFile, __LINE__, "%s", "Incomplete information specified for Sylva color");
        continue;
      }
      std::string matched;
      if (PART__sylva_migrate_map_colour(name.get(), list.p->values, slots, &matched)) continue;
      if (!table_started) {
        varnel::mig::start_table(sub, "Sylva to QJ Color Map Table");
        varnel::mig::add_row(sub, nat110("Sylva Color"), nat110("QJ Color"), true);
        table_started = true;
      }
      // A colour without a name is shown by its index, for example "Color Table Index: 7".
      std::string sylva = name && *name != '\0'
                              ? std::string(name.get())
                              : format_text("%s: %s", nat110("Color Table Index"), index ? index.get() : "");
      varnel::mig::add_row(sub, sylva.c_str(), matched.c_str(), false);
    } catch (Orv::Error::Exception& e) {
      varnel::pass_on_no_storage(e);
      ERROR_note(kSourceFile, __LINE__, "An error occurred while migrating color with RGB value %s and Sylva inx %s : %s",
                 colour ? colour.get() : "", index ? index.get() : "", decoded(e).c_str());
    }
  }
  if (n == 0) {
    ERROR_note(kSourceFile, __LINE__, "%s", "The Color Table in the XML does not contain any colors");
    return;
  }
  // Each exact colour inserted its own slot, so the set size is their number. With five valid
  // colours of which two come closest to the same slot, exact is 4 and approximate is 1.
  const int exact = static_cast<int>(slots.size());
  const int approximate = n - exact;
  ReportMessage message;
  message.set_status(0);
  message.add(nat110("Sylva color table has been successfully migrated"));
  message.add(format_text("%s: %d.", nat110("Total number of colors in Sylva color table"), n));
  message.add(format_text("%s: %d.", nat110("Number of colors with an exact match"), exact));
  if (approximate > 0) {
    message.add(format_text("%s: %d.", nat110("Number of colors with an approximate match"), approximate));
    message.add("Refer to the Sylva to QJ Color Map Table for details regarding the approximate match.");
  }
  varnel::mig::set_message(sub, message);
  varnel::mig::set_status(sub, 0, 0);
}

// ---- the stage ---------------------------------------------------------------------
int PART__sylva_migrate_org_data_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s*) {
  // The three parts are independent, and each returns quietly when the item lacks its data. Errors
  // on single attributes, groups or colours are dealt with inside them; one that escapes skips the
  // remaining parts, and its code becomes the result of the stage.
  try {
    PART__sylva_migrate_attributes(data->document);
    PART__sylva_migrate_design_groups(data->document);
    PART__sylva_migrate_colour_table(data->document);
    return 0;
  } catch (Orv::Error::Exception& e) {
    varnel::pass_on_no_storage(e);
    ERROR_note(kSourceFile, __LINE__, "Error occurred while migrating organization information: %s",
               decoded(e).c_str());
    return e.askCode();
  }
}
