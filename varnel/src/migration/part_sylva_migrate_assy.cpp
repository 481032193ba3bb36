// The assembly passes of a migration (stage slots 0 and 11): the host's structure
// loader builds the item's components, arrangements, sequences and constraints from
// the document under an undo mark of the pass; this file counts what the document
// holds, answers the loader's callbacks, and writes the report section "Assembly"
// with its four sub-sections.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "migration/sylva.h"
#include "migration/sylva_report.h"
#include "support/support.h"
#include "zjhost/migration.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace {

using koraxml60::DocumentBase;
using koraxml60::Element;
using varnel::mig::DetailEntry;
using varnel::mig::format_text;
using varnel::mig::koraxml;
using varnel::mig::ReportMessage;

constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_migrate_assy";
constexpr const char* kSection = "Assembly";
// Result of a pass whose loader call returned normally but left the failed flag set; when the
// loader throws, the code of the exception is returned instead.
constexpr int kLoaderFailed = 641116;
constexpr int kDocumentObject = 1;
constexpr int kPartReference = 3;
constexpr const char* kUnknown = "*Unknown*";
constexpr const char* kUnnamed = "*Unnamed*";

// Loader message types and categories (the message context).
enum MessageType : int { kError = 0, kWarning = 1, kInformation = 2, kError2 = 4 };
// Matched against the context of a loader message. Each sub-section asks for one of these values,
// so a message with any other context appears in none of them.
enum Category : int { kStructure = 0, kConstraints = 1, kArrangements = 2, kSequences = 3 };
// Detail kinds of this report.
constexpr int kCreated = 0;
// Given to sequences that the document lists but the part does not have; such entries carry
// NULL_TAG because there is no object to point to.
constexpr int kNotCreated = 7;

using varnel::mig::HostText;

HostText attribute(Element* element, const char* name) { return varnel::mig::element_attribute(element, name); }
Element* first_child(Element* element, const char* name) { return varnel::mig::element_first_child(element, name); }
varnel::HostArray<Element*> children(Element* element, const char* name) {
  return varnel::mig::element_children(element, name);
}

// The element a reference attribute names when it is one element of the given name.
Element* group_element(varnel::mig::ResolvedReference& reference, Element* element, const char* attribute_name,
                       const char* element_name) {
  // The checks run left to right, so the resolved target is read only after a successful resolve.
  // The returned element is taken out of the caller's reference object, which is why callers
  // declare that object themselves and keep it in scope while they use the element.
  if (!reference.resolve(element, attribute_name) || reference.get()->kind != kDocumentObject ||
      reference.get()->element == nullptr)
    return nullptr;
  HostText name(koraxml<ZJKORAXML_ask_name_fn>(ZJKORAXML_ASK_NAME)(reference.get()->element));
  return name && std::strcmp(name.get(), element_name) == 0 ? reference.get()->element : nullptr;
}

// Frees each name, then the array, then clears pointer and count, so a second call finds a null
// pointer and does nothing. The counting function relies on this when it drops old names before
// storing new ones.
void free_motion_names(OCC_update_migrate_assy_data_s* assy) {
  if (assy == nullptr || assy->motion_names == nullptr) return;
  for (int i = 0; i < assy->n_motions; ++i) SM_free(assy->motion_names[i]);
  SM_free(assy->motion_names);
  assy->motion_names = nullptr;
  assy->n_motions = 0;
}

// A name as the report shows it.
std::string shown(const char* name) {
  // Null, empty and single-space names all become the same marker. Callers compare the result with
  // that marker to recognise a name that cannot be searched for, so it is more than display text.
  if (name == nullptr || *name == '\0' || std::strcmp(name, " ") == 0) return kUnknown;
  return name;
}

using varnel::mig::combined;
using varnel::mig::SectionStatus;

