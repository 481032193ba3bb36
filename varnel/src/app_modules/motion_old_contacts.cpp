// The V19 motion step: on request, old point-to-face contacts of scenario parts
// become body-to-body contacts, or go as duplicates of one that exists; each is
// reported in the listing window.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "app_modules/motion_records.h"
#include "support/support.h"
#include "varnel/app_modules.h"
#include "zjhost/expressions.h"
#include "zjhost/kernel.h"
#include "zjhost/motion.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/smart_objects.h"
#include "zjhost/ui.h"

namespace {

using namespace varnel::motion;

// Replaces contacts of type 145 and subtype 3 by new contact objects between two geometries, when
// the work part is a scenario part and an environment variable holds a nonzero integer. For each
// live contact it picks a first and a second geometry from the contact's lists, looks for an
// existing contact on the same pair, and only then builds a new one with the old numbers as
// expression texts. The old contact is logged for deletion only when a duplicate exists or the
// replacement was made, so a failure leaves it in the part. Each contact handled ends in one
// report.
constexpr const char* kConvertVariable = "ZJII_CONVERT_OLD_MOTION_CONTACTS";
constexpr int kPointToFaceSubtype = 3;
constexpr int kParentsMode = 4;
constexpr double kSecondGroupLast = 0.85;

constexpr const char* kConverted = "Converted point to face contact : %U to body to body contact\n";
constexpr const char* kDuplicate = "Deleted duplicate contact : %U !!\n";
constexpr const char* kUnable = "Unable to convert contact object : %U ! Delete and recreate the contact !!\n";

// A whole text that is an integer other than 0.
bool nonzero_integer(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return false;
  // The digits are scanned, not converted, so a number of any length cannot overflow. "+007" and
  // "-1" pass; "000", "-", "1x" and "1 " do not.
  bool nonzero = false;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (*p != '0') nonzero = true;
  }
  return nonzero;
}

// The listing window, opened by the first line and closed on every path.
class ListingWindow {
 public:
  ListingWindow() = default;
  ~ListingWindow() {
    // Closes only what was really opened: with no report, or after a failed open, there is nothing
    // to close.
    if (!open_) return;
    varnel::clean_up("BASE_LISTWIN_close_device", [] { BASE_LISTWIN_close_device(); });
  }
  // A copy would close the same device a second time when it is destroyed.
  ListingWindow(const ListingWindow&) = delete;
  ListingWindow& operator=(const ListingWindow&) = delete;

  void report(const char* format, tag_t object) {
    // Opening is tried once, at the first report. If it fails, later reports return without trying
    // again and the conversion carries on.
    if (!tried_) {
      tried_ = true;
      open_ = BASE_LISTWIN_open_device() == 1;
    }
    if (!open_) return;  // a window that cannot open shows nothing
    const UString name = object_name(object);
    base_ListWin_AddLine(UString::format(nat110(format), &name).utf8().c_str());
  }

 private:
  bool tried_ = false;
  bool open_ = false;
};

bool solid_body_not_sheet(tag_t tag) {
  // The body is asked first, and a tag without one is refused before the sheet test runs.
  const tag_t body = ES_solid_ask_body(tag);
  return body != NULL_TAG && !ES_solid_is_a_sheet_body(body);
}

// A geometry a contact may use: a component's link geometry or a solid body.
bool usable_geometry(tag_t tag) {
  if (tag == NULL_TAG) return false;
  int type = 0, subtype = 0;
  rm515(&tag, &type, &subtype);
  if (type == RM_TYPE_63) return KMC_ask_link_geom_in_component(tag) != NULL_TAG;
  return type == RM_TYPE_SOLID && solid_body_not_sheet(tag);
}

// The parent geometry of the contact's joint, 0 when none.
tag_t joint_parent(tag_t contact) {
  varnel::HostArray<tag_t> smart_objects;
  KMC_get_smart_objs_of_joint(contact, smart_objects.count_out(), smart_objects.out());
  // Count and pointer are both checked before element 0 is used; only the first smart object, and
  // below only its first parent, is considered.
  if (smart_objects.count() == 0 || smart_objects.get() == nullptr) return NULL_TAG;
  varnel::HostArray<tag_t> parents;
  SO_ask_parents(smart_objects[0], kParentsMode, parents.count_out(), parents.out());
  return parents.count() > 0 && parents.get() != nullptr ? parents[0] : NULL_TAG;
}

tag_t first_geometry(tag_t contact) {
  // When the joint has a parent geometry, that is the result, even if neither list holds it; the
  // lists decide only when there is none. With A and B listed, parent B gives B, parent C gives C,
  // and no parent gives A.
  const tag_t parent = joint_parent(contact);
  tag_t first_found = NULL_TAG;
  for (int code : {kJointCurves, kContactRelated}) {
    const int n = record_count(contact, code);
    for (int r = 1; r <= n; ++r) {
      const tag_t tag = record_tag(contact, code, r);
      if (!usable_geometry(tag)) continue;
      if (tag == parent) return tag;
      if (first_found == NULL_TAG) first_found = tag;
    }
  }
  return parent != NULL_TAG ? parent : first_found;
}

