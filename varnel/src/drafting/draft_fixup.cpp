// The drafting fix-up pass that every part load runs: part-wide drafting defaults,
// then the drafting aids, dimensions, margins, tables, drawings, notes and member
// views of the work part, repaired or logged for deletion by the rules of each kind.
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "drafting/ann_convert.h"
#include "drafting/draft_fixup.h"
#include "drafting/record_access.h"
#include "drafting/sx.h"
#include "support/support.h"
#include "varnel/drafting.h"
#include "zjhost/annotation.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace varnel::drafting {
namespace {

// Walks the work part once and carries its state in one Pass: the version, the save history and
// the counts printed at the end. Part-wide settings come first, then the drafting aids and the
// dimensions, whose tags are gathered into arrays before they are visited, then margins, tables
// and drawings. An entity that fails the tests of its kind is logged for deletion rather than
// deleted on the spot, and the version decides which repairs apply. The aids are visited a second
// time after the drawings, from the same array, to settle their view dependency.
constexpr int kAidType = 25;
constexpr int kDimensionType = 26;
constexpr int kMarginType = 135;
constexpr int kDrawingType = 62;
constexpr int kViewType = 60;
constexpr int kDrawingViewType = 10;
constexpr int kHistoryVersion = 21;
constexpr std::size_t kAcomTextBoxWord = 4940;
constexpr int kAcomTextBoxBit = 0x10;
// Counts characters without the terminator, so the buffer in fix_drawing is one larger.
constexpr int kNameLimit = 28;
constexpr double kPitchTolerance = 1e-10;
constexpr int kPitchOutOfDate = 1024;

// This switch works only with the value TRUE, while the two pitch switches below work as soon as
// they are defined, whatever they hold.
OnceEnv text_box_display("ZJII_DISABLE_V9_TEXT_BOX_DISPLAY");
OnceEnv pre_v17_pitch("ZJII_FORCE_PRE_V17_THREAD_MIN_PITCH_TO_ZERO");
OnceEnv any_pitch("ZJII_FORCE_THREAD_MIN_PITCH_TO_ZERO");

// Validity of the retained colour, font and width: a value is valid when it is one of
// the two free values or lies in the range; an invalid one takes the replacement.
struct RetainRule {
  int free1, free2, low, high;
};
constexpr std::array<RetainRule, 3> kRetainRules = {{
    {0, 0, 1, 216},  // colour (replaced by the closest colour to 119)
    {0, -1, 1, 7},   // font (1)
    {0, 0, 0, 3},    // width (0)
}};
constexpr int kRetainColourWanted = 119;
constexpr int kRetainFontDefault = 1;
constexpr int kRetainWidthDefault = 0;

// The free values are accepted outside the range: font -1 passes through free2 although the range
// starts at 1, while font 8 fails. Colour 0 passes the same way and colour 217 fails.
bool retain_valid(const RetainRule& r, int v) { return v == r.free1 || v == r.free2 || (v >= r.low && v <= r.high); }

// Drafting aids of subtypes 1 to 20 must hold a record 42 or be converted; some need
// one more record.
struct AidRequirement {
  int subtype;
  int extra_record;  // 0: none
};
// Subtypes outside 1 to 20, such as 0 and 37, skip the record test and are judged in
// aid_by_subtype instead.
constexpr int kFirstCheckedSubtype = 1;
constexpr int kLastCheckedSubtype = 20;
constexpr std::array<AidRequirement, 1> kAidExtraRecords = {{{1, 1194}}};

struct Counters {
  int orphans = 0;
  int invalid = 0;
  int repaired = 0;
  int margins = 0;
  int views = 0;
  int fonts = 0;
};
// Counters stay at zero below checking level 1, which is also the level closing_lines needs to
// print them.
void count(int& counter) {
  if (MACH__checking_level >= 1) ++counter;
}

// A null tag and a tag without an object both answer false, so callers need no test of their own.
bool is_of(tag_t tag, Orv::OM::ClassId cls) {
  const Orv::OM::Object* o = tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag);
  return o != nullptr && OM_IsSubClass(o->GetClassId(), cls);
}

