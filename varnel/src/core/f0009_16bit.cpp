// The layout of pre-V10 16-bit part files: the header check, the index tables, entity
// headers, names and the skipping of record blocks; and the named-object search
// `f0009_16bit`, which works on the file alone.
//
// Every count, length and position comes from the file and is checked before use:
// a count that cannot be right ends the read with -38, buffers are sized from
// checked counts, and a chain that comes back to a position it visited ends with -38.

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/pre_v10.h"
#include "varnel/core.h"
#include "varnel/legacy.h"
#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

// The bytes of the magic at halfwords 1 to 3 of the header.
constexpr char kMagic[4] = {'Z', 'J', 'I', 'I'};

}  // namespace

int* PART16_file_id() {
  zjhost::GlobalBlock* pfcom = zjhost::block("pfcom");
  static int detached = -1;
  if (pfcom == nullptr) return &detached;
  return reinterpret_cast<int*>(pfcom->data());
}

PART16_layout PART16_ask_layout(int code) {
  int l[5] = {0, 0, 0, 0, 0};
  rm507(&code, l);
  PART16_layout layout;
  layout.kind = l[0];
  layout.leading_int = l[1];
  layout.number_type = l[2];
  layout.text_count = l[3];
  layout.halfwords = l[4];
  return layout;
}

// ---------------------------------------------------------------------------
// Reads of the file in pfcom
// ---------------------------------------------------------------------------
void PART16_read_halfwords(int count, std::int16_t* buffer, int* status) {
  *status = 0;
  if (count <= 0) return;
  fm1107(PART16_file_id(), &count, buffer, status);
}

void PART16_read_words(int count, int* buffer, int* status) {
  *status = 0;
  if (count <= 0) return;
  fm1104(PART16_file_id(), &count, buffer, status);
}

void PART16_read_chars(int count, char* buffer, int* status) {
  *status = 0;
  if (count <= 0) return;
  fm1100a(PART16_file_id(), &count, buffer, status);
}

void PART16_skip_chars(int count, int* status) {
  *status = 0;
  if (count <= 0) return;
  fm1300a(PART16_file_id(), &count, status);
}

void PART16_skip_halfwords(int count, int* status) {
  *status = 0;
  if (count <= 0) return;
  fm1307(PART16_file_id(), &count, status);
}

void PART16_seek(std::int16_t first, std::int16_t second, int* status) {
  int position[2] = {first, second};
  *status = 0;
  fm1311(PART16_file_id(), position, status);
}

// ---------------------------------------------------------------------------
// Header and index tables
// ---------------------------------------------------------------------------
void PART16_check_header(std::int16_t header[PART16_HEADER_HALFWORDS], int* status) {
  *status = 0;
  fm1320(PART16_file_id(), status);
  if (*status < 0) return;
  PART16_read_halfwords(1, header, status);
  if (*status < 0) return;
  const int length = header[0];
  if (length < 1 || (length >= 13 && length <= 268)) {
    *status = PART16_BAD_HEADER;
    return;
  }
  if (length == 269) {
    PART16_read_halfwords(269, header + 1, status);
  } else if (length < 13) {
    std::fill(header + 1, header + PART16_HEADER_HALFWORDS, std::int16_t{0});
    PART16_read_halfwords(length, header + 1, status);
  } else {
    PART16_read_halfwords(269, header + 1, status);
    if (*status == 0) PART16_skip_halfwords(length - 269, status);
  }
  if (*status < 0) return;
  char scratch[6];
  std::memcpy(scratch, header + 1, sizeof scratch);
  if (std::memcmp(scratch, kMagic, sizeof kMagic) != 0) *status = PART16_BAD_HEADER;
}

namespace {
// Reads a table: its count and that many halfwords; table[0] is the count.
void read_table(std::vector<std::int16_t>* table, int* status) {
  table->assign(1, 0);
  PART16_read_halfwords(1, table->data(), status);
  if (*status != 0) return;
  const int count = (*table)[0];
  if (count < 0) {
    *status = PART16_READ_FAILED;
    return;
  }
  table->resize(static_cast<std::size_t>(count) + 1, 0);
  PART16_read_halfwords(count, table->data() + 1, status);
}
}  // namespace

