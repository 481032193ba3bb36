// Kanji text entities: old releases kept Japanese text in entities of type 13 that
// hold their characters as JIS row and cell numbers. Each becomes an ordinary note
// with the font "kanji", its text re-encoded in the host's current multibyte code set
// (EUC-JP or Shift_JIS), placed through a coordinate system made at its origin.
#include <cmath>
#include <cstring>
#include <utility>

#include "drafting/kanji.h"
#include "drafting/pmi.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/evaluators.h"
#include "zjhost/modeling.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/simulation.h"
#include "zjhost/smart_objects.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/kanji";
constexpr int kKanjiType = 13;
constexpr int kFontTableType = 27;
constexpr int kCodeSetEuc = 2;
constexpr int kCodeSetSjis = 3;
// Longest piece of a note line. Decided: the host's split counts bytes, as the text
// records that keep note lines do, so a line of two-byte characters gives pieces of
// 66 characters. A Kanji line holds only two-byte characters and no blank, so a cut at
// this even count always falls between two characters.
constexpr int kNoteLineLimit = 132;
constexpr double kDegreesPerRadian = 57.29577951308235;
// Words of the block acom that hold the work coordinate system.
constexpr std::size_t kAcomWcsMatrixTag = 4964;
constexpr std::size_t kAcomWcsOrigin = 1512;
constexpr std::size_t kAcomWcsMappedZ = 1032;
constexpr std::size_t kAcomWcsMatrix = 1440;

varnel::OnceEnv force_conversion("ZJII_FORCE_KANJI_CONVERSION");
varnel::OnceEnv no_conversion("ZJII_NO_KANJI_CONVERSION");

// Whether the conversion is switched off, decided on the first call for the process.
struct KanjiSwitch {
  bool decided = false;
  bool off = false;
};
KanjiSwitch& kanji_switch() {
  static auto* s = new KanjiSwitch;
  return *s;
}
[[maybe_unused]] const bool kSwitchReset =
    (zjhost::register_reset_hook("kanji switch", [] { kanji_switch() = KanjiSwitch{}; }), true);

bool kanji_conversion_off() {
  KanjiSwitch& s = kanji_switch();
  if (!s.decided) {
    const bool force = force_conversion.defined();
    bool off = no_conversion.defined();
    if (off && force) {
      ERROR_lprintf("Forcing conversion of Kanji objects due to ZJII_FORCE_KANJI_CONVERSION\n");
      off = false;
    }
    s.off = off;
    s.decided = true;
  }
  return s.off;
}

void* alloc_or_raise(std::size_t bytes) {
  void* p = SM_alloc(bytes);
  if (p == nullptr) varnel::no_storage(kSourceFile, __LINE__, "%zu bytes of Kanji text", bytes);
  return p;
}

// An array of lines from the converters, freed on every path.
class KanjiLines {
 public:
  KanjiLines() = default;
  ~KanjiLines() { reset(); }
  KanjiLines(const KanjiLines&) = delete;
  KanjiLines& operator=(const KanjiLines&) = delete;
  void set(char** lines, int count) {
    reset();
    lines_ = lines;
    count_ = count;
  }
  char** get() const { return lines_; }
  int count() const { return count_; }
  char** release() {
    count_ = 0;
    return std::exchange(lines_, nullptr);
  }
  void reset() noexcept {
    char** lines = std::exchange(lines_, nullptr);
    int count = std::exchange(count_, 0);
    if (lines == nullptr) return;
    for (int i = 0; i < count; ++i)
      if (char* l = lines[i]) varnel::clean_up("SM_free", [l] { SM_free(l); });
    varnel::clean_up("SM_free", [lines] { SM_free(lines); });
  }

 private:
  char** lines_ = nullptr;
  int count_ = 0;
};

