// Records that tie old machining operations to their tools and setups: obsolete records
// and entities removed, old tool records rewritten in the later layout, the setup record
// and setup parameters of operations rewritten, and the tool link records of the
// user-defined operations added.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cam_records/cam_accessors.h"
#include "varnel/cam_records.h"
#include "zjhost/cam_objects.h"
#include "zjhost/cam_records.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

using namespace varnel::cam;

namespace {

constexpr int kTypeOperation = 100;
constexpr int kTypeObsolete = 104;
constexpr int kTypeTool = 109;

constexpr int kObsoleteOperRecord = 1074013539;
constexpr int kOldToolRecord = 4403808;
constexpr int kToolRecord = 5328966;

// The old tool record as far as it is used: 248 bytes.
constexpr std::size_t kOldToolWords = 62;
constexpr std::size_t kToolTextByte = 228;
constexpr int kToolTextLength = 20;
constexpr std::size_t kToolIntsByte = 184;
constexpr int kToolOldInts = 11;
constexpr std::size_t kToolExtraIntByte = 168;
constexpr int kToolOldReals = 10;
constexpr int kToolValues = 15;  // ints and reals of the new record
constexpr int kUnsetInt = -939;
constexpr double kUnsetReal = -939.0;

// The setup block: the words of an operation's setup record.
constexpr std::size_t kSetupParamsByte = 80;  // reals of the setup parameters
constexpr std::size_t kSetupRealsByte = 88;   // reals of the setup record
constexpr std::size_t kSetupClearedRealsByte = 128;
constexpr int kSetupClearedReals = 5;
constexpr std::size_t kSetupIntsByte = 220;
constexpr std::size_t kSetupClearedIntsByte = 244;
constexpr int kSetupClearedInts = 4;
constexpr std::size_t kSetupLengthByte = 264;
constexpr std::size_t kSetupTextByte = 268;
constexpr int kSetupTextLength = 30;

constexpr int kStatusBlockingRecord = 211168;
constexpr int kNamesItsTool = 12;
constexpr int kToolByNameSlot = 5;
constexpr int kLinkedToolStatus = 2;

constexpr std::size_t kSubtypeWord = 520;            // globap
constexpr std::size_t kToolCounterWord = 540;        // globap
constexpr std::size_t kDefaultNameLengthWord = 228;  // globat
constexpr std::size_t kDefaultNameByte = 308;        // globat
constexpr std::size_t kToolKindWord = 124;           // mdcmt
constexpr std::size_t kSetupToolWord = 200;          // setup
constexpr int kHeaderSubtype = 2;
constexpr int kToolChangeWhich = 15;

constexpr int kUserDefinedSubtypes[] = {800, 1100, 1200, 1300, 1400, 1500};
constexpr int kToolLinkSlot = 14;

std::vector<tag_t> entities_of_type(int type) {
  std::vector<tag_t> out;
  Orv::Part::TypeIterator it(CONTEXT_ask_work_part(), type);
  for (tag_t t = it.Begin(); t != NULL_TAG; t = it.Next()) out.push_back(t);
  return out;
}

int record_count(tag_t entity, int code) { return rm503(&entity, &code, nullptr); }

void delete_first_record(tag_t entity, int code) {
  const int first = 1, one = 1;
  rm222(&entity, &code, &first, &one);
}

zjhost::GlobalBlock* setup_block() { return zjhost::block("setup"); }

// The first tool of the work part with that user name, 0 when none.
tag_t tool_named(const std::string& name) {
  Orv::Part::UserNameIterator it(CONTEXT_ask_work_part(), kTypeTool, name);
  return it.Begin();
}

// A new tool, with a default name, for the operation when it has none.
void cam_create_missing_tool(tag_t operation) {
  tag_t tool = NULL_TAG;
  int status = 0;
  um0280(&operation, &tool, &status);
  if (status != 1) return;

  zjhost::GlobalBlock* globap = zjhost::block("globap");
  zjhost::GlobalBlock* globat = zjhost::block("globat");
  const int one = 1;
  int header[kOperationHeaderInts] = {};
  int error = 0;
  et0132(&operation, &one, header, &error);
  globap->set_int(kSubtypeWord, header[kHeaderSubtype]);
  zjhost::block("edblkp")->set_tag(0, operation);
  const int link_value = umi17t(&operation);

  char* name = reinterpret_cast<char*>(globat->data() + kDefaultNameByte);
  int length = 0;
  const int counter = globap->get_int(kToolCounterWord);
  TOOL_get_default_name(name, &length, &counter);
  length = std::clamp(length, 0, kDefaultToolNameSize);
  globat->set_int(kDefaultNameLengthWord, length);
  int value = 0, work = 0;
  const int capacity = kDefaultToolNameSize;
  um0351(name, &length, &value, &capacity, &work);
  const std::string tool_name(name, static_cast<std::size_t>(length));
  // A clashing name only moves the counter on: the tool still gets the name as built.
  if (tool_named(tool_name) != NULL_TAG && counter < std::numeric_limits<int>::max())
    globap->set_int(kToolCounterWord, counter + 1);

  tool = GMI_create_tool(zjhost::block("mdcmt")->get_int(kToolKindWord), tool_name.c_str(), value);
  // No tool made: the operation gets no link to one.
  if (tool == NULL_TAG) return;
  setup_block()->set_tag(kSetupToolWord, tool);
  const int slot = kToolLinkSlot, all = -1, tool_change = kToolChangeWhich;
  et0199(&operation, &slot, &one, &all, &link_value);
  gmi105(&tool_change, &link_value);
}

bool stamp_earlier(const int a[2], const int b[2]) { return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]); }

