// What every pin-based GUI array module shares: its working copy of the array, decoding the array
// pin into it and publishing it whole, the command pins, and the busy flag.
//
// The array pin holds the last array received or sent. Decoding empties the working copy first;
// a blob that is not an "ARAY" of a type the element type takes leaves it empty (false).
// Publishing assigns a fresh "ARAY" of the whole working copy to the pin, which sends only when
// the bytes differ, so an unchanged array is not sent again.
//
// Busy flag: these modules write their own inputs. A host that reports each written value
// straight back would run the module's handlers inside its own handler, on an array it is still
// working on; a handler entered while the module is busy therefore does nothing (the pin still
// stores the value). Loops over the array re-read item and count after every pin write all the
// same, and keep no pointer into the array across one.
//
// Threading: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "modules/arrays/array_element.h"
#include "platform/gmpi/gui_base.h"

namespace vok {

// Marks a module busy for the length of a handler; entered() is false when it already was.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~BusyScope() {
        if (entered_) busy_ = false;
    }
    BusyScope(BusyScope const&) = delete;
    BusyScope& operator=(BusyScope const&) = delete;
    bool entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

// The value the command pins return to after a command.
inline constexpr int32_t kNoCommand = -1;

}  // namespace vok

template <typename T, typename A>
class GuiArrayModule : public MpGuiBase {
public:
    using Element = vok::ArrayElement<T>;
    static_assert(std::is_same_v<A, typename Element::Array>, "A is the element array of T");

protected:
    explicit GuiArrayModule(gmpi::IMpUnknown* host) : MpGuiBase(host) {}

    // The array pin's blob into the working copy (emptied first); false when it is undecodable.
    bool decode(BlobGuiPin const& pin) { return Element::Decode(pin.getValue(), array_); }
    // The whole working copy onto the array pin.
    void publish(BlobGuiPin& pin) { pin = Element::Encode(array_); }
    // Item i, the zero value outside the array.
    T item(int32_t i) const { return Element::At(array_, i); }
    bool isValidIndex(int32_t i) const { return i >= 0 && i < array_.Count(); }

    A array_;
    bool busy_ = false;
};
