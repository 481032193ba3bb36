// Splines (B-curves, type 9) of older parts: their defining data brought to the current
// record form, and the spline check run on every load, which marks splines with bad
// data, deletes invalid ones and tells the user once.
#include "geometry/spline_check.h"

#include <cmath>
#include <string>
#include <vector>

#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"

namespace {

constexpr int kSplineType = 9;
constexpr int kOldPointsIndex = 218;  // record-code index of the old defining points
constexpr int kSlopesIndex = 128;     // record-code index of the slope records
constexpr int kOldPointComplexCode = 855458;
constexpr int kNothingToDo = 0;
constexpr int kIncomplete = 2;
constexpr int kSlopedKind = 4;  // second kind word of a spline with stored slopes
constexpr int kOldPointFlag = 1;
constexpr double kSlopeTolerance = 1e-10;

// Answers of the spline validation.
constexpr int kBadData = 1;
constexpr int kInvalid = 2;

// Texts of the spline check.
constexpr const char* kSuspectPrefix = "Bad spline data:";
constexpr const char* kBadSplineLine = "Spline [%u] has bad data: %s\n";
constexpr const char* kDialogLogLine = "%s\n";
constexpr const char* kWarningLines[] = {
    "Spline Check",
    "WARNING: Splines with Bad Data Detected.",
    "Look for splines with SUSPECT939 attribute.",
};
constexpr const char* kDeletedLines[] = {
    "Spline Check",
    "ERROR: Splines with Invalid Data Deleted.",
    "Deleted splines were not visible or usable in QJ,",
    "so the integrity of the part file is not affected.",
};

// Every spline entity of the work part, in order.
template <class Visit>
void for_each_spline(Visit&& visit) {
  tag_t spline = NULL_TAG;
  int state = 0;
  for (rm610(&kSplineType, &spline, &state); spline != NULL_TAG; rm611(&spline, &state)) visit(spline);
}

// The defining-data structure, given back on every path.
struct DefiningData {
  BCDF_s* df;
  ~DefiningData() {
    if (df != nullptr) varnel::clean_up("BCDF_free_structure", [this] { BCDF_free_structure(df); });
  }
};

// Makes the point's slope automatic when it repeats the automatic slope there; true
// when its type changed. The type array is fetched on first need.
bool clear_if_automatic(BCDF_s* df, int point, int** types) {
  const int slope = BCDF_slope_at_point(df, point);
  if (slope < 0 || slope >= df->num_slopes) return false;
  double stored[3] = {0.0, 0.0, 0.0}, automatic[3] = {0.0, 0.0, 0.0};
  BCDF_copy_single_3d_slope(df, slope, stored);
  BCDF_CALC_auto_slope(df, point, automatic);
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(stored[k] - automatic[k]) < kSlopeTolerance)) return false;
  if (*types == nullptr) *types = BCDF_return_slope_type_array(df);
  if (*types == nullptr || (*types)[slope] == 0) return false;
  (*types)[slope] = 0;
  return true;
}

// The old defining points of one spline appended in the current form, then removed.
void convert_old_points(tag_t prototype) {
  const int code = RM__record_type_codes[kOldPointsIndex];
  const int n = rm503(&prototype, &code, nullptr);
  if (n > 0) {
    std::vector<int> words(static_cast<std::size_t>(n), 0);
    std::vector<double> points(3 * static_cast<std::size_t>(n), 0.0);
    // Every record is read before anything is written: one that cannot be read
    // leaves the spline as it was.
    for (int i = 1; i <= n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      if (spline_read_old_points(prototype, i, 1, &words[k], &points[3 * k]) != 1) return;
    }
    const int one = 1, flag = kOldPointFlag;
    for (std::size_t k = 0; k < words.size(); ++k) es0928s(&prototype, &one, &words[k], &points[3 * k], &flag);
  }
  rm221(&prototype, &code);
  int kinds[3] = {0, 0, 0};
  es0911(&prototype, kinds);
  if (kinds[1] == kSlopedKind) spline_clear_auto_end_slopes(prototype);
}

