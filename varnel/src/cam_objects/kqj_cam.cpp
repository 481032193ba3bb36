// Helpers the QJ2, QJ3 and QJ4 CAM release steps share.
#include "cam_objects/kqj_cam.h"

#include "support/support.h"
#include "zjhost/system.h"

namespace varnel::cam {

// Finds and classifies host objects, and frees host pools, arrays and texts at scope end. The
// class tests accept the null that the tag lookup gives for a null tag or an object that is no
// PARAM. The destructors release directly on a normal exit, but through clean_up during unwinding,
// since an exception leaving a destructor then ends the program.
Orv::PARAM* kqj_param_of(tag_t tag) {
  return tag == NULL_TAG ? nullptr : dynamic_cast<Orv::PARAM*>(CSO_ask_object_of_tag(tag));
}

bool kqj_is_exactly(const Orv::OM::Object* object, Orv::OM::ClassId cls) {
  return object != nullptr && object->GetClassId() == cls;
}

bool kqj_is_a(const Orv::OM::Object* object, Orv::OM::ClassId cls) {
  return object != nullptr && Orv::OM::IsSubClass(object->GetClassId(), cls);
}

KqjPool::KqjPool(const char* label)
    : pool_(CMEM_private_create_pool(label, 8)), uncaught_(std::uncaught_exceptions()) {}

KqjPool::~KqjPool() noexcept(false) {
  if (pool_ == nullptr) return;
  void* p = pool_;
  // Compares with the count at construction, so a pool made while one exception was already
  // passing (1 then, 1 now) is still deleted directly.
  if (std::uncaught_exceptions() != uncaught_)
    clean_up("CMEM_private_delete_pool", [p] { CMEM_private_delete_pool(p); });
  else
    CMEM_private_delete_pool(p);
}

KqjIndexArray::KqjIndexArray()
    : array_(CARR_create_array(static_cast<int>(sizeof(int)), 10, 10)), uncaught_(std::uncaught_exceptions()) {}

KqjIndexArray::~KqjIndexArray() noexcept(false) {
  CARR_array_t a = array_;
  if (std::uncaught_exceptions() != uncaught_)
    clean_up("CARR_free_array", [a] { CARR_free_array(a); });
  else
    CARR_free_array(a);
}

KqjText::~KqjText() noexcept(false) {
  if (text_ == nullptr) return;
  TEXT_t t = text_;
  // No count is stored here, so an exception already passing when the text was wrapped also
  // selects clean_up.
  if (std::uncaught_exceptions() > 0)
    clean_up("TEXT_free", [t] { TEXT_free(t); });
  else
    TEXT_free(t);
}

std::string kqj_locale_text(TEXT_t text) {
  if (text == nullptr) return {};
  // The characters are copied before `chars` goes out of scope; the null check matters because
  // std::string cannot be built from a null pointer.
  HostArray<char> chars(TEXT_to_locale(text));
  return chars.get() != nullptr ? std::string(chars.get()) : std::string();
}

}  // namespace varnel::cam
