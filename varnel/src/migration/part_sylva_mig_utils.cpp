// Migration options in Kora XML option documents: the keyword tables of the session
// and tool records (key, member, parser, formatter), the parsers and formatters, the
// visitor of "OptionValue" elements, and reading and writing option documents and
// options files.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "migration/sylva.h"
#include "support/support.h"
#include "zjhost/files.h"
#include "zjhost/migration.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

// Passed together with __LINE__ to the error, warning and storage calls below, so that a report
// can be traced back to the place that made it.
constexpr const char* kSourceFile = "varnel/no/ind/part_sylva_mig_utils";
// Host error of an options file that does not exist.
constexpr int kOptionsFileMissing = 1020001;
// Palette indexes and the kind of colour label the options use.
constexpr int kPaletteFirst = 1;
// Inclusive upper end: parse_colour tries every index from 1 to 216, and 1 is also the colour it
// settles on when no label matches.
constexpr int kPaletteLast = 216;
constexpr int kColourLabelKind = 2;

// SM_free gives the text back before it reports an error; a destructor does not
// pass that error on (it would end the process).
struct SmFree {
  // A unique_ptr calls its deleter only for a non-null pointer, so a HostText that never received
  // a text costs no call here.
  void operator()(void* p) const noexcept {
    try {
      SM_free(p);
    } catch (const Orv::Error::Exception&) {
      // given back all the same
    }
  }
};
using HostText = std::unique_ptr<char, SmFree>;

using Parser = void (*)(const char* key, const char* value, void* member);
using Formatter = char* (*)(const char* key, const void* member);

// One entry of a keyword table: where the value lives and how it is read and written.
struct OptionEntry {
  // Points straight into the caller's session or tool record, not at a copy. The record therefore
  // has to outlive every table built over it.
  void* member;
  // Parser and formatter also receive the key, because several keys can share one member; the
  // check flags pick their bit by it.
  Parser parse;
  Formatter format;
};

