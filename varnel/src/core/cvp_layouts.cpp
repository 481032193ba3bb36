// Record layouts of their own for the machine-representation copy: the items of the
// old feature records, whose field counts follow from bits of their record code, and
// the records of the concept-model and expression sections, described by a field-type
// table filled per file revision from the section layouts.
#include <cstring>

#include "core/part_convert_rep.h"
#include "geometry/pre_v10_sections.h"
#include "zjhost/files.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace pv = varnel::pre_v10;

namespace {

// Layout class of an old feature record by k = (code >> 5) & 0x3FF.
struct ClassOfK {
  int k;
  int layout_class;
};
// The k values are unique, and a k that is not listed gets class 0, which means no layout. For
// example, code 12896 gives 12896 >> 5 = 403 and so class 2.
constexpr ClassOfK kClassOfK[] = {
    {382, 4},  {384, 6},  {385, 7},  {386, 8},  {394, 12}, {395, 13}, {403, 2},  {421, 14}, {422, 15},
    {423, 16}, {424, 17}, {425, 18}, {432, 11}, {434, 10}, {435, 5},  {439, 3},  {516, 9},
};

// Field counts (reals, then 32-bit values and 16-bit integers in the order of the
// class, then character halfwords) of classes 2 to 18.
struct Counts {
  int c1, c2, c3, c4;
};
// Indexed by layout class; rows 0 and 1 only keep the index direct, as no k maps to them. Class 2
// takes 11 reals, 1 word, 11 shorts and 10 halfwords: 88 + 4 + 22 + 20 = 134 bytes.
constexpr Counts kCounts[19] = {
    {0, 0, 0, 0},     {0, 0, 0, 0},    {11, 1, 11, 10}, {40, 0, 40, 100}, {100, 0, 60, 0},
    {60, 0, 40, 0},   {20, 0, 30, 0},  {10, 0, 20, 0},  {40, 0, 40, 0},   {90, 0, 90, 20},
    {90, 0, 90, 0},   {50, 0, 50, 80}, {18, 20, 4, 0},  {18, 20, 4, 0},   {5, 0, 50, 0},
    {12, 0, 22, 0},   {12, 0, 22, 0},  {12, 0, 7, 0},   {8, 0, 23, 0},
};

// Field types of the table.
constexpr int kTypeInt = 0;
constexpr int kTypeReal = 2;
constexpr int kTypeText = 3;
constexpr int kTypeByte = 4;
constexpr int kTypeNothing = 6;

// Holds the field descriptors, the field counts per code, the values of the record being copied,
// the extra-field list and the global types. It is allocated once and refilled for each section,
// so its contents count only for the section in progress.
int* g_table = nullptr;  // process-wide, from the host's persistent storage

int field_type_of(pv::FieldKind kind) {
  switch (kind) {
    case pv::FieldKind::Int: return kTypeInt;
    case pv::FieldKind::Real: return kTypeReal;
    case pv::FieldKind::Text: return kTypeText;
    case pv::FieldKind::Byte: return kTypeByte;
  }
  return kTypeNothing;
}

// A descriptor holds the number of variants at 0, then blocks of ten ints with the (field, value)
// conditions of each variant, and the variants' types from 71 on. Variant 1 thus has its first
// condition at 11 and 12 and its type at 72. The indices are not checked here.
int* descriptor(int code, int field) {
  return g_table + (code * pv::kMaxFieldsPerRecord + field) * CVP_FIELD_DESCRIPTOR_INTS;
}

void fill_field_types(int revision) {
  int* t = g_table;
  // Clearing the whole table also drops the descriptors of the previous revision and the values of
  // the last record.
  std::memset(t, 0, sizeof(int) * CVP_FIELD_TABLE_INTS);
  for (int code = 0; code <= pv::kMaxXRecordCode; ++code) {
    const pv::XRecordLayout* layout = pv::x_record_layout(code, revision);
    int field = 0;
    for (const pv::FieldRun& run : layout->runs) {
      if (run.count == 0) break;
      // The field number runs on across the runs: runs of 3 and 2 fields fill fields 0 to 2 and 3
      // to 4. The cap keeps a long layout from writing into the descriptors of the next code.
      for (int i = 0; i < run.count && field < pv::kMaxFieldsPerRecord; ++i, ++field) {
        int* d = descriptor(code, field);
        if (field == layout->variant_field) {
          d[0] = layout->variant_count;
          for (int v = 0; v < layout->variant_count; ++v) {
            d[1 + 10 * v] = layout->variants[v].condition_field;
            d[2 + 10 * v] = layout->variants[v].condition_value;
            // Ends the condition list after its single pair; cvp_ask_field_type stops at this -1.
            d[3 + 10 * v] = -1;
            d[71 + v] = field_type_of(layout->variants[v].kind);
          }
        } else {
          d[0] = 1;
          d[1] = -1;
          d[71] = field_type_of(run.kind);
        }
      }
    }
    t[CVP_FIELD_COUNTS + code] = field;
  }
  // The extra-field list: at most two entries, a code of -1 ends it.
  int e = 0;
  for (const pv::ExtraField& x : pv::extra_fields()) {
    if (e == 2) break;
    int* entry = t + CVP_FIELD_EXTRA_LIST + 4 * e++;
    entry[0] = x.code;
    entry[1] = x.field;
    entry[2] = x.condition_field;
    entry[3] = x.condition_value;
  }
  // The end mark is needed only for a list of fewer than two entries, as copy_x_record never reads
  // past the second.
  if (e < 2) t[CVP_FIELD_EXTRA_LIST + 4 * e] = -1;
  // Every global is a 32-bit value (already 0).
}

// One byte copied unchanged, its value given back (the section tags).
void copy_byte_value(char* c, int* st) {
  int in = 0;
  int out = 0;
  cvp_ask_file_ids(&in, &out);
  *c = 0;
  // A failed read leaves here with its status and nothing written. After the write, only a
  // negative status counts as a failure.
  fm1103(&in, c, st);
  if (*st != 0) return;
  fm1203(&out, c, st);
  if (*st > 0) *st = 0;
}

// A structure int of the section: 16 bits up to revision 12, 32 bits from 13 on.
int structure_int(bool wide, int* st) {
  int v = 0;
  if (wide) {
    cvp503(&v, st);
  } else {
    cvp505(&v, st);
  }
  // A failed copy gives 0, which a caller could take for a real value, so the status has to be
  // tested as well.
  return *st == 0 ? v : 0;
}
void skip_structure_int(bool wide, int* st) {
  if (wide) {
    cvp506(st);
  } else {
    cvp501(st);
  }
}

void copy_global(int type, int* st) {
  switch (type) {
    case kTypeReal: cvp504(st); return;
    case kTypeByte: cvp_copy_byte(st); return;
    // Integers and any type without a case of its own are copied as one 32-bit value.
    default: cvp506(st); return;
  }
}

// One record of an `X` item, whose id is already copied.
void copy_x_record(bool wide, int* st) {
  // The size counts the bytes after these two integers, which is why the count of copied bytes
  // starts at 0 below.
  int code = structure_int(wide, st);
  long long size = structure_int(wide, st);
  if (*st != 0) return;
  // The code indexes the table, so it must be in range before any look-up.
  if (code < 0 || code > pv::kMaxXRecordCode || size < 0) {
    *st = CVP_NO_VARIANT;
    return;
  }
  int* values = g_table + CVP_FIELD_VALUES;
  const int fields = g_table[CVP_FIELD_COUNTS + code];
  long long counted = 0;
  // A record holds only what its size says: fields beyond it are not in the file, and
  // what is left of a field that does not fit is copied as bytes below.
  bool fits = true;
  for (int f = 0; f < fields && fits && *st == 0; ++f) {
    // Only integer fields store their value here, for the conditions of variants and extra fields.
    // A field of another kind compares as 0, not as what an earlier record left.
    values[f] = 0;
    int type = 0;
    cvp_ask_field_type(&code, &f, &type, st);
    if (*st != 0) return;
    const long long room = size - counted;
    switch (type) {
      case kTypeInt:
        // With a size of 10 and three integer fields, two take 8 bytes and the third finds room
        // for 2: the field loop ends and those 2 go out as plain bytes.
        if (room < 4) {
          fits = false;
          break;
        }
        cvp503(&values[f], st);
        counted += 4;
        break;
      case kTypeReal:
        if (room < 8) {
          fits = false;
          break;
        }
        cvp504(st);
        counted += 8;
        break;
      case kTypeText:
        // Text has no length of its own and takes all that is left of the record.
        for (long long i = 0; i < room && *st == 0; ++i) cvp_copy_byte(st);
        counted += room;
        break;
      case kTypeByte:
        if (room < 1) {
          fits = false;
          break;
        }
        cvp_copy_byte(st);
        counted += 1;
        break;
      default:
        break;
    }
    // An extra 32-bit value follows field f when the entry names this code and field and its
    // condition field holds the wanted value. It counts towards the record's size like a field.
    for (int e = 0; e < 2 && fits && *st == 0; ++e) {
      const int* x = g_table + CVP_FIELD_EXTRA_LIST + 4 * e;
      if (x[0] == -1) break;
      if (x[0] != code || x[1] != f || x[2] < 0 || x[2] >= pv::kMaxFieldsPerRecord) continue;
      if (values[x[2]] != x[3]) continue;
      if (size - counted < 4) break;
      cvp506(st);
      counted += 4;
    }
  }
  // Copying exactly up to the stated size keeps the input at the start of the next record, even
  // when the table describes fewer bytes than the record has.
  for (long long i = counted; i < size && *st == 0; ++i) cvp_copy_byte(st);
}

}  // namespace

