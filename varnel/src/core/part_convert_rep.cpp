// Foreign machine-representation conversion of part files and pattern files: the
// export the host's part-file open calls, the temporary copy, and the walk over the
// 16-bit part-file layout (header, index tables, entities and their record blocks,
// sections, trailer).
#include "core/part_convert_rep.h"

#include <algorithm>
#include <cstdint>

#include "support/support.h"
#include "varnel/core.h"
#include "zjhost/files.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/part_convert_rep";

// Header halfwords of a 16-bit part file.
constexpr int kHeaderMax = 269;           // halfwords after L the reader keeps
constexpr int kShortHeaderMax = 12;       // L of 1..12 is a short header
constexpr int kMachineWord = 14;          // revision 11 on: the machine representation
constexpr int kMaxEntityHalfwords = 14;
constexpr int kMachineWordOffset = 64;    // a converted copy holds the local id + 64

zjhost::GlobalBlock& cvp1() {
  zjhost::GlobalBlock* b = zjhost::block("cvp1");
  if (b == nullptr) throw Orv::Error::Exception(9990004, "the host block cvp1 is missing");
  return *b;
}

int in_id() { return cvp1().get_int(sizeof(int) * zjhost::files::kCvpInputId); }
int out_id() { return cvp1().get_int(sizeof(int) * zjhost::files::kCvpOutputId); }

// Runs of plain copies; each stops at the first non-zero status.
void copy_shorts(long long n, int* st) {
  for (long long i = 0; i < n && *st == 0; ++i) cvp501(st);
}
void copy_char_halfwords(long long n, int* st) {
  for (long long i = 0; i < n && *st == 0; ++i) cvp502(st);
}
void copy_words(long long n, int* st) {
  for (long long i = 0; i < n && *st == 0; ++i) cvp506(st);
}
void copy_reals(long long n, int* st) {
  for (long long i = 0; i < n && *st == 0; ++i) cvp504(st);
}
// A 16-bit integer whose value the walk needs (0 when the copy failed).
int short_value(int* st) {
  int v = 0;
  cvp505(&v, st);
  return *st == 0 ? v : 0;
}
int word_value(int* st) {
  int v = 0;
  cvp503(&v, st);
  return *st == 0 ? v : 0;
}

// The temporary-file service's statuses 1020001 .. 1020188 become -1 .. -188.
int map_cfi_status(int st) {
  if (st >= CFI_ERR_FIRST && st <= CFI_ERR_LAST) return 1020000 - st;
  return st;
}

bool is_word_item_code(int code) {
  return std::find(std::begin(CVP_WORD_ITEM_CODES), std::end(CVP_WORD_ITEM_CODES), code) !=
         std::end(CVP_WORD_ITEM_CODES);
}

