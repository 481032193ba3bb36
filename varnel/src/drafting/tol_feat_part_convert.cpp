// Tolerance-feature conversion: brings the work part's geometric-tolerancing model
// (features, instances, feature control frames, reference frames and the tolerance
// model) up to the current release. The host's tolerancing application calls the
// export with the part-file version; the steps run in a fixed order, each under its
// version gate, and a few are skipped on parts that a pre-release build of the V18
// release already converted, which the part's save history tells.
#include <cstring>
#include <optional>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/tol_feat_part_convert";

// --- Release tests -----------------------------------------------------------------

// The comparisons of a history release h with a reference r. Without scan only the
// first history entry examined decides.
bool tol_feat_release_equal(const int h[5], const int r[4], bool* verdict, bool scan) {
  *verdict = false;
  // Compares the first four numbers; the fifth is ignored. The return value tells the history walk
  // whether to go on, while the answer itself goes into the verdict, so a match ends the walk with
  // a true verdict.
  if (h[0] == r[0] && h[1] == r[1] && h[2] == r[2] && h[3] == r[3]) {
    *verdict = true;
    return false;
  }
  if (h[0] < r[0]) return false;
  return scan;
}

// `sign` 1: the history release older than the reference; -1: newer.
bool tol_feat_release_ordered(const int h[5], const int r[4], bool* verdict, bool scan, int sign) {
  *verdict = false;
  for (int k = 0; k < 4; ++k) {
    if (h[k] == r[k]) continue;
    // The numbers differ here, so "not below" means "above". One comparison with the sign thus
    // serves both directions.
    if ((h[k] < r[k]) == (sign > 0)) {
      *verdict = true;
      return false;
    }
    // A major number that differs the wrong way ends the walk; a later number that differs the
    // wrong way only passes on to the next entry, if scanning.
    if (k == 0) return false;
    return scan;
  }
  // All four numbers are equal, which counts as neither older nor newer.
  return scan;
}
bool tol_feat_release_older(const int h[5], const int r[4], bool* verdict, bool scan) {
  return tol_feat_release_ordered(h, r, verdict, scan, 1);
}
bool tol_feat_release_newer(const int h[5], const int r[4], bool* verdict, bool scan) {
  return tol_feat_release_ordered(h, r, verdict, scan, -1);
}

struct ReleaseTest {
  int reference[4];
  tol_feat_compare_fn comparison;
};
// These values index the table below, so both have to keep the same order.
enum ReleaseTestId { kBy18042, kBefore18050, kBefore18, kAfter18051, kAfter18050, kAfter16 };
constexpr ReleaseTest kReleaseTests[] = {
    {{18, 0, 4, 2}, tol_feat_release_equal},  {{18, 0, 5, 0}, tol_feat_release_older},
    {{18, 0, 0, 0}, tol_feat_release_older},  {{18, 0, 5, 1}, tol_feat_release_newer},
    {{18, 0, 5, 0}, tol_feat_release_newer},  {{16, 0, 0, -1}, tol_feat_release_newer},
};
bool run_release_test(ReleaseTestId id, tag_t part, bool scan) {
  return TOL_FEAT_scan_part_history(part, kReleaseTests[id].comparison, kReleaseTests[id].reference, scan);
}

// --- The step sequence -------------------------------------------------------------

struct StepContext {
  tag_t part;
  int version;
  // Starts as false and is filled in by a step that runs from version 38 on. In older parts it
  // stays false, so the steps that depend on it are not skipped.
  bool pre_release_done;
};
using StepFn = void (*)(StepContext&);

// One step of the sequence: it runs when lowest <= version <= highest; `after_mark`
// steps run once the transient-modification mark is closed.
struct StepRow {
  int lowest, highest;
  bool skipped_when_pre_released;
  bool after_mark;
  StepFn step;
};
// Open ends for the version range, far outside the versions tested in this table, so that every
// row can use the same comparison.
constexpr int kAny = -1000000;
constexpr int kAll = 1000000;

