// The QJ2 conversion of an operation's path events: the last spindle and tool-change
// commands of its start events become parameters of the operation and markers in the
// list, the interface names of older ones change, and compensation events take their
// new form.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "cam_objects/kqj_cam.h"
#include "support/support.h"
#include "zjhost/part.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

// Turns the event lists of an operation into parameters and markers. KQJ2_cam_convert_path_events
// first drops events without a map; convert_start_list then counts the spindle and tool-change
// events, reads the last ones into SpindleData or ToolChangeData, writes these to the operation
// and puts a marker in the event's place, while convert_end_list changes names only. Each walk
// repairs the back links and then works on a copied list of events, since events are replaced and
// removed along the way. KQJ2_cam_convert_cutcom_events is a separate entry that picks its list in
// the same way as the start conversion.
constexpr char kSource[] = "varnel/no/ind/kqj2_cam";
using Orv::PARAM;
using Orv::PATH_event;
using Orv::PATH_ud_entity;
using Orv::PATH_ude;
using Orv::PATH_ude_param;

constexpr double kPi = 3.141592653589793;
constexpr double kZero = 1e-10;
constexpr int kStartEvents = 114;
constexpr int kEndEvents = 115;
// The common list stands in where the operation does not own a start or end list.
constexpr int kCommonEvents = 1600;
constexpr int kNone = Orv::PARAM_STATE_NONE;

bool nonzero(double v) { return std::fabs(v) > kZero; }
// An integer parameter's value; a value outside the integers (or no number) gives 0.
int narrow_int(double v) {
  // The negated range test also catches NaN, for which both comparisons are false. After it the
  // cast sees only values an int can hold and cuts the fraction, 3.9 to 3.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
  return static_cast<int>(v);
}

// A text field of an event's data: 132 characters, a longer text cut to 131.
struct Field {
  char text[CAM_ITEM_TEXT_SIZE] = {};
  void set(const std::string& s) {
    const std::size_t n = std::min<std::size_t>(s.size(), CAM_ITEM_TEXT_SIZE - 1);
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
  }
  bool empty() const { return text[0] == '\0'; }
};

// The present flags tell a parameter that is missing or toggled off from one that is on with the
// value 0. The defaults get written too: an inactive last event counts as mode 0 with direction 1.
struct SpindleData {
  bool speed_present = false;
  double speed = 0.0;
  bool max_present = false;
  double max_speed = 0.0;
  int mode = 0;       // 0 RPM, 1 SFM, 2 SMM
  int direction = 1;  // 1 CLW, 2 CCLW, 0 NONE
  bool range_present = false;
  Field range;
  bool text_present = false;
  Field text;
};

// Holds what one tool-change event says. Left at its defaults it stands for an inactive event,
// which is written through the same path as an active one.
struct ToolChangeData {
  bool register_present = false;
  int register_number = 0;
  bool number_present = false;
  int number = 0;
  bool holder_present = false;
  int holder = 0;
  bool x_present = false, y_present = false, z_present = false;
  double x = 0.0, y = 0.0, z = 0.0;
  bool angle_present = false, radius_present = false;
  double angle = 0.0, radius = 0.0;
  bool text_present = false;
  Field text;
  int head = 0;
  bool manual = false;
};

bool is_spindle(const std::string& name) { return name == "spindle" || name == "spindle_on"; }
bool is_tool_change(const std::string& name) { return name == "mill_tool_change" || name == "lathe_tool_change"; }
bool toggled_off(const PATH_ude_param& p) { return p.toggle == 0; }

std::string upper(const std::string& text) {
  // The upper-case copy is held by HostArray, so its text goes into a std::string before the
  // holder leaves scope.
  HostArray<char> copy(storage_or_raise(STR_copy_uc(text.c_str()), kSource, __LINE__, "an event name"));
  return std::string(copy.get());
}