// The records are counted first and removed as one run starting at record 1; with none present the
// delete call is skipped.
void delete_all(tag_t entity, int index) {
  int c = code(index), first = 1, n = 0;
  rm503(&entity, &c, &n);
  if (n > 0) rm222(&entity, &c, &first, &n);
}

// Word 1 of the entity's first record 42 becomes 3, and its records `index` go.
void mark_general_data(tag_t entity, int index) {
  // A record 42 must exist here. Both callers ensure it: they come only with unconverted entities,
  // and those were already rejected if they had no record 42.
  const int c = code(42), record = 1, item = 1, one = 1, three = 3;
  int word = 0;
  rm422(&entity, &c, &record, &item, &one, &word);
  // Written only when the word differs, so an entity that already holds 3 is not modified for
  // nothing.
  if (word != three) rm432(&entity, &c, &record, &item, &one, &three);
  delete_all(entity, index);
}

// Handed by reference through all the fixes of one run. The history stays null for versions below
// 21; run creates the list and deletes it, and the fixes merely borrow it.
struct Pass {
  int version;
  tag_t part;
  PART_history_list_t history;
  Counters counters;
};

void retained_defaults(Pass& p) {
  ANN_RETAIN_fixup_gde(p.part);
  int cfw[3] = {0, 0, 0};
  ANN_RETAIN_ask_gbl_cfw(p.part, cfw);
  bool invalid[3];
  bool any = false;
  // The assignment sits inside the |=, which does not short-circuit, so all three flags are set
  // even after the first invalid value. The lines below read each of them.
  for (int i = 0; i < 3; ++i) any |= invalid[i] = !retain_valid(kRetainRules[static_cast<std::size_t>(i)], cfw[i]);
  if (!any) return;
  // Invalid entries alone are replaced, but the three values are written back together. For
  // example 300, -1, 5 becomes the closest colour to 119, font -1 unchanged, and width 0.
  if (invalid[0]) cfw[0] = COLOR_ask_closest_color_in_displayed_part(kRetainColourWanted);
  if (invalid[1]) cfw[1] = kRetainFontDefault;
  if (invalid[2]) cfw[2] = kRetainWidthDefault;
  ANN_RETAIN_set_gbl_cfw(p.part, cfw);
}

void text_box_links_and_datum(Pass& p, tag_t aid) {
  DRAFT_AID_fix_text(p.version, aid);
  fixup_drawing_view_links(aid);
  fixup_datum_symbol(aid, p.version);
}

void weld_retain(Pass& p, tag_t aid) {
  // The force-retain is lifted only for weld symbols in a part whose weld standard is 5. The class
  // test on the next line comes before the retain query, so that query sees annotations only.
  if (!ANN_WELD_is_weld(aid) || ANN_GBL_ask_weld_symbol_std(p.part) != 5) return;
  if (!is_of(aid, ANNOT_annotationClassId) || !ANN_RETAIN_is_force_retained(aid)) return;
  ANN_RETAIN_remove_force_retain(aid);
  UPDATE_log_object_to_update(aid);
}

void draft_point(Pass& p, tag_t aid) {
  if (MACH__checking_level >= 1 && !RM_ask_condemned_state(aid))
    ERROR_lprintf("draft_fixup: Found a non-condemned drafting point: %u, state:%d\n", aid, RM_ask_entity_state(aid));
  int uses = 0;
  rm504(&aid, &uses);
  // An orphan has no uses, no references and no referencing top objects. One of any of these keeps
  // the point, and the parameter fix below runs in either case.
  if (uses == 0) {
    int codes = 0, references = 0;
    rm517(&aid, &codes, &references);
    if (references + OM_count_referencing_top_objects(aid, 0) == 0) {
      UPDATE_log_entity_to_delete(aid);
      count(p.counters.orphans);
    }
  }
  fixup_draft_point_parameter(aid);
}

