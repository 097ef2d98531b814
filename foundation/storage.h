// Growable storage and the arrays built on it.
//
//   vok::Storage<T>   one block of T from the C allocator: growth step, capacity, items.
//   vok::ListStorage<T> the storage with a count: the mechanics shared by the lists.
//   vok::ValArray<T>  a list of plain values (bitwise copied) with a count.
//   vok::PtrArray<T>  a list of pointers to heap objects that it owns and deletes.
//   vok::Buffer<T>    a block of elements with a size and a caller's cursor (position).
//
// Ownership and threads: each instance belongs to one owner and is used by one thread at a
// time; nothing here locks. The storage never constructs or destroys elements: T must be
// trivially copyable, elements are moved with block moves.
//
// Growth rule (IncreaseAllocatedStorage(n), g = growth step, integer divisions):
//   capacity >= n: nothing; n <= 64g: (n / g + 1) * g; else t = n + n / g, plus 32g when
//   t <= 256g or 64g otherwise, and the capacity becomes (t / g + 1) * g. All of it is
//   computed in 64 bits; a result beyond the int32 range is cut to INT32_MAX (still >= n).
//   Arrays shrink only when an item is removed and count * 2 < capacity.
//
// Failures: a request that cannot be represented (more than INT32_MAX elements, a byte size
// beyond kMaxStorageBytes) or that the allocator refuses leaves everything as it was and is
// reported by a false result: IncreaseAllocatedStorage, AllocateStorage, and the operations
// that grow an array (Add, Insert, AddArray, Set when it appends; Buffer's EnsureSize,
// Resize, Add, AddArray). A failed PtrArray Add/Insert does not take the item: the caller
// still owns it. Buffer's constructors have no result: they terminate the process with a
// message on standard error when the block cannot be had. A capacity is never claimed
// without a block of that many elements.
//
// Every container answers Capacity(), GrowBy() and Items() (the element pointer, null when
// no block is held); the lists answer Count() and Item(i); Buffer answers Size().
//
// Buffer<T> owners (byte buffer, Base64, curve tables) read and move the cursor and the size
// through Position()/SetPosition() and Size()/SetSize(). SetSize never claims more than the
// capacity (it is clamped to 0 ... Capacity()); to grow, use EnsureSize(n) (size becomes at
// least n) or Resize(n) (size becomes exactly n), which grow the block by the growth rule
// and zero the elements that become valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vok {

namespace storage_detail {

// The largest block the storage asks for (1 TiB, also the most the address sanitizer's
// allocator hands out): requests beyond it fail the same way in every build.
inline constexpr uint64_t kMaxStorageBytes = uint64_t(1) << 40;

// Capacity the growth rule gives for a request of n elements (n >= 1) with growth step g
// (g >= 1), cut to INT32_MAX; -1 when n itself is above INT32_MAX.
int64_t GrowthCapacity(int64_t n, int32_t g);

// Reallocates `block` to hold n elements of `size` bytes (n >= 1). Returns the new block, or
// null when n * size is beyond the limit or the allocator fails; the old block is then
// untouched.
void* ResizeBlock(void* block, int64_t n, size_t size);

// Frees a block (null allowed).
void FreeBlock(void* block);

// Prints "vok: <what>: cannot allocate <n> elements of <size> bytes" and aborts.
[[noreturn]] void OutOfStorage(char const* what, int64_t n, size_t size);

// memmove that is never called with a null pointer (nothing to do for 0 bytes).
inline void MoveBytes(void* dst, void const* src, size_t bytes) {
    if (bytes != 0) std::memmove(dst, src, bytes);
}

}  // namespace storage_detail

// ---------------------------------------------------------------------------------------
// Storage<T>: growth step, capacity, items. The destructor frees the block and nothing else.
template <typename T>
class Storage {
    static_assert(std::is_trivially_copyable_v<T>, "storage elements are moved bitwise");

public:
    // A growth step below 1 counts as 1.
    explicit Storage(int growBy = 8) : growBy_(growBy < 1 ? 1 : growBy) {}
    virtual ~Storage() { storage_detail::FreeBlock(items_); }

    Storage(Storage const&) = delete;
    Storage& operator=(Storage const&) = delete;

    int GrowBy() const { return growBy_; }
    int Capacity() const { return capacity_; }
    T* Items() { return items_; }
    T const* Items() const { return items_; }

    // Makes room for at least n elements by the growth rule; never shrinks. True when the
    // capacity holds n afterwards; false (nothing changed) when that cannot be had.
    bool IncreaseAllocatedStorage(int64_t n) {
        if (n <= capacity_) return true;
        int64_t c = storage_detail::GrowthCapacity(n, growBy_);
        return c >= n && AllocateStorage(c);
    }

