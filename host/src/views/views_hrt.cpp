// Pre-V10.6 view transforms: the HRT conversion data of the display root, the HRT
// store of the 50 view sequences, the display device's CGPV2 kind and logical
// capabilities, and the old display routines the conversion calls.
#include <algorithm>
#include <set>
#include <vector>

#include "system/hand_out.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {
// Serves the view-transform calls from one process-wide HrtState, which holds the conversion data,
// a store entry for each view sequence and the display device's settings. The HRT_ setters and
// queries reach the store through entry, which turns a 1-based sequence into a slot or reports
// misuse. The conversion data is a separate block: the DISPLAY_ask_conversion_ calls copy it out,
// and host code fills it through hrt_conversion_data. Calls that go through enter or enter_j skip
// their own work when it yields a result.
struct Hrt {
  bool id_flag = false, mod_status = false;
  double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double translation[3] = {};
  double scale = 1.0;
};
// The default member values are also the reset state, because the reset hook assigns a fresh
// HrtState. A new field therefore needs an initializer that is right for a new session.
struct HrtState {
  zjhost::views::HrtConversionData data;
  Hrt store[DSS_VIEW_SEQUENCES];
  bool cgpv2 = true;
  // Holds the capabilities switched off, so a number never mentioned counts as on.
  std::set<int> caps_off;
  std::vector<int> members;
  std::vector<int> vsn_list;
  void (*probe)() = nullptr;
};
// Built on first use, so static initializers in other files may call it, and never freed, so it
// outlives static destruction.
HrtState& state() {
  static auto* s = new HrtState;
  return *s;
}
// The reset assigns into the same object, so a reference from hrt_conversion_data stays valid but
// then shows default data.
[[maybe_unused]] const bool kHrtReset = (zjhost::register_reset_hook("views.hrt", [] { state() = HrtState{}; }), true);

// The store's entry of a sequence; null (a misuse) outside 1..50.
Hrt* entry(const char* fn, int sequence) {
  if (sequence < 1 || sequence > DSS_VIEW_SEQUENCES) {
    zjhost::misuse(zjhost::kStrictBadArgument, "%s: view sequence %d outside 1..50", fn, sequence);
    return nullptr;
  }
  // Sequence 1 is slot 0 and sequence 50 is slot 49.
  return &state().store[sequence - 1];
}
}  // namespace

logical DISPLAY_has_conversion_hrt_data(void*) {
  // A result from enter replaces the stored answer, with any nonzero value read as true.
  if (auto st = zjhost::enter("DISPLAY_has_conversion_hrt_data")) return *st != 0;
  return state().data.present;
}
void DISPLAY_ask_conversion_hidflg(logical flags[DSS_VIEW_SEQUENCES]) {
  if (zjhost::enter("DISPLAY_ask_conversion_hidflg")) return;
  // The caller's array must have room for DSS_VIEW_SEQUENCES values; it is left untouched when
  // enter yields a result.
  std::copy(state().data.id_flag, state().data.id_flag + DSS_VIEW_SEQUENCES, flags);
}
void DISPLAY_ask_conversion_hmodif(logical statuses[DSS_VIEW_SEQUENCES]) {
  if (zjhost::enter("DISPLAY_ask_conversion_hmodif")) return;
  std::copy(state().data.mod_status, state().data.mod_status + DSS_VIEW_SEQUENCES, statuses);
}
void DISPLAY_ask_conversion_hrotat(double rotations[DSS_VIEW_SEQUENCES * 9]) {
  if (zjhost::enter("DISPLAY_ask_conversion_hrotat")) return;
  // Flattens the matrices one after another: the one at index 2 fills rotations[18] to
  // rotations[26].
  for (int j = 0; j < DSS_VIEW_SEQUENCES; ++j) std::copy(state().data.rotation[j], state().data.rotation[j] + 9, rotations + 9 * j);
}
void DISPLAY_ask_conversion_htrans(double translations[DSS_VIEW_SEQUENCES * 3]) {
  if (zjhost::enter("DISPLAY_ask_conversion_htrans")) return;
  for (int j = 0; j < DSS_VIEW_SEQUENCES; ++j)
    std::copy(state().data.translation[j], state().data.translation[j] + 3, translations + 3 * j);
}
void DISPLAY_ask_conversion_hscale(double scales[DSS_VIEW_SEQUENCES]) {
  if (zjhost::enter("DISPLAY_ask_conversion_hscale")) return;
  std::copy(state().data.scale, state().data.scale + DSS_VIEW_SEQUENCES, scales);
}
void DISPLAY_delete_HRT_conversion_data() {
  if (zjhost::enter_j("DISPLAY_delete_HRT_conversion_data")) return;
  // Clears the conversion data, its present flag included, but not the HRT store, whose entries
  // keep their values.
  state().data = zjhost::views::HrtConversionData{};
}
logical DSS_DVC_is_cgpv2() {
  if (auto st = zjhost::enter("DSS_DVC_is_cgpv2")) return *st != 0;
  return state().cgpv2;
}
void DSS_DVC_set_logical_cap(int capability, logical on) {
  if (zjhost::enter_j("DSS_DVC_set_logical_cap", capability, on)) return;
  // Switching a capability on removes it from the off set; repeating either call changes nothing.
  if (on)
    state().caps_off.erase(capability);
  else
    state().caps_off.insert(capability);
}
logical DSS_DVC_ask_logical_cap(int capability) {
  if (auto st = zjhost::enter("DSS_DVC_ask_logical_cap", capability)) return *st != 0;
  return state().caps_off.count(capability) == 0;
}

