// One old (V9) face as a kernel sheet body and the host solid that carries it: the
// surface rebuilt by the converter of its type, checked, mapped and oriented, offset
// faces made from their base surface, then the sheet cut to the face by its trim
// curves, by its box, or by imprinting its 3D edge curves; faces that cannot be
// converted get a placeholder sheet. Warnings end in the body's SUSPECT939 attribute.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/face_param_maps.h"
#include "geometry/v9_faces.h"
#include "support/support.h"
#include "varnel/geometry.h"
#include "zjhost/evaluators.h"
#include "zjhost/fem.h"
#include "zjhost/kernel.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
constexpr const char* kSource = "varnel/no/ind/kcsush";
constexpr int kOffsetSubtype = 65;
constexpr int kForeignType = 66;
constexpr int kRuledType = 16;
constexpr int kCylinderClass = 4002;
constexpr int kOutOfMemory = 901;
constexpr int kRejected = 999;
// The four faults lead to different results: self-intersection is a warning and the surface stays,
// the two rejecting faults throw the surface away, and the smoothness fault is looked for on the
// finished body and gives a warning.
constexpr int kFaultSelfIntersecting = 13805;
constexpr int kFaultRejected1 = 13806;
constexpr int kFaultRejected2 = 13808;
constexpr int kFaultNotSmooth = 13827;
constexpr int kSheetGood = 16401;
constexpr int kSheetWithGaps = 16403;
constexpr int kCheckLevel = 3;
constexpr int kOptionSheetTrim = 12;
constexpr int kFaceClass = 5004;
constexpr int kLoopClass = 2003;
constexpr int kTruncatedBoxCode = 201852096;
constexpr int kTrimError = 939;
constexpr int kMemoryHostError = 820901;
constexpr int kKernelHostError = 903;
// Constants with an address, because the kernel and host calls take their input by pointer.
const int kOne = 1;
const int kZero = 0;

void report(int code, tag_t entity) { kcdebug(&code, &entity); }

// Factor from part lengths to kernel lengths, read from the host block at each call. Offsets, trim
// distances and points taken from the old face have to be multiplied by it before the kernel sees
// them.
double part_to_kernel() { return zjhost::block("pxsfac")->get_real(0); }

// Kernel option 12 off for a step, back on afterwards on every path.
class SheetTrimOff {
 public:
  SheetTrimOff() {
    int ifail = 0;
    seintp(&kOptionSheetTrim, &kZero, &zero_, &ifail);
  }
  // Sets the option to 1 instead of restoring what it was before, so these objects must not be
  // nested: the end of the inner one would switch the option on for the rest of the outer one.
  ~SheetTrimOff() {
    varnel::clean_up("seintp", [this] {
      int ifail = 0;
      seintp(&kOptionSheetTrim, &kOne, &zero_, &ifail);
    });
  }
  SheetTrimOff(const SheetTrimOff&) = delete;
  SheetTrimOff& operator=(const SheetTrimOff&) = delete;

 private:
  double zero_ = 0.0;
};

// Loop lists of the trim curves, deleted with their curves unless freed or released.
class LoopLists {
 public:
  LoopLists() = default;
  ~LoopLists() {
    if (list_ != 0) {
      // The handle is cleared before the deletion starts, so the lists cannot be deleted a second
      // time.
      const int l = std::exchange(list_, 0);
      varnel::clean_up("kc_delete_curve_lists", [l] { kc_delete_curve_lists(l); });
    }
  }
  LoopLists(const LoopLists&) = delete;
  LoopLists& operator=(const LoopLists&) = delete;
  // Writing through this pointer does not release a list already held. Use it while the object is
  // empty, or when the old lists have been taken over by the new ones.
  int* out() { return &list_; }
  int get() const { return list_; }
  // Frees the lists, keeping the curves (which a trimmed sheet now holds).
  // The lists stay owned until their deletion went through.
  void free_lists() {
    kc_free_curve_lists(list_);
    list_ = 0;
  }
  void delete_all() {
    kc_delete_curve_lists(list_);
    list_ = 0;
  }

 private:
  int list_ = 0;
};

// The kernel check of an entity: *fault the first fault of interest found (0 none).
int check(int entity, int n_options, const int* options, const std::vector<int>& of_interest, int* fault) {
  *fault = 0;
  int faults = 0, error = 0;
  KcKernelEntity list;
  chcken(&entity, &kCheckLevel, &n_options, options, &faults, list.out(), &error);
  if (error != 0) return error;
  for (int i = 1; i <= faults; ++i) {
    int value = 0, ifail = 0;
    gtinli(list.ptr(), &i, &value, &ifail);
    if (ifail != 0) break;
    if (std::find(of_interest.begin(), of_interest.end(), value) != of_interest.end()) {
      *fault = value;
      break;
    }
  }
  return 0;
}

