/*
 * Hosts one DSP part so it can be driven offline: it creates or adopts the part, answers as its
 * IMpAudioHost, and lends it one float buffer per audio pin. Callers schedule pin values, audio
 * sources and MIDI at absolute sample times, and these wait in queue_ until run cuts the time into
 * blocks. Each runBlock hands the part the events inside the block as offsets from its start,
 * after rebuilding audio inputs from the per-pin stretches in sources_. The part's calls back are
 * checked against its pins and the current block, then passed to onSend and onStreamingChange. A
 * sleep request stops process calls until events arrive.
 */
#include "platform/host/dsp_driver.h"

#include <algorithm>
#include <atomic>

#include "platform/gmpi/mp_base.h"

namespace vok::host {

namespace {

// Reports a fixed pin count. A new object starts with one reference, which createPinIterator hands
// to the caller.
class PinIterator final : public gmpi::IMpPinIterator {
public:
    explicit PinIterator(int32_t count) : count_(count) {}
    gmpi::ReturnCode queryInterface(gmpi::MpGuid const& iid, void** returnInterface) override {
        return gmpi::OfferInterface<gmpi::IMpPinIterator>(this, gmpi::MP_IID_PIN_ITERATOR, iid, returnInterface);
    }
    int32_t addRef() override { return refs_.add(); }
    int32_t release() override { return refs_.releaseOwner(this); }
    gmpi::ReturnCode getCount(int32_t& count) override {
        count = count_;
        return gmpi::MP_OK;
    }

private:
    gmpi::RefCount refs_;
    int32_t count_;
};

bool isAudioIn(gmpi::PinInfo const& info) { return info.datatype == gmpi::MP_AUDIO && info.direction == gmpi::MP_IN; }
bool isAudioOut(gmpi::PinInfo const& info) { return info.datatype == gmpi::MP_AUDIO && info.direction == gmpi::MP_OUT; }

// Shared by all DspDriver instances, so totalWork gives the sum over every driver in the process.
std::atomic<int64_t> totalBlocks{0};
std::atomic<int64_t> totalSamples{0};

// The value an input holds before the host gives it one.
Bytes zeroValue(int32_t datatype) {
    // Four zero bytes for enum, float and int, one for bool; any other datatype starts with no
    // bytes.
    switch (datatype) {
        case gmpi::MP_ENUM:
        case gmpi::MP_FLOAT32:
        case gmpi::MP_INT32: return Bytes(4, 0);
        case gmpi::MP_BOOL: return Bytes(1, 0);
        default: return {};
    }
}

}  // namespace

// Without a factory the driver has no part until load or adopt is called.
DspDriver::DspDriver(DspDriverOptions options) : options_(std::move(options)) {}

DspDriver::DspDriver(FactoryEntry factory, std::wstring_view id, DspDriverOptions options)
    : options_(std::move(options)) {
    load(factory, id);
}

DspDriver::~DspDriver() { releasePart(); }

// plugin_ is not released separately: adopt dropped the query's extra reference, so part_ holds
// the only one the driver owns.
void DspDriver::releasePart() {
    if (part_ != nullptr) part_->release();
    part_ = nullptr;
    plugin_ = nullptr;
}

bool DspDriver::load(FactoryEntry factory, std::wstring_view id) {
    std::string message;
    gmpi::IMpUnknown* part = CreatePart(factory, id, gmpi::MP_KIND_DSP, &message);
    if (part == nullptr) {
        error(message);
        return false;
    }
    return adopt(part);
}

bool DspDriver::adopt(gmpi::IMpUnknown* part) {
    if (part == nullptr) {
        error("no part");
        return false;
    }
    if (part_ != nullptr) {
        error("the driver has a part already");
        part->release();
        return false;
    }
    // From here the driver owns the caller's reference; the failures below return with it still in
    // part_, where releasePart drops it.
    part_ = part;
    // A store given in the options is shared with whoever else holds that pointer; otherwise this
    // driver gets its own.
    if (!options_.sharedMemory) options_.sharedMemory = std::make_shared<SharedMemoryStore>();
    if (options_.blockSize < 1) {
        error("block size below 1; using 1");
        options_.blockSize = 1;
    }
    // The query adds a reference, released just below, so the driver keeps one reference in total.
    auto* plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(part, gmpi::MP_IID_AUDIO_PLUGIN);
    if (plugin == nullptr) {
        error("the part is no DSP part");
        return false;
    }
    part->release();  // the query's reference; part_ keeps the first one
    if (plugin->setHost(this) != gmpi::MP_OK) {
        error("the part refused its host");
        return false;
    }
    plugin_ = plugin;
    // The count of pins declared in the part's constructor; the pin iterator reports it unless
    // options_.pinCount overrides it.
    declaredAtCreation_ = plugin_->getPinSlots();
    // Buffers for the constructor's pins are set before open, and again after it for pins open
    // declares. giveBuffers skips pins that already have a buffer, so pointers already handed out
    // are not replaced.
    giveBuffers();
    openResult_ = plugin_->open();
    giveBuffers();  // pins declared in open
    return true;
}

// Indexes whose getPinInfo fails are skipped, so a slot without a pin never enters pins_, and
// entries learned earlier stay.
void DspDriver::learnPins() {
    int32_t slots = plugin_->getPinSlots();
    for (int32_t i = 0; i < slots; ++i) {
        gmpi::PinInfo info{};
        if (plugin_->getPinInfo(i, &info) == gmpi::MP_OK) pins_[i] = info;
    }
}

void DspDriver::giveBuffers() {
    learnPins();
    for (auto const& [index, info] : pins_) {
        if (info.datatype != gmpi::MP_AUDIO || buffers_.count(index)) continue;
        // Outputs start at options_.unwrittenOutput, so samples the part never writes read as that
        // value; inputs start at 0.
        float fill = info.direction == gmpi::MP_OUT ? options_.unwrittenOutput : 0.0f;
        std::vector<float>& buffer = buffers_[index];
        // Every buffer is blockSize long; a shorter block uses its first samples.
        buffer.assign(size_t(options_.blockSize), fill);
        plugin_->setBuffer(index, buffer.data());
    }
}

float* DspDriver::buffer(int32_t pin) {
    auto it = buffers_.find(pin);
    return it == buffers_.end() ? nullptr : it->second.data();
}

// One above the highest index setPin accepts: the largest of the option or creation count, the
// part's slots now, and the last index in declared_. E.g. pinCount -1, 3 pins at creation and 5
// slots now give 5.
int32_t DspDriver::pinLimit() const {
    int32_t limit = options_.pinCount >= 0 ? options_.pinCount : declaredAtCreation_;
    if (plugin_ != nullptr) limit = std::max(limit, plugin_->getPinSlots());
    if (!declared_.empty()) limit = std::max(limit, declared_.rbegin()->first + 1);
    return limit;
}

// The part's own description wins, and declared_ covers indexes the part does not describe; -1
// means unknown, which makes setPin skip the size check.
int32_t DspDriver::datatypeOf(int32_t pin) const {
    gmpi::PinInfo info{};
    if (plugin_ != nullptr && plugin_->getPinInfo(pin, &info) == gmpi::MP_OK) return info.datatype;
    auto it = declared_.find(pin);
    return it == declared_.end() ? -1 : it->second;
}

// -1 means the next sample to run; a time already past is reported and moved to now_ rather than
// dropped.
int64_t DspDriver::timeFor(int64_t at) {
    if (at == -1) return now_;
    if (at < now_) {
        error("event scheduled at " + std::to_string(at) + ", before the next sample " + std::to_string(now_));
        return now_;
    }
    return at;
}

void DspDriver::schedule(int64_t time, int32_t type, int32_t pin, Bytes bytes) {
    // The queue stays marked sorted while each event comes at or after the last pending one; an
    // empty pending range (size equal to queueHead_) accepts any time. The first out-of-order push
    // makes takeEventsBefore sort once.
    queueSorted_ = queueSorted_ && (queue_.size() == queueHead_ || queue_.back().time <= time);
    queue_.push_back(Scheduled{time, order_++, type, pin, std::move(bytes)});
}

void DspDriver::scheduleValue(int32_t pin, int32_t datatype, Bytes bytes, int64_t at) {
    int64_t time = timeFor(at);
    gmpi::PinInfo info{};
    bool known = plugin_ != nullptr && plugin_->getPinInfo(pin, &info) == gmpi::MP_OK;
    // An enum input also accepts an int32 value; any other type mismatch, an output, or an
    // undescribed pin is reported and the value dropped.
    if (!known || info.direction != gmpi::MP_IN ||
        !(info.datatype == datatype || (info.datatype == gmpi::MP_ENUM && datatype == gmpi::MP_INT32))) {
        error("pin " + std::to_string(pin) + " is no input of data type " + std::to_string(datatype));
        return;
    }
    schedule(time, gmpi::EVENT_PIN_SET, pin, std::move(bytes));
}

// Unlike scheduleValue, this does no pin or type check, so raw bytes can reach any index.
void DspDriver::setRaw(int32_t pin, Bytes bytes, int64_t at) {
    schedule(timeFor(at), gmpi::EVENT_PIN_SET, pin, std::move(bytes));
}

void DspDriver::addSource(int32_t pin, Source source, int64_t at) {
    int64_t time = timeFor(at);
    gmpi::PinInfo info{};
    if (plugin_ == nullptr || plugin_->getPinInfo(pin, &info) != gmpi::MP_OK || !isAudioIn(info)) {
        error("pin " + std::to_string(pin) + " is no audio input");
        return;
    }
    // A constant is announced as a streaming stop and a signal as a start; the event carries no
    // bytes, since fillInput takes the samples from sources_.
    int32_t type = source.streaming ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP;
    // A later source for the same pin and time replaces the earlier one in sources_.
    sources_[pin][time] = std::move(source);
    schedule(time, type, pin, {});
}

void DspDriver::setAudio(int32_t pin, float constant, int64_t at) { addSource(pin, Source{false, constant, {}}, at); }

void DspDriver::feedAudio(int32_t pin, AudioSignal signal, int64_t at) {
    addSource(pin, Source{true, 0.0f, std::move(signal)}, at);
}

void DspDriver::streamAudio(int32_t pin, std::function<float(int64_t)> signal, int64_t at) {
    // An empty function becomes a streaming source without a signal, which fillInput writes as
    // zeros.
    if (!signal) return feedAudio(pin, {}, at);
    feedAudio(pin, [signal = std::move(signal)](int64_t start, int32_t count, float* out) {
        for (int32_t k = 0; k < count; ++k) out[k] = signal(start + k);
    }, at);
}

// Sample 0 of the vector plays at start, and the input reads 0 before start and past its end. E.g.
// with start 100 and three samples, times 100 to 102 play them and 103 on read 0. The shared_ptr
// keeps copies of the std::function from copying the samples.
void DspDriver::streamAudio(int32_t pin, std::vector<float> samples, int64_t at) {
    int64_t start = timeFor(at);
    auto shared = std::make_shared<std::vector<float>>(std::move(samples));
    feedAudio(pin, [shared, start](int64_t from, int32_t count, float* out) {
        for (int32_t k = 0; k < count; ++k) {
            int64_t i = from + k - start;
            out[k] = i >= 0 && i < int64_t(shared->size()) ? (*shared)[size_t(i)] : 0.0f;
        }
    }, start);
}

void DspDriver::midi(int32_t pin, Bytes message, int64_t at) {
    schedule(timeFor(at), gmpi::EVENT_MIDI, pin, std::move(message));
}

// The input's stretches over the block: zeros before the first, then each stretch's constant or
// signal up to where the next begins.
void DspDriver::fillInput(int32_t pin, float* buffer, int64_t start, int32_t length) const {
    auto pinSources = sources_.find(pin);
    if (pinSources == sources_.end()) {
        std::fill_n(buffer, length, 0.0f);
        return;
    }
    std::map<int64_t, Source> const& stretches = pinSources->second;
    // upper_bound gives the first stretch beginning after start; the one before it, if any, is the
    // stretch already running at start.
    auto next = stretches.upper_bound(start);
    Source const* current = next == stretches.begin() ? nullptr : &std::prev(next)->second;
    for (int32_t k = 0; k < length;) {
        int64_t const t = start + k;
        // Each pass runs to the next stretch's start or the block end. E.g. block 0 to 63 with
        // stretches at 0 and 40: samples 0 to 39 come from the first, 40 to 63 from the second.
        int64_t const until = next == stretches.end() ? start + length : std::min(next->first, start + length);
        auto const n = int32_t(until - t);
        if (current == nullptr) std::fill_n(buffer + k, n, 0.0f);
        else if (!current->streaming) std::fill_n(buffer + k, n, current->constant);
        else if (current->signal) current->signal(t, n, buffer + k);
        else std::fill_n(buffer + k, n, 0.0f);
        k += n;
        // Moves to the next stretch only when the covered span reached exactly its start, which
        // happens when it begins inside this block.
        if (next != stretches.end() && next->first == start + k) current = &(next++)->second;
    }
}

// The queue is sorted by time (events of one time in the order they were scheduled) only when
// something was added since, and taken from the front without moving what stays.
std::vector<DspDriver::Scheduled> DspDriver::takeEventsBefore(int64_t end) {
    auto first = queue_.begin() + std::ptrdiff_t(queueHead_);
    if (!queueSorted_) {
        std::stable_sort(first, queue_.end(), [](Scheduled const& a, Scheduled const& b) { return a.time < b.time; });
        queueSorted_ = true;
    }
    // Events strictly before end are due; partition_point needs the pending range sorted by time,
    // which the sort above ensures.
    auto split = std::partition_point(first, queue_.end(), [end](Scheduled const& e) { return e.time < end; });
    std::vector<Scheduled> due(std::make_move_iterator(first), std::make_move_iterator(split));
    queueHead_ = size_t(split - queue_.begin());
    // When everything is taken the vector is emptied; otherwise the taken front is erased only
    // once it holds at least 1024 events and half the vector.
    if (queueHead_ == queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
    } else if (queueHead_ >= 1024 && 2 * queueHead_ >= queue_.size()) {
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(queueHead_));
        queueHead_ = 0;
    }
    return due;
}

