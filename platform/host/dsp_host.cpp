#include "platform/host/dsp_host.h"

#include <algorithm>
#include <limits>

namespace vok::host {

namespace {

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

// The value an input holds before the host gives it one.
Bytes zeroValue(int32_t datatype) {
    switch (datatype) {
        case gmpi::MP_ENUM:
        case gmpi::MP_FLOAT32:
        case gmpi::MP_INT32: return Bytes(4, 0);
        case gmpi::MP_BOOL: return Bytes(1, 0);
        default: return {};
    }
}

}  // namespace

DspHost::DspHost(FactoryEntry factory, std::wstring_view id, DspHostOptions options)
    : options_(std::move(options)), label_("DspHost " + ToUtf8(id)) {
    std::string message;
    gmpi::IMpUnknown* part = CreatePart(factory, id, gmpi::MP_KIND_DSP, &message);
    if (part == nullptr) {
        error(message);
        return;
    }
    adopt(part);
}

DspHost::DspHost(gmpi::IMpUnknown* part, DspHostOptions options) : options_(std::move(options)) {
    if (part == nullptr) {
        error("no part");
        return;
    }
    adopt(part);
}

DspHost::~DspHost() {
    if (part_ != nullptr) part_->release();
    reportAtEnd(label_);
}

void DspHost::adopt(gmpi::IMpUnknown* part) {
    part_ = part;
    if (!options_.sharedMemory) options_.sharedMemory = std::make_shared<SharedMemoryStore>();
    if (options_.blockSize < 1) {
        error("block size below 1; using 1");
        options_.blockSize = 1;
    }
    auto* plugin = gmpi::QueryInterfaceAs<gmpi::IMpPlugin>(part, gmpi::MP_IID_AUDIO_PLUGIN);
    if (plugin == nullptr) {
        error("the part is no DSP part");
        return;
    }
    part->release();  // the query's reference; part_ keeps the first one
    if (plugin->setHost(this) != gmpi::MP_OK) {
        error("the part refused its host");
        return;
    }
    plugin_ = plugin;
    declaredAtCreation_ = plugin_->getPinSlots();
    giveBuffers();
    plugin_->open();
    giveBuffers();  // pins declared in open
}

void DspHost::learnPins() {
    int32_t slots = plugin_->getPinSlots();
    for (int32_t i = 0; i < slots; ++i) {
        gmpi::PinInfo info{};
        if (plugin_->getPinInfo(i, &info) == gmpi::MP_OK) pins_[i] = info;
    }
}

void DspHost::giveBuffers() {
    learnPins();
    for (auto const& [index, info] : pins_) {
        if (info.datatype != gmpi::MP_AUDIO || buffers_.count(index)) continue;
        // Outputs start as NaN so that a sample the part never wrote shows.
        float fill = info.direction == gmpi::MP_OUT ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
        std::vector<float>& buffer = buffers_[index];
        buffer.assign(size_t(options_.blockSize), fill);
        plugin_->setBuffer(index, buffer.data());
        if (info.direction == gmpi::MP_OUT) outputs_[index];
    }
}

int32_t DspHost::pinLimit() const {
    int32_t limit = options_.pinCount >= 0 ? options_.pinCount : declaredAtCreation_;
    if (plugin_ != nullptr) limit = std::max(limit, plugin_->getPinSlots());
    if (!declared_.empty()) limit = std::max(limit, declared_.rbegin()->first + 1);
    return limit;
}

int32_t DspHost::datatypeOf(int32_t pin) const {
    gmpi::PinInfo info{};
    if (plugin_ != nullptr && plugin_->getPinInfo(pin, &info) == gmpi::MP_OK) return info.datatype;
    auto it = declared_.find(pin);
    return it == declared_.end() ? -1 : it->second;
}

int64_t DspHost::timeFor(int64_t at) {
    if (at == -1) return now_;
    if (at < now_) {
        error("event scheduled at " + std::to_string(at) + ", before the next sample " + std::to_string(now_));
        return now_;
    }
    return at;
}

void DspHost::schedule(int64_t time, int32_t type, int32_t pin, Bytes bytes) {
    queue_.push_back(Scheduled{time, order_++, type, pin, std::move(bytes)});
}

void DspHost::scheduleValue(int32_t pin, int32_t datatype, Bytes bytes, int64_t at) {
    int64_t time = timeFor(at);
    gmpi::PinInfo info{};
    bool known = plugin_ != nullptr && plugin_->getPinInfo(pin, &info) == gmpi::MP_OK;
    if (!known || info.direction != gmpi::MP_IN ||
        !(info.datatype == datatype || (info.datatype == gmpi::MP_ENUM && datatype == gmpi::MP_INT32))) {
        error("pin " + std::to_string(pin) + " is no input of data type " + std::to_string(datatype));
        return;
    }
    schedule(time, gmpi::EVENT_PIN_SET, pin, std::move(bytes));
}

void DspHost::setRaw(int32_t pin, Bytes bytes, int64_t at) {
    schedule(timeFor(at), gmpi::EVENT_PIN_SET, pin, std::move(bytes));
}

void DspHost::addSource(int32_t pin, Source source, int64_t at) {
    int64_t time = timeFor(at);
    gmpi::PinInfo info{};
    if (plugin_ == nullptr || plugin_->getPinInfo(pin, &info) != gmpi::MP_OK || !isAudioIn(info)) {
        error("pin " + std::to_string(pin) + " is no audio input");
        return;
    }
    int32_t type = source.streaming ? gmpi::EVENT_PIN_STREAMING_START : gmpi::EVENT_PIN_STREAMING_STOP;
    sources_[pin][time] = std::move(source);
    schedule(time, type, pin, {});
}

void DspHost::setAudio(int32_t pin, float constant, int64_t at) { addSource(pin, Source{false, constant, {}}, at); }

void DspHost::streamAudio(int32_t pin, std::function<float(int64_t)> signal, int64_t at) {
    addSource(pin, Source{true, 0.0f, std::move(signal)}, at);
}

void DspHost::streamAudio(int32_t pin, std::vector<float> samples, int64_t at) {
    int64_t start = timeFor(at);
    auto shared = std::make_shared<std::vector<float>>(std::move(samples));
    streamAudio(pin, [shared, start](int64_t t) {
        int64_t k = t - start;
        return k >= 0 && k < int64_t(shared->size()) ? (*shared)[size_t(k)] : 0.0f;
    }, start);
}

void DspHost::midi(int32_t pin, Bytes message, int64_t at) {
    schedule(timeFor(at), gmpi::EVENT_MIDI, pin, std::move(message));
}

float DspHost::sourceSample(int32_t pin, int64_t time) const {
    auto pinSources = sources_.find(pin);
    if (pinSources == sources_.end()) return 0.0f;
    auto it = pinSources->second.upper_bound(time);
    if (it == pinSources->second.begin()) return 0.0f;
    Source const& source = std::prev(it)->second;
    if (!source.streaming) return source.constant;
    return source.signal ? source.signal(time) : 0.0f;
}

std::vector<DspHost::Scheduled> DspHost::takeEventsBefore(int64_t end) {
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](Scheduled const& a, Scheduled const& b) { return a.time < b.time; });
    auto split = std::partition_point(queue_.begin(), queue_.end(), [end](Scheduled const& e) { return e.time < end; });
    std::vector<Scheduled> due(std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
    queue_.erase(queue_.begin(), split);
    return due;
}