// One face conversion and its working values.
class FaceToSheet {
 public:
  FaceToSheet(tag_t face, const double* tolerances, int given_surface, int trim_3d)
      : face_(face), given_surface_(given_surface), trim_3d_(trim_3d) {
    tolerances_[0] = tolerances[0];
    tolerances_[1] = tolerances[1];
  }
  void run(tag_t* body, int* status, int* error);

 private:
  // kCheck means the step went well and the next one follows. kPlaceholder gives up the real
  // surface, kFinish skips to building the solid from sheet_, and kEnd leaves with status_ and
  // error_ as they stand and no body.
  enum class Next { kCheck, kPlaceholder, kFinish, kEnd };
  Next dispatch();
  Next check_surface(bool after_offset);
  Next map_and_orient();
  Next offset();
  Next rebuild();
  Next trim();
  Next trimmed_sheet();
  Next box_sheet();
  Next placeholder();
  void finish(tag_t* body);
  void converter_flags(int ruled_tolerance, int knots, int poles, int sculptured);

  tag_t face_;
  double tolerances_[2];
  // Belongs to the caller: it is asked for its class or copied, and not changed or deleted here.
  // Zero means that none was given.
  int given_surface_;
  int trim_3d_;
  int subtype_ = 0;
  // Starts as failure, so a converter that reports only an error code needs its success turned
  // into 0 by dispatch.
  int status_ = 1;
  int error_ = 0;
  bool foreign_ = false;
  bool rebuilt_ = false;
  int general_cylinder_ = 0;
  int box_from_surface_ = 0;
  int entity_form_ = 0;
  double offset_ = 0.0;
  KcWarningFlags flags_;
  KC_linear_param_map map_;
  int swap_ = 0;
  KcKernelEntity surface_;
  KcKernelEntity aside_surface_;
  KcKernelEntity sheet_;
  KcKernelEntity aside_sheet_;
  LoopLists loops_;
  // The failed trimmed-sheet path: whether its curves and its sheet were made.
  bool second_attempt_ = false;
  bool curves_made_ = false;
  bool sheet_made_ = false;
};

// Turns converter results into flags and log events together, so that the attribute and the system
// log agree. Values outside the tested ranges are ignored. For example, knots 2 sets the flag to 2
// and reports 35, and poles 3 reports 33.
void FaceToSheet::converter_flags(int ruled_tolerance, int knots, int poles, int sculptured) {
  if (ruled_tolerance == 1) {
    flags_.ruled_tolerance = 1;
    report(36, face_);
  }
  if (knots == 1 || knots == 2) {
    flags_.knots = knots;
    report(knots == 1 ? 22 : 35, face_);
  }
  if (sculptured == 1) {
    flags_.sculptured_tolerance = 1;
    report(24, face_);
  }
  if (poles >= 1 && poles <= 3) {
    flags_.poles = poles;
    report(poles == 1 ? 25 : poles == 2 ? 32 : 33, face_);
  }
}

