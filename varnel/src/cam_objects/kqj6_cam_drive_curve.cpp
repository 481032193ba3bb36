// The drive-curve geometry list of a surface-contour operation: the old flat list of
// curves, each with its own feed, local lift and directions, becomes a list of
// sections, one per run of curves that share a feed and are not parted by a local
// lift; the drive's curve references and parameters move onto the operation.
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include "cam_objects/kqj_cam.h"
#include "support/support.h"
#include "varnel/cam_objects.h"
#include "zjhost/cam_objects.h"
#include "zjhost/kernel.h"
#include "zjhost/modeling.h"
#include "zjhost/occurrences.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/rm_codes.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {

const char* const kFile = "varnel/no/ind/kqj6_cam_drive_curve";
constexpr int kItemDataKey = 57;
constexpr int kGeometryRecords = 1676;
constexpr int kLinkRecords = 592;
constexpr int kUnconvertibleType = 113;
constexpr int kReferences = 1789;
constexpr int kParameters = 1790;
constexpr double kFeedTolerance = 1e-10;
constexpr double kGapSquared = 1e-16;

int rc(int index) { return RM__record_type_codes[index]; }

// A CAM geometry list of the call, ended when its scope ends; a failure to end it
// reaches the caller unless another error is passing.
class GeomList {
 public:
  explicit GeomList(CAMGEOM_list_s* list) : list_(list), uncaught_(std::uncaught_exceptions()) {}
  ~GeomList() noexcept(false) { end(); }
  GeomList(const GeomList&) = delete;
  GeomList& operator=(const GeomList&) = delete;
  CAMGEOM_list_s* get() const { return list_; }
  void end() {
    CAMGEOM_list_s* list = list_;
    list_ = nullptr;
    if (list == nullptr) return;
    if (std::uncaught_exceptions() != uncaught_)
      clean_up("CAMGEOM_delete_list", [list] { CAMGEOM_delete_list(list); });
    else
      CAMGEOM_delete_list(list);
  }

 private:
  CAMGEOM_list_s* list_;
  int uncaught_;
};

const CAMGEOM_item_s* item_of(const RING_node_s* node) { return static_cast<const CAMGEOM_item_s*>(node->element); }

// The CAM data of a node, made in the list's pool when it has none (null when the host
// gives none).
CUTAPP_data_s* item_data(CAMGEOM_list_s* list, RING_node_s* node) {
  auto* data = static_cast<CUTAPP_data_s*>(APP_DATA__ask_app_data(node, kItemDataKey));
  if (data != nullptr) return data;
  data = CUTAPP_create_data_pool(list->pool);
  if (data != nullptr) RING_put_node_app_data(node, kItemDataKey, data);
  return data;
}

void KQJ6_cam_no_list_action(CAMGEOM_list_s*, tag_t, void*) {}

// Item reader: the old item's machine data into its node's CAM data.
void KQJ6_cam_read_dpmcv_item(CAMGEOM_list_s* list, RING_node_s* node, tag_t stored, void*) {
  CUTAPP_data_s* data = item_data(list, node);
  if (data == nullptr) return;
  int kind = 0;
  double value = 0.0;
  const bool feed = MGAP_read_feedrate(stored, &kind, &value);
  data->feed_present = feed;
  data->feed_kind = feed ? kind : 0;
  data->feed_value = feed ? value : 0.0;
  data->local_lift = MGAP_read_local_lift(stored) == 1;
  data->change_dir = MGAP_read_change_dir(stored) == 1;
  data->cut_dir = MGAP_read_cut_dir(stored);
  data->spare = 0;
}

// Tolerance reader: the item's own tolerances, else the drive's part tolerances.
void KQJ6_cam_read_dpmcv_tolerances(CAMGEOM_list_s*, RING_node_s*, tag_t stored, void* drive, double* intol,
                                    double* outtol) {
  if (!MGAP_read_tolerances(stored, intol, outtol))
    DPM_ask_part_tols(static_cast<const Orv::PARAM*>(drive), intol, outtol);
}

