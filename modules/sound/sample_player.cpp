/*
 * Plays a one- or two-channel sound file from a reader kept open, with start and end regions,
 * looping, reverse, gate or trigger modes and four interpolations. onSetPins opens the file
 * through openFile and onLoadFile and, while the triggers do not stream, finds their edges itself.
 * subProcessGate splits each block wherever trigger A or B changes and calls the routine held in
 * playback_ for each stretch. retriggerSample picks a subProcessPlay instance and primes buffer_.
 * play then walks buffer_ with a 24-bit fixed-point fraction and calls refillBuffer whenever the
 * read pointer passes endPtr_. When refillBuffer finds nothing left, endFill switches to
 * subProcessSilence and endPlay zeroes the rest of the stretch. readPosition_ and backwards_ track
 * where the reader stands in the file, while readPtr_, fraction_ and lastSpan_ track play inside
 * the buffer.
 */
#include "modules/sound/sample_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/numeric.h"
#include "modules/sound/sample_file.h"

namespace vok {

uint32_t SampleStep(float pitch, float hostRate, int32_t fileRate) {
    // The step is 8.24 fixed point: 2^((pitch - 0.5) x 10) x fileRate / hostRate x 2^24, so each
    // 0.1 of pitch is one octave. For example, pitch 0.5 with both rates at 44100 gives 16777216,
    // one file frame per output sample, and pitch 0.6 gives twice that.
    float const g = std::exp2((pitch - 0.5f) * 10.0f) / hostRate * 16777216.0f;
    float const s = g * float(fileRate);
    // Too large for a signed 32-bit step, negative or NaN: no step.
    if (!(s >= 0.0f && s < 2147483648.0f)) return 0;
    return uint32_t(s);
}

SampleRegion SampleRegionOf(float startValue, float endValue, int64_t frames) {
    // A negative frame count is treated as 0.
    frames = std::max<int64_t>(frames, 0);
    float const total = float(frames);
    SampleRegion region;
    region.start = RoundTo<int64_t>(double(startValue * total), 0, frames);
    int64_t const end = RoundTo<int64_t>(double(endValue * total), 0, frames);
    // The end always lies past the start. For example, with 1000 frames, start 0.5 and end 0.25
    // give start 500 and end 250, so the end becomes 501.
    region.end = end > region.start ? end : region.start + 1;
    return region;
}

// Builds, once, in a function-local static, rows of 8 taps of a sinc windowed by cos^2(pi x / 8).
// Row r is for a fractional offset of r/32.
SampleSincRow const* SampleSincTable() {
    static std::array<SampleSincRow, kSampleSincRows> const table = [] {
        std::array<SampleSincRow, kSampleSincRows> t{};
        double const pi = std::numbers::pi;
        for (int32_t r = 0; r < 32; ++r) {
            for (int32_t j = 0; j < 8; ++j) {
                // x is the distance from tap j to the point being read; tap 3 is the frame at the
                // read pointer, so r = 0, j = 3 gives x = 0.
                double const x = (3 - j) + r / 32.0;
                double const window = std::cos(pi * x / 8.0);
                t[size_t(r)][size_t(j)] = x == 0.0 ? 1.0f : float(std::sin(pi * x) / (pi * x) * window * window);
            }
        }
        // At r = 0 the other taps fall on whole numbers, where sin only rounds to near zero; the
        // centre tap is set to exactly 1.
        t[0][3] = 1.0f;
        // The last row is row 0 moved one tap later, so a fraction of 32/32 equals fraction 0
        // centred on the next frame.
        t[32][0] = 0.0f;
        for (size_t j = 1; j < 8; ++j) t[32][j] = t[0][j - 1];
        // Each row is scaled to sum to 1, so a constant signal passes through at unit gain.
        for (SampleSincRow& row : t) {
            double sum = 0.0;
            for (float v : row) sum += v;
            float const s = float(sum);
            for (float& v : row) v /= s;
        }
        return t;
    }();
    return table.data();
}

}  // namespace vok