void PART16_read_index_tables(std::vector<std::int16_t>* table1, std::vector<std::int16_t>* table2, int* status) {
  read_table(table1, status);
  if (*status != 0) return;
  read_table(table2, status);
}

void PART16_read_entity_header(std::int16_t header[PART16_MAX_ENTITY_HALFWORDS + 1], int* status) {
  *status = 0;
  std::fill(header, header + PART16_MAX_ENTITY_HALFWORDS + 1, std::int16_t{0});
  PART16_read_halfwords(1, header, status);
  if (*status != 0) return;
  const int count = header[0];
  if (count < 0 || count > PART16_MAX_ENTITY_HALFWORDS) {
    *status = PART16_READ_FAILED;
    return;
  }
  PART16_read_halfwords(count, header + 1, status);
}

void PART16_read_name(PART16_name* name, int* status) {
  std::int16_t count = 0;
  name->length = 0;
  name->chars.clear();
  PART16_read_halfwords(1, &count, status);
  if (*status != 0) return;
  // A negative count stands for a missing name: nothing follows it, and the count
  // stays negative, so that it matches no wanted name, not even an empty one.
  if (count <= 0) {
    name->length = count;
    return;
  }
  name->chars.assign(static_cast<std::size_t>(count), '\0');
  PART16_read_chars(count, name->chars.data(), status);
  if (*status == 0) name->length = count;
}

// ---------------------------------------------------------------------------
// Skipping record blocks
// ---------------------------------------------------------------------------
int PART16_items_per_chunk(int halfwords) {
  if (halfwords <= 0) return 0;
  return std::max(1, PART16_CHUNK_HALFWORDS / halfwords);
}

void PART16_skip_numeric_items(const PART16_layout& layout, int items, int* status) {
  *status = 0;
  const int size = layout.halfwords;
  // Items of no halfwords carry no data.
  if (size <= 0) return;
  const int per_chunk = PART16_items_per_chunk(size);
  int left = items;
  while (left > 0 && *status == 0) {
    const int now = std::min(per_chunk, left);
    PART16_skip_halfwords(now * size, status);
    left -= now;
  }
}

void PART16_skip_text_items(const PART16_layout& layout, int items, int* status) {
  *status = 0;
  for (int i = 0; i < items && *status == 0; ++i) {
    std::int16_t count = 0;
    if (layout.kind != 1) {
      PART16_read_halfwords(1, &count, status);
      if (*status == 0) PART16_skip_chars(count, status);
      continue;
    }
    if (layout.leading_int > 0) PART16_skip_halfwords(1, status);
    for (int t = 0; t < layout.text_count && *status == 0; ++t) {
      PART16_read_halfwords(1, &count, status);
      // A negative count stands for a missing text and has no characters.
      if (*status == 0) PART16_skip_chars(count, status);
    }
    if (*status == 0) PART16_skip_halfwords(layout.halfwords, status);
  }
}

void PART16_skip_object_data(int code, int items, int* status) {
  const PART16_layout layout = PART16_ask_layout(code);
  if (layout.text_count > 0) {
    PART16_skip_text_items(layout, items, status);
  } else {
    PART16_skip_numeric_items(layout, items, status);
  }
}

// ---------------------------------------------------------------------------
// The named-object search
// ---------------------------------------------------------------------------
void PART16_find_named_object(const std::int16_t* entity_header, int record_code, PART16_name* name, int* status,
                              int* found) {
  *found = 0;
  *status = 0;
  const int blocks = entity_header[5];
  for (int b = 0; b < blocks; ++b) {
    std::int16_t count = 0;
    int code = 0;
    PART16_read_halfwords(1, &count, status);
    if (*status == 0) PART16_read_words(1, &code, status);
    if (*status != 0) return;
    const int items = static_cast<std::uint16_t>(count);
    if (code == record_code) {
      PART16_read_name(name, status);
      *found = 1;
      return;
    }
    PART16_skip_object_data(code, items, status);
    if (*status != 0) return;
  }
}