// Chooses a converter by the face's type, or for an offset face by the type of its base. An offset
// face leaves here with its base surface, which offset() moves later, unless the converter made a
// whole sheet.
FaceToSheet::Next FaceToSheet::dispatch() {
  int type = subtype_;
  if (subtype_ == kOffsetSubtype) {
    es6511(&face_, &offset_);
    // The offset is kept in kernel lengths from here on, for both kc22sh and the kernel's offset
    // call.
    offset_ *= part_to_kernel();
    const tag_t base = es7111(&face_);
    const int base_type = es0001(&base);
    // An offset from a foreign base is treated as foreign itself: it skips the kernel check and
    // gets no placeholder.
    foreign_ = base_type == kForeignType;
    type = base_type;
    // A given surface replaces the conversion of the base and is simply copied. The exception is a
    // ruled base whose given surface has the cylinder class, which goes through the type 16
    // converter again.
    if (given_surface_ != 0) {
      int kernel_class = 0, ifail = 0;
      if (base_type == kRuledType) enenty(&given_surface_, &kernel_class, &ifail);
      type = base_type == kRuledType && ifail == 0 && kernel_class == kCylinderClass ? kRuledType : kOffsetSubtype;
    }
  }
  unsigned face = face_;
  int body = 0;
  bool with_status = false;
  int ruled_tolerance = 0, knots = 0, poles = 0, sculptured = 0, truncated = 0;
  switch (type) {
    case 16: {
      int use_fit = 0;
      kc16sh_check_conic_rulings(&face, &use_fit);
      if (use_fit == 0) {
        kc16sh(face, tolerances_, subtype_ == kOffsetSubtype ? 1 : 0, surface_.out(), &body, &general_cylinder_,
               &error_);
      } else {
        // This route to kc21sh drops the tolerance, poles and knots results, so a type 16 face
        // raises none of those warnings.
        int unused[3] = {0, 0, 0};
        kc21sh(face, tolerances_, surface_.out(), &status_, &error_, &unused[0], &unused[1], &unused[2]);
        with_status = true;
      }
      break;
    }
    case 17:
      kc17sh(face, surface_.out(), &error_);
      break;
    case 18:
      kc18sh(face, surface_.out(), &error_);
      break;
    case 19:
      kc19sh(face, tolerances_, surface_.out(), &error_, &box_from_surface_, &truncated);
      flags_.truncated = truncated != 0 ? 1 : 0;
      break;
    case 20:
      kc20sh(face, tolerances_, surface_.out(), &error_);
      break;
    case 21:
      kc21sh(face, tolerances_, surface_.out(), &status_, &error_, &ruled_tolerance, &poles, &knots);
      with_status = true;
      break;
    case 22:
      kc22sh(face, offset_, surface_.out(), &body, &error_);
      break;
    case 23:
      kc23sh(face, tolerances_, surface_.out(), &status_, &error_, &poles);
      with_status = true;
      break;
    case 24:
      kc24sh(face, tolerances_, surface_.out(), &status_, &error_, &sculptured, &poles);
      with_status = true;
      break;
    case 43:
      kc43sh(face, surface_.out(), &status_, &error_, &knots, &poles);
      with_status = true;
      break;
    case kOffsetSubtype:
      copyen(&given_surface_, surface_.out(), &error_);
      break;
    case kForeignType:
      foreign_ = true;
      kc66sh(face, surface_.out(), &status_, &error_);
      with_status = true;
      // This answer ends the conversion with status 1 straight away.
      if (status_ == -2) {
        status_ = 1;
        return Next::kEnd;
      }
      break;
    default:
      return Next::kPlaceholder;  // no converter for the type
  }
  // These converters give no status of their own. With error 0 the initial status 1 becomes 0 and
  // the conversion goes on; with another error it stays 1 and leads to the placeholder.
  if (!with_status && error_ == 0) status_ = 0;
  converter_flags(ruled_tolerance, knots, poles, sculptured);
  // Converters 16 and 22 can deliver a finished sheet instead of a bare surface. Such a sheet goes
  // directly to finish(), past the checks, the parameter map, the offset and the trim. For the
  // other types the body is 0.
  sheet_.reset(body);
  // Only exhausted memory ends the call; a converter that made nothing (status -1)
  // failed like any other and leaves the face to its placeholder.
  if (error_ == kOutOfMemory) return Next::kEnd;
  if (status_ != 0) return Next::kPlaceholder;
  if (sheet_.get() != 0) return Next::kFinish;
  return Next::kCheck;
}

// The kernel check of the current surface (foreign faces skip it) and its iso-curve
// check. A rejected surface is deleted with status 1 and error 999.
FaceToSheet::Next FaceToSheet::check_surface(bool after_offset) {
  if (!foreign_) {
    const int option = 16602;
    int fault = 0;
    const int failed = check(surface_.get(), 1, &option,
                             {kFaultSelfIntersecting, kFaultRejected1, kFaultRejected2}, &fault);
    if (failed != 0) {
      error_ = failed;
      return Next::kPlaceholder;
    }
    if (fault == kFaultSelfIntersecting) {
      report(21, face_);
      flags_.self_intersecting = 1;
    } else if (fault != 0) {
      surface_.reset();
      if (after_offset && !rebuilt_) return rebuild();
      status_ = 1;
      error_ = kRejected;
      return Next::kPlaceholder;
    }
  }
  double point[3];
  // Foreign faces get this test too. Its finding is a warning, and the surface stays in use.
  if (px_check_srf_iso_curves(surface_.get(), point) != 0) {
    report(21, face_);
    flags_.self_intersecting = 1;
  }
  return Next::kCheck;
}

// The map and the swap flag made here are what later carries the face's trim curves and parameter
// box over to the kernel surface, so this has to come before trim(). Orienting the surface may
// adjust the map, which is why it gets it by address.
FaceToSheet::Next FaceToSheet::map_and_orient() {
  int error = 0;
  kc_build_linear_param_map(&face_, surface_.ptr(), &entity_form_, &map_, &swap_, &error);
  if (error == 0) kc_orient_kernel_surface(face_, surface_.get(), &map_, swap_, &error);
  if (error != 0) {
    status_ = 1;
    error_ = error;
    return Next::kPlaceholder;
  }
  return Next::kCheck;
}

// Replaces the base surface by its offset. Exhausted memory ends the conversion; any other refusal
// by the kernel drops the base surface and tries the rebuilt b-surface.
FaceToSheet::Next FaceToSheet::offset() {
  KcKernelEntity offset_surface;
  int error = 0;
  crofsu(surface_.ptr(), &offset_, offset_surface.out(), &error);
  if (error == kOutOfMemory) {
    status_ = 1;
    error_ = kOutOfMemory;
    return Next::kEnd;
  }
  if (error != 0) {
    surface_.reset();
    return rebuild();
  }
  // The parameter map made for the base surface stays in use for the offset one; rebuild() is the
  // path that makes a new map.
  surface_.reset(offset_surface.release());
  return check_surface(true);
}