// ---------------------------------------------------------------------------
// Old feature records
// ---------------------------------------------------------------------------
void cvp_record_layout_of_code(const int* code, int* layout_class) {
  const int k = (*code >> 5) & 0x3FF;
  *layout_class = 0;
  for (const ClassOfK& c : kClassOfK) {
    if (c.k == k) *layout_class = c.layout_class;
  }
}

// All four counts stay 0 when the code has no class or when either of the first two values from
// rm507 is set. The layout class is given back even then, so callers have to test the counts.
void cvp_record_field_counts(const int* code, int* c1, int* c2, int* c3, int* c4, int* layout_class) {
  *c1 = *c2 = *c3 = *c4 = 0;
  cvp_record_layout_of_code(code, layout_class);
  int layout[5] = {};
  rm507(code, layout);
  if (layout[0] != 0 || layout[1] != 0 || *layout_class == 0) return;
  const Counts& n = kCounts[*layout_class];
  *c1 = n.c1;
  *c2 = n.c2;
  *c3 = n.c3;
  *c4 = n.c4;
}

void cvp_convert_old_feature_item(const int* code, int* status) {
  if (*status != 0) return;
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0, layout_class = 0;
  cvp_record_field_counts(code, &c1, &c2, &c3, &c4, &layout_class);
  if (c1 == 0 && c2 == 0 && c3 == 0 && c4 == 0) {
    *status = CVP_NO_LAYOUT;
    return;
  }
  for (int i = 0; i < c1 && *status == 0; ++i) cvp504(status);
  // These two classes hold the 16-bit integers before the 32-bit values, so c2 and c3 change their
  // meaning. Class 12 is 18 reals, 20 shorts and 4 words: 144 + 40 + 16 = 200 bytes.
  if (layout_class == 12 || layout_class == 13) {
    for (int i = 0; i < c2 && *status == 0; ++i) cvp501(status);
    for (int i = 0; i < c3 && *status == 0; ++i) cvp506(status);
  } else {
    for (int i = 0; i < c2 && *status == 0; ++i) cvp506(status);
    for (int i = 0; i < c3 && *status == 0; ++i) cvp501(status);
  }
  for (int i = 0; i < c4 && *status == 0; ++i) cvp502(status);
}

