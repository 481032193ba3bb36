// A tag set of the host's object manager owned for one step: deleted on every path;
// on the normal path through flatten_and_delete, so that a failing deletion reaches
// the step's caller.
#pragma once
#include "support/support.h"
#include "zjhost/om.h"

namespace varnel::drafting {

class TagSetOwner {
 public:
  TagSetOwner() : set_(OM_create_tag_set(nullptr)) {}
  ~TagSetOwner() {
    if (set_ != nullptr) varnel::clean_up("OM_delete_object", [this] { OM_delete_object(set_); });
  }
  TagSetOwner(const TagSetOwner&) = delete;
  TagSetOwner& operator=(const TagSetOwner&) = delete;
  Orv::OM::TagSet* get() const { return set_; }
  // Flattens the set (insertion order) and deletes it.
  varnel::HostArray<tag_t> flatten_and_delete() {
    varnel::HostArray<tag_t> tags;
    OM_flatten_tag_set(set_, tags.count_out(), tags.out());
    Orv::OM::TagSet* set = set_;
    set_ = nullptr;
    OM_delete_object(set);
    return tags;
  }

 private:
  Orv::OM::TagSet* set_;
};

}  // namespace varnel::drafting
