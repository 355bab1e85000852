// The web module: web::FetchUrl with its libcurl, behind one C entry point.
#include "web_module.h"

#include "web/fetch.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif

extern "C" __attribute__((visibility("default"))) const qoril::cli::WebModule* qoril_web_module() {
    static const qoril::cli::WebModule module{QORIL_VERSION, &qoril::web::FetchUrl};
    return &module;
}