// Report messages: 0 information, 1 warning, 2 error.
void message(SYLVA_MIG_section* sub, int status, const std::vector<std::string>& texts) {
  // All texts go into one report message with one status; the product structure section uses this
  // to put its verdict and its component count together.
  ReportMessage m;
  m.set_status(status);
  for (const std::string& t : texts) m.add(t);
  varnel::mig::set_message(sub, m);
}
void information(SYLVA_MIG_section* sub, const std::string& text) { message(sub, 0, {text}); }
// Besides writing the message, this lowers the outcome of the section through s, as error() does
// more strongly. information() takes no status and leaves the outcome alone.
void warning(SYLVA_MIG_section* sub, SectionStatus& s, const std::string& text) {
  message(sub, 1, {text});
  s.warn();
}
void error(SYLVA_MIG_section* sub, SectionStatus& s, const std::string& text) {
  message(sub, 2, {text});
  s.fail();
}
// An error when the document had components, else information.
void empty_assembly(SYLVA_MIG_section* sub, SectionStatus& s, const std::string& text, bool had_components) {
  // With 4 components in the document and an empty part, something was lost and the section fails;
  // with 0 components the part is rightly empty and the same text is only information.
  if (had_components)
    error(sub, s, text);
  else
    information(sub, text);
}

std::vector<OCC_update_message_s> loader_messages(const OCC_update_migrate_assy_data_s* assy) {
  const OCC_update_message_s* list = nullptr;
  int n = OCC_update_ask_messages(assy->results, &list);
  // The structs are copied but their text pointers are not duplicated, so the texts must stay
  // alive in the loader's results while the report is written. A null list gives an empty vector
  // and the count is then not used.
  return list == nullptr ? std::vector<OCC_update_message_s>{} : std::vector<OCC_update_message_s>(list, list + n);
}

// The loader's messages of one category, in list order.
void add_loader_messages(SYLVA_MIG_section* sub, SectionStatus& s, const std::vector<OCC_update_message_s>& list,
                         int category) {
  for (const OCC_update_message_s& m : list) {
    if (m.context != category) continue;
    // A message without text is still reported, as an empty string, so that its warning or error
    // still counts towards the section's status.
    const std::string text = m.text != nullptr ? m.text : "";
    switch (m.type) {
      case kWarning:
        warning(sub, s, text);
        break;
      case kError:
      case kError2:
        error(sub, s, text);
        break;
      case kInformation:
        information(sub, text);
        break;
      // Any other type, 3 for instance, is dropped: it writes nothing and does not change the
      // status.
      default:
        break;
    }
  }
}

// The first loader message of a category that names an object (none for an unknown name).
const char* message_naming(const std::vector<OCC_update_message_s>& list, int category, const std::string& name) {
  // The marker stands for a missing name, so looking for it in message texts would say nothing
  // about the object.
  if (name == kUnknown) return nullptr;
  for (const OCC_update_message_s& m : list)
    if (m.context == category && m.text != nullptr && std::strstr(m.text, name.c_str()) != nullptr) return m.text;
  return nullptr;
}

// The kind text is passed through nat110 here, so callers give it plain; the name and the extra
// lines are used as they come, so callers prepare those themselves.
void object_detail(SYLVA_MIG_section* sub, const char* kind_text, const std::string& name, int kind, tag_t entity,
                   const std::vector<std::string>& lines) {
  DetailEntry d(nat110(kind_text), name.c_str(), kind, entity);
  for (const std::string& line : lines) d.add(line);
  varnel::mig::add_detail(sub, d);
}

using varnel::mig::set_section_status;

const ZF_SYLVA_migration_session_options_internal_s& options_or_defaults(
    const ZF_SYLVA_migration_session_options_internal_s* options) {
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid. When the caller does pass options, the reference is to the caller's own struct
  // and lives only as long as that does.
  static const ZF_SYLVA_migration_session_options_internal_s kDefaults = [] {
    ZF_SYLVA_migration_session_options_internal_s r{};
    PART_sylva_migrate_init_session_options(&r);
    return r;
  }();
  return options != nullptr ? *options : kDefaults;
}