namespace {

// Float samples beyond this (and any that are not finite) would overflow the interpolators.
constexpr float kSampleLimit = 1048576.0f;

// Reverses the order of `count` frames of `channels` floats each, keeping each frame's order.
void ReverseFrames(float* frames, int64_t count, int32_t channels) {
    for (int64_t a = 0, b = count - 1; a < b; ++a, --b) {
        for (int32_t c = 0; c < channels; ++c) std::swap(frames[a * channels + c], frames[b * channels + c]);
    }
}

}  // namespace

SemSamplePlayer::SemSamplePlayer(gmpi::IMpUnknown* host) : MpBase(host) {
    initializePin(kFileName, FileName);
    initializePin(kPlayMode, PlayMode);
    initializePin(kTriggerA, TriggerA);
    initializePin(kTriggerB, TriggerB);
    initializePin(kRewindMode, RewindMode);
    initializePin(kReset, Reset);
    initializePin(kPosition, Position);
    initializePin(kStart, Start);
    initializePin(kEnd, End);
    initializePin(kLoop, Loop);
    initializePin(kReverse, Reverse);
    initializePin(kInterpolation, Interpolation);
    initializePin(kPitch, Pitch);
    initializePin(kOutput1, Output1);
    initializePin(kOutput2, Output2);
    initializePin(kPositionOut, PositionOut);
}

// Passing false releases the reader without writing to the output buffers.
SemSamplePlayer::~SemSamplePlayer() { closeFile(false); }

// Caches the sinc table, host sample rate and block size; countdown_ starts at one block.
int32_t SemSamplePlayer::open() {
    sinc_ = vok::SampleSincTable();
    sampleRate_ = getHost()->getSampleRate();
    // A negative block size from the host becomes 0, which leaves the idle-writing loops empty.
    blockSize_ = std::max(getHost()->getBlockSize(), 0);
    countdown_ = blockSize_;
    int32_t flag = 0;
    getHost()->getIntFlag(flag);
    // When set, this flag keeps subProcessSilence from putting the part to sleep.
    hostFlag_ = flag != 0;
    return MpBase::open();
}

// Starts idle: zeros and the position value over the whole block, outputs not streaming, asleep
// until a pin changes.
void SemSamplePlayer::onGraphStart() {
    MpBase::onGraphStart();
    writeIdle(-1);
    setOutputsStreaming(false, -1);
    setSleep(true);
}

void SemSamplePlayer::onSetPins() {
    if (FileName.isUpdated()) {
        if (!openFile(FileName.getValue())) {
            setSubProcess(&SemSamplePlayer::subProcessSilence);
            return;
        }
        // Loaded (or the same file again): silent until the next trigger, which the gate
        // routine finds also on triggers that already stream.
        playback_ = &SemSamplePlayer::subProcessSilence;
        setSubProcess(&SemSamplePlayer::subProcessGate);
        if (Output1.isStreaming()) {
            writeIdle(-1);
            setOutputsStreaming(false, -1);
        }
    }
    // The step is recomputed only while a file is loaded, because it depends on the file's rate.
    if (loaded_ && Pitch.isUpdated()) step_ = calcIncrement(Pitch.getValue());
    if (loaded_ && Position.isUpdated()) {
        // The position is clamped to 0..1 and only a change moves the reader. For example, 1000
        // frames at 0.25 seek to frame 250, kept inside [start_, end_].
        float const p = vok::SafeClamp(Position.getValue(), 0.0f, 1.0f);
        if (p != positionValue_) {
            positionValue_ = p;
            readPosition_ = vok::RoundTo<int64_t>(double(float(frames_) * p), start_, end_);
            reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
        }
    }
    if (!TriggerA.isUpdated() && !TriggerB.isUpdated() && !Reset.isUpdated()) return;
    if (!loaded_) {
        setSubProcess(&SemSamplePlayer::subProcessSilence);
        return;
    }
    bool const streaming = TriggerB.isStreaming() || TriggerA.isStreaming() || Reset.isStreaming();
    // A streaming trigger must keep the part awake, or its next edge goes unseen.
    if (TriggerB.getValue() != 0.0f || TriggerA.getValue() != 0.0f || Reset.getValue() != 0.0f || streaming)
        setSleep(false);
    if (streaming) {
        setSubProcess(&SemSamplePlayer::subProcessGate);
        return;
    }
    // With non-streaming triggers, edges are found by comparing against the states kept from the
    // previous call.
    bool const wasA = prevA_, wasB = prevB_, wasReset = prevReset_;
    prevA_ = high(TriggerA, -1);
    prevB_ = high(TriggerB, -1);
    prevReset_ = high(Reset, -1);
    // The reset runs before a retrigger, so a reset and a trigger rising together start from the
    // rewound position.
    if (prevReset_ && !wasReset) rewindPosition(-1);
    // A rising B wins over a rising A; both retrigger in the same way.
    if (prevB_ && !wasB) {
        retriggerSample(-1);
    } else if (prevA_ && !wasA) {
        retriggerSample(-1);
    }
}