    // Sets the capacity to exactly n, keeping the leading elements; n < 1 frees the block.
    // False (nothing changed) when the block cannot be had.
    bool AllocateStorage(int64_t n) {
        if (n < 1) {
            storage_detail::FreeBlock(items_);
            items_ = nullptr;
            capacity_ = 0;
            return true;
        }
        if (n == capacity_) return true;
        if (n > INT32_MAX) return false;
        void* block = storage_detail::ResizeBlock(items_, n, sizeof(T));
        if (!block) return false;
        items_ = static_cast<T*>(block);
        capacity_ = int32_t(n);
        return true;
    }

    // n <= 0 frees the block; otherwise the capacity becomes (n / g + 1) * g when that is
    // smaller than it is now. A refused shrink keeps the block as it is.
    void DecreaseAllocatedStorage(int64_t n) {
        if (n <= 0) {
            AllocateStorage(0);
            return;
        }
        int64_t c = (n / growBy_ + 1) * growBy_;
        if (c < capacity_) AllocateStorage(c);
    }

protected:
    // Appends one value after `count` items and counts it. False (nothing changed) when the
    // room cannot be had.
    bool AppendItem(int32_t& count, T value) {
        if (count >= capacity_ && !IncreaseAllocatedStorage(int64_t(count) + 1)) return false;
        items_[count++] = value;
        return true;
    }

    // Appends n values after `count` items and counts them. False (nothing changed) when the
    // room cannot be had; n < 1 does nothing and also answers false. The values may lie in
    // this very block, which growing can move: they are found again by their index.
    bool AppendItems(int32_t& count, T const* values, int n) {
        if (n < 1) return false;
        auto const at = reinterpret_cast<uintptr_t>(values);
        auto const begin = reinterpret_cast<uintptr_t>(items_);
        bool const inside = items_ && at >= begin && at < begin + size_t(capacity_) * sizeof(T);
        size_t const index = inside ? (at - begin) / sizeof(T) : 0;
        if (!IncreaseAllocatedStorage(int64_t(count) + n)) return false;
        if (inside) values = items_ + index;
        storage_detail::MoveBytes(items_ + count, values, size_t(n) * sizeof(T));
        count += n;
        return true;
    }

    void SwapStorage(Storage& other) noexcept {
        std::swap(growBy_, other.growBy_);
        std::swap(capacity_, other.capacity_);
        std::swap(items_, other.items_);
    }

    int32_t growBy_;
    int32_t capacity_ = 0;
    T* items_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// ListStorage<T>: the storage and a count (0 <= count <= capacity), with the list mechanics
// that ValArray, PtrArray and RefObjArray share. Only the count is public.
template <typename T>
class ListStorage : public Storage<T> {
public:
    int Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

protected:
    explicit ListStorage(int growBy) : Storage<T>(growBy) {}

    // Item i, or the zero value of T outside 0 ... count - 1.
    T ItemAt(int i) const { return (i >= 0 && i < count_) ? this->items_[i] : T{}; }

    bool Append(T value) { return this->AppendItem(count_, value); }
    bool AppendArray(T const* values, int n) { return this->AppendItems(count_, values, n); }

    // Makes room for count + 1 first; a negative index appends, a larger one is clamped to
    // the count.
    bool InsertAt(int index, T value) {
        if (!this->IncreaseAllocatedStorage(int64_t(count_) + 1)) return false;
        if (index < 0 || index > count_) index = count_;
        storage_detail::MoveBytes(this->items_ + index + 1, this->items_ + index, size_t(count_ - index) * sizeof(T));
        this->items_[index] = value;
        ++count_;
        return true;
    }

    // Takes the item at index (0 <= index < count) out, moves later ones down, decreases the
    // count and shrinks the block when count * 2 < capacity.
    T TakeAt(int index) {
        T value = this->items_[index];
        --count_;
        storage_detail::MoveBytes(this->items_ + index, this->items_ + index + 1, size_t(count_ - index) * sizeof(T));
        if (int64_t(count_) * 2 < this->capacity_) this->DecreaseAllocatedStorage(count_);
        return value;
    }

    // Takes the last item out without shrinking (for clearing from the last to the first).
    T TakeLast() { return this->items_[--count_]; }

