// What the sample modules share about the files they name on a text pin: resolving the name
// through the host, and picking the reader by extension.
//
//   vok::String path = vok::ResolveSampleName(getHost(), FileName.getValue());
//   vok::AudioFileFormat* format = vok::SampleFormatFor(vok::File(path).GetFileExtension());
//
// Threads: the formats are the process-wide standard ones (stateless); the rest is plain
// functions.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/audiofile/audiofile.h"
#include "foundation/file.h"
#include "foundation/string.h"
#include "platform/gmpi/unknown.h"

namespace vok {

// Longest full name a host hands back, terminator included.
inline constexpr int32_t kSampleNameChars = 260;

// The full name of a pin's file name through the host's resolveFilename (an audio or a
// user-interface host): empty when the name is empty or the host cannot resolve it.
template <class Host>
String ResolveSampleName(Host* host, std::wstring const& name) {
    if (host == nullptr || name.empty()) return String();
    wchar_t full[kSampleNameChars] = {};
    if (host->resolveFilename(name.c_str(), kSampleNameChars, full) != gmpi::MP_OK) return String();
    full[kSampleNameChars - 1] = 0;
    return String(full);
}

// The WAV format when it knows the extension, else the AIFF format when it does, else null:
// the formats the sample player and the sample information read (AU files are not played).
AudioFileFormat* SampleFormatFor(String const& extension);

// The text of a String for a text pin.
inline std::wstring WideText(String const& text) {
    wchar_t const* wide = text;
    return wide != nullptr ? std::wstring(wide) : std::wstring();
}

}  // namespace vok
