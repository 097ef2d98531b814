// The outside judge of the bytes values travel in: python3's struct.pack and utf-32-le images of
// a fixed set of values, by name. A missing interpreter fails the test that asks.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/host/host_services.h"
#include "support/support.h"

namespace vokt {

// Names: float_1.5, float_-0, float_nan, int_min, bool_true, bool_false, text_empty, text_abc,
// text_e_euro ("é€"), blob_empty, blob_123.
inline std::map<std::string, vok::host::Bytes> PythonWireImages() {
    static char const* const kScript = R"(
import struct
images = {
    'float_1.5': struct.pack('<f', 1.5),
    'float_-0': struct.pack('<f', -0.0),
    'float_nan': struct.pack('<f', float('nan')),
    'int_min': struct.pack('<i', -2**31),
    'bool_true': struct.pack('<?', True),
    'bool_false': struct.pack('<?', False),
    'text_empty': ''.encode('utf-32-le'),
    'text_abc': 'abc'.encode('utf-32-le'),
    'text_e_euro': '\u00e9\u20ac'.encode('utf-32-le'),
    'blob_empty': b'',
    'blob_123': bytes([1, 2, 3]),
}
for name, image in images.items():
    print(name, image.hex() or '-')
)";
    std::map<std::string, vok::host::Bytes> images;
    CommandResult result = run({kPython, "-c", kScript});
    EXPECT_EQ(result.status, 0) << "python3 is the judge here (scripts/setup installs it)";
    std::istringstream lines(result.out);
    std::string name, hex;
    while (lines >> name >> hex) {
        vok::host::Bytes bytes;
        for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        images[name] = bytes;
    }
    EXPECT_EQ(images.size(), 11u);
    return images;
}

}  // namespace vokt
