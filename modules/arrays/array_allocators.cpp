/*
 * Template bodies of the three allocators, instantiated here for each element type
 * VOK_ARRAY_MEMBERS names. Every handler takes the busy_ scope first and returns at once when
 * another handler of the instance holds it. The fixed allocator refits array_ to ItemCount
 * whenever the array or the count arrives; the dynamic allocator edits array_ on a command, then
 * publishes it with its count and a selection; the state allocator keeps array_ as a history, with
 * position_ at the current state, and keeps CanUndo and CanRedo in step with both.
 */
#include "modules/arrays/array_allocators.h"

#include <algorithm>

using vok::BusyScope;

// --- Fixed allocator ---------------------------------------------------------------------------

template <typename T, typename A>
SemGuiArrayAllocator<T, A>::SemGuiArrayAllocator(gmpi::IMpUnknown* host) : GuiArrayModule<T, A>(host) {
    this->initializePin(kArray, Array, &SemGuiArrayAllocator::onArrayData);
    // Default has no handler: a new default only shows in items padded later.
    this->initializePin(kDefault, Default);
    this->initializePin(kItemCount, ItemCount, &SemGuiArrayAllocator::onItemCount);
}

template <typename T, typename A>
void SemGuiArrayAllocator<T, A>::fitAndPublish() {
    // Cuts or pads array_ to ItemCount with copies of the default, then publishes; a count of 4
    // turns 6 items into 4 and 2 items into 4 with two defaults.
    vok::FitArray<T>(this->array_, ItemCount, T(Default.getValue()));
    this->publish(Array);
}

template <typename T, typename A>
void SemGuiArrayAllocator<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    if (!this->decode(Array)) {
        fitAndPublish();  // n copies of the default
        return;
    }
    // A decodable empty array is passed on unpadded, whatever ItemCount says.
    if (this->array_.IsEmpty()) {
        this->publish(Array);  // a valid empty array stays empty
        return;
    }
    // An array already at the count is left as it came and not published again.
    if (ItemCount.getValue() != this->array_.Count()) fitAndPublish();
}

template <typename T, typename A>
void SemGuiArrayAllocator<T, A>::onItemCount() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    if (ItemCount.getValue() != this->array_.Count()) fitAndPublish();
}

// --- Dynamic allocator -------------------------------------------------------------------------

template <typename T, typename A>
SemGuiArrayDynamicAllocator<T, A>::SemGuiArrayDynamicAllocator(gmpi::IMpUnknown* host)
    : GuiArrayModule<T, A>(host) {
    this->initializePin(kCommand, Command, &SemGuiArrayDynamicAllocator::onCommand);
    this->initializePin(kCommandList, CommandList);
    this->initializePin(kMaxCount, MaxCount, &SemGuiArrayDynamicAllocator::onMaxCount);
    this->initializePin(kArray, Array, &SemGuiArrayDynamicAllocator::onArrayData);
    this->initializePin(kValue, Value);
    this->initializePin(kIndex, Index);
    this->initializePin(kItemCount, ItemCount);
}

template <typename T, typename A>
int32_t SemGuiArrayDynamicAllocator<T, A>::initialize() {
    CommandList = std::wstring(kCommands);
    return gmpi::MP_OK;
}

template <typename T, typename A>
bool SemGuiArrayDynamicAllocator<T, A>::canGrow() const {
    // maxCount_ -1 means no limit; at the limit, or when the caps leave no room for this value,
    // Add and Insert do nothing.
    if (maxCount_ != -1 && this->array_.Count() >= maxCount_) return false;
    return vok::ArrayHasRoomFor<T>(this->array_, Value.getValue());
}

template <typename T, typename A>
void SemGuiArrayDynamicAllocator<T, A>::publishSelecting(int32_t index) {
    // The array goes out first, then its count, then the index to select.
    this->publish(Array);
    ItemCount = this->array_.Count();
    Index = index;
}

template <typename T, typename A>
void SemGuiArrayDynamicAllocator<T, A>::onCommand() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    A& array = this->array_;
    // c is the count before the edit; i is the Index pin as it stands.
    int32_t const c = array.Count();
    int32_t const i = Index;
    switch (Command.getValue()) {
        case kAdd:
            if (canGrow() && Element::Append(array, Value.getValue())) publishSelecting(array.Count() - 1);
            break;
        case kInsert:
            if (canGrow() && Element::Insert(array, i, Value.getValue())) publishSelecting(i);
            break;
        case kDelete:
            if (c >= 1) {
                Element::Remove(array, i);
                // With 3 items, deleting index 2 leaves 2 and selects 1; deleting the only item
                // selects -1.
                publishSelecting(std::min(i, array.Count() - 1));
            }
            break;
        case kClear:
            if (c >= 1) {
                Element::Clear(array);
                publishSelecting(-1);
            }
            break;
        case kMoveUp:
            // Move Up needs an item above (1 <= i < c), Move Down one below (0 <= i < c - 1);
            // otherwise nothing changes.
            if (i > 0 && i < c) {
                Element::Move(array, i, i - 1);
                publishSelecting(i - 1);
            }
            break;
        case kMoveDown:
            if (i >= 0 && i < c - 1) {
                Element::Move(array, i, i + 1);
                publishSelecting(i + 1);
            }
            break;
        default:
            break;
    }
    // Reset after every command, including one that changed nothing or is unknown.
    Command = vok::kNoCommand;
}

