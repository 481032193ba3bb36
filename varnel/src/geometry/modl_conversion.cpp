// Display properties of old solid bodies: faces inherit colour, translucency,
// partial shading and face analysis from their body where they match it.
#include <algorithm>
#include <cstdarg>
#include <string>

#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr const char* kStamp = "varnel/no/ind/modl_conversion";
constexpr int kLastOldVersion = 38;
constexpr int kColorInherited = 0x7fff;
constexpr int kTranslucencyInherited = 254;
// The two settings number their states differently: 2 means inherited for shading, but 1 means
// inherited for analysis. The first pass over the faces tests for these marks and the second
// writes them, so reading and writing must use the same values.
constexpr int kShadingOn = 1, kShadingInherited = 2;
constexpr int kAnalysisOn = 2, kAnalysisInherited = 1;
// Positions in RM__record_type_codes. A body with a record of either type already holds display
// data of its own, and its values are then read from it instead of being worked out from its
// faces.
constexpr int kBodyDisplayIndexes[2] = {494, 116};
constexpr int kNotesFirst = 10, kReportsAll = 1000;

// Reports of unusable faces made by this process (notes first, then log lines).
int unusable_reports = 0;
// The comma expression runs the registration during static initialisation and yields true, so the
// constant exists only to make that call happen.
[[maybe_unused]] const bool kReportsReset =
    (zjhost::register_reset_hook("modl_conversion reports", [] { unusable_reports = 0; }), true);

// Tracing of one routine: active at checking level 1 or above with the trace flag
// "MODL_conversion" on and the routine accepted; indents the trace for its life.
class Trace {
 public:
  explicit Trace(const char* routine) : routine_(routine) {
    active_ = MACH__checking_level >= 1 && RDEBUG_ask_flag("MODL_conversion") != 0 &&
              DEBUG_routine(kStamp, routine) != 0;
    if (!active_) return;
    indent_ = RDEBUG_ask_indent();
    // The step stops growing once the indent reaches 100. The destructor puts back the saved
    // indent instead of subtracting 2, so the caller's level is right in both cases.
    if (indent_ < 100) RDEBUG_set_indent(indent_ + 2);
    RDEBUG_print_enter(routine_);
  }
  ~Trace() {
    if (!active_) return;
    varnel::clean_up("RDEBUG_print_returning", [this] {
      // Printed before the indent is restored, so the closing line stands at the level of the
      // notes it ends.
      RDEBUG_print_returning(routine_, final_.c_str());
      RDEBUG_set_indent(indent_);
    });
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void note(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    if (!active_) return;
    RDEBUG_print_note(routine_, line);
    va_list ap;
    va_start(ap, format);
    // A message longer than 511 characters is cut by vsnprintf, which can happen with long part
    // file names.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    RDEBUG_print_message("%s\n", buffer);
  }
  void final_message(std::string text) { final_ = std::move(text); }

 private:
  const char* routine_;
  bool active_ = false;
  int indent_ = 0;
  std::string final_;
};

// Reports at checking level 2 or above. The counter is shared by all bodies: values 0 to 9 give
// notes, 10 to 999 give log lines, and from 1000 on nothing is printed until the reset hook sets
// it back to 0.
void report_unusable(int line, const std::string& text) {
  if (MACH__checking_level < 2 || unusable_reports >= kReportsAll) return;
  if (unusable_reports++ < kNotesFirst) {
    ERROR_note(kStamp, line, "%s", text.c_str());
  } else {
    ERROR_lprintf("MODL_convert_face_disp_props:\n%s", text.c_str());
  }
}

// Compares exact class ids, so a subclass of either class would not match. A tag without an object
// counts as not lightweight.
bool is_lightweight(tag_t face) {
  const Orv::OM::Object* o = TAG_ask_pointer_of_tag(face);
  return o != nullptr && (o->GetClassId() == Orv::OCC_light_weight_occClassId ||
                          o->GetClassId() == Orv::OCC_shadow_light_weight_occClassId);
}
// Gives 0 unless the query returns 1, so a face without a usable value compares equal to a body
// translucency of 0.
int translucency_of(tag_t face) {
  int value = 0;
  return ES_ask_translucency_with_inheritance(face, &value) == 1 ? value : 0;
}
// A null tag or a null name becomes an empty string, so callers can pass the result straight to a
// %s format.
std::string file_name(tag_t part) {
  const char* name = part == NULL_TAG ? nullptr : PART_ask_filename_of_part(part);
  return name == nullptr ? std::string() : std::string(name);
}
}  // namespace