// The event list a tag parameter of the operation names (null when none).
PATH_ud_entity* list_of(const PARAM* operation, int index) {
  // The cast also gives null for a tag that names an object of another class, so callers need a
  // single test for both cases.
  const tag_t tag = operation->AskTag(index);
  return tag == NULL_TAG ? nullptr : dynamic_cast<PATH_ud_entity*>(CSO_ask_object_of_tag(tag));
}

PATH_event* next_of(const PATH_event* event) {
  return static_cast<PATH_event*>(OM_ask_pointer(event, PATH_event::nextAttId));
}

// The events of a list from first to last. The links are read before any event is
// replaced or removed, and a list whose links come back to an event ends there.
std::vector<PATH_event*> events_of(const PATH_ud_entity* list) {
  std::vector<PATH_event*> out;
  std::unordered_set<const PATH_event*> seen;
  for (PATH_event* e = PATH_ud_ask_first_event(list); e != nullptr && seen.insert(e).second; e = next_of(e))
    out.push_back(e);
  return out;
}

// A list whose last event has no previous link gets them again, from first to last.
void repair_links(PATH_ud_entity* list) {
  // The last event stands for the whole list: if it has its previous link, nothing is touched. For
  // A, B, C with no link at C, B gets A and C gets B. A list of no or one event needs no link, and
  // a ring or a broken chain ends the walk.
  PATH_event* first = PATH_ud_ask_first_event(list);
  PATH_event* last = PATH_ud_ask_last_event(list);
  if (first == nullptr || first == last) return;
  if (OM_ask_pointer(last, PATH_event::prevAttId) != nullptr) return;
  std::unordered_set<const PATH_event*> seen;
  for (PATH_event* e = first; e != nullptr && e != last && seen.insert(e).second;) {
    PATH_event* next = next_of(e);
    if (next != nullptr) OM_set_pointer(next, PATH_event::prevAttId, e);
    e = next;
  }
}

// Drops the user-defined events without a map from the list of the tag parameter.
void drop_events_without_map(const PARAM* operation, int index) {
  PATH_ud_entity* list = list_of(operation, index);
  if (list == nullptr) return;
  repair_links(list);
  for (PATH_event* e : events_of(list)) {
    auto* event = dynamic_cast<PATH_ude*>(e);
    if (event == nullptr || event->AskMap() != nullptr) continue;
    // The event is logged before its map pointer is written, and the flag keeps one already logged
    // from being logged again.
    if ((event->stateFlags & Orv::OM::Object::kLogged) == 0) Orv::OM::OM__log(event);
    OM_set_pointer(event, PATH_ude::mapAttId, nullptr);
    PATH_ud_remove_event(list, event);
  }
}

// Puts a new marker of the name in the event's place and removes the event; the event
// stays when the host makes no marker.
bool replace_by_marker(PATH_ud_entity* list, PATH_ude* event, const char* name) {
  // The marker is made before the list is touched, so a failure changes nothing. It is then
  // inserted while the event is still there to show the place.
  Orv::PATH_marker* marker = Orv::PATH_markerFactory::object(list, name);
  if (marker == nullptr) return false;
  PATH_ud_insert_in_place(list, event, marker);
  PATH_ud_remove_event(list, event);
  return true;
}

// Writers of a value after its placeholder.
void int_after(PARAM* op, int index, int placeholder, int value) {
  // Where the placeholder differs from the value, the second write is a change even if the
  // parameter already read that value.
  op->SetInt(index, placeholder);
  op->SetInt(index, value);
}
void real_after(PARAM* op, int index, double placeholder, double value) {
  op->SetReal(index, placeholder);
  op->SetReal(index, value);
}
// Presence is 1; absence is written as 2 and then 0, so that the 0 replaces a different value.
void presence(PARAM* op, int index, bool present) {
  if (present)
    op->SetInt(index, 1);
  else
    int_after(op, index, 2, 0);
}

