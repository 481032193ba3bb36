// Cameras of QJ5 parts renamed to the canned view names, and the view-dependent records
// of objects shown in specialty drafting views removed.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/support.h"
#include "varnel/views.h"
#include "zjhost/occurrences.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kFile = "varnel/no/ind/display_camera";
constexpr const char* kRoutine = "Display_Camera_ConvertCameras";
constexpr int kCameraType = 59;
constexpr int kViewType = 60;
constexpr int kQj5Revision = 45;

struct CameraName {
  const char* name;
  const char* becomes;
};
// Camera names as QJ5 wrote them and the canned view names they take (exact case).
constexpr CameraName kCameraNames[] = {
    {"Back", "BACK"},       {"Bottom", "BOTTOM"},     {"Front", "FRONT"},       {"Left", "LEFT"},
    {"Right", "RIGHT"},     {"Isometric", "TFR-ISO"}, {"Trimetric", "TFR-TRI"}, {"Top", "TOP"},
};

// The routine tracer of the camera step: at checking level above 0 with the debug
// flag "CAMERA" on; the entry, noted messages and the return.
class Trace {
 public:
  Trace() {
    // The debug flag and the routine tracer are asked only at a checking level above 0. The answer
    // holds for the whole life of the tracer, so an entry line gets its return line.
    active_ = MACH__checking_level > 0 && RDEBUG_ask_flag("CAMERA") == 1 && DEBUG_routine(kFile, kRoutine) != 0;
    if (active_) RDEBUG_print_enter(kRoutine);
  }
  ~Trace() {
    if (active_) varnel::clean_up("RDEBUG_print_returning", [this] { RDEBUG_print_returning(kRoutine, final_); });
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void note(int line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    if (!active_) return;
    RDEBUG_print_note(kRoutine, line);
    // A longer message is cut to 511 characters. The finished text then goes out through "%s\n",
    // so a percent sign in a camera name is not read as a format.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RDEBUG_print_message("%s\n", text);
  }
  // Keeps the pointer, not the characters, and the destructor reads it: the text has to outlive
  // the tracer, as a literal does.
  void final_message(const char* text) { final_ = text; }

 private:
  bool active_ = false;
  const char* final_ = "";
};

}  // namespace

// The comparison is exact: "Isometric" gives "TFR-ISO", while "isometric" or the already canned
// "FRONT" gives the empty string, which the caller takes as a camera to leave alone.
std::string Display_Camera__map_camera_name(const std::string& name) {
  for (const CameraName& entry : kCameraNames)
    if (name == entry.name) return entry.becomes;
  return {};
}

void Display_Camera_ConvertCameras(int revision) {
  Trace trace;
  trace.note(__LINE__, "releaseNumber %d", revision);
  if (revision != kQj5Revision) {
    trace.note(__LINE__, "default exit");
    trace.final_message("default exit");
    return;
  }
  trace.note(__LINE__, "This is an QJ 5.0 part");
  const tag_t root = CONTEXT_ask_root_part();
  const tag_t work = CONTEXT_ask_work_part();
  trace.note(__LINE__, "root_part %u  work_part %u", root, work);
  if (MACH__checking_level != 0 && root != work) ERROR_assertion_failed(kFile, 129, "rootPart == workPart");

  // Declared ahead of the try block, so the work part still carries the mark while an error is
  // being stamped, and the mark is dealt with when the function is left.
  varnel::TransientModBracket bracket(work);
  try {
    tag_t camera = NULL_TAG;
    while (ES_cycle_entities_by_type(work, kCameraType, &camera) != NULL_TAG) {
      const std::string name = Orv::OM::UserObjectName::Get(camera);
      trace.note(__LINE__, "cameraTag %u  cameraName [%s]", camera, name.empty() ? "NULL" : name.c_str());
      if (name.empty()) continue;
      const std::string standard = Display_Camera__map_camera_name(name);
      if (standard.empty()) continue;
      // A canned name is given only while no camera of the part has it. With two cameras named
      // "Front", the first becomes "FRONT" and the second finds the name taken and keeps its own.
      if (Orv::Part::UserNameIterator(work, kCameraType, standard).Begin() == NULL_TAG) {
        trace.note(__LINE__, "Changing camera name to [%s]", standard.c_str());
        Orv::OM::UserObjectName::Set(camera, standard);
      } else {
        trace.note(__LINE__, "We already have a camera [%s]", standard.c_str());
      }
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kFile, 171);
  }
}

void VIEW_remove_specialty_view_dependents() {
  const tag_t work = CONTEXT_ask_work_part();
  const int dependency_code = ES_VDG_get_dependent_rtc();
  tag_t view = NULL_TAG;
  while (ES_cycle_entities_by_type(work, kViewType, &view) != NULL_TAG) {
    if (!VIEW_is_drafting_member(view) || !VIEW_is_specialty_view(view)) continue;
    // A new owner for each view, so one view's list is freed before the next one is asked for.
    varnel::HostArray<tag_t> shown;
    ES_VDE_ask_showvw(view, shown.count_out(), shown.out());
    for (int i = 0; i < shown.count(); ++i) {
      tag_t object = shown[i];
      // An object already removed with another view is gone.
      if (!RM_is_rm_entity(object) || OCC_is_occurrence(object)) continue;
      int records = 0;
      // The number of view-dependency records on the object decides: the removal is called for
      // this object and view only when there is at least one.
      rm503(&object, &dependency_code, &records);
      if (records > 0) ES_VDG_remove(object, view);
    }
  }
}