// Graph start, then every input's initial value and streaming state, then the rest.
std::vector<DspDriver::Scheduled> DspDriver::graphStartGroup(std::vector<Scheduled>& due) {
    // Every event built here has time 0 and order -1; runBlock uses this group only for the first
    // block.
    std::vector<Scheduled> group;
    group.push_back(Scheduled{0, -1, gmpi::EVENT_GRAPH_START, -1, {}});
    for (auto const& [index, info] : pins_) {
        // MIDI inputs hold no value and get no initial event.
        if (info.direction != gmpi::MP_IN || info.datatype == gmpi::MP_MIDI) continue;
        bool audio = info.datatype == gmpi::MP_AUDIO;
        // Without a value given for time 0, audio inputs start as not streaming and other inputs
        // with zero bytes of their type.
        Scheduled initial{0, -1, audio ? gmpi::EVENT_PIN_STREAMING_STOP : gmpi::EVENT_PIN_SET, index,
                          audio ? Bytes{} : zeroValue(info.datatype)};
        // Values given for time 0 before the start are the initial value (the last one counts).
        for (auto it = due.begin(); it != due.end();) {
            bool valueEvent = it->type == gmpi::EVENT_PIN_SET || it->type == gmpi::EVENT_PIN_STREAMING_START ||
                              it->type == gmpi::EVENT_PIN_STREAMING_STOP;
            if (it->time == 0 && it->pin == index && valueEvent) {
                initial = std::move(*it);
                it = due.erase(it);
            } else {
                ++it;
            }
        }
        group.push_back(std::move(initial));
    }
    // The remaining due events follow the initial values in their own order.
    for (Scheduled& event : due) group.push_back(std::move(event));
    return group;
}