// The setup parameters of one operation from its old real group.
void cam_fix_oper_setup_params(tag_t operation) {
  const int first = 1;
  double values[10] = {};
  int error = 0;
  cam_read_real_group(&operation, &first, values, &error);
  if (error != 0) return;
  zjhost::GlobalBlock* s = setup_block();
  for (int i = 0; i < 10; ++i) s->set_real(kSetupParamsByte + 8 * static_cast<std::size_t>(i), values[i]);
  for (int i = 0; i < 3; ++i) s->set_real(kSetupParamsByte + 8 * static_cast<std::size_t>(i), kRealGroupFiller);
  et0117(&operation);
  // The group is read from the operation's parameter set when it has one, but removed
  // from the operation itself.
  delete_first_record(operation, kRealGroupCode);
}

}  // namespace

void cam_delete_obsolete_records() {
  for (tag_t operation : entities_of_type(kTypeOperation)) {
    const int n = record_count(operation, kObsoleteOperRecord);
    for (int i = 0; i < n; ++i) delete_first_record(operation, kObsoleteOperRecord);
  }
  for (tag_t entity : entities_of_type(kTypeObsolete)) UPDATE_log_entity_to_delete(entity);
}

void cam_add_tool_records() {
  for (tag_t tool : entities_of_type(kTypeTool)) {
    const int code = kOldToolRecord;
    if (record_count(tool, code) < 1) continue;
    // The words past a short record's end read as zeros; a longer record is read whole.
    const int length = RM_ask_record_length(tool, code, 1);
    std::vector<int> words(std::max<std::size_t>(kOldToolWords, static_cast<std::size_t>(std::max(length, 0))), 0);
    const int one = 1;
    rm402(&tool, &code, &one, &one, words.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());

    // The text characters the record holds; a short record's missing ones stay blank.
    char text[kToolTextLength];
    std::fill(text, text + kToolTextLength, ' ');
    const long long held = 4LL * std::max(length, 0) - static_cast<long long>(kToolTextByte);
    std::memcpy(text, bytes + kToolTextByte, static_cast<std::size_t>(std::clamp<long long>(held, 0, kToolTextLength)));
    int ints[kToolValues];
    std::memcpy(ints, bytes + kToolIntsByte, sizeof(int) * kToolOldInts);
    std::memcpy(&ints[kToolOldInts], bytes + kToolExtraIntByte, sizeof(int));
    std::fill(ints + kToolOldInts + 1, ints + kToolValues, kUnsetInt);
    double reals[kToolValues];
    std::memcpy(reals, bytes, sizeof(double) * kToolOldReals);
    std::fill(reals + kToolOldReals, reals + kToolValues, kUnsetReal);

    const int new_code = kToolRecord;
    int record = 0;
    rm206(&tool, &new_code, &record);
    const int text_item = 1, int_item = 67, real_item = 7, text_length = kToolTextLength, count = kToolValues;
    rm435(&tool, &new_code, &record, &text_item, &text_length, text);
    rm432(&tool, &new_code, &record, &int_item, &count, ints);
    rm433(&tool, &new_code, &record, &real_item, &count, reals);
    delete_first_record(tool, code);
  }
}