// ---- the four sub-sections ---------------------------------------------------------
void product_structure(tag_t work, const OCC_update_migrate_assy_data_s* assy,
                       const std::vector<OCC_update_message_s>& list) {
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Product Structure");
  SectionStatus s;
  // The failure flag counts before any message is read, so the section fails even when the loader
  // flagged a failure without leaving a message for it.
  if (assy->failed) s.fail();
  const int instances = assy->n_instances;
  // A leaf part is one that has no components after the load; that is how this report tells that
  // nothing was added, whatever the document asked for.
  const bool leaf = PART_is_leaf(work);
  if (leaf) {
    if (instances > 0)
      error(sub, s, format_text(nat110("Empty Assembly. None of the %d components were added successfully."), instances));
    else
      information(sub, nat110("Empty Assembly. No components were added."));
  }
  add_loader_messages(sub, s, list, kStructure);
  // Must follow the loader messages, because they can still turn the status bad. With 5 instances
  // and a leaf part, the error above has already said that none of the 5 was added, so the "Not
  // all" text is kept for parts that did receive something.
  if (s.status != 0) {
    if (!leaf)
      error(sub, s, format_text(nat110("Not all of the %d components were successfully added to this assembly."), instances));
  } else {
    message(sub, 0,
            {s.severity == 1 ? "Product structure migration was successfully completed but some warnings were reported."
                             : "Product structure migration was successfully completed.",
             format_text(nat110("All %d components were successfully added to this assembly."), instances)});
  }
  // Sets the document's count beside the number created; a document without components gets no
  // table.
  if (instances >= 1)
    PART__sylva_migrate_summary_table(sub, "Product Structure Migration Summary", "Sylva Components Imported",
                                      instances, "QJ Components Created", assy->n_created_components);
  set_section_status(sub, combined(sub, s));
}

void arrangements(tag_t work, const OCC_update_migrate_assy_data_s* assy,
                  const std::vector<OCC_update_message_s>& list) {
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Arrangements");
  SectionStatus s;
  varnel::HostArray<tag_t> all;
  OCC_ask_arrangements(work, all.count_out(), all.out());
  varnel::HostArray<tag_t> sequences;
  OCC_ask_seq_motions(work, sequences.count_out(), sequences.out());
  // Arrangements that belong to a sequence are left out, since they do not stand for a product
  // view of the document and would spoil the comparison below. Without sequences the membership
  // query is skipped and all are kept.
  std::vector<tag_t> kept;
  for (int i = 0; i < all.count(); ++i)
    if (sequences.count() == 0 || !OCC_arrangement_in_sequence(all[i])) kept.push_back(all[i]);
  const int n = all.count();
  // x is the number left out, so n - x is the number kept. With 5 arrangements of which 2 belong
  // to sequences, x is 2 and n - x is 3; against 4 product views the text reports 4 + 2 - 5 = 1
  // failure and 3 migrated.
  const int x = n - static_cast<int>(kept.size());
  const int views = assy->n_product_views;
  if (PART_is_leaf(work)) {
    empty_assembly(sub, s, format_text(nat110("Empty Assembly. None of the %d arrangements migrated successfully."), views),
                   assy->n_instances > 0);
  } else if (views > 0) {
    if (views == n - x)
      information(sub, format_text(nat110("Arrangement migration was successfully completed. All %d were migrated."), views));
    else
      error(sub, s,
            format_text(nat110("Arrangement migration was incomplete due to %d failures. Only %d of them migrated "
                               "successfully."),
                        views + x - n, n - x));
  } else {
    // Unlike sequences and constraints, where having none is mere information, a filled assembly
    // without product views is an error.
    error(sub, s, nat110("This assembly had no arrangements to migrate."));
  }
  // Lists what the part really holds now, with the first loader message that mentions the
  // arrangement. That message is also written in the general list below, so it can show up in both
  // places.
  for (tag_t a : kept) {
    std::string name = shown(OCC_ask_arrangement_name(a));
    std::vector<std::string> lines;
    if (OCC_arrangement_is_active(a)) lines.emplace_back(nat110("Arrangement is active."));
    if (const char* m = message_naming(list, kArrangements, name)) lines.emplace_back(m);
    object_detail(sub, "Arrangement", name, kCreated, a, lines);
  }
  // Comes after the entries but before the status is combined, so warnings and errors from the
  // loader still count for this section.
  add_loader_messages(sub, s, list, kArrangements);
  if (views > 0)
    PART__sylva_migrate_summary_table(sub, "Arrangements Migration Summary", "Sylva Configurations Imported", views,
                                      "QJ Arrangements Created", n - x);
  set_section_status(sub, combined(sub, s));
}