tag_t second_geometry(tag_t contact) {
  // The record code comes from the host's table, not from a literal. The first usable geometry in
  // record order is taken.
  const int code = RM__record_type_codes[kContactGeometriesIndex];
  const int n = record_count(contact, code);
  for (int r = 1; r <= n; ++r) {
    const tag_t tag = record_tag(contact, code, r);
    if (usable_geometry(tag)) return tag;
  }
  return NULL_TAG;
}

bool duplicate_exists(tag_t part, tag_t first, tag_t second) {
  bool found = false;
  // The walk cannot be stopped early, so `found` spares the remaining contacts their geometry
  // queries. The order of the pair counts: an existing contact on (B, A) does not match (A, B).
  for_each_live(part, RM_TYPE_176, [&](tag_t existing) {
    if (!found && KMC_get_contact_geometry(existing, 0) == first && KMC_get_contact_geometry(existing, 1) == second)
      found = true;
  });
  return found;
}

// The expression text of a value, through a scalar; false when none was made.
bool expression_text(tag_t part, double value, std::string* text) {
  const tag_t scalar = SCALAR_create_double(part, 2, value, 0);
  if (scalar == NULL_TAG) return false;
  char chars[KMC_EXP_STRING_SIZE] = {};
  KMC_ask_exp_tag_string(scalar, chars);
  // Ends the buffer whatever the host wrote, so the copy below cannot run past it.
  chars[KMC_EXP_STRING_SIZE - 1] = '\0';
  *text = chars;
  return true;
}

// A new body-to-body contact for the old one; 0 when it could not be made.
tag_t create_contact(tag_t part, tag_t old, tag_t first, tag_t second) {
  const int code = RM__record_type_codes[kInitialVelocityIndex];
  // Without this record there are no numbers to carry over; the caller reports the contact as
  // unable to convert and keeps it.
  if (record_count(old, code) == 0) return NULL_TAG;
  double reals[8] = {};  // reals 2 to 9 of the record
  const int record = 1, item = 2, count = 8;
  rm423(&old, &code, &record, &item, &count, reals);
  // Lets the lines below use the record's own item numbers: real(2) is reals[0] and real(9) is
  // reals[7]. Valid for 2 to 9 only.
  auto real = [&](int i) { return reals[i - 2]; };

  KMC_contact_data_t data;
  KMC_init_contact_data(&data);
  data.geometry[0] = first;
  data.geometry[1] = second;
  // The new contact takes over the old name, which the final report then shows.
  data.name = object_name(old).utf8();
  data.kinds[0] = 0;
  data.kinds[1] = 0;
  data.kinds[2] = 1;
  // Four values come from the record; the fifth is the constant 0.85, which has no counterpart
  // among the reals read.
  const double group1[5] = {real(2), real(3), real(4), real(5), kSecondGroupLast};
  // Items 7 and 8 change places here: the order is 6, 8, 7, 9. Sorting them would put two values
  // in each other's parameter.
  const double group2[4] = {real(6), real(8), real(7), real(9)};
  // All nine texts must exist before the contact is created; one failure gives up with no contact
  // made.
  for (int i = 0; i < 5; ++i)
    if (!expression_text(part, group1[i], &data.parameters1[i])) return NULL_TAG;
  for (int i = 0; i < 4; ++i)
    if (!expression_text(part, group2[i], &data.parameters2[i])) return NULL_TAG;
  return KMC_create_contact(&data);
}

}  // namespace

void motion_convert_old_contacts() {
  const tag_t part = CONTEXT_ask_work_part();
  if (!PART_is_scenario_part(part)) return;
  varnel::TransientModBracket transient(part);
  if (!nonzero_integer(ENV_translate_variable(kConvertVariable))) return;
  // Declared after the bracket, so on return the window is closed first and the bracket ends after
  // it.
  ListingWindow window;
  Orv::Part::TypeIterator it(part, RM_TYPE_145);
  for (tag_t contact = it.Begin(); contact != NULL_TAG; contact = it.Next()) {
    int type = 0, subtype = 0;
    rm515(&contact, &type, &subtype);
    // The iterator is used directly here, so the check for logged entities that for_each_live
    // makes has to be repeated.
    if (subtype != kPointToFaceSubtype || UPDATE_is_entity_logged_to_delete(contact)) continue;
    tag_t first = first_geometry(contact);
    // A first geometry that belongs to no link counts as none and leads to the unable report; the
    // second is not tested this way.
    if (first != NULL_TAG && KMC__get_link_from_geom(first) == NULL_TAG) first = NULL_TAG;
    const tag_t second = second_geometry(contact);
    if (first == NULL_TAG || second == NULL_TAG) {
      window.report(kUnable, contact);
      continue;
    }
    if (duplicate_exists(part, first, second)) {
      // No new contact is needed, as one on the same pair is already there; the old one just goes.
      UPDATE_log_entity_to_delete(contact);
      window.report(kDuplicate, contact);
      continue;
    }
    const tag_t made = create_contact(part, contact, first, second);
    if (made == NULL_TAG) {
      window.report(kUnable, contact);
      continue;
    }
    // Reached only with a new contact in hand, so the old one is never given up without a
    // replacement.
    UPDATE_log_entity_to_delete(contact);
    window.report(kConverted, made);
  }
}