    // Nothing when from < 0, from == to or from >= count; a `to` outside 0 ... count - 1
    // means the last index.
    void MoveAt(int from, int to) {
        if (from < 0 || from == to || from >= count_) return;
        if (to < 0 || to >= count_) to = count_ - 1;
        if (from == to) return;
        T value = this->items_[from];
        if (to < from)
            storage_detail::MoveBytes(this->items_ + to + 1, this->items_ + to, size_t(from - to) * sizeof(T));
        else
            storage_detail::MoveBytes(this->items_ + from, this->items_ + from + 1, size_t(to - from) * sizeof(T));
        this->items_[to] = value;
    }

    // First index holding the value, or -1.
    template <typename U>
    int Find(U const& value) const {
        for (int i = 0; i < count_; ++i)
            if (this->items_[i] == value) return i;
        return -1;
    }

    // Count 0 and no block (the items are not visited).
    void Empty() {
        count_ = 0;
        this->AllocateStorage(0);
    }

    void SwapList(ListStorage& other) noexcept {
        this->SwapStorage(other);
        std::swap(count_, other.count_);
    }

    int32_t count_ = 0;
};

// ---------------------------------------------------------------------------------------
// ValArray<T>: a list of plain values. Out-of-range reads give the zero value of T.
template <typename T>
class ValArray : private ListStorage<T> {
    using Base = ListStorage<T>;

public:
    explicit ValArray(int growBy = 8) : Base(growBy) {}
    ValArray(ValArray&& other) noexcept : Base(other.GrowBy()) { this->SwapList(other); }
    ValArray& operator=(ValArray&& other) noexcept {
        if (this != &other) {
            Clear();
            this->SwapList(other);
        }
        return *this;
    }

    using Base::Capacity;
    using Base::Count;
    using Base::GrowBy;
    using Base::IncreaseAllocatedStorage;
    using Base::IsEmpty;
    using Base::Items;

    T Item(int i) const { return this->ItemAt(i); }
    T operator[](int i) const { return this->ItemAt(i); }
    T* begin() { return this->items_; }
    T* end() { return this->items_ + this->count_; }
    T const* begin() const { return this->items_; }
    T const* end() const { return this->items_ + this->count_; }

    // Appends the value. False (nothing changed) when the room cannot be had.
    bool Add(T value) { return this->Append(value); }
    // Inserts at index; a negative index appends, a larger one is clamped to the count.
    bool Insert(int index, T value) { return this->InsertAt(index, value); }
    // Appends n values in order; n < 1 does nothing (and answers false).
    bool AddArray(T const* values, int n) { return this->AppendArray(values, n); }

    // Negative index: nothing (false). Index >= count: appended at the end. Otherwise the
    // item is overwritten.
    bool Set(int index, T value) {
        if (index < 0) return false;
        if (index >= this->count_) return this->Append(value);
        this->items_[index] = value;
        return true;
    }

    // Takes the item out and returns it; out of range: the zero value and no change.
    T Remove(int index) {
        if (index < 0 || index >= this->count_) return T{};
        return this->TakeAt(index);
    }

    int IndexOf(T value) const { return this->Find(value); }

    // Removes the first item equal to the value; absent: nothing.
    void RemoveObject(T value) {
        int i = this->Find(value);
        if (i >= 0) this->TakeAt(i);
    }

    void Move(int from, int to) { this->MoveAt(from, to); }

    // Count 0 and no block.
    void Clear() { this->Empty(); }
};

// ---------------------------------------------------------------------------------------
// PtrArray<T>: a list of pointers to objects made with `new` that the array owns. Null
// entries are allowed and skipped when deleting. Out-of-range reads give null.
template <typename T>
class PtrArray : private ListStorage<T*> {
    using Base = ListStorage<T*>;

public:
    explicit PtrArray(int growBy = 8) : Base(growBy) {}
    PtrArray(PtrArray&& other) noexcept : Base(other.GrowBy()) { this->SwapList(other); }
    PtrArray& operator=(PtrArray&& other) noexcept {
        if (this != &other) {
            Clear(true);
            this->SwapList(other);
        }
        return *this;
    }
    ~PtrArray() override { Clear(true); }

    using Base::Capacity;
    using Base::Count;
    using Base::GrowBy;
    using Base::IncreaseAllocatedStorage;
    using Base::IsEmpty;
    using Base::Items;

    T* Item(int i) const { return this->ItemAt(i); }
    T* operator[](int i) const { return this->ItemAt(i); }
    T* const* begin() const { return this->items_; }
    T* const* end() const { return this->items_ + this->count_; }

    // Appends and takes ownership. False when the room cannot be had: the array is
    // unchanged and the caller keeps the item.
    bool Add(T* item) { return this->Append(item); }
    // Inserts by ValArray's index rule and takes ownership (on failure, as Add).
    bool Insert(int index, T* item) { return this->InsertAt(index, item); }