// Cuts samples into blocks of at most blockSize; e.g. 100 samples with block size 64 run as 64,
// then 36. Zero or a negative count runs nothing.
void DspDriver::run(int64_t samples) {
    if (!ok()) {
        error("run without a part");
        return;
    }
    // As a host's audio thread runs: the part's calls then find the mode set and leave the
    // register alone. The caller's mode comes back when the run ends.
    DenormalsOff const denormalsOff;
    while (samples > 0) {
        auto length = int32_t(std::min<int64_t>(samples, options_.blockSize));
        runBlock(length);
        samples -= length;
    }
}

// A sleeping part's outputs hold the last sample it wrote.
void DspDriver::holdOutputs(int32_t length) {
    // A buffer whose pin is not in pins_ or is no audio output is left untouched.
    for (auto& [index, buffer] : buffers_) {
        if (pins_.count(index) == 0 || !isAudioOut(pins_.at(index))) continue;
        // lastLength_ is the previous block's length, so that block's last sample is held; before
        // any block the unwritten value is used.
        float const held = lastLength_ > 0 ? buffer[size_t(lastLength_ - 1)] : options_.unwrittenOutput;
        std::fill_n(buffer.begin(), length, held);
    }
}

void DspDriver::runBlock(int32_t length) {
    int64_t start = now_;
    // Events are taken before the start group is built, so values scheduled for time 0 before the
    // first run become the initial values.
    std::vector<Scheduled> due = takeEventsBefore(start + length);
    if (!started_) {
        learnPins();
        due = graphStartGroup(due);
        started_ = true;
    }
    for (auto const& [index, info] : pins_)
        if (isAudioIn(info)) fillInput(index, buffers_[index].data(), start, length);

    // A sleeping part is woken only by a due event; a block with none just holds the outputs.
    bool const called = !asleep_ || !due.empty();
    if (!called) {
        holdOutputs(length);
    } else {
        if (asleep_) {
            asleep_ = false;
            quietBlocks_ = 0;
        }
        std::vector<gmpi::MpEvent> events;
        events.reserve(due.size());
        for (Scheduled const& e : due)
            events.push_back(gmpi::MpEvent{int32_t(e.time - start), e.type, e.pin, int32_t(e.bytes.size()),
                                           e.bytes.empty() ? nullptr : e.bytes.data()});
        // inBlock_ and blockLength_ let checkPosition bound the part's callbacks by this block's
        // length instead of blockSize.
        inBlock_ = true;
        blockLength_ = length;
        ++processCalls_;
        plugin_->process(length, events.data(), int32_t(events.size()));
        inBlock_ = false;
        giveBuffers();  // pins the part may have declared meanwhile
        // Sleep takes effect after two consecutive blocks that end with the request set. E.g.
        // setSleep(true) in block 5 makes block 6 the last call, and block 7 is held unless an
        // event is due.
        quietBlocks_ = sleepRequested_ ? quietBlocks_ + 1 : 0;
        if (quietBlocks_ >= 2) asleep_ = true;  // asked during a block, called for one more
    }
    lastLength_ = length;
    // onBlockEnd sees the length and whether the part was called, before now_ advances.
    onBlockEnd(length, called);
    now_ += length;
    ++block_;
    totalBlocks.fetch_add(1, std::memory_order_relaxed);
    totalSamples.fetch_add(length, std::memory_order_relaxed);
}