// ---------------------------------------------------------------------------
// Concept-model and expression sections
// ---------------------------------------------------------------------------
int* cvp_alloc_field_type_table() {
  // A failed allocation leaves the pointer null, so a later call tries again.
  if (g_table == nullptr) {
    g_table = static_cast<int*>(SM_alloc_persistent(sizeof(int) * CVP_FIELD_TABLE_INTS));
    if (g_table != nullptr) std::memset(g_table, 0, sizeof(int) * CVP_FIELD_TABLE_INTS);
  }
  return g_table;
}

void cvp_fill_field_types() { fill_field_types(0); }
void cvp_fill_field_types_v9() { fill_field_types(9); }

// Picks the type from the values of the current record, so the fields a condition names must have
// been copied before this is asked. On failure the type is kTypeNothing and the status
// CVP_NO_VARIANT.
void cvp_ask_field_type(const int* code, const int* field, int* type, int* status) {
  *type = kTypeNothing;
  if (g_table == nullptr || *code < 0 || *code > pv::kMaxXRecordCode || *field < 0 ||
      *field >= pv::kMaxFieldsPerRecord) {
    *status = CVP_NO_VARIANT;
    return;
  }
  const int* d = descriptor(*code, *field);
  const int* values = g_table + CVP_FIELD_VALUES;
  const int variants = d[0];
  int chosen = -1;
  // A single variant is taken without looking at its conditions.
  if (variants == 1) {
    chosen = 0;
  } else if (variants > 1 && variants <= pv::kMaxVariants) {
    // The first variant whose pairs all hold wins, so the order of the variants matters. One whose
    // list starts with -1 holds for any record.
    for (int v = 0; v < variants && chosen < 0; ++v) {
      bool holds = true;
      for (int p = 0; p < pv::kMaxConditionPairs; ++p) {
        const int f = d[1 + 10 * v + 2 * p];
        if (f == -1) break;
        if (f < 0 || f >= pv::kMaxFieldsPerRecord || values[f] != d[2 + 10 * v + 2 * p]) {
          holds = false;
          break;
        }
      }
      if (holds) chosen = v;
    }
  }
  if (chosen < 0) {
    *status = CVP_NO_VARIANT;
    return;
  }
  *type = d[71 + chosen];
  if (*type == 1 || *type == 5) *type = kTypeInt;
}