// ---------------------------------------------------------------------------
// Spindle
// ---------------------------------------------------------------------------
double tool_diameter(const PARAM* op) { return op->AskState(1000) == kNone ? 0.0 : op->AskLength(1000); }

// Multiplies pi, diameter and revolutions, with the diameter taken to feet or metres. A 1 inch
// tool at 1000 gives 261.8, a 10 mm tool at 1000 gives 31.4. Without a diameter the result is 0,
// and write_spindle then leaves 4003 alone.
double surface_speed(const PARAM* op, double speed, bool inch) {
  return varnel::saturating_real(tool_diameter(op) / (inch ? 12.0 : 1000.0) * speed * kPi);
}

// The inverse of surface_speed, for a speed in feet (mode 1) or metres (mode 2) per minute. In
// mode 1, 300 on a 1 inch tool gives 300 * 12 / pi = 1145.9; in mode 2, 100 on a 10 mm tool gives
// 3183.1. The factor 25.4 or its inverse corrects for a diameter held in the other unit.
double revolutions(const PARAM* op, double speed, int mode, bool inch) {
  const double diameter = tool_diameter(op);
  // Keeps the divisions below from a zero diameter. The 0 also tells write_spindle not to switch
  // 4013 on outside turning.
  if (std::fabs(diameter) <= kZero) return 0.0;
  if (mode == 1) {
    const double r = speed * 12.0 / (kPi * diameter);
    return varnel::saturating_real(inch ? r : r * 25.4);
  }
  if (mode == 2) {
    const double r = speed * 1000.0 / (kPi * diameter);
    return varnel::saturating_real(inch ? r * 0.03937007874015748 : r);
  }
  return 0.0;
}

// Takes the last two spindle events, with k counted from 1 to count. The next-to-last one supplies
// just 4011 and 4014, and only in turning with mode 0; the last one goes on to the other
// parameters.
void write_spindle(PARAM* op, const SpindleData& d, bool turning, int k, int count, bool feeds) {
  if (count > 1 && k == count - 1) {
    // The next-to-last spindle command gives the turning speed of the approach.
    if (!turning || d.mode != 0) return;
    if (op->AskState(4011) != kNone) op->SetReal(4011, d.speed);
    if (d.speed_present && op->AskState(4014) != kNone) op->SetInt(4014, 1);
    return;
  }
  // With the feeds switch on, an operation with its own 4005 keeps its speeds, mode and direction.
  // The range and text after this block are still taken from the event.
  if (!(feeds && op->AskState(4005) == Orv::PARAM_STATE_OWN)) {
    const bool inch = PART_ask_units(CONTEXT_ask_work_part()) == 1;
    double revs = 0.0;
    if (d.mode == 0) {
      if (op->AskState(4008) != kNone) int_after(op, 4008, 3, 0);
      if (op->AskState(4005) != kNone && nonzero(d.speed)) op->SetReal(4005, d.speed);
      const double sfm = surface_speed(op, d.speed, inch);
      if (nonzero(sfm)) op->SetReal(4003, sfm);
    } else {
      // The speed in the surface unit of the part: 100 SFM becomes 30.48 in a metric part and 100
      // SMM becomes 328.08 in an inch part. The function revolutions gets the speed as read,
      // because it does its own conversion.
      double taken = d.speed;
      if (d.mode == 1 && !inch) taken = varnel::saturating_real(d.speed * 304.79999999999995 * 0.001);
      if (d.mode == 2 && inch) taken = varnel::saturating_real(d.speed * 1000.0 * 0.0032808398950131237);
      if (op->AskState(4008) != kNone) op->SetInt(4008, d.mode);
      if (op->AskState(4003) != kNone) real_after(op, 4003, 5.0, taken);
      revs = revolutions(op, d.speed, d.mode, inch);
      real_after(op, 4005, 10.0, revs);
    }
    if (turning) {
      // An event that brings at least one of these values writes its direction to 4101; one
      // without them writes it to 1042.
      if (d.speed_present || d.max_present || d.range_present || d.text_present) {
        int_after(op, 4100, 3, 0);
        op->SetInt(4101, d.direction);
      } else if (const int state = op->AskState(1042); state != kNone) {
        // If 1042 is not own but already reads the direction, another value is written first:
        // direction 1 goes through 2. Direction 0 passes through 3 in either case, so the last
        // write is a change.
        if (state != Orv::PARAM_STATE_OWN && op->AskInt(1042) == d.direction) op->SetInt(1042, d.direction + 1);
        if (d.direction == 0) op->SetInt(1042, 3);
        op->SetInt(1042, d.direction);
      }
    }
    // In a surface mode a turning operation needs a maximum speed from the event to switch 4013
    // on, other operations a computed revolution count. Nothing here switches it off.
    if (op->AskState(4013) != kNone) {
      bool on = false;
      if (d.mode == 0)
        on = d.speed_present && nonzero(d.speed);
      else
        on = turning ? d.max_present && nonzero(d.max_speed) : nonzero(revs);
      if (on) op->SetInt(4013, 1);
    }
    if (d.max_present && nonzero(d.max_speed) && op->AskState(4012) != kNone) op->SetReal(4012, d.max_speed);
  }
  if (d.range_present && !d.range.empty() && op->AskState(4009) != kNone) op->SetText(4009, d.range.text);
  if (d.text_present && !d.text.empty() && op->AskState(4010) != kNone) op->SetText(4010, d.text.text);
}

