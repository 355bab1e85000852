#include "uri_reference.h"

#include <cctype>

namespace qoril::web {

namespace {

// The five components of a reference; a component that is absent differs
// from an empty one (RFC 3986, 5.2.1), except for the path, which is always
// there.
struct Reference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// 5.2.1: a reference split into its components.
Reference Parse(std::string_view text) {
    Reference parts;
    if (const auto scheme = SchemeOf(text)) {
        parts.scheme = std::string(*scheme);
        text.remove_prefix(scheme->size() + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.substr(0, 2) == "//") {
        const std::size_t slash = text.find('/', 2);
        parts.authority = std::string(
            text.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = std::string(text);
    return parts;
}

// 5.2.4: remove_dot_segments. The input buffer is consumed from the left;
// each step moves one segment to the output or drops one.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.substr(0, 3) == "../") {
            // A: a leading "../" or "./" goes.
            input.remove_prefix(3);
        } else if (input.substr(0, 2) == "./") {
            input.remove_prefix(2);
        } else if (input.substr(0, 3) == "/./") {
            // B: "/./" or a final "/." becomes "/".
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.substr(0, 4) == "/../" || input == "/..") {
            // C: "/../" or a final "/.." becomes "/", and the output's last
            // segment goes with its "/".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            // D: a lone "." or ".." goes.
            input = {};
        } else {
            // E: the first segment, with its leading "/" if any, moves to
            // the output.
            const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// 5.2.3: merge a relative-path reference with the base's path.
std::string MergePaths(const Reference& base, const std::string& path) {
    if (base.authority && base.path.empty()) return "/" + path;
    const std::size_t slash = base.path.rfind('/');
    return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

// 5.3: the components put back together.
std::string Recompose(const Reference& parts) {
    std::string text;
    if (parts.scheme) text.append(*parts.scheme).append(":");
    if (parts.authority) text.append("//").append(*parts.authority);
    text.append(parts.path);
    if (parts.query) text.append("?").append(*parts.query);
    if (parts.fragment) text.append("#").append(*parts.fragment);
    return text;
}

}  // namespace

std::optional<std::string_view> SchemeOf(std::string_view reference) {
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':') return reference.substr(0, i);
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// 5.2.2: Transform References, strictly (a reference's scheme is kept even
// when it equals the base's).
std::string ResolveReference(std::string_view base, std::string_view reference) {
    const Reference r = Parse(reference);
    const Reference b = Parse(base);
    Reference t;
    if (r.scheme) {
        // 5.2.2: R has a scheme; T is R with its dot segments removed.
        t.scheme = r.scheme;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.query = r.query;
    } else if (r.authority) {
        // 5.2.2: R has an authority; T takes B's scheme and the rest of R.
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.query = r.query;
        t.scheme = b.scheme;
    } else {
        if (r.path.empty()) {
            // 5.2.2: R's path is empty; T keeps B's path, and B's query
            // unless R has one.
            t.path = b.path;
            t.query = r.query ? r.query : b.query;
        } else {
            if (r.path[0] == '/') {
                // 5.2.2: R's path is absolute.
                t.path = RemoveDotSegments(r.path);
            } else {
                // 5.2.2: R's path is relative; merged with B's (5.2.3).
                t.path = RemoveDotSegments(MergePaths(b, r.path));
            }
            t.query = r.query;
        }
        t.authority = b.authority;
        t.scheme = b.scheme;
    }
    // 5.2.2: the fragment is always R's.
    t.fragment = r.fragment;
    return Recompose(t);
}

}  // namespace qoril::web
