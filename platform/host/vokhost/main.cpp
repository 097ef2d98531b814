// vokhost: the command-line host of the module bundle.
//   vokhost list [--bundle PATH]     prints every registration, "kind<TAB>identifier", one a line
//   vokhost render MODULE --out FILE [options] [--bundle PATH]
//                                    runs one DSP part offline into an audio file, feeding it
//                                    from audio files, values, files of bytes and MIDI lists,
//                                    with a per-block report if asked (render.h)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/bundle.h"
#include "platform/host/host_services.h"
#include "platform/host/render.h"

namespace {

#ifdef VOK_BUNDLE_PATH
constexpr char const* kDefaultBundle = VOK_BUNDLE_PATH;
#else
constexpr char const* kDefaultBundle = "libvokbundle.so";
#endif

int usage() {
    std::fputs("usage: vokhost list [--bundle PATH]\n"
               "  list     print every registration of the bundle: kind, a tab, identifier\n",
               stderr);
    std::fputs(vok::host::kRenderUsage, stderr);
    return 2;
}

int list(vok::host::Bundle const& bundle) {
    for (vok::host::Registration const& r : vok::host::ListRegistrations(bundle.entry()))
        std::printf("%d\t%s\n", int(r.kind), vok::host::ToUtf8(r.id).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int render(vok::host::Bundle const& bundle, vok::host::RenderRequest const& request) {
    vok::host::RenderResult const result = vok::host::Render(bundle.entry(), request);
    for (std::string const& warning : result.warnings)
        std::fprintf(stderr, "vokhost: warning: %s broke the host protocol: %s\n", request.module.c_str(), warning.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "vokhost: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("%s: %lld frames, %d channel%s at %d Hz written to %s\n", request.module.c_str(),
                static_cast<long long>(result.frames), int(result.channels), result.channels == 1 ? "" : "s",
                int(result.sampleRate), request.output.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    std::string const command = args[0];
    std::string path = kDefaultBundle;
    std::vector<std::string> words;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--bundle") {
            if (i + 1 >= args.size()) return usage();
            path = args[++i];
        } else {
            words.push_back(args[i]);
        }
    }

    vok::host::RenderRequest request;
    if (command == "render") {
        std::string const problem = vok::host::ParseRenderArguments(words, request);
        if (!problem.empty()) {
            std::fprintf(stderr, "vokhost: %s\n", problem.c_str());
            return usage();
        }
    } else if (command != "list" || !words.empty()) {
        return usage();
    }

    vok::host::Bundle bundle(path);
    if (!bundle.ok()) {
        std::fprintf(stderr, "vokhost: %s\n", bundle.error().c_str());
        return 1;
    }
    return command == "list" ? list(bundle) : render(bundle, request);
}