// Pattern file: the header again, read raw for the host's pattern seek, then the
// pattern value, the pattern data and the trailer (found by its position).
int convert_pattern_file() {
  int st = 0;
  int in = in_id();
  fm1320(&in, &st);
  if (st != 0) return st;
  // Sized for the longest header the reader keeps, zero-filled so that a short
  // header leaves zeros behind its end.
  std::int16_t header[kHeaderMax + 1] = {};
  int one = 1;
  fm1107(&in, &one, header, &st);
  if (st != 0) return st;
  header[0] = MACH_convert_short(header[0]);
  int length = header[0];
  if (length < 1) return CVP_FAILED;  // no header count to read
  int count = std::min(length, kHeaderMax);
  fm1107(&in, &count, header + 1, &st);
  if (st != 0) return st;
  // Halfwords 1 to 3 are characters; the numbers from 4 on take the local byte order.
  if (count >= 4) MACH_convert_shorts(count - 3, header + 4);

  int value = 0;
  PART_seek_to_pattern(&in, header, &value, &st);
  if (st < 0 || st == 1) return st;
  int out = out_id();
  fm1201(&out, &one, &value, &st);
  if (st != 0) return st;
  st = cvp710(&value);
  if (st != 0) return st;
  if (cvp710_wrote_odd_bytes()) {
    const char pad = 0;
    fm1203(&out, &pad, &st);
    if (st < 0) return st;
    st = 0;
  }

  // The trailer: the last two halfwords of the file.
  int item = FM_ITEM_LENGTH;
  int file_length = 0;
  fm1440(&in, &item, &file_length, &st);
  if (st != 0) return st;
  int trailer = file_length - 2;
  if (trailer < 0) return CVP_FAILED;
  fm1311a(&in, &trailer, &st);
  if (st != 0) return st;
  cvp_convert_trailer(&st);
  if (st != 0) return st;

  // Reopen the copy for reading under its name.
  char name[FM_NAME_SIZE] = {};
  item = FM_ITEM_NAME;
  int name_status = 0;
  fm1440(&out, &item, name, &name_status);
  if (name_status != 0) return name_status;
  int close_mode = 0;
  fm1400(&out, &close_mode, &name_status);
  int mode = FM_MODE_READ;
  int type = FM_PART_FILE_TYPE;
  int reopened = -1;
  fm1000(name, &mode, &type, &reopened);
  cvp1().set_int(sizeof(int) * zjhost::files::kCvpOutputId, reopened);
  if (reopened < 0) return reopened;
  // Readers of the copy address its data behind the file-manager header.
  int header_words = FM_HEADER_HALFWORDS;
  fm1430(&reopened, &header_words, &name_status);
  if (name_status != 0) return name_status;
  return st;
}

}  // namespace