void sequences_section(tag_t work, const ZF_SYLVA_migration_session_options_internal_s& options,
                       const OCC_update_migrate_assy_data_s* assy, const std::vector<OCC_update_message_s>& list) {
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Sequences");
  SectionStatus s;
  varnel::HostArray<tag_t> sequences;
  OCC_ask_seq_motions(work, sequences.count_out(), sequences.out());
  // The part is asked for its sequences afresh, while motions is the number counted in the
  // document; the whole section is a comparison of the two.
  const int count = sequences.count();
  const int motions = assy->n_motions;
  const bool leaf = PART_is_leaf(work);
  // Tested before the leaf case, so an empty part whose document had no motions gets the plain
  // information. Further down, 5 motions against 3 sequences gives 2 failures and 3 migrated.
  if (motions <= 0) {
    information(sub, nat110("This assembly had no sequences to migrate."));
  } else if (leaf) {
    empty_assembly(sub, s, format_text(nat110("Empty Assembly. None of the %d sequences migrated."), motions),
                   assy->n_instances > 0);
  } else if (motions == count) {
    information(sub, format_text(nat110("Sequence migration was successfully completed. All %d were migrated."), count));
  } else {
    error(sub, s,
          format_text(nat110("Sequence migration was incomplete due to %d failures. Only %d of them migrated "
                             "successfully."),
                      motions - count, count));
  }
  add_loader_messages(sub, s, list, kSequences);
  for (int i = 0; i < count; ++i) {
    std::string name = shown(MSEQ_ask_name(sequences[i]));
    std::vector<std::string> lines{nat110("Type: Basic"),
                                   format_text("%s: %d ", nat110("Number of frames"), MSEQ_ask_number_of_frames(sequences[i]))};
    if (const char* m = message_naming(list, kSequences, name)) lines.emplace_back(m);
    object_detail(sub, "Sequence", name, kCreated, sequences[i], lines);
  }
  // Looks for the missing sequences by name, and only when the counts differ. A leaf part is left
  // out because its message already says that none migrated.
  if (count != motions && !leaf && motions > 0 && assy->motion_names != nullptr) {
    for (int i = 0; i < motions; ++i) {
      const char* motion = assy->motion_names[i];
      // A motion without a usable name cannot be looked up, so it is entered as unknown straight
      // away. This test also keeps a null name from reaching the lookup or the detail entry.
      if (shown(motion) == kUnknown)
        object_detail(sub, "Sequence", kUnknown, kNotCreated, NULL_TAG, {});
      else if (MSEQ_ask_sequence_of_name(work, motion) == NULL_TAG)
        object_detail(sub, "Sequence", motion, kNotCreated, NULL_TAG, {});
    }
  }
  SectionStatus final_status = combined(sub, s);
  // Only the status is cleared. The errors and the entries of missing sequences written above stay
  // in the report, and the added line explains why the section does not count as failed.
  if (options.ignore_sequence_failure && final_status.status != 0) {
    information(sub, nat110("User requested ignoring sequence migration failures."));
    final_status = {};
  }
  set_section_status(sub, final_status);
  if (motions > 0)
    PART__sylva_migrate_summary_table(sub, "Sequences Migration Summary", "Sylva Sequences Imported", motions,
                                      "QJ Sequences Created", count);
}

