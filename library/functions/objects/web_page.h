#pragma once
// What GET_WEBSOURCE reads of a browser component's page: the document its URL names,
// fetched over HTTP(S) (or read from a file URL), and the inner HTML of its body.

#include <optional>
#include <string>
#include <string_view>

namespace qv::lang {

// The bytes of the document; nullopt when it could not be fetched (or the server answered
// with an error status).
std::optional<std::string> fetchWebPage(const std::string& url);

// The text between the body's start tag and its end tag; a document without a body tag
// is all body.
std::string bodyInnerHtml(std::string_view html);

}  // namespace qv::lang