// A null on either side counts as different, so the parsers can hand over an absent value without
// testing it first. Case is ignored: "TRUE" equals "true".
bool same(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// ---- parsers -----------------------------------------------------------------------
// "%d": leading blanks, a sign and digits; no number, or one outside int, gives 0.
void parse_integer(const char*, const char* value, void* member) {
  // The member is written on every path, so bad text replaces an earlier value with 0 instead of
  // leaving it. "12.7" gives 12, "abc" gives 0 and "3000000000", being above INT_MAX, gives 0.
  int result = 0;
  if (value != nullptr) {
    // strtoll sets errno on a range error but does not clear it on success; a value left by some
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(value, &end, 10);
    // end == value means no digit was read. Both int limits are tested on the wider type, before
    // the cast could change the number.
    if (end != value && errno == 0 && v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
  }
  *static_cast<int*>(member) = result;
}

// "%lf": no number, or one too large for a double, gives 0.0; "nan" and "inf" name no
// number in range either. A number below the smallest normal double reads as "%lf"
// reads it (a subnormal, or 0 below those) and is kept, though strtod calls it a range
// error.
void parse_real(const char*, const char* value, void* member) {
  double result = 0.0;
  if (value != nullptr) {
    char* end = nullptr;
    // errno is not consulted here, since a range error is reported for tiny numbers too. Overflow
    // shows in the result instead: "1e400" becomes infinity, fails isfinite and leaves 0.0.
    double v = std::strtod(value, &end);
    if (end != value && std::isfinite(v)) result = v;
  }
  *static_cast<double*>(member) = result;
}

// Only "true", in any case, sets the member. Every other text, "1" and "yes" included, stores
// false and does not keep the old value.
void parse_true(const char*, const char* value, void* member) { *static_cast<bool*>(member) = same(value, "true"); }
// The opposite word that format_always writes, "OnFeatureFailure", is not looked for: it reads as
// false simply because it is not "Always".
void parse_always(const char*, const char* value, void* member) { *static_cast<bool*>(member) = same(value, "Always"); }
void parse_stop_after(const char*, const char* value, void* member) {
  *static_cast<bool*>(member) = same(value, "StopAfter");
}
// The member holds the reverse of the text: "true" stores 0 and anything else stores 1.
// format_inverted turns it round again, so the two have to change together.
void parse_inverted(const char*, const char* value, void* member) {
  *static_cast<int*>(member) = same(value, "true") ? 0 : 1;
}
// The numbers are the indexes of kSeed, through which format_seed writes them: 0 is "SeedItem", 1
// is "SkipItem". Unknown text counts as "SkipItem".
void parse_seed(const char*, const char* value, void* member) {
  *static_cast<int*>(member) = same(value, "SeedItem") ? 0 : 1;
}
// Stores 1 for millimetres and 2 for everything else; format_units likewise writes every number
// but 1 as "Inches".
void parse_units(const char*, const char* value, void* member) {
  *static_cast<int*>(member) = same(value, "Millimeters") ? 1 : 2;
}

// The palette is searched by label because the document stores a colour as text while the record
// stores its index. Labels are asked for one at a time until one matches, so an unknown text costs
// 216 calls.
void parse_colour(const char*, const char* value, void* member) {
  int found = kPaletteFirst;
  // The null test sits in the loop condition, so an absent value skips the search and gets index
  // 1.
  for (int i = kPaletteFirst; value != nullptr && i <= kPaletteLast; ++i) {
    // Owned inside the loop body: each label is given back before the next is asked for, and also
    // on the break.
    HostText label(COLOR_ask_color_label(i, kColourLabelKind));
    if (same(label.get(), value)) {
      found = i;
      break;
    }
  }
  *static_cast<int*>(member) = found;
}

// Enumerations: the index of the text among the names; unknown text leaves the
// member unchanged, or sets the fallback where there is one.
template <std::size_t N>
void parse_choice(const char* value, void* member, const char* const (&names)[N], int fallback, bool keep) {
  // The position in the array is the stored number, so "picture" among the associativity names
  // stores 2. A null value matches no name and is handled as unknown text.
  for (std::size_t i = 0; i < N; ++i)
    if (same(value, names[i])) {
      *static_cast<int*>(member) = static_cast<int>(i);
      return;
    }
  // With keep set, the fallback argument is not used at all.
  if (!keep) *static_cast<int*>(member) = fallback;
}
// These arrays serve parse_choice and format_choice alike, and their order defines the numbers in
// the records. Inserting or moving a name changes the meaning of stored values; a new name belongs
// at the end.
const char* const kAssociativity[] = {"Associative", "Partial", "Picture"};
const char* const kFeatureCriteria[] = {"FullyFeatured", "FeaturesWithGeometry", "UnparameterisedGeometry"};
const char* const kDrawingCriteria[] = {"EntityLevel", "ItemLevel", "None"};
const char* const kMethod[] = {"None", "Basic", "Custom"};
const char* const kCriteria[] = {"None", "Level1", "Level2", "Level3", "Level4", "Level5"};
const char* const kClipping[] = {"NonAssociative", "Associative"};

// The last argument separates two groups. Associativity, the two completion criteria and clipping
// keep the old member on unknown text, while the evaluation method and criteria fall back to 0,
// "None".
void parse_associativity(const char*, const char* v, void* m) { parse_choice(v, m, kAssociativity, 0, true); }
void parse_feature_criteria(const char*, const char* v, void* m) { parse_choice(v, m, kFeatureCriteria, 0, true); }
void parse_drawing_criteria(const char*, const char* v, void* m) { parse_choice(v, m, kDrawingCriteria, 0, true); }
void parse_method(const char*, const char* v, void* m) { parse_choice(v, m, kMethod, 0, false); }
void parse_criteria(const char*, const char* v, void* m) { parse_choice(v, m, kCriteria, 0, false); }
void parse_clipping(const char*, const char* v, void* m) { parse_choice(v, m, kClipping, 0, true); }

// The check-flag keys and their bits.
struct FlagKey {
  const char* key;
  int bit;
};
// Each key here also needs a row in kSessionKeys with parse_flag and format_flag. A key with such
// a row but no entry here would get bit 0: reading it would change nothing and writing it would
// give "false".
const FlagKey kFlagKeys[] = {
    {"GeometryFidelityVerify", SYLVA_MIG_CHECK_GEOMETRY_FIDELITY},
    {"FeatureFidelityVerify", SYLVA_MIG_CHECK_FEATURE_FIDELITY},
    {"DebugGeomValidation", SYLVA_MIG_CHECK_GEOMETRY_VALIDITY},
    {"AssemblyFidelityVerify", SYLVA_MIG_CHECK_ASSEMBLY_FIDELITY},
    {"DrawingEntFidelityVerify", SYLVA_MIG_CHECK_DRAWING_FIDELITY},
    {"DebugAssyValidation", SYLVA_MIG_CHECK_ASSEMBLY_VALIDITY},
    {"DebugDrawValidation", SYLVA_MIG_CHECK_DRAWING_VALIDITY},
    {"DebugAnnoValidation", SYLVA_MIG_CHECK_ANNOTATION_VALIDITY},
    {"FidelityVerify", SYLVA_MIG_CHECK_FIDELITY},
};
int flag_bit(const char* key) {
  // Keys are compared with case, unlike the values.
  for (const FlagKey& f : kFlagKeys)
    if (key != nullptr && std::strcmp(f.key, key) == 0) return f.bit;
  return 0;
}
// Only the key's own bit changes, which lets nine keys share one int in whatever order the
// elements come. With flags 5 and bit 4, "false" gives 5 & ~4 = 1, and "true" then gives 5 again.
void parse_flag(const char* key, const char* value, void* member) {
  int bit = flag_bit(key);
  int& flags = *static_cast<int*>(member);
  // Any text other than "true" clears the bit; it does not leave it as it was.
  flags = same(value, "true") ? (flags | bit) : (flags & ~bit);
}

// Copies a text into a character member of N characters when it fits; a text that
// does not fit would name something else, so it leaves the member unchanged.
template <std::size_t N>
bool copy_if_fits(const char* value, void* member) {
  // The value must not be null; each caller tests that first.
  std::size_t n = std::strlen(value);
  // One character of the N is kept for the terminator, so with N = 257 a text of 256 characters
  // fits and one of 257 does not.
  if (n > N - 1) return false;
  // n + 1 bytes take the terminator along, so a shorter text replacing a longer one ends in the
  // right place.
  std::memcpy(member, value, n + 1);
  return true;
}
// Texts of 1 .. N - 1 characters.
template <std::size_t N>
void parse_short_text(const char*, const char* value, void* member) {
  // Empty text is ignored, so a document cannot blank such a member.
  if (value != nullptr && value[0] != '\0') copy_if_fits<N>(value, member);
}
// Accepts only a folder that exists now; the directory query answers 0 for one. Otherwise the
// member keeps its earlier text. The length is tested before the query, so an over-long text never
// reaches the host call.
template <std::size_t N>
void parse_folder(const char*, const char* value, void* member) {
  if (value != nullptr && value[0] != '\0' && std::strlen(value) <= N - 1 && CFI_ask_directory_exist(value) == 0)
    copy_if_fits<N>(value, member);
}
template <std::size_t N>
void parse_file(const char*, const char* value, void* member) {
  // The length test comes first here too. There is no test of its own for empty text; that is left
  // to CFI_is_file.
  if (value != nullptr && std::strlen(value) <= N - 1 && CFI_is_file(value)) copy_if_fits<N>(value, member);
}
// "localhost" leaves the member as it was and is not stored. Unlike the short texts, an empty name
// is copied and so clears the member.
template <std::size_t N>
void parse_host_name(const char*, const char* value, void* member) {
  if (value != nullptr && !same(value, "localhost")) copy_if_fits<N>(value, member);
}

// The item map: "ItemMap.txt" in the folder the value names, or without a folder. A
// folder text too long for a folder names none that can be kept: like every other
// over-long text it leaves the member unchanged.
void parse_item_map(const char* key, const char* value, void* member) {
  // Zeroed because parse_folder leaves its target untouched when the folder is absent, empty or
  // does not exist. The text then stays empty and the merge gets "ItemMap.txt" without a folder.
  char folder[257] = {};
  // parse_folder would also skip an over-long text, but the code below would then go on with an
  // empty folder and overwrite the member. Returning here prevents that.
  if (value != nullptr && std::strlen(value) > sizeof folder - 1) return;
  parse_folder<sizeof folder>(key, value, folder);
  char* merged = nullptr;
  int status = CFI_merge_filespec(folder, "ItemMap.txt", -1, &merged);
  // Takes ownership before the status is looked at, so a text handed out along with a failing
  // status is given back as well.
  HostText spec(merged);
  if (status != 0 || !spec) return;
  // The merged text is longer than the folder alone, so it is measured again, against the size of
  // the member.
  copy_if_fits<ZF_SYLVA_ITEM_MAP_SIZE>(spec.get(), member);
}

// ---- formatters --------------------------------------------------------------------
// A formatted value from the storage manager: refused storage is no missing value.
char* value_text(char* text) { return varnel::storage_or_raise(text, kSourceFile, __LINE__, "an option value"); }
char* format_integer(const char*, const void* m) { return value_text(SM_sprintf("%d", *static_cast<const int*>(m))); }
// Fifteen significant digits keep decimal input readable, 0.1 being written as "0.1", but are not
// enough to restore every double: 0.30000000000000004 is written as "0.3".
char* format_real(const char*, const void* m) { return value_text(SM_sprintf("%.15g", *static_cast<const double*>(m))); }
char* format_true_false(const char*, const void* m) {
  return value_text(SM_string_copy(*static_cast<const bool*>(m) ? "true" : "false"));
}
char* format_always(const char*, const void* m) {
  return value_text(SM_string_copy(*static_cast<const bool*>(m) ? "Always" : "OnFeatureFailure"));
}
char* format_stop_after(const char*, const void* m) {
  return value_text(SM_string_copy(*static_cast<const bool*>(m) ? "StopAfter" : "NeverStop"));
}
char* format_inverted(const char*, const void* m) {
  return value_text(SM_string_copy(*static_cast<const int*>(m) == 0 ? "true" : "false"));
}
char* format_units(const char*, const void* m) {
  return value_text(SM_string_copy(*static_cast<const int*>(m) == 1 ? "Millimeters" : "Inches"));
}
// The label comes from the host ready made and is passed on as it is; the visitor frees it like
// the texts of the other formatters. It does not go through value_text, so a null label does not
// raise but counts as no text.
char* format_colour(const char*, const void* m) {
  return COLOR_ask_color_label(*static_cast<const int*>(m), kColourLabelKind);
}
// The reverse of parse_choice: the member is an index into the same names. A number outside 0 .. N
// - 1 gives null, with a warning if the caller passed one, and never reads past the array.
template <std::size_t N>
char* format_choice(const void* m, const char* const (&names)[N], const char* warning) {
  int v = *static_cast<const int*>(m);
  // The sign is tested before the cast, since a negative int turned into size_t becomes a huge
  // number.
  if (v >= 0 && static_cast<std::size_t>(v) < N) return value_text(SM_string_copy(names[v]));
  // The text goes through "%s" so that a percent sign in it would not be taken for a format.
  if (warning != nullptr) ERROR_note(kSourceFile, __LINE__, "%s", warning);
  return nullptr;
}
// Stands apart from the arrays above because its parser does not use parse_choice: there unknown
// text has to give 1, not 0 or the old value.
const char* const kSeed[] = {"SeedItem", "SkipItem"};
char* format_seed(const char*, const void* m) { return format_choice(m, kSeed, nullptr); }
char* format_associativity(const char*, const void* m) { return format_choice(m, kAssociativity, nullptr); }
char* format_clipping(const char*, const void* m) { return format_choice(m, kClipping, nullptr); }
char* format_feature_criteria(const char*, const void* m) {
  return format_choice(m, kFeatureCriteria, "\n***WARNING*** Unsupported FDA completion criteria was encountered\n\n");
}
char* format_drawing_criteria(const char*, const void* m) {
  return format_choice(m, kDrawingCriteria,
                       "\n***WARNING*** Unsupported drawing completion criteria was encountered\n\n");
}
char* format_method(const char*, const void* m) {
  return format_choice(m, kMethod, "\n***WARNING*** Unsupported drawing evaluation method was encountered\n\n");
}
char* format_criteria(const char*, const void* m) {
  return format_choice(m, kCriteria, "\n***WARNING*** Unsupported drawing evaluation criteria was encountered\n\n");
}
char* format_flag(const char* key, const void* m) {
  // Needs the parentheses: != binds tighter than &, so without them the comparison with 0 would be
  // done first.
  return value_text(SM_string_copy((*static_cast<const int*>(m) & flag_bit(key)) != 0 ? "true" : "false"));
}
template <std::size_t N>
char* format_text(const char*, const void* m) {
  const char* text = static_cast<const char*>(m);
  // Bounded by the size of the member, so an array without a terminator is not read past its end.
  // The std::string then supplies the terminator SM_string_copy needs.
  std::size_t n = strnlen(text, N);
  // An empty member gives null, which the visitor handles as no text.
  if (n == 0) return nullptr;
  std::string copy(text, n);
  return value_text(SM_string_copy(copy.c_str()));
}

// ---- keyword tables ----------------------------------------------------------------
struct KeySpec {
  const char* key;
  // An offset and not an address, so one constant table serves any record; insert_all adds the
  // record's base. The type of the member is not checked: the parser casts to int, double, bool or
  // char, so a row has to pair it with a member of that type.
  std::size_t offset;
  Parser parse;
  Formatter format;
};

using Session = ZF_SYLVA_migration_session_options_internal_s;
#define SESSION(member) offsetof(Session, member)
// The rows tie each document key to a member. Text rows repeat the member's size as template
// argument for both functions. The two item map rows fill one member, so the later element wins
// when reading, and having no formatter they are written without a text.
const KeySpec kSessionKeys[] = {
    {"RefGeomlayer", SESSION(ref_geom_layer), &parse_integer, &format_integer},
    {"RefGeomcolour", SESSION(ref_geom_colour), &parse_colour, &format_colour},
    {"WFlayer", SESSION(wf_layer), &parse_integer, &format_integer},
    {"WFcolour", SESSION(wf_colour), &parse_colour, &format_colour},
    {"GeometryFidelityVerify", SESSION(check_flags), &parse_flag, &format_flag},
    {"FeatureFidelityVerify", SESSION(check_flags), &parse_flag, &format_flag},
    {"DebugGeomValidation", SESSION(check_flags), &parse_flag, &format_flag},
    {"AssemblyFidelityVerify", SESSION(check_flags), &parse_flag, &format_flag},
    {"DrawingEntFidelityVerify", SESSION(check_flags), &parse_flag, &format_flag},
    {"DebugAssyValidation", SESSION(check_flags), &parse_flag, &format_flag},
    {"DebugDrawValidation", SESSION(check_flags), &parse_flag, &format_flag},
    {"DebugAnnoValidation", SESSION(check_flags), &parse_flag, &format_flag},
    {"FidelityVerify", SESSION(check_flags), &parse_flag, &format_flag},
    {"ItemMapFileDir", SESSION(item_map_file), &parse_item_map, nullptr},
    {"QJServiceScratchDir", SESSION(item_map_file), &parse_item_map, nullptr},
    {"FeatureHistory", SESSION(feature_history), &parse_true, &format_true_false},
    {"BRepFeature", SESSION(brep_feature), &parse_always, &format_always},
    {"BReplayer", SESSION(brep_layer), &parse_integer, &format_integer},
    {"AnnotationsMigrate", SESSION(annotations_migrate), &parse_true, &format_true_false},
    {"DrawingsMigrate", SESSION(drawing_associativity), &parse_associativity, &format_associativity},
    {"FeatureHistoryComplete", SESSION(feature_completion), &parse_feature_criteria, &format_feature_criteria},
    {"DrawingAssociativityComplete", SESSION(drawing_completion), &parse_drawing_criteria, &format_drawing_criteria},
    {"DrawingEvaluationMethod", SESSION(drawing_evaluation_method), &parse_method, &format_method},
    {"FeatureUnsupportLimit", SESSION(feature_unsupport_limit), &parse_integer, &format_integer},
    {"GeometryHealing", SESSION(geometry_healing), &parse_true, &format_true_false},
    {"AssyConstraints", SESSION(assy_constraints), &parse_true, &format_true_false},
    {"AssemblyIgnoreSequenceComplete", SESSION(ignore_sequence_failure), &parse_true, &format_true_false},
    {"AssemblyIgnoreConstraintComplete", SESSION(ignore_constraint_failure), &parse_true, &format_true_false},
    {"MechanismDesign", SESSION(mechanism_design), &parse_true, &format_true_false},
    {"AssemblyIgnoreMechDesComplete", SESSION(ignore_mechanism_failure), &parse_true, &format_true_false},
    {"AssemblyConstraintFidelityVerifyTol", SESSION(assy_constraint_fidelity_tol), &parse_real, &format_real},
    {"DrawingEntFidelityManufactureTol", SESSION(drawing_manufacture_tol), &parse_real, &format_real},
    {"DrawingEntFidelityCosmeticTol", SESSION(drawing_cosmetic_tol), &parse_real, &format_real},
    {"DrawingEntFidelityGeometryTol", SESSION(drawing_geometry_tol), &parse_real, &format_real},
    {"CreateDefaultViews", SESSION(create_default_views), &parse_true, &format_true_false},
    {"ShadedViews", SESSION(shaded_views), &parse_true, &format_true_false},
    {"preRV6AssyConstraints", SESSION(pre_rv6_assy_constraints), &parse_true, &format_true_false},
    {"AssyConstraintNames", SESSION(assy_constraint_names), &parse_true, &format_true_false},
    {"DrawingsViewsWithUserDefinedClipping", SESSION(views_with_user_clipping), &parse_clipping, &format_clipping},
    {"DrawingsPartiallyClippedAnnotation", SESSION(partially_clipped_annotation), &parse_true, &format_true_false},
    {"brepForSubtree", SESSION(brep_for_subtree), &parse_true, &format_true_false},
    {"calcMassProperties", SESSION(calc_mass_properties), &parse_true, &format_true_false},
    {"DrawingsBlankExtraEntities", SESSION(blank_extra_entities), &parse_true, &format_true_false},
    {"DrawingReportErrorCodes", SESSION(report_error_codes), &parse_true, &format_true_false},
    {"DrawingFailuresAsWarnings", SESSION(drawing_failures_as_warnings), &parse_short_text<ZF_SYLVA_SHORT_TEXT_SIZE>,
     &format_text<ZF_SYLVA_SHORT_TEXT_SIZE>},
    {"DrawingWarningsAsFailures", SESSION(drawing_warnings_as_failures), &parse_short_text<ZF_SYLVA_SHORT_TEXT_SIZE>,
     &format_text<ZF_SYLVA_SHORT_TEXT_SIZE>},
    {"SMGapTolerance", SESSION(sm_gap_tolerance), &parse_real, &format_real},
    {"SMConvertIfError", SESSION(sm_convert_if_error), &parse_true, &format_true_false},
    {"SMGeometryColor", SESSION(sm_geometry_colour), &parse_colour, &format_colour},
    {"SMGeometryLayer", SESSION(sm_geometry_layer), &parse_integer, &format_integer},
};
#undef SESSION

// The evaluation groups: a prefix each, five members of the same suffixes.
const char* const kEvaluationPrefixes[ZF_SYLVA_EVALUATION_GROUPS] = {
    "DrawingEvaluation",          "DrawingViewEvaluation",      "DrawingGeometryEvaluation",
    "DrawingModelGeometryEvaluation", "DrawingDimensionEvaluation", "DrawingAnnotationEvaluation"};
using Evaluation = ZF_SYLVA_migration_evaluation_s;
// Suffixes are joined to each prefix when the session table is built: prefix 1 with "LowerBounds"
// gives "DrawingViewEvaluationLowerBounds", which leads to evaluation[1].lower_bounds. Offsets
// here count from the start of one group, not of the session record.
const KeySpec kEvaluationSuffixes[] = {
    {"Criteria", offsetof(Evaluation, criteria), &parse_criteria, &format_criteria},
    {"LowerBounds", offsetof(Evaluation, lower_bounds), &parse_real, &format_real},
    {"UpperBounds", offsetof(Evaluation, upper_bounds), &parse_real, &format_real},
    {"AllowedUnsupportedNativeFailures", offsetof(Evaluation, allowed_unsupported_native_failures), &parse_real,
     &format_real},
    {"AllowedUnsupportedWarnings", offsetof(Evaluation, allowed_unsupported_warnings), &parse_real, &format_real},
};

#define TOOL(member) offsetof(MET_options_s, member)
// Takes the size from the member itself, so parser and formatter follow when an array in the
// record is resized.
#define TEXT_OF(member) sizeof(MET_options_s::member)
const KeySpec kToolKeys[] = {
    {"TrelinServerHostname", TOOL(server_host_name), &parse_host_name<TEXT_OF(server_host_name)>,
     &format_text<TEXT_OF(server_host_name)>},
    {"MigrationTargetDir", TOOL(migration_target_dir), &parse_folder<TEXT_OF(migration_target_dir)>,
     &format_text<TEXT_OF(migration_target_dir)>},
    {"LocalReportDir", TOOL(local_report_dir), &parse_folder<TEXT_OF(local_report_dir)>,
     &format_text<TEXT_OF(local_report_dir)>},
    {"SYLVAServiceScratchDir", TOOL(sylva_service_scratch_dir), &parse_folder<TEXT_OF(sylva_service_scratch_dir)>,
     &format_text<TEXT_OF(sylva_service_scratch_dir)>},
    {"ItemMapFileDir", TOOL(item_map_dir), &parse_folder<TEXT_OF(item_map_dir)>, &format_text<TEXT_OF(item_map_dir)>},
    {"ReportStyleSheetPath", TOOL(report_style_sheet), &parse_file<TEXT_OF(report_style_sheet)>,
     &format_text<TEXT_OF(report_style_sheet)>},
    {"SylvaParamFileDir", TOOL(param_file_dir), &parse_folder<TEXT_OF(param_file_dir)>,
     &format_text<TEXT_OF(param_file_dir)>},
    {"SylvaPkgFile", TOOL(package_file), &parse_file<TEXT_OF(package_file)>, &format_text<TEXT_OF(package_file)>},
    {"MigTargetUnits", TOOL(target_units), &parse_units, &format_units},
    {"MigrationTimeout", TOOL(migration_timeout), &parse_integer, &format_integer},
    {"MigrateAction", TOOL(migrate_action), &parse_stop_after, &format_stop_after},
    {"MigrateActionErrorLimit", TOOL(migrate_action_error_limit), &parse_integer, &format_integer},
    {"ExchangeFailAction", TOOL(exchange_fail_action), &parse_seed, &format_seed},
    {"DebgSkipQJ", TOOL(debug_skip_qj), &parse_true, &format_true_false},
    {"DebugSkipSylva", TOOL(debug_skip_sylva), &parse_true, &format_true_false},
    {"DebugRemigrate", TOOL(debug_remigrate), &parse_true, &format_true_false},
    {"DebugCleanupFiles", TOOL(debug_cleanup_files), &parse_true, &format_true_false},
    {"CloseFileAfterSave", TOOL(close_file_after_save), &parse_true, &format_true_false},
    {"DisplayXPKFileOption", TOOL(display_xpk_file_option), &parse_true, &format_true_false},
    {"UseTrelinService", TOOL(use_trelin_service), &parse_inverted, &format_inverted},
    {"UsePKGFileOption", TOOL(use_pkg_file_option), &parse_true, &format_true_false},
};
#undef TEXT_OF
#undef TOOL

// Handed to each table at creation as its function for freeing entries, which is why insert may
// let go of an entry once the table has it.
void free_entry(void* entry) { SM_free(entry); }

// Builds the entry in persistent storage and hands it to the table. Returns false when the table
// does not take it, and the entry is then freed here; refused storage raises instead.
bool insert(RT_HASH_table_t table, const char* key, void* member, Parser parse, Formatter format) {
  auto* entry = varnel::storage_or_raise(static_cast<OptionEntry*>(SM_alloc_persistent(sizeof(OptionEntry))),
                                         kSourceFile, __LINE__, "an option entry");
  *entry = {member, parse, format};
  // The entry is the table's once inserted; until then it goes back on every path.
  std::unique_ptr<OptionEntry, SmFree> owned(entry);
  if (!RT_HASH_insert(table, key, entry)) return false;
  // Must follow the successful insert directly; otherwise the entry would be freed here while the
  // table still points to it.
  owned.release();
  return true;
}

// Deletes a keyword table when it goes out of scope.
struct TableOwner {
  // The builders set this to null with std::exchange when they return the table, so the destructor
  // deletes only a table whose filling was broken off by an error. In visit_options it stays set
  // and the table goes at the end of the visit.
  RT_HASH_table_t table = nullptr;
  ~TableOwner() {
    if (table != nullptr) {
      varnel::clean_up("RT_HASH_delete_table", [this] { RT_HASH_delete_table(table); });
    }
  }
};

template <std::size_t N>
void insert_all(RT_HASH_table_t table, void* record, const KeySpec (&specs)[N]) {
  // The cast to char* makes the offset count in bytes.
  for (const KeySpec& s : specs) insert(table, s.key, static_cast<char*>(record) + s.offset, s.parse, s.format);
}

// Reaches the visitor through the void* argument. It borrows the tables, and either may be null
// when the caller has no such record.
struct VisitContext {
  RT_HASH_table_t session;
  RT_HASH_table_t tool;
  bool reading;
};

}  // namespace

// ---------------------------------------------------------------------------
RT_HASH_table_t PART__sylva_mig_session_option_table(ZF_SYLVA_migration_session_options_internal_s* record) {
  // A null record gives no table, which lets callers leave out one of the two kinds of options.
  // Otherwise the caller owns the result and has to delete it.
  if (record == nullptr) return nullptr;
  TableOwner owner;
  owner.table = RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_POINTER, &free_entry);
  if (owner.table == nullptr) return nullptr;
  insert_all(owner.table, record, kSessionKeys);
  for (int g = 0; g < ZF_SYLVA_EVALUATION_GROUPS; ++g)
    for (const KeySpec& s : kEvaluationSuffixes) {
      // These keys exist only as joined text, so they are built here and not listed in
      // kSessionKeys.
      std::string key = std::string(kEvaluationPrefixes[g]) + s.key;
      insert(owner.table, key.c_str(), reinterpret_cast<char*>(&record->evaluation[g]) + s.offset, s.parse, s.format);
    }
  return std::exchange(owner.table, nullptr);
}