void cvp_ask_file_ids(int* input, int* output) {
  *input = in_id();
  *output = out_id();
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------
void cvp_write_machine_word(int* status) {
  if (*status != 0) return;
  // The input's machine word is dropped; the copy names the local representation.
  int in = in_id();
  int one = 1;
  std::int16_t dropped = 0;
  fm1107(&in, &one, &dropped, status);
  if (*status != 0) return;
  int local = 0;
  mach_ftn_local(&local);
  std::int16_t word = static_cast<std::int16_t>(local + kMachineWordOffset);
  int out = out_id();
  fm1207(&out, &one, &word, status);
}

void cvp_convert_header(int* status, int* section) {
  section[0] = -1;
  section[1] = -1;
  if (*status != 0) return;
  int length = short_value(status);
  if (*status != 0) return;
  // Header lengths a reader rejects cannot be walked either: the fields of the layout
  // would run into the index tables.
  if (length < 1 || (length > kShortHeaderMax && length < kHeaderMax)) {
    *status = CVP_FAILED;
    return;
  }
  // Halfword p of the header is present when p <= L; a short header stops early.
  int p = 1;
  auto chars = [&](int last) {
    for (; p <= std::min(last, length) && *status == 0; ++p) cvp502(status);
  };
  auto shorts = [&](int last) {
    for (; p <= std::min(last, length) && *status == 0; ++p) cvp501(status);
  };
  chars(3);
  int revision = 0;
  if (p <= length && *status == 0) {
    revision = short_value(status);
    ++p;
  }
  if (*status != 0) return;
  mach_ftn_set_revision(&revision);
  shorts(7);
  if (revision < 8) {
    if (p + 1 <= length && *status == 0) {
      cvp506(status);
      p += 2;
    }
    shorts(length);
    return;
  }
  if (p + 1 <= length && *status == 0) {
    int first = short_value(status);
    int second = short_value(status);
    if (*status != 0) return;
    section[0] = first;
    section[1] = second;
    p += 2;
  }
  if (revision < 11) {
    shorts(length);
    return;
  }
  shorts(kMachineWord - 1);
  if (p == kMachineWord && p <= length && *status == 0) {
    cvp_write_machine_word(status);
    ++p;
  }
  shorts(16);
  chars(82);
  shorts(83);
  chars(149);
  shorts(length);
}

// ---------------------------------------------------------------------------
// Index tables, entities, record blocks
// ---------------------------------------------------------------------------
void cvp_convert_index_table(int* status) {
  if (*status != 0) return;
  int count = short_value(status);
  if (*status != 0) return;
  if (count < 0) {
    *status = CVP_FAILED;
    return;
  }
  copy_shorts(count, status);
}

void cvp_convert_text(int* status) {
  if (*status != 0) return;
  int count = short_value(status);
  // A negative count stands for a missing text: no characters follow.
  if (count > 0) copy_char_halfwords((static_cast<long long>(count) + 1) / 2, status);
}

void cvp_convert_text_pair(int* status) {
  if (*status != 0) return;
  long long a = word_value(status);
  long long b = word_value(status);
  if (*status != 0) return;
  if (a < 0 || b < 0) {
    *status = CVP_FAILED;
    return;
  }
  copy_char_halfwords((a + b + 1) / 2, status);
}

void cvp_convert_numeric_item(int* layout, int* status) {
  if (*status != 0) return;
  const int number_type = layout[2];
  const int s = layout[4];
  if (s <= 0) return;
  switch (number_type) {
    case 1:
      copy_shorts(s, status);
      return;
    case 3:
      // A halfword left over would shift every later field of the copy.
      if (s % 2 != 0) {
        *status = CVP_NO_VARIANT;
        return;
      }
      copy_words(s / 2, status);
      return;
    case 4:
      if (s % 4 != 0) {
        *status = CVP_NO_VARIANT;
        return;
      }
      copy_reals(s / 4, status);
      return;
    default:
      // Numbers of a kind the copy does not know: copying nothing would misalign the
      // rest of the file, so the walk stops.
      *status = CVP_NO_VARIANT;
      return;
  }
}

void cvp_convert_structured_item(int* code, int* status) {
  if (*status != 0) return;
  if (*code == CVP_PLOT_ITEM_CODE) {
    copy_reals(5, status);
    cvp501(status);
    copy_char_halfwords(86, status);
    return;
  }
  int d[ST000_MAX + 1] = {};
  st000(code, d);
  d[ST000_MAX] = 0;  // the runs end inside the buffer whatever the host gave
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) {
    *status = CVP_NO_LAYOUT;
    return;
  }
  if (d[0] == 1) cvp501(status);
  for (int t = 0; t < d[1] && *status == 0; ++t) cvp_convert_text(status);
  for (int i = 2; i < ST000_MAX && d[i] != 0 && *status == 0; ++i) {
    if (d[i] > 0) {
      copy_shorts(d[i], status);
    } else {
      copy_reals(-static_cast<long long>(d[i]), status);
    }
  }
}

void cvp_convert_record_block(int* type, int* subtype, int* status) {
  if (*status != 0) return;
  // The item count is a halfword taken without sign extension, as the reader of the
  // local representation takes it: a block of 32,768 items or more copies as it reads.
  const int items = static_cast<std::uint16_t>(short_value(status));
  int code = word_value(status);
  if (*status != 0) return;
  int layout[5] = {};
  rm507(&code, layout);
  int feature_class = 0;
  cvp_record_layout_of_code(&code, &feature_class);
  const bool word_items = is_word_item_code(code);
  for (int i = 1; i <= items && *status == 0; ++i) {
    if (layout[0] != 0) {
      cvp_convert_structured_item(&code, status);
    } else if (layout[1] != 0 && layout[3] == 0) {
      // A plain item of one integer, laid out as the readers read it: the numbers of
      // the record's number type and halfword count (one 16-bit integer for a layout
      // of number type 1 and one halfword).
      cvp_convert_numeric_item(layout, status);
    } else if (layout[3] != 0) {
      cvp_convert_text(status);
    } else if (word_items) {
      cvp506(status);
    } else if (feature_class != 0) {
      cvp_convert_old_feature_item(&code, status);
    } else if ((*type == 53 && *subtype == 34 && layout[2] == 1 && i >= 6 && i <= 25) ||
               (*type == 131 && items == 95 && layout[2] == 1 && i >= 21 && i <= 95)) {
      // Characters kept in integer records: copied unchanged, the item's halfwords
      // (one in the records that hold them).
      copy_char_halfwords(std::max(layout[4], 1), status);
    } else {
      cvp_convert_numeric_item(layout, status);
    }
  }
}