bool SemSamplePlayer::openFile(std::wstring const& name) {
    countdown_ = blockSize_;
    if (name.empty()) {
        closeFile(true);
        return false;
    }
    vok::String const path = vok::ResolveSampleName(getHost(), name);
    vok::File const file(path);
    if (path.IsEmpty() || !file.ExistsAsFile()) {
        closeFile(true);
        return false;
    }
    // The same file already loaded keeps its reader and read position, and the call counts as a
    // success.
    if (loaded_ && file.GetFullPath() == currentFile_) return true;
    // The previous reader is closed before the new format is looked up, so a failed load leaves
    // nothing loaded.
    closeFile(true);
    vok::AudioFileFormat* format = vok::SampleFormatFor(file.GetFileExtension());
    if (format == nullptr || !onLoadFile(file, format)) return false;
    currentFile_ = file.GetFullPath();
    loaded_ = true;
    return true;
}

bool SemSamplePlayer::onLoadFile(vok::File const& file, vok::AudioFileFormat* format) {
    vok::AudioFileReader* reader = vok::OpenAudioFileReader(format, file);
    if (reader == nullptr) return false;
    int32_t const channels = reader->GetNumChannels();
    int64_t const frames = reader->GetTotalNumFrames();
    // One or two channels, and at least one frame: an empty file has nothing to play and no
    // position to show.
    if (channels < 1 || channels > 2 || frames < 1 || reader->GetSampleRate() < 1) {
        reader->Release();
        return false;
    }
    reader_ = reader;
    channels_ = channels;
    frames_ = frames;
    fileRate_ = reader->GetSampleRate();
    int32_t const code = reader->GetSampleFormat();
    // Only float formats are passed through tameSamples.
    floatSamples_ = code == vok::SampleFormat::Float || code == vok::SampleFormat::Double;
    // reciprocal_ turns a frame index into a 0..1 position; for example, frame 250 of 1000 gives
    // 0.25.
    reciprocal_ = 1.0f / float(frames);
    applyRegion(-1);
    return true;
}

// Clears all file state; notify also writes idle outputs and stops them streaming.
void SemSamplePlayer::closeFile(bool notify) {
    loaded_ = false;
    currentFile_ = vok::String();
    if (reader_ != nullptr) reader_->Release();
    reader_ = nullptr;
    frames_ = 0;
    reciprocal_ = 0.0f;
    positionOut_ = 0.0f;
    if (notify) {
        writeIdle(-1);
        setOutputsStreaming(false, -1);
    }
}

// The region is read from Start and End only here, on load, rewind and retrigger, so changes to
// those pins take effect then.
void SemSamplePlayer::applyRegion(int32_t blockPosition) {
    vok::SampleRegion const region = vok::SampleRegionOf(Start.getValue(blockPosition), End.getValue(blockPosition), frames_);
    start_ = region.start;
    end_ = region.end;
}