// Goes over the parameters twice, because the command status decides which of the others count,
// wherever it stands among them. Events before the last two return before list_status is touched.
void read_spindle(PARAM* op, const PATH_ude* event, bool turning, int* list_status, int k, int count, bool feeds) {
  if (count >= 2 && k != count && k != count - 1) return;
  SpindleData d;
  const int n = event->AskParamCount();
  // Becomes 0 for INACTIVE, 2 for USER DEFINED and 1 for other texts; the last status that is
  // toggled on wins. Without one it stays 0: no further parameter is read, the defaults are
  // written and list_status keeps what it held.
  int local = 0;
  for (int i = 0; i < n; ++i) {
    const PATH_ude_param* p = event->AskParam(i);
    if (p == nullptr || p->type != 'o' || p->name != "command_status" || toggled_off(*p)) continue;
    const std::string v = upper(p->text);
    local = v == "INACTIVE" ? 0 : v == "USER DEFINED" ? 2 : 1;
    *list_status = local;
  }
  // A user-defined command contributes only its text, so direction 0 takes the place of the
  // default 1.
  if (local == 2) d.direction = 0;
  for (int i = 0; i < n && local != 0; ++i) {
    const PATH_ude_param* p = event->AskParam(i);
    if (p == nullptr) continue;
    const bool off = toggled_off(*p);
    if (local == 2) {
      if (!off && p->type == 's' && p->name == "spindle_text" && p->has_value) {
        d.text_present = true;
        d.text.set(p->text);
      }
      continue;
    }
    if (p->type == 'o' && p->name == "spindle_direction") {  // read also when toggled off
      const std::string v = upper(p->text);
      if (v == "CLW") d.direction = 1;
      if (v == "CCLW") d.direction = 2;
      if (v == "NONE") d.direction = 0;
      continue;
    }
    if (off) continue;
    if (p->type == 'd' && p->name == "spindle_speed") {
      d.speed_present = true;
      d.speed = p->number;
    } else if (p->type == 'd' && p->name == "spindle_maximum_rpm") {
      d.max_present = true;
      d.max_speed = p->number;
    } else if (p->type == 'o' && p->name == "spindle_mode") {
      const std::string v = upper(p->text);
      if (v == "RPM") d.mode = 0;
      if (v == "SFM") d.mode = 1;
      if (v == "SMM") d.mode = 2;
    } else if (p->type == 's' && p->name == "spindle_range" && p->has_value && p->text != " ") {
      // A range of a single blank does not get here and counts as no range.
      d.range_present = true;
      d.range.set(p->text);
    } else if (p->type == 's' && p->name == "spindle_text" && p->has_value) {
      d.text_present = true;
      d.text.set(p->text);
    }
  }
  write_spindle(op, d, turning, k, count, feeds);
}

