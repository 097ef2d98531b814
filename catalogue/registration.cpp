#include "catalogue/registration.h"

#include <mutex>

namespace vok::catalogue {

namespace {

// Built on first use, so that it exists whatever the order of the static initialisers.
struct FamilyList {
    std::mutex mutex;
    std::vector<Family> families;
};

FamilyList& familyList() {
    static FamilyList list;
    return list;
}

}  // namespace

bool RegisterFamily(char const* name, std::span<Registration const> parts) {
    for (Registration const& part : parts) RegisterPlugin(part.kind, part.id, part.create);
    FamilyList& list = familyList();
    std::lock_guard lock(list.mutex);
    list.families.push_back(Family{name, parts});
    return true;
}

std::vector<Family> Families() {
    FamilyList& list = familyList();
    std::lock_guard lock(list.mutex);
    return list.families;
}

}  // namespace vok::catalogue