uint32_t SemSamplePlayer::calcIncrement(float pitch) const { return vok::SampleStep(pitch, sampleRate_, fileRate_); }

void SemSamplePlayer::setOutputsStreaming(bool streaming, int32_t blockPosition) {
    PositionOut.setStreaming(streaming, blockPosition);
    Output1.setStreaming(streaming, blockPosition);
    Output2.setStreaming(streaming, blockPosition);
}

// Writes zeros and the current position from the resolved block position to the block's end.
void SemSamplePlayer::writeIdle(int32_t blockPosition) {
    int32_t const from = std::max(resolvePosition(blockPosition), 0);
    for (int32_t i = from; i < blockSize_; ++i) {
        Output1.getBuffer()[i] = 0.0f;
        Output2.getBuffer()[i] = 0.0f;
        PositionOut.getBuffer()[i] = positionOut_;
    }
}

// Moves the read position without starting play; backwards_ is cleared because the seek below puts
// the reader at the target.
void SemSamplePlayer::rewindPosition(int32_t blockPosition) {
    if (!loaded_) return;
    backwards_ = false;
    applyRegion(blockPosition);
    int64_t target = start_;
    // Reverse play reads below the read position, so it rewinds to the region's end; otherwise the
    // rewind mode picks the start or the stored Position value.
    if (Reverse) {
        target = end_;
    } else if (RewindMode == kRewindToPosition) {
        target = vok::RoundTo<int64_t>(double(float(frames_) * positionValue_), start_, end_);
    }
    readPosition_ = target;
    reader_->SeekFrames(target, vok::Stream::kFromBeginning);
    positionOut_ = float(readPosition_) * reciprocal_;
    if (!PositionOut.isStreaming()) {
        // Show the new position on the idle output.
        setOutputsStreaming(true, blockPosition);
        writeIdle(blockPosition);
        setOutputsStreaming(false, blockPosition);
    }
}

// Starts play from the current read position. The gate routine stays installed as the dispatcher,
// and playback_ is what it calls for each stretch.
void SemSamplePlayer::retriggerSample(int32_t blockPosition) {
    if (!loaded_) return;
    applyRegion(blockPosition);
    setSubProcess(&SemSamplePlayer::subProcessGate);
    using R = Routine;
    static constexpr R kRoutines[2][4] = {
        {&SemSamplePlayer::subProcessPlay<1, vok::kSampleNone>, &SemSamplePlayer::subProcessPlay<1, vok::kSampleLinear>,
         &SemSamplePlayer::subProcessPlay<1, vok::kSampleCubic>, &SemSamplePlayer::subProcessPlay<1, vok::kSampleSinc>},
        {&SemSamplePlayer::subProcessPlay<2, vok::kSampleNone>, &SemSamplePlayer::subProcessPlay<2, vok::kSampleLinear>,
         &SemSamplePlayer::subProcessPlay<2, vok::kSampleCubic>, &SemSamplePlayer::subProcessPlay<2, vok::kSampleSinc>},
    };
    int32_t const mode = Interpolation;
    // channels_ is 1 or 2 after onLoadFile. The mode serves as the column index, and any value
    // outside linear to sinc takes the first column, without interpolation.
    playback_ = kRoutines[channels_ - 1][mode >= vok::kSampleLinear && mode <= vok::kSampleSinc ? mode : 0];

    // Playback goes on from the read position, kept inside the region; the reader is put
    // there (after a load it still stands at the new file's first frame).
    readPosition_ = std::max(std::min(readPosition_, end_), start_);
    reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
    backwards_ = false;
    fraction_ = 0;
    lastSpan_ = 0;
    // These last floats are what refillBuffer moves to the front as history, so zeroing them keeps
    // the previous play out of the interpolators.
    std::fill(buffer_.end() - 16, buffer_.end(), 0.0f);
    int64_t filled = 0;
    bool const ended = refillBuffer(blockPosition, &filled);
    // Play begins at the first fresh frame after the history.
    readPtr_ = kHistoryFrames * channels_;
    // Four frames are left beyond the end pointer, for interpolators that read ahead of the read
    // pointer; the next fill carries them into the history.
    endPtr_ = kBufferFloats - 4 * channels_;
    // Outputs stream only if the first fill delivered frames; otherwise the part falls back to
    // silence at once.
    if (!ended && filled > 0) {
        setOutputsStreaming(true, blockPosition);
    } else {
        playback_ = &SemSamplePlayer::subProcessSilence;
        countdown_ = blockSize_;
        writeIdle(blockPosition);
        setOutputsStreaming(false, blockPosition);
    }
    step_ = calcIncrement(Pitch.getValue(blockPosition));
}