// Runs the action only if the part has a tolerance model; without one the step does nothing.
void with_model(tag_t part, void (*action)(tag_t model)) {
  if (tag_t model = TOL_FEAT_ask_tolerance_model(part); model != NULL_TAG) action(model);
}

// The order of the rows is the order of execution. The row that reads the save history has to stay
// ahead of those that can be skipped because of it, and rows for after the mark belong at the end,
// as the mark is not set again. At version 42 only the history test and the two feature checks
// still run.
constexpr StepRow kSteps[] = {
    {kAny, 39, false, false, [](StepContext& c) { tol_feat_ensure_keyword_table(c.part); }},
    {38, kAll, false, false,
     [](StepContext& c) { c.pre_release_done = tol_feat_saved_after_18_0_5_1(c.part, false); }},
    {kAny, 37, false, false, [](StepContext& c) { tol_feat_clear_feature_flags(c.part); }},
    {kAny, 37, false, false, [](StepContext& c) { tol_feat_convert_instance_member_lists(c.part); }},
    {kAny, 39, false, false, [](StepContext& c) { tol_feat_convert_feature_rules(c.part, c.version); }},
    {kAny, kAll, false, false, [](StepContext& c) { tol_feat_check_features(c.part); }},
    {kAny, kAll, false, false, [](StepContext& c) { tol_feat_check_limits_and_fits(c.part); }},
    {kAny, 33, false, false, [](StepContext& c) { tol_feat_convert_fcf_frames(c.part, c.version); }},
    {kAny, 33, false, false, [](StepContext& c) { tol_feat_name_subtolerances(c.part, c.version); }},
    {kAny, 33, false, false, [](StepContext& c) { tol_feat_fixup_instance_text(c.part); }},
    {kAny, 34, false, false, [](StepContext& c) { tol_feat_ensure_rules_table(c.part); }},
    {kAny, 34, false, false, [](StepContext& c) { tol_feat_revalidate_features(c.part, c.version); }},
    {kAny, 35, false, false, [](StepContext& c) { tol_feat_convert_size_value_types(c.part); }},
    {kAny, 35, false, false, [](StepContext& c) { tol_feat_fix_instances_v35(c.part, c.version); }},
    {kAny, 35, false, false, [](StepContext& c) { tol_feat_condemn_subtype1_fcfs(c.part); }},
    {kAny, 36, false, false, [](StepContext& c) { tol_feat_update_component_features(c.part); }},
    {kAny, 36, false, false, [](StepContext& c) { tol_feat_update_out_of_date_instances(c.part); }},
    {kAny, 36, false, false, [](StepContext& c) { tol_feat_convert_v36_features(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_create_datums(c.part); }},
    {38, 38, false, false, [](StepContext& c) { tol_feat_fix_reference_frames_v38(c.part); }},
    {kAny, 37, false, false, [](StepContext& c) { with_model(c.part, TOL_FEAT__set_default_gage); }},
    {kAny, 37, false, false, [](StepContext& c) { tol_feat_convert_datum_frames(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_flag_unit_features(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_convert_planar_xsects(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_convert_datum_targets(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_add_interrupted_keyword(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_fix_pattern_tolerance_types(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_fixup_keyword_texts(c.part, c.version); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_release_global_terminator(c.part); }},
    {kAny, 38, true, false, [](StepContext& c) { tol_feat_flag_features_without_geometry(c.part, c.version); }},
    {kAny, 41, false, false, [](StepContext& c) { tol_feat_replace_foreign_terminator(c.part); }},
    {kAny, 40, false, false, [](StepContext& c) { tol_feat_convert_feature_details(c.part); }},
    {38, 38, true, false, [](StepContext& c) { tol_feat_update_opposed_features(c.part); }},
    {kAny, 39, false, false, [](StepContext& c) { tol_feat_delete_thread_attributes(c.part); }},
    {kAny, 40, false, true, [](StepContext& c) { tol_feat_convert_gdt_views(c.version, c.part); }},
    {kAny, 40, false, true, [](StepContext& c) { with_model(c.part, TOL_FEAT__set_pattern_count_keyword_pos); }},
    {kAny, 41, false, true, [](StepContext& c) { tol_feat_finish_names(c.version, c.part); }},
};

// The part's transient-modification mark over the steps before `after_mark`: closed
// in order by close(), and on an error by the destructor, in both cases cleared only
// when this conversion set it.
class StepsMark {
 public:
  // The setting call reports whether the part was already marked. That answer is kept, because a
  // mark that was there before has to survive this conversion.
  explicit StepsMark(tag_t part) : part_(part), was_modified_(PART_set_transient_mod(part)) {}
  ~StepsMark() {
    // Reached with the mark still open only when a step or the clearing itself has thrown.
    if (open_ && !was_modified_) varnel::clean_up("PART_clear_transient_mod", [this] { PART_clear_transient_mod(part_); }, true);
  }
  // A copy would hold the same part and clear the mark a second time, perhaps while steps are
  // still running under the original.
  StepsMark(const StepsMark&) = delete;
  StepsMark& operator=(const StepsMark&) = delete;
  void close() {
    // Makes repeated calls harmless; the driver calls this for each row after the mark and once
    // more at the end.
    if (!open_) return;
    // A clear that fails is tried again by the destructor.
    if (!was_modified_) PART_clear_transient_mod(part_);
    // Set only after the clearing has succeeded, so a failure leaves the mark open for the
    // destructor.
    open_ = false;
  }

 private:
  tag_t part_;
  bool was_modified_;
  bool open_ = true;
};

bool is_feature(tag_t tag) { return tol_feat_is_a(tag, TOL_FEAT_featureClassId); }

template <class Each>
void for_each_entity(tag_t part, int type, Each&& each) {
  tol_feat_for_each_entity(kSourceFile, part, type, each);
}
// Every TOL_FEAT_feature of type 251.
template <class Each>
void for_each_feature(tag_t part, Each&& each) {
  // Filters by class, whereas the next helper asks the host whether the entity is a tolerance
  // feature. The two need not select the same entities, so they should not be swapped.
  for_each_entity(part, 251, [&](tag_t entity) {
    if (is_feature(entity)) each(entity);
  });
}
// Every tolerance feature the host confirms.
template <class Each>
void for_each_tolerance_feature(tag_t part, Each&& each) {
  for_each_entity(part, 251, [&](tag_t entity) {
    if (TOL_FEAT_is_tolerance_feature(entity)) each(entity);
  });
}

}  // namespace

// --- Release tests -------------------------------------------------------------------

bool tol_feat_saved_by_18_0_4_2(tag_t part, bool scan) { return run_release_test(kBy18042, part, scan); }
// With scan false only the first examined entry decides; with scan true, entries that leave the
// question open are passed over.
bool tol_feat_saved_before_18_0_5_0(tag_t part, bool scan) { return run_release_test(kBefore18050, part, scan); }
bool tol_feat_saved_before_18(tag_t part, bool scan) { return run_release_test(kBefore18, part, scan); }
bool tol_feat_saved_after_18_0_5_1(tag_t part, bool scan) { return run_release_test(kAfter18051, part, scan); }
bool tol_feat_saved_after_18_0_5_0(tag_t part, bool scan) { return run_release_test(kAfter18050, part, scan); }
bool tol_feat_saved_after_16(tag_t part, bool scan) { return run_release_test(kAfter16, part, scan); }

// Walks the part's history from entry 1, parses the release out of each program text and lets the
// comparison decide whether to go on. The verdict is that of the last entry examined, and false if
// there was none.
bool TOL_FEAT_scan_part_history(tag_t part, tol_feat_compare_fn comparison, const int reference[4], bool scan) {
  bool verdict = false;
  PART_history_list_t list = PART_create_history_list();
  if (list == nullptr) return verdict;  // the host made no list: no history to read
  try {
    // The host may hand back a different list. From here on that one is read and finally deleted;
    // if it returns none, the list created above stays in use.
    if (PART_history_list_t filled = PART_ask_history_of_part(part, list); filled != nullptr) list = filled;
    const int entries = PART_ask_number_of_histories(list);
    if (MACH__checking_level > 0 && entries <= 0)
      ERROR_assertion_failed(kSourceFile, __LINE__, "PART_ask_number_of_histories(history_list) > 0");
    // Entry 0 is never examined.
    for (int n = 1; n < entries; ++n) {
      const char* program = nullptr;
      const char* text2 = nullptr;
      const char* text3 = nullptr;
      int int1 = 0, int2 = 0, int3 = 0;
      PART_ask_info_of_nth_history(list, n, &program, &text2, &int1, &int2, &int3, &text3);
      int tuple[5];
      // A text without a recognizable release gives all zeros. That counts as older than each
      // reference in the table, so it makes an "older" test true and ends the other tests with
      // false.
      TOL_FEAT_parse_release_string(program, tuple);
      if (!comparison(tuple, reference, &verdict, scan)) break;
    }
  } catch (...) {
    // The list has to be deleted on this path too, since the deletion after the loop is skipped
    // when an error is thrown.
    varnel::clean_up("PART_delete_history_list", [list] { PART_delete_history_list(list); });
    throw;
  }
  PART_delete_history_list(list);
  return verdict;
}

int TOL_FEAT_parse_release_string(const char* text, int tuple[5]) {
  for (int k = 0; k < 5; ++k) tuple[k] = 0;
  if (text == nullptr) return 0;
  const char* end = text + std::strlen(text);
  // One character after the product text, never past the end of the text.
  auto after = [end](const char* p) { return p < end ? p + 1 : p; };
  const char* pos = nullptr;
  // The longest form of the product text is tried first, because the shorter ones would also match
  // inside it and start the reading at the wrong place.
  if (const char* p = std::strstr(text, "Velkor QJ")) {
    pos = after(p + std::strlen("Velkor QJ"));
  } else if (const char* q = std::strstr(text, "Velkor")) {
    const char* tail = q + std::strlen("Velkor");
    // In this form the numbers start right after the next capital V; without one, a single
    // separating character is skipped as in the other forms.
    const char* v = std::strchr(tail, 'V');
    pos = v != nullptr ? v + 1 : after(tail);
  } else if (const char* r = std::strstr(text, "QJ")) {
    pos = after(r + std::strlen("QJ"));
  } else {
    return 0;
  }
  int i = 0;
  for (const char* dot = std::strchr(pos, '.'); dot != nullptr; dot = std::strchr(pos, '.')) {
    // Five numbers are all the tuple can hold, so further dots are ignored and the index stays
    // within the array.
    if (i == 5) return 5;
    // A part that doesn't start with a digit ends the loop without being counted, and its slot
    // stays zero.
    if (!TOL_FEAT_parse_release_number(pos, dot, &tuple[i])) break;
    pos = dot + 1;
    ++i;
  }
  // Guards the write below: five numbers may have been read with no dot left, and then there is no
  // slot for another.
  if (i == 5) return 5;
  const char* last = std::strchr(pos, ' ');
  if (last == nullptr) {
    if (*pos < '0' || *pos > '9') return i;
    last = end;
  }
  return TOL_FEAT_parse_release_number(pos, last, &tuple[i]) ? i + 1 : i;
}

bool TOL_FEAT_parse_release_number(const char* first, const char* end, int* out) {
  *out = 0;
  long length = end - first;
  if (length < 1) return false;
  // At most four characters are looked at, so "12345" reads as 1234. This fits the buffer with its
  // terminator and keeps the value far from overflow.
  if (length > 4) length = 4;
  bool parsed = false;
  TEXT_t copy = nullptr;
  try {
    char chars[5] = {};
    std::memcpy(chars, first, static_cast<std::size_t>(length));
    copy = TEXT_init_string(chars);
    const char* digits = TEXT_ask_chars(copy);
    int value = 0;
    int count = 0;
    // Reads leading digits and stops at the first other character: "18a" gives 18, while "a18" has
    // no leading digit and counts as not parsed.
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) value = value * 10 + (digits[count] - '0');
    if (count > 0) {
      *out = value;
      parsed = true;
    }
  } catch (...) {
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSourceFile, __LINE__);
    // Only a lack of memory is passed on to the caller. Other errors are reported, and the
    // function then returns false as for a text without a number.
    if (e.askCode() == SM_ERROR_NO_MEMORY) {
      varnel::clean_up("TEXT_free", [copy] { TEXT_free(copy); });
      e.reThrow();
    }
    e.Report();
  }
  varnel::clean_up("TEXT_free", [copy] { TEXT_free(copy); });
  return parsed;
}

// --- Driver --------------------------------------------------------------------------

void TOL_FEAT_convert_steps(int version) {
  StepContext context{CONTEXT_ask_work_part(), version, false};
  StepsMark mark(context.part);
  for (const StepRow& row : kSteps) {
    // Stands before the version test, so the mark is closed at the first such row even if that row
    // itself does not run for this version.
    if (row.after_mark) mark.close();
    if (version < row.lowest || version > row.highest) continue;
    // Read at each row, because the flag is changed by a step of this same loop.
    if (row.skipped_when_pre_released && context.pre_release_done) continue;
    row.step(context);
  }
  // Has an effect only if the table has no rows for after the mark; otherwise the mark is already
  // closed here.
  mark.close();
}

void tol_feat_update_datum_features() {
  tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  RM_type_cursor_t cursor{};
  tag_t feature = NULL_TAG;
  for (logical more = RM_cycle_entities_by_type(rm_part, 251, &feature, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &feature)) {
    if (!is_feature(feature)) continue;
    const int kind = TOL_FEAT_ask_datum_kind(feature);
    // Features of datum kinds 5 to 8 with flag 65 set are logged for update; nothing on the
    // feature itself is changed here.
    if (kind >= 5 && kind <= 8 && TOL_FEAT_ask_status_flag(feature, 65)) UPDATE_log_object_to_update(feature);
  }
}

void tol_feat_finish_conversion() {
  TOL_FEAT_log_all_deleted();
  tol_feat_update_datum_features();
}

// The finishing work runs only after all steps have succeeded, as an error in the steps leaves
// this function before it.
void TOL_FEAT_part_convert(int version) {
  TOL_FEAT_convert_steps(version);
  tol_feat_finish_conversion();
}

// --- Steps on features, tables and terminators ---------------------------------------

bool tol_feat_set_flag_once(tag_t object, int flag) {
  if (MACH__checking_level > 0 && object == NULL_TAG) ERROR_assertion_failed(kSourceFile, __LINE__, "object != NULL");
  // Returns true only if this call set the flag. Callers can thus log an update for real changes
  // and not for features flagged earlier.
  if (TOL_FEAT_ask_status_flag(object, flag)) return false;
  TOL_FEAT_set_status_flag(object, flag);
  return true;
}

// The counterpart of the function above: true means the flag was set and has just been cleared,
// which lets a caller move a mark from one flag to another.
bool tol_feat_clear_flag_if_set(tag_t object, int flag) {
  if (!TOL_FEAT_ask_status_flag(object, flag)) return false;
  TOL_FEAT_clear_status_flag(object, flag);
  return true;
}

void tol_feat_ensure_keyword_table(tag_t part) {
  tag_t model = TOL_FEAT_ask_tolerance_model(part);
  // Creates the table only where the model lacks one, so a table that exists is kept.
  if (model != NULL_TAG && !TOL_FEAT_MODEL_has_keyword_table(model)) TOL_FEAT_MODEL_create_keyword_table(model);
}

void tol_feat_clear_feature_flags(tag_t part) {
  for_each_feature(part, [](tag_t feature) {
    for (int flag = 11; flag <= 16; ++flag) TOL_FEAT_clear_status_flag(feature, flag);
  });
}

void tol_feat_check_features(tag_t part) {
  for_each_tolerance_feature(part, [](tag_t feature) {
    if (!TOL_FEAT_is_consistent(feature)) TOL_FEAT_repair(feature);
  });
}

void tol_feat_check_limits_and_fits(tag_t part) {
  for_each_tolerance_feature(part, [](tag_t feature) {
    int code = 0;
    const bool valid = TOL_FEAT_validate_limits_and_fits(feature, &code);
    // Logs a feature when its flags disagree with the validation: a valid one that still carries
    // flag 100 or 84, or an invalid one whose flag for the returned code is not yet set. An
    // invalid feature with that flag already set is not logged.
    const bool log = valid ? TOL_FEAT_ask_status_flag(feature, 100) || TOL_FEAT_ask_status_flag(feature, 84)
                           : !TOL_FEAT_ask_status_flag(feature, code);
    if (log) UPDATE_log_entity_to_update(feature);
  });
}

void tol_feat_ensure_rules_table(tag_t part) {
  // A part whose standard is 0 gets no rules table, even if it has a model.
  if (TOL_FEAT_ask_standard_of_part(part) == 0) return;
  tag_t model = TOL_FEAT_ask_tolerance_model(part);
  if (model != NULL_TAG && !TOL_FEAT_MODEL_has_rules_table(model)) TOL_FEAT_MODEL_create_rules_table(model);
}

void tol_feat_condemn_subtype1_fcfs(tag_t part) {
  for_each_entity(part, 251, [](tag_t feature) {
    if (RM_ask_entity_subtype(feature) != 1) return;
    varnel::HostArray<tag_t> fcfs;
    TOL_FEAT_ask_fcfs(feature, fcfs.count_out(), fcfs.out());
    // Condemns the control frames of the subtype 1 features; the features themselves stay.
    for (int i = 0; i < fcfs.count(); ++i) RM_condemn_entity_quick(fcfs[i]);
  });
}

void tol_feat_update_out_of_date_instances(tag_t part) {
  for_each_entity(part, 248, [](tag_t instance) {
    if (RM_ask_out_of_date_state(instance) != 0) UPDATE_log_entity_to_update(instance);
  });
}

void tol_feat_flag_unit_features(tag_t /*part*/) {
  tag_t model = TOL_FEAT_ask_tolerance_model(NULL_TAG);
  if (model == NULL_TAG) return;
  const int unit = TOL_FEAT_MODEL_ask_unit(model);
  for_each_feature(CONTEXT_ask_work_part(), [unit](tag_t feature) {
    bool flagged = false;
    // Update status 12 leads to flag 108 whatever the unit is, and the control frames are then not
    // examined.
    if (TOL_FEAT_has_update_status(feature, 12)) {
      flagged = tol_feat_set_flag_once(feature, 108);
    } else {
      varnel::HostArray<tag_t> fcfs;
      TOL_FEAT_ask_fcfs(feature, fcfs.count_out(), fcfs.out());
      // Ends at the first frame that leads to a newly set flag. With unit 1 a frame passing check
      // 11 sets flag 112; with unit 2 a frame passing check 12 sets flag 108; other units set
      // nothing.
      for (int i = 0; i < fcfs.count() && !flagged; ++i) {
        if (unit == 1 && FCF_check(fcfs[i], 11)) {
          flagged = tol_feat_set_flag_once(feature, 112);
        } else if (unit == 2 && FCF_check(fcfs[i], 12)) {
          flagged = tol_feat_set_flag_once(feature, 108);
        }
      }
    }
    if (flagged) UPDATE_log_object_to_update(feature);
  });
}

void tol_feat_release_global_terminator(tag_t part) {
  tag_t terminator = TOL_FEAT_ask_global_terminator(part);
  // The terminator is removed only if it lives in this part; one that belongs to another part is
  // left to a different step.
  if (terminator != NULL_TAG && PART_ask_part_of_object(terminator) == part) ES_VDG_remove(terminator, NULL_TAG);
}

void tol_feat_flag_features_without_geometry(tag_t part, int version) {
  // The history test examines a single entry, so it is the first entry read that has to be older
  // than 18.0.5.0.
  if (version > 38 || !tol_feat_saved_before_18_0_5_0(part, false)) return;
  for_each_feature(part, [](tag_t feature) {
    if (TOL_FEAT_ask_geometric_definition(feature) != NULL_TAG) return;
    TOL_FEAT_set_attribute_flag(feature, 512);
    UPDATE_log_object_to_update(feature);
  });
}

void tol_feat_delete_thread_attributes(tag_t part) {
  for_each_tolerance_feature(part, [](tag_t feature) {
    if (TOL_FEAT_ask_feature_type(feature) == 25) TOL_FEAT_thd_delete_usr_attr(feature);
  });
}

void tol_feat_update_opposed_features(tag_t part) {
  for_each_tolerance_feature(part, [](tag_t feature) {
    tag_t parms = TOL_FEAT_ask_size_parms(feature);
    const Orv::OM::ClassId c = zjhost::class_of_tag(parms);
    // The class is tested for zero first, so size parameters without a class are not passed to the
    // subclass tests. Points and lines are treated alike: their feature is logged for update.
    if (c != 0 && (OM_IsSubClass(c, TOL_FEAT_opposed_pointClassId) || OM_IsSubClass(c, TOL_FEAT_opposed_lineClassId)))
      UPDATE_log_entity_to_update(feature);
  });
}

// --- Steps after the transient mark ----------------------------------------------------

void tol_feat_convert_gdt_views(int version, tag_t part) {
  // Together with the upper limit in the step table, this restricts the conversion to versions 33
  // to 40.
  if (version < 33) return;
  tag_t model = TOL_FEAT_ask_tolerance_model(part);
  if (model == NULL_TAG) return;
  try {
    varnel::HostArray<tag_t> views;
    TOL_FEAT_MODEL_ask_gdt_views(model, views.count_out(), views.out());
    for (int i = 0; i < views.count(); ++i) {
      // The new view is made from the old one, so the old one may be deleted only after this call.
      tag_t view = TOL_FEAT_create_view_from_gdt_view(views[i]);
      TOL_FEAT_delete_gdt_view(views[i]);
      if (view != NULL_TAG) UPDATE_log_entity_to_update(view);
    }
    // The set goes after the loop has dealt with its views, and the model's attribute that
    // referred to them is removed last.
    TOL_FEAT_MODEL_delete_gdt_view_set(model);
    if (Orv::OM::Object* o = TAG_ask_pointer_of_tag(model)) OM_remove_opt_att(o, TOL_FEAT_specification::gdt_viewsAttId);
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}

void tol_feat_finish_names(int /*version*/, tag_t part) {
  SYMBOL_add_free_state_symbols(ANNOT_ask_root());
  bool free_state = false;
  for_each_feature(part, [&free_state](tag_t feature) {
    // Naming is done for every feature, so the loop can't stop early once a free state has been
    // found.
    TOL_FEAT__assign_tol_names_for_feature(feature);
    if (TOL_FEAT__ask_feature_has_fcf_with_free_state(feature)) free_state = true;
  });
  tag_t model = TOL_FEAT_ask_tolerance_model(part);
  // Without a model there is no restraint to set, but the symbols and names above have been dealt
  // with all the same.
  if (model == NULL_TAG) return;
  // One feature with a free state frame is enough to set restraint 2 for the whole model; if there
  // is none, the host works out the condition.
  if (free_state) {
    TOL_FEAT_MODEL_set_restraint(model, 2);
  } else {
    TOL_FEAT__set_restraint_condition(model);
  }
}