void constraints_section(tag_t work, const ZF_SYLVA_migration_session_options_internal_s& options,
                         const OCC_update_migrate_assy_data_s* assy, const std::vector<OCC_update_message_s>& list) {
  SYLVA_MIG_section* sub = varnel::mig::sub_section(kSection, "Constraints");
  SectionStatus s;
  // Despite the name, this is the number of constraints found in the document. What was really
  // created is counted below in total.
  const int migrated = assy->n_mig_constraints;
  const bool wanted = options.assy_constraints;
  const bool leaf = PART_is_leaf(work);
  // The order of the cases matters: no constraints at all, then constraints the user did not want,
  // then an empty part. A filled assembly with wanted constraints gets no text here, because its
  // verdict has to wait until the created constraints are counted.
  if (migrated <= 0) {
    information(sub, wanted ? nat110("This assembly had no constraints to migrate.")
                            : nat110("User requested no assembly constraint migration. This assembly had no constraints "
                                     "to migrate."));
  } else if (!wanted) {
    information(sub, format_text(nat110("User requested no assembly constraint migration. All %d constraints were "
                                        "skipped."),
                                 migrated));
  } else if (leaf) {
    empty_assembly(sub, s, format_text(nat110("Empty Assembly. None of the %d constraints migrated successfully."), migrated),
                   assy->n_instances > 0);
  }
  add_loader_messages(sub, s, list, kConstraints);

  // Created constraints by type.
  std::vector<int> per_type;
  // Runs parallel to per_type, with the type number as index into both, so the rows of the type
  // table come out in ascending type order.
  std::vector<std::string> type_names;
  int total = 0;
  bool created = false;
  bool overrides = false;
  // Grows both vectors on demand: if the first type seen is 4 they get 5 slots, and 0 to 3 stay at
  // zero and are skipped in the table. The type must not be negative, since it is used as an
  // index; both loops below skip such types before calling.
  auto count_type = [&](int type, const char* type_name) {
    if (type >= static_cast<int>(per_type.size())) {
      per_type.resize(static_cast<std::size_t>(type) + 1, 0);
      type_names.resize(static_cast<std::size_t>(type) + 1);
    }
    ++per_type[static_cast<std::size_t>(type)];
    type_names[static_cast<std::size_t>(type)] = type_name != nullptr ? type_name : "";
    ++total;
    created = true;
  };
  // The part holds its constraints in one of two models, and this flag chooses which is read:
  // positioning constraints straight from the part, or mates grouped under mcs. Both branches feed
  // the same counters, so the tables below need not know which was used.
  if (assy->positioning_constraints) {
    varnel::HostArray<tag_t> constraints;
    OccRegAskConstraintsInPart(work, constraints.count_out(), constraints.out());
    const int n_types = GENPOS_ask_num_constraint_types();
    for (int i = 0; i < constraints.count(); ++i) {
      int type = OCC_REG_QJPOS_ask_constraint_type(constraints[i]);
      if (MACH__checking_level > 0) {
        if (type < 0) ERROR_assertion_failed(kSourceFile, __LINE__, "compos_constraint_type >= 0");
        if (type >= n_types) ERROR_assertion_failed(kSourceFile, __LINE__, "compos_constraint_type < n_compos_constraint_types");
      }
      // The checks above run only with a checking level over 0; this test holds at every level and
      // keeps an odd type out of the counters and the name query.
      if (type < 0 || type >= n_types) continue;
      const char* type_name = OCC_REG_QJPOS_ask_constraint_type_name(type);
      count_type(type, type_name);
      HostText name(OCC_ask_name_for_constraint_report(constraints[i]));
      std::vector<std::string> lines{
          format_text(nat110("Constraint type: %s was created in this assembly."), type_name != nullptr ? type_name : "")};
      if (OccRegIsInheritedConstraint(constraints[i])) {
        lines.emplace_back(nat110("This is an override constraint."));
        overrides = true;
      }
      object_detail(sub, "Constraint", shown(name.get()), kCreated, NULL_TAG, lines);
    }
  } else {
    varnel::HostArray<tag_t> mcs;
    OCC_ask_mcs_of_part(work, mcs.count_out(), mcs.out());
    for (int i = 0; i < mcs.count(); ++i) {
      bool override_mc = OCC_is_override_mc(mcs[i]);
      // An override that is not explicit is skipped with all its mates, so it adds nothing to the
      // totals, the entries or the override notice.
      if (override_mc && !OCC_override_is_explicit(mcs[i])) continue;
      varnel::HostArray<tag_t> mates;
      OCC_ask_constraints_of_mc(mcs[i], mates.count_out(), mates.out());
      for (int k = 0; k < mates.count(); ++k) {
        // Valid mate types run from 0 to OCC_FIX inclusive, whereas the positioning branch
        // excludes its upper bound, which is a count of types rather than the last type.
        int type = OCC_ask_mate_type(mates[k]);
        if (MACH__checking_level > 0 && type > OCC_FIX)
          ERROR_assertion_failed(kSourceFile, __LINE__, "constraint_type <= OCC_FIX");
        if (type < 0 || type > OCC_FIX) continue;
        const char* type_name = ASSY_ask_name_of_mate_type(type);
        count_type(type, type_name);
        HostText raw(OCC_ask_name_of_constraint(mates[k]));
        // Same test for a missing name as shown(), but the marker differs: a nameless mate appears
        // as unnamed, a nameless positioning constraint as unknown.
        std::string name = raw && *raw != '\0' && std::strcmp(raw.get(), " ") != 0 ? raw.get() : kUnnamed;
        std::vector<std::string> lines{
            format_text(nat110("Constraint type: %s was created in this assembly."), type_name != nullptr ? type_name : "")};
        if (override_mc) {
          lines.emplace_back(nat110("This is an override constraint."));
          overrides = true;
        }
        object_detail(sub, "Constraint", name, kCreated, NULL_TAG, lines);
      }
    }
  }
  if (overrides) information(sub, nat110("Override constraints were created in this assembly."));
  // The verdict is due when constraints were asked for and present, and also when some exist in
  // the part although the user did not ask for them. If neither holds, the first message of the
  // section has said all there is.
  if ((wanted && migrated > 0) || created) {
    if (s.status != 0)
      error(sub, s, nat110("Constraint migration was incomplete due to failures."));
    else
      information(sub, s.severity == 1 ? "Constraint migration was successfully completed but some warnings were reported."
                                       : "Constraint migration was successfully completed.");
    PART__sylva_migrate_summary_table(sub, nat110("Constraints Migration Summary"), "Sylva Constraints Imported",
                                      migrated, "QJ Constraints Created", total);
    if (created) {
      varnel::mig::add_row(sub, nat110("QJ Constraint type"), nat110("Number created"), true);
      // Types that were never counted have a zero slot and an empty name, so they get no row. The
      // numbers in the rows add up to total.
      for (std::size_t t = 0; t < per_type.size(); ++t) {
        if (per_type[t] <= 0) continue;
        std::string number = format_text("%d", per_type[t]);
        varnel::mig::add_row(sub, type_names[t].c_str(), number.c_str(), false);
      }
    } else if (!assy->positioning_constraints && migrated > 0) {
      error(sub, s, format_text(nat110("None of the %d constraints migrated successfully."), migrated));
    }
  }
  SectionStatus final_status = combined(sub, s);
  // As with sequences, this clears the status but keeps the messages. It has to come after
  // combined(), which would otherwise bring the failure back from s.
  if (options.ignore_constraint_failure && final_status.status != 0) {
    information(sub, nat110("User requested that constraint failures be ignored."));
    final_status = {};
  }
  set_section_status(sub, final_status);
}