void cam_fix_oper_setup_records() {
  for (tag_t operation : entities_of_type(kTypeOperation)) {
    if (record_count(operation, kTextGroupCode) < 1) continue;
    const int first = 1, capacity = kSetupTextLength;
    char text[kSetupTextLength] = {};
    int ints[6] = {};
    double reals[5] = {};
    int copied = 0, size = 0, error = 0;
    cam_read_text_group(&operation, &first, &capacity, text, ints, reals, &copied, &size, &error);
    if (error != 0) continue;
    zjhost::GlobalBlock* s = setup_block();
    for (int i = 0; i < 6; ++i) s->set_int(kSetupIntsByte + 4 * static_cast<std::size_t>(i), ints[i]);
    for (int i = 0; i < 5; ++i) s->set_real(kSetupRealsByte + 8 * static_cast<std::size_t>(i), reals[i]);
    std::memcpy(s->data() + kSetupTextByte, text, kSetupTextLength);
    s->set_int(kSetupLengthByte, copied);
    for (int i = 0; i < kSetupClearedReals; ++i)
      s->set_real(kSetupClearedRealsByte + 8 * static_cast<std::size_t>(i), 0.0);
    for (int i = 0; i < kSetupClearedInts; ++i) s->set_int(kSetupClearedIntsByte + 4 * static_cast<std::size_t>(i), 0);
    std::memset(s->data() + kSetupTextByte, ' ', kSetupTextLength);
    s->set_int(kSetupLengthByte, kSetupTextLength);
    delete_first_record(operation, kTextGroupCode);
    et0110(&operation);
  }
}

void cam_fix_opers_v18() {
  for (tag_t operation : entities_of_type(kTypeOperation)) cam_fix_oper_setup_params(operation);
}

void cam_fix_user_defined_opers() {
  for (tag_t operation : entities_of_type(kTypeOperation)) {
    const int subtype = RM_ask_entity_subtype(operation);
    if (std::find(std::begin(kUserDefinedSubtypes), std::end(kUserDefinedSubtypes), subtype) ==
        std::end(kUserDefinedSubtypes))
      continue;
    tag_t tool = NULL_TAG;
    int status = 0;
    um0280(&operation, &tool, &status);
    if (tool != NULL_TAG || status != 1) continue;
    const int slot = kToolLinkSlot, one = 1, all = -1, value = 0;
    et0199(&operation, &slot, &one, &all, &value);
  }
}

void cam_link_opers_to_tools() {
  // Before the first operation that sets it, operations compare with the current time.
  int compare[2] = {0, 0};
  clkrc(compare);
  for (tag_t operation : entities_of_type(kTypeOperation)) {
    int value = 0;
    const int which = 1;
    int kind = 0, stamp[2] = {0, 0}, length = 0, error = 0;
    char name[CAM_NAME_SIZE], more[CAM_NAME_SIZE];
    et0134(&operation, &which, &kind, stamp, &length, name, more, &error);
    if (error != 0) {
      clkrc(compare);
    } else {
      if (kind == kNamesItsTool) {
        const std::string tool_name(name, static_cast<std::size_t>(std::clamp(length, 0, CAM_NAME_SIZE - 1)));
        tag_t tool = tool_named(tool_name);
        if (tool != NULL_TAG) {
          et0115(&operation, &tool);
          int status[3] = {0, 0, 0}, status_error = 0;
          et1158(&tool, &which, status, &status_error);
          if (status_error == 0 && status[0] == 1 && stamp_earlier(stamp, compare)) value = kLinkedToolStatus;
        }
      }
      compare[0] = stamp[0];
      compare[1] = stamp[1];
      const int slot = kToolByNameSlot, one = 1, all = -1, none = 0;
      et0199(&operation, &slot, &one, &all, &none);
    }
    if (record_count(operation, kStatusBlockingRecord) == 0) et1128(&operation, &value, &which);
  }
}

void cam_create_missing_tools() {
  for (tag_t operation : entities_of_type(kTypeOperation)) cam_create_missing_tool(operation);
}
