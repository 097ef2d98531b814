// IMpContextItemSink: the host's context menu as a graphics part fills it. The host passes an
// object to populateContextMenu; the part asks it for this interface and adds its items.
// Ownership: the host owns the sink; the part holds it only during the call.
// Threading: the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/gmpi/unknown.h"

namespace gmpi {

inline constexpr MpGuid MP_IID_CONTEXT_ITEMS_SINK = MakeGuid("ctxS");

class IMpContextItemSink : public IMpUnknown {
public:
    // One entry: its UTF-8 text, the identifier onContextMenu will receive, and flags (0: plain).
    virtual ReturnCode AddItem(char const* text, int32_t id, int32_t flags) = 0;

protected:
    ~IMpContextItemSink() = default;
};

}  // namespace gmpi
