#include "relay.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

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

std::string standardReason(long status) {
    static const std::map<long, std::string> reasons = {
        {200, "OK"},          {400, "Bad Request"},         {401, "Unauthorized"},
        {403, "Forbidden"},   {404, "Not Found"},           {500, "Internal Server Error"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}};
    const auto found = reasons.find(status);
    return found == reasons.end() ? std::string() : found->second;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A later status line (after "100 Continue") replaces the earlier one.
        const auto space = line.find(' ');
        std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) {
            rest.remove_suffix(1);
        }
        transfer->statusText = std::string(rest);
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->body.size() + size * count > kMaxRelayAnswerBytes) {
        transfer->tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer->body.append(data, size * count);
    return size * count;
}

RelayOutcome failure(RelayOutcome::Stage stage, std::string error) {
    RelayOutcome outcome;
    outcome.stage = stage;
    outcome.error = std::move(error);
    return outcome;
}

std::optional<std::string> checkUrl(const std::string& url) {
    UrlHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle) {
        return "out of memory";
    }
    const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (code != CURLUE_OK) {
        return "parse \"" + url + "\": " + curl_url_strerror(code);
    }
    return std::nullopt;
}

}  // namespace

RelayOutcome relayPost(const std::string& url, std::string_view jsonBody,
                       std::chrono::milliseconds timeout) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (auto error = checkUrl(url)) {
        return failure(RelayOutcome::Stage::NewRequest, *error);
    }
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    HeaderList headers(curl_slist_append(nullptr, "Content-Type: application/json; charset=UTF-8"),
                       &curl_slist_free_all);
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (!easy || !headers) {
        return failure(RelayOutcome::Stage::NewRequest, "cannot create the HTTP request");
    }
    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, jsonBody.data());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(jsonBody.size()));
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(easy.get());
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    const std::string error =
        std::string(curl_easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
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
    outcome.body = std::move(transfer.body);
    return outcome;
}

}  // namespace agent