// Integer formats are left as read.
void SemSamplePlayer::tameSamples(float* samples, int64_t count) const {
    if (!floatSamples_) return;
    for (int64_t i = 0; i < count; ++i) {
        float const v = samples[i];
        // NaN and infinities become 0; other values are clamped to plus or minus kSampleLimit.
        samples[i] = std::isfinite(v) ? std::clamp(v, -kSampleLimit, kSampleLimit) : 0.0f;
    }
}

// After backward reads the reader stands below readPosition_, so it is put back before reading
// forward.
int64_t SemSamplePlayer::readForward(float* out, int64_t count) {
    if (backwards_) {
        reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
        backwards_ = false;
    }
    return reader_->ReadFrames(out, count);
}

// Reads the count frames just below the read position in file order, then reverses them so the
// frame nearest the read position comes first.
int64_t SemSamplePlayer::readBackward(float* out, int64_t count) {
    reader_->SeekFrames(readPosition_ - count, vok::Stream::kFromBeginning);
    backwards_ = true;
    int64_t const got = reader_->ReadFrames(out, count);
    ReverseFrames(out, count, channels_);
    return got;
}

// Returns true when play has ended, through endFill, and false after a fill. The filled argument
// receives the frames the file delivered. buffer_ holds the history floats carried over from the
// previous fill, followed by n fresh frames.
bool SemSamplePlayer::refillBuffer(int32_t blockPosition, int64_t* filled) {
    bool const isHigh = high(TriggerB, blockPosition) || high(TriggerA, blockPosition);
    bool const looping = isHigh && Loop;
    bool const reverse = Reverse;
    int32_t const ch = channels_;
    int32_t const history = kHistoryFrames * ch;
    // n is the number of whole frames after the history. For example, with stereo and 2 history
    // frames, a buffer of 4096 floats gives (4096 - 4) / 2 = 2046 frames.
    int64_t const n = (kBufferFloats - history) / ch;
    float* const out = buffer_.data() + history;
    if (filled != nullptr) *filled = 0;
    // In gate mode, triggers that are both low end play at once.
    if (PlayMode == kGateMode && !isHigh) return endFill();
    // Frames of the last fill beyond the end pointer that have not played yet: when the file
    // has nothing more, one fill of silence moves them into the history, where they play.
    bool const tailLeft = readPtr_ < history + lastSpan_ * ch;
    // Looping ignores the region limits for this test but still stops at the file's own bounds, 0
    // and frames_.
    bool const exhausted = reverse ? (!looping && readPosition_ <= start_) || readPosition_ <= 0
                             : (!looping && readPosition_ >= end_) || readPosition_ >= frames_;
    if (exhausted && !tailLeft) return endFill();
    // The last history floats of the previous fill become the front of the buffer, so
    // interpolation across the seam is continuous.
    std::memmove(buffer_.data(), buffer_.data() + kBufferFloats - history, size_t(history) * sizeof(float));
    int64_t got = 0;   // frames the file delivered
    int64_t span = 0;  // frames of the buffer they stand in
    if (exhausted) {
        // The silent fill.
    } else if (looping) {
        got = fillLooping(out, n, reverse);
        span = n;
    } else if (!reverse) {
        // A forward read stops at the region's end; for example, end 1000, position 900 and n 2046
        // read 100 frames.
        got = span = readForward(out, std::min(end_ - readPosition_, n));
        readPosition_ += got;
    } else {
        // The chunk below the read position, last frame first; frames of it past the file's
        // end read as 0 and come first.
        span = std::min(readPosition_ - start_, n);
        got = readBackward(out, span);
        if (got > 0) {
            readPosition_ -= span;
            lastBackwardChunk_ = span;
        }
    }
    // A fill that brings nothing (a region past the file's end, a file cut short) ends play,
    // once what the last one brought has played.
    if (got < 1) {
        if (!tailLeft) return endFill();
        // With span 0, the fill below zeroes the whole fresh part: the silent fill that lets the
        // tail play out.
        span = 0;
    }
    if (filled != nullptr) *filled = got;
    tameSamples(out, span * ch);
    // Zeroing after the span makes short reads play as silence rather than stale data.
    std::fill(out + span * ch, buffer_.data() + kBufferFloats, 0.0f);
    lastSpan_ = span;
    // The read pointer moves back by as much as the buffer shifted, but stays at least 3 frames
    // in, for interpolators that read behind it.
    readPtr_ = std::max(readPtr_ - (kBufferFloats - history), 3 * ch);
    // The position reflects where the reader stands after this fill, not the frame now playing.
    positionOut_ = float(readPosition_) * reciprocal_;
    return false;
}

