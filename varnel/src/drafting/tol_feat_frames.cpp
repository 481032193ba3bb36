// Datum reference frames of tolerance features: the frame references of old feature
// control frames take the part's units and their datum features, old zones take the
// converted kind, frames are created for the datums each feature control frame names
// (or taken from the instance that owns it), and frames of V38 assemblies are flagged.
#include <cstring>
#include <vector>

#include "drafting/tol_feat.h"
#include "support/support.h"
#include "zjhost/annotation.h"
#include "zjhost/om.h"
#include "zjhost/part.h"
#include "zjhost/rm.h"
#include "zjhost/system.h"

namespace {

constexpr const char* kSourceFile = "varnel/no/ind/tol_feat_frames";
constexpr int kFrameType = 254;
constexpr int kReferenceFrameType = 159;
constexpr int kConvertedZoneKind = 7;

// The index k runs from 0 to 2 for primary, secondary and tertiary and isn't range-checked. The
// same k picks the slot in the frame data's entries, so the order here must stay in step with
// frame_data_of.
const Orv::OM::AttributeId& association_attribute(int k) {
  static const Orv::OM::AttributeId* const kAtts[3] = {&FCF_frame_refs::primaryAttId, &FCF_frame_refs::secondaryAttId,
                                                       &FCF_frame_refs::tertiaryAttId};
  return *kAtts[k];
}

// Turns a tag without an object into an internal error, so callers use the result without a test.
// Tags that may legitimately be null are filtered out before the call.
Orv::OM::Object* object_of(tag_t tag) {
  Orv::OM::Object* o = TAG_ask_pointer_of_tag(tag);
  if (o == nullptr) throw Orv::Error::Exception(ERROR_INTERNAL_RAISED, "tolerance object without an object");
  return o;
}

// The block comes from the host allocator because it becomes part of frame data that
// TOL_FEAT_free_frame_data releases. The zero fill makes unset entries null and unset counts 0,
// which later tests such as the one on entries[2] rely on.
void* zeroed_block(std::size_t size) {
  void* p = SM_alloc(size);
  if (p == nullptr) varnel::no_storage(kSourceFile, __LINE__, "frame data");
  std::memset(p, 0, size);
  return p;
}

template <class Each>
void for_each_entity(tag_t part, int type, Each&& each) {
  tol_feat_for_each_entity(kSourceFile, part, type, each);
}

// Asks for the first entity only, so the cost doesn't grow with the number of frames. Host errors
// aren't stamped here, which is why both callers wrap the call in a try block.
bool part_has_reference_frames(tag_t part) {
  RM_type_cursor_t cursor{};
  tag_t frame = NULL_TAG;
  return RM_cycle_entities_by_type(PART_ask_rm_part_of_part(part), kReferenceFrameType, &frame, &cursor);
}

// Frame data owned until handed back to the host.
class FrameData {
 public:
  FrameData() = default;
  // Acts only when free() hasn't run, as when an exception unwinds past the owner.
  ~FrameData() {
    if (data_ != nullptr) varnel::clean_up("TOL_FEAT_free_frame_data", [this] { TOL_FEAT_free_frame_data(data_); });
  }
  FrameData(const FrameData&) = delete;
  FrameData& operator=(const FrameData&) = delete;
  PMI_FCF_frame_data_s* get() const { return data_; }
  // Overwrites the held pointer without freeing it, so call it only while get() answers null, as
  // frame_data_of does.
  PMI_FCF_frame_data_s* make() {
    data_ = static_cast<PMI_FCF_frame_data_s*>(zeroed_block(sizeof(PMI_FCF_frame_data_s)));
    return data_;
  }
  void free() {
    // The member is cleared before the host call, so if that call throws, the destructor doesn't
    // release the same data again.
    PMI_FCF_frame_data_s* d = data_;
    data_ = nullptr;
    TOL_FEAT_free_frame_data(d);
  }