// Fallback for offset faces: a b-surface made from the old face itself. When the host setting is
// off, the face goes to the placeholder with status and error cleared.
FaceToSheet::Next FaceToSheet::rebuild() {
  if (kc_ask_v9_bsurface_rebuild() == 0) {
    status_ = 0;
    error_ = 0;
    return Next::kPlaceholder;
  }
  // Set before the check at the end of this method, which would otherwise call back into
  // rebuild().
  rebuilt_ = true;
  int status = -1, error = 0;
  kc_rebuild_bsurface(face_, tolerances_, surface_.out(), &status, &error);
  status_ = status;
  error_ = error;
  // Status 2 is a usable surface that missed its tolerance. It becomes 0 so the conversion goes
  // on, and the flag keeps the warning.
  if (status == 2) {
    flags_.offset_tolerance = 1;
    status_ = 0;
  }
  if (status_ != 0) return Next::kPlaceholder;
  // The rebuilt surface replaces the one the earlier map was made for, so the map, the swap flag
  // and the entity form are worked out again.
  kc_build_linear_param_map(&face_, surface_.ptr(), &entity_form_, &map_, &swap_, &error);
  if (error != 0) {
    surface_.reset();
    status_ = 1;
    error_ = error;
    return Next::kPlaceholder;
  }
  // Flagged and reported once the map exists, so a rebuild that failed earlier does not claim a
  // replaced offset.
  flags_.replaced_offset = 1;
  report(23, face_);
  if (flags_.offset_tolerance != 0) report(37, face_);
  return check_surface(true);
}

// Three routes to the sheet. General cylinders, and trimmed faces without a 3D trim request, are
// cut by their trim curves. An untrimmed face keeps the sheet of its parameter box. A trimmed face
// with trim_3d set gets the box sheet first, and then the imprint of its edge curves.
FaceToSheet::Next FaceToSheet::trim() {
  const bool untrimmed = es7149(&face_) != 0;
  if (general_cylinder_ != 0 || (!untrimmed && trim_3d_ == 0)) {
    const Next next = trimmed_sheet();
    // kCheck from trimmed_sheet() does not mean success here: it asks for the second attempt,
    // which box_sheet() carries out.
    if (next != Next::kCheck) return next;
  }
  const Next next = box_sheet();
  if (next != Next::kCheck) return next;
  if (!second_attempt_ && trim_3d_ != 0 && !untrimmed) {
    // The 3D trim may exchange the body for its backup copy, so ownership is given up for the call
    // and taken back from the variable afterwards, also when the call throws.
    int body = sheet_.release(), failed = 0;
    try {
      kc_trim_sheet_3d(face_, &body, tolerances_[0], &failed);
    } catch (...) {
      sheet_.reset(body);
      throw;
    }
    sheet_.reset(body);
    // The failed trim has put the uncut sheet back. The conversion keeps that sheet, marks the
    // face and records the warning, so the result is a larger sheet rather than a placeholder.
    if (failed != 0) {
      es7151(&face_, &kOne);
      flags_.untrimmed = 1;
      report(20, face_);
    }
  }
  return Next::kFinish;
}