// Note data freed on every path.
class NoteData {
 public:
  NoteData() : data_(ANN_NOTE_init_creation_defaults()) {
    if (data_ == nullptr) varnel::no_storage(kSourceFile, __LINE__, "the data of a note");
  }
  ~NoteData() {
    if (ANN_NOTE_data_s* d = std::exchange(data_, nullptr))
      varnel::clean_up("ANN_NOTE_free_data", [d] { ANN_NOTE_free_data(d); });
  }
  NoteData(const NoteData&) = delete;
  NoteData& operator=(const NoteData&) = delete;
  ANN_NOTE_data_s* operator->() const { return data_; }
  ANN_NOTE_data_s* get() const { return data_; }
  // Frees now, so that an error of the host reaches the caller.
  void free() {
    if (ANN_NOTE_data_s* d = std::exchange(data_, nullptr)) ANN_NOTE_free_data(d);
  }

 private:
  ANN_NOTE_data_s* data_;
};

bool usable_divisor(double d) { return std::isfinite(d) && d != 0.0; }

// The pieces of every line as host texts (from SM_alloc); `count` in: the lines, out:
// the pieces.
TEXT_t* kanji_split_lines(char** lines, int* count, int* total_length) {
  *total_length = 0;
  std::vector<TEXT_t> texts;
  varnel::ModeGuard free_texts([&texts] {
    for (TEXT_t t : texts) varnel::clean_up("TEXT_free", [t] { TEXT_free(t); });
  });
  for (int i = 0; i < *count; ++i) {
    int pieces_count = 0;
    char** pieces = nullptr;
    DRF_split_drafting_text(lines[i], kNoteLineLimit, &pieces_count, &pieces);
    KanjiLines pieces_owner;
    pieces_owner.set(pieces, pieces != nullptr ? pieces_count : 0);
    for (int k = 0; k < pieces_owner.count(); ++k) {
      texts.push_back(TEXT_init_string(pieces[k]));
      *total_length += TEXT_strlen(texts.back());
    }
  }
  TEXT_t* out = nullptr;
  if (!texts.empty()) {
    out = static_cast<TEXT_t*>(alloc_or_raise(texts.size() * sizeof(TEXT_t)));
    for (std::size_t k = 0; k < texts.size(); ++k) out[k] = texts[k];
  }
  free_texts.release();
  *count = static_cast<int>(texts.size());
  return out;
}

// Makes the coordinate system the work coordinate system, with the words of acom
// that describe it.
void kanji_set_wcs(tag_t csys) {
  double matrix[9], origin[3];
  v6062(&csys, matrix, origin);
  if (tag_t current = WCS_ask_tag(); current != NULL_TAG)
    RM_change_entity_class(current, Orv::CSYSTEMClassId, 0, nullptr);
  if (zjhost::GlobalBlock* acom = zjhost::block("acom")) {
    acom->set_tag(kAcomWcsMatrixTag, csys != NULL_TAG ? ES_ask_matrix_tag_of_entity(csys) : NULL_TAG);
    for (std::size_t i = 0; i < 3; ++i) acom->set_real(kAcomWcsOrigin + 8 * i, origin[i]);
    double mapped[3];
    h100(matrix, origin, mapped);
    acom->set_real(kAcomWcsMappedZ, mapped[2]);
    for (std::size_t i = 0; i < 9; ++i) acom->set_real(kAcomWcsMatrix + 8 * i, matrix[i]);
  }
  WCS_set_tag(csys);
  if (csys != NULL_TAG) RM_change_entity_class(csys, Orv::CSYSTEMClassId, 1, nullptr);
}

tag_t kanji_place_wcs(tag_t entity, const double origin[3]) {
  return ES_create_csys_in_wkpt(ES_ask_matrix_tag_of_entity(entity), origin, 1);
}

// Reads an entity's code list through the converter and its placement into the note
// data; returns the lines (null when none).
char** kanji_read_entity(tag_t entity, kanji_converter_t converter, int* line_count, ANN_NOTE_data_s* data) {
  *line_count = 0;
  const int n = es1321(entity, 3, 1);
  char** lines = nullptr;
  if (n > 0) {
    varnel::HostArray<int> values(static_cast<int*>(alloc_or_raise(static_cast<std::size_t>(n) * sizeof(int))), n);
    std::memset(values.get(), 0, static_cast<std::size_t>(n) * sizeof(int));
    es1309(entity, n, values.get());
    int problem = 0;
    lines = converter(n, values.get(), line_count, &problem);
  }
  KanjiLines owner;
  owner.set(lines, *line_count);
  data->width = varnel::saturating_add(ES_ask_line_width(entity), 1);
  double height = es1303(entity);
  data->angle = es1304(entity);
  es1305(entity, data->origin);
  data->vertical = es1302(entity) == 2 ? 1 : 0;
  const double a = es1306(entity), b = es1307(entity), c = es1308(entity);
  // A factor of 0 (or not a number) leaves the creation defaults of what it divides.
  // Sizes past the double range are held to the largest real.
  if (usable_divisor(a)) {
    height = varnel::saturating_real(height * a);
    data->line_spacing = varnel::saturating_real(b / a);
    data->char_width_factor = varnel::saturating_real(c / a);
  }
  data->char_height = height;
  return owner.release();
}

