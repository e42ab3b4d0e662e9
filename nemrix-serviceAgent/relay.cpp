/*
 * Sends one JSON body as an HTTP POST through libcurl and sorts the result into a stage, a status
 * and a body. relayPost parses the URL, borrows a pooled handle, points its options at locals and
 * runs the transfer, during which the two callbacks fill a Transfer. The pool is the state shared
 * between calls and has its own mutex, while a borrowed handle belongs to one call until it is
 * given back.
 */
#include "relay.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace agent {
namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

struct Transfer {
    std::string statusText;
    std::string body;
    bool tooLarge = false;
};

// Gives an empty string for a status outside the table, so the caller's text is then the number
// and a space.
std::string standardReason(long status) {
    static const std::map<long, std::string> reasons = {
        {200, "OK"},          {400, "Bad Request"},         {401, "Unauthorized"},
        {403, "Forbidden"},   {404, "Not Found"},           {500, "Internal Server Error"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}};
    const auto found = reasons.find(status);
    return found == reasons.end() ? std::string() : found->second;
}

// curl calls this once per header line. Returning the full byte count tells it to go on; any other
// count would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A later status line (after "100 Continue") replaces the earlier one.
        const auto space = line.find(' ');
        // "HTTP/1.1 404 Not Found" with its line end leaves "404 Not Found": the text after the
        // first space, with the trailing CR and LF removed.
        std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) {
            rest.remove_suffix(1);
        }
        transfer->statusText = std::string(rest);
    }
    return size * count;
}

// The size is tested before the append, so the body never grows past the limit; an answer of
// exactly the limit passes. The tooLarge flag lets relayPost tell this abort from other write
// errors.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->body.size() + size * count > kMaxRelayAnswerBytes) {
        transfer->tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->body.append(data, size * count);
    return size * count;
}

// Finished handles wait here for the next request. A handle keeps its connections to the servers
// open (curl_easy_reset leaves them), so the next relay to the same server skips the connect and
// the TLS handshake.
class IdleHandles {
public:
    // The handle is moved out of the list, so two threads never hold the same one, which curl
    // forbids. The one returned last goes out first, as its connections are the likeliest to be
    // still open. The result is null when curl_easy_init fails.
    Easy take() {
        std::lock_guard lock(mutex_);
        if (idle_.empty()) {
            return Easy(curl_easy_init(), &curl_easy_cleanup);
        }
        Easy easy = std::move(idle_.back());
        idle_.pop_back();
        return easy;
    }

    void giveBack(Easy easy) {
        if (!easy) {
            return;
        }
        // Drops the options, which point into the finished request.
        curl_easy_reset(easy.get());
        std::lock_guard lock(mutex_);
        // With 16 handles already waiting, this one is not stored and is freed on return, which
        // closes its connections.
        if (idle_.size() < kMaxIdle) {
            idle_.push_back(std::move(easy));
        }
    }

private:
    static constexpr std::size_t kMaxIdle = 16;
    std::mutex mutex_;
    std::vector<Easy> idle_;
};

// Built on first use, which the language makes thread-safe. That use comes from relayPost, after
// curl's global initialisation.
IdleHandles& idleHandles() {
    static IdleHandles handles;
    return handles;
}

// Hands the handle back however the relay ends.
struct Borrowed {
    Easy easy = idleHandles().take();
    ~Borrowed() { idleHandles().giveBack(std::move(easy)); }
};

RelayOutcome failure(RelayOutcome::Stage stage, std::string error) {
    RelayOutcome outcome;
    outcome.stage = stage;
    outcome.error = std::move(error);
    return outcome;
}

// The URL parsed once: a malformed one ends the relay before any request, and curl takes the
// parsed handle rather than parsing the text again.
std::variant<UrlHandle, std::string> parseUrl(const std::string& url) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle) {
        return std::string("out of memory");
    }
    const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (code != CURLUE_OK) {
        return "parse \"" + url + "\": " + curl_url_strerror(code);
    }
    return handle;
}

}  // namespace

RelayOutcome relayPost(const std::string& url, std::string_view jsonBody,
                       std::chrono::milliseconds timeout) {
    static std::once_flag curlReady;
    // Must come before parseUrl and the handle pool, which already call curl. call_once makes
    // parallel first relays wait until the initialisation is done.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    auto parsed = parseUrl(url);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        return failure(RelayOutcome::Stage::NewRequest, *error);
    }
    const UrlHandle& parsedUrl = std::get<UrlHandle>(parsed);
    // Declared after the parsed URL and so destroyed before it: the handle is reset while the URL
    // it refers to still exists.
    Borrowed borrowed;
    CURL* const easy = borrowed.easy.get();
    HeaderList headers(curl_slist_append(nullptr, "Content-Type: application/json; charset=UTF-8"),
                       &curl_slist_free_all);
    // A header name with nothing after the colon removes that header. Otherwise curl may send
    // "Expect: 100-continue" with larger bodies and wait for the server's go-ahead.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (!easy || !headers) {
        return failure(RelayOutcome::Stage::NewRequest, "cannot create the HTTP request");
    }
    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_CURLU, parsedUrl.get());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for time-outs, which would not work properly with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Covers the whole transfer from connect to last byte; curl takes 0 as no limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    // curl keeps this pointer without copying, so the caller's body must live until the transfer
    // ends. The size is given separately because a string_view need not end in a zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, jsonBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody.size()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const std::string error =
        std::string(curl_easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
    // Without a status there is no answer to judge, so the transfer error is the result. A
    // transfer that broke after its status goes on: a 200 becomes ReadBody, while a 500 stays
    // Answered and is reported by its status.
    if (code != CURLE_OK && status == 0) {
        return failure(RelayOutcome::Stage::Do, "Post \"" + url + "\": " + error);
    }
    RelayOutcome outcome;
    outcome.status = status;
    // HTTP/2 carries no reason phrase; the standard one stands in.
    outcome.statusText = transfer.statusText.find(' ') == std::string::npos
                             ? std::to_string(status) + " " + standardReason(status)
                             : transfer.statusText;
    // The status decides first; only a good answer's body is read.
    if (code != CURLE_OK && status == 200) {
        outcome.stage = RelayOutcome::Stage::ReadBody;
        outcome.error = transfer.tooLarge ? "answer larger than " +
                                                std::to_string(kMaxRelayAnswerBytes) + " bytes"
                                          : error;
    }
    // After a ReadBody outcome this holds only the part that arrived before the break.
    outcome.body = std::move(transfer.body);
    return outcome;
}

}  // namespace agent
