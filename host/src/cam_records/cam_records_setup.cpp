// CAM records of the host stand-in: the tool of an old operation, its setup record and
// setup parameters written from the `setup` block, and the record slots of the tool link.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "zjhost/cam_records.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// Stores and reads back the records that old operations carry. The setup, name and status writers
// go through fresh_record, so an operation holds one record of each of those codes, while et0199
// appends a slot record per call. code_of supplies the record codes, and the kinds string of a
// code fixes the item numbers that its writers and readers use. A status from zjhost::enter ends a
// routine before it touches a record. The clock stamp is file-level state shared by set_clock,
// clkrc and the reset hook.
enum Code { kSetupRecord, kSetupParams, kSlotRecord, kStatusValue, kNameRecord, kCodeCount };

int code_of(Code which) {
  // The first call registers all the codes together; later calls only index the table. The names,
  // the kinds and the key offsets follow the order of Code, so a new enumerator belongs just
  // before kCodeCount, with an entry in both arrays.
  static const std::array<int, kCodeCount> codes = [] {
    const char* names[kCodeCount] = {"setup record of an operation", "setup parameters of an operation",
                                     "record slot of an operation", "status value of an operation",
                                     "name record of an operation"};
    const char* kinds[kCodeCount] = {"i10 r10 i1 c1", "r10", "i4", "i1", "i3 c1"};
    std::array<int, kCodeCount> out{};
    for (int i = 0; i < kCodeCount; ++i) {
      zjhost::rm::CodeSpec spec;
      spec.name = names[i];
      spec.kinds = kinds[i];
      out[static_cast<std::size_t>(i)] = zjhost::rm::register_code(0x4F505331 + i, spec);
    }
    return out;
  }();
  return codes[static_cast<std::size_t>(which)];
}

constexpr std::size_t kSetupTextBytes = 30;

// Replaces the operation's records of the code by one empty record; its number.
int fresh_record(const tag_t* operation, int code) {
  rm221(operation, &code);
  int record = 0;
  rm206(operation, &code, &record);
  return record;
}

int clock_stamp[2] = {0, 0};
// The hook is registered during static initialisation; the comma expression merely gives the
// constant a value to hold.
[[maybe_unused]] const bool kClockReset =
    (zjhost::register_reset_hook("cam_records.clock", [] { clock_stamp[0] = clock_stamp[1] = 0; }), true);

}  // namespace

int zjhost::cam::setup_record_code() { return code_of(kSetupRecord); }
int zjhost::cam::setup_params_code() { return code_of(kSetupParams); }
int zjhost::cam::slot_record_code() { return code_of(kSlotRecord); }

void um0280(const tag_t* operation, tag_t* tool, int* status) {
  *tool = NULL_TAG;
  *status = 0;
  // Both outputs are already set here, so an early return still leaves the caller a null tool and
  // a defined status.
  if (auto st = zjhost::enter("um0280", *operation)) {
    *status = *st;
    return;
  }
  const int one = 1;
  int error = 0;
  et0145(operation, &one, tool, &error);
  // A tag left behind by a failed lookup is dropped, so that the status below becomes 1 for a
  // failure as well as for a missing tool.
  if (error != 0) *tool = NULL_TAG;
  *status = *tool == NULL_TAG ? 1 : 0;
}

void et0110(const tag_t* operation) {
  if (zjhost::enter("et0110", *operation)) return;
  const zjhost::GlobalBlock* s = zjhost::block("setup");
  int ints[10];
  double reals[10];
  for (int i = 0; i < 10; ++i) {
    // Ten ints at bytes 220 to 256 and ten doubles at bytes 88 to 160. et0117 starts its doubles
    // at 80, so its second value is the first one here.
    ints[i] = s->get_int(220 + 4 * static_cast<std::size_t>(i));
    reals[i] = s->get_real(88 + 8 * static_cast<std::size_t>(i));
  }
  // The length in the block is bounded to the text field: 45 becomes 30 and -3 becomes 0. The copy
  // below takes all 30 bytes, but only `length` of them are stored.
  const int length = std::clamp(s->get_int(264), 0, static_cast<int>(kSetupTextBytes));
  char text[kSetupTextBytes];
  std::memcpy(text, s->data() + 268, kSetupTextBytes);
  const int code = code_of(kSetupRecord), record = fresh_record(operation, code);
  // Items are numbered from 1 across the kinds "i10 r10 i1 c1": ints 1 to 10, reals 11 to 20, the
  // length 21 and the text 22.
  const int int_item = 1, real_item = 11, length_item = 21, text_item = 22, ten = 10, one = 1;
  rm432(operation, &code, &record, &int_item, &ten, ints);
  rm433(operation, &code, &record, &real_item, &ten, reals);
  rm432(operation, &code, &record, &length_item, &one, &length);
  rm435(operation, &code, &record, &text_item, &length, text);
}