 private:
  PMI_FCF_frame_data_s* data_ = nullptr;
};

// The frame data of a frame reference: one datum entry for each of its primary,
// secondary and tertiary associations that is set; none when no association is.
void frame_data_of(tag_t frame_refs, FrameData* out) {
  if (frame_refs == NULL_TAG) return;
  Orv::OM::Object* refs = object_of(frame_refs);
  for (int k = 0; k < 3; ++k) {
    tag_t assoc = OM_ask_tag(refs, association_attribute(k));
    if (assoc == NULL_TAG) continue;
    // The data is made at the first association found. With none set, get() stays null, and the
    // create functions take that as nothing to build a frame from.
    PMI_FCF_frame_data_s* data = out->get() != nullptr ? out->get() : out->make();
    auto* entry = static_cast<PMI_FCF_datum_entry_s*>(zeroed_block(sizeof(PMI_FCF_datum_entry_s)));
    // Attached before it is filled, so an error further down leaves the entry reachable from the
    // data that FrameData owns instead of stray.
    data->entries[k] = entry;
    Orv::OM::Object* a = object_of(assoc);
    entry->datum = OM_ask_tag(a, FCF_datum_assoc::datumAttId);
    const int count = OM_ask_array_length(a, FCF_datum_assoc::datum_featuresAttId);
    if (count <= 0) continue;
    std::vector<tag_t> symbols(static_cast<std::size_t>(count));
    OM_ask_tags(a, FCF_datum_assoc::datum_featuresAttId, 0, count, symbols.data());
    entry->indexes = static_cast<int*>(zeroed_block(static_cast<std::size_t>(count) * sizeof(int)));
    // Set only once the index array exists, so a nonzero count never stands beside a null array.
    // An association without datum features keeps count 0 and no array.
    entry->count = count;
    for (int i = 0; i < count; ++i) entry->indexes[i] = SYMBOL_ask_index(symbols[static_cast<std::size_t>(i)]);
  }
}

// The pull reference of a frame made for a feature of an assembly: to the frame of
// the component when the feature's counterpart lies in a part that is fully loaded,
// else to none, and the frame is flagged (113) for a later update.
void add_pull_reference(tag_t frame, tag_t feature, tag_t owner, tag_t fcf, bool composite) {
  if (frame == NULL_TAG) return;
  tag_t counterpart = TOL_FEAT_ask_counterpart(feature);
  tag_t counterpart_part = counterpart == NULL_TAG ? NULL_TAG : PART_ask_part_of_object(counterpart);
  tag_t component = NULL_TAG;
  if (counterpart_part != NULL_TAG && !PART_partially_loaded(counterpart_part)) {
    component = TOL_FEAT_ask_drf_of_component(feature, counterpart, fcf, composite);
  } else {
    TOL_FEAT_set_status_flag(frame, 113);
  }
  // The reference is created in both cases; component is still null when the counterpart is
  // missing or its part is only partially loaded.
  Orv::TOL_FEAT_master_model_refFactory::create_pull_reference(frame, owner, component);
}

// The datum associations of both frame references are unset and deleted.
void clear_frame_references(tag_t fcf) {
  for (int which = 0; which < 2; ++which) {
    tag_t frame_refs = FCF_ask_frame_refs(fcf, which);
    if (frame_refs == NULL_TAG) continue;
    Orv::OM::Object* refs = object_of(frame_refs);
    for (int k = 0; k < 3; ++k) {
      tag_t assoc = OM_ask_tag(refs, association_attribute(k));
      if (assoc == NULL_TAG) continue;
      // The link is unset before the association is deleted, so the frame reference never holds
      // the tag of a deleted object.
      OM_set_tag(refs, association_attribute(k), NULL_TAG);
      OM_delete_object(object_of(assoc));
    }
  }
}

void set_reference_frame(tag_t frame_refs, tag_t frame) {
  if (frame_refs != NULL_TAG) OM_set_tag(object_of(frame_refs), FCF_frame_refs::reference_frameAttId, frame);
}

tag_t reference_frame_of(tag_t frame_refs) {
  return frame_refs == NULL_TAG ? NULL_TAG : OM_ask_tag(object_of(frame_refs), FCF_frame_refs::reference_frameAttId);
}

// Zones of kind 6 and 7 frames: the first two zones take the converted kind.
void convert_zones(tag_t fcf) {
  FCF_callout_data_s* data = nullptr;
  FCF_ask_data(fcf, &data);
  if (data == nullptr) return;
  try {
    bool rewritten = false;
    // At most two zones are touched: a count of 3 gives 2, a count of 1 gives 1.
    const int zones = data->zone_count < 2 ? data->zone_count : 2;
    for (int i = 0; i < zones; ++i) {
      FCF_zone_s& z = data->zones[i];
      // A zone already of the converted kind keeps its modifiers and extent, so running the step
      // again changes nothing.
      if (z.kind == kConvertedZoneKind) continue;
      z.kind = kConvertedZoneKind;
      z.modifiers[0] = 0;
      z.modifiers[1] = 1;
      z.modifiers[2] = 0;
      z.projected = 0;
      z.extent = 0.0;
      // Derived from the zone's full value: 0.5 gives 0.25.
      z.half = z.value / 2.0;
      rewritten = true;
    }
    if (rewritten) FCF_change_zones(fcf, data, true);
  } catch (...) {
    varnel::clean_up("FCF_free_callout_data", [data] { FCF_free_callout_data(data); });
    throw;
  }
  // Stands outside the try block, so an error raised by this call can't lead the handler to free
  // the data a second time.
  FCF_free_callout_data(data);
}

}  // namespace

