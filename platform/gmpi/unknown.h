// The root interface of the plug-in layer: interface ids, return codes and reference counting.
// Ownership: an object lives while references to it are held; a new object holds one reference,
// its creator's, and deletes itself when the last is released. Threading: counts are atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace gmpi {

using ReturnCode = int32_t;

inline constexpr ReturnCode MP_OK = 0;          // done
inline constexpr ReturnCode MP_UNHANDLED = -1;  // nothing there to handle it (a pin index without a pin)
inline constexpr ReturnCode MP_FAIL = 1;        // failed (unknown module, constructor threw, buffer too small)
inline constexpr ReturnCode MP_NOSUPPORT = 2;   // the object does not offer that interface

// Identifies an interface in queryInterface: a four-character code.
struct MpGuid {
    uint32_t code;
    friend constexpr bool operator==(MpGuid, MpGuid) = default;
};

constexpr MpGuid MakeGuid(char const (&four)[5]) {
    return MpGuid{uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
                  uint32_t(uint8_t(four[2])) << 8 | uint32_t(uint8_t(four[3]))};
}

inline constexpr MpGuid MP_IID_UNKNOWN = MakeGuid("unkn");
inline constexpr MpGuid MP_IID_FACTORY = MakeGuid("fact");
inline constexpr MpGuid MP_IID_AUDIO_PLUGIN = MakeGuid("dspP");    // kind 0 parts: IMpPlugin
inline constexpr MpGuid MP_IID_GUI_PLUGIN = MakeGuid("guiP");      // kind 1 parts: IMpUserInterface
inline constexpr MpGuid MP_IID_GRAPHICS_PLUGIN = MakeGuid("gfxP"); // kind 2 parts (drawn GUI)
inline constexpr MpGuid MP_IID_AUDIO_HOST = MakeGuid("dspH");      // IMpAudioHost
inline constexpr MpGuid MP_IID_UI_HOST = MakeGuid("guiH");         // IMpUserInterfaceHost
inline constexpr MpGuid MP_IID_PIN_ITERATOR = MakeGuid("pinI");    // IMpPinIterator

// Registration kinds and the interface each kind's objects must answer.
inline constexpr int32_t MP_KIND_DSP = 0;
inline constexpr int32_t MP_KIND_GUI = 1;
inline constexpr int32_t MP_KIND_GRAPHICS = 2;

constexpr bool InterfaceOfKind(int32_t kind, MpGuid* iid) {
    switch (kind) {
        case MP_KIND_DSP: *iid = MP_IID_AUDIO_PLUGIN; return true;
        case MP_KIND_GUI: *iid = MP_IID_GUI_PLUGIN; return true;
        case MP_KIND_GRAPHICS: *iid = MP_IID_GRAPHICS_PLUGIN; return true;
        default: return false;
    }
}

// Ownership: see the file header. queryInterface adds a reference to what it returns.
class IMpUnknown {
public:
    virtual ReturnCode queryInterface(MpGuid const& iid, void** returnInterface) = 0;
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;

protected:
    ~IMpUnknown() = default;  // destroyed only through release()
};

// The counter behind addRef/release of the objects of this layer; starts at one reference.
class RefCount {
public:
    int32_t add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count left; the owner deletes itself at 0.
    int32_t drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // release() of an object that deletes itself with its last reference.
    template <class Owner>
    int32_t releaseOwner(Owner* owner) {
        int32_t left = drop();
        if (left == 0) delete owner;
        return left;
    }

private:
    std::atomic<int32_t> count_{1};
};

// queryInterface of an object that offers one interface (and IMpUnknown): the interface with a
// new reference, or MP_NOSUPPORT and null.
template <class Interface>
ReturnCode OfferInterface(Interface* self, MpGuid const& offered, MpGuid const& iid, void** returnInterface) {
    if (returnInterface == nullptr) return MP_FAIL;
    if (iid == offered || iid == MP_IID_UNKNOWN) {
        *returnInterface = self;
        self->addRef();
        return MP_OK;
    }
    *returnInterface = nullptr;
    return MP_NOSUPPORT;
}

// Asks an object for an interface: the interface, holding a reference, or null.
template <class Interface>
Interface* QueryInterfaceAs(IMpUnknown* object, MpGuid const& iid) {
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(iid, &found) != MP_OK) return nullptr;
    return static_cast<Interface*>(found);
}

}  // namespace gmpi