RT_HASH_table_t PART__sylva_mig_met_option_table(MET_options_s* record) {
  if (record == nullptr) return nullptr;
  TableOwner owner;
  owner.table = RT_HASH_create_table(RT_HASH_KEY_STRING, RT_HASH_DATA_POINTER, &free_entry);
  if (owner.table == nullptr) return nullptr;
  insert_all(owner.table, record, kToolKeys);
  return std::exchange(owner.table, nullptr);
}

// Called for each element of the visited document. It finds the entry by the "unique" attribute,
// then reads "value" into the record or writes it from there. It returns 0 on every path, also for
// other elements and unknown keys.
int PART__sylva_mig_option_value_visitor(koraxml60::Element* element, void* context) {
  auto* ctx = static_cast<VisitContext*>(context);
  HostText name(varnel::mig::koraxml<ZJKORAXML_ask_name_fn>(ZJKORAXML_ASK_NAME)(element));
  if (!same(name.get(), "OptionValue")) return 0;
  auto attribute = varnel::mig::koraxml<ZJKORAXML_ask_attribute_fn>(ZJKORAXML_ASK_ATTRIBUTE);
  HostText key(attribute(element, "unique"));
  if (!key) return 0;
  // The tool table is asked first and wins for a key in both. "ItemMapFileDir" is such a key: with
  // both records it sets the tool's folder, and only without a tool record does it set the
  // session's item map file.
  auto* entry = ctx->tool != nullptr ? static_cast<OptionEntry*>(RT_HASH_lookup(ctx->tool, key.get())) : nullptr;
  if (entry == nullptr && ctx->session != nullptr)
    entry = static_cast<OptionEntry*>(RT_HASH_lookup(ctx->session, key.get()));
  if (ctx->reading) {
    HostText value(attribute(element, "value"));
    // An element without "value" leaves the member alone. That differs from an empty value, which
    // does reach the parser and makes an integer 0, for example.
    if (value && entry != nullptr && entry->parse != nullptr) entry->parse(key.get(), value.get(), entry->member);
  } else {
    HostText text;
    if (entry != nullptr && entry->format != nullptr) text.reset(entry->format(key.get(), entry->member));
    // Also called for an unknown key or one without a formatter, with a null text in both cases,
    // so an old value in the document is not simply passed over.
    varnel::mig::koraxml<ZJKORAXML_set_attribute_fn>(ZJKORAXML_SET_ATTRIBUTE)(element, "value", text.get());
  }
  return 0;
}