// Builds the trim curves, chains them and lets the kernel make the sheet in one step. An accepted
// sheet leads to kFinish, exhausted memory or a failed copy to kEnd. Anything else prepares the
// second attempt and returns kCheck.
FaceToSheet::Next FaceToSheet::trimmed_sheet() {
  report(8, NULL_TAG);
  int error = 0;
  {
    SheetTrimOff off;
    if (general_cylinder_ != 0) {
      px_ruled_face_trim_curves(&face_, surface_.ptr(), &tolerances_[0], loops_.out(), &error);
    } else {
      int surface = surface_.get();
      px_face_trim_curves(&face_, &surface, &map_, &swap_, loops_.out(), &error);
      // The curve call may hand back another surface through its argument; the member has to
      // follow, because the sheet is made from it.
      if (surface != surface_.get()) surface_.reset(surface);
    }
  }
  if (error == 0) {
    int chained = 0;
    px_chain_loop_curves(loops_.get(), &chained, &error);
    if (error == 0) *loops_.out() = chained;  // the chained lists took the old ones over
  }
  // False when either the making or the chaining of the curves failed. box_sheet() relies on it to
  // decide whether there are curves to use again.
  curves_made_ = error == 0;
  int sheet_error = 0, state = 0;
  if (curves_made_) {
    // The third slot is free for the periodic option, which the next call may add by raising the
    // count from 2 to 3.
    int options[3] = {16303, 16302, 0}, count = 2;
    kc_add_periodic_trim_option(face_, surface_.get(), &count, options);
    const double tolerance1 = 1e-5, tolerance2 = 5e-9;
    int loops = loops_.get();
    crtsfa(surface_.ptr(), &loops, &count, options, &tolerance1, &tolerance2, aside_sheet_.out(), &state,
           &sheet_error);
    sheet_made_ = sheet_error == 0;
    // A sheet reported with gaps gets a closer check. With no faults found, state 16403 is turned
    // into 16401, and the sheet is accepted below with a gaps warning.
    if (sheet_error == 0 && state == kSheetWithGaps) {
      const int gap_options[4] = {16604, 16603, 16605, 16606};
      int faults = 0, check_error = 0;
      KcKernelEntity list;
      const int four = 4;
      chcken(aside_sheet_.ptr(), &kCheckLevel, &four, gap_options, &faults, list.out(), &check_error);
      if (check_error == 0 && faults == 0) {
        state = kSheetGood;
        flags_.gaps = 1;
        report(29, face_);
      }
    }
    if (sheet_error == 0 && state == kSheetGood) {
      loops_.free_lists();
      sheet_.reset(aside_sheet_.release());
      return Next::kFinish;
    }
  }
  if (error == kOutOfMemory || sheet_error == kOutOfMemory) {
    status_ = 1;
    error_ = kOutOfMemory;
    return Next::kEnd;
  }
  // The second attempt cuts a sheet of a copy of the surface with the trim curves.
  KcKernelEntity copy;
  int copy_error = 0;
  copyen(surface_.ptr(), copy.out(), &copy_error);
  if (copy_error != 0) {
    status_ = 1;
    error_ = copy_error;
    return Next::kEnd;
  }
  // The first surface is kept alive aside, since the trim curves and perhaps a failed sheet were
  // made from it. The box sheet is built on the copy.
  aside_surface_.reset(surface_.release());
  surface_.reset(copy.release());
  second_attempt_ = true;
  return Next::kCheck;
}

// Makes a sheet over the face's parameter rectangle. In the second attempt it also cuts that sheet
// with trim curves derived from the first attempt's loops; if that fails, the sheet is kept and
// marked untrimmed.
FaceToSheet::Next FaceToSheet::box_sheet() {
  report(7, NULL_TAG);
  double box[4];
  es7153(&face_, box);
  // The type 19 converter asks for this: four values stored on the base surface take the place of
  // the face's own box. If none are stored, the face's box stays.
  if (box_from_surface_ != 0) {
    const tag_t surface = es7111(&face_);
    const int four = 4;
    if (rm503(&surface, &kTruncatedBoxCode, nullptr) > 0) rm403(&surface, &kTruncatedBoxCode, &kOne, &four, box);
  }
  // The box is in the old face's parameters, so it has to go through the map before it is clamped
  // to the kernel surface. Afterwards box[0] and box[1] are the first range and box[2] and box[3]
  // the second.
  kc_box_apply_linear_map(box, &map_, swap_);
  kc_clamp_box_to_surface(surface_.get(), box);
  // Failure until the two range lists are complete, so that an error in between ends with status
  // 1.
  status_ = 1;
  KcKernelEntity u_range, v_range;
  const int reals = KI_LIST_REALS, two = 2;
  int error = 0;
  crlist(&reals, u_range.out(), &error);
  if (error == 0) ptrlli(u_range.ptr(), &two, box, &error);
  if (error == 0) crlist(&reals, v_range.out(), &error);
  if (error == 0) ptrlli(v_range.ptr(), &two, box + 2, &error);
  if (error != 0) {
    error_ = error;
    return Next::kEnd;
  }
  status_ = 0;
  const int options[2] = {15801, 15802};
  crbyge(surface_.ptr(), &two, options, u_range.ptr(), v_range.ptr(), sheet_.out(), &error);
  u_range.reset();
  v_range.reset();
  // Success is judged by the sheet itself; the error code is kept for the case where none was
  // made.
  if (sheet_.get() == 0) {
    error_ = error;
    return Next::kPlaceholder;
  }
  if (!second_attempt_) return Next::kCheck;
  int count = 0;
  int* curves = nullptr;
  // New curves for the copied surface have to be taken from the loops before the loops are
  // released below.
  if (curves_made_) kc_make_trim_curves(loops_.get(), surface_.get(), &count, &curves);
  varnel::HostArray<int> trimmed(curves, count);
  // A sheet that was made holds the trim curves, so it is deleted and just the lists are freed.
  // Without such a sheet nothing else holds the curves, and they are deleted together with the
  // lists.
  if (curves_made_ && sheet_made_) {
    aside_sheet_.reset();
    loops_.free_lists();
  } else {
    loops_.delete_all();
  }
  bool succeeded = false;
  if (count >= 1) {
    report(30, face_);
    int body = sheet_.release(), trim_error = 0;
    try {
      kc_trim_box_sheet(face_, &map_, swap_, &body, surface_.get(), count, trimmed.get(), &trim_error);
    } catch (...) {
      sheet_.reset(body);
      throw;
    }
    sheet_.reset(body);
    succeeded = trim_error == 0;
    if (succeeded) flags_.second_attempt = 1;
  }
  // Reached with a failed cut and also with no curves at all, when count stays 0.
  if (!succeeded) {
    es7151(&face_, &kOne);
    flags_.untrimmed = 1;
    report(20, face_);
  }
  return Next::kCheck;
}

