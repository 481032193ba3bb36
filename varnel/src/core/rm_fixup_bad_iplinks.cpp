// Repair of inter-part links after a part has been loaded.
//
// Records of a part may hold links to objects of other parts: inter-part links,
// foreign links and links inside complex records. Some of them can point into
// files that are no longer valid, into another loaded part where they have no
// business, or nowhere at all. The repair walks every entity of a record-manager
// part, removes the records whose links are broken, logs solid sections (record
// type 198) without a boundary for deletion and shows the user a "Part fixup
// report" of what was removed. Nothing is converted; records are only cleared or
// deleted.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/clean_up_check.h"
#include "support/support.h"
#include "varnel/core.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/ui.h"
#include "zjhost/views.h"

namespace varnel::iplinks {

constexpr const char* kSourceFile = "varnel/no/ind/rm_fixup_bad_iplinks";
constexpr int kLinkReadLine = 335;

// Record-code bits the repair looks at.
constexpr int kLinkBit = 0x1;
constexpr int kComplexBit = 0x2;
constexpr int kForeignBit = 0x8000;
inline int link_kind(int code) { return (code >> 29) & 3; }

// Record-code table indexes of the section check: the section's link to the entity
// that should bound it, and the boundary record that entity must hold.
constexpr int kSectionBoundaryLinkIndex = 1460;
constexpr int kBoundaryRecordIndex = 1328;

constexpr int kSectionType = 198;
constexpr int kLastRecordType = 255;

// Literal codes whose broken links the report names in words of their own.
constexpr int kReferenceSetMembers = 134290657;
constexpr int kViewModifications = 671166977;
constexpr int kViewErasures = 671166945;
constexpr int kSilentCodes[] = {134296033, 134558211, 671161569};

// Host errors of reading a link that mean the link is broken.
constexpr int kDanglingLink = 630017;
constexpr int kInvalidLink = 630055;

// Bounds of the texts the report holds.
constexpr std::size_t kTitleChars = 514;
constexpr std::size_t kLineChars = 514;
constexpr std::size_t kSectionLineChars = 256;

constexpr const char* kReportTitle = "Part fixup report";
// Up to this many lines in all the report is an information dialog; from one more
// on, a message list the user can scroll.
constexpr std::size_t kMaxInformationLines = 15;

// The report: its first two places are kept for the title line and an empty line.
using Report = std::vector<std::string>;

// Formats into at most `max_chars` characters; a longer text is cut there.
std::string bounded(std::size_t max_chars, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string bounded(std::size_t max_chars, const char* format, ...) {
  std::vector<char> buffer(max_chars + 1, '\0');
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer.data());
}

// The user name of an object, or "TAG %u" with `fallback` when it has none.
std::string name_or_tag(tag_t tag, tag_t fallback) {
  std::string name = tag == NULL_TAG ? std::string() : Orv::OM::UserObjectName::Get(tag);
  if (name.empty()) return bounded(kLineChars, "TAG %u", fallback);
  return name;
}

const char* rtc_name(int code) {
  const char* name = RM_ask_rtc_name(code);
  return name != nullptr ? name : "";
}

// The file a stub refers to.
const std::string& stub_file(const Orv::OM::Object* stub) { return stub->stub_file_; }

// The file name of the part a record-manager part object belongs to.
std::string own_file_of(const Orv::OM::Object* part) {
  tag_t owner = PART_ask_part_of_object(OM_ask_object_tag(part));
  if (owner == NULL_TAG) return {};
  const char* name = PART_ask_filename_of_part(owner);
  return name != nullptr ? name : "";
}

// A stub into a file other than the part's own whose name is marked: at least two
// characters long and ending in a blank followed by "R".
bool RM__is_stub_to_marked_file(const Orv::OM::Object* part, const Orv::OM::Object* link) {
  if (link == nullptr || !OM_is_stub(link)) return false;
  const std::string& file = stub_file(link);
  if (file.size() < 2 || file.compare(file.size() - 2, 2, " R") != 0) return false;
  return file != own_file_of(part);
}

// A loaded object whose root object's file head is a record-manager part other
// than the part's own.
bool RM__is_link_to_other_part(const Orv::OM::Object* part, const Orv::OM::Object* link) {
  if (link == nullptr || OM_is_stub(link)) return false;
  const Orv::OM::Object* head = RM_ask_file_head_of_object(link);
  return head != nullptr && head != part;
}

// Whether a link into another part must be cleared: never for a link of kind 2;
// otherwise when reading it finds it dangling or invalid.
bool RM__link_needs_clearing(tag_t entity, int code, int index) {
  if (link_kind(code) == 2) return false;
  const int position = index + 1;
  try {
    rm506(&entity, &code, &position);
    return false;
  } catch (const Orv::Error::Exception& e) {
    if (e.askCode() == kDanglingLink || e.askCode() == kInvalidLink) return true;
    stamp_and_rethrow(kSourceFile, kLinkReadLine);
  } catch (...) {
    stamp_and_rethrow(kSourceFile, kLinkReadLine);
  }
}

// Removes foreign link `record` (1-based) of the code from the entity: a single
// foreign link, or the last element of an array, takes its whole record area
// with it; otherwise the later elements move down by one.
void RM__remove_foreign_link(tag_t entity, int code, int record) {
  Orv::OM::Object* object = RM_ask_non_null_entity(entity);
  Orv::RM_record_area* area = RM_find_record_area(object, code);
  if (area == nullptr) return;
  if (dynamic_cast<Orv::RM_one_one_way_flink_ra*>(area) != nullptr) {
    RM__delete_record_area_object(area);
  } else if (auto* array = dynamic_cast<Orv::RM_one_way_flink_ra*>(area)) {
    if (array->size() <= 1) {
      RM__delete_record_area_object(area);
    } else if (record >= 1 && record <= array->size()) {
      // The array is the entity's records of the code: removing record `record`
      // moves the later ones down and shortens it by one.
      rm311(&entity, &code, &record);
    }
  }
}

void RM__delete_link_record(tag_t entity, int code, int record) { rm311(&entity, &code, &record); }

// The first drawing of the view's part that holds the view; 0 when none.
tag_t RM__find_drawing_of_view(tag_t view) {
  tag_t part = PART_ask_part_of_object(view);
  tag_t rm_part = part == NULL_TAG ? NULL_TAG : PART_ask_rm_part_of_part(part);
  if (rm_part == NULL_TAG) return NULL_TAG;
  RM_type_cursor_t cursor{};
  tag_t drawing = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, RM_TYPE_DRAWING, &drawing, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &drawing)) {
    int position = 0;
    es6232(&drawing, &view, &position);
    if (position > 0) return drawing;
  }
  return NULL_TAG;
}