// Works in two passes. The first only reads: it looks for faces that already inherit and, where
// needed, gathers values for the body. The second lets matching faces inherit and then writes the
// gathered values to the body. A return of true tells the caller to stop converting the part; in
// that case no display property of this body or its faces has been written.
bool MODL_convert_body_disp_props(int version, unsigned body) {
  Trace trace("MODL_convert_body_disp_props");
  trace.note(__LINE__, "part_revision: %d  body tag: %u", version, body);
  if (version > kLastOldVersion) {
    trace.note(__LINE__, "Part is QJ 1 or later:  conversion is not needed");
    trace.final_message("quit_converting: TRUE");
    return true;
  }
  // Opened after the version check, so newer parts never reach it, and held until the function
  // returns, so both passes and all the writes run inside it.
  varnel::TransientModBracket mark(CONTEXT_ask_work_part());
  bool collect = true;
  for (int index : kBodyDisplayIndexes) {
    int n = 0;
    const int code = RM__record_type_codes[index];
    if (rm503(&body, &code, &n) > 0) collect = false;
  }
  // The body colour is always read from the body and never derived from the faces, whatever the
  // value of collect.
  const int body_color = ES_read_solid_color(body);
  varnel::HostArray<tag_t> faces;
  ES_solid_ask_faces(body, 1, faces.count_out(), faces.out());
  const bool occurrence_body = OCC_is_occurrence(body);

  bool quit = false, any = false, first_collected = true;
  int grid[2] = {0, 0}, translucency = 0;
  // Both flags start true because they are combined with "and": one face with the setting off is
  // enough to clear them.
  bool shaded = true, srfanl = true;
  for (int i = 0; i < faces.count() && !quit; ++i) {
    const tag_t face = faces[i];
    if (face == NULL_TAG) {
      report_unusable(__LINE__, "ES_solid_ask_faces returned NULL_TAG, body: " + std::to_string(body) +
                                    ", idx: " + std::to_string(i) + "\n");
      continue;
    }
    if (!RM_ask_alive_state(face)) {
      report_unusable(__LINE__, "ES_solid_ask_faces returned non-alive face: " + std::to_string(face) +
                                    ", body: " + std::to_string(body) + "\n");
      continue;
    }
    // A live face counts, also the one whose inherited value ends the pass.
    any = true;
    // This test runs even when the body has its own display data, while the tests further down run
    // only when values are collected. Lightweight faces may report an inherited colour without
    // ending the pass.
    if (ES_ask_color_with_inheritance(face) == kColorInherited && !is_lightweight(face)) {
      trace.note(__LINE__, "Found RM_color_inherited for face %u [not an lwo]", face);
      quit = true;
      break;
    }
    if (!collect) continue;
    int face_grid[2] = {0, 0};
    // Grid counts are neither read nor written for an occurrence body; they stay [0,0] here and
    // the write below is skipped.
    if (!occurrence_body) ES_read_grid_counts(face, face_grid);
    const int face_translucency = translucency_of(face);
    const int shading = ES_ask_partial_shading_with_inheritance(face);
    const int analysis = ES_ask_face_analysis_with_inheritance(face);
    if (face_translucency == kTranslucencyInherited || shading == kShadingInherited ||
        analysis == kAnalysisInherited) {
      trace.note(__LINE__, "Found an inherited translucency, partial shading or face analysis on face %u", face);
      quit = true;
      break;
    }
    // The first face seeds the minima, since starting from the initial zeros would keep them at 0.
    // Faces with grids [4,6] and [3,8] give [3,6]; translucencies 50 and 20 give 20, so later the
    // second face inherits and the first keeps its own 50.
    if (first_collected) {
      first_collected = false;
      grid[0] = face_grid[0];
      grid[1] = face_grid[1];
      translucency = face_translucency;
    } else {
      grid[0] = std::min(grid[0], face_grid[0]);
      grid[1] = std::min(grid[1], face_grid[1]);
      translucency = std::min(translucency, face_translucency);
    }
    shaded = shaded && shading != 0;
    srfanl = srfanl && analysis != 0;
  }
  if (!any && MACH__checking_level >= 1) ERROR_lprintf("Body %u has no usable faces\n", body);

  if (!quit) {
    if (!collect) {
      // The body's own settings replace the starting values, so the faces are compared with what
      // the body really holds. A translucency that cannot be read counts as 0, as it does for
      // faces.
      int value = 0;
      translucency = ES_read_translucency(body, &value) == 1 ? value : 0;
      shaded = ES_read_shaded(body) != 0;
      srfanl = ES_read_srfanl(body) != 0;
    }
    for (int i = 0; i < faces.count(); ++i) {
      const tag_t face = faces[i];
      // Unusable faces are only traced here, because the first pass ran to its end and has already
      // reported them.
      if (face == NULL_TAG) {
        trace.note(__LINE__, "faces[%d] is NULL_TAG", i);
        continue;
      }
      if (!RM_ask_alive_state(face)) {
        trace.note(__LINE__, "faces[%d] {tag %u} is not alive", i, face);
        continue;
      }
      // Skipped before any write, so a lightweight occurrence keeps all four properties as they
      // are.
      if (OCC_is_lw_occurrence(face)) {
        trace.note(__LINE__, "faces[%d] {tag %u} is a Light Weight Occurrence", i, face);
        continue;
      }
      const int color = ES_ask_color_with_inheritance(face);
      trace.note(__LINE__, "face tag %d face_color %d, body_color %d", static_cast<int>(face), color, body_color);
      // Only a face with exactly the body's colour starts to inherit; any other colour is a
      // deliberate difference and must stay on the face.
      if (color == body_color) ES_write_face_color_inherit_conv(face);
      if (translucency_of(face) == translucency) {
        trace.note(__LINE__, "Face %u will inherit translucency from body %u", face, body);
        ES_write_translucency_inherit_conv(face);
      }
      // Compares two truth values, so a match on "off" counts too. With shaded false, a face
      // reading 0 inherits; with shaded true, the same face keeps its own setting. Face analysis
      // below works the same way.
      if ((ES_ask_partial_shading_with_inheritance(face) == kShadingOn) == shaded) {
        trace.note(__LINE__, "Face %u will inherit partial shading from body %u", face, body);
        ES_set_partial_shading_with_inheritance(face, kShadingInherited);
      }
      if ((ES_ask_face_analysis_with_inheritance(face) == kAnalysisOn) == srfanl) {
        trace.note(__LINE__, "Face %u will inherit face analysis from body %u", face, body);
        ES_set_face_analysis_with_inheritance(face, kAnalysisInherited);
      }
    }
    // Only a body without display data of its own is written to. Zero or false results are not
    // stored, and one positive grid count is enough to store the pair.
    if (collect) {
      if ((grid[0] > 0 || grid[1] > 0) && !occurrence_body) {
        trace.note(__LINE__, "For body %u setting grid counts to [%d,%d]", body, grid[0], grid[1]);
        ES_write_grid_counts(body, grid);
      }
      if (translucency > 0) {
        trace.note(__LINE__, "Call ES_write_translucency_conv(%u ,%d)", body, translucency);
        ES_write_translucency_conv(body, translucency);
      }
      if (shaded) {
        trace.note(__LINE__, "Setting shaded to true for body %u", body);
        ES_write_shaded(body, 1);
      }
      if (srfanl) {
        trace.note(__LINE__, "Setting srfanl to true for body %u", body);
        ES_write_srfanl(body, 1);
      }
    }
  }
  trace.final_message(std::string("quit_converting: ") + (quit ? "TRUE" : "FALSE"));
  return quit;
}