// Item writer: a new item's CAM data as machine data of its stored item.
void KQJ6_cam_write_dpmcv_item(CAMGEOM_list_s*, RING_node_s* node, tag_t stored, void*) {
  const auto* data = static_cast<const CUTAPP_data_s*>(APP_DATA__ask_app_data(node, kItemDataKey));
  if (data == nullptr) return;
  if (data->feed_present) MGAP_write_feedrate(stored, data->feed_kind, data->feed_value);
  MGAP_write_change_dir(stored, data->change_dir ? 1 : 0);
  MGAP_write_cut_dir(stored, data->cut_dir);
}

struct Feed {
  bool present = false;
  double value = 0.0;
  int kind = 0;
};
struct ChainCurve {
  tag_t curve;
  bool orientation;
  double start[3];
};

// Where an item's cutting starts: the end of its curve when it is cut backwards.
bool cut_backwards(const CUTAPP_data_s* data) {
  const int sense = data->change_dir ? 1 - data->cut_dir : data->cut_dir;
  return sense != 0;
}
void start_point(const CAMGEOM_item_s* item, const CUTAPP_data_s* data, double point[3]) {
  CAMGEOM_eval_curve(item, cut_backwards(data) ? item->end_param : item->start_param, point);
}
void end_point(const CAMGEOM_item_s* item, const CUTAPP_data_s* data, double point[3]) {
  CAMGEOM_eval_curve(item, cut_backwards(data) ? item->start_param : item->end_param, point);
}

class ChainBuilder {
 public:
  ChainBuilder(CAMGEOM_list_s* old_list, CAMGEOM_list_s* new_list, std::vector<tag_t>& references,
               std::vector<double>& parameters, bool remap)
      : old_(old_list), new_(new_list), references_(references), parameters_(parameters), remap_(remap) {}

  void build() {
    KqjPool pool("pool");
    // The positions of the references that name each curve, in order.
    if (remap_)
      for (std::size_t m = 0; m < references_.size(); ++m)
        if (references_[m] != NULL_TAG) positions_[references_[m]].push_back(m);
    const int count = old_->ring->count;
    // The curves of one chain: at most every old item and a link line.
    capacity_ = count + 1;
    chain_ = varnel::storage_or_raise(
        static_cast<ChainCurve*>(CMEM_private_alloc_in_pool(pool.get(), capacity_, sizeof(ChainCurve))), kFile,
        __LINE__, "the curves of a drive chain");
    RING_node_s* node = old_->ring->head;
    int guard = 0;
    while (node != nullptr && guard++ <= count) node = build_chain(node);
  }

 private:
  // Collects one chain from the node on and makes its section; the node after it.
  RING_node_s* build_chain(RING_node_s* node) {
    length_ = 0;
    if (pending_link_ != NULL_TAG) {
      add(pending_link_, true, pending_start_);
      pending_link_ = NULL_TAG;
    }
    const CUTAPP_data_s* data = item_data(old_, node);
    Feed feed;
    if (data != nullptr) feed = {data->feed_present != 0, data->feed_value, data->feed_kind};
    const int limit = old_->ring->count;
    for (int taken = 0; node != nullptr && taken < limit; ++taken) {
      data = item_data(old_, node);
      const CAMGEOM_item_s* item = item_of(node);
      RING_node_s* next = node->next;
      if (data == nullptr || item == nullptr) {
        node = next;
        continue;
      }
      double start[3];
      start_point(item, data, start);
      add(item->entity, data->cut_dir == 0, start);
      if (data->local_lift || next == nullptr) {
        node = next;
        break;
      }
      const CUTAPP_data_s* next_data = item_data(old_, next);
      const CAMGEOM_item_s* next_item = item_of(next);
      if (next_data != nullptr && next_item != nullptr &&
          (next_data->feed_kind != feed.kind || std::fabs(next_data->feed_value - feed.value) > kFeedTolerance)) {
        link_to(item, data, next_item, next_data);
        node = next;
        break;
      }
      node = next;
    }
    make_section(feed);
    return node;
  }

  void add(tag_t curve, bool orientation, const double start[3]) {
    if (length_ >= capacity_) return;
    ChainCurve& c = chain_[length_++];
    c.curve = curve;
    c.orientation = orientation;
    for (int k = 0; k < 3; ++k) c.start[k] = start[k];
  }