// ---- loader callbacks ----------------------------------------------------------------
int action_callback(const char*) { return OCC_UPDATE_ACTION_CREATE; }

// One pass (steps 1 to 9 of both handlers).
int assembly_pass(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors, bool second) {
  // Both handlers run this same pass over the current work part; second selects the differences:
  // who counts, and when the fidelity check and the report are run. A return of 0 before the mark
  // is set means there was nothing to do and leaves the model and the report untouched.
  tag_t work = CONTEXT_ask_work_part();
  if (Element* root = KORAXML_ask_root_element(data->document)) {
    HostText type = attribute(root, "type");
    // Only a type that is present and different ends the pass. A root without the attribute, or a
    // document without a root, goes on.
    if (type && STR_compare_i(type.get(), "assembly") != 0) return 0;
  }
  OCC_update_migrate_assy_data_s* assy = data->assembly_data;
  if (assy == nullptr) return 0;
  // The counts are taken once and stay in the assembly data for the second pass, whose checks and
  // report read them. The data must therefore live from the first pass to the last.
  if (!second) PART__sylva_migrate_count_assembly_data(assy, data->document, data->session_options);
  UNDO_mark_t mark = 0;
  // Set outside the try block below, so a failure here leaves no mark to clean up.
  int mark_status = UNDO_ZJ_set_mark(UNDO_VISIBLE, "Sylva assembly migration", &mark);
  if (mark_status != 0) ERROR_raise_internal(kSourceFile, __LINE__, "Failed to set mark - code  %d", mark_status);

  // From here the pass's mark is deleted on every path, the first error kept.
  int result = 0;
  // Holds the exception while the mark is deleted, since C++ has no finally. If the deletion
  // throws as well, the earlier exception wins because it names the real cause.
  std::exception_ptr first_error;
  try {
    bool important = false;
    UNDO_ZJ_set_mark_importance(mark, nullptr, &important);
    // Must be set before the loader call, which receives this struct as its user data; the
    // component callback gets it back as user_data.
    assy->second_pass = second;
    try {
      EXT2ZJ_load_structure_sdk_data_mig(work, data->document, nullptr, &PART__sylva_migrate_locate_component,
                                         &action_callback, &PART__sylva_migrate_no_op_occurrence, assy);
      // A failure that is only flagged does not undo anything: what was built stays, and the pass
      // still reports. Only an exception rolls back to the mark.
      result = assy->failed ? kLoaderFailed : 0;
    } catch (Orv::Error::Exception& e) {
      e.AddFileAndLine(kSourceFile, __LINE__);
      // The exception ends here and becomes the result code, so the report steps below still run
      // after the rollback. If the rollback itself fails, the raise leaves this handler and is
      // caught by the outer one, which skips the report but still lets the mark be deleted.
      result = e.askCode();
      int undo_status = UNDO_ZJ_undo_to_mark_no_status(mark);
      if (undo_status != 0)
        ERROR_raise(kSourceFile, __LINE__, undo_status, "%s", "Couldn't UNDO over failed Sylva assembly migration");
    }
    // The first pass writes the section only if the loader flagged a failure. The second always
    // writes it, after the fidelity check, which is skipped when nothing failed and the document
    // had neither components nor product views.
    if (!second) {
      if (assy->failed) PART__sylva_migrate_assembly_report(work, data->session_options, assy);
    } else {
      if (assy->failed || assy->n_instances > 0 || assy->n_product_views > 0)
        PART__sylva_assy_fidelity_check(work, data->session_options, data, errors);
      PART__sylva_migrate_assembly_report(work, data->session_options, assy);
    }
  } catch (...) {
    first_error = std::current_exception();
  }
  int delete_status = 0;
  try {
    delete_status = UNDO_ZJ_delete_mark(mark);
  } catch (...) {
    if (!first_error) first_error = std::current_exception();
  }
  // Rethrown only after the deletion attempt. An exception that gets this far bypasses the failure
  // record below and reaches the caller of the handler instead.
  if (first_error) std::rethrow_exception(first_error);
  if (delete_status != 0) ERROR_raise(kSourceFile, __LINE__, delete_status, "%s", "Couldn't delete UNDO mark");
  varnel::mig::record_failure(errors, result, ZF_SYLVA_MIG_ERR_ASSEMBLY);
  return result;
}

}  // namespace