// ---------------------------------------------------------------------------
// Tool change
// ---------------------------------------------------------------------------
// Presence and value indexes of the register and the x and y offsets of a turning tool.
struct OffsetRow {
  int register_presence, register_value, x_presence, x_value, y_presence, y_value;
};
constexpr OffsetRow kType4Choice0{1148, 1147, 1135, 1134, 1137, 1136};
constexpr OffsetRow kType4Choice1{1150, 1149, 1140, 1139, 1142, 1141};
constexpr OffsetRow kOtherTurning{1107, 1040, 1104, 1035, 1105, 1036};

// The offset row of a turning operation; null when the writing ends after the head type.
const OffsetRow* offset_row(const PARAM* op, bool full) {
  // Only a tool of type 4 has a choice of rows. Without full, 2683 of the operation picks the row.
  // With full, 1132 of the cutter is asked first: 1 passes the choice on to 2683, 2 takes
  // kType4Choice1, an absent parameter takes kOtherTurning and other values take kType4Choice0.
  const tag_t tool = op->AskTool();
  if (tool == NULL_TAG || CUTTER_ask_type(tool) != 4) return &kOtherTurning;
  auto choose = [](int value) -> const OffsetRow* {
    // A 2683 other than 0 or 1 gives null, and write_tool_change then writes neither the register
    // nor the x and y offsets.
    return value == 0 ? &kType4Choice0 : value == 1 ? &kType4Choice1 : nullptr;
  };
  if (!full) return op->AskState(2683) != kNone ? choose(op->AskInt(2683)) : &kOtherTurning;
  const PARAM* cutter = kqj_param_of(tool);
  if (cutter == nullptr) return &kOtherTurning;
  const int decider = cutter->AskInt(1132);
  if (decider == 1) return op->AskState(2683) != kNone ? choose(op->AskInt(2683)) : &kOtherTurning;
  if (cutter->AskState(1132) == kNone) return &kOtherTurning;
  return decider == 2 ? &kType4Choice1 : &kType4Choice0;
}

// With full, presence and value are written whether or not the event has them, so a missing tool
// number leaves 1159 and 1038 at 0. Without full, no presence is written and a missing value
// leaves its parameter as it was. A present zero is then skipped as well, except where zero_too is
// set, as for the register outside turning.
void write_tool_change(PARAM* op, const ToolChangeData& d, bool turning, bool full) {
  auto write_int = [op, full](int presence_index, int index, bool present, int value, bool zero_too) {
    if (full) {
      presence(op, presence_index, present);
      int_after(op, index, 2, value);
    } else if (present && (zero_too || value != 0)) {
      int_after(op, index, 2, value);
    }
  };
  auto write_real = [op, full](int presence_index, int index, bool present, double value) {
    if (full) {
      presence(op, presence_index, present);
      real_after(op, index, 2.0, value);
    } else if (present && nonzero(value)) {
      real_after(op, index, 2.0, value);
    }
  };
  write_int(1159, 1038, d.number_present, d.number, false);
  if (full) {
    presence(op, 1162, d.text_present);
    op->SetText(1158, " ");
    op->SetText(1158, d.text.text);
  } else if (d.text_present && !d.text.empty()) {
    op->SetText(1158, " ");
    op->SetText(1158, d.text.text);
  }
  // The flag goes through true, so that a false one is written as a change.
  op->SetLogical(1155, true);
  op->SetLogical(1155, d.manual);
  if (!turning) {
    write_int(1107, 1040, d.register_present, d.register_number, true);
    write_int(1161, 1156, d.holder_present, d.holder, false);
    write_real(1160, 1034, d.z_present, d.z);
    return;
  }
  write_real(2765, 2764, d.angle_present, d.angle);
  // Without full, write_real skips a zero angle. It is still written when the radius is nonzero:
  // angle 0 with radius 0.5 gives 2764 = 0 and 2766 = 0.5, while 0 with 0 writes neither. The
  // radius below is treated the same way, with the roles exchanged.
  if (!full && d.angle_present && !nonzero(d.angle) && d.radius_present && nonzero(d.radius))
    real_after(op, 2764, 1.0, d.angle);
  write_real(2767, 2766, d.radius_present, d.radius);
  if (!full && d.radius_present && !nonzero(d.radius) && d.angle_present && nonzero(d.angle))
    real_after(op, 2766, 1.0, d.radius);
  int_after(op, 1157, 2, d.head);
  const OffsetRow* row = offset_row(op, full);
  if (row == nullptr) return;
  write_int(row->register_presence, row->register_value, d.register_present, d.register_number, false);
  write_real(row->x_presence, row->x_value, d.x_present, d.x);
  write_real(row->y_presence, row->y_value, d.y_present, d.y);
}

