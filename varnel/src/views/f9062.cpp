// The current layout of the oldest parts: the drawing active in the old display's view
// sequences becomes what the part shows, else the layout "L1" shows the TOP view.
#include "support/support.h"
#include "varnel/views.h"
#include "zjhost/part.h"
#include "zjhost/system.h"
#include "zjhost/views.h"

namespace {

constexpr const char* kFile = "varnel/no/ind/f9062";
constexpr int kLayoutType = 61;
constexpr int kViewType = 60;

void check(bool ok, int line, const char* expression) {
  if (MACH__checking_level > 0 && !ok) ERROR_assertion_failed(kFile, line, expression);
}

// Whether every member view of the drawing is a drafting member view (true without members).
bool all_members_drafting(tag_t drawing) {
  varnel::HostArray<tag_t> views;
  DWG_ask_views_of_drawing(drawing, views.count_out(), views.out());
  for (int i = 0; i < views.count(); ++i)
    if (!VIEW_is_drafting_member(views[i])) return false;
  return true;
}

}  // namespace

void f9062() {
  tag_t drawing = NULL_TAG;
  int sequence = 0;
  for (int i = 1; i <= DSS_VIEW_SEQUENCES; ++i) {
    if (const tag_t d = DSS_VIEW_ask_active_dwg_of_vseq(i); d != NULL_TAG) {
      drawing = d;
      sequence = i;
    }
  }
  if (drawing == NULL_TAG) return;

  const tag_t current = DISPLAY_ask_current_layout();
  if (current != NULL_TAG && LAYOUT_is_drawing_layout(current) && all_members_drafting(drawing)) {
    dsp813(&sequence);
    DSS_LYT_add_member_view(current, drawing, sequence, false, true);
    return;
  }

  const tag_t root = CONTEXT_ask_root_part();
  const tag_t l1 = Orv::Part::UserNameIterator(root, kLayoutType, "L1").Begin();
  check(l1 != NULL_TAG, 133, "L1_layout != NULL_TAG");
  const tag_t top = Orv::Part::UserNameIterator(root, kViewType, "TOP").Begin();
  check(top != NULL_TAG, 139, "top_view != NULL_TAG");
  // Without either there is nothing sound to show: the layouts stay as they are.
  if (l1 == NULL_TAG || top == NULL_TAG) return;
  if (LAYOUT_is_cached(l1)) LAYOUT_delete_cache(l1);
  for (int n = LAYOUT_ask_num_views_in_layout(l1); n >= 1; --n) LAYOUT_remove_nth_view(l1, n);
  const zjhost::GlobalBlock* canlay = zjhost::block("canlay");
  double bounds[4];
  for (int k = 0; k < 4; ++k)
    bounds[k] = canlay != nullptr ? canlay->get_real(CANLAY_BOUNDS + 8 * static_cast<std::size_t>(k)) : 0.0;
  LAYOUT_add_view_to_layout(l1, top, bounds);
  DSS_LYT_load_layout(l1, -1, true, true);
}
