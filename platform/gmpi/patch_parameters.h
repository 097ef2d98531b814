// What a module description tells the host about pins that the host itself feeds or reads: a
// pin bound to a field of the instance's patch parameter, to a field of the patch's information,
// or to a connection between the instance's GUI and DSP parts. A module declares these as a
// table beside its pin enum; the host binds the pins as the table says.
// Ownership: plain values. Threading: constants.
#pragma once

#include <cstdint>

namespace gmpi {

// Where the host keeps what a bound pin carries.
enum class PatchSource : int32_t {
    kParameter,   // a field of the instance's own patch parameter
    kPatchInfo,   // a field of the patch's information, shared by every instance
    kConnection,  // a connection inside the instance, numbered by the module
};

// The fields of a patch parameter.
enum class ParameterField : int32_t {
    kValue,
    kName,
    kMenuItems,
    kMenuSelection,
    kMouseDown,
    kAnimation,
    kListChoice,
    kListItems,
};

// The fields of the patch's information.
enum class PatchInfoField : int32_t {
    kChannel,      // MIDI channel: -1 all, 0 to 15
    kCommand,      // the patch command a module asks for
    kCommandList,  // the patch commands, as a list text
    kProgram,      // current program
    kProgramList,  // the program names, as a list text
    kProgramName,  // the current program's name
};

// Which way values travel between the host's field and the pin.
enum class PatchFlow : int32_t {
    kBoth,          // the host delivers the field to the pin and takes what the module writes there
    kHostToModule,  // the host delivers the field; the module's writes stay on the pin
    kModuleToHost,  // the host takes what the module writes; it delivers nothing there
};

struct PatchPin {
    int32_t pin;
    PatchSource source;
    int32_t field;  // a ParameterField, a PatchInfoField or a connection number
    PatchFlow flow;
};

constexpr PatchPin ParameterPin(int32_t pin, ParameterField field, PatchFlow flow = PatchFlow::kBoth) {
    return {pin, PatchSource::kParameter, int32_t(field), flow};
}
constexpr PatchPin PatchInfoPin(int32_t pin, PatchInfoField field, PatchFlow flow) {
    return {pin, PatchSource::kPatchInfo, int32_t(field), flow};
}
constexpr PatchPin ConnectionPin(int32_t pin, int32_t connection, PatchFlow flow) {
    return {pin, PatchSource::kConnection, connection, flow};
}

}  // namespace gmpi