// The position in the table is the head number that gets stored, so the order of the names must
// stay. SIDE gives 5 and an unknown name -1. The comparison is exact, and the caller passes upper
// case.
int head_type(const std::string& value) {
  static const char* const kHeads[] = {"NONE", "FRONT", "REAR", "RIGHT", "LEFT", "SIDE", "SADDLE"};
  for (int i = 0; i < 7; ++i)
    if (value == kHeads[i]) return i;
  return -1;
}

// Tells the caller whether the event gets a marker. An inactive one is written with the defaults
// and gives false. With full that sets the tool-change parameters to absent; without full only the
// manual flag and, in turning, the head are written.
bool read_tool_change(PARAM* op, const PATH_ude* event, bool turning, bool full) {
  const int n = event->AskParamCount();
  bool inactive = false;
  for (int i = 0; i < n; ++i) {
    const PATH_ude_param* p = event->AskParam(i);
    if (p != nullptr && p->type == 'o' && p->name == "command_status" && !toggled_off(*p))
      inactive = upper(p->text) == "INACTIVE";
  }
  ToolChangeData d;
  if (inactive) {
    write_tool_change(op, d, turning, full);
    return false;
  }
  // Reached by active events only; the return above leaves 117 as it was.
  op->SetLogical(117, true);
  for (int i = 0; i < n; ++i) {
    const PATH_ude_param* p = event->AskParam(i);
    if (p == nullptr || toggled_off(*p)) continue;
    const std::string& name = p->name;
    switch (p->type) {
      case 'b':
        // A parameter named tool_change_type counts only under this label, while
        // manual_tool_change counts under whatever label it has.
        if (name == "manual_tool_change" || (name == "tool_change_type" && p->label == "Manual Tool Change"))
          d.manual = p->number != 0.0;
        break;
      case 'd':
        if (name == "tool_x_offset") d.x_present = true, d.x = p->number;
        if (name == "tool_y_offset") d.y_present = true, d.y = p->number;
        if (name == "tool_z_offset") d.z_present = true, d.z = p->number;
        if (turning && name == "tool_angle") d.angle_present = true, d.angle = p->number;
        if (turning && name == "tool_radius") d.radius_present = true, d.radius = p->number;
        break;
      case 'i': {
        const int value = narrow_int(p->number);
        if (name == "tool_adjust_register") d.register_present = true, d.register_number = value;
        if (name == "load_tool_number" || name == "tool_number") d.number_present = true, d.number = value;
        if (name == "tool_holder") d.holder_present = true, d.holder = value;
        break;
      }
      case 'o':
        if (name == "tool_head" || name == "head_type") {
          // An unknown name leaves the head as it was, which is 0 unless an earlier parameter set
          // it.
          if (const int head = head_type(upper(p->text)); head >= 0) d.head = head;
        }
        break;
      case 's':
        if (name == "tool_text" && p->has_value) {
          d.text_present = true;
          d.text.set(p->text);
        }
        break;
      default:
        break;
    }
  }
  write_tool_change(op, d, turning, full);
  return true;
}