void cvp_convert_entity(int* end, int* status) {
  *end = 0;
  if (*status != 0) return;
  int n = short_value(status);
  if (*status != 0) return;
  if (n == -1) {
    *end = 1;
    return;
  }
  if (n < 0 || n > kMaxEntityHalfwords) {
    *status = CVP_FAILED;
    return;
  }
  int e[kMaxEntityHalfwords + 1] = {};
  for (int i = 1; i <= n && *status == 0; ++i) {
    if (i >= 5 && i <= 8) {
      e[i] = short_value(status);
    } else {
      cvp501(status);
    }
  }
  if (*status != 0) return;
  if (e[5] < 0) {
    *status = CVP_FAILED;
    return;
  }
  for (int b = 0; b < e[5] && *status == 0; ++b) cvp_convert_record_block(&e[7], &e[8], status);
}

void cvp_convert_entity_stream(int* status) {
  copy_shorts(3, status);  // index table 2
  int end = 0;
  while (*status == 0 && end == 0) cvp_convert_entity(&end, status);
}

// ---------------------------------------------------------------------------
// Sections and trailer
// ---------------------------------------------------------------------------
void cvp_convert_sections(int* status) {
  while (*status == 0) {
    int n = short_value(status);
    if (*status != 0) return;
    if (n < 4) {
      *status = CVP_FAILED;
      return;
    }
    int code = short_value(status);
    int link1 = short_value(status);
    int link2 = short_value(status);
    int flag = short_value(status);
    copy_shorts(n - 4, status);
    if (*status != 0) return;
    switch (code) {
      case 2:
        if (flag == 0) {
          cvp501(status);
        } else {
          cvp_convert_text_pair(status);
        }
        break;
      case 3:
      case 4: {
        int section_status = 0;
        cvp_convert_cm_ess_section(&code, &section_status);
        if (section_status != 0) *status = CVP_SECTION_FAILED;
        break;
      }
      case 5:
        if (flag != 0) *status = cvp710_part_section(0);
        break;
      default:
        break;
    }
    if (link1 == 0 && link2 == 0) return;
  }
}

