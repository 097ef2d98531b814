// The array allocators, pin-based GUI parts in five members each (Float, Int, Bool, String, Blob):
//
//   SemGuiArrayAllocator        ("VokArrayAllocatorGuiFloat" ...): keeps the array at an item count,
//                               cutting what arrives or padding it with a default value.
//   SemGuiArrayDynamicAllocator ("VokArrayDynamicAllocatorGuiFloat" ...): an array edited with
//                               commands (Add, Insert, Delete, Clear, Move Up, Move Down).
//   SemGuiArrayStateAllocator   ("VokArrayStateAllocatorGuiFloat" ...): an undo history of values
//                               (Push, Undo, Redo, Clear); the history is the array.
//
// Arrays travel as "ARAY" blobs (array_module.h). Padding, Add, Insert and Push keep an array
// within the caps of array_element.h: padding stops there, Add and Insert at the cap change
// nothing, and Push drops the oldest states to stay within them.
#pragma once

#include <cstdint>
#include <string>

#include "modules/arrays/array_module.h"

// Pins: the array (cut or padded, then sent back), the default value for added items, the item
// count. A negative count empties the array.
template <typename T, typename A>
class SemGuiArrayAllocator final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kArray, kDefault, kItemCount, kPinCount };

    explicit SemGuiArrayAllocator(gmpi::IMpUnknown* host);

    void onArrayData();
    void onItemCount();

private:
    void fitAndPublish();

    BlobGuiPin Array;
    MpGuiPin<T> Default;
    IntGuiPin ItemCount;
};

// Pins: the command (reset to -1 after every notification), the command list, the maximum count
// (-1 no limit), the array, the value Add and Insert put in, the index the commands act on (and
// the module leaves selected), the item count.
template <typename T, typename A>
class SemGuiArrayDynamicAllocator final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t { kCommand, kCommandList, kMaxCount, kArray, kValue, kIndex, kItemCount, kPinCount };
    enum Command : int32_t { kAdd = 1, kInsert, kDelete, kClear, kMoveUp, kMoveDown };
    static constexpr wchar_t const* kCommands = L"Add=1, Insert, Delete, Clear, Move Up, Move Down";

    explicit SemGuiArrayDynamicAllocator(gmpi::IMpUnknown* host);

    int32_t initialize() override;
    void onCommand();
    void onMaxCount();
    void onArrayData();

private:
    // Whether Add or Insert may put one more item in.
    bool canGrow() const;
    // Publishes the array and its count, then selects the index.
    void publishSelecting(int32_t index);

    IntGuiPin Command;
    TextGuiPin CommandList;
    IntGuiPin MaxCount;
    BlobGuiPin Array;
    MpGuiPin<T> Value;
    IntGuiPin Index;
    IntGuiPin ItemCount;

    int32_t maxCount_ = -1;
};

// Pins: the command (never reset), the command list, the maximum history size, the history, the
// value (read by Push, written by Undo, Redo and a state index), the state index, the history
// size, can undo, can redo.
template <typename T, typename A>
class SemGuiArrayStateAllocator final : public GuiArrayModule<T, A> {
    using Element = vok::ArrayElement<T>;

public:
    enum Pin : int32_t {
        kCommand, kCommandList, kMaxSize, kHistory, kValue, kStateIndex, kHistorySize, kCanUndo, kCanRedo, kPinCount
    };
    enum Command : int32_t { kPush = 1, kUndo, kRedo, kClear };
    static constexpr wchar_t const* kCommands = L"Push=1, Undo, Redo, Clear";

    explicit SemGuiArrayStateAllocator(gmpi::IMpUnknown* host);

    int32_t initialize() override;
    void onCommand();
    void onMaxSize();
    void onArrayData();
    void onStateChanged();

private:
    void push();
    void step(int32_t to);  // Undo and Redo
    // The state index selects a state: clamped into the history, written to the value pin.
    void selectState();
    void updateAvailability();
    // Drops the oldest states beyond n, moving the position with them (not below -1).
    void dropOldest(int32_t n);

    IntGuiPin Command;
    TextGuiPin CommandList;
    IntGuiPin MaxSize;
    BlobGuiPin History;
    MpGuiPin<T> Value;
    IntGuiPin StateIndex;
    IntGuiPin HistorySize;
    BoolGuiPin CanUndo;
    BoolGuiPin CanRedo;

    int32_t position_ = -1;  // the current state; -1: none
    int32_t maxSize_ = 1;
};

VOK_ARRAY_MEMBERS(extern, SemGuiArrayAllocator);
VOK_ARRAY_MEMBERS(extern, SemGuiArrayDynamicAllocator);
VOK_ARRAY_MEMBERS(extern, SemGuiArrayStateAllocator);