// ---------------------------------------------------------------------------
// The lists
// ---------------------------------------------------------------------------
void convert_start_list(PARAM* op, bool full, bool feeds) {
  // The operation's own start list is preferred to its own common list. If neither is own, index 0
  // leads to a null list and nothing is converted.
  const int index = op->AskState(kStartEvents) == Orv::PARAM_STATE_OWN      ? kStartEvents
                    : op->AskState(kCommonEvents) == Orv::PARAM_STATE_OWN ? kCommonEvents
                                                                          : 0;
  PATH_ud_entity* list = index != 0 ? list_of(op, index) : nullptr;
  if (list == nullptr) return;
  repair_links(list);
  const bool turning = KQJ2_cam_is_turning_oper(op);
  const std::vector<PATH_event*> events = events_of(list);
  // Counted before the main loop, because an event can be recognised as the last or next to last
  // of its kind only when the total is known.
  int spindles = 0, tool_changes = 0;
  for (PATH_event* e : events) {
    if (dynamic_cast<PATH_ude*>(e) == nullptr) continue;
    if (is_spindle(e->AskName())) ++spindles;
    if (is_tool_change(e->AskName())) ++tool_changes;
  }
  // Both k and j count from 1. The status carries over from one spindle event to the next and
  // starts at 1, so a list whose last two spindle events name no status still gets its marker.
  int status = 1, k = 0, j = 0;
  bool spindle_marker = false;
  for (PATH_event* e : events) {
    auto* event = dynamic_cast<PATH_ude*>(e);
    if (event == nullptr) continue;
    const std::string name = event->AskName();
    const std::string label = event->AskLabel();
    if (is_spindle(name)) {
      ++k;
      read_spindle(op, event, turning, &status, k, spindles, feeds);
      if (k == spindles) {
        // An inactive status removes the last spindle event without a marker. If the host makes no
        // marker, the event stays in the list.
        if ((status == 1 || status == 2) && !spindle_marker)
          spindle_marker = replace_by_marker(list, event, "Spindle_Marker");
        else
          PATH_ud_remove_event(list, event);
      } else if (label == "Spindle On" || label == "Spindle") {
        // Earlier spindle events stay in the list as events, and only those with one of the two
        // labels get a changed interface name.
        PATH_ude_convert_spindle_tlchange_uiname(event);
      }
    } else if (is_tool_change(name)) {
      ++j;
      if (j == tool_changes) {
        if (read_tool_change(op, event, turning, full))
          replace_by_marker(list, event, "Tool_Change_Marker");
        else
          PATH_ud_remove_event(list, event);
      } else if (label == "Tool Change") {
        PATH_ude_convert_spindle_tlchange_uiname(event);
      }
    }
  }
}

void convert_end_list(PARAM* op) {
  // The common list needs no state test here, because the caller has checked that one of the two
  // is own.
  const int index = op->AskState(kEndEvents) == Orv::PARAM_STATE_OWN ? kEndEvents : kCommonEvents;
  PATH_ud_entity* list = list_of(op, index);
  if (list == nullptr) return;
  repair_links(list);
  for (PATH_event* e : events_of(list)) {
    auto* event = dynamic_cast<PATH_ude*>(e);
    if (event == nullptr) continue;
    const std::string name = event->AskName();
    const std::string label = event->AskLabel();
    if ((is_spindle(name) && (label == "Spindle On" || label == "Spindle")) ||
        (is_tool_change(name) && label == "Tool Change"))
      PATH_ude_convert_spindle_tlchange_uiname(event);
  }
}

}  // namespace