void tol_feat_convert_fcf_frames(tag_t part, int version) {
  for_each_entity(part, kFrameType, [part, version](tag_t fcf) {
    for (int which = 0; which < 2; ++which) {
      tag_t frame_refs = FCF_ask_frame_refs(fcf, which);
      if (frame_refs == NULL_TAG) continue;
      if (version <= 33) FCF_frame_refs_set_units(frame_refs, TOL_ask_part_units(part), version);
      Orv::OM::Object* refs = object_of(frame_refs);
      for (int k = 0; k < 3; ++k) {
        tag_t assoc = OM_ask_tag(refs, association_attribute(k));
        if (assoc == NULL_TAG) continue;
        varnel::HostArray<tag_t> features;
        // A false answer leaves the stored list as it was.
        if (!FCF_datum_assoc_ask_datum_features(assoc, features.count_out(), features.out())) continue;
        Orv::OM::Object* a = object_of(assoc);
        // The features were read into their own array above, so the stored list can be emptied and
        // rewritten from index 0. With no features it stays empty.
        OM_set_array_length(a, FCF_datum_assoc::datum_featuresAttId, 0, nullptr, nullptr);
        if (features.count() > 0)
          OM_set_tags(a, FCF_datum_assoc::datum_featuresAttId, 0, features.count(), features.get());
      }
    }
    const int kind = FCF_ask_kind(fcf);
    if (kind == 6 || kind == 7) convert_zones(fcf);
  });
}

// Reuses a matching frame before creating one. In an assembly only frames with the feature's owner
// are candidates, and only a newly created frame gets a pull reference. Answers null when the
// first frame reference has no associations.
tag_t tol_feat_create_single_frame(tag_t fcf, tag_t feature, bool in_assembly) {
  FrameData data;
  frame_data_of(FCF_ask_frame_refs(fcf, 0), &data);
  if (data.get() == nullptr) return NULL_TAG;
  tag_t frame = NULL_TAG;
  if (in_assembly) {
    tag_t owner = TOL_FEAT_ask_owner(feature);
    varnel::HostArray<tag_t> frames;
    TOL_FEAT_ask_datum_ref_frames(PART_ask_part_of_object(fcf), 0, frames.count_out(), frames.out());
    std::vector<tag_t> owned;
    for (int i = 0; i < frames.count(); ++i)
      if (TOL_FEAT_ask_owner(frames[i]) == owner) owned.push_back(frames[i]);
    frame = TOL_FEAT_ask_matching_frame_in_set(data.get(), 1, 0, static_cast<int>(owned.size()), owned.data());
    if (frame == NULL_TAG) {
      frame = TOL_FEAT_convert_create_drf_single(fcf, data.get());
      add_pull_reference(frame, feature, owner, fcf, false);
    }
  } else {
    frame = TOL_FEAT_ask_matching_frame(data.get(), 1, 0);
    if (frame == NULL_TAG) frame = TOL_FEAT_convert_create_drf_single(fcf, data.get());
  }
  data.free();
  return frame;
}

tag_t tol_feat_create_composite_frame(tag_t fcf, tag_t feature, tag_t first, bool in_assembly) {
  FrameData data;
  frame_data_of(FCF_ask_frame_refs(fcf, 1), &data);
  if (data.get() == nullptr) return NULL_TAG;
  // Unlike the single frame, no existing frame is looked for. Of the frame data only the presence
  // of a tertiary entry matters: 3 is passed with one, 0 without.
  tag_t frame = TOL_FEAT_create_drf_composite(fcf, first, data.get()->entries[2] != nullptr ? 3 : 0);
  if (in_assembly) add_pull_reference(frame, feature, TOL_FEAT_ask_owner(feature), fcf, true);
  data.free();
  return frame;
}