struct KanjiContext {
  kanji_converter_t converter;
  int font;
  double width_unit;
};

void kanji_convert_entity(tag_t entity, const KanjiContext& k) {
  NoteData data;
  data->int_92 = 1;
  data->real_72 = 1.0;
  data->colour = ES_ask_entity_color(entity);
  int line_count = 0;
  KanjiLines lines;
  {
    char** read = kanji_read_entity(entity, k.converter, &line_count, data.get());
    lines.set(read, line_count);
  }
  *data->orientation = data->vertical != 0 ? 3 : 1;
  if (lines.get() == nullptr) {
    ERROR_lprintf("A null locale string is returned");
    data.free();
    return;
  }
  data->font = k.font;
  if (usable_divisor(k.width_unit))
    data->char_width_factor = varnel::saturating_real(data->char_width_factor / k.width_unit);
  const double height = data->char_height;
  // (An origin moved past the double range is held to the largest real.)
  data->origin[0] = varnel::saturating_real(data->origin[0] - std::sin(data->angle) * height);
  data->origin[1] = varnel::saturating_real(data->origin[1] + std::cos(data->angle) * height);
  data->angle = varnel::saturating_real(data->angle * kDegreesPerRadian);

  kanji_set_wcs(kanji_place_wcs(entity, data->origin));

  int count = lines.count(), total = 0;
  data->lines = kanji_split_lines(lines.get(), &count, &total);
  data->line_count = data->lines != nullptr ? count : 0;
  lines.reset();

  tag_t note = NULL_TAG;
  const int code = Orv::Annot::BasicNoteFactory::FromNoteData(data.get(), &note);
  if (code != 0) note = NULL_TAG;
  if (note != NULL_TAG) {
    ES_VDG_remove(note, NULL_TAG);
    varnel::HostArray<tag_t> views;
    ES_VDG_ask_all_views(entity, views.count_out(), views.out());
    for (int i = 0; views.get() != nullptr && i < views.count(); ++i) ES_VDG_make_dependent(note, views[i]);
    ES_copy_all_attributes(entity, note, false);
    ATTR_copy_all_users(entity, note);
    if (tag_t group = es1506(entity); group != NULL_TAG && GROUP_add_member_to_group(group, note) != 0)
      ERROR_note(kSourceFile, __LINE__, "Failed to add converted entity to group");
    ES_layer_move_entity(note, ES_ask_entity_layer(entity));
  }
  data.free();
  if (note == NULL_TAG) {
    const char* text = code != 0 ? ERROR_decode(code) : nullptr;
    ERROR_lprintf("Unable to convert to note: (%d) %s", code, text != nullptr ? text : "");
    return;
  }
  RM_display_data_t display{{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(entity, false, &display);
  if (display.flags[0] != 0) ES_write_blank_status(note, 1);
  UPDATE_log_entity_to_delete(entity);
}

// The line walk both encoders share: the number of whole lines of the list, each a
// count followed by its codes and the list ended by a count of 0 within the values.
int kanji_count_lines(int n, const int* codes, int* problem) {
  int lines = 0;
  for (int i = 0; i < n && codes[i] != 0;) {
    const int count = codes[i];
    // A negative count, or a line whose end or terminating 0 lies past the values.
    if (count < 0 || count >= n - i - 1) {
      *problem = 1;
      break;
    }
    ++lines;
    i += count + 1;
  }
  if (*problem != 0) ERROR_lprintf("+++ Kanji Entity conversion problem.  Converting %d lines.\n", lines);
  return lines;
}

bool valid_jis(int row, int cell) { return row >= 1 && row <= 94 && cell >= 1 && cell <= 94; }

void euc_bytes(int row, int cell, unsigned char out[2]) {
  out[0] = static_cast<unsigned char>(row + 160);
  out[1] = static_cast<unsigned char>(cell + 160);
}

void sjis_bytes(int row, int cell, unsigned char out[2]) {
  const int j1 = row + 32, j2 = cell + 32;
  out[0] = static_cast<unsigned char>(((j1 + 1) >> 1) + (j1 < 95 ? 112 : 176));
  if (row % 2 == 0)
    out[1] = static_cast<unsigned char>(j2 + 126);
  else
    out[1] = static_cast<unsigned char>(j2 >= 96 ? j2 + 32 : j2 + 31);
}

char** kanji_encode(int n, const int* codes, int* line_count, int* problem,
                    void (*bytes)(int row, int cell, unsigned char out[2])) {
  *line_count = 0;
  *problem = 0;
  const int lines = kanji_count_lines(n, codes, problem);
  if (lines == 0) return nullptr;
  KanjiLines out;
  out.set(static_cast<char**>(alloc_or_raise(static_cast<std::size_t>(lines) * sizeof(char*))), lines);
  std::memset(out.get(), 0, static_cast<std::size_t>(lines) * sizeof(char*));
  int i = 0;
  for (int l = 0; l < lines; ++l) {
    const int count = codes[i];
    auto* line = static_cast<unsigned char*>(alloc_or_raise(2 * (static_cast<std::size_t>(count) + 1)));
    out.get()[l] = reinterpret_cast<char*>(line);
    int at = 0;
    for (int k = 1; k <= count; ++k) {
      const int code = codes[i + k];
      const int row = code / 100, cell = code % 100;
      if (!valid_jis(row, cell)) {
        *problem = 1;
        continue;
      }
      bytes(row, cell, line + at);
      at += 2;
    }
    line[at] = 0;
    i += count + 1;
  }
  if (*problem != 0)
    for (int l = 0; l < lines; ++l) ERROR_lprintf("+++ Kanji Entity Text: %s\n", out.get()[l]);
  *line_count = lines;
  return out.release();
}

}  // namespace

char** kanji_codes_to_euc(int n, const int* codes, int* line_count, int* problem) {
  return kanji_encode(n, codes, line_count, problem, euc_bytes);
}

char** kanji_codes_to_sjis(int n, const int* codes, int* line_count, int* problem) {
  *line_count = 0;
  *problem = 0;
  if (n <= 0) return nullptr;
  return kanji_encode(n, codes, line_count, problem, sjis_bytes);
}

void kanji_convert_to_notes() {
  try {
    if (kanji_conversion_off()) return;
    KanjiContext k{};
    switch (TEXT_cs_get_codeset()) {
      case kCodeSetEuc:
        k.converter = kanji_codes_to_euc;
        break;
      case kCodeSetSjis:
        k.converter = kanji_codes_to_sjis;
        break;
      default:
        return;
    }
    varnel::StorageMark storage;
    const tag_t part = CONTEXT_ask_work_part();
    varnel::TransientModBracket mark(part);
    const tag_t font_table = ES_cycle_entities_by_type(part, kFontTableType, NULL_TAG);
    k.font = ZJFONT_add_font(font_table, "kanji");
    double header[9];
    ZJFONT_ask_font_header(font_table, k.font, header);
    k.width_unit = header[6];
    const tag_t saved_wcs = WCS_ask_tag();
    varnel::ModeGuard restore_wcs([saved_wcs] { kanji_set_wcs(saved_wcs); });
    for (tag_t e = ES_cycle_entities_by_type(part, kKanjiType, NULL_TAG); e != NULL_TAG;
         e = ES_cycle_entities_by_type(part, kKanjiType, e)) {
      // The ladder may run the step twice in one load; deletion is deferred.
      if (UPDATE_is_entity_logged_to_delete(e)) continue;
      kanji_convert_entity(e, k);
    }
    kanji_set_wcs(saved_wcs);
    restore_wcs.release();
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
}