void log_lines(const char* const* lines, int count) {
  for (int k = 0; k < count; ++k) ERROR_lprintf(kDialogLogLine, lines[k]);
}

}  // namespace

int spline_read_old_points(tag_t prototype, int first, int count, int* words, double* points) {
  for (int k = 0; k < count; ++k) {
    auto* record = dynamic_cast<Orv::BC_old_point_record*>(
        RM_ask_complex_record(prototype, kOldPointComplexCode, first + k, 1, 1));
    if (record == nullptr) return k;
    words[k] = record->value;
    for (int c = 0; c < 3; ++c) points[3 * k + c] = record->point[c];
  }
  return count;
}

void spline_clear_auto_end_slopes(tag_t prototype) {
  DefiningData data{BC_read_df_data_internal(prototype)};
  BCDF_s* df = data.df;
  if (df == nullptr || df->num_points <= 0) return;
  int* types = nullptr;
  bool changed = clear_if_automatic(df, 0, &types);
  if (df->num_points > 1) changed = clear_if_automatic(df, df->num_points - 1, &types) || changed;
  if (!changed) return;
  // Everything the rewrite needs is at hand before the old slope records go.
  varnel::HostArray<int> positions(BCDF_create_slope_pos_array(df));
  const double* slopes = BCDF_return_slope_array(df);
  if (positions.get() == nullptr || slopes == nullptr) return;
  const int code = RM__record_type_codes[kSlopesIndex];
  rm221(&prototype, &code);
  const int count = df->num_slopes;
  es0928s(&prototype, &count, positions.get(), slopes, types);
}

void convert_spline_defining_data() {
  for_each_spline([](tag_t spline) {
    const tag_t prototype = BC_ask_spline_proto_eid(spline);
    if (prototype == NULL_TAG) return;
    const int answer = BC_is_defining_data_complete(prototype);
    if (answer == kNothingToDo) return;
    if (answer == kIncomplete) {
      df_delete_dims(prototype);
      BC_delete_df_data(prototype);
      return;
    }
    convert_old_points(prototype);
  });
}

void check_bad_splines() {
  // Read once per process: later changes are not seen.
  static varnel::OnceEnv no_warning_dialog("ZJII_NO_SUSPECT939_WARN_DIALOG");
  const bool warning_allowed = !no_warning_dialog.defined() || no_warning_dialog.equals("0");
  int bad = 0, deleted = 0;
  for_each_spline([&](tag_t spline) {
    const tag_t prototype = BC_ask_spline_proto_eid(spline);
    if (prototype == NULL_TAG || UPDATE_is_entity_logged_to_delete(prototype)) return;
    int code = 0;
    const int answer = BC_validate_bcurve_entity(prototype, &code);
    if (answer == kBadData) {
      const char* message = CRV_ERRORS_return_error_msg(code);
      const std::string text = message != nullptr ? message : "";
      kc_set_suspect939_value(prototype, (kSuspectPrefix + text).c_str());
      ERROR_lprintf(kBadSplineLine, static_cast<unsigned>(prototype), text.c_str());
      ++bad;
    } else if (answer == kInvalid) {
      UPDATE_log_entity_to_delete(prototype);
      ++deleted;
    }
  });
  if (deleted > 0) {
    constexpr int n = static_cast<int>(sizeof kDeletedLines / sizeof kDeletedLines[0]);
    kc_suspect939_warning_message(kDeletedLines, n);
    log_lines(kDeletedLines, n);
  } else if (bad > 0) {
    constexpr int n = static_cast<int>(sizeof kWarningLines / sizeof kWarningLines[0]);
    if (warning_allowed) kc_suspect939_warning_message(kWarningLines, n);
    log_lines(kWarningLines, n);
  }
}
