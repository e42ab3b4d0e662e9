/*
 * Runs the request loop of one connection: read the head, parse it, read the body, call the
 * handler, write the answer, and repeat while the connection is kept alive. Bytes from the peer
 * collect in one buffer that outlives each request, and every stage removes just what it has used,
 * so the head must be cut off before the body is taken. Reading reports an optional status that
 * decides between handling, refusing and closing silently. Form and multipart bodies are decoded
 * into the request before the handler sees it.
 */
#include "http_connection.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace agent {
namespace {

using Clock = std::chrono::steady_clock;

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        default:
            return "";
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The value of parameter name in a header value such as `multipart/form-data; boundary=x`.
std::string headerParameter(std::string_view value, std::string_view name) {
    std::size_t at = 0;
    // The text before the first ";" is the main value and is skipped. In "multipart/form-data;
    // boundary=x" the search stops at the semicolon and the rest yields "x".
    while ((at = value.find(';', at)) != std::string_view::npos) {
        ++at;
        std::string_view rest = trimmed(value.substr(at));
        const auto equals = rest.find('=');
        if (equals == std::string_view::npos ||
            !sameIgnoringCase(trimmed(rest.substr(0, equals)), name)) {
            continue;
        }
        rest = trimmed(rest.substr(equals + 1));
        if (!rest.empty() && rest.front() == '"') {
            const auto close = rest.find('"', 1);
            // The count excludes both quotes: for "ab" in quotes the closing one is at 3, so 2
            // characters are taken from index 1. Without a closing quote the rest of the value is
            // taken.
            return std::string(rest.substr(1, close == std::string_view::npos ? close : close - 1));
        }
        return std::string(rest.substr(0, rest.find(';')));
    }
    return {};
}

// Every part of a multipart/form-data body into request.files; false when malformed.
bool parseMultipart(httplib::Request& request) {
    const std::string boundary =
        headerParameter(request.get_header_value("Content-Type"), "boundary");
    if (boundary.empty()) {
        return false;
    }
    const std::string delimiter = "--" + boundary;
    const std::string_view body = request.body;
    std::size_t at = body.find(delimiter);
    while (at != std::string_view::npos) {
        at += delimiter.size();
        // Behind a delimiter, "--" marks the end of the body and a line break starts another part;
        // anything else is malformed.
        if (body.substr(at, 2) == "--") {
            return true;
        }
        if (body.substr(at, 2) != "\r\n") {
            return false;
        }
        at += 2;
        const std::size_t headEnd = body.find("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's content.
        const std::size_t next = body.find("\r\n" + delimiter, at);
        if (headEnd == std::string_view::npos || next == std::string_view::npos || headEnd > next) {
            return false;
        }
        httplib::MultipartFormData part;
        for (std::size_t line = at; line < headEnd;) {
            const std::size_t end = std::min(body.find("\r\n", line), headEnd);
            const std::string_view header = body.substr(line, end - line);
            const auto colon = header.find(':');
            if (colon != std::string_view::npos) {
                const std::string_view name = trimmed(header.substr(0, colon));
                const std::string_view value = trimmed(header.substr(colon + 1));
                if (sameIgnoringCase(name, "Content-Disposition")) {
                    part.name = headerParameter(value, "name");
                    part.filename = headerParameter(value, "filename");
                } else if (sameIgnoringCase(name, "Content-Type")) {
                    part.content_type = std::string(value);
                }
            }
            line = end + 2;
        }
        part.content = std::string(body.substr(headEnd + 4, next - headEnd - 4));
        // The map entry builds its key first, so the name is copied before part is moved from.
        request.files.emplace(part.name, std::move(part));
        // Steps over the line break to the delimiter itself, whose length is added at the top of
        // the loop.
        at = next + 2;
    }
    // Reached when the delimiter does not occur at all; a body that breaks off later fails inside
    // the loop.
    return false;
}

// State of one connection. It holds references, so the connection and the limits must outlive it.
// pending_ may hold the start of the next request when the peer sends several without waiting.
class HttpSession {
public:
    HttpSession(platform::StreamConnection& connection, const HttpLimits& limits)
        : connection_(connection), limits_(limits) {}

    void run(const HttpHandler& handler) {
        for (;;) {
            httplib::Request request;
            httplib::Response response;
            const std::optional<int> refusal = readRequest(request);
            // An empty optional does not equal 0, so a request that was read whole passes this
            // test.
            if (refusal == 0) {
                return;  // closed, idle or silent: nothing to answer
            }
            bool keepAlive = false;
            if (refusal) {
                response.status = *refusal;
            } else {
                keepAlive = wantsKeepAlive(request);
                response.status = 200;
                try {
                    handler(request, response);
                } catch (...) {
                    // Drops whatever the handler had filled in before it threw. keepAlive stands,
                    // because the request was read to its end and the next one starts at a known
                    // place; after a refusal that is not certain, so keepAlive stays false there.
                    response = httplib::Response();
                    response.status = 500;
                }
            }
            if (!writeResponse(response, keepAlive)) {
                return;
            }
            if (!keepAlive) {
                connection_.closeGently(limits_.maxBodyBytes, Clock::now() + limits_.idle);
                return;
            }
        }
    }

private:
    // Reads more into pending_; false when the peer closed or the deadline passed.
    bool readMore(Clock::time_point deadline) {
        char buffer[16 * 1024];
        const long got = connection_.readSome(buffer, sizeof buffer, deadline);
        if (got <= 0) {
            return false;
        }
        // One read may bring more than the caller waits for, so callers look at pending_ again
        // instead of counting the bytes.
        pending_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // std::nullopt for a request read whole, 0 to close silently, else the status to refuse with.
    std::optional<int> readRequest(httplib::Request& request) {
        // The idle wait applies just when nothing is buffered; leftover bytes are already the
        // start of a request, so its header time begins at once.
        if (pending_.empty() && !readMore(Clock::now() + limits_.idle)) {
            return 0;
        }
        // One deadline covers the whole head and is not renewed by a read, so a peer sending a
        // byte at a time still runs out of time.
        const auto headerDeadline = Clock::now() + limits_.header;
        std::size_t headEnd;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            // Checked before each further read, which bounds the buffer: with the default 65536
            // bytes and reads of up to 16384, an unfinished head stops at 81920 at the latest.
            if (pending_.size() > limits_.maxHeaderBytes ||
                static_cast<std::size_t>(std::count(pending_.begin(), pending_.end(), '\n')) >
                    limits_.maxHeaderLines) {
                return 431;
            }
            if (!readMore(headerDeadline)) {
                // readMore gives false for both a closed peer and a passed deadline; the clock
                // tells them apart, and just the late peer gets an answer.
                return Clock::now() >= headerDeadline ? 408 : 0;
            }
        }
        // The loop tests the size while the blank line is missing, so a head completed by its last
        // read needs this test as well.
        if (headEnd > limits_.maxHeaderBytes) {
            return 431;
        }
        const std::string head = pending_.substr(0, headEnd);
        // The 4 is the blank line's "\r\n\r\n". What remains starts with the first byte of the
        // body.
        pending_.erase(0, headEnd + 4);
        if (const auto refusal = parseHead(head, request)) {
            return refusal;
        }
        return readBody(request);
    }

    std::optional<int> parseHead(const std::string& head, httplib::Request& request) const {
        std::size_t lineEnd = head.find("\r\n");
        const std::string_view requestLine = std::string_view(head).substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        // Everything between the first and the last space is the target, so "GET /a b HTTP/1.1"
        // gives "/a b". A line with a single space has no target and is refused.
        const auto lastSpace = requestLine.rfind(' ');
        if (firstSpace == std::string_view::npos || lastSpace == firstSpace) {
            return 400;
        }
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target =
            std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
        request.version = std::string(requestLine.substr(lastSpace + 1));
        if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
            return 400;
        }
        // The request line counts as the first, so a limit of 100 leaves room for 99 header lines.
        std::size_t lines = 1;
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string_view line = std::string_view(head).substr(
                start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            if (++lines > limits_.maxHeaderLines) {
                return 431;
            }
            const auto colon = line.find(':');
            // A continuation line without a colon is refused here too, not joined to the header
            // before it.
            if (colon == std::string_view::npos || colon == 0) {
                return 400;
            }
            request.headers.emplace(std::string(line.substr(0, colon)),
                                    std::string(trimmed(line.substr(colon + 1))));
        }
        const auto query = request.target.find('?');
        // Without a query, npos makes substr take the whole target. The false keeps "+" in the
        // path as it is; turning it into a space belongs to query text.
        request.path = httplib::detail::decode_url(request.target.substr(0, query), false);
        if (query != std::string::npos) {
            httplib::detail::parse_query_text(request.target.substr(query + 1), request.params);
        }
        // These come from the connection and not from header text, so a header cannot change what
        // the handler sees as the peer.
        request.remote_addr = connection_.peerAddress();
        request.remote_port = connection_.peerPort();
        request.local_addr = connection_.localAddress();
        request.local_port = connection_.localPort();
        return std::nullopt;
    }

    std::optional<int> readBody(httplib::Request& request) {
        // Such a body carries its own framing, which is not decoded here; going on would leave its
        // bytes to be read as the next request.
        if (request.has_header("Transfer-Encoding")) {
            return 411;
        }
        std::size_t length = 0;
        if (request.has_header("Content-Length")) {
            const std::string text = request.get_header_value("Content-Length");
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), length);
            // The whole value must be one number that fits size_t: "-1", "12a", an empty value and
            // an overflow all give 400. So do two Content-Length headers, since they could
            // disagree about where the body ends.
            if (error != std::errc() || end != text.data() + text.size() ||
                request.get_header_value_count("Content-Length") > 1) {
                return 400;
            }
        }
        // Tested on the announced length, before waiting for the body or buffering more of it.
        if (length > limits_.maxBodyBytes) {
            return 413;
        }
        const auto deadline = Clock::now() + limits_.body;
        while (pending_.size() < length) {
            if (!readMore(deadline)) {
                return Clock::now() >= deadline ? 408 : 0;
            }
        }
        request.body = pending_.substr(0, length);
        // Bytes beyond the body stay for the next call of readRequest.
        pending_.erase(0, length);
        const std::string contentType = request.get_header_value("Content-Type");
        // A prefix test, so a charset parameter may follow. Body fields join the query's in the
        // same params.
        if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
            httplib::detail::parse_query_text(request.body, request.params);
        } else if (contentType.rfind("multipart/form-data", 0) == 0 && !parseMultipart(request)) {
            return 400;
        }
        return std::nullopt;
    }

    static bool wantsKeepAlive(const httplib::Request& request) {
        const std::string connection = request.get_header_value("Connection");
        // HTTP/1.0 closes unless asked to stay open; HTTP/1.1 stays open unless asked to close.
        if (request.version == "HTTP/1.0") {
            return sameIgnoringCase(connection, "keep-alive");
        }
        return !sameIgnoringCase(connection, "close");
    }

    bool writeResponse(const httplib::Response& response, bool keepAlive) {
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                          reasonPhrase(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        // The length tells the peer where the body ends, which it needs on a connection that stays
        // open.
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
        out += response.body;
        return connection_.writeAll(out, Clock::now() + limits_.write);
    }

    platform::StreamConnection& connection_;
    const HttpLimits& limits_;
    std::string pending_;
};

}  // namespace

void serveHttpConnection(platform::StreamConnection& connection, const HttpLimits& limits,
                         const HttpHandler& handler) {
    HttpSession(connection, limits).run(handler);
}

}  // namespace agent