namespace {

// Walks one chain of the file in pfcom; the read status goes to *status and the
// search's answer (0 or 1) to *found.
void search_chain(const FSPEC& wanted, int record_code, int chain, int* status, int* found) {
  std::int16_t header[PART16_HEADER_HALFWORDS] = {};
  PART16_check_header(header, status);
  if (*status != 0 || header[0] == 9) return;

  std::vector<std::int16_t> table1, table2;
  PART16_read_index_tables(&table1, &table2, status);
  if (*status != 0) return;

  // The head of chain i is at halfwords 2i and 2i + 1 of table 1 (its count at 0);
  // a chain the table does not hold is empty.
  const int count1 = table1[0];
  if (chain < 1 || chain > (count1 - 1) / 2) return;
  std::int16_t position[2] = {table1[2 * chain], table1[2 * chain + 1]};
  if (position[0] == -1) return;

  // A wanted length no name specification holds matches nothing; an empty wanted
  // name matches a name of no characters (a name the file leaves out has a negative
  // count and matches nothing).
  const int wanted_length = wanted.length;
  const bool can_match = wanted_length >= 0 && wanted_length <= FSPEC_MAX_CHARS;
  std::set<std::pair<std::int16_t, std::int16_t>> visited;
  PART16_name name;
  while (*status == 0) {
    if (!visited.insert({position[0], position[1]}).second) {
      *status = PART16_READ_FAILED;  // the chain comes back to itself
      return;
    }
    PART16_seek(position[0], position[1], status);
    if (*status != 0) return;
    std::int16_t entity[PART16_MAX_ENTITY_HALFWORDS + 1];
    PART16_read_entity_header(entity, status);
    if (*status != 0) return;
    position[0] = entity[1];
    position[1] = entity[2];
    int matched = 0;
    name.length = 0;
    name.chars.clear();
    PART16_find_named_object(entity, record_code, &name, status, &matched);
    if (*status != 0) return;
    // The first entity whose name matches ends the walk: what follows in the chain
    // (even a broken position) cannot undo a find.
    if (can_match && matched != 0 && name.length == wanted_length &&
        (wanted_length == 0 ||
         std::memcmp(name.chars.data(), wanted.text, static_cast<std::size_t>(wanted_length)) == 0)) {
      *found = 1;
      return;
    }
    if (position[0] == -1) return;
  }
}

}  // namespace

void f0009_16bit(FSPEC* part_file, FSPEC* wanted_name, int* record_code, int* chain, int* status) {
  *status = 0;
  // The open takes a terminated name: build it here rather than writing past the
  // caller's specification.
  const int length = part_file->length;
  if (length < 0 || length > FSPEC_MAX_CHARS) {
    *status = PART16_READ_FAILED;
    return;
  }
  const std::string name(part_file->text, static_cast<std::size_t>(length));

  Orv::Part::PartFileStream* stream = PART_create_stream();
  int opened = 0;
  try {
    opened = PART_open_zj_partfile(name.c_str(), PART_OPEN_MODE_READ, 0, false, stream);
  } catch (...) {
    PART_free_stream(stream);
    throw;
  }
  if (opened != 0) {
    PART_free_stream(stream);
    *status = opened < 0 ? opened : PART16_READ_FAILED;
    return;
  }
  *PART16_file_id() = PART_ask_file_id(stream);

  int read_status = 0;
  int found = 0;
  search_chain(*wanted_name, *record_code, *chain, &read_status, &found);

  // The abort closes the file and releases the stream; a stream without a file is
  // only released.
  if (*PART16_file_id() >= 0) {
    PART_abort_part_file(stream);
  } else {
    PART_free_stream(stream);
  }
  if (read_status < 0) {
    *status = read_status;
  } else if (read_status > 0) {
    *status = PART16_READ_FAILED;
  } else {
    *status = found;
  }
}