  // A feed change between curves apart: a line from the end of one to the start of the
  // next leads the next chain.
  void link_to(const CAMGEOM_item_s* item, const CUTAPP_data_s* data, const CAMGEOM_item_s* next_item,
               const CUTAPP_data_s* next_data) {
    double end[3], next_start[3];
    end_point(item, data, end);
    start_point(next_item, next_data, next_start);
    double gap = 0.0;
    for (int k = 0; k < 3; ++k) gap += (next_start[k] - end[k]) * (next_start[k] - end[k]);
    if (gap <= kGapSquared) return;
    pending_link_ = k0390(end, next_start);
    for (int k = 0; k < 3; ++k) pending_start_[k] = end[k];
  }

  bool orientation_of(tag_t curve) const {
    for (int i = 0; i < length_; ++i)
      if (chain_[i].curve == curve) return chain_[i].orientation;
    return true;
  }

  void make_section(const Feed& feed) {
    if (length_ == 0) return;
    const double distance = 10.0 * TOLER_ask_distance_tol();
    Orv::SC_section* section =
        Orv::SC_sectionFactory::object(CONTEXT_ask_work_part(), distance, 10.0 * TOLER_ask_distance_tol(),
                                       TOLER_ask_angular_tol());
    if (section == nullptr) return;
    section->SetOccurrenceFlag(sections_ > 0 && previous_first_occurrence_ && !mixed_occurrence_);
    section->OrderLoops();
    std::vector<ZjOrientedCurve> oriented;
    oriented.reserve(static_cast<std::size_t>(length_));
    for (int i = 0; i < length_; ++i) {
      const ChainCurve& c = chain_[i];
      const int check = es0017(&c.curve);
      section->Add(c.curve, c.start, check == 0 || check == 1 ? 28 : 0);
      oriented.emplace_back(c.curve, c.orientation);
    }
    orient(section, oriented);
    if (remap_) remap(section);
    note_occurrences();
    ++sections_;
    add_item(section, feed);
  }

  void orient(Orv::SC_section* section, const std::vector<ZjOrientedCurve>& oriented) {
    for (int n = 0; n < section->AskEdgeCount(); ++n) {
      Orv::SC_edge* edge = section->AskEdge(n);
      if (edge == nullptr) continue;
      const tag_t parent = SectionUtils::SectionAskParent(edge);
      QjTagEdge query;
      ResetQjTagEdge(&query, edge);
      bool with = GeomEval::AskIsGeomWithQjTag(parent, query);
      if (!orientation_of(parent)) with = !with;
      if (!with) edge->Reverse();
    }
    bool aligned = false;
    if (SectionUtils::AskSectionAlignedWithZjOriented(section, oriented, &aligned) && !aligned) section->Reverse();
  }

  // References of the drive that name a curve of the section move onto its new curve,
  // their parameters onto the point they named.
  void remap(const Orv::SC_section* section) {
    for (int n = 0; n < section->AskEdgeCount(); ++n) {
      const Orv::SC_edge* edge = section->AskEdge(n);
      if (edge == nullptr) continue;
      for (int c = 0; c < edge->AskCurveCount(); ++c) {
        const tag_t curve = edge->AskCurve(c);
        const tag_t parent = SectionUtils::SectionAskParent(edge);
        if (parent == NULL_TAG) continue;
        const auto named = positions_.find(parent);
        if (named == positions_.end()) continue;
        for (const std::size_t m : named->second) {
          if (references_[m] != parent) continue;
          CAMGEOM_item_s* old_item = nullptr;
          if (!CAMGEOM_is_item_in_geom_list(old_, parent, &old_item) || old_item == nullptr) continue;
          references_[m] = curve;
          double point[3];
          CAMGEOM_eval_curve(old_item, parameters_[m], point);
          for (double& v : point) v *= old_item->scale;
          const int kernel_curve = pxcutc(curve);
          int result = 0, ifail = 0;
          double found = parameters_[m];
          KI_range_curve_vector(&kernel_curve, point, &parameters_[m], &result, &found, &ifail);
          if (ifail == 0 && result == KI_RANGE_FOUND) parameters_[m] = found;
        }
      }
    }
  }

  // What the next section's occurrence flag is made from.
  void note_occurrences() {
    const bool first = OCC_is_occurrence(chain_[0].curve) != 0;
    for (int i = 1; i < length_; ++i)
      if ((OCC_is_occurrence(chain_[i].curve) != 0) != first) mixed_occurrence_ = true;
    previous_first_occurrence_ = first;
  }

