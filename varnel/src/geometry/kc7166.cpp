// Faces on foreign surfaces: each surface is handed by its key to the host's
// registered foreign-surface converter, and re-stamped with the key, the surface
// data and the evaluator it returns.
#include <cstring>
#include <exception>
#include <string>

#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/modeling.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr const char* kSource = "varnel/no/ind/kc7166";
constexpr int kFaceType = 71;
constexpr int kForeignSubtype = 66;
constexpr int kKeyCode = 409924;
constexpr int kMatrixCode = 201588768;  // nine reals
constexpr int kOffsetCode = 202114912;  // one real
constexpr int kKeyKind = -101;
constexpr int kDataKind = -102;
constexpr int kEvaluatorKind = -2;
constexpr int kKeyType = 8;
constexpr std::size_t kKeyBuffer = 132;

void report(const std::string& message) {
  const char* lines[] = {message.c_str()};
  TSERR_report_error(1, 1, lines);
}

// The surface's key: its character record, blank-filled, cut at the length read and
// never longer than the buffer.
std::string read_key(tag_t surface) {
  char buffer[kKeyBuffer];
  std::memset(buffer, ' ', sizeof buffer);
  const int one = 1;
  const int capacity = static_cast<int>(sizeof buffer);
  int length = 0;
  // Without a key record nothing is read, so the length stays 0 and an empty key comes back.
  if (RM_ask_record_length(surface, kKeyCode, 1) > 0) rm405(&surface, &kKeyCode, &one, &capacity, buffer, &length);
  if (length < 0 || length > capacity) length = length < 0 ? 0 : capacity;
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Looks up the face's surface, converts it by key and stamps the results on the surface, not on
// the face. A face without a surface, or a host without a registered converter, is left as it was.
void convert_foreign_face(tag_t face) {
  const tag_t surface = es7111(&face);
  if (surface == NULL_TAG) return;
  const std::string key = read_key(surface);
  if (!ZF_AIMS_is_convert_registered()) return;
  int length = 0, evaluator = 0, status = 0;
  char* data = nullptr;
  ZF_AIMS_convert_surface(face, kKeyType, key.c_str(), &length, &data, &evaluator, &status);
  // The guard hands the converter's buffer back on every way out, including the early return on a
  // bad status and an exception from the string copies.
  struct Free {
    char* p;
    ~Free() {
      if (p != nullptr) varnel::clean_up("SM_free", [this] { SM_free(p); });
    }
  } guard{data};
  // This test comes before the first write, so a surface the converter refuses keeps its old
  // records.
  if (status != 0) {
    report("Unable to retrieve surface- " + key);
    return;
  }
  // Null data or a length of zero or less becomes an empty text, which is stamped like any other.
  const std::string text = data != nullptr && length > 0 ? std::string(data, static_cast<std::size_t>(length)) : "";
  const int one = 1;
  rm222(&surface, &kKeyCode, &one, &one);
  es7180(&surface, &kKeyKind, key.c_str());
  es7180(&surface, &kDataKind, text.c_str());
  es7182(&surface, &kEvaluatorKind, &evaluator);
  const int nine = 9;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double zero = 0.0;
  rm203(&surface, &kMatrixCode, &nine, identity);
  rm203(&surface, &kOffsetCode, &one, &zero);
  k7100(&face);
}
}  // namespace

// A nonzero flag ends the call with a message before a face is looked at.
void kc7166(int* called_in_error) {
  if (*called_in_error != 0) {
    report("kc7166 has been called in error");
    return;
  }
  try {
    tag_t face = NULL_TAG;
    int state = 0;
    // rm610 starts the walk over type 71 and rm611 continues it from the same state; NULL_TAG
    // marks the end.
    for (rm610(&kFaceType, &face, &state); face != NULL_TAG; rm611(&face, &state)) {
      int type = 0, subtype = 0;
      rm515(&face, &type, &subtype);
      if (subtype == kForeignSubtype) convert_foreign_face(face);
    }
  } catch (...) {
    // The try block stands round the whole loop, so an exception from one face also ends the walk
    // over the faces after it.
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSource, __LINE__);
    varnel::pass_on_no_storage(e);
    report("Unexpected error in kc7166 ");
  }
}