namespace varnel::mig {
// The names go first, because they can be reached only through the struct that is freed next.
void release_assembly_data(OCC_update_migrate_assy_data_s* assy) {
  free_motion_names(assy);
  SM_free(assy);
}
}  // namespace varnel::mig

bool PART__sylva_migrate_locate_component(const char* reference, bool resolve, void* user_data) {
  // Without a request to resolve, the component is accepted unseen: no lookup, no message and no
  // notice.
  if (!resolve) return true;
  auto* assy = static_cast<OCC_update_migrate_assy_data_s*>(user_data);
  // Drops whatever stands before the marker, so "abc#KORAXML/x" is looked up as "#KORAXML/x"; a
  // reference without the marker is used whole. Messages and notices still get the full reference.
  const char* from = reference != nullptr ? std::strstr(reference, "#KORAXML") : nullptr;
  const char* text = from != nullptr ? from : reference;
  // Zeroed so that the kind and object tests below start from known values. A component counts as
  // found only if the lookup succeeds, the target is a part reference and its object is not
  // NULL_TAG.
  KORAXML_resolved_s resolved{};
  bool found = text != nullptr && koraxml<ZJKORAXML_resolve_fn>(ZJKORAXML_RESOLVE)(text, &resolved) &&
               resolved.kind == kPartReference && resolved.object != NULL_TAG;
  auto notice = varnel::mig::support<SYLVA_MIG_component_notice_fn>(SYLVA_MIG_COMPONENT_NOTICE);
  if (!found) {
    // The message needs the assembly data, the notice does not, so a failed lookup is announced
    // through the notice even without that data.
    if (assy != nullptr)
      OCC_update_record_message(assy->results, kError,
                                format_text("%s : %s", nat110("Unable to locate component"),
                                            reference != nullptr ? reference : "")
                                    .c_str());
    notice(false, NULL_TAG, reference);
    return false;
  }
  notice(true, resolved.object, reference);
  return true;
}

