// Patch memories: a value kept in the host's patch parameter of the instance. The GUI part relays
// between the pins the host binds to the parameter's fields (the host side) and pins of the same
// roles wired to other GUI modules (the module side); the DSP part passes the parameter's value
// on to the DSP side of the patch.
//
// The relays keep no busy flag. Each handler writes its pin's value to its partner, and a GUI pin
// transmits only when the value differs from the one it holds, so a value that comes back to a
// pin, through the host's parameter or through the patch wiring, ends there.
//
//   SemPatchMemoryGui<T>       Float, Int, Bool and audio memories (T float, int, bool)
//   SemPatchMemoryOutGui<T>    their Out variants, without mouse down
//   SemPatchMemorySBGui<T>     text and blob memories (T std::wstring, MpBlob), with a clear input
//   SemPatchMemoryOutSBGui<T>  their Out variants, without it
//   SemPatchMemoryDsp<T>, SemPatchMemoryOutDsp<T>  the DSP relay of the value, text and blob memories
//   SemPatchMemoryAudio        the audio memory's DSP part: the value as a smoothed audio level
//
// The list memory is in patch_memory_list.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gmpi/gui_base.h"
#include "platform/gmpi/mp_base.h"
#include "platform/gmpi/patch_parameters.h"
#include "platform/gmpi/smart_audio_pin.h"

namespace vok {

// The audio memory's glide for a smoothing choice, in samples: 0 for 0, 4 samples for 1, 20, 30,
// 40 and 50 ms for 2 to 5 (sampleRate x ms / 1000 in float), 0 for any other choice.
float PatchMemoryTransitionSamples(int32_t smoothing, float sampleRate);

}  // namespace vok

// The roles every memory's GUI part relays besides its value: name, menu items and menu selection,
// and, where a memory declares them, mouse down and animation. Each handler writes one partner.
class PatchMemoryRelayGui : public MpGuiBase {
public:
    using MpGuiBase::MpGuiBase;

    void onPatchName() { Name = PatchName.getValue(); }
    void onNameChanged() { PatchName = Name.getValue(); }
    void onPatchMenuItems() { MenuItems = PatchMenuItems.getValue(); }
    void onMenuItemsChanged() { PatchMenuItems = MenuItems.getValue(); }
    void onPatchMenuSelection() { MenuSelection = PatchMenuSelection.getValue(); }
    void onMenuSelectionChanged() { PatchMenuSelection = MenuSelection.getValue(); }
    void onPatchMouseDown() { MouseDown = PatchMouseDown.getValue(); }
    void onMouseDownChanged() { PatchMouseDown = MouseDown.getValue(); }
    void onPatchAnimation() { Animation = PatchAnimation.getValue(); }
    void onAnimationChanged() { PatchAnimation = Animation.getValue(); }

protected:
    TextGuiPin PatchName;
    TextGuiPin PatchMenuItems;
    IntGuiPin PatchMenuSelection;
    BoolGuiPin PatchMouseDown;
    FloatGuiPin PatchAnimation;
    TextGuiPin Name;
    TextGuiPin MenuItems;
    IntGuiPin MenuSelection;
    BoolGuiPin MouseDown;
    FloatGuiPin Animation;
};

// The value relay shared by the value, text and blob memories.
template <typename T>
class PatchMemoryValueGui : public PatchMemoryRelayGui {
public:
    using PatchMemoryRelayGui::PatchMemoryRelayGui;

    void onPatchValue() { Value = PatchValue.getValue(); }
    void onValueChanged() { PatchValue = Value.getValue(); }

protected:
    MpGuiPin<T> PatchValue;
    MpGuiPin<T> Value;
};

