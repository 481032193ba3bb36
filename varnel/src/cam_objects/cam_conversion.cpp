// The CAM step frame and the helpers every object-era CAM release step shares.
#include "cam_objects/cam_conversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "varnel/cam_objects.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace varnel::cam {
namespace {
constexpr const char* kSource = "varnel/no/ind/cam_conversion";
}  // namespace

const ItemCodeSet kTextCarryingItems{1001, 1010, 1011, 1017, 1018, 1019, 4118, 4119};
const ItemCodeSet kV18TextCarryingItems{1001, 1010, 1011, 4118, 4119};

OnceEnv kEnvUseToolchangeSpindleUde("ZJII_CAM_USE_TOOLCHANGE_SPINDLE_UDE");
OnceEnv kEnvUseFeedsSpeedsData("ZJII_CAM_USE_FEEDS_SPEEDS_DATA");
OnceEnv kEnvQj5DefPercRegionDistance("ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE");
OnceEnv kEnvQj5DefValRegionDistance("ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE");
OnceEnv kEnvClrMoveRapidAboveBlankPlane("ZJII_CAM_CLR_MOVE_RAPID_ABOVE_BLANK_PLANE");
OnceEnv kEnvSwingAngleRightHandRule("ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE");
OnceEnv kEnvPreqj5RapidRetractFeedrate("ZJII_CAM_PREQJ5_RAPID_RETRACT_FEEDRATE");
OnceEnv kEnvNoConvertActiveRange("ZJII_CAM_NO_CONVERT_ACTIVE_RANGE_TO_FINISH_PASSES");
OnceEnv kEnvAllowNoUndercutOptionInPm("ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM");

bool ItemCodeSet::contains(int code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

void cam_cycle_live_entities(tag_t part, int type, tag_t* cursor) {
  ES_cycle_entities_by_type(part, type, cursor);
  while (*cursor != NULL_TAG && UPDATE_is_entity_logged_to_delete(*cursor)) ES_cycle_entities_by_type(part, type, cursor);
}

void cam_read_dialog_custom_data(tag_t entity, void* pool, int* count, CAM_item_id_s** items,
                                 const ItemCodeSet& text_carrying) {
  *count = 0;
  *items = nullptr;
  int codes_code = RM__record_type_codes[kItemCodesIndex];
  int texts_code = RM__record_type_codes[kItemTextsIndex];
  int n = 0;
  rm503(&entity, &codes_code, &n);
  if (n <= 0) return;  // no list
  auto* list = static_cast<CAM_item_id_s*>(CMEM_private_alloc_in_pool(pool, n, sizeof(CAM_item_id_s)));
  auto* codes = static_cast<int*>(CMEM_private_alloc_in_pool(pool, n, sizeof(int)));
  // A list that cannot be read is no empty list: written back as one, it would be lost.
  if (list == nullptr || codes == nullptr) no_storage(kSource, __LINE__, "%d dialog items", n);
  int first = 1;
  rm402(&entity, &codes_code, &first, &n, codes);

  int t = 0;
  rm503(&entity, &texts_code, &t);
  int k = t > 0 ? static_cast<int>(std::count(codes, codes + n, 1001)) : 0;
  // More text records than items of code 1001: the texts belong to every
  // text-carrying item (the full layout); else to the items of code 1001 only.
  const bool full = t > k;

  int next = 1;  // the next text record; surplus ones are left unread
  for (int i = 0; i < n; ++i) {
    CAM_item_id_s& item = list[i];
    item.code = codes[i];
    item.text[0] = '\0';
    const bool carries = full ? text_carrying.contains(item.code) : item.code == 1001;
    if (!carries || next > t) continue;
    char buffer[CAM_ITEM_TEXT_SIZE];
    int capacity = CAM_ITEM_TEXT_SIZE, length = 0;
    rm405(&entity, &texts_code, &next, &capacity, buffer, &length);
    ++next;
    // At most 131 characters are kept, so that the terminator fits.
    std::size_t kept = static_cast<std::size_t>(std::clamp(length, 0, CAM_ITEM_TEXT_SIZE - 1));
    std::memcpy(item.text, buffer, kept);
    item.text[kept] = '\0';
    if (full && kept == 1 && std::isspace(static_cast<unsigned char>(item.text[0])) != 0) item.text[0] = '\0';
  }
  *count = n;
  *items = list;
}

void cam_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items,
                                  const ItemCodeSet& text_carrying) {
  int codes_code = RM__record_type_codes[kItemCodesIndex];
  int texts_code = RM__record_type_codes[kItemTextsIndex];
  if (count <= 0 || items == nullptr) {
    rm221(&entity, &codes_code);
    rm221(&entity, &texts_code);
    return;
  }
  // The storage is taken before the old list goes, so that a failure leaves it whole.
  auto* codes = static_cast<int*>(CMEM_private_alloc_persistent(count, sizeof(int)));
  if (codes == nullptr) no_storage(kSource, __LINE__, "%d dialog item codes", count);
  try {
    rm221(&entity, &codes_code);
    rm221(&entity, &texts_code);
    for (int i = 0; i < count; ++i) {
      codes[i] = items[i].code;
      if (!text_carrying.contains(items[i].code)) continue;
      // An unterminated text is taken up to the end of its field.
      int length = static_cast<int>(strnlen(items[i].text, CAM_ITEM_TEXT_SIZE));
      rm205(&entity, &texts_code, &length, items[i].text);
    }
    rm202(&entity, &codes_code, &count, codes);
  } catch (...) {
    clean_up("CMEM_private_delete_object", [codes] { CMEM_private_delete_object(codes); });
    throw;
  }
  CMEM_private_delete_object(codes);
}