// Step 7 of a drafting aid, by subtype.
void aid_by_subtype(Pass& p, tag_t aid, int subtype, bool converted) {
  switch (subtype) {
    case 0:
      // A condemned aid with the records of an old drafting point is rescued by changing it to
      // subtype 37. The caller read the subtype earlier, so draft_point does not run for it in
      // this pass.
      if (RM_ask_entity_state(aid) == RM_STATE_CONDEMNED && is_old_draft_point(aid)) {
        RM_change_entity_class(aid, Orv::Annot::DraftPointClassId, 37, nullptr);
        count(p.counters.repaired);
      } else {
        UPDATE_log_entity_to_delete(aid);
        count(p.counters.invalid);
      }
      break;
    case 1:
      DRAFT_AID_fix_text(p.version, aid);
      break;
    case 2:
    case 4:
      // Subtype 2 lives on its records 1192 and subtype 4 on its records 1188; without one the
      // symbol is logged and the text, link and datum fixes are skipped.
      if (count_of(aid, subtype == 2 ? 1192 : 1188) == 0)
        UPDATE_log_entity_to_delete(aid);
      else
        text_box_links_and_datum(p, aid);
      if (subtype == 2) weld_retain(p, aid);
      break;
    case 3:
      // Both records are needed, so one of them alone is not enough to keep the symbol.
      if (count_of(aid, 106) > 0 && count_of(aid, 6) > 0) {
        fixup_drawing_view_links(aid);
        // Occurrences are left out of the conversion. It can leave the old tag without an entity,
        // which is why fix_aid tests the tag again afterwards.
        if (p.version <= 38 && !OCC_is_occurrence(aid)) ann_idsym_convert_by_version(aid, p.version);
      } else {
        UPDATE_log_entity_to_delete(aid);
      }
      break;
    case 5:
    case 13:
      // Records 1180 go whether or not the aid survives the test for record 1364 below.
      delete_all(aid, 1180);
      if (count_of(aid, 1364) == 0) UPDATE_log_entity_to_delete(aid);
      break;
    case 7: {
      const int c = code(1202), item = 3, one = 1, n = count_of(aid, 1202);
      const int fonts = ZJFONT_ask_fonts_of_part(p.part);
      for (int r = 1; r <= n; ++r) {
        int font = 0;
        rm422(&aid, &c, &r, &item, &one, &font);
        // The font index is item 3 of each record 1202 and may not exceed the number of fonts in
        // the part. With 4 fonts, index 6 becomes 1 and index 4 stays.
        if (font > fonts) {
          rm432(&aid, &c, &r, &item, &one, &one);
          count(p.counters.fonts);
        }
      }
      if (!converted) mark_general_data(aid, 1180);
      break;
    }
    case 11:
    case 12:
      if (ES_ask_matrix_tag_of_entity(aid) == NULL_TAG) UPDATE_log_entity_to_delete(aid);
      break;
    case 37:
      draft_point(p, aid);
      break;
    default:
      break;
  }
}

bool aid_records_valid(tag_t aid, int subtype, bool converted) {
  if (subtype < kFirstCheckedSubtype || subtype > kLastCheckedSubtype) return true;
  // Conversion to v16 excuses a missing record 42 but not a missing extra record: a converted aid
  // of subtype 1 still needs its record 1194.
  if (count_of(aid, 42) == 0 && !converted) return false;
  for (const AidRequirement& r : kAidExtraRecords)
    if (r.subtype == subtype && count_of(aid, r.extra_record) == 0) return false;
  return true;
}