    // Takes the pointer out (out of range: nothing), shrinks the block when count * 2 <
    // capacity, and only then deletes the object when asked.
    void Remove(int index, bool deleteItem = true) {
        if (index < 0 || index >= this->count_) return;
        T* item = this->TakeAt(index);
        if (deleteItem) delete item;
    }

    // n >= count: Clear; n > 0: the last item removed n times; n <= 0: nothing.
    void RemoveLast(int n, bool deleteItem = true) {
        if (n >= this->count_) {
            Clear(deleteItem);
            return;
        }
        for (; n > 0; --n) Remove(this->count_ - 1, deleteItem);
    }

    // Deletes (when asked) from the last item to the first, the count being decreased before
    // each delete; then frees the block.
    void Clear(bool deleteItem = true) {
        if (deleteItem)
            while (this->count_ > 0) delete this->TakeLast();
        this->Empty();
    }

    void Move(int from, int to) { this->MoveAt(from, to); }

    // Pointer identity, not content.
    bool Contains(T const* item) const { return this->Find(item) >= 0; }
    int IndexOf(T const* item) const { return this->Find(item); }
};

// ---------------------------------------------------------------------------------------
// Buffer<T>: a block of elements with a size (valid elements, <= capacity) and a position
// (a cursor for the owner; the buffer never moves it after construction).
template <typename T>
class Buffer : private Storage<T> {
    using Base = Storage<T>;

public:
    // Size = max(size, 0); for size >= 1 a block of exactly `size` zeroed elements.
    explicit Buffer(int size = 0, int growBy = 8) : Base(growBy) {
        if (size >= 1) Allocate(size);
    }
    // As above, then the `size` elements at `data` copied in (nothing copied from null).
    Buffer(T const* data, int size, int growBy) : Base(growBy) {
        if (size >= 1) {
            Allocate(size);
            if (data) storage_detail::MoveBytes(this->items_, data, size_t(size) * sizeof(T));
        }
    }
    Buffer(Buffer&& other) noexcept : Base(other.GrowBy()) { Swap(other); }
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            Base::AllocateStorage(0);
            size_ = position_ = 0;
            Swap(other);
        }
        return *this;
    }

    using Base::Capacity;
    using Base::GrowBy;
    using Base::IncreaseAllocatedStorage;
    using Base::Items;

    int Size() const { return size_; }
    int Position() const { return position_; }
    // Clamped to 0 ... Capacity(); the elements keep what they hold.
    void SetSize(int size) { size_ = size < 0 ? 0 : (size > this->capacity_ ? this->capacity_ : size); }
    void SetPosition(int position) { position_ = position; }

    // Element i, or the zero value outside 0 ... size - 1.
    T Item(int i) const { return (i >= 0 && i < size_) ? this->items_[i] : T{}; }

    // Capacity exactly n (n < 1 frees the block), keeping the leading elements; the size is
    // cut to the new capacity. False (nothing changed) when the block cannot be had.
    bool AllocateStorage(int64_t n) {
        if (!Base::AllocateStorage(n)) return false;
        if (size_ > this->capacity_) size_ = this->capacity_;
        return true;
    }

    // Size at least n, growing the block by the growth rule; new elements are zeroed.
    // False (nothing changed) when the room cannot be had.
    bool EnsureSize(int64_t n) { return n <= size_ || Resize(n); }

    // Size exactly n (n < 0 counts as 0), growing the block by the growth rule but never
    // shrinking it; elements that become valid are zeroed.
    bool Resize(int64_t n) {
        if (n < 0) n = 0;
        if (!IncreaseAllocatedStorage(n)) return false;
        if (n > size_) std::memset(static_cast<void*>(this->items_ + size_), 0, size_t(n - size_) * sizeof(T));
        size_ = int32_t(n);
        return true;
    }

    // Append at the size (n < 1: nothing, false).
    bool Add(T value) { return this->AppendItem(size_, value); }
    bool AddArray(T const* values, int n) { return this->AppendItems(size_, values, n); }

private:
    void Allocate(int size) {
        if (!Base::AllocateStorage(size)) storage_detail::OutOfStorage("Buffer", size, sizeof(T));
        std::memset(static_cast<void*>(this->items_), 0, size_t(size) * sizeof(T));
        size_ = size;
    }
    void Swap(Buffer& other) noexcept {
        this->SwapStorage(other);
        std::swap(position_, other.position_);
        std::swap(size_, other.size_);
    }

    int32_t position_ = 0;
    int32_t size_ = 0;
};

}  // namespace vok