template <typename T, typename A>
void SemGuiArrayDynamicAllocator<T, A>::onMaxCount() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    // Anything below -1 counts as no limit; a limit of 0 or more truncates array_ at once.
    maxCount_ = std::max(MaxCount.getValue(), -1);
    if (maxCount_ >= 0) Element::Truncate(this->array_, maxCount_);
}

template <typename T, typename A>
void SemGuiArrayDynamicAllocator<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    this->decode(Array);
    ItemCount = this->array_.Count();  // 0 when undecodable
}

// --- State allocator ---------------------------------------------------------------------------

template <typename T, typename A>
SemGuiArrayStateAllocator<T, A>::SemGuiArrayStateAllocator(gmpi::IMpUnknown* host) : GuiArrayModule<T, A>(host) {
    this->initializePin(kCommand, Command, &SemGuiArrayStateAllocator::onCommand);
    this->initializePin(kCommandList, CommandList);
    this->initializePin(kMaxSize, MaxSize, &SemGuiArrayStateAllocator::onMaxSize);
    this->initializePin(kHistory, History, &SemGuiArrayStateAllocator::onArrayData);
    this->initializePin(kValue, Value);
    this->initializePin(kStateIndex, StateIndex, &SemGuiArrayStateAllocator::onStateChanged);
    this->initializePin(kHistorySize, HistorySize);
    this->initializePin(kCanUndo, CanUndo);
    this->initializePin(kCanRedo, CanRedo);
}

template <typename T, typename A>
int32_t SemGuiArrayStateAllocator<T, A>::initialize() {
    CommandList = std::wstring(kCommands);
    return gmpi::MP_OK;
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::updateAvailability() {
    // With 3 states at position 1 both are true; at position 2 only CanUndo; an empty history
    // clears both.
    bool const any = !this->array_.IsEmpty();
    CanUndo = any && position_ > 0;
    CanRedo = any && position_ < this->array_.Count() - 1;
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::dropOldest(int32_t n) {
    // With 5 states and n = 3, the first 2 go and position 4 becomes 2; a position inside the
    // dropped part becomes -1.
    int32_t const drop = this->array_.Count() - n;
    if (drop <= 0) return;
    Element::DropFirst(this->array_, drop);
    position_ = std::max(position_ - drop, -1);
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::push() {
    A& history = this->array_;
    // At position 1 of 4 states, states 2 and 3 go before the new one is appended; at -1 the
    // history empties.
    Element::Truncate(history, position_ + 1);  // the states Redo would have reached
    if (!Element::Append(history, Value.getValue())) return;
    position_ = history.Count() - 1;
    // With maxSize_ 3 and 3 states, the push makes 4 and the oldest goes, leaving position 2.
    if (history.Count() > maxSize_) dropOldest(history.Count() - 1);
    // The caps: the oldest states go until the history fits (the newest one always stays).
    if (history.Count() > vok::kMaxArrayItems) dropOldest(vok::kMaxArrayItems);
    int64_t bytes = Element::EncodedBytes(history);
    int32_t over = 0;
    while (history.Count() - over > 1 && bytes > vok::kMaxArrayBytes) bytes -= Element::ItemBytesAt(history, over++);
    // Keeps Count - over states, dropping exactly over; none when over is 0.
    dropOldest(history.Count() - over);
    // The history goes out before its size, index and flags.
    this->publish(History);
    HistorySize = history.Count();
    StateIndex = position_;
    updateAvailability();
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::step(int32_t to) {
    position_ = to;
    // Value takes the state stepped to; callers allow Undo from position 1 up and Redo only below
    // the newest state.
    Value = this->item(position_);
    StateIndex = position_;
    updateAvailability();
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::onCommand() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    int32_t const c = this->array_.Count();
    switch (Command.getValue()) {
        case kPush:
            push();
            break;
        case kUndo:
            if (position_ >= 1) step(position_ - 1);
            break;
        case kRedo:
            if (position_ < c - 1) step(position_ + 1);
            break;
        case kClear:
            if (c >= 1) {
                Element::Clear(this->array_);
                position_ = -1;
                this->publish(History);
                HistorySize = 0;
                // The index pin reads 0 while position_ is -1, so both flags clear.
                StateIndex = 0;
                updateAvailability();
            }
            break;
        default:
            break;
    }
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::onMaxSize() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    // At least one state is kept; a smaller size drops the oldest states at once.
    maxSize_ = std::max(MaxSize.getValue(), 1);
    dropOldest(maxSize_);
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::onArrayData() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    if (this->decode(History)) {
        HistorySize = this->array_.Count();
        // A decoded history selects its newest state; an empty one writes -1, which selectState
        // turns into no state.
        StateIndex = this->array_.Count() - 1;
        selectState();
    } else {
        HistorySize = 0;
        StateIndex = 0;
        // Undecodable: no states, so both flags clear.
        position_ = -1;
        updateAvailability();
    }
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::onStateChanged() {
    BusyScope busy(this->busy_);
    if (!busy.entered()) return;
    selectState();
}

template <typename T, typename A>
void SemGuiArrayStateAllocator<T, A>::selectState() {
    int32_t const c = this->array_.Count();
    if (c == 0) {
        position_ = -1;
    } else {
        // A state index of 9 with 4 states selects state 3; a negative one selects 0. An empty
        // history leaves Value as it was.
        position_ = std::clamp(StateIndex.getValue(), 0, c - 1);
        Value = this->item(position_);
    }
    updateAvailability();
}

VOK_ARRAY_MEMBERS(, SemGuiArrayAllocator);
VOK_ARRAY_MEMBERS(, SemGuiArrayDynamicAllocator);
VOK_ARRAY_MEMBERS(, SemGuiArrayStateAllocator);