// ---------------------------------------------------------------------------
// The step frame
// ---------------------------------------------------------------------------
CamStepFrame::CamStepFrame(FrameOrder order) : order_(order), uncaught_(std::uncaught_exceptions()) {
  auto mapping_off = [this] {
    map_ = CAM_session_ask_ParamMap();
    if (map_ == nullptr) return;
    allow_mapping_ = map_->GetAllowMapping();
    map_remembered_ = true;
    map_->SetAllowMapping(false);
  };
  auto update_off = [this] {
    update_off_ = true;  // switching on again is right whether or not the call went through
    PARAM_set_need_update(false);
  };
  try {
    switch (order_) {
      case FrameOrder::MappingThenUpdate:
        mapping_off();
        update_off();
        break;
      case FrameOrder::UpdateThenMapping:
        update_off();
        mapping_off();
        break;
      case FrameOrder::MappingOnly:
        mapping_off();
        break;
    }
  } catch (...) {
    std::exception_ptr ignored = restore();  // the error that stopped the frame goes on
    (void)ignored;
    throw;
  }
}

CamStepFrame::~CamStepFrame() noexcept(false) {
  std::exception_ptr error = restore();
  if (error && std::uncaught_exceptions() == uncaught_) std::rethrow_exception(error);
}

std::exception_ptr CamStepFrame::restore() noexcept {
  std::exception_ptr first;
  auto attempt = [&first](const char* what, auto&& step, bool retry) {
    for (int i = 0; i < (retry ? 2 : 1); ++i) {
      try {
        step();
        return;
      } catch (...) {
        if (!first)
          first = std::current_exception();
        else
          note_failed_clean_up(what);
      }
    }
  };
  // Pools go first (the host gives a pool back even when the call reports an error).
  for (auto it = pools_.rbegin(); it != pools_.rend(); ++it) {
    void* p = *it;
    attempt("CMEM_private_delete_pool", [p] { CMEM_private_delete_pool(p); }, false);
  }
  pools_.clear();
  if (update_off_) {
    update_off_ = false;
    attempt("PARAM_set_need_update", [] { PARAM_set_need_update(true); }, true);
  }
  if (map_remembered_) {
    map_remembered_ = false;
    Orv::Cam::ParamMap* map = map_;
    bool flag = allow_mapping_;
    attempt("ParamMap::SetAllowMapping", [map, flag] { map->SetAllowMapping(flag); }, true);
  }
  if (first && std::uncaught_exceptions() != uncaught_) {
    // Another error is passing: this one is recorded, not thrown.
    try {
      std::rethrow_exception(first);
    } catch (...) {
      note_failed_clean_up("restoring the CAM step's modes");
    }
    first = nullptr;
  }
  return first;
}