template <typename T>
class SemPatchMemoryGui : public PatchMemoryValueGui<T> {
    using Self = SemPatchMemoryGui;

public:
    // Host side 0 to 5, module side 6 to 11; the animation pins are float whatever T is.
    enum Pin : int32_t {
        kPatchValue, kPatchName, kPatchMenuItems, kPatchMenuSelection, kPatchMouseDown, kPatchAnimation,
        kName, kValue, kAnimation, kMenuItems, kMenuSelection, kMouseDown, kPinCount
    };
    // What the module description binds: each host-side pin to its field, both ways.
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchValue, gmpi::ParameterField::kValue),
        gmpi::ParameterPin(kPatchName, gmpi::ParameterField::kName),
        gmpi::ParameterPin(kPatchMenuItems, gmpi::ParameterField::kMenuItems),
        gmpi::ParameterPin(kPatchMenuSelection, gmpi::ParameterField::kMenuSelection),
        gmpi::ParameterPin(kPatchMouseDown, gmpi::ParameterField::kMouseDown),
        gmpi::ParameterPin(kPatchAnimation, gmpi::ParameterField::kAnimation),
    };

    explicit SemPatchMemoryGui(gmpi::IMpUnknown* host) : PatchMemoryValueGui<T>(host) {
        this->initializePin(kPatchValue, this->PatchValue, &Self::onPatchValue);
        this->initializePin(kPatchName, this->PatchName, &Self::onPatchName);
        this->initializePin(kPatchMenuItems, this->PatchMenuItems, &Self::onPatchMenuItems);
        this->initializePin(kPatchMenuSelection, this->PatchMenuSelection, &Self::onPatchMenuSelection);
        this->initializePin(kPatchMouseDown, this->PatchMouseDown, &Self::onPatchMouseDown);
        this->initializePin(kPatchAnimation, this->PatchAnimation, &Self::onPatchAnimation);
        this->initializePin(kName, this->Name, &Self::onNameChanged);
        this->initializePin(kValue, this->Value, &Self::onValueChanged);
        this->initializePin(kAnimation, this->Animation, &Self::onAnimationChanged);
        this->initializePin(kMenuItems, this->MenuItems, &Self::onMenuItemsChanged);
        this->initializePin(kMenuSelection, this->MenuSelection, &Self::onMenuSelectionChanged);
        this->initializePin(kMouseDown, this->MouseDown, &Self::onMouseDownChanged);
    }
};

template <typename T>
class SemPatchMemoryOutGui : public PatchMemoryValueGui<T> {
    using Self = SemPatchMemoryOutGui;

public:
    // Host side 0 to 4, module side 5 to 9; no mouse down.
    enum Pin : int32_t {
        kPatchValue, kPatchName, kPatchMenuItems, kPatchMenuSelection, kPatchAnimation,
        kName, kValue, kAnimation, kMenuItems, kMenuSelection, kPinCount
    };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchValue, gmpi::ParameterField::kValue),
        gmpi::ParameterPin(kPatchName, gmpi::ParameterField::kName),
        gmpi::ParameterPin(kPatchMenuItems, gmpi::ParameterField::kMenuItems),
        gmpi::ParameterPin(kPatchMenuSelection, gmpi::ParameterField::kMenuSelection),
        gmpi::ParameterPin(kPatchAnimation, gmpi::ParameterField::kAnimation),
    };

    explicit SemPatchMemoryOutGui(gmpi::IMpUnknown* host) : PatchMemoryValueGui<T>(host) {
        this->initializePin(kPatchValue, this->PatchValue, &Self::onPatchValue);
        this->initializePin(kPatchName, this->PatchName, &Self::onPatchName);
        this->initializePin(kPatchMenuItems, this->PatchMenuItems, &Self::onPatchMenuItems);
        this->initializePin(kPatchMenuSelection, this->PatchMenuSelection, &Self::onPatchMenuSelection);
        this->initializePin(kPatchAnimation, this->PatchAnimation, &Self::onPatchAnimation);
        this->initializePin(kName, this->Name, &Self::onNameChanged);
        this->initializePin(kValue, this->Value, &Self::onValueChanged);
        this->initializePin(kAnimation, this->Animation, &Self::onAnimationChanged);
        this->initializePin(kMenuItems, this->MenuItems, &Self::onMenuItemsChanged);
        this->initializePin(kMenuSelection, this->MenuSelection, &Self::onMenuSelectionChanged);
    }
};

