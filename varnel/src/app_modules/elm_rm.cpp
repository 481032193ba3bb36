// Element record repair of one property set of revision 26 and below: the old FEM
// element record becomes a link record whose complex record carries the old one's
// two words.
#include "app_modules/fem.h"
#include "zjhost/om.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr const char* kSourceFile = "varnel/no/ind/elm_rm";
constexpr int kAssertionLine = 61;
constexpr int kReadAccess = 1;
constexpr int kWriteAccess = 0;
constexpr unsigned kLoggedFlag = 4;

void log_before_write(Orv::RM_complex_record* object) {
  if ((object->stateFlags & kLoggedFlag) == 0) OM__log(static_cast<Orv::OM::Object*>(object));
}
}  // namespace

void elm_rm(const tag_t* entity) {
  if (revins >= 27) return;
  const int element_code = RM__record_type_codes[varnel::fem::kFemElementIndex];
  if (MACH__checking_level > 0) {
    int count = 0;
    if (rm503(entity, &element_code, &count) != 1)
      ERROR_assertion_failed(kSourceFile, kAssertionLine, "FTN(rm503)(&elm, &FTN_FEMELM_RTC) ==1");
  }
  // Only an entity of kind 3 has the old record object; others keep their records.
  if (es0022(entity) != 3) return;
  Orv::RM_complex_record* old_record =
      RM_ask_complex_record(*entity, varnel::fem::kOldElementRecordCode, 1, 0, kReadAccess);
  if (old_record == nullptr) return;
  const int old_value = old_record->value;
  const int old_value2 = old_record->value2;

  int one = 1;
  tag_t target = NULL_TAG;
  rm424(entity, &element_code, &one, &target);
  const int link_code = RM__record_type_codes[varnel::fem::kElementLinkIndex];
  const int partner = RM__record_type_codes[varnel::fem::kElementLinkPartnerIndex];
  int record = 0;
  rm208(entity, &link_code, &partner, &target, &record);
  Orv::RM_complex_record* new_record =
      RM_ask_complex_record(*entity, varnel::fem::kElementLinkCode, record, 0, kWriteAccess);
  if (new_record != nullptr) {
    log_before_write(new_record);
    new_record->value = old_value;
    log_before_write(new_record);
    new_record->value2 = old_value2;
  }
  rm310(entity, &element_code, &one);
}