void PART__sylva_migrate_count_assembly_data(OCC_update_migrate_assy_data_s* assy, DocumentBase* document,
                                             const ZF_SYLVA_migration_session_options_internal_s* session) {
  // Names from an earlier count are released first, so counting again does not leak them.
  free_motion_names(assy);
  Element* product = first_child(KORAXML_ask_root_element(document), "ProductDef");
  Element* graph = first_child(product, "InstanceGraph");
  assy->n_instances = children(graph, "Instance").count();
  assy->n_product_views = children(product, "ProductView").count();
  assy->n_mig_constraints = 0;
  varnel::HostArray<Element*> views = children(graph, "StructureRevisionView");
  // Each view with a matching group replaces the figures of the view before it; nothing is summed.
  // Two views with constraint groups of 3 and 2 leave 2, and the motions follow the same rule.
  for (int i = 0; i < views.count(); ++i) {
    varnel::mig::ResolvedReference motion_ref;
    if (Element* group = group_element(motion_ref, views[i], "MotionGroupRef", "MotionGroup")) {
      varnel::HostArray<Element*> motions = children(group, "Motion");
      free_motion_names(assy);
      if (motions.count() > 0) {
        auto** names = static_cast<char**>(SM_alloc(sizeof(char*) * static_cast<std::size_t>(motions.count())));
        if (names == nullptr) varnel::no_storage(kSourceFile, __LINE__, "the motion names");
        // Every slot is null before the array is attached to the assembly data, so if reading a
        // name throws halfway, the release function finds only finished names and nulls, never
        // stray pointers.
        std::memset(names, 0, sizeof(char*) * static_cast<std::size_t>(motions.count()));
        assy->motion_names = names;
        assy->n_motions = motions.count();
        // release() hands each string over to the assembly data, which frees it with SM_free;
        // without it the temporary would free the string at the end of the statement.
        for (int k = 0; k < motions.count(); ++k) names[k] = attribute(motions[k], "name").release();
      }
    }
    varnel::mig::ResolvedReference constraint_ref;
    if (Element* group = group_element(constraint_ref, views[i], "MigConstraintGroupRef", "ConstraintGroup"))
      assy->n_mig_constraints = children(group, "MigConstraint").count();
  }
  const ZF_SYLVA_migration_session_options_internal_s& options = options_or_defaults(session);
  assy->counter = 0;
  assy->constraints_wanted = options.assy_constraints;
  assy->constraint_names_wanted = options.assy_constraint_names;
  // The inverse of the user's option: ignoring constraint failures means the loader is not told to
  // insist on complete constraints.
  assy->constraints_complete = !options.ignore_constraint_failure;
  assy->constraint_tolerance = options.assy_constraint_fidelity_tol;
  assy->mode = 1;
}

// The captions go through nat110 here, so callers pass them plain, while the title is used as
// given. The first number is what the document held, the second what was created.
void PART__sylva_migrate_summary_table(SYLVA_MIG_section* sub, const char* title, const char* first_caption,
                                       int first_count, const char* second_caption, int second_count) {
  varnel::mig::start_table(sub, title);
  varnel::mig::add_row(sub, nat110(first_caption), nat110(second_caption), true);
  std::string first = format_text("%d", first_count);
  std::string second = format_text("%d", second_count);
  varnel::mig::add_row(sub, first.c_str(), second.c_str(), false);
}

void PART__sylva_migrate_assembly_report(tag_t work, const ZF_SYLVA_migration_session_options_internal_s* session,
                                         const OCC_update_migrate_assy_data_s* assy) {
  const ZF_SYLVA_migration_session_options_internal_s& options = options_or_defaults(session);
  // Fetched once and shared, so all four sub-sections sort the same messages by category.
  std::vector<OCC_update_message_s> list = loader_messages(assy);
  product_structure(work, assy, list);
  arrangements(work, assy, list);
  sequences_section(work, options, assy, list);
  constraints_section(work, options, assy, list);
}

int PART__sylva_migrate_assembly_handler(PART_sylva_migration_handler_data_s* data, ZF_SYLVA_migration_error_s* errors) {
  return assembly_pass(data, errors, false);
}

int PART__sylva_migrate_assembly_final_handler(PART_sylva_migration_handler_data_s* data,
                                               ZF_SYLVA_migration_error_s* errors) {
  // Relies on the counts left by the first handler, so it must run after that one on the same
  // data.
  return assembly_pass(data, errors, true);
}