void cvp_convert_trailer(int* status) {
  for (int i = 0; i < 2 && *status == 0; ++i) {
    cvp501(status);
    // A trailer cut short by the end of the file is accepted.
    if (*status == FM_STATUS_EOF) {
      *status = 0;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// The whole file
// ---------------------------------------------------------------------------
int cvp_convert_part_file(int* input, bool* pattern, int* output) {
  zjhost::GlobalBlock& block = cvp1();
  block.set_int(sizeof(int) * zjhost::files::kCvpInputId, *input);
  block.set_int(sizeof(int) * zjhost::files::kCvpOutputId, *output);
  block.set_int(sizeof(int) * 134, 1);
  for (int i = 135; i <= 143; ++i) block.set_int(sizeof(int) * i, 0);
  block.set_int(sizeof(int) * 147, 0);

  int st = 0;
  // The walk starts at the first data halfword whatever the open read before.
  fm1320(input, &st);
  int section[2] = {-1, -1};
  cvp_convert_header(&st, section);
  if (st != 0) return st;
  if (*pattern) return convert_pattern_file();

  cvp_convert_index_table(&st);
  cvp_convert_entity_stream(&st);
  if (st == 0 && section[0] != -1) cvp_convert_sections(&st);
  cvp_convert_trailer(&st);
  return st;
}

int PART__convert_zj_partfile_to_temp(int* input, int* file_type, bool* pattern, int* output) {
  *output = -1;
  if (*pattern) {
    zjhost::GlobalBlock* patern = zjhost::block("patern");
    if (patern != nullptr) patern->set_int(CVP_PATERN_FLAG_OFFSET, 1);
  }
  varnel::HostArray<char> directory;
  varnel::HostArray<char> name;
  varnel::HostArray<char> spec;
  int st = map_cfi_status(CFI_ask_temporary_directory(directory.out()));
  if (st != 0) return st;
  st = map_cfi_status(CFI_create_unique_filename(name.out()));
  if (st != 0) return st;
  st = map_cfi_status(CFI_merge_filespec(directory.get(), name.get(), *file_type, spec.out()));
  if (st != 0) return st;
  int fid = -1;
  st = map_cfi_status(CFI_open_file(spec.get(), FM_MODE_CREATE, *file_type, 1, &fid));
  if (st < 0) return st;
  if (st != 0 || fid < 0) return CVP_FAILED;

  // From here on the new file is deleted on every failure, exceptions included.
  int current = fid;
  varnel::ModeGuard discard([&current] {
    if (current < 0) return;
    int mode = 1;
    int close_status = 0;
    fm1400(&current, &mode, &close_status);
  });
  int header_words = FM_HEADER_HALFWORDS;
  fm1430(&fid, &header_words, &st);
  if (st != 0) return CVP_FAILED;
  int walk = cvp_convert_part_file(input, pattern, &fid);
  int in_unused = 0;
  cvp_ask_file_ids(&in_unused, &current);
  if (walk != 0) return CVP_FAILED;
  fm1320(&current, &st);
  if (st < 0) return st;
  *output = current;
  discard.release();
  return 0;
}

int PART_convert_zj_partfile(Orv::Part::PartFileStream* stream, int file_type, bool pattern, int source_rep) {
  int saved_source = 0;
  int saved_dest = 0;
  mach_ftn_get_source(&saved_source);
  mach_ftn_get_dest(&saved_dest);
  // The host's settings are the caller's again on every return, exceptions included.
  varnel::ModeGuard restore([saved_source, saved_dest] {
    // Each setting is restored whatever became of the one before.
    varnel::clean_up("mach_ftn_set_source", [&] { mach_ftn_set_source(&saved_source); }, true);
    varnel::clean_up("mach_ftn_set_dest", [&] { mach_ftn_set_dest(&saved_dest); }, true);
    varnel::clean_up("mach_ftn_set_conversion", [] {
      int conversion = 0;
      mach_ftn_set_conversion(&conversion);
    }, true);
  });
  mach_ftn_set_source(&source_rep);
  int local = 0;
  mach_ftn_local(&local);
  mach_ftn_set_dest(&local);
  int conversion = 0;
  mach_ftn_set_conversion(&conversion);
  if (conversion == 0) return 0;
  if (stream == nullptr) return CVP_FAILED;

  // From here the file that was opened is given up on every path, errors included;
  // the stream then names the copy, or no file.
  stream->AddReference();
  int output = -1;
  int result = CVP_FAILED;
  try {
    int input = PART_ask_file_id(stream);
    result = PART__convert_zj_partfile_to_temp(&input, &file_type, &pattern, &output);
  } catch (...) {
    varnel::clean_up("PART_abort_part_file", [stream] { PART_abort_part_file(stream); });
    varnel::clean_up("SetCfiStream", [stream] { stream->SetCfiStream(-1); }, true);
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  try {
    PART_abort_part_file(stream);
    stream->SetCfiStream(result != 0 ? -1 : output);
  } catch (...) {
    // The copy goes with the error: the caller learns of no file but the stream's.
    if (result == 0 && output >= 0) {
      varnel::clean_up("fm1400", [output] {
        const int remove = 1;
        int status = 0;
        fm1400(&output, &remove, &status);
      });
    }
    varnel::clean_up("SetCfiStream", [stream] { stream->SetCfiStream(-1); }, true);
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  return result;
}
