// What every CAM release step of the object era shares: the step frame, the walk over
// the live entities of a record type, the reader and writer of dialog item lists, the
// pre-release save-history test and the environment switches of the CAM steps.
#pragma once
#include <exception>
#include <initializer_list>
#include <utility>
#include <vector>

#include "support/support.h"
#include "zjhost/cam_objects.h"
#include "zjhost/types.h"

namespace varnel::cam {

// Record types of the CAM entities the steps walk.
constexpr int kTypeOperation = 100;
constexpr int kTypeGroup = 105;
constexpr int kTypeTool = 109;
constexpr int kTypeOperationData = 115;
constexpr int kTypeTask = 121;

// Record code indexes of a dialog item list: the item codes and the texts.
constexpr int kItemCodesIndex = 1710;
constexpr int kItemTextsIndex = 1712;

// Gives back what a scope took (`uncaught`: the errors passing when it began): a failure
// reaches the caller, unless another error is passing, when it is only recorded.
template <class Step>
void give_back(const char* what, int uncaught, Step&& step) {
  if (std::uncaught_exceptions() != uncaught)
    clean_up(what, step);
  else
    step();
}

// An array the host handed out to a CAM step, freed with the storage manager when its
// scope ends; a failure to free it reaches the caller unless another error is passing.
template <class T>
class CamArray {
 public:
  CamArray() : uncaught_(std::uncaught_exceptions()) {}
  ~CamArray() noexcept(false) {
    T* p = std::exchange(p_, nullptr);
    if (p != nullptr) give_back("SM_free", uncaught_, [p] { SM_free(p); });
  }
  CamArray(const CamArray&) = delete;
  CamArray& operator=(const CamArray&) = delete;
  // Out-parameters for host calls that hand out an array and its count.
  T** out() {
    T* p = std::exchange(p_, nullptr);
    count_ = 0;
    if (p != nullptr) SM_free(p);
    return &p_;
  }
  int* count_out() { return &count_; }
  T* get() const { return p_; }
  int count() const { return count_; }
  T& operator[](int i) const { return p_[i]; }

 private:
  T* p_ = nullptr;
  int count_ = 0;
  int uncaught_;
};

// A set of item codes that carry a text in a dialog item list.
class ItemCodeSet {
 public:
  ItemCodeSet(std::initializer_list<int> codes) : codes_(codes) {}
  bool contains(int code) const;

 private:
  std::vector<int> codes_;
};
// The text-carrying item codes, and the smaller set the V18 step reads and writes with.
extern const ItemCodeSet kTextCarryingItems;
extern const ItemCodeSet kV18TextCarryingItems;

// Advances the cursor to the next entity of the type that is not logged for deletion;
// 0 when there is none.
void cam_cycle_live_entities(tag_t part, int type, tag_t* cursor);

// Reads the entity's dialog item list into a new array in the pool: count 0 and no
// array when the entity has no list. No storage for a list is an internal error.
void cam_read_dialog_custom_data(tag_t entity, void* pool, int* count, CAM_item_id_s** items,
                                 const ItemCodeSet& text_carrying = kTextCarryingItems);
// Replaces the entity's list records by the list (always in the full layout); with a
// count of 0 or less the entity keeps no list.
void cam_write_dialog_custom_data(tag_t entity, int count, const CAM_item_id_s* items,
                                  const ItemCodeSet& text_carrying = kTextCarryingItems);
// The object's dialog item list as a vector (its array taken in the pool), and the
// list written back from one.
std::vector<CAM_item_id_s> cam_read_items(const Orv::PARAM* object, void* pool);
void cam_write_items(const Orv::PARAM* object, const std::vector<CAM_item_id_s>& items);

// The order in which a step switches the host's modes off: parameter mapping, then
// parameter update (steps up to QJ5); update, then mapping (QJ6 on); mapping only.
enum class FrameOrder { MappingThenUpdate, UpdateThenMapping, MappingOnly };

// The frame of a CAM release step: switches parameter mapping (when the session has a
// map) and parameter update off in the step's order, and on every exit deletes the
// step's pools, switches update back on and gives the map its remembered flag. An
// error of these restoring calls reaches the caller on an ordinary exit, after every
// restoring call has run; while another error passes it is recorded only.
class CamStepFrame {
 public:
  explicit CamStepFrame(FrameOrder order);
  ~CamStepFrame() noexcept(false);
  CamStepFrame(const CamStepFrame&) = delete;
  CamStepFrame& operator=(const CamStepFrame&) = delete;

  // The session's map (null when there is none).
  Orv::Cam::ParamMap* map() const { return map_; }
  // A pool of the step, deleted when the frame ends (null when the host gives none).
  void* pool(const char* label, int alignment = 8);
  // Makes a pool the step created before the frame its own (deleted when it ends).
  void adopt_pool(void* pool);
  // Deletes one of the step's pools before the frame ends.
  void delete_pool(void* pool);
  // Switches parameter update on before the frame ends, for work that must run with
  // update on (the mapping flag is still given back at the end).
  void update_on();

 private:
  std::exception_ptr restore() noexcept;
  FrameOrder order_;
  int uncaught_;
  Orv::Cam::ParamMap* map_ = nullptr;
  bool map_remembered_ = false;
  bool allow_mapping_ = false;
  bool update_off_ = false;
  std::vector<void*> pools_;
};

// The pre-release save-history test. Form A looks at every entry from 1 on and
// answers true for a null part; form B looks at entry 1 only and answers false for a
// null part. The history list is deleted on every path.
enum class HistoryForm { A, B };
bool cam_saved_by_release(tag_t part, const char* release_text, HistoryForm form);

// The pre-release tests of the release steps (each in its step's file).
bool KQJ4_cam_saved_by_release(tag_t part);
bool KQJ5_cam_saved_by_release(tag_t part);
bool KQJ6_cam_saved_by_release(tag_t part);
bool KQJ7_cam_saved_by_release(tag_t part);
bool KQJX_cam_saved_by_release(tag_t part);

// Environment switches of the CAM steps, each read once per process.
extern OnceEnv kEnvUseToolchangeSpindleUde;     // ZJII_CAM_USE_TOOLCHANGE_SPINDLE_UDE
extern OnceEnv kEnvUseFeedsSpeedsData;          // ZJII_CAM_USE_FEEDS_SPEEDS_DATA
extern OnceEnv kEnvQj5DefPercRegionDistance;    // ZJII_CAM_QJ5_DEF_PERC_REGION_DISTANCE
extern OnceEnv kEnvQj5DefValRegionDistance;     // ZJII_CAM_QJ5_DEF_VAL_REGION_DISTANCE
extern OnceEnv kEnvClrMoveRapidAboveBlankPlane; // ZJII_CAM_CLR_MOVE_RAPID_ABOVE_BLANK_PLANE
extern OnceEnv kEnvSwingAngleRightHandRule;     // ZJII_CAM_SWING_ANGLE_RIGHT_HAND_RULE
extern OnceEnv kEnvPreqj5RapidRetractFeedrate;  // ZJII_CAM_PREQJ5_RAPID_RETRACT_FEEDRATE
extern OnceEnv kEnvNoConvertActiveRange;        // ZJII_CAM_NO_CONVERT_ACTIVE_RANGE_TO_FINISH_PASSES
extern OnceEnv kEnvAllowNoUndercutOptionInPm;   // ZJII_CAM_ALLOW_NO_UNDERCUT_OPTION_IN_PM

}  // namespace varnel::cam
