// The compare modules that send a value (float, int, bool, text or blob) by the result:
// - SemCompareDsp<In, Value> and SemCompareDspString<Value>: compare two DSP values (float, int or
//   bool; or texts, exactly or ignoring case) whenever an operand or the operator changes, and
//   after every group of pin events write TrueValue while the result holds, FalseValue while it
//   fails and UseFalse is set, nothing otherwise. One body over the operands' form.
// - SemCompareAudioDspOut<Value>: compares two audio signals at a few checks per second (Rate, the
//   rate scan); while both are constant, once after every group of pin events. It keeps no result:
//   Out holds the value sent last.
// Out sends only a change (a float NaN always counts as one).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "modules/logic/compare_steps.h"

namespace vok {

// The value compare modules over their operands' form.
template <class Operands, typename Value>
class CompareValueBody : public Operands {
public:
    enum Pin : int32_t { kTrueValue = Operands::kOperandCount, kFalseValue, kUseFalse, kOut, kPinCount };

    explicit CompareValueBody(gmpi::IMpUnknown* host) : Operands(host) {
        this->initializePin(kTrueValue, TrueValue);
        this->initializePin(kFalseValue, FalseValue);
        this->initializePin(kUseFalse, UseFalse);
        this->initializePin(kOut, Out);
    }

    void onSetPins() override {
        this->updateResult();
        ApplyResult(Out, this->lastResult(), UseFalse.getValue(), TrueValue.getValue(), FalseValue.getValue());
    }

private:
    ValueInPin<Value> TrueValue;
    ValueInPin<Value> FalseValue;
    BoolInPin UseFalse;
    ValueOutPin<Value> Out;
};

}  // namespace vok

template <typename In, typename Value>
class SemCompareDsp : public vok::CompareValueBody<vok::TypedCompareOperands<In>, Value> {
public:
    using vok::CompareValueBody<vok::TypedCompareOperands<In>, Value>::CompareValueBody;
};

template <typename Value>
class SemCompareDspString : public vok::CompareValueBody<vok::TextCompareOperands, Value> {
public:
    using vok::CompareValueBody<vok::TextCompareOperands, Value>::CompareValueBody;
};

template <typename Value>
class SemCompareAudioDspOut : public vok::AudioCompareOperands {
public:
    enum Pin : int32_t { kTrueValue = kOperandCount, kFalseValue, kUseFalse, kRate, kOut, kPinCount };

    explicit SemCompareAudioDspOut(gmpi::IMpUnknown* host) : vok::AudioCompareOperands(host) {
        initializePin(kTrueValue, TrueValue);
        initializePin(kFalseValue, FalseValue);
        initializePin(kUseFalse, UseFalse);
        initializePin(kRate, Rate);
        initializePin(kOut, Out);
    }

    int32_t open() override {
        MpBase::open();
        scan_.setRate(getHost(), vok::RateScan::kNoRate);
        return gmpi::MP_OK;
    }

    void onSetPins() override {
        bool const streaming = A.isStreaming() || B.isStreaming();
        if (Rate.isUpdated()) scan_.setRate(getHost(), Rate);
        setSleep(!streaming);
        if (streaming) {
            setSubProcess(&SemCompareAudioDspOut::subProcess);
        } else {
            vok::ApplyResult(Out, compareNow(), UseFalse.getValue(), TrueValue.getValue(), FalseValue.getValue());
        }
    }

    // The rate scan: once the countdown runs out, every sample of the span is compared in order,
    // and every change of the chosen value is sent at the span's start.
    void subProcess(int32_t bufferOffset, int32_t sampleFrames) {
        if (!scan_.due(sampleFrames)) return;
        int32_t const op = Operator;
        bool const useFalse = UseFalse;
        float const* a = A.getBuffer() + bufferOffset;
        float const* b = B.getBuffer() + bufferOffset;
        int last = -1;  // the candidate of the sample before: 1 TrueValue, 0 FalseValue, -1 none
        for (int32_t i = 0; i < sampleFrames; ++i) {
            bool const holds = vok::CompareSamples(op, a[i], b[i]);
            int const candidate = holds ? 1 : (useFalse ? 0 : -1);
            // Out holds the candidate assigned last; only a float can differ from it (a NaN).
            if (candidate < 0 || (candidate == last && !std::is_same_v<Value, float>)) continue;
            last = candidate;
            Out.setValue(candidate == 1 ? TrueValue.getValue() : FalseValue.getValue(), bufferOffset);
        }
        scan_.rearm();
    }

    vok::RateScan const& rateScan() const { return scan_; }

private:
    ValueInPin<Value> TrueValue;
    ValueInPin<Value> FalseValue;
    BoolInPin UseFalse;
    IntInPin Rate;
    ValueOutPin<Value> Out;
    vok::RateScan scan_;
};
