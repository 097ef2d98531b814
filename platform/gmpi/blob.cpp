/*
 * Copy, move, replace and compare for MpBlob, which owns one byte array with its size kept beside
 * it. Every copy goes through setValueRaw. A move hands the array over and leaves the source empty
 * with size 0.
 */
#include "platform/gmpi/blob.h"

#include <cstring>

MpBlob& MpBlob::operator=(MpBlob const& other) {
    // Self-assignment is skipped, so nothing is rebuilt from bytes the blob already holds.
    if (this != &other) setValueRaw(other.size_, other.data_.get());
    return *this;
}

MpBlob& MpBlob::operator=(MpBlob&& other) noexcept {
    if (this != &other) {
        size_ = other.size_;
        data_ = std::move(other.data_);
        other.size_ = 0;
    }
    return *this;
}

void MpBlob::setValueRaw(int32_t size, void const* data) {
    if (size <= 0 || data == nullptr) {
        clear();
        return;
    }
    // A view that starts at our own bytes and is no longer keeps the array and only shortens
    // size_: 10 bytes cut to 4 keeps the first 4.
    if (data == data_.get() && size <= size_) {  // a part of our own bytes
        size_ = size;
        return;
    }
    auto copy = std::make_unique<unsigned char[]>(size_t(size));
    std::memcpy(copy.get(), data, size_t(size));
    data_ = std::move(copy);
    size_ = size;
}

void MpBlob::clear() {
    data_.reset();
    size_ = 0;
}

bool MpBlob::operator==(MpBlob const& other) const {
    if (size_ != other.size_) return false;
    // Two empty blobs are equal without touching their null pointers.
    return size_ == 0 || std::memcmp(data_.get(), other.data_.get(), size_t(size_)) == 0;
}