bool is_silent_code(int code) {
  for (int c : kSilentCodes)
    if (c == code) return true;
  return false;
}

// Adds the report line for broken links of the code in the entity.
void RM__report_bad_links(Report* report, tag_t entity, int code) {
  if (report == nullptr || is_silent_code(code)) return;
  std::string line;
  if (code == kReferenceSetMembers) {
    line = bounded(kLineChars, "Reference set \"%s\" has had bad members removed, may need recreating",
                   name_or_tag(entity, entity).c_str());
  } else if (code == kViewModifications || code == kViewErasures) {
    tag_t drawing = RM__find_drawing_of_view(entity);
    double point[3] = {0.0, 0.0, 0.0};
    double center[3] = {0.0, 0.0, 0.0};
    // Without a drawing there is nothing to map into: the view's own origin stands.
    if (drawing != NULL_TAG) map526(point, &drawing, &entity, center);
    const char* what = code == kViewModifications ? "modifications" : "erasures";
    line = bounded(kLineChars, "View \"%s\" center (%g,%g,%g) in drawing \"%s\" had bad view %s, may need updating",
                   name_or_tag(entity, entity).c_str(), center[0], center[1], center[2],
                   name_or_tag(drawing, entity).c_str(), what);
  } else {
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
    if (object == nullptr && MACH__checking_level > 0)
      ERROR_assertion_failed(kSourceFile, __LINE__, "OM_is_object(tag)");
    const char* class_name = object != nullptr ? OM_ask_user_class_name(object) : "";
    line = bounded(kLineChars, "%s \"%s\" has had a bad record type \"%s\" removed",
                   class_name != nullptr ? class_name : "", name_or_tag(entity, entity).c_str(),
                   rtc_name(code));
  }
  if (!line.empty()) report->push_back(std::move(line));
}

// Logs a section for deletion when the entity it names has no boundary.
void RM__fix_section_without_boundary(Report* report, tag_t section) {
  int link_code = RM__record_type_codes[kSectionBoundaryLinkIndex];
  int count = 0;
  rm503(&section, &link_code, &count);
  if (count <= 0) return;
  const int first = 1;
  tag_t bounded_entity = NULL_TAG;
  rm424(&section, &link_code, &first, &bounded_entity);
  if (bounded_entity == NULL_TAG) return;
  int boundary_code = RM__record_type_codes[kBoundaryRecordIndex];
  int boundaries = 0;
  rm503(&bounded_entity, &boundary_code, &boundaries);
  if (boundaries > 0) return;
  UPDATE_log_entity_to_delete(section);
  ERROR_lprintf("Deleted section %u\n", section);
  if (report != nullptr)
    report->push_back(bounded(kSectionLineChars, "Deleted solid section with no boundary (TAG %u)", section));
}

