// Tabular notes of QJ3: the one border space factor of older notes becomes the
// horizontal and the vertical factor, and sections that sit where the note computes
// them take the position the note proposes.
#include "varnel/views.h"
#include "zjhost/annotation_fixup.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {
constexpr int kTabularNoteType = 165;
// Also the cut for zero, negative and NaN factors: none of them compares greater than this, so
// such a note gets neither new attribute written.
constexpr double kSmallestFactor = 1e-10;
}  // namespace

// Starts at section 1, so section 0 keeps its place and a note with fewer than two sections has
// nothing to move. The layout is updated before positions are compared.
void TABNOT__recheck_section_positions(Orv::OM::Object* note) {
  Orv::TABNOT::UpdateLayout(note);
  const int count = Orv::TABNOT::AskSectionCount(note);
  if (count < 2) return;
  const double tolerance = EQ_ask_length_tolerance();
  for (int i = 1; i < count; ++i) {
    double computed[3], proposed[3], current[3];
    TABNOT_update_section_position(note, i, false, computed, proposed);
    Orv::TABNOT::AskSectionPosition(note, i, current);
    double distance2 = 0.0;
    for (int k = 0; k < 3; ++k) distance2 += (computed[k] - current[k]) * (computed[k] - current[k]);
    // Squared lengths avoid a root: with tolerance 0.1, an offset of (0.03, 0.04, 0) gives 0.0025
    // against 0.01 and the section moves. The negated test also skips a NaN distance.
    if (!(distance2 <= tolerance * tolerance)) continue;
    Orv::TABNOT::SetSectionPosition(note, i, proposed);
    UPDATE_log_object_to_update(Orv::TABNOT::AskSection(note, i));
  }
}

void TABNOT__convert_border_space_factor(Orv::OM::Object* note) {
  const float factor = Orv::TABNOT::AskBorderSpaceFactor(note);
  if (factor > kSmallestFactor) {
    OM_set_real(note, Orv::TABNOT::horiz_border_space_factorAttId, static_cast<double>(factor));
    OM_set_real(note, Orv::TABNOT::vert_border_space_factorAttId, static_cast<double>(factor));
  }
  // Runs even when no factor was copied.
  TABNOT__recheck_section_positions(note);
}

extern "C" void TABNOT_convert_to_qj3() {
  const tag_t rm_part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
  RM_type_cursor_t cursor;
  tag_t entity = NULL_TAG;
  for (bool more = RM_cycle_entities_by_type(rm_part, kTabularNoteType, &entity, &cursor); more;
       more = RM_next_entity_of_type(&cursor, &entity)) {
    Orv::OM::Object* object = TAG_ask_pointer_of_tag(entity);
    // The type number alone does not settle the class, so other entities are passed over.
    if (object == nullptr || !OM_IsSubClass(object->GetClassId(), TABNOTClassId)) continue;
    TABNOT__convert_border_space_factor(object);
  }
}
