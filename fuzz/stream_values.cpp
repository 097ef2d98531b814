// The header reader of the audio formats over hostile bytes. The input is a script and a
// stream: the first byte gives the script's length (mod 64), the script follows, and the
// rest is the stream. Each script byte picks an operation (low 4 bits) with a parameter
// (high 4 bits, and for some operations the following script bytes): reads of every width,
// markers, raw reads of sizes up to gigabytes, seeks of every kind, texts, writes, resets.
// After every step the cursor must lie within the buffer and the buffer must stay small.
#include "foundation/stream.h"
#include "foundation/streamvalues.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Script {
public:
    Script(uint8_t const* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    uint64_t NextBytes(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | Next();
        return v;
    }

private:
    uint8_t const* data_;
    size_t size_;
    size_t at_ = 0;
};

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1) return 0;
    size_t const scriptSize = std::min<size_t>(data[0] % 64, size - 1);
    Script script(data + 1, scriptSize);
    uint8_t const* body = data + 1 + scriptSize;
    long long const bodySize = (long long)(size - 1 - scriptSize);

    vok::RefPtr<vok::MemoryStream> stream(new vok::MemoryStream(body, bodySize));
    vok::StreamValues values(stream.Get(), scriptSize ? data[1] % 8 : 0, (data[0] & 64) != 0);
    static std::vector<unsigned char> scratch(1 << 16);
    long long const limit = 1 << 24;  // far beyond anything these inputs can fill

    while (!script.Done()) {
        uint8_t const op = script.Next();
        int const param = op >> 4;
        switch (op & 15) {
            case 0: { unsigned char x; values.Read1ByteValue(&x); break; }
            case 1: { unsigned short x; values.Read2ByteValue(&x); break; }
            case 2: {
                unsigned int x = 0;
                if (values.Read3ByteValue(&x)) Check(x <= 0xFFFFFF);
                break;
            }
            case 3: { int x; values.Read4ByteValue(&x); break; }
            case 4: { float x; values.Read4ByteValue(&x); break; }
            case 5: { long long x; values.Read8ByteValue(&x); break; }
            case 6: { double x; values.Read8ByteValue(&x); break; }
            case 7: {
                unsigned int x;
                unsigned long y = 0;
                values.ReadMarker4(&x);
                if (values.Read4ByteValue(&y)) Check(y <= 0xFFFFFFFFul);
                break;
            }
            case 8: {
                // A size as a header would give it: up to 2^31 - 1.
                int const n = (int)((uint32_t)script.NextBytes(4) >> (param & 7));
                long long const most = values.GetBufferSize() + stream->GetLength();
                if (n <= (int)scratch.size()) {
                    values.ReadRawValue(scratch.data(), n);
                } else if (n > most) {
                    Check(values.ReadRawValue(scratch.data(), n) == 0);
                }
                break;
            }
            case 9: values.Seek((int16_t)script.NextBytes(2), vok::Stream::kFromCurrent); break;
            case 10: values.Seek((long long)script.NextBytes(2), vok::Stream::kFromBeginning); break;
            case 11: values.SetBigEndian(!values.IsBigEndian()); break;
            case 12: {
                vok::StreamText text(stream.Get());
                vok::String const read = text.ReadUtf8();
                Check(read.GetLength() <= vok::StreamText::kMaxUtf8Bytes);
                break;
            }
            case 13: {
                uint64_t const v = script.NextBytes(8);
                values.SetTrunc8To4(param & 1);
                values.Write1ByteValue((unsigned)v);
                values.Write2ByteValue((unsigned)v);
                values.Write3ByteValue((unsigned)v);
                values.Write4ByteValue((float)(double)(int64_t)v);
                values.Write8ByteValue((long long)v);
                double d;
                std::memcpy(&d, &v, sizeof d);
                values.Write8ByteValue(d);
                values.WriteMarker4((unsigned)v);
                vok::RefPtr<vok::MemoryStream> out(new vok::MemoryStream(vok::Stream::kWrite));
                Check(values.WriteToStream(out.Get()) == values.GetCurrantSize());
                vok::StreamValues copy = values;
                Check(copy == values);
                break;
            }
            case 14: values.Reset(); break;
            case 15: {
                long long const offset = (long long)script.NextBytes(8);
                if (param & 1)
                    values.AllocateStorage(param * 3);
                else
                    values.Seek(offset, vok::Stream::PosMode(param >> 1));
                break;
            }
        }
        Check(values.GetCurrantSize() >= 0 && values.GetCurrantSize() <= values.GetBufferSize());
        Check(values.GetBufferSize() < limit);
    }
    return 0;
}