// Marks an object modified for the object manager unless it already is.
void log_once(Orv::OM::Object* object) {
  if ((object->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(object);
}

// Where the link of a complex record of the code sits inside the record object;
// null when the host's table gives no usable place.
Orv::OM::Object** link_in_complex_record(Orv::RM_complex_record* record, int code) {
  if (record == nullptr) return nullptr;
  const int* entry = RM__lookup_entry_by_ftn_offset(code, 1);
  if (entry == nullptr) return nullptr;
  const int offset = entry[5];
  if (offset < 0 || static_cast<std::size_t>(offset) + sizeof(Orv::OM::Object*) > sizeof(Orv::RM_complex_record) ||
      offset % alignof(Orv::OM::Object*) != 0)
    return nullptr;
  return reinterpret_cast<Orv::OM::Object**>(reinterpret_cast<char*>(record) + offset);
}

// Checks the link of one complex record; true when the record is broken.
bool check_complex_record(const Orv::OM::Object* part, tag_t entity, int code, int index,
                          Orv::RM_complex_record* record) {
  Orv::OM::Object** place = link_in_complex_record(record, code);
  if (place == nullptr) return false;
  Orv::OM::Object* link = *place;
  if (RM__is_stub_to_marked_file(part, link)) {
    OM_delete_stub_reference_from(record, link);
    log_once(record);
    *place = nullptr;
    return true;
  }
  if (RM__is_link_to_other_part(part, link)) {
    if (RM__link_needs_clearing(entity, code, index)) {
      log_once(record);
      *place = nullptr;
    }
    return true;
  }
  return false;
}

// Checks the records of one area; broken[i] is record i + 1.
void check_area(const Orv::OM::Object* part, tag_t entity, Orv::RM_record_area* area, int code,
                std::vector<bool>& broken) {
  const int n = static_cast<int>(broken.size());
  const char* name = nullptr;
  auto null_foreign_link = [&](int i) {
    if (name == nullptr) name = rtc_name(code);
    ERROR_lprintf("*** %u has NULL %s foreign link\n", entity, name);
    broken[static_cast<std::size_t>(i)] = true;
  };

  if ((code & kForeignBit) != 0) {
    if (auto* one = dynamic_cast<Orv::RM_one_one_way_flink_ra*>(area)) {
      if (n >= 1 && one->record() == NULL_TAG) null_foreign_link(0);
    } else if (auto* array = dynamic_cast<Orv::RM_one_way_flink_ra*>(area)) {
      const int size = std::min(n, array->size());
      for (int i = 0; i < size; ++i)
        if (array->records(i) == NULL_TAG) null_foreign_link(i);
    }
    return;
  }

  if ((code & kComplexBit) != 0) {
    if (auto* one = dynamic_cast<Orv::RM_one_complex_record_area*>(area)) {
      if (n >= 1 && check_complex_record(part, entity, code, 0, one->record())) broken[0] = true;
    } else if (auto* array = dynamic_cast<Orv::RM_complex_record_area*>(area)) {
      for (int i = 0; i < n; ++i)
        if (check_complex_record(part, entity, code, i, array->GetValue(i))) broken[static_cast<std::size_t>(i)] = true;
    }
    return;
  }

  const bool kind_one = link_kind(code) == 1;
  if (auto* one = dynamic_cast<Orv::RM_one_link_record_area*>(area)) {
    if (n < 1) return;
    Orv::OM::Object* link = one->link();
    if (RM__is_stub_to_marked_file(part, link)) {
      OM_delete_stub_reference_from(one, link);
      log_once(one);
      one->set_link(nullptr);
      broken[0] = true;
    } else if (RM__is_link_to_other_part(part, link)) {
      if (RM__link_needs_clearing(entity, code, 0)) {
        log_once(one);
        one->set_link(nullptr);
      }
      broken[0] = true;
    } else if (link == nullptr && kind_one) {
      broken[0] = true;
    }
  } else if (auto* array = dynamic_cast<Orv::RM_link_record_area*>(area)) {
    for (int i = 0; i < n; ++i) {
      Orv::OM::Object* link = array->GetValue(i);
      if (RM__is_stub_to_marked_file(part, link)) {
        OM_delete_stub_reference_from(array, link);
        array->SetValue(i, nullptr);
        broken[static_cast<std::size_t>(i)] = true;
      } else if (RM__is_link_to_other_part(part, link)) {
        if (RM__link_needs_clearing(entity, code, i)) array->SetValue(i, nullptr);
        broken[static_cast<std::size_t>(i)] = true;
      } else if (link == nullptr && kind_one) {
        broken[static_cast<std::size_t>(i)] = true;
      }
    }
  }
}

// The link check of one entity of the part.
void RM__fixup_entity_links(Report* report, const Orv::OM::Object* part, Orv::OM::Object* entity_object) {
  Orv::RM_record_area* first = RM_ask_first_record_area(entity_object);
  if (first == nullptr) return;
  const tag_t entity = OM_ask_object_tag(entity_object);

  // Deleting broken records can delete a whole record area, so the codes of the
  // areas are taken in list order before any of them is processed, and each area
  // is looked up afresh when its turn comes.
  std::vector<int> codes;
  for (Orv::RM_record_area* area = first; area != nullptr; area = area->next()) codes.push_back(area->code());

  for (int code : codes) {
    if ((code & (kLinkBit | kForeignBit)) == 0) continue;
    Orv::RM_record_area* area = RM_find_record_area(entity_object, code);
    if (area == nullptr) continue;
    int n = 0;
    rm503(&entity, &code, &n);
    if (n <= 0) continue;
    std::vector<bool> broken(static_cast<std::size_t>(n), false);
    check_area(part, entity, area, code, broken);

    bool any = false;
    for (bool b : broken) any = any || b;
    if (!any) continue;
    RM__report_bad_links(report, entity, code);
    const char* name = rtc_name(code);
    const bool foreign = (code & kForeignBit) != 0;
    for (int record = n; record >= 1; --record) {
      if (!broken[static_cast<std::size_t>(record - 1)]) continue;
      ERROR_lprintf("RM_fixup_bad_iplinks: %u %s broken link\n", entity, name);
      if (foreign)
        RM__remove_foreign_link(entity, code, record);
      else
        RM__delete_link_record(entity, code, record);
    }
  }
}

// Each entry reads the link switch once per process, on its own first call.
OnceEnv& link_check_off_for_part() {
  static OnceEnv env("ZJII_DISABLE_IP_LINK_FIXUP");
  return env;
}
OnceEnv& link_check_off_for_entity() {
  static OnceEnv env("ZJII_DISABLE_IP_LINK_FIXUP");
  return env;
}
OnceEnv& section_check_off() {
  static OnceEnv env("ZJII_DISABLE_SECTION_FIXUP");
  return env;
}

// Shows the report when it holds more than its two kept places.
void show_report(Report& report, tag_t rm_part) {
  if (report.size() <= 2) return;
  tag_t part = PART_ask_part_of_object(rm_part);
  const char* file = part != NULL_TAG ? PART_ask_filename_of_part(part) : "";
  const char* display = PART_name_for_display(file != nullptr ? file : "", 0);
  report[0] = bounded(kTitleChars, "Part fixup report for \"%s\"", display != nullptr ? display : "");
  report[1].clear();
  std::vector<const char*> lines;
  lines.reserve(report.size());
  for (const std::string& line : report) lines.push_back(line.c_str());
  const int count = static_cast<int>(lines.size());
  if (report.size() <= kMaxInformationLines)
    mtInformationDialog(kReportTitle, lines.data(), count);
  else
    mtMessageListDialog(kReportTitle, lines.data(), count, 1, 0, 1, 1);
}

}  // namespace varnel::iplinks

using namespace varnel::iplinks;

void RM_fixup_bad_iplinks(unsigned rm_part) {
  // Both switches are read on the first call, whatever the first says.
  const bool link_check = !link_check_off_for_part().defined();
  const bool section_check = !section_check_off().defined();
  if (!link_check && !section_check) return;

  Orv::OM::Object* part = TAG_ask_pointer_of_tag(rm_part);
  if (part == nullptr) return;
  varnel::CleanUpsChecked clean_ups;
  Report report(2);
  for (int type = 0; type <= kLastRecordType; ++type) {
    Orv::OM::Object* first = RM_ask_first_entity_in_ring(part, type);
    if (first == nullptr) continue;
    // The ring ends back at its first entity; an entity met twice ends it too, so
    // a ring that no longer closes on its first entity cannot loop for ever.
    std::unordered_set<tag_t> seen;
    for (Orv::OM::Object* entity = first; entity != nullptr && seen.insert(entity->GetTag()).second;) {
      // The ring's next entity is taken before this one is examined.
      Orv::OM::Object* next = RM_ask_next_entity_in_ring(entity);
      if (type == kSectionType && section_check) RM__fix_section_without_boundary(&report, OM_ask_object_tag(entity));
      if (link_check) RM__fixup_entity_links(&report, part, entity);
      entity = next;
    }
  }
  show_report(report, rm_part);
  clean_ups.finish();
}

void RM_fixup_bad_iplinks_of_entity(unsigned entity) {
  if (link_check_off_for_entity().defined()) return;
  Orv::OM::Object* object = RM_ask_non_null_entity(entity);
  if (object == nullptr) return;
  const Orv::OM::Object* part = RM_ask_file_head_of_object(object);
  RM__fixup_entity_links(nullptr, part, object);
}