// The link repairs chosen by version run before the record test, so they also reach aids that are
// then logged as invalid. The subtype is read once, and the later steps work from that value.
void fix_aid(Pass& p, tag_t aid) {
  const bool converted = ANN_BASE_is_converted_to_v16(aid);
  if (p.version <= 33) fixup_sketch_links(aid, false);
  if (p.version <= 39) fixup_assoc_view_links(aid);
  if (p.version <= 46) fixup_relative_origin(aid);
  const int subtype = RM_ask_entity_subtype(aid);
  // An aid of subtype 19 that is neither a 3D nor a solid centerline gets the cylinder centerline
  // class and keeps its subtype. The last test skips aids that already have the class.
  if (p.version >= 36 && subtype == 19 && !ANN_BASE_is_3d_centerline(aid) && !ANN_BASE_is_solid_centerline(aid) &&
      !is_of(aid, Orv::Annot::CylinderCenterlineClassId))
    ANN_BASE_change_class_of_object(aid, Orv::Annot::CylinderCenterlineClassId, 19);
  if (!aid_records_valid(aid, subtype, converted)) {
    UPDATE_log_entity_to_delete(aid);
    count(p.counters.invalid);
    return;
  }
  fixup_record_1372(aid, p.version);
  if (ANN_FINISH_is_finish_symbol(aid)) fixup_finish_char_height(aid, p.version);
  if (p.version >= 38) fixup_duplicate_symbols(aid);
  // A true answer means the aid is logged for deletion, so its remaining repairs are skipped.
  // Subtypes 0 and 37 never reach the plane check.
  if (subtype != 0 && subtype != 37 && fixup_plane_check(aid)) return;
  aid_by_subtype(p, aid, subtype, converted);
  // The ID-symbol conversion may have moved the aid onto a new object.
  if (!RM_is_entity(aid)) return;
  ann_text_fix(p.version, p.history, aid);
}

void dimension_view_fixes(tag_t dimension) {
  fixup_perpendicular_dim_views(dimension);
  fixup_base_dim_views(dimension);
}

// The version ranges overlap on purpose of the tests: at 38 the sketch-link, duplicate-symbol,
// container and view-link fixes all run, while at 40 only the duplicate-symbol fix of these is
// left.
void fix_dimension(Pass& p, tag_t dimension) {
  const bool converted = ANN_BASE_is_converted_to_v16(dimension);
  int type = 0, subtype = 0;
  RM_ask_entity_type_and_subtype(dimension, &type, &subtype);
  if (p.version <= 38) {
    fixup_sketch_links(dimension, true);
    fixup_cached_display_data(dimension);
  }
  if (p.version >= 38) fixup_duplicate_symbols(dimension);
  if (p.version == 38 || p.version == 39) fixup_container_membership(dimension);
  if (p.version <= 39) fixup_assoc_view_links(dimension);
  // A dimension rejected here still gets its text and view fixes, unlike one rejected for a
  // missing record 1576 below, which returns at once.
  if (count_of(dimension, 42) == 0 && !converted) {
    UPDATE_log_entity_to_delete(dimension);
    count(p.counters.invalid);
    ann_text_fix(p.version, p.history, dimension);
    dimension_view_fixes(dimension);
    return;
  }
  // Record 1576 is demanded from version 20 on, and subtype 15 is exempt because it may lack one
  // and still be kept.
  if (p.version >= 20 && count_of(dimension, 1576) == 0 && subtype != 15) {
    UPDATE_log_entity_to_delete(dimension);
    count(p.counters.invalid);
    return;
  }
  if (subtype == 6 || subtype == 7) {
    ann_text_fix_v29_history(p.version, p.history, dimension);
  } else if (subtype == 9) {
    // A dimension of subtype 9 without a text block gets the default one here, before ann_text_fix
    // works on its text further down.
    if (ANN_TEXT_ask_text_block_count(dimension) == 0) DRAFT_AID_create_default_text_block(dimension);
  } else if (subtype == 15 && !converted) {
    mark_general_data(dimension, 1184);
  }
  fixup_record_1372(dimension, p.version);
  if (fixup_plane_check(dimension)) return;
  ann_text_fix(p.version, p.history, dimension);
  dimension_view_fixes(dimension);
}

