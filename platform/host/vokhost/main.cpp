// vokhost: the command-line host of the module bundle.
//   vokhost list [--bundle PATH]   prints every registration, "kind<TAB>identifier", one a line
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/bundle.h"
#include "platform/host/host_services.h"

namespace {

#ifdef VOK_BUNDLE_PATH
constexpr char const* kDefaultBundle = VOK_BUNDLE_PATH;
#else
constexpr char const* kDefaultBundle = "libvokbundle.so";
#endif

int usage() {
    std::fputs("usage: vokhost list [--bundle PATH]\n"
               "  list   print every registration of the bundle: kind, a tab, identifier\n",
               stderr);
    return 2;
}

int list(std::string const& path) {
    vok::host::Bundle bundle(path);
    if (!bundle.ok()) {
        std::fprintf(stderr, "vokhost: %s\n", bundle.error().c_str());
        return 1;
    }
    for (vok::host::Registration const& r : vok::host::ListRegistrations(bundle.entry()))
        std::printf("%d\t%s\n", int(r.kind), vok::host::ToUtf8(r.id).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    std::string command = args[0];
    std::string path = kDefaultBundle;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--bundle" && i + 1 < args.size()) {
            path = args[++i];
        } else {
            return usage();
        }
    }
    if (command == "list") return list(path);
    return usage();
}
