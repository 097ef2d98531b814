// MpBlob: the block of bytes that travels on blob pins; copied and compared whole.
// Ownership: a blob owns its bytes. Threading: a plain value, used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

class MpBlob {
public:
    MpBlob() = default;
    // A copy of size bytes at data; a negative size, or null data with a positive size, gives
    // the empty blob.
    MpBlob(int32_t size, void const* data) { setValueRaw(size, data); }
    MpBlob(MpBlob const& other) { setValueRaw(other.size_, other.data_.get()); }
    MpBlob(MpBlob&& other) noexcept : size_(other.size_), data_(std::move(other.data_)) { other.size_ = 0; }
    MpBlob& operator=(MpBlob const& other);
    MpBlob& operator=(MpBlob&& other) noexcept;
    ~MpBlob() = default;

    // Replaces the bytes with a copy (same rules as the constructor).
    void setValueRaw(int32_t size, void const* data);
    void clear();

    int32_t getSize() const { return size_; }
    // The bytes; null for an empty blob.
    unsigned char const* getData() const { return data_.get(); }
    unsigned char* getData() { return data_.get(); }
    bool isEmpty() const { return size_ == 0; }

    // Same size and same bytes.
    bool operator==(MpBlob const& other) const;
    bool operator!=(MpBlob const& other) const { return !(*this == other); }

private:
    int32_t size_ = 0;
    std::unique_ptr<unsigned char[]> data_;
};