  void add_item(const Orv::SC_section* section, const Feed& feed) {
    RING_node_s* node = CAMGEOM_create_item(new_);
    if (node == nullptr) return;
    CAMGEOM_init_item(static_cast<CAMGEOM_item_s*>(node->element), section->GetTag());
    CUTAPP_data_s* data = item_data(new_, node);
    if (data == nullptr) return;
    data->feed_present = feed.present;
    data->feed_value = feed.value;
    data->feed_kind = feed.kind;
    data->local_lift = false;
    data->change_dir = false;
    data->cut_dir = 0;
    data->spare = 0;
  }

  CAMGEOM_list_s* old_;
  CAMGEOM_list_s* new_;
  std::vector<tag_t>& references_;
  std::vector<double>& parameters_;
  bool remap_;
  std::unordered_map<tag_t, std::vector<std::size_t>> positions_;
  ChainCurve* chain_ = nullptr;
  int capacity_ = 0;
  int length_ = 0;
  tag_t pending_link_ = NULL_TAG;
  double pending_start_[3] = {0, 0, 0};
  int sections_ = 0;
  bool previous_first_occurrence_ = false;
  bool mixed_occurrence_ = false;
};

// Removes the drive entity's link to its old geometry.
void remove_old_link(tag_t drive) {
  int link = rc(kLinkRecords), geometry = rc(kGeometryRecords), one = 1;
  if (rm503(&drive, &link, nullptr) == 1)
    rm310(&drive, &link, &one);
  else if (rm503(&drive, &geometry, nullptr) == 1)
    rm310(&drive, &geometry, &one);
  else
    ERROR_note(kFile, __LINE__, "Invalid link to geometry");
}

}  // namespace
}  // namespace varnel::cam

using namespace varnel::cam;

void KQJ6_cam_convert_dpmcv_geometry_list(Orv::OPR* opr) {
  if (opr == nullptr) return;
  Orv::PARAM* dpm = SCOPR_ask_dpm(opr);
  if (dpm == nullptr) return;
  const tag_t drive = dpm->GetTag();
  if (drive == NULL_TAG) return;
  tag_t geometry = DPM_ask_cam_geom_tag(dpm);
  int code = rc(kGeometryRecords), one = 1;
  if (geometry == NULL_TAG || rm503(&geometry, &code, nullptr) < 1) return;
  tag_t old_tag = NULL_TAG;
  rm407(&geometry, &code, &one, &one, &old_tag);

  KqjPool pool("dpm_conversion_pool");
  GeomList old_list(CAMGEOM_create_list_in_pool(pool.get()));
  if (old_list.get() == nullptr || old_list.get()->ring == nullptr) return;
  // A list the host cannot read is left as it is.
  if (CAMGEOM_read(old_tag, old_list.get(), KQJ6_cam_no_list_action, KQJ6_cam_read_dpmcv_item,
                   KQJ6_cam_read_dpmcv_tolerances, nullptr, dpm) != 0)
    return;
  const RING_node_s* first = old_list.get()->ring->head;
  if (first != nullptr && item_of(first) != nullptr &&
      RM_ask_entity_type(item_of(first)->entity) == kUnconvertibleType)
    return;

  const bool remap = opr->AskInt(280) == 27;
  const int n = std::max(0, DPMCV_ask_eid_length(dpm));
  std::vector<tag_t> references(static_cast<std::size_t>(n), NULL_TAG);
  std::vector<double> parameters(static_cast<std::size_t>(n), 0.0);
  if (n > 0) {
    DPMCV_ask_eid(dpm, n, references.data());
    DPMCV_ask_cv_parm(dpm, n, parameters.data());
  }
  GeomList new_list(CAMGEOM_create_list_in_pool(pool.get()));
  if (new_list.get() == nullptr || new_list.get()->ring == nullptr) return;
  ChainBuilder(old_list.get(), new_list.get(), references, parameters, remap).build();

  opr->SetTagList(kReferences, n, references.data());
  opr->SetRealList(kParameters, n, parameters.data());
  old_list.end();
  remove_old_link(drive);
  const tag_t written = CAMGEOM_write(new_list.get(), KQJ6_cam_no_list_action, KQJ6_cam_write_dpmcv_item, dpm);
  if (written != NULL_TAG) DPM_write_geom_link_record(dpm, written);
  new_list.end();
}
