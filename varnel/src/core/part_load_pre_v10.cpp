// Reading the entity stream of a pre-V10 16-bit part file into a new record-manager
// part, the two repairs that follow it (the display-parameter entity's references and
// the type-67 real arrays), and the KVB_V9_EID attribute that keeps the V9 id of
// faces and their bodies for the V9 face conversion.

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/pre_v10.h"
#include "support/support.h"
#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/part_load_pre_v10";
constexpr int kDisplayParmLine = 104;
constexpr int kReadLine = 189;

// Ints of the display-parameter record: 5 + 25 per entry.
constexpr int kDisplayParmHead = 5;
constexpr int kDisplayParmEntry = 25;
// Reals of a type-67 entity converted per step.
constexpr int kType67Chunk = 200;

// A real truncated toward zero; one beyond the range of an int gives the nearest
// int, and a value that is no number gives 0.
int truncate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// An owned host text of an attribute title.
class Title {
 public:
  explicit Title(const char* chars) : text_(TEXT_init_string(chars)) {}
  ~Title() {
    varnel::clean_up("TEXT_free", [this] { TEXT_free(text_); });
  }
  Title(const Title&) = delete;
  Title& operator=(const Title&) = delete;
  TEXT_t get() const { return text_; }

 private:
  TEXT_t text_;
};

// The exception path of the reader: the record manager's load state is cleared and
// its 16-bit flag switched off before the error leaves, stamped with this file. Both
// are restored whatever the other did, and the reader's error is the one that leaves.
[[noreturn]] void leave_with(const Orv::Error::Exception& error) {
  Orv::Error::Exception e = error;
  e.AddFileAndLine(kSourceFile, kReadLine);
  varnel::clean_up("RM_clear_load_state", [] { RM_clear_load_state(); }, true);
  varnel::clean_up("RM_set_16bit_flag", [] { RM_set_16bit_flag(false); }, true);
  e.reThrow();
}

}  // namespace

void PART__read_pre_v10_rm_data(Orv::Part::Reader* reader, short* header, unsigned part_id) {
  const tag_t rm_part = RM_create_part(part_id, reader != nullptr ? reader->TagFile() : nullptr, false);
  RM_set_current_part(rm_part);

  int status = 0;
  int entities = 0;
  try {
    RM_set_load_state(true);
    RM_set_16bit_flag(true);
    f3502_16bit(header, &status, &entities);
    RM_set_load_state(false);
    RM_set_16bit_flag(false);
  } catch (...) {
    leave_with(Orv::Error::Severe::Convert(std::current_exception()));
  }

  PART__fix_display_parm_entity(rm_part);
  PART__convert_pre_v10_type67(rm_part);

  // A stream that ended other than at its end marker gives a part that lacks what
  // followed: it keeps what was read and repaired, but never passes as a good part.
  if (status != 0) {
    ERROR_lprintf("Pre-V10 part read ended with status %d after %d entities\n", status, entities);
    leave_with(Orv::Error::Exception(PART16_ERROR_INCOMPLETE,
                                     "Pre-V10 part file is incomplete or corrupt (status " + std::to_string(status) +
                                         ", " + std::to_string(entities) + " entities read)"));
  }
}

// ---------------------------------------------------------------------------
// Repairs
// ---------------------------------------------------------------------------
void PART__fix_display_parm_entity(tag_t rm_part) {
  RM_type_cursor_t cursor{};
  tag_t entity = NULL_TAG;
  bool more = RM_cycle_entities_by_type(rm_part, 53, &entity, &cursor);
  while (more && RM_ask_entity_subtype(entity) != 21) more = RM_next_entity_of_type(&cursor, &entity);
  if (!more || entity == NULL_TAG) return;

  const int* code = &RM__record_type_codes[4];
  const int length = rm503(&entity, code, nullptr);
  if ((length - kDisplayParmHead) % kDisplayParmEntry != 0) {
    ERROR_internal(kSourceFile, kDisplayParmLine, "Bad length %d for display parm entity %u", length, entity);
  }
  const int n = (length - kDisplayParmHead) / kDisplayParmEntry;
  if (n <= 0) return;
  const int first = 23 * n + 3;
  const int count = 2 * n;
  std::vector<int> references(static_cast<std::size_t>(count), 0);
  rm402(&entity, code, &first, &count, references.data());
  for (int& reference : references) {
    if (reference != 0) reference = static_cast<int>(RM_ask_new_tag_of_entity(reference));
  }
  rm412(&entity, code, &first, &count, references.data());
}

void convert_pre_v10_type67_records(tag_t* entity_p) {
  if (*entity_p == NULL_TAG) {
    RM_type_cursor_t cursor{};
    tag_t entity = NULL_TAG;
    for (bool more = RM_cycle_entities_by_type(RM_ask_current_part(), 67, &entity, &cursor); more;
         more = RM_next_entity_of_type(&cursor, &entity)) {
      convert_pre_v10_type67_records(&entity);
    }
    return;
  }
  const tag_t* entity = entity_p;

  const int reference_code = PART16_TYPE67_REFERENCE_CODE;
  const int link_code = PART16_TYPE67_LINK_CODE;
  const int link_back = PART16_TYPE67_LINK_BACK_CODE;
  const int one = 1;
  for (int item = rm503(entity, &reference_code, nullptr); item >= 1; --item) {
    tag_t reference = NULL_TAG;
    rm404(entity, &reference_code, &item, &one, &reference);
    rm204(entity, &link_code, &link_back, &one, &reference);
    rm310(entity, &reference_code, &item);
  }

  const int reals_code = PART16_TYPE67_REALS_CODE;
  const int ints_code = PART16_TYPE67_INTS_CODE;
  const int m = rm503(entity, &reals_code, nullptr);
  std::vector<double> reals(kType67Chunk);
  std::vector<int> ints(kType67Chunk);
  for (int first = 1; first <= m; first += kType67Chunk) {
    const int count = std::min(kType67Chunk, m - first + 1);
    rm403(entity, &reals_code, &first, &count, reals.data());
    for (int i = 0; i < count; ++i) ints[static_cast<std::size_t>(i)] = truncate_to_int(reals[static_cast<std::size_t>(i)]);
    rm202(entity, &ints_code, &count, ints.data());
  }
  if (m > 0) rm222(entity, &reals_code, &one, &m);
}

void PART__convert_pre_v10_type67(tag_t rm_part) {
  RM_type_cursor_t cursor{};
  tag_t entity = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, 67, &entity, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &entity)) {
    tag_t e = entity;
    convert_pre_v10_type67_records(&e);
  }
}

// ---------------------------------------------------------------------------
// KVB_V9_EID
// ---------------------------------------------------------------------------
void ES_set_v9_eid_attr(int* old_id) {
  const tag_t entity = RM_ask_new_tag_of_entity(*old_id);
  if (entity == NULL_TAG) return;
  const int type = RM_ask_entity_type(entity);
  if (type != 8 && type != 71) return;
  Title title(KVB_V9_EID);
  const int value = *old_id;
  ES_add_attribute(entity, title.get(), ES_ATT_INTEGER, &value);
}

int ES_ask_v9_eid_attr(tag_t entity) {
  Title title(KVB_V9_EID);
  const int seq = ES_find_att_seq_number(entity, ES_ATT_INTEGER, title.get());
  int value = 0;
  if (seq > 0) ES_read_attribute_value(entity, ES_ATT_INTEGER, seq, &value);
  return value;
}

void ES_remove_v9_eid_attr(tag_t entity) {
  Title title(KVB_V9_EID);
  ES_remove_attribute(entity, ES_ATT_INTEGER, title.get());
}