void cvp_copy_bytes(const int* count, int* status) {
  for (int i = 0; i < *count && *status == 0; ++i) cvp_copy_byte(status);
}

// Copies a section item by item: each tag byte is written out first and then decides how the data
// after it is read. The table must be filled for the file's revision before the first record, as
// copy_x_record takes its layouts from there. An incoming status is overwritten; the loop ends at
// the end tag or at the first status that is not 0.
void cvp_convert_cm_ess_section(const int* section_code, int* status) {
  if (cvp_alloc_field_type_table() == nullptr) {
    *status = CVP_FAILED;
    return;
  }
  *status = 0;
  int revision = 0;
  mach_ftn_get_revision(&revision);
  // Revisions 9 and 10 share the layouts of revision 9; every other revision uses those asked for
  // with revision 0.
  if (revision == 9 || revision == 10) {
    cvp_fill_field_types_v9();
  } else {
    cvp_fill_field_types();
  }
  const bool wide = pv::structure_int_bytes(revision) == 4;
  const bool concept_model = *section_code == pv::kSectionConceptModel;
  const int* global_types = g_table + (concept_model ? CVP_GLOBAL_TYPES_CM : CVP_GLOBAL_TYPES_ESS);
  const int max_globals = concept_model ? pv::kMaxGlobalsConceptModel : pv::kMaxGlobalsExpressions;

  while (*status == 0) {
    char tag = 0;
    copy_byte_value(&tag, status);
    if (*status != 0 || tag == pv::kItemEnd) return;
    switch (tag) {
      case pv::kItemSkipRun:
        // The closing -1 is copied too. A failed read gives 0, not -1, so it is the status test
        // that ends the loop then.
        while (*status == 0 && structure_int(wide, status) != -1) {
        }
        break;
      case pv::kItemGlobals: {
        const int count = structure_int(wide, status);
        if (*status != 0) return;
        // The count comes from the file and indexes the section's global types, so it is held to
        // the maximum for that kind of section.
        if (count < 0 || count > max_globals) {
          *status = CVP_NO_VARIANT;
          return;
        }
        for (int g = 0; g < count && *status == 0; ++g) copy_global(global_types[g], status);
        break;
      }
      case pv::kItemBodyCount:
      case pv::kItemIgnored:
        skip_structure_int(wide, status);
        break;
      case pv::kItemRecords:
        while (*status == 0) {
          // Reads the id of the next record or the end mark; both are already written out when
          // they are compared.
          if (structure_int(wide, status) == pv::kEndOfRecords || *status != 0) break;
          copy_x_record(wide, status);
        }
        break;
      default:
        break;
    }
  }
}