void HRT_set_id_flag(int sequence, logical on) {
  // The probe runs before enter, so it fires even when the call ends early or the sequence is out
  // of range.
  if (state().probe != nullptr) state().probe();
  if (zjhost::enter("HRT_set_id_flag", sequence, on)) return;
  if (Hrt* h = entry("HRT_set_id_flag", sequence)) h->id_flag = on;
}
void HRT_set_mod_status(int sequence, logical on) {
  if (zjhost::enter("HRT_set_mod_status", sequence, on)) return;
  if (Hrt* h = entry("HRT_set_mod_status", sequence)) h->mod_status = on;
}
void HRT_set_rotation(int sequence, const double rotation[9]) {
  if (zjhost::enter("HRT_set_rotation", sequence)) return;
  if (Hrt* h = entry("HRT_set_rotation", sequence)) std::copy(rotation, rotation + 9, h->rotation);
}
void HRT_set_translation(int sequence, const double translation[3]) {
  if (zjhost::enter("HRT_set_translation", sequence)) return;
  if (Hrt* h = entry("HRT_set_translation", sequence)) std::copy(translation, translation + 3, h->translation);
}
void HRT_set_scale(int sequence, double scale) {
  if (zjhost::enter("HRT_set_scale", sequence, scale)) return;
  if (Hrt* h = entry("HRT_set_scale", sequence)) h->scale = scale;
}
logical HRT_ask_id_flag(int sequence) {
  if (auto st = zjhost::enter("HRT_ask_id_flag", sequence)) return *st != 0;
  const Hrt* h = entry("HRT_ask_id_flag", sequence);
  return h != nullptr && h->id_flag;
}
logical HRT_ask_mod_status(int sequence) {
  if (auto st = zjhost::enter("HRT_ask_mod_status", sequence)) return *st != 0;
  const Hrt* h = entry("HRT_ask_mod_status", sequence);
  return h != nullptr && h->mod_status;
}
double HRT_ask_scale(int sequence) {
  // The result of enter is not used as a scale here; the neutral 1.0 is returned instead.
  if (zjhost::enter("HRT_ask_scale", sequence)) return 1.0;
  const Hrt* h = entry("HRT_ask_scale", sequence);
  return h != nullptr ? h->scale : 1.0;
}
void HRT_ask_translation(int sequence, double translation[3]) {
  // Zeroed first, so the caller gets a defined translation even after an early return or a bad
  // sequence.
  std::fill(translation, translation + 3, 0.0);
  if (zjhost::enter("HRT_ask_translation", sequence)) return;
  if (const Hrt* h = entry("HRT_ask_translation", sequence)) std::copy(h->translation, h->translation + 3, translation);
}
void HRT_ask_rotation(int sequence, double rotation[9]) {
  // A default Hrt supplies the identity matrix as the fallback answer.
  const Hrt identity;
  std::copy(identity.rotation, identity.rotation + 9, rotation);
  if (zjhost::enter("HRT_ask_rotation", sequence)) return;
  if (const Hrt* h = entry("HRT_ask_rotation", sequence)) std::copy(h->rotation, h->rotation + 9, rotation);
}
void HRT_initialize_view(int sequence) {
  if (zjhost::enter_j("HRT_initialize_view", sequence)) return;
  if (Hrt* h = entry("HRT_initialize_view", sequence)) {
    // Only the geometry goes back to identity. If sequence 3 has scale 2.0 and its mod status set,
    // the scale becomes 1.0 while the mod status and id flag stay.
    const Hrt identity;
    std::copy(identity.rotation, identity.rotation + 9, h->rotation);
    std::copy(identity.translation, identity.translation + 3, h->translation);
    h->scale = identity.scale;
  }
}