// The answer decides which parameters the spindle and tool-change events write. Codes are matched
// exactly, so a turning type missing from this table is handled like a milling one.
bool KQJ2_cam_is_turning_oper(const PARAM* operation) {
  static constexpr int kTurning[] = {310, 320, 330, 340, 350, 360, 461, 510, 520, 530, 540, 550, 560, 1200};
  const int code = operation->AskTypeCode();
  return std::find(std::begin(kTurning), std::end(kTurning), code) != std::end(kTurning);
}

// Cleaning and conversion have different conditions. Events without a map are dropped from list
// 114 or 115 as soon as that list or the common one is present, whoever owns it, while conversion
// needs one that is the operation's own. The start list is finished before the end list is looked
// at.
void KQJ2_cam_convert_path_events(PARAM* operation, bool use_toolchange_spindle_ude, bool use_feeds_speeds_data) {
  if (operation->AskState(kStartEvents) != kNone || operation->AskState(kCommonEvents) != kNone) {
    drop_events_without_map(operation, kStartEvents);
    if (operation->AskState(kStartEvents) == Orv::PARAM_STATE_OWN ||
        operation->AskState(kCommonEvents) == Orv::PARAM_STATE_OWN)
      convert_start_list(operation, use_toolchange_spindle_ude, use_feeds_speeds_data);
  }
  if (operation->AskState(kEndEvents) != kNone || operation->AskState(kCommonEvents) != kNone) {
    drop_events_without_map(operation, kEndEvents);
    if (operation->AskState(kEndEvents) == Orv::PARAM_STATE_OWN ||
        operation->AskState(kCommonEvents) == Orv::PARAM_STATE_OWN)
      convert_end_list(operation);
  }
}

// Sorts the compensation events of the start list into three cases: an inactive one is removed,
// one with the override parameter stays as it is, and another is replaced by its new form. The
// inactive test comes first, so such an event goes even if it has an override.
void KQJ2_cam_convert_cutcom_events(PARAM* operation) {
  const int index = operation->AskState(kStartEvents) == Orv::PARAM_STATE_OWN      ? kStartEvents
                    : operation->AskState(kCommonEvents) == Orv::PARAM_STATE_OWN ? kCommonEvents
                                                                                 : 0;
  PATH_ud_entity* list = index != 0 ? list_of(operation, index) : nullptr;
  if (list == nullptr) return;
  repair_links(list);
  for (PATH_event* e : events_of(list)) {
    auto* event = dynamic_cast<PATH_ude*>(e);
    if (event == nullptr) continue;
    const std::string name = event->AskName();
    if (name != "length_compensation" && name != "cutcom") continue;
    bool inactive = false, overrides = false;
    for (int i = 0; i < event->AskParamCount(); ++i) {
      const PATH_ude_param* p = event->AskParam(i);
      if (p == nullptr || toggled_off(*p)) continue;
      if (p->type == 'o' && p->name == "command_status" && upper(p->text) == "INACTIVE") inactive = true;
      // It is enough that this parameter is there and toggled on; its number is not read. The
      // spelling has to stay, since it is compared with the name in the event data.
      if (p->type == 'b' && p->name == "Overide_operation_param") overrides = true;
    }
    if (inactive) {
      PATH_ud_remove_event(list, event);
    } else if (!overrides) {
      PATH_ude* made = PATH_ude_convert_cutcom_and_tlcomp(event, list);
      if (made == nullptr) continue;  // no new form: the event stays
      // The new event goes in while the old one still marks the position, and only then is the old
      // one removed.
      PATH_ud_insert_in_place(list, event, made);
      PATH_ud_remove_event(list, event);
    }
  }
}

}  // namespace varnel::cam
