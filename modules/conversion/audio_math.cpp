/*
 * Defines the members shared by the AudioMath modules and instantiates the template for each
 * operation with its input count. For periodic-check operations, open picks the scalar or the
 * vector span routine from the processor's feature bits; for the others, onSetPins installs the
 * scalar routine and ties the output's streaming and the module's sleep to its inputs. Each span
 * routine fills Out through compute and then calls afterSpan, which steps the periodic check and
 * may declare the output static.
 */
#include "modules/conversion/audio_math.h"

#include "foundation/cpufeature.h"

template <class Op, int32_t Inputs>
void AudioMath<Op, Inputs>::declarePins(std::array<int32_t, Inputs> const& inputs, int32_t out) {
    // In index order, whichever comes first.
    bool outDeclared = false;
    for (int32_t i = 0; i < Inputs; ++i) {
        // Out goes in just before the first input whose index is above it. With
        // AudioMathOutputFirst (out 0, inputs 1 and 2) that is before A; with the other layouts
        // out is the last index, so it is declared after the loop.
        if (!outDeclared && out < inputs[size_t(i)]) {
            initializePin(out, Out);
            outDeclared = true;
        }
        initializePin(inputs[size_t(i)], In[size_t(i)]);
    }
    if (!outDeclared) initializePin(out, Out);
}

template <class Op, int32_t Inputs>
int32_t AudioMath<Op, Inputs>::open() {
    if constexpr (kPeriodicCheck) {
        check_.setSampleRate(getHost()->getSampleRate());
        // Operations marked kSse need only SSE; the rest need SSE2.
        uint64_t const feature = Op::kVector == vok::audio_math::Vector::kSse ? vok::CpuFeature::kSSE : vok::CpuFeature::kSSE2;
        vector_ = (vok::CpuFeature::_info.basicFeaturesD & feature) != 0;
        if (vector_) {
            setSubProcess(&AudioMath::subProcessVector);
        } else {
            setSubProcess(&AudioMath::subProcess);
        }
    }
    return MpBase::open();
}

template <class Op, int32_t Inputs>
void AudioMath<Op, Inputs>::onSetPins() {
    if constexpr (kPeriodicCheck) {
        check_.restart();
        // -1 is passed as the position, the same as in the other branch; the check then turns the
        // output static once no input streams.
        Out.setStreaming(true, -1);
    } else {
        bool const streaming = anyInputStreams();
        Out.setStreaming(streaming, -1);
        setSleep(!streaming);
        // Modules without a periodic check never run open's selection, so their scalar routine is
        // installed here on every batch of events.
        setSubProcess(&AudioMath::subProcess);
    }
}

template <class Op, int32_t Inputs>
template <size_t... I>
void AudioMath<Op, Inputs>::compute(std::index_sequence<I...>, bool vector, int32_t bufferOffset, int32_t sampleFrames) {
    float* out = Out.getBuffer() + bufferOffset;
    if constexpr (kPeriodicCheck) {
        // The if constexpr keeps ComputeSpan4 from being instantiated for operations that have no
        // vec, such as Limit or Min.
        if (vector) {
            vok::audio_math::ComputeSpan4<Op>(sampleFrames, out, (In[I].getBuffer() + bufferOffset)...);
            return;
        }
    }
    vok::audio_math::ComputeSpan<Op>(sampleFrames, out, (In[I].getBuffer() + bufferOffset)...);
}

template <class Op, int32_t Inputs>
void AudioMath<Op, Inputs>::subProcess(int32_t bufferOffset, int32_t sampleFrames) {
    compute(std::make_index_sequence<size_t(Inputs)>(), false, bufferOffset, sampleFrames);
    afterSpan(bufferOffset, sampleFrames);
}

template <class Op, int32_t Inputs>
void AudioMath<Op, Inputs>::subProcessVector(int32_t bufferOffset, int32_t sampleFrames) {
    compute(std::make_index_sequence<size_t(Inputs)>(), true, bufferOffset, sampleFrames);
    afterSpan(bufferOffset, sampleFrames);
}

template <class Op, int32_t Inputs>
bool AudioMath<Op, Inputs>::anyInputStreams() const {
    for (AudioInPin const& pin : In)
        if (pin.isStreaming()) return true;
    return false;
}

template <class Op, int32_t Inputs>
void AudioMath<Op, Inputs>::afterSpan(int32_t bufferOffset, int32_t sampleFrames) {
    if constexpr (kPeriodicCheck) {
        if (check_.stopsAfter(sampleFrames, [this] { return anyInputStreams(); }))
            Out.setStreaming(false, bufferOffset + sampleFrames - 1);
    }
}

// The explicit instantiations are needed because the member definitions exist only in this file.
template class AudioMath<vok::audio_math::Subtract, 2>;
template class AudioMath<vok::audio_math::Multiply, 2>;
template class AudioMath<vok::audio_math::Divide, 2>;
template class AudioMath<vok::audio_math::Pow, 2>;
template class AudioMath<vok::audio_math::Log, 1>;
template class AudioMath<vok::audio_math::Exp, 1>;
template class AudioMath<vok::audio_math::Sin, 1>;
template class AudioMath<vok::audio_math::Cos, 1>;
template class AudioMath<vok::audio_math::Sqrt, 1>;
template class AudioMath<vok::audio_math::Floor, 1>;
template class AudioMath<vok::audio_math::Ceil, 1>;
template class AudioMath<vok::audio_math::Nearest, 1>;
template class AudioMath<vok::audio_math::Abs, 1>;
template class AudioMath<vok::audio_math::Wrap, 3>;
template class AudioMath<vok::audio_math::Limit, 3>;
template class AudioMath<vok::audio_math::Min, 2>;
template class AudioMath<vok::audio_math::Max, 2>;
template class AudioMath<vok::audio_math::Invert, 1>;
template class AudioMath<vok::audio_math::Within, 3>;
