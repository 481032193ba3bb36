// Record blocks of the pre-V10 reader: numeric blocks stored in chunks, display
// records, the float-format probe of the display-parameter entity, and the
// text-bearing blocks (plain and structured texts, file names, names).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/pre_v10.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/f3504_16bit";
constexpr int kFloatFormatLine = 137;
constexpr int kZeroSizeLine = 161;

// The text a structured item gets for a missing text.
constexpr char kUnknownText[] = "..Unknown.";
constexpr int kUnknownLength = 10;

// Word positions one stored text takes in a structured item.
constexpr int kTextWords = 6;

// Reads a text's count and characters. A negative count stands for a missing text:
// *missing is set and no characters are read.
void read_text(std::vector<char>* chars, int* length, bool* missing, int* status) {
  std::int16_t count = 0;
  *length = 0;
  *missing = false;
  chars->clear();
  PART16_read_halfwords(1, &count, status);
  if (*status != 0) return;
  if (count < 0) {
    *missing = true;
    return;
  }
  chars->assign(static_cast<std::size_t>(count) + 1, '\0');
  PART16_read_chars(count, chars->data(), status);
  if (*status == 0) *length = count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Numeric blocks
// ---------------------------------------------------------------------------
void PART16_check_float_format(tag_t entity) {
  const int first = 10;
  const int one = 1;
  // The probe real is the tenth; a record that does not reach it yet has nothing to probe.
  if (rm503(&entity, &RM__record_type_codes[2], nullptr) < first) return;
  double stored = 0.0;
  rm403(&entity, &RM__record_type_codes[2], &first, &one, &stored);

  const double references[3] = {1.0e-10, 1.0e-4, 1.0e-3};
  int representation[4] = {0, 0, 0, 0};
  MACH_ask_local_representation(representation);
  // The halfword that holds the sign, exponent and top of the mantissa.
  const int offset = (MACH_ask_local_byte_order() != 0 && representation[2] != 1) ? 6 : 0;
  auto halfword = [offset](double value) {
    unsigned char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint16_t h = 0;
    std::memcpy(&h, bytes + offset, sizeof h);
    return static_cast<unsigned>(h);
  };
  const unsigned probe = halfword(stored);
  for (double reference : references) {
    if (halfword(reference) == probe) return;
  }
  ERROR_raise(kSourceFile, kFloatFormatLine, PART16_ERROR_FLOAT_FORMAT,
              "Part appears to have floats in the wrong format (%x, %x, %x, %x)", probe, halfword(references[0]),
              halfword(references[1]), halfword(references[2]));
}

void f3504_16bit(int old_id, int code, int items, int* status) {
  *status = 0;
  const PART16_layout layout = PART16_ask_layout(code);
  const int size = layout.halfwords;
  if (size <= 0) {
    ERROR_internal(kSourceFile, kZeroSizeLine, "F3504_16BIT: ZERO RECORD SIZE");
    // Items of no halfwords carry no data: there is nothing to store or to read.
    return;
  }
  const tag_t entity = RM_ask_new_tag_of_entity(old_id);
  int type = 0;
  int subtype = 0;
  if (entity != NULL_TAG) RM_ask_entity_type_and_subtype(entity, &type, &subtype);
  const bool probe_floats = code == PART16_DISPLAY_PARM_REALS_CODE && type == 53 && subtype == 20;

  const int per_chunk = PART16_items_per_chunk(size);
  // One chunk's buffer: on the stack when an item fits the usual chunk, as it does
  // unless the code's layout says otherwise.
  std::int16_t chunk[PART16_CHUNK_HALFWORDS];
  std::vector<std::int16_t> large;
  std::int16_t* buffer = chunk;
  if (size > PART16_CHUNK_HALFWORDS) {
    large.resize(static_cast<std::size_t>(size));
    buffer = large.data();
  }
  const bool display = code == PART16_DISPLAY_RECORD_CODE;
  int left = items;
  while (left > 0) {
    const int now = std::min(per_chunk, left);
    const int halfwords = now * size;
    PART16_read_halfwords(halfwords, buffer, status);
    if (*status != 0) return;
    if (display) {
      // The display words a short chunk lacks are 0, never what an earlier chunk left.
      if (halfwords < RM_DISPLAY_WORDS) std::fill(buffer + halfwords, buffer + RM_DISPLAY_WORDS, std::int16_t{0});
      buffer[2] = static_cast<std::int16_t>(buffer[2] & 0xFFF6);
      if (entity != NULL_TAG && RM_is_entity_displayable(entity)) {
        for (int w = 1; w <= RM_DISPLAY_WORDS; ++w) {
          const int value = buffer[static_cast<std::size_t>(w - 1)];  // widened with sign
          rmwdsp(&entity, &w, &value);
        }
      } else {
        rm232_16(&old_id, &code, &now, buffer);
      }
    } else {
      rm232_16(&old_id, &code, &now, buffer);
      if (probe_floats) PART16_check_float_format(entity);
    }
    left -= now;
  }
}

// ---------------------------------------------------------------------------
// Text-bearing blocks
// ---------------------------------------------------------------------------
namespace {

// Structured items: the leading integer, the texts at word positions advancing by 6,
// then the item's numbers. `event_texts` passes the texts of the event-text code
// through the event conversion and stores a missing text as "..Unknown.".
void read_structured_items(int old_id, int code, int items, const PART16_layout& layout, bool file_names,
                           int* status) {
  tag_t entity = RM_ask_new_tag_of_entity(old_id);
  int v10_code = RM__ask_v10_rtc_of_rtc(code);
  std::vector<char> chars;
  std::vector<std::int16_t> numbers(static_cast<std::size_t>(std::max(layout.halfwords, 1)));
  // Each item's record is made as the item is reached: a count the file does not
  // hold makes no records beyond what is read.
  const int one = 1;
  for (int item = 1; item <= items && *status == 0; ++item) {
    rm207(&entity, &v10_code, &one);
    if (layout.leading_int > 0) {
      std::int16_t value = 0;
      PART16_read_halfwords(1, &value, status);
      if (*status != 0) return;
      const int field = 0;
      rm434_16(&old_id, &code, &field, &item, &value);
    }
    int position = layout.leading_int > 0 ? 2 : 1;
    for (int t = 0; t < layout.text_count; ++t) {
      int length = 0;
      bool missing = false;
      read_text(&chars, &length, &missing, status);
      if (*status != 0) return;
      if (missing && !file_names) {
        rm435(&entity, &v10_code, &item, &position, &kUnknownLength, kUnknownText);
      } else {
        // Every event text that is there goes through the event conversion, an empty one too.
        if (!file_names && code == PART16_EVENT_TEXT_CODE) {
          mce_ftn_convert_9_to_10(chars.data(), &length);
          length = std::clamp(length, 0, static_cast<int>(chars.size()) - 1);
        }
        rm435(&entity, &v10_code, &item, &position, &length, chars.data());
      }
      position += kTextWords;
    }
    if (layout.halfwords > 0) {
      std::fill(numbers.begin(), numbers.end(), std::int16_t{0});
      PART16_read_halfwords(layout.halfwords, numbers.data(), status);
      if (*status != 0) return;
      const int first = 1;
      rm416_16(&old_id, &code, &item, &first, numbers.data());
    }
  }
}

}  // namespace

namespace {

// Plain text records (one text per item) or, for a structured layout, structured
// items. A missing plain text is stored as structured texts store theirs; a text
// that is there is stored as `store` gives it.
void read_text_records(int old_id, int code, int items, bool file_names, int* status,
                       void (*store)(tag_t entity, int code, const std::vector<char>& chars, int length)) {
  *status = 0;
  const PART16_layout layout = PART16_ask_layout(code);
  if (layout.kind == 1) {
    read_structured_items(old_id, code, items, layout, file_names, status);
    return;
  }
  tag_t entity = RM_ask_new_tag_of_entity(old_id);
  std::vector<char> chars;
  for (int i = 0; i < items && *status == 0; ++i) {
    int length = 0;
    bool missing = false;
    read_text(&chars, &length, &missing, status);
    if (*status != 0) return;
    if (missing)
      rm205(&entity, &code, &kUnknownLength, kUnknownText);
    else
      store(entity, code, chars, length);
  }
}

void store_text(tag_t entity, int code, const std::vector<char>& chars, int length) {
  rm205(&entity, &code, &length, chars.data());
}

// The file specification becomes a host file name; it is stored, never opened.
void store_file_name(tag_t entity, int code, const std::vector<char>& chars, int length) {
  FSPEC spec;
  spec.length = std::min(length, FSPEC_MAX_CHARS);
  std::memcpy(spec.text, chars.data(), static_cast<std::size_t>(spec.length));
  FSPEC name;
  const int mode = 2;
  fm1850(&spec, &mode, &name);
  const int name_length = std::clamp(name.length, 0, FSPEC_MAX_CHARS);
  rm205(&entity, &code, &name_length, name.text);
}

}  // namespace

void PART16_read_text_records(int old_id, int code, int items, int* status) {
  read_text_records(old_id, code, items, /*file_names=*/false, status, &store_text);
}

void PART16_read_file_name_records(int old_id, int code, int items, int* status) {
  read_text_records(old_id, code, items, /*file_names=*/true, status, &store_file_name);
}

void PART16_read_name_records(int old_id, int code, int items, int* status) {
  *status = 0;
  tag_t entity = RM_ask_new_tag_of_entity(old_id);
  std::vector<char> chars;
  for (int i = 0; i < items && *status == 0; ++i) {
    int length = 0;
    bool missing = false;
    read_text(&chars, &length, &missing, status);
    if (*status != 0) return;
    // Every name goes through the name conversion, an empty one too; a missing name
    // (a negative count) has nothing to convert and is stored as an empty one.
    if (!missing) et9130(&length, chars.data());
    length = std::clamp(length, 0, static_cast<int>(chars.size()));
    rm205(&entity, &code, &length, chars.data());
  }
}