// Last resort that still gives the caller a body. Memory exhaustion and foreign faces are left out
// and end with status 1. On success the earlier failure is wiped: status 1 with error 999 becomes
// 0 and 0, and the flag then makes finish() answer 4.
FaceToSheet::Next FaceToSheet::placeholder() {
  surface_.reset();
  if (error_ == kOutOfMemory || foreign_) {
    status_ = 1;
    return Next::kEnd;
  }
  int body = 0;
  kc_make_placeholder_sheet(face_, &body);
  if (body == 0) {
    status_ = 1;
    return Next::kEnd;
  }
  sheet_.reset(body);
  status_ = 0;
  error_ = 0;
  flags_.placeholder = 1;
  report(28, face_);
  return Next::kFinish;
}

// Each framed line is padded or cut to 53 characters and closed with one more, which matches the
// 54 of the full rows.
void write_bad_font_block(int font, tag_t solid) {
  const std::string stars(54, '@');
  auto framed = [](const std::string& text) {
    std::string line = "@ " + text;
    line.resize(53, ' ');
    return line + "@";
  };
  char message[80];
  std::snprintf(message, sizeof message, "Changing bad line font %d of solid %u to SOLID", font, solid);
  const std::string lines[10] = {stars,
                                 stars,
                                 stars,
                                 framed(""),
                                 framed(std::string(kSource) + ": kcsush"),
                                 framed(message),
                                 framed(""),
                                 stars,
                                 stars,
                                 stars};
  std::string block;
  for (const std::string& line : lines) block += line + "\n";
  ERROR_lprintf("%s", block.c_str());
}

// Turns sheet_ into a host solid that looks like the face, attaches the kernel body, then looks
// for the remaining warnings. The attribute is written last, because the smoothness and face count
// tests can still add flags.
void FaceToSheet::finish(tag_t* body) {
  if (es1618(&face_) < 0) {
    int ifail = 0;
    negent(sheet_.ptr(), &ifail);
  }
  report(11, face_);
  tag_t solid = NULL_TAG;
  es7003(sheet_.ptr(), &entity_form_, &solid);
  RM_display_data_t display = {{1, 1, 2, 2, 1}, {0, 0, 0, 0, 0, 0}};
  RM_ask_display_data(face_, false, &display);
  // Fonts 1 to 7 are accepted. Another value, such as 9, becomes 1, and it is logged when the
  // checking level is above 0.
  if (display.values[1] < 1 || display.values[1] > 7) {
    if (MACH__checking_level > 0) write_bad_font_block(display.values[1], solid);
    display.values[1] = 1;
  }
  ES_set_object_display_data(solid, &display);
  // The solid carries the entity form of the surface just while the body is attached. The saved
  // value is put back before the error test, so both outcomes restore it.
  const int saved = es0009(&solid);
  es0039(&solid, &entity_form_);
  int error = 0;
  pxsubb(&solid, sheet_.ptr(), &error);
  es0039(&solid, &saved);
  if (error != 0) {
    // The solid without its kernel body goes; no body is the result.
    UPDATE_log_entity_to_delete(solid);
    status_ = 1;
    error_ = error;
    return;
  }
  // Released so that this object's destructor does not delete a body the solid now uses.
  const int kernel_body = sheet_.release();  // the solid's now
  if (!foreign_) es0042(&solid, &kOne);
  kc_set_body_hatching(face_, solid);
  {
    SheetTrimOff off;
    const int option = 16604;
    int fault = 0;
    // The return value is not used: if the check itself fails, the fault is 0 and no warning is
    // given.
    check(kernel_body, 1, &option, {kFaultNotSmooth}, &fault);
    if (fault == kFaultNotSmooth) {
      flags_.not_smooth = 1;
      report(26, face_);
    }
  }
  int faces = 0, ifail = 0;
  KcKernelEntity face_list;
  idcoen(&kernel_body, &kFaceClass, &faces, face_list.out(), &ifail);
  // Starts from the total and takes off faces without loops, so a face that could not be read
  // still counts. With three faces of which one has no loops, the count is 2 and the warning is
  // given.
  int with_loops = faces;
  for (int i = 1; ifail == 0 && i <= faces; ++i) {
    int face = 0, loops = 0, item_error = 0;
    gtinli(face_list.ptr(), &i, &face, &item_error);
    if (item_error != 0) break;
    KcKernelEntity loop_list;
    idcoen(&face, &kLoopClass, &loops, loop_list.out(), &item_error);
    if (item_error == 0 && loops == 0) --with_loops;
  }
  if (with_loops > 1) {
    flags_.multiple_faces = 1;
    report(34, face_);
  }
  const KcWarningFlags none;
  status_ = 0;
  // Compares all flags in one go, so a new flag is covered without a change here. This needs a
  // structure without padding bytes. Status 4 means a body with warnings, 0 a body without.
  if (std::memcmp(&flags_, &none, sizeof none) != 0) {
    status_ = 4;
    unsigned tag = solid;
    kc_add_suspect939_attribute(&tag, &flags_);
  }
  report(12, face_);
  report(6, face_);
  *body = solid;
}