tag_t DISPLAY_ask_tag_of_active_vseq(int sequence) {
  if (zjhost::enter("DISPLAY_ask_tag_of_active_vseq", sequence)) return NULL_TAG;
  // The active map is keyed by view, so finding a sequence means scanning it; NULL_TAG means no
  // active view has that sequence.
  for (const auto& [view, seq] : zjhost::views::display().active)
    if (seq == sequence) return view;
  return NULL_TAG;
}
int DSS_BNDS_is_act_member_view(int sequence) {
  if (auto st = zjhost::enter("DSS_BNDS_is_act_member_view", sequence)) return *st;
  const auto& m = state().members;
  return std::find(m.begin(), m.end(), sequence) != m.end() ? 1 : 0;
}
void DSS_VIEW_ask_list_of_any_vsn(int selector, int* count, int** sequences) {
  *count = 0;
  *sequences = nullptr;
  if (zjhost::enter("DSS_VIEW_ask_list_of_any_vsn", selector)) return;
  const auto& list = state().vsn_list;
  // An empty list leaves the count 0 and the pointer null, as set before enter.
  if (list.empty()) return;
  zjhost::detail::hand_out(std::vector<int>(list.begin(), list.end()), count, sequences);
}
void dsp801(int* sequence) {
  *sequence = static_cast<int>(zjhost::recorded_answer("dsp801", 0));
}
void dsp429(const int* sequence, int* status) {
  *status = static_cast<int>(zjhost::recorded_answer("dsp429", 0, *sequence));
}
// This call and the four after it only pass through enter_j and change no state here.
void gt081(const int* sequence) { zjhost::enter_j("gt081", *sequence); }
void gt088() { zjhost::enter_j("gt088"); }
void gt092() { zjhost::enter_j("gt092"); }
void DISPLAY_set_view_expstat_uxpmod(logical on) { zjhost::enter_j("DISPLAY_set_view_expstat_uxpmod", on); }
void DSS_LYT_recalc_all_amvs(tag_t drawing) { zjhost::enter_j("DSS_LYT_recalc_all_amvs", drawing); }

namespace zjhost::views {
// Gives the live data, so changes made through the reference show in the next
// DISPLAY_ask_conversion_ call.
HrtConversionData& hrt_conversion_data() { return state().data; }
void set_cgpv2(bool on) { state().cgpv2 = on; }
void set_active_member_sequences(std::vector<int> sequences) { state().members = std::move(sequences); }
void set_vsn_list(std::vector<int> sequences) { state().vsn_list = std::move(sequences); }
// A null pointer removes the probe, and so does a reset.
void set_hrt_probe(void (*probe)()) { state().probe = probe; }
}  // namespace zjhost::views
