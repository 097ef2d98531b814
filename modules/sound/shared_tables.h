// SharedTableRegistry<Entry>: a process-wide list of tables that instances share (oscillator
// wave tables, filter coefficient tables), so that instances that belong together build one
// table and read it together.
//
// Each entry is a vok::RefObject. The list holds one reference to every entry it lists, and
// each instance bound to an entry holds one more: a new entry starts at a count of 2. When an
// instance lets go and only the list still holds the entry, the entry leaves the list, which
// deletes it.
//
// Threads: finding, creating and releasing happen under one mutex, so engines on several host
// threads may bind and unbind at the same moment. They happen when an instance binds or goes,
// never per sample. What an entry holds is the users' business: instances that share one entry
// must not rebuild it while another reads it.
#pragma once

#include <cstdint>
#include <mutex>
#include <type_traits>

#include "foundation/refobject.h"

namespace vok {

template <class Entry>
class SharedTableRegistry {
    static_assert(std::is_base_of_v<RefObject, Entry>, "entries are reference-counted objects");

public:
    static constexpr int kGrowBy = 8;

    SharedTableRegistry() = default;
    SharedTableRegistry(SharedTableRegistry const&) = delete;
    SharedTableRegistry& operator=(SharedTableRegistry const&) = delete;

    // The first listed entry that match(Entry const&) accepts, with one reference added for the
    // caller. When none does, create() makes a new entry (count 0, or null), the list adds its
    // reference and the caller gets one: the new entry has the count 2. Null when create gives
    // null or the list cannot grow. Both callbacks run under the lock: keep them short, and
    // never call back into the registry from them.
    template <class Match, class Create>
    Entry* Acquire(Match&& match, Create&& create) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < entries_.Count(); ++i) {
            Entry* entry = entries_.Item(i);
            if (entry != nullptr && match(static_cast<Entry const&>(*entry))) {
                entry->AddRef();
                return entry;
            }
        }
        Entry* entry = create();
        if (entry == nullptr) return nullptr;
        entry->AddRef();  // the caller's
        if (!entries_.Add(entry)) {
            entry->Release();  // back to 0: deleted
            return nullptr;
        }
        return entry;
    }

    // Drops the caller's reference to an entry it acquired; when only the list holds the entry
    // afterwards, the entry leaves the list and is deleted. Null: nothing.
    void Release(Entry* entry) {
        if (entry == nullptr) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (entry->Release() == 1) entries_.RemoveObject(entry);
    }

    // The number of listed entries (for diagnostics and tests).
    int32_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.Count();
    }

private:
    mutable std::mutex mutex_;
    RefObjArray<Entry> entries_{kGrowBy};
};

}  // namespace vok