// Switches playback to silence and restarts the countdown; the true result tells callers to stop.
bool SemSamplePlayer::endFill() {
    playback_ = &SemSamplePlayer::subProcessSilence;
    countdown_ = blockSize_;
    return true;
}

// Fills all n frames from the region, wrapping at its ends; answers the frames the file
// delivered. Once two wraps lie inside the fill, the frames between them are one whole turn of
// the region: the rest of the fill repeats them from memory, and the read position and the
// reader end where reading every turn would have left them.
int64_t SemSamplePlayer::fillLooping(float* out, int64_t n, bool backwards) {
    int32_t const ch = channels_;
    int64_t const length = end_ - start_;
    int64_t written = 0, delivered = 0;
    int64_t firstWrap = -1;
    while (written < n) {
        int64_t const remaining = n - written;
        float* const w = out + written * ch;
        bool wrapped = false;
        if (backwards) {
            // A position outside the region, for example after the region changed, restarts at its
            // end.
            if (readPosition_ <= start_ || readPosition_ > end_) readPosition_ = end_;
            int64_t const before = readPosition_;
            int64_t const c = std::min(remaining, readPosition_ - start_);
            delivered += readBackward(w, c);
            readPosition_ -= c;
            lastBackwardChunk_ = c;
            written += c;
            // The chunk reached start_ exactly when the frames left before start fit in what
            // remained; for example, 30 frames above start with 500 remaining wraps.
            if (before - start_ <= remaining) {
                readPosition_ = end_;
                wrapped = true;
            }
        } else {
            if (readPosition_ >= end_ || readPosition_ < start_) {
                readPosition_ = start_;
                reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
            }
            int64_t const before = readPosition_;
            int64_t const c = std::min(remaining, end_ - readPosition_);
            delivered += readForward(w, c);
            readPosition_ += c;
            written += c;
            if (end_ - before <= remaining) {
                readPosition_ = start_;
                reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
                wrapped = true;
            }
        }
        if (!wrapped) continue;
        if (firstWrap < 0) {
            // The first wrap marks where the first whole turn of the region begins in out.
            firstWrap = written;
            continue;
        }
        // out[firstWrap, written) is one turn: repeat it, doubling what each copy moves.
        int64_t const rest = n - written;
        if (rest < 1) break;
        for (int64_t at = written; at < n;) {
            // Each copy takes everything from firstWrap onward, so copies double. For example,
            // with firstWrap 40, written 140 and n 500, the copies move 100, 200 and then 60
            // frames.
            int64_t const span = std::min(at - firstWrap, n - at);
            std::memcpy(out + at * ch, out + firstWrap * ch, size_t(span * ch) * sizeof(float));
            at += span;
        }
        // partial is how far the last turn got; for example, rest 360 and length 100 give 60.
        // length is at least 1, because SampleRegionOf keeps end above start.
        int64_t const partial = rest % length;
        if (backwards) {
            // A backward turn that ended exactly at start counts the whole region as its chunk.
            lastBackwardChunk_ = partial > 0 ? partial : length;
            readPosition_ = end_ - partial;
        } else {
            readPosition_ = start_ + partial;
            reader_->SeekFrames(readPosition_, vok::Stream::kFromBeginning);
        }
        break;
    }
    return delivered;
}