DspWork DspDriver::totalWork() {
    return {totalBlocks.load(std::memory_order_relaxed), totalSamples.load(std::memory_order_relaxed)};
}

// Inside process, positions are bounded by the current block's length, and outside it by
// blockSize. E.g. in a 36-sample block of a size-64 driver, 40 is rejected.
bool DspDriver::checkPosition(int32_t blockPosition, char const* what) {
    int32_t limit = inBlock_ ? blockLength_ : options_.blockSize;
    if (blockPosition >= 0 && blockPosition < limit) return true;
    error(std::string(what) + " at block position " + std::to_string(blockPosition) + ", outside the block");
    return false;
}

bool DspDriver::isStreaming(int32_t pin) const {
    auto it = streaming_.find(pin);
    return it != streaming_.end() && it->second;
}

gmpi::ReturnCode DspDriver::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpAudioHost>(this, gmpi::MP_IID_AUDIO_HOST, iid, returnInterface);
}

gmpi::ReturnCode DspDriver::setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) {
    if (!checkPosition(blockPosition, "setPin")) return gmpi::MP_FAIL;
    // An index without a pin object is accepted as long as it is below pinLimit.
    if (pinIndex < 0 || pinIndex >= pinLimit()) {
        error("setPin for pin " + std::to_string(pinIndex) + ", beyond the pin count");
        return gmpi::MP_FAIL;
    }
    int32_t datatype = datatypeOf(pinIndex);
    // A negative size or bytes without data is refused; a known datatype also checks the size
    // against it, while an unknown one takes any size.
    if (size < 0 || (size > 0 && data == nullptr) || (datatype >= 0 && !gmpi::IsValidValueSize(datatype, size))) {
        error("setPin for pin " + std::to_string(pinIndex) + " with " + std::to_string(size) + " bytes");
        return gmpi::MP_FAIL;
    }
    gmpi::PinInfo info{};
    // A pin the part describes must be an output; an undescribed index passes.
    if (plugin_ != nullptr && plugin_->getPinInfo(pinIndex, &info) == gmpi::MP_OK && info.direction != gmpi::MP_OUT) {
        error("setPin for input pin " + std::to_string(pinIndex));
        return gmpi::MP_FAIL;
    }
    auto const* bytes = static_cast<unsigned char const*>(data);
    // The bytes are copied, so the part's buffer need not outlive the call.
    onSend(pinIndex, blockPosition, size > 0 ? Bytes(bytes, bytes + size) : Bytes{});
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspDriver::setPinStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming) {
    if (!checkPosition(blockPosition, "setPinStreaming")) return gmpi::MP_FAIL;
    gmpi::PinInfo info{};
    // Only described audio outputs may report streaming.
    if (plugin_ == nullptr || plugin_->getPinInfo(pinIndex, &info) != gmpi::MP_OK || !isAudioOut(info)) {
        error("streaming change for pin " + std::to_string(pinIndex) + ", which is no audio output");
        return gmpi::MP_FAIL;
    }
    // streaming_ keeps the last state per pin for isStreaming; the hook sees every report with its
    // position.
    streaming_[pinIndex] = isStreaming;
    onStreamingChange(pinIndex, blockPosition, isStreaming);
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspDriver::setSleep(bool isOkToSleep) {
    // Only recorded here; runBlock counts quiet blocks from it after each process call.
    sleepRequested_ = isOkToSleep;
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspDriver::getHandle(int32_t& handle) {
    handle = options_.handle;
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspDriver::getIntFlag(int32_t& flag) {
    flag = options_.intFlag;
    return gmpi::MP_OK;
}

// *iterator is cleared first so every failure leaves it null; on success the caller receives the
// iterator's single initial reference.
gmpi::ReturnCode DspDriver::createPinIterator(gmpi::IMpPinIterator** iterator) {
    if (iterator == nullptr) return gmpi::MP_FAIL;
    *iterator = nullptr;
    if (options_.pinIteratorFails) return gmpi::MP_FAIL;
    *iterator = new PinIterator(options_.pinCount >= 0 ? options_.pinCount : declaredAtCreation_);
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspDriver::allocateSharedMemory(wchar_t const* name, void** returnPointer, float sampleRate,
                                                 int32_t size, int32_t& needsInitialise) {
    // Created on demand as in adopt, so a call made before a part is adopted still finds a store.
    if (!options_.sharedMemory) options_.sharedMemory = std::make_shared<SharedMemoryStore>();
    return options_.sharedMemory->allocate(name, sampleRate, size, returnPointer, needsInitialise);
}

gmpi::ReturnCode DspDriver::resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) {
    return ResolveInto(options_.resolver, shortName, maxChars, returnFullName);
}

}  // namespace vok::host
