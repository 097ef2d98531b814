// Registrations of the VOK_FILE family (file and directory modules), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/logic/file_info.h"
#include "modules/logic/file_lists.h"

namespace vok::catalogue::families {

namespace {

constexpr Registration kParts[] = {
    Gui<SemFileList>(L"VokFileList"),
    Gui<SemDirectoryList>(L"VokDirectoryList"),
    Gui<SemFileName>(L"VokFileName"),
    Gui<SemExtensionName>(L"VokExtensionName"),
    Gui<SemFileSize>(L"VokFileSize"),
    Gui<SemFileTime>(L"VokFileTime"),
    Gui<SemParentDirectory>(L"VokParentDirectory"),
};

}  // namespace

Family File() { return {"VOK_FILE", kParts}; }

}  // namespace vok::catalogue::families