void MODL_convert_face_disp_props(int version) {
  Trace trace("MODL_convert_face_disp_props");
  const tag_t work = CONTEXT_ask_work_part();
  const tag_t displayed = CONTEXT_ask_root_part();
  trace.note(__LINE__, "part_revision: %d  work_part: %u   displayed_part: %u", version, work, displayed);
  if (version > kLastOldVersion) {
    trace.final_message("Part is QJ 1 or later:  conversion is not needed");
    return;
  }
  trace.note(__LINE__, "work part [tag %u] is %s", work, file_name(work).c_str());
  trace.note(__LINE__, "displayed part [tag %u] is %s", displayed, file_name(displayed).c_str());
  // The null tag starts the cycle; each call then takes the last body and replaces it with the
  // next one.
  tag_t body = NULL_TAG;
  while (ES_cycle_entities_by_subtype(work, 70, 0, &body) != NULL_TAG) {
    const bool quit = MODL_convert_body_disp_props(version, body);
    // Comes before the test of quit, so the body that ends the conversion is synchronised as well.
    FACET_synchronize_display_props(body, 1);
    // One body with inheriting faces ends the work for the whole part: the bodies after it are
    // neither converted nor synchronised.
    if (quit) {
      trace.note(__LINE__, "MODL_convert_body_disp_props returned TRUE for body %u", body);
      break;
    }
  }
  trace.final_message("default exit");
}