// Runs the steps in a fixed order, each one only while the previous answer is kCheck. The
// placeholder comes after them because any step may ask for it, and finish() comes last because it
// takes real sheets and placeholders alike.
void FaceToSheet::run(tag_t* body, int* status, int* error) {
  *body = NULL_TAG;
  int corrupt = 0;
  kc_check_face_trim(&face_, &corrupt);
  if (corrupt != 0) {
    flags_.corrupt_trim = 1;
    report(15, face_);
  }
  report(5, face_);
  subtype_ = es0002(&face_);
  // Passes the type number in place of a tag. That works because code 9 is a trace point, for
  // which kcdebug does not look the entity up.
  report(9, static_cast<tag_t>(subtype_));
  Next next = dispatch();
  if (next == Next::kCheck) next = check_surface(false);
  if (next == Next::kCheck) next = map_and_orient();
  if (next == Next::kCheck && subtype_ == kOffsetSubtype) next = offset();
  if (next == Next::kCheck) next = trim();
  if (next == Next::kPlaceholder) next = placeholder();
  if (next == Next::kFinish) finish(body);
  *status = status_;
  *error = error_;
}
}  // namespace

// The results are set to failure first, so an exception leaves the caller with no body. A finished
// body comes back with status 0, or 4 when the attribute lists warnings.
void kcsush(unsigned* face, double* tolerances, int* kernel_surface, int* trim_3d, unsigned* body, int* status,
            int* error) {
  *body = 0;
  *status = 1;
  *error = 0;
  FaceToSheet conversion(*face, tolerances, *kernel_surface, *trim_3d);
  tag_t result = NULL_TAG;
  conversion.run(&result, status, error);
  *body = result;
}

// ---------------------------------------------------------------------------
// The 3D trim
// ---------------------------------------------------------------------------
namespace {
// A step of the 3D trim that the kernel refused without a host error.
struct TrimRefused {};

// The face's 3D edge curves and their end parameters.
void edge_curves(tag_t face, std::vector<tag_t>* curves, std::vector<double>* ends) {
  const int all = 3;
  const int loops = es7130(&face, &all);
  for (int i = 1; i <= loops; ++i) {
    const tag_t first = es7138(&face, &i);
    // Guards against a ring that does not lead back to its first edge: for a, b, c, b the walk
    // stops at the second b instead of running on for ever.
    std::set<tag_t> seen;
    for (tag_t edge = first; edge != NULL_TAG && seen.insert(edge).second;) {
      const tag_t curve = es7215(&edge);
      if (curve != NULL_TAG) {
        double range[2];
        es0330(&curve, range);
        curves->push_back(curve);
        ends->push_back(range[0]);
        ends->push_back(range[1]);
      }
      tag_t next = NULL_TAG;
      es7216(&edge, &next);
      if (next == first) break;
      edge = next;
    }
  }
}
}  // namespace

