// Reference-counted objects shared by several owners, a holder of one reference, and a list
// holding one reference per entry (the process-wide registries of shared tables).
//
//   vok::RefObject       intrusive count, 0 at construction; AddRef/Release are atomic and
//                        may be called from any thread; Release deletes at a count <= 0.
//   vok::RefPtr<T>       holds one reference; not locked (one owner, one thread at a time).
//   vok::RefObjArray<T>  holds one reference per entry; not locked: appends, searches and
//                        removals happen on one host thread at a time.
#pragma once

#include "foundation/storage.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace vok {

// A 24-byte identity, compared as a whole.
struct RefObjectId {
    uint64_t words[3];
    friend bool operator==(RefObjectId const&, RefObjectId const&) = default;
};

// The identity of the base interface, answered by GetObjectId.
inline constexpr RefObjectId kRefObjectId{{0, 0xC0000000u, 0x46000000u}};

// QueryInterface results.
inline constexpr int32_t kRefOk = 0;
inline constexpr int32_t kRefNoInterface = int32_t(0x80000004u);

class RefObject {
public:
    RefObject() = default;
    virtual ~RefObject();

    RefObject(RefObject const&) = delete;
    RefObject& operator=(RefObject const&) = delete;

    // Sets *out to null; for the base identity sets it to this object, takes a reference and
    // answers kRefOk; otherwise answers kRefNoInterface. A null `out` answers kRefNoInterface.
    virtual int32_t QueryInterface(RefObjectId id, RefObject** out);
    // Adds 1 atomically and answers the new count.
    virtual int32_t AddRef();
    // Subtracts 1 atomically; at a new count <= 0 the object deletes itself. Answers the new
    // count (the object may be gone by then).
    virtual int32_t Release();
    virtual RefObjectId GetObjectId() const;

    // The current count (for diagnostics and tests: it may change at any moment).
    int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> count_{0};
};

// ---------------------------------------------------------------------------------------
// RefPtr<T>: one reference to a T (a RefObject), or empty.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) {  // NOLINT: implicit on purpose, like assignment
        if (object_) object_->AddRef();
    }
    RefPtr(RefPtr const& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr() {
        if (object_) object_->Release();
    }

    // The new reference is taken before the old one is dropped, so assigning the object
    // already held is safe.
    RefPtr& operator=(T* object) {
        if (object) object->AddRef();
        T* old = std::exchange(object_, object);
        if (old) old->Release();
        return *this;
    }
    RefPtr& operator=(RefPtr const& other) {
        if (this != &other) *this = other.object_;
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
            if (old) old->Release();
        }
        return *this;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// RefObjArray<T>: a list of T (RefObjects) holding one reference per entry; its storage is a
// public base. Out-of-range reads give null.
template <typename T>
class RefObjArray : public ListStorage<T*> {
public:
    explicit RefObjArray(int growBy = 8) : ListStorage<T*>(growBy) {}
    ~RefObjArray() override { Clear(); }

    T* Item(int i) const { return this->ItemAt(i); }
    T* operator[](int i) const { return this->ItemAt(i); }

    // Takes a reference and appends. False (no reference taken, nothing changed) when the
    // room cannot be had.
    bool Add(T* object) {
        if (!this->Append(object)) return false;
        if (object) object->AddRef();
        return true;
    }

    // Takes the entry out (out of range: nothing), shrinks the block when count * 2 <
    // capacity, then releases the object.
    void Remove(int index) {
        if (index < 0 || index >= this->count_) return;
        T* object = this->TakeAt(index);
        if (object) object->Release();
    }

    // Removes the first entry holding that pointer; absent: nothing.
    void RemoveObject(T const* object) { Remove(this->Find(object)); }
    int IndexOf(T const* object) const { return this->Find(object); }

    // Releases the entries from the last to the first, the count being decreased before each
    // release; then frees the block.
    void Clear() {
        while (this->count_ > 0) {
            T* object = this->TakeLast();
            if (object) object->Release();
        }
        this->Empty();
    }
};

}  // namespace vok
