// Loading the web module with dlopen, when the first web source comes, and
// the command line's fetcher, which reaches web::FetchUrl through it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "language.h"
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

const WebModule* Load() {
    const std::string folder = ProgramFolder();
    // Beside the program in a build tree, in the library folder once
    // installed.
    const std::string candidates[] = {
        folder + QORIL_WEB_MODULE_NAME,
        folder + QORIL_WEB_MODULE_DIR "/" QORIL_WEB_MODULE_NAME,
    };
    std::string reason = Format(Tr("not found beside the program nor in %s"), QORIL_WEB_MODULE_DIR);
    for (const std::string& path : candidates) {
        if (folder.empty() || ::access(path.c_str(), F_OK) != 0) continue;
        // Never closed: worker threads and the cookie store live in it
        // until the process ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            // The system's text, in UTF-8 under the Chinese catalogue.
            reason = error == nullptr ? Tr("cannot be loaded")
                     : InChinese()    ? InLocaleCharset(error)
                                      : error;
            continue;
        }
        const auto entry = reinterpret_cast<WebModuleEntry>(::dlsym(handle, kWebModuleEntry));
        const WebModule* module = entry != nullptr ? entry() : nullptr;
        if (module != nullptr && std::strcmp(module->version, QORIL_VERSION) == 0) return module;
        reason = Format(Tr("%s belongs to another version"), path.c_str());  // a stale install
    }
    // TRANSLATORS: the program, the module's file, the reason.
    std::fprintf(stderr, Tr("%s: cannot load %s (%s): web pages cannot be fetched\n"),
                 "qoril-html2txt-cli", QORIL_WEB_MODULE_NAME, reason.c_str());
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