// Imprints the face's edge curves on the sheet and keeps the piece that holds a point known to lie
// inside the face. When *failed is 1, *body is an uncut sheet, possibly under a new handle, so the
// caller has to use the value it gets back.
void kc_trim_sheet_3d(tag_t face, int* body, double tolerance, int* failed) {
  *failed = 0;
  const double distance = tolerance * part_to_kernel();
  std::vector<int> kernel_curves;
  KcKernelEntity backup;
  // Deletes the kernel curves made so far; slots not yet reached hold 0. Once the backup exists,
  // it takes the place of the sheet, which may be half cut by then, and that sheet is deleted.
  auto undo = [&] {
    for (int& c : kernel_curves) KcKernelEntity(std::exchange(c, 0)).reset();
    if (backup.get() != 0) {
      KcKernelEntity(*body).reset();
      *body = backup.release();
    }
  };
  try {
    std::vector<tag_t> curves;
    std::vector<double> ends;
    edge_curves(face, &curves, &ends);
    if (curves.empty()) ERROR_raise(kSource, 1923, kTrimError, "Trim Surface without 3D edge curves.");
    // The slots exist as zeros before the first conversion, so undo can walk the whole list after
    // a failure at any curve.
    kernel_curves.assign(curves.size(), 0);
    const double repair_tolerance = zjhost::block("pxsfac")->get_real(8) * 1e-7;
    for (std::size_t i = 0; i < curves.size(); ++i) {
      tag_t curve = curves[i];
      tag_t repaired = NULL_TAG;
      if (es0001(&curve) == 9) {
        int problem = 0, degenerate = 0;
        kc09fx_old(&curve, &problem);
        kc09dg(&curve, &repair_tolerance, &degenerate);
        if (problem != 0 || degenerate != 0) {
          k0999c(&curve, &repaired);
          if (repaired != NULL_TAG) curve = repaired;
        }
      }
      int ifail = 0;
      pxcptc(&curve, &ends[2 * i], &ends[2 * i + 1], &kernel_curves[i], &ifail);
      // The temporary curve is handed over for deletion before the error test, so a failed
      // conversion does not leave it in the part.
      if (repaired != NULL_TAG) UPDATE_log_entity_to_delete(repaired);
      if (ifail != 0) ERROR_raise(kSource, 1972, kTrimError, "Failure in zj_curve to krnx_curve.");
    }
    int ifail = 0;
    // The copy has to be made before the imprint, the first step that changes the sheet.
    KI_copyen(body, backup.out(), &ifail);
    if (ifail != 0) throw TrimRefused{};
    const int count = static_cast<int>(kernel_curves.size());
    int edges = 0;
    KI_imprint_curves_on_sheet(body, &count, kernel_curves.data(), &distance, &edges, &ifail);
    // Zero new edges is a failure too, because the sheet would not have been divided along the
    // curves.
    if (ifail != 0 || edges < 1) ERROR_raise(kSource, 1990, kTrimError, "Unable to imprint curves on sheet.");
    double uv[2];
    kc_find_point_in_face(&face, uv, &ifail);
    if (ifail != 0) ERROR_raise(kSource, 1999, kTrimError, "Unable to get point on v9 surface.");
    KC_face_param_map eval;
    e8009(&face, eval.reals, eval.ints);
    double old_eval[9];
    e8001(eval.reals, eval.ints, &uv[0], &uv[1], old_eval);
    // Cross product of the two vectors in old_eval[3] to [5] and [6] to [8]. For example, (2, 0,
    // 0) and (0, 3, 0) give (0, 0, 6), which the scaling below turns into (0, 0, 1).
    double normal[3] = {old_eval[4] * old_eval[8] - old_eval[5] * old_eval[7],
                        old_eval[5] * old_eval[6] - old_eval[3] * old_eval[8],
                        old_eval[3] * old_eval[7] - old_eval[4] * old_eval[6]};
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // A zero normal is left as it is, to avoid dividing by zero.
    if (length > 0.0)
      for (double& c : normal) c /= length;
    const double scale = part_to_kernel();
    // The point is scaled to kernel lengths and the unit normal is not, so the ray starts one
    // kernel unit off the surface and points back at it. With scale 0.001, point (100, 0, 0) and
    // normal (0, 0, 1), it starts at (0.1, 0, 1) and runs along (0, 0, -1). The face it hits is
    // the one to keep.
    const double start[3] = {old_eval[0] * scale + normal[0], old_eval[1] * scale + normal[1],
                             old_eval[2] * scale + normal[2]};
    const double direction[3] = {-normal[0], -normal[1], -normal[2]};
    int hits = 0, keep = 0;
    KI_rayfir(body, start, direction, &hits, &keep, &ifail);
    if (ifail != 0 || hits < 1) ERROR_raise(kSource, 2032, kTrimError, "Unable to get face to keep.");
    KI_trim_sheet_to_face(body, &keep, &ifail);
    if (ifail != 0) throw TrimRefused{};
    mergen(body, &ifail);
    // The backup goes once the trim has succeeded; deleting it earlier would leave undo nothing to
    // put back.
    for (int& c : kernel_curves) KcKernelEntity(std::exchange(c, 0)).reset();
    backup.reset();
  } catch (const TrimRefused&) {
    *failed = 1;
    undo();
  } catch (...) {
    Orv::Error::Exception e = Orv::Error::Severe::Convert(std::current_exception());
    e.AddFileAndLine(kSource, __LINE__);
    // Undo comes before the decision to rethrow, so the caller has an uncut sheet in *body even
    // when the exception goes on.
    undo();
    // Memory and kernel errors are passed on. The rest, including the trim errors raised above,
    // become *failed = 1, and the conversion carries on with the untrimmed sheet.
    if (e.askCode() == kMemoryHostError || e.askCode() == kKernelHostError || e.askCode() == SM_ERROR_NO_MEMORY)
      e.reThrow();
    *failed = 1;
  }
}
