// Fuzzes the header probe that `vokhost render` uses to tell an input file cut short: any bytes
// give -1 or a frame count a 32-bit header field can hold, for every frame size; never a crash,
// a hang or a read outside the bytes. The seeds (fuzz/corpus/promised_frames/, kept with the
// sources so that no outside tool is needed to make them) are whole and cut WAV, AIFF, AIFC and
// AU files, and WAV, AIFF and AU files written into a pipe (sizes left as the writer could not
// fill them in; a WAV with its sizes all ones).
#include "foundation/stream.h"
#include "platform/host/render.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) return 0;
    for (int64_t const frameBytes : {-1, 0, 1, 2, 3, 4, 6, 8, 24}) {
        vok::RefPtr<vok::MemoryStream> stream(new vok::MemoryStream(data, (long long)size));
        int64_t const promised = vok::host::PromisedFrames(*stream, frameBytes);
        if (promised < -1 || promised > int64_t(0xFFFFFFFFu) || (frameBytes < 1 && promised != -1)) std::abort();
    }
    return 0;
}
