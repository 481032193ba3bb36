// The oldest CAM fixes of the version ladder: version-6 parts lose the three-character
// suffix of their operation, parameter-set and tool names, and the lathe tools of
// versions 6 and 7 get the angle and offset words later releases expect in their tool
// record.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_records.h"
#include "zjhost/kernel.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"

namespace {

constexpr int kTypeOperation = 100;
constexpr int kTypeParameterSet = 107;
constexpr int kTypeTool = 109;
// Entity types whose names carry the suffix, in this order.
constexpr int kNamedTypes[] = {kTypeOperation, kTypeParameterSet, kTypeTool};
constexpr std::size_t kSuffixLength = 3;

// The tool record and the words of it the fixes use (numbered from 1).
constexpr int kToolRecord = 4403808;
constexpr int kWordD = 1;            // a double
constexpr int kWordA = 5;            // a double: angle A, radians
constexpr int kWordB = 7;            // a double: angle B, radians
constexpr int kWordOffset2 = 13;     // a double: the second offset
constexpr int kWordAngle = 19;       // a double: the tool angle or first offset
constexpr int kWordFlag = 53;        // an int
constexpr int kUsedWords = kWordFlag;

constexpr double kPi = 3.14159265358979323846;
constexpr double kThreeHalfPi = 4.71238898038469;

// The tools of the work part, in creation order.
std::vector<tag_t> entities_of_type(int type) {
  std::vector<tag_t> out;
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), type);
  for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next()) out.push_back(t);
  return out;
}

// A tool's record as read: one block of words, at least the words the fixes use.
struct ToolRecord {
  std::vector<int> words;
  double real(int word) const {
    double d = 0.0;
    std::memcpy(&d, &words[static_cast<std::size_t>(word - 1)], sizeof d);
    return d;
  }
  void set_real(int word, double d) { std::memcpy(&words[static_cast<std::size_t>(word - 1)], &d, sizeof d); }
  int& word(int n) { return words[static_cast<std::size_t>(n - 1)]; }
};

// Reads the tool's one record 4403808; false when it has not exactly one, or when the
// record is too short to hold the words the fixes use (word 53 would lie past its end).
bool read_tool_record(tag_t tool, ToolRecord* record) {
  const int code = kToolRecord;
  if (rm503(&tool, &code, nullptr) != 1) return false;
  const int length = RM_ask_record_length(tool, code, 1);
  if (length < kUsedWords) return false;
  record->words.assign(static_cast<std::size_t>(length), 0);
  const int one = 1;
  rm402(&tool, &code, &one, &one, record->words.data());
  return true;
}

void write_tool_record(tag_t tool, const ToolRecord& record) {
  const int code = kToolRecord, one = 1;
  rm412(&tool, &code, &one, &one, record.words.data());
}

// The tool's kind and whether the host reported an error asking it.
int tool_kind(tag_t tool, bool* error) {
  const int one = 1;
  int ints[2] = {0, 0};
  int status = 0;
  et0931(&tool, &one, &one, ints, &status);
  *error = status != 0;
  return ints[1];
}

// d cot x, or nothing when sin x is within the number tolerance of 0 (the cotangent
// would be infinite).
bool times_cotangent(double d, double x, double* out) {
  const double s = std::sin(x);
  if (std::fabs(s) < EQ_ask_number_tolerance()) return false;
  *out = d * std::cos(x) / s;
  return true;
}

}  // namespace

void cam_trim_entity_names_v6() {
  for (int type : kNamedTypes) {
    for (tag_t entity : entities_of_type(type)) {
      const std::string name = Orv::OM::UserObjectName::Get(entity);
      if (name.empty()) continue;
      // The last three characters go, never part of one. Names of one or two characters
      // stay as they are: the length asked for runs past their end.
      const std::size_t n = varnel::characters(name);
      Orv::Attr::UserName::Set(entity, n >= kSuffixLength ? varnel::first_characters(name, n - kSuffixLength) : name);
    }
  }
}

void cam_fix_lathe_tool_angles_v6() {
  for (tag_t tool : entities_of_type(kTypeTool)) {
    bool error = false;
    const int kind = tool_kind(tool, &error);
    ToolRecord record;
    if (!read_tool_record(tool, &record)) continue;
    if (error) return;  // the tools after it keep their records
    record.word(kWordFlag) = 0;
    if (kind == 3) {
      record.set_real(kWordAngle, kThreeHalfPi);
    } else if (kind == 4) {
      record.set_real(kWordAngle, 0.0);
    } else if (kind == 5) {
      const double d = record.real(kWordD);
      double cot_a = 0.0, cot_b = 0.0;
      if (times_cotangent(d, record.real(kWordA), &cot_a) && times_cotangent(d, record.real(kWordB), &cot_b)) {
        record.set_real(kWordAngle, cot_a);
        record.set_real(kWordOffset2, cot_b + cot_a);
      }
    }
    write_tool_record(tool, record);
  }
}

void cam_fix_lathe_tool_angles_v7() {
  for (tag_t tool : entities_of_type(kTypeTool)) {
    const int code = kToolRecord;
    if (rm503(&tool, &code, nullptr) != 1) continue;
    bool error = false;  // an error asking the kind does not stop the step
    const int kind = tool_kind(tool, &error);
    ToolRecord record;
    if (!read_tool_record(tool, &record)) continue;
    if (kind == 3) {
      const int flag = record.word(kWordFlag);
      if (flag == 0 || flag == 1) record.set_real(kWordAngle, kThreeHalfPi);
      if (flag == 2) record.set_real(kWordAngle, kPi);
    } else if (kind == 4) {
      record.set_real(kWordAngle, 0.0);
    }
    write_tool_record(tool, record);
  }
}