// Text and blob memories: the host-side pins 0 to 3, the module-side pins 4 to 7.
template <typename T>
class PatchMemorySBLayout : public PatchMemoryValueGui<T> {
    using Self = PatchMemorySBLayout;

public:
    enum Pin : int32_t {
        kPatchValue, kPatchName, kPatchMenuItems, kPatchMenuSelection,
        kName, kValue, kMenuItems, kMenuSelection, kRelayPinCount
    };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchValue, gmpi::ParameterField::kValue),
        gmpi::ParameterPin(kPatchName, gmpi::ParameterField::kName),
        gmpi::ParameterPin(kPatchMenuItems, gmpi::ParameterField::kMenuItems),
        gmpi::ParameterPin(kPatchMenuSelection, gmpi::ParameterField::kMenuSelection),
    };

    explicit PatchMemorySBLayout(gmpi::IMpUnknown* host) : PatchMemoryValueGui<T>(host) {
        this->initializePin(kPatchValue, this->PatchValue, &Self::onPatchValue);
        this->initializePin(kPatchName, this->PatchName, &Self::onPatchName);
        this->initializePin(kPatchMenuItems, this->PatchMenuItems, &Self::onPatchMenuItems);
        this->initializePin(kPatchMenuSelection, this->PatchMenuSelection, &Self::onPatchMenuSelection);
        this->initializePin(kName, this->Name, &Self::onNameChanged);
        this->initializePin(kValue, this->Value, &Self::onValueChanged);
        this->initializePin(kMenuItems, this->MenuItems, &Self::onMenuItemsChanged);
        this->initializePin(kMenuSelection, this->MenuSelection, &Self::onMenuSelectionChanged);
    }
};

template <typename T>
class SemPatchMemorySBGui : public PatchMemorySBLayout<T> {
    using Layout = PatchMemorySBLayout<T>;

public:
    // Pin 8: clear, a bool on the module side.
    static constexpr int32_t kClear = Layout::kRelayPinCount;
    static constexpr int32_t kPinCount = kClear + 1;

    explicit SemPatchMemorySBGui(gmpi::IMpUnknown* host) : Layout(host) {
        this->initializePin(kClear, ClearIn, &SemPatchMemorySBGui::onClearValue);
    }

    // Each time the host notifies the clear pin and it holds true: the host-side value is
    // emptied, then the module-side value takes it. Each is sent only when it was not empty.
    void onClearValue() {
        if (!ClearIn.getValue()) return;
        Clear();
        this->Value = this->PatchValue.getValue();
    }
    // The host-side value becomes the empty text or blob.
    void Clear() { this->PatchValue = gmpi::PinTraits<T>::zero(); }

private:
    BoolGuiPin ClearIn;
};

template <typename T>
class SemPatchMemoryOutSBGui : public PatchMemorySBLayout<T> {
    using Layout = PatchMemorySBLayout<T>;

public:
    static constexpr int32_t kPinCount = Layout::kRelayPinCount;

    using Layout::Layout;
};

// The DSP relay: the parameter's value on pin 0 is passed on to pin 1, which sends it (at the
// event's position) only when it differs from the value it holds. Without audio pins.
template <typename T>
class SemPatchMemoryDsp : public MpBase {
public:
    enum Pin : int32_t { kPatchValue, kValue, kPinCount };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchValue, gmpi::ParameterField::kValue, gmpi::PatchFlow::kHostToModule),
    };

    explicit SemPatchMemoryDsp(gmpi::IMpUnknown* host) : MpBase(host) {
        initializePin(kPatchValue, PatchValue);
        initializePin(kValue, Value);
    }

    void onSetPins() override {
        if (PatchValue.isUpdated()) Value = PatchValue.getValue();
    }

private:
    ValueInPin<T> PatchValue;
    ValueOutPin<T> Value;
};

template <typename T>
class SemPatchMemoryOutDsp : public SemPatchMemoryDsp<T> {
public:
    using SemPatchMemoryDsp<T>::SemPatchMemoryDsp;
};

// The audio memory's DSP part: the value in volts on pin 0 becomes an audio level (10 V = 1.0)
// that glides over the time the smoothing choice on pin 2 gives. A value that is not finite (or
// whose level is not) leaves the level where it is, so the output never carries NaN or inf.
class SemPatchMemoryAudio : public MpBase {
public:
    enum Pin : int32_t { kPatchValue, kAudio, kSmoothing, kPinCount };
    static constexpr gmpi::PatchPin kPatchPins[] = {
        gmpi::ParameterPin(kPatchValue, gmpi::ParameterField::kValue, gmpi::PatchFlow::kHostToModule),
    };

    explicit SemPatchMemoryAudio(gmpi::IMpUnknown* host);

    void onSetPins() override;
    void subProcess(int32_t bufferOffset, int32_t sampleFrames);

private:
    FloatInPin PatchValue;
    SmartAudioPin Audio;
    IntInPin Smoothing;
};
