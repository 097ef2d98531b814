/*
 * Routes MIDI from TrueMidi or FalseMidi to MidiOut by comparing two audio operands. While either
 * operand streams, subProcess compares spans only when the rate scan is due; otherwise onSetPins
 * compares the current values once. Each result and each message passes through route_, which ends
 * held notes when the selection changes.
 */
#include "modules/logic/compare_routes.h"

SemCompareAudioMidiOut::SemCompareAudioMidiOut(gmpi::IMpUnknown* host) : vok::AudioCompareOperands(host) {
    initializePin(kTrueMidi, TrueMidi);
    initializePin(kFalseMidi, FalseMidi);
    initializePin(kUseFalse, UseFalse);
    initializePin(kRate, Rate);
    initializePin(kMidiOut, MidiOut);
}

int32_t SemCompareAudioMidiOut::open() {
    MpBase::open();
    // The countdown starts at zero, so the first span with any frames is scanned.
    scan_.setRate(getHost(), vok::RateScan::kNoRate);
    return gmpi::MP_OK;
}

void SemCompareAudioMidiOut::onSetPins() {
    bool const streaming = A.isStreaming() || B.isStreaming();
    if (Rate.isUpdated()) scan_.setRate(getHost(), Rate);
    setSleep(!streaming);
    if (streaming) {
        setSubProcess(&SemCompareAudioMidiOut::subProcess);
    } else {
        onCompare(Operator, A.getValue(), B.getValue(), -1);
    }
    // Runs in both branches, so a UseFalse change alone still ends the notes of the route it
    // leaves.
    route_.follow(MidiOut, lastResult(), UseFalse, -1);
}

void SemCompareAudioMidiOut::onMidiMessage(int32_t pin, unsigned char const* bytes, int32_t size) {
    if (pin == kTrueMidi || pin == kFalseMidi) route_.offer(MidiOut, pin == kTrueMidi, lastResult(), UseFalse, bytes, size);
}

void SemCompareAudioMidiOut::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    if (!scan_.due(sampleFrames)) return;
    int32_t const op = Operator;
    float const* a = A.getBuffer() + bufferOffset;
    float const* b = B.getBuffer() + bufferOffset;
    // Note-offs from a change at any sample go out at bufferOffset, the start of the span.
    for (int32_t i = 0; i < sampleFrames; ++i) onCompare(op, a[i], b[i], bufferOffset);
    scan_.rearm();
}

void SemCompareAudioMidiOut::onCompare(int32_t op, float a, float b, int32_t blockPosition) {
    storeResult(vok::CompareSamples(op, a, b));
    route_.follow(MidiOut, lastResult(), UseFalse, blockPosition);
}