// Graph start, then every input's initial value and streaming state, then the rest.
std::vector<DspHost::Scheduled> DspHost::graphStartGroup(std::vector<Scheduled>& due) {
    std::vector<Scheduled> group;
    group.push_back(Scheduled{0, -1, gmpi::EVENT_GRAPH_START, -1, {}});
    for (auto const& [index, info] : pins_) {
        if (info.direction != gmpi::MP_IN || info.datatype == gmpi::MP_MIDI) continue;
        bool audio = info.datatype == gmpi::MP_AUDIO;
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
    for (Scheduled& event : due) group.push_back(std::move(event));
    return group;
}

void DspHost::run(int64_t samples) {
    if (!ok()) {
        error("run without a part");
        return;
    }
    while (samples > 0) {
        auto length = int32_t(std::min<int64_t>(samples, options_.blockSize));
        runBlock(length);
        samples -= length;
    }
}

void DspHost::runBlock(int32_t length) {
    int64_t start = now_;
    std::vector<Scheduled> due = takeEventsBefore(start + length);
    if (!started_) {
        learnPins();
        due = graphStartGroup(due);
        started_ = true;
    }
    for (auto const& [index, info] : pins_) {
        if (!isAudioIn(info)) continue;
        std::vector<float>& buffer = buffers_[index];
        for (int32_t k = 0; k < length; ++k) buffer[size_t(k)] = sourceSample(index, start + k);
    }

    if (asleep_ && due.empty()) {
        for (auto& [index, samples] : outputs_) {
            float held = samples.empty() ? std::numeric_limits<float>::quiet_NaN() : samples.back();
            samples.insert(samples.end(), size_t(length), held);
        }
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
        inBlock_ = true;
        blockLength_ = length;
        ++processCalls_;
        plugin_->process(length, events.data(), int32_t(events.size()));
        inBlock_ = false;
        giveBuffers();  // pins the part may have declared meanwhile
        for (auto& [index, samples] : outputs_) {
            std::vector<float> const& buffer = buffers_[index];
            samples.insert(samples.end(), buffer.begin(), buffer.begin() + length);
        }
        quietBlocks_ = sleepRequested_ ? quietBlocks_ + 1 : 0;
        if (quietBlocks_ >= 2) asleep_ = true;  // asked during a block, called for one more
    }
    now_ += length;
    ++block_;
}

bool DspHost::checkPosition(int32_t blockPosition, char const* what) {
    int32_t limit = inBlock_ ? blockLength_ : options_.blockSize;
    if (blockPosition >= 0 && blockPosition < limit) return true;
    error(std::string(what) + " at block position " + std::to_string(blockPosition) + ", outside the block");
    return false;
}

gmpi::ReturnCode DspHost::queryInterface(gmpi::MpGuid const& iid, void** returnInterface) {
    return gmpi::OfferInterface<gmpi::IMpAudioHost>(this, gmpi::MP_IID_AUDIO_HOST, iid, returnInterface);
}

gmpi::ReturnCode DspHost::setPin(int32_t blockPosition, int32_t pinIndex, int32_t size, void const* data) {
    if (!checkPosition(blockPosition, "setPin")) return gmpi::MP_FAIL;
    if (pinIndex < 0 || pinIndex >= pinLimit()) {
        error("setPin for pin " + std::to_string(pinIndex) + ", beyond the pin count");
        return gmpi::MP_FAIL;
    }
    int32_t datatype = datatypeOf(pinIndex);
    if (size < 0 || (size > 0 && data == nullptr) || (datatype >= 0 && !gmpi::IsValidValueSize(datatype, size))) {
        error("setPin for pin " + std::to_string(pinIndex) + " with " + std::to_string(size) + " bytes");
        return gmpi::MP_FAIL;
    }
    gmpi::PinInfo info{};
    if (plugin_->getPinInfo(pinIndex, &info) == gmpi::MP_OK && info.direction != gmpi::MP_OUT) {
        error("setPin for input pin " + std::to_string(pinIndex));
        return gmpi::MP_FAIL;
    }
    auto const* bytes = static_cast<unsigned char const*>(data);
    sends_.push_back(PinSend{pinIndex, now_ + blockPosition, inBlock_ ? block_ : -1, blockPosition,
                             size > 0 ? Bytes(bytes, bytes + size) : Bytes{}});
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::setPinStreaming(int32_t blockPosition, int32_t pinIndex, bool isStreaming) {
    if (!checkPosition(blockPosition, "setPinStreaming")) return gmpi::MP_FAIL;
    gmpi::PinInfo info{};
    if (plugin_ == nullptr || plugin_->getPinInfo(pinIndex, &info) != gmpi::MP_OK || !isAudioOut(info)) {
        error("streaming change for pin " + std::to_string(pinIndex) + ", which is no audio output");
        return gmpi::MP_FAIL;
    }
    std::vector<StreamingChange>& changes = streaming_[pinIndex];
    int64_t time = now_ + blockPosition;
    if (!changes.empty() && changes.back().time == time) changes.pop_back();  // the last call wins
    bool current = !changes.empty() && changes.back().streaming;
    if (isStreaming != current) changes.push_back(StreamingChange{time, isStreaming});
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::setSleep(bool isOkToSleep) {
    sleepRequested_ = isOkToSleep;
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::getHandle(int32_t& handle) {
    handle = options_.handle;
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::getIntFlag(int32_t& flag) {
    flag = options_.intFlag;
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::createPinIterator(gmpi::IMpPinIterator** iterator) {
    if (iterator == nullptr) return gmpi::MP_FAIL;
    *iterator = nullptr;
    if (options_.pinIteratorFails) return gmpi::MP_FAIL;
    *iterator = new PinIterator(options_.pinCount >= 0 ? options_.pinCount : declaredAtCreation_);
    return gmpi::MP_OK;
}

gmpi::ReturnCode DspHost::allocateSharedMemory(wchar_t const* name, void** returnPointer, float sampleRate,
                                               int32_t size, int32_t& needsInitialise) {
    return options_.sharedMemory->allocate(name, sampleRate, size, returnPointer, needsInitialise);
}

gmpi::ReturnCode DspHost::resolveFilename(wchar_t const* shortName, int32_t maxChars, wchar_t* returnFullName) {
    return ResolveInto(options_.resolver, shortName, maxChars, returnFullName);
}

std::vector<float> const& DspHost::output(int32_t pin) const {
    static std::vector<float> const none;
    auto it = outputs_.find(pin);
    return it == outputs_.end() ? none : it->second;
}

std::vector<PinSend> DspHost::sends(int32_t pin) const {
    std::vector<PinSend> found;
    for (PinSend const& send : sends_)
        if (send.pin == pin) found.push_back(send);
    return found;
}

std::vector<StreamingChange> DspHost::streaming(int32_t pin) const {
    auto it = streaming_.find(pin);
    return it == streaming_.end() ? std::vector<StreamingChange>{} : it->second;
}

bool DspHost::isStreaming(int32_t pin) const {
    auto it = streaming_.find(pin);
    return it != streaming_.end() && !it->second.empty() && it->second.back().streaming;
}

}  // namespace vok::host