// The visitor runs before the cursor moves on, so it must not destroy the entity it is given. The
// visitors in use log entities for deletion or change them in place.
template <class Visit>
void cycle(tag_t rm_part, int type, Visit visit) {
  RM_type_cursor_t cursor{};
  tag_t entity = NULL_TAG;
  for (logical more = RM_cycle_entities_by_type(rm_part, type, &entity, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &entity))
    visit(entity);
}

// A single associativity is enough to keep the margin untouched.
void fix_margin(Pass& p, tag_t margin) {
  if (ANN_ASSOC_ask_num_all_assoc(margin) >= 1) return;
  const int c = code(1563);
  // Records are removed from the highest number down, so a removal does not shift the numbers of
  // those still to go.
  for (int r = count_of(margin, 1563); r >= 1; --r) rm312(&margin, &c, &r);
  UPDATE_log_entity_to_delete(margin);
  count(p.counters.margins);
}

// With no view link the drawing gets a new view; with exactly one, the link is checked for a view
// that belongs to another drawing. A drawing with two or more links is left as it is.
void fix_drawing(Pass& p, tag_t drawing) {
  const int links = count_of(drawing, 178);
  if (links == 0) {
    tag_t view = VIEW_create_view(kDrawingViewType);
    const int c = code(178), partner = code(179), one = 1;
    rm204(&drawing, &c, &partner, &one, &view);
    std::string name = Orv::OM::UserObjectName::Get(drawing);
    if (!Orv::TemporaryNameLength(name, kNameLimit)) {
      char buffer[kNameLimit + 1];
      TemporaryNameString::Write(name, buffer, kNameLimit + 1);
      name = Orv::TemporaryNameUString(buffer);
    }
    // The suffix is added after any shortening, so it is never cut off. A drawing named SHEET1
    // that passes the length test gives its view the name SHEET1@0.
    Orv::OM::UserObjectName::Set(view, name + "@0");
    count(p.counters.views);
  } else if (links == 1) {
    tag_t view = entity_link_of(drawing, 178, 1);
    if (view == NULL_TAG || count_of(view, 179) != 1) return;
    tag_t other = entity_link_of(view, 179, 1);
    // The drawing goes only if its view points back to a different drawing that in turn links to
    // the same view. If A links to V, while V and B link to each other, A is logged and B keeps V.
    if (other == NULL_TAG || other == drawing || count_of(other, 178) != 1 || link_of(other, 178, 1) != view) return;
    const int c = code(178), one = 1;
    rm312(&drawing, &c, &one);
    UPDATE_log_entity_to_delete(drawing);
  }
}

// Makes the dependency flag of a note (subtype 1) agree with the presence of records 25, in both
// directions. The tag is tested first because the array was filled before the conversions ran.
void fix_note_view_dependency(tag_t aid) {
  if (!RM_is_entity(aid) || RM_ask_entity_subtype(aid) != 1) return;
  const bool records = count_of(aid, 25) > 0;
  const bool dependent = ES_VDG_is_dependent(aid);
  if (!records && dependent) ES_set_view_dependent(aid, false);
  if (records && !dependent) ES_set_view_dependent(aid, true);
}

void closing_lines(const Counters& c) {
  if (MACH__checking_level < 1) return;
  const std::array<std::pair<int, const char*>, 6> lines = {{
      {c.orphans, "draft_fixup: %d orphan drafting point(s) deleted\n"},
      {c.invalid, "draft_fixup: %d invalid drafting entity(ies) deleted\n"},
      {c.repaired, "draft_fixup: %d drafting point(s) repaired\n"},
      {c.margins, "draft_fixup: %d invalid drafting entity(ies) deleted\n"},
      {c.views, "draft_fixup: %d  drawing entity(ies) created\n"},
      {c.fonts, "draft_fixup: %d invalid fonts in assorted parts object(s) set to 1\n"},
  }};
  for (const auto& [n, format] : lines)
    if (n != 0) ERROR_lprintf(format, n);
}