// The order matters: the composite frame is built on the first frame, and both read the datum
// associations, so these are cleared last. A frame reference that already has a frame keeps it.
void tol_feat_create_fcf_frames(tag_t fcf) {
  tag_t feature = TOL_FEAT_ask_feature_of_object(fcf);
  const bool in_assembly = TOL_FEAT_ask_owner_kind(feature) == 1;
  tag_t first_refs = FCF_ask_frame_refs(fcf, 0);
  tag_t first = reference_frame_of(first_refs);
  if (first_refs != NULL_TAG && first == NULL_TAG) {
    first = tol_feat_create_single_frame(fcf, feature, in_assembly);
    set_reference_frame(first_refs, first);
  }
  tag_t second_refs = FCF_ask_frame_refs(fcf, 1);
  if (second_refs != NULL_TAG && reference_frame_of(second_refs) == NULL_TAG) {
    // Without a first frame there is nothing to build on, so the second reference is set to none.
    tag_t second = first != NULL_TAG ? tol_feat_create_composite_frame(fcf, feature, first, in_assembly) : NULL_TAG;
    set_reference_frame(second_refs, second);
  }
  clear_frame_references(fcf);
}

void tol_feat_convert_datum_frames(tag_t part) {
  try {
    // A part that already has reference frames is left entirely alone, so the step doesn't repeat
    // itself.
    if (part_has_reference_frames(part)) return;
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  // Frames owned by a tolerance instance take the frame their instance gives.
  std::vector<tag_t> owned_by_instance;
  for_each_entity(part, kFrameType, [&owned_by_instance](tag_t fcf) {
    varnel::HostArray<tag_t> instances;
    OM_ask_referencing_top_objects(object_of(fcf), TOL_FEAT_tolerance_instanceClassId, instances.count_out(),
                                   instances.out());
    if (instances.count() > 0) {
      owned_by_instance.push_back(fcf);
    } else {
      tol_feat_create_fcf_frames(fcf);
    }
  });
  try {
    // Runs after the walk, when the control frames without an instance have already been through
    // frame creation. Both frame references receive the same frame.
    for (tag_t fcf : owned_by_instance) {
      tag_t feature = TOL_FEAT_ask_feature_of_object(fcf);
      tag_t instance = TOL_FEAT_ask_instance_of_dim_fcf(feature, fcf);
      tag_t frame = TOL_FEAT_instance_ask_frame(instance, fcf);
      for (int which = 0; which < 2; ++which) set_reference_frame(FCF_ask_frame_refs(fcf, which), frame);
      clear_frame_references(fcf);
    }
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  for_each_entity(part, kReferenceFrameType, [](tag_t frame) { UPDATE_log_object_to_update(frame); });
}

void tol_feat_fix_reference_frames_v38(tag_t part) {
  try {
    if (!part_has_reference_frames(part)) return;
  } catch (...) {
    varnel::stamp_and_rethrow(kSourceFile, __LINE__);
  }
  // Without scan the test stays at history entry 1, while the two tests below may look through
  // later entries. Both of those must hold for the frames to be touched.
  if (tol_feat_saved_after_18_0_5_1(part, false)) return;
  if (!tol_feat_saved_after_16(part, true) || !tol_feat_saved_before_18(part, true)) return;
  for_each_entity(part, kReferenceFrameType, [](tag_t frame) {
    // Only frames of owner kind 1 without a counterpart go on; one already flagged 113 is skipped
    // with its features.
    if (TOL_FEAT_ask_owner_kind(frame) != 1 || TOL_FEAT_ask_counterpart(frame) != NULL_TAG ||
        TOL_FEAT_ask_status_flag(frame, 113))
      return;
    TOL_FEAT_set_status_flag(frame, 113);
    // Each result gets its own variable because a joined || would skip clearing 97 whenever 33 had
    // been set.
    const bool cleared33 = tol_feat_clear_flag_if_set(frame, 33);
    const bool cleared97 = tol_feat_clear_flag_if_set(frame, 97);
    if (cleared33 || cleared97) UPDATE_log_object_to_update(frame);
    varnel::HostArray<tag_t> features;
    TOL_FEAT_ask_features_of_frame(frame, features.count_out(), features.out());
    for (int i = 0; i < features.count(); ++i) {
      // A feature shared by several frames is handled once, since the flag is already set when the
      // next frame reaches it.
      if (!tol_feat_set_flag_once(features[i], 113)) continue;
      if (tol_feat_clear_flag_if_set(features[i], 97)) UPDATE_log_object_to_update(features[i]);
    }
  });
}
