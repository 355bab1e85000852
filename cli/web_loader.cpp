// Loading the web module with dlopen, when the first web source comes, and
// the command line's fetcher, which reaches web::FetchUrl through it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sources/chain.h"
#include "web_module.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif
#ifndef QORIL_WEB_MODULE_NAME
#define QORIL_WEB_MODULE_NAME "qoril-html2txt-web.so"
#endif
// Where the installed module lies, relative to the folder of the program.
#ifndef QORIL_WEB_MODULE_DIR
#define QORIL_WEB_MODULE_DIR "../lib/qoril-html2txt"
#endif

namespace qoril::cli {

namespace {

// The folder of the running program, with a trailing "/"; empty if unknown.
std::string ProgramFolder() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    std::string folder(path.data(), static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

const WebModule* Load() {
    const std::string folder = ProgramFolder();
    // Beside the program in a build tree, in the library folder once
    // installed.
    const std::string candidates[] = {
        folder + QORIL_WEB_MODULE_NAME,
        folder + QORIL_WEB_MODULE_DIR "/" QORIL_WEB_MODULE_NAME,
    };
    std::string reason = "not found beside the program nor in " QORIL_WEB_MODULE_DIR;
    for (const std::string& path : candidates) {
        if (folder.empty() || ::access(path.c_str(), F_OK) != 0) continue;
        // Never closed: worker threads and the cookie store live in it
        // until the process ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            reason = error != nullptr ? error : "cannot be loaded";
            continue;
        }
        const auto entry = reinterpret_cast<WebModuleEntry>(::dlsym(handle, kWebModuleEntry));
        const WebModule* module = entry != nullptr ? entry() : nullptr;
        if (module != nullptr && std::strcmp(module->version, QORIL_VERSION) == 0) return module;
        reason = path + " belongs to another version";  // a stale install
    }
    std::fprintf(stderr, "qoril-html2txt-cli: cannot load %s (%s): web pages cannot be fetched\n",
                 QORIL_WEB_MODULE_NAME, reason.c_str());
    return nullptr;
}

}  // namespace

const WebModule* LoadWebModule() {
    static std::once_flag once;
    static const WebModule* module = nullptr;
    std::call_once(once, [] { module = Load(); });
    return module;
}

text::ByteBlock FetchThroughWebModule(const std::string& url,
                                      const sources::FetchSettings& settings, web::Failure* failure,
                                      std::string* contentType) {
    const WebModule* module = LoadWebModule();
    if (module == nullptr) {
        if (failure != nullptr) *failure = web::Failure::kOther;
        return {};
    }
    return module->fetchUrl(url, failure, settings.timeoutSeconds, settings.wait, contentType,
                            settings.info, settings.body);
}

}  // namespace qoril::cli