void thread_pitch(tag_t rm_part, int version) {
  // One switch covers every version, the other stops at version 36. With neither in force no view
  // is visited.
  const bool all = any_pitch.defined();
  if (!all && !(pre_v17_pitch.defined() && version <= 36)) return;
  cycle(rm_part, kViewType, [](tag_t view) {
    // Views whose pitch is already zero within the tolerance are passed over, so they are not
    // marked out of date needlessly.
    if (!VIEW_is_drafting_member(view) || std::fabs(VIEW_ask_thread_min_pitch(view)) <= kPitchTolerance) return;
    VIEW_set_thread_min_pitch(view, 0.0);
    VIEW_set_out_of_date_reason(view, kPitchOutOfDate);
  });
}

void run(int version) {
  StorageMark mark;
  Pass p{version, CONTEXT_ask_work_part(), nullptr, {}};
  bool set_mark = false;
  try {
    if (version >= kHistoryVersion) {
      // The run remembers whether it must clear the mark itself; when the call answers true, the
      // mark is left standing at the end.
      set_mark = !PART_set_transient_mod(p.part);
      p.history = PART_create_history_list();
      // The call may answer with a list handle of its own. A null answer keeps the list created
      // above.
      if (PART_history_list_t filled = PART_ask_history_of_part(p.part, p.history)) p.history = filled;
    }
    // The three switches are read once per process (here, on the first call).
    const bool text_box_off = text_box_display.equals("TRUE");
    pre_v17_pitch.defined();
    any_pitch.defined();
    if (text_box_off) {
      zjhost::GlobalBlock& acom = *zjhost::block("acom");
      // Clears the one bit and writes the rest of the word back unchanged.
      acom.set_int(kAcomTextBoxWord, acom.get_int(kAcomTextBoxWord) & ~kAcomTextBoxBit);
    }
    fixup_crosshatch_defaults();
    if (version <= 39) PMTEXT_convert_to_qj2();
    if (version <= 38) retained_defaults(p);
    fixup_labels_without_references();

    const tag_t rm_part = PART_ask_rm_part_of_part(p.part);
    HostArray<tag_t> aids;
    RM_ask_all_entities_by_type(rm_part, kAidType, aids.count_out(), aids.out());
    for (int i = 0; i < aids.count(); ++i) fix_aid(p, aids[i]);
    HostArray<tag_t> dimensions;
    RM_ask_all_entities_by_type(rm_part, kDimensionType, dimensions.count_out(), dimensions.out());
    for (int i = 0; i < dimensions.count(); ++i) fix_dimension(p, dimensions[i]);
    cycle(rm_part, kMarginType, [&p](tag_t margin) { fix_margin(p, margin); });
    fixup_tables();
    cycle(rm_part, kDrawingType, [&p](tag_t drawing) { fix_drawing(p, drawing); });
    for (int i = 0; i < aids.count(); ++i) fix_note_view_dependency(aids[i]);

    // The pointer is nulled before the delete call starts, so a throw from that call cannot make
    // the handler delete the list a second time.
    if (p.history != nullptr) PART_delete_history_list(std::exchange(p.history, nullptr));
    SX_convert_sxline_records(version);
    if (set_mark) {
      PART_clear_transient_mod(p.part);
      // Reset after the clearing, so a throw from the steps below does not clear the mark again.
      set_mark = false;
    }
    closing_lines(p.counters);
    thread_pitch(rm_part, version);
  } catch (...) {
    // Gives back what the run still holds, history first and then the mark, before the exception
    // is stamped and passed on.
    if (p.history != nullptr) clean_up("PART_delete_history_list", [&p] { PART_delete_history_list(p.history); });
    if (set_mark) clean_up("PART_clear_transient_mod", [&p] { PART_clear_transient_mod(p.part); }, true);
    stamp_and_rethrow(kDraftFixupFile, __LINE__);
  }
}

}  // namespace
}  // namespace varnel::drafting

void draft_fixup(int version) { varnel::drafting::run(version); }