// Stops the outputs at frame k of the stretch and fills the rest with zeros and the final
// position.
void SemSamplePlayer::endPlay(int32_t bufferOffset, int32_t k, int32_t count) {
    int32_t const at = bufferOffset + k;
    setOutputsStreaming(false, at);
    // The countdown is reduced by the frames of the stretch that play did not use.
    countdown_ -= count - k;
    positionOut_ = float(readPosition_) * reciprocal_;
    float* o1 = Output1.getBuffer();
    float* o2 = Output2.getBuffer();
    float* po = PositionOut.getBuffer();
    for (int32_t i = at; i < bufferOffset + count; ++i) {
        o1[i] = 0.0f;
        o2[i] = 0.0f;
        po[i] = positionOut_;
    }
}

template <int32_t kChannels, int32_t kInterpolation, bool kStreamingPitch>
void SemSamplePlayer::play(int32_t bufferOffset, int32_t sampleFrames) {
    float* const o1 = Output1.getBuffer() + bufferOffset;
    float* const o2 = Output2.getBuffer() + bufferOffset;
    float* const po = PositionOut.getBuffer() + bufferOffset;
    float const* const pitch = Pitch.getBuffer() + bufferOffset;
    // Trigger states hold still within a stretch (the gate routine splits at every change).
    bool const gateClosed = PlayMode == kGateMode && !high(TriggerA, bufferOffset) && !high(TriggerB, bufferOffset);
    float const* const buffer = buffer_.data();
    vok::SampleSincRow const* const sinc = sinc_;
    // State is copied to locals for the loop and written back before each refill and at the end.
    uint32_t step = step_;
    uint32_t fraction = fraction_;
    int32_t readPtr = readPtr_;
    int32_t const endPtr = endPtr_;
    float position = positionOut_;
    float lastPitch = kStreamingPitch ? pitch[0] : 0.0f;
    if constexpr (kStreamingPitch) step = calcIncrement(lastPitch);
    for (int32_t k = 0; k < sampleFrames; ++k) {
        // A streaming pitch that holds a value between changes costs one exponential a change.
        if constexpr (kStreamingPitch) {
            if (!(pitch[k] == lastPitch)) {
                lastPitch = pitch[k];
                step = calcIncrement(lastPitch);
            }
        }
        fraction += step;  // below 2^24 + 2^31: no wrap
        // Whole frames move into the top 8 bits. For example, a fraction of 0.5 (0x800000) plus a
        // step of 1.5 (0x1800000) gives 0x2000000, which advances two frames and leaves a fraction
        // of 0.
        if (fraction > 0xFFFFFFu) {
            readPtr += int32_t(fraction >> 24) * kChannels;
            fraction &= 0xFFFFFFu;
        }
        // A closed gate reaches refillBuffer, whose gate check ends play at this sample.
        if (readPtr >= endPtr || gateClosed) {
            readPtr_ = readPtr;
            fraction_ = fraction;
            if (refillBuffer(bufferOffset)) {
                endPlay(bufferOffset, k, sampleFrames);
                return;
            }
            readPtr = readPtr_;
            // The refill moved the buffer's contents, so the read pointer and the shown position
            // are taken back from members.
            position = positionOut_;
        }
        float const* const p = buffer + readPtr;
        float left, right = 0.0f;
        if constexpr (kInterpolation == vok::kSampleLinear) {
            left = vok::SampleLinear(p, kChannels, fraction);
            if constexpr (kChannels == 2) right = vok::SampleLinear(p + 1, kChannels, fraction);
        } else if constexpr (kInterpolation == vok::kSampleCubic) {
            left = vok::SampleCubic(p, kChannels, fraction);
            if constexpr (kChannels == 2) right = vok::SampleCubic(p + 1, kChannels, fraction);
        } else if constexpr (kInterpolation == vok::kSampleSinc) {
            left = vok::SampleSinc(p, kChannels, fraction, sinc);
            if constexpr (kChannels == 2) right = vok::SampleSinc(p + 1, kChannels, fraction, sinc);
        } else {
            left = p[0];
            if constexpr (kChannels == 2) right = p[1];
        }
        o1[k] = left;
        // Mono plays the same value on both outputs.
        o2[k] = kChannels == 2 ? right : left;
        po[k] = position;
    }
    readPtr_ = readPtr;
    fraction_ = fraction;
}