void et0117(const tag_t* operation) {
  if (zjhost::enter("et0117", *operation)) return;
  const zjhost::GlobalBlock* s = zjhost::block("setup");
  double reals[10];
  for (int i = 0; i < 10; ++i) reals[i] = s->get_real(80 + 8 * static_cast<std::size_t>(i));
  const int code = code_of(kSetupParams), record = fresh_record(operation, code);
  const int item = 1, ten = 10;
  rm433(operation, &code, &record, &item, &ten, reals);
}

void et0199(const tag_t* entity, const int* selector, const int* c, const int* count, const int* value) {
  // Other selectors go to the four-argument et0199 without `value`, before enter is called here,
  // so this overload does not announce them itself.
  if (*selector != 14 && *selector != 5) {
    et0199(entity, selector, c, count);
    return;
  }
  if (zjhost::enter("et0199", *entity, *selector, *c, *count, *value)) return;
  const int code = code_of(kSlotRecord), item = 1, four = 4;
  const int values[4] = {*selector, *c, *count, *value};
  int record = 0;
  // No rm221 comes first, so earlier slot records stay and this one is added to them.
  rm206(entity, &code, &record);
  rm432(entity, &code, &record, &item, &four, values);
}

int zjhost::cam::status_value_code() { return code_of(kStatusValue); }

void zjhost::cam::set_clock(int stamp0, int stamp1) {
  clock_stamp[0] = stamp0;
  clock_stamp[1] = stamp1;
}

void zjhost::cam::set_name_record(tag_t operation, int kind, int stamp0, int stamp1, const std::string& name) {
  const int code = code_of(kNameRecord), record = fresh_record(&operation, code);
  const int ints[3] = {kind, stamp0, stamp1}, item = 1, three = 3, text_item = 4;
  // One byte is kept back so that et0134 can return the whole name with its terminator.
  const int length = static_cast<int>(std::min<std::size_t>(name.size(), CAM_NAME_SIZE - 1));
  rm432(&operation, &code, &record, &item, &three, ints);
  rm435(&operation, &code, &record, &text_item, &length, name.data());
}

void et0134(const tag_t* operation, const int* which, int* kind, int stamp[2], int* length, char name[CAM_NAME_SIZE],
            char more[CAM_NAME_SIZE], int* error) {
  *kind = 0;
  stamp[0] = stamp[1] = 0;
  *length = 0;
  // The zero fill also terminates the name, because the read below is offered one byte less than
  // the array holds. `more` is blank-padded text and gets nothing else.
  std::fill(name, name + CAM_NAME_SIZE, '\0');
  std::fill(more, more + CAM_NAME_SIZE - 1, ' ');
  more[CAM_NAME_SIZE - 1] = '\0';
  *error = 1;
  if (auto st = zjhost::enter("et0134", *operation, *which)) {
    *error = *st;
    return;
  }
  const int code = code_of(kNameRecord);
  // `which` counts from 1. The entity test stands first so that rm503 is asked only about a real
  // entity; error is still 1 on this return.
  if (!RM_is_rm_entity(*operation) || *which < 1 || *which > rm503(operation, &code, nullptr)) return;
  int ints[3] = {0, 0, 0};
  const int item = 1, three = 3, text_item = 4, capacity = CAM_NAME_SIZE - 1;
  rm422(operation, &code, which, &item, &three, ints);
  rm425(operation, &code, which, &text_item, &capacity, name, length);
  *kind = ints[0];
  stamp[0] = ints[1];
  stamp[1] = ints[2];
  *error = 0;
}

void et1128(const tag_t* operation, const int* value, const int* which) {
  if (zjhost::enter("et1128", *operation, *value, *which)) return;
  // `which` is only passed to enter. The fresh record means that a second call replaces the
  // earlier value.
  const int code = code_of(kStatusValue), record = fresh_record(operation, code), item = 1, one = 1;
  rm432(operation, &code, &record, &item, &one, value);
}

void clkrc(int stamp[2]) {
  stamp[0] = clock_stamp[0];
  stamp[1] = clock_stamp[1];
  // The stamp is delivered before the call is announced, and the result of enter_j does not affect
  // it.
  zjhost::enter_j("clkrc");
}

int umi17t(const tag_t* operation) {
  if (auto st = zjhost::enter("umi17t", *operation)) return *st;
  return RM_is_rm_entity(*operation) ? RM_ask_entity_subtype(*operation) : 0;
}

void um0351(char* name, const int* length, int* value, const int* capacity, int* work) {
  *value = 0;
  *work = 0;
  if (zjhost::enter("um0351", *length)) return;
  // Bounds the count by both length and capacity: length 40 with capacity 30 converts 30
  // characters, and a negative length converts none. Only a to z change, in place.
  const int n = std::clamp(std::min(*length, *capacity), 0, *capacity);
  for (int i = 0; i < n; ++i)
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 'a' + 'A');
}

void gmi105(const int* which, const int* value) { zjhost::enter_j("gmi105", *which, *value); }