void* CamStepFrame::pool(const char* label, int alignment) {
  void* p = CMEM_private_create_pool(label, alignment);
  if (p != nullptr) pools_.push_back(p);
  return p;
}

void CamStepFrame::adopt_pool(void* pool) {
  if (pool != nullptr) pools_.push_back(pool);
}

void CamStepFrame::delete_pool(void* pool) {
  auto it = std::find(pools_.begin(), pools_.end(), pool);
  if (it == pools_.end()) return;
  pools_.erase(it);
  CMEM_private_delete_pool(pool);
}

void CamStepFrame::update_on() {
  if (!update_off_) return;
  // Marked done only once the host took it, so that a failure is retried at the end.
  PARAM_set_need_update(true);
  update_off_ = false;
}

// ---------------------------------------------------------------------------
// The pre-release save-history test
// ---------------------------------------------------------------------------
namespace {

// Whether entry n's program text holds the release text; a missing text is no match.
bool entry_matches(PART_history_list_t list, int n, const char* release_text) {
  const char* program = nullptr;
  const char* text2 = nullptr;
  const char* text3 = nullptr;
  int int1 = 0, int2 = 0, int3 = 0;
  PART_ask_info_of_nth_history(list, n, &program, &text2, &int1, &int2, &int3, &text3);
  return program != nullptr && std::strstr(program, release_text) != nullptr;
}

}  // namespace

bool cam_saved_by_release(tag_t part, const char* release_text, HistoryForm form) {
  if (part == NULL_TAG) return form == HistoryForm::A;
  PART_history_list_t list = PART_create_history_list();
  if (list == nullptr) return false;  // the host made no list: nothing to search
  bool saved = false;
  try {
    if (PART_history_list_t filled = PART_ask_history_of_part(part, list); filled != nullptr) list = filled;
    const int entries = PART_ask_number_of_histories(list);
    if (form == HistoryForm::A) {
      // Entry 0 is fetched but never searched.
      for (int n = 0; n < entries && !saved; ++n) {
        const bool hit = entry_matches(list, n, release_text);
        if (n >= 1) saved = hit;
      }
    } else if (entries >= 2) {
      saved = entry_matches(list, 1, release_text);
    }
  } catch (...) {
    clean_up("PART_delete_history_list", [list] { PART_delete_history_list(list); });
    throw;
  }
  PART_delete_history_list(list);
  return saved;
}

std::vector<CAM_item_id_s> cam_read_items(const Orv::PARAM* object, void* pool) {
  int count = 0;
  CAM_item_id_s* items = nullptr;
  cam_read_dialog_custom_data(object->ask_tag(), pool, &count, &items);
  return count > 0 && items != nullptr ? std::vector<CAM_item_id_s>(items, items + count)
                                       : std::vector<CAM_item_id_s>{};
}

void cam_write_items(const Orv::PARAM* object, const std::vector<CAM_item_id_s>& items) {
  cam_write_dialog_custom_data(object->ask_tag(), static_cast<int>(items.size()), items.data());
}

}  // namespace varnel::cam

// The host creates a task during the V16 step and calls this with it: a task needs no
// conversion of its own.
void K160_cam_convert_task(Orv::NCTASK* /*task*/, unsigned /*old_task*/) {}