template <int32_t kChannels, int32_t kInterpolation>
void SemSamplePlayer::subProcessPlay(int32_t bufferOffset, int32_t sampleFrames) {
    // The streaming-pitch variant is chosen per stretch, so a still pitch costs nothing per
    // sample.
    if (Pitch.isStreaming()) {
        play<kChannels, kInterpolation, true>(bufferOffset, sampleFrames);
    } else {
        play<kChannels, kInterpolation, false>(bufferOffset, sampleFrames);
    }
}

// Runs playback_ over each stretch where A and B hold still, and handles the edges at each change
// before going on.
void SemSamplePlayer::subProcessGate(int32_t bufferOffset, int32_t sampleFrames) {
    float const* const a = TriggerA.getBuffer();
    float const* const b = TriggerB.getBuffer();
    float const* const reset = Reset.getBuffer();
    int32_t const end = bufferOffset + sampleFrames;
    for (int32_t i = bufferOffset;;) {
        int32_t s = i;
        while (s < end && (a[s] > 0.0f) == prevA_ && (b[s] > 0.0f) == prevB_) ++s;
        // playback_ may be different after the previous retrigger, so the call goes through the
        // member each time.
        if (s > i) (this->*playback_)(i, s - i);
        if (s == end) return;
        bool const wasA = prevA_, wasB = prevB_, wasReset = prevReset_;
        prevA_ = a[s] > 0.0f;
        prevB_ = b[s] > 0.0f;
        prevReset_ = reset[s] > 0.0f;
        if (prevReset_ && !wasReset) rewindPosition(s);
        if (prevB_ && !wasB) {
            retriggerSample(s);
        } else if (prevA_ && !wasA) {
            retriggerSample(s);
        }
        // The new states now match the sample at s, so the next scan moves past it.
        i = s;
    }
}

// Writes zeros while the countdown lasts, and lets the part sleep once nothing streams.
void SemSamplePlayer::subProcessSilence(int32_t bufferOffset, int32_t sampleFrames) {
    bool const triggerStreams = TriggerA.isStreaming() || TriggerB.isStreaming();
    // The countdown falls only while a trigger streams; once it is below 0, the outputs are no
    // longer written.
    if (countdown_ >= 0) {
        std::fill_n(Output1.getBuffer() + bufferOffset, sampleFrames, 0.0f);
        std::fill_n(Output2.getBuffer() + bufferOffset, sampleFrames, 0.0f);
        if (triggerStreams) countdown_ -= sampleFrames;
    }
    // Sleep needs no streaming trigger, no host flag and both outputs idle, so a streaming trigger
    // keeps the gate routine running.
    if (!triggerStreams && !hostFlag_ && !Output1.isStreaming() && !Output2.isStreaming()) setSleep(true);
}
