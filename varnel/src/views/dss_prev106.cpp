// View transforms of parts before V10.6: the homogeneous rotate-translate-scale
// transforms of the 50 view sequences handed from the display root's conversion
// data to the display, and the member views' transforms made relative to the
// drawing's work view.
#include <cmath>

#include "support/support.h"
#include "varnel/views.h"
#include "views/views_internal.h"
#include "zjhost/kernel.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kFile = "varnel/no/ind/dss_prev106";
constexpr int kFirstNewRevision = 23;
constexpr int kCapability = 86;
constexpr int kAnyMemberList = -4;
// acom doubles set at the end of the conversion.
constexpr std::size_t kAcomScale = 1536, kAcomOffset1 = 1544, kAcomOffset2 = 1552;

// True while DSS_convert_prev106_views runs (the test reset clears it).
bool& doing_prev106() {
  static bool flag = false;
  return flag;
}
[[maybe_unused]] const bool kFlagReset =
    (zjhost::register_reset_hook("varnel pre-V10.6 conversion flag", [] { doing_prev106() = false; }), true);

void reset_sequence(int sequence) {
  HRT_initialize_view(sequence);
  HRT_set_id_flag(sequence, false);
  HRT_set_mod_status(sequence, false);
}

}  // namespace

void DSS__normalize_member_view_transforms(int q) {
  int w = 0;
  dsp801(&w);
  const int member = DSS_BNDS_is_act_member_view(q);
  if ((q != w && member == 0) || w < 1 || !HRT_ask_mod_status(w)) {
    reset_sequence(q);
    return;
  }
  const double S = HRT_ask_scale(w);
  double T[3];
  HRT_ask_translation(w, T);
  if (q != w) {
    // An active member view takes the work view's transform.
    static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    HRT_set_id_flag(q, false);
    HRT_set_rotation(q, kIdentity);
    HRT_set_translation(q, T);
    HRT_set_scale(q, S);
    return;
  }
  const double tolerance = EQ_ask_number_tolerance();
  // A work view scale of about 0 gives no relative transform: its members are reset.
  const bool usable_scale = std::isfinite(S) && std::fabs(S) > tolerance;
  varnel::HostArray<int> list;
  DSS_VIEW_ask_list_of_any_vsn(kAnyMemberList, list.count_out(), list.out());
  for (int k = 0; k < list.count(); ++k) {
    const int e = list[k];
    bool changed = false;
    double t[3] = {};
    double s = 1.0;
    if (usable_scale) {
      HRT_ask_translation(e, t);
      for (int c = 0; c < 3; ++c) t[c] = (t[c] - T[c]) / S;
      s = HRT_ask_scale(e) / S;
      const double length2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
      changed = HRT_ask_id_flag(e) || std::fabs(s - 1.0) > tolerance || length2 > tolerance * tolerance;
    }
    if (changed) {
      HRT_set_translation(e, t);
      HRT_set_scale(e, s);
    } else {
      reset_sequence(e);
    }
  }
  list.reset();
  reset_sequence(q);
}

void DSS_convert_prev106_views() {
  if (DSS_ask_open_state() == 1 || revins >= kFirstNewRevision || !DISPLAY_has_conversion_hrt_data(nullptr)) return;
  if (!DSS_DVC_is_cgpv2()) {
    DSS_DVC_set_logical_cap(kCapability, true);
    if (MACH__checking_level > 0) ERROR_internal(kFile, 139, "CGPV2 was .FALSE. upon entry");
    return;
  }
  DSS_DVC_set_logical_cap(kCapability, false);
  doing_prev106() = true;
  // A host error leaves the display as after the conversion: flag off, capability on.
  varnel::ModeGuard restore([] {
    doing_prev106() = false;
    DSS_DVC_set_logical_cap(kCapability, true);
  });

  logical flags[DSS_VIEW_SEQUENCES] = {}, statuses[DSS_VIEW_SEQUENCES] = {};
  double rotations[DSS_VIEW_SEQUENCES * 9] = {}, translations[DSS_VIEW_SEQUENCES * 3] = {},
         scales[DSS_VIEW_SEQUENCES] = {};
  DISPLAY_ask_conversion_hidflg(flags);
  DISPLAY_ask_conversion_hmodif(statuses);
  DISPLAY_ask_conversion_hrotat(rotations);
  DISPLAY_ask_conversion_htrans(translations);
  DISPLAY_ask_conversion_hscale(scales);
  for (int j = 1; j <= DSS_VIEW_SEQUENCES; ++j) {
    HRT_set_id_flag(j, flags[j - 1]);
    HRT_set_mod_status(j, statuses[j - 1]);
    HRT_set_rotation(j, rotations + 9 * (j - 1));
    HRT_set_translation(j, translations + 3 * (j - 1));
    HRT_set_scale(j, scales[j - 1]);
  }
  DISPLAY_set_view_expstat_uxpmod(true);
  gt088();

  int w = 0;
  dsp801(&w);
  bool recalculate = false;
  if (w > 0) {
    int status = 0;
    dsp429(&w, &status);
    if (status == 1) {
      gt081(&w);
      recalculate = true;
    }
    DSS__normalize_member_view_transforms(w);
  }
  for (int i = 1; i <= DSS_VIEW_SEQUENCES; ++i) {
    if (i == w || DISPLAY_ask_tag_of_active_vseq(i) == NULL_TAG) continue;
    int status = 0;
    dsp429(&i, &status);
    if (status == 1) gt081(&i);
    DSS__normalize_member_view_transforms(i);
  }
  if (recalculate) {
    tag_t drawing = NULL_TAG;
    dsp800(&drawing);
    DSS_LYT_recalc_all_amvs(drawing);
  }

  zjhost::GlobalBlock* acom = zjhost::block("acom");
  if (acom != nullptr) {
    acom->set_real(kAcomScale, 1.0);
    acom->set_real(kAcomOffset1, 0.0);
    acom->set_real(kAcomOffset2, 0.0);
  }
  DSS_DVC_set_logical_cap(kCapability, true);
  restore.release();
  doing_prev106() = false;
  gt092();
  DISPLAY_set_view_expstat_uxpmod(false);
  DISPLAY_delete_HRT_conversion_data();
}

bool DSS_is_doing_prev106_conversion() { return doing_prev106(); }
