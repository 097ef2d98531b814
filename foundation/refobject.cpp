// The reference count of shared objects.
#include "foundation/refobject.h"

namespace vok {

RefObject::~RefObject() = default;

int32_t RefObject::QueryInterface(RefObjectId id, RefObject** out) {
    if (!out) return kRefNoInterface;
    *out = nullptr;
    if (!(id == kRefObjectId)) return kRefNoInterface;
    *out = this;
    AddRef();
    return kRefOk;
}

int32_t RefObject::AddRef() {
    // The count wraps rather than overflowing the int32 arithmetic.
    return int32_t(uint32_t(count_.fetch_add(1, std::memory_order_relaxed)) + 1u);
}

int32_t RefObject::Release() {
    // acq_rel: every write made under another owner's reference is seen by the deleting one.
    int32_t const count = int32_t(uint32_t(count_.fetch_sub(1, std::memory_order_acq_rel)) - 1u);
    if (count <= 0) delete this;
    return count;
}

RefObjectId RefObject::GetObjectId() const {
    return kRefObjectId;
}

}  // namespace vok
