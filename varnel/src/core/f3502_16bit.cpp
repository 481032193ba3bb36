// The entity loop of the pre-V10 reader: one record-manager entity per entity header
// of the stream, created under its old V9 id, with its display data brought to the
// current form and its record blocks stored through the record manager's 16-bit
// routines.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/f3502_16bit";
constexpr int kCheckLine = 215;

// Entity header halfwords (header[0] is the count).
enum : int { E_NEXT1 = 1, E_NEXT2 = 2, E_KIND = 3, E_E4 = 4, E_BLOCKS = 5, E_OLD_ID = 6, E_TYPE = 7,
             E_SUBTYPE = 8, E_DISPLAY1 = 9 };

// Header halfwords used here.
constexpr int H_REVISION = 4;
constexpr int H_WCS_FROM_FILE = 7;

int unsigned_halfword(std::int16_t h) { return static_cast<std::uint16_t>(h); }

bool rejected_before_v11(int type) {
  return type == 82 || type == 83 || (type >= 131 && type <= 134);
}

bool gets_display_record(int type) {
  return (type >= 16 && type <= 24) || (type >= 37 && type <= 40);
}

// The host's own method that every entity the reader makes receives.
void notify_new_entity(tag_t entity) {
  if (MACH__checking_level > 0) {
    OM_check_tag_class(kSourceFile, kCheckLine, entity, zjhost::class_id("Orv::RM_entity"));
  }
  Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (object != nullptr) RM_entity_loaded(object);
}

}  // namespace

void PART16_adjust_display_words(const std::int16_t* header, std::int16_t* e) {
  const int revision = header[H_REVISION];
  const int type = e[E_TYPE];
  if (revision <= 4) {
    std::int16_t kind = e[E_KIND];
    if (revision <= 2) {
      kind = kind == 1 ? 3 : 2;
    } else {
      kind = kind == 3 ? 3 : 2;
    }
    if (type == 55) kind = 2;
    e[E_KIND] = kind;
  }
  if (revision <= 2 && e[E_KIND] == 3) {
    e[9] = e[10];
    e[10] = e[11];
    e[11] = static_cast<std::int16_t>(e[12] & ~0x8);
    e[12] = 0;
    e[13] = 0;
  } else if (revision <= 7) {
    std::fill(e + 9, e + 14, std::int16_t{0});
  }
}

void PART16_make_entity_descriptor(const std::int16_t* e, int descriptor[9]) {
  descriptor[0] = unsigned_halfword(e[E_TYPE]);
  descriptor[1] = unsigned_halfword(e[E_SUBTYPE]);
  descriptor[2] = unsigned_halfword(e[E_KIND]);
  descriptor[3] = unsigned_halfword(e[E_E4]);
  descriptor[4] = unsigned_halfword(e[9]);
  descriptor[5] = unsigned_halfword(e[10]);
  descriptor[6] = unsigned_halfword(e[11]) & ~0x1;
  descriptor[7] = 0;
  descriptor[8] = 0;
}

void PART16_read_entity_records(int old_id, const std::int16_t type_and_kind[2], int blocks, int* status) {
  *status = 0;
  const int type = type_and_kind[0];
  const int kind = type_and_kind[1];
  for (int b = 0; b < blocks && *status == 0; ++b) {
    // The block's item count and its record code, a word of two halfwords, high
    // first, in one read.
    std::int16_t head[3] = {};
    PART16_read_halfwords(3, head, status);
    if (*status != 0) return;
    const int items = unsigned_halfword(head[0]);
    const int code = static_cast<int>(static_cast<std::uint32_t>(unsigned_halfword(head[1])) << 16 |
                                      static_cast<std::uint32_t>(unsigned_halfword(head[2])));
    if (code == PART16_DISPLAY_RECORD_CODE) {
      if (kind == 3) {
        f3504_16bit(old_id, code, items, status);
      } else {
        PART16_skip_numeric_items(PART16_ask_layout(code), items, status);
      }
      continue;
    }
    const PART16_layout layout = PART16_ask_layout(code);
    if (layout.text_count > 0) {
      if (type == 10) {
        PART16_read_file_name_records(old_id, code, items, status);
      } else if (code == PART16_NAME_RECORD_CODE) {
        PART16_read_name_records(old_id, code, items, status);
      } else {
        PART16_read_text_records(old_id, code, items, status);
      }
    } else {
      f3504_16bit(old_id, code, items, status);
    }
  }
}

void f3502_16bit(const std::int16_t* header, int* status, int* entities_read) {
  *status = 0;
  *entities_read = 0;
  const int revision = header[H_REVISION];
  std::int16_t count = 0;
  PART16_read_halfwords(1, &count, status);
  while (*status == 0) {
    if (count == -1) return;  // the end marker
    if (count < 0 || count > PART16_MAX_ENTITY_HALFWORDS) {
      *status = 1;
      return;
    }
    // Halfwords after en are 0: a short header never inherits its predecessor's.
    std::int16_t e[PART16_MAX_ENTITY_HALFWORDS + 1] = {};
    e[0] = count;
    PART16_read_halfwords(count, e + 1, status);
    if (*status != 0) return;

    const int type = e[E_TYPE];
    // A header without a record type of 1 to 255 is no entity: the stream is corrupt.
    if (type < 1 || type > 255) {
      *status = 1;
      return;
    }
    if (revins <= 10 && rejected_before_v11(type)) {
      int code = PART16_ERROR_REJECTED_TYPE;
      int severity = 49;
      error_ftn_raise(&code, &severity);
      *status = 1;
      return;
    }

    PART16_adjust_display_words(header, e);
    const int old_id = unsigned_halfword(e[E_OLD_ID]);
    if (header[H_WCS_FROM_FILE] == 2 && type == 45 && e[E_SUBTYPE] == 1) WCS_set_tag(old_id);

    // A second entity under an old id already used is kept; links to the id go to
    // the first.
    if (RM_ask_new_tag_of_entity(old_id) != NULL_TAG)
      ERROR_lprintf("Pre-V10 part: a second entity has old id %d; links to that id go to the first\n", old_id);
    int descriptor[9];
    PART16_make_entity_descriptor(e, descriptor);
    rm070(descriptor, &old_id);

    if (revision <= 2 && e[E_KIND] == 3 && gets_display_record(type)) {
      const std::int16_t display[5] = {e[9], e[10], e[11], 0, 0};
      const int code = PART16_DISPLAY_RECORD_CODE;
      const int one = 1;
      rm232_16(&old_id, &code, &one, display);
    }

    int block_status = 0;
    if (e[E_BLOCKS] > 0) {
      const std::int16_t type_and_kind[2] = {e[E_TYPE], e[E_KIND]};
      PART16_read_entity_records(old_id, type_and_kind, e[E_BLOCKS], &block_status);
    }

    int id = old_id;
    ES_set_v9_eid_attr(&id);
    notify_new_entity(RM_ask_new_tag_of_entity(old_id));
    ++*entities_read;

    if (block_status != 0) {
      *status = block_status;
      return;
    }
    PART16_read_halfwords(1, &count, status);
  }
}
