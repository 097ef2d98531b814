#include "catalogue/registration.h"

#include <mutex>

namespace vok::catalogue {

namespace {

// Built on first use, so that it exists whatever the order of the static initialisers.
struct FamilyList {
    std::once_flag once;
    std::mutex mutex;
    std::vector<Family> families;
};

FamilyList& familyList() {
    static FamilyList list;
    return list;
}

}  // namespace

void RegisterFamilies(std::span<Family const> families) {
    FamilyList& list = familyList();
    std::call_once(list.once, [&] {
        for (Family const& family : families) {
            for (Registration const& part : family.parts) RegisterPlugin(part.kind, part.id, part.create);
            std::lock_guard lock(list.mutex);
            list.families.push_back(family);
        }
    });
}

std::vector<Family> Families() {
    FamilyList& list = familyList();
    std::lock_guard lock(list.mutex);
    return list.families;
}

}  // namespace vok::catalogue