namespace {
// Shared by reading and writing: builds the tables over the caller's records, walks the document
// once and deletes the tables on return, also when the walk raises. The records keep their values
// because the tables only point into them.
void visit_options(koraxml60::DocumentBase* document, ZF_SYLVA_migration_session_options_internal_s* session,
                   MET_options_s* tool, bool reading) {
  TableOwner session_table, tool_table;
  session_table.table = PART__sylva_mig_session_option_table(session);
  tool_table.table = PART__sylva_mig_met_option_table(tool);
  VisitContext context{session_table.table, tool_table.table, reading};
  varnel::mig::koraxml<ZJKORAXML_visit_fn>(ZJKORAXML_VISIT)(document, &PART__sylva_mig_option_value_visitor, &context);
}
}  // namespace

// Changes only members whose key occurs in the document, so the caller should fill the records
// with defaults beforehand. Either record may be null.
void PART_sylva_mig_read_options_from_doc(koraxml60::DocumentBase* document,
                                          ZF_SYLVA_migration_session_options_internal_s* session,
                                          MET_options_s* tool) {
  visit_options(document, session, tool, true);
}

// Sets "value" on the OptionValue elements already present and adds none, so a template with the
// wanted keys has to be loaded first. The document is changed in memory; this function does not
// save it.
void PART_sylva_mig_write_options_to_doc(koraxml60::DocumentBase* document,
                                         ZF_SYLVA_migration_session_options_internal_s* session, MET_options_s* tool) {
  visit_options(document, session, tool, false);
}

void PART_sylva_mig_read_import_options_from_file(const char* file,
                                                  ZF_SYLVA_migration_session_options_internal_s* session) {
  // Tested before loading so that a missing file has its own error number, distinct from the
  // internal error for a document that will not load.
  if (!CFI_is_file(file)) ERROR_raise(kSourceFile, __LINE__, kOptionsFileMissing, "Options XML file does not exist");
  ZJKORAXML_init();
  bool shared = false;
  koraxml60::DocumentBase* document =
      varnel::mig::koraxml<ZJKORAXML_load_document_fn>(ZJKORAXML_LOAD_DOCUMENT)(file, 0, &shared);
  if (document == nullptr) ERROR_raise_internal(kSourceFile, __LINE__, "Unable to load Kora XML document");
  // A local object and not a call at the end, so the document is also given back when reading
  // raises. One that the loader reported as shared is left alone, since others may be using it.
  struct Unload {
    koraxml60::DocumentBase* document;
    bool shared;
    ~Unload() {
      if (shared) return;
      varnel::clean_up("ZJKORAXML_DELETE_DOCUMENT", [this] {
        varnel::mig::koraxml<ZJKORAXML_delete_document_fn>(ZJKORAXML_DELETE_DOCUMENT)(document);
      });
    }
  } unload{document, shared};
  // Null stands for the tool record, so keys found only in the tool table are passed over and
  // "ItemMapFileDir" goes to the session.
  PART_sylva_mig_read_options_from_doc(document, session, nullptr);
}
