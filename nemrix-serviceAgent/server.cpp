/*
 * Runs the HTTP endpoint: bind() opens the listeners, serve() gives each its own thread and blocks
 * until all have ended, and stop() ends them from outside. Each request passes through route(),
 * which lets the guard refuse it, settles the effective method and calls the work function for a
 * POST to the work path. bind() must have succeeded before serve(), which with no listeners
 * returns at once without an error.
 */
#include "server.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "common_func.h"
#include "common_log.h"
#include "gzip.h"
#include "host_guard.h"
#include "http_connection.h"
#include "info.h"

namespace agent {
namespace {

constexpr const char* kJson = "application/json; charset=UTF-8";
constexpr const char* kWorkPath = "/agent/work";
// Each connection holds a thread while it is open; slow or idle ones are cut off by the
// limits, and past this many at once new ones are closed at once.
constexpr std::size_t kMaxConnections = 256;

using httplib::Request;
using httplib::Response;

// Used for log lines only, as the value can come from headers the client sets. The guard is given
// request.remote_addr instead.
std::string callerAddress(const Request& request) {
    return nemrixlib::CommonFuncRemoteRealIP(request.get_header_value("X-Forwarded-For"),
                                             request.get_header_value("X-Real-IP"),
                                             request.remote_addr);
}

// Only a POST can be overridden: a POST with the header value "OPTIONS" is handled as a preflight,
// while a GET with it stays a GET.
std::string effectiveMethod(const Request& request) {
    const std::string override = request.get_header_value("X-HTTP-Method-Override");
    return request.method == "POST" && !override.empty() ? override : request.method;
}

// True means the reply is already written and route() must end there. The guard sees the method as
// sent, before any override. A refusal goes out with status 200 and its reason in the JSON Error
// field, without CORS headers or compression.
bool refuseByGuard(const Request& request, Response& response) {
    const std::string hostHeader = request.get_header_value("Host");
    const GuardVerdict verdict = localHostGuard(request.remote_addr, hostHeader, request.method);
    if (verdict == GuardVerdict::Pass) {
        return false;
    }
    const std::string host = hostWithoutPort(hostHeader);
    agentinfo::serverReturnInfo reply;
    if (verdict == GuardVerdict::NotAllowHost) {
        nemrixlib::CommonLogPrintln(
            {"[ERROR] Request : not allow host : " + host + " : " + callerAddress(request)});
        reply.Error = "not allow host";
    } else {
        nemrixlib::CommonLogPrintln({"[ERROR] Request : not allow method : " + host + " : " +
                                     callerAddress(request) + " : " + request.method});
        reply.Error = "not allow method";
    }
    response.status = 200;
    response.set_content(agentinfo::writeJson(reply), kJson);
    return true;
}

void answerPreflight(const Request& request, Response& response) {
    response.status = 204;
    if (!request.has_header("Origin")) {
        return;
    }
    response.set_header("Vary",
                        "Origin, Access-Control-Request-Method, "
                        "Access-Control-Request-Headers");
    response.set_header("Access-Control-Allow-Origin", "*");
    response.set_header("Access-Control-Allow-Methods", "GET,HEAD,PUT,PATCH,POST,DELETE");
    // The header names the browser asks for are echoed back, so a preflight does not fail over a
    // name missing from a fixed list.
    const std::string asked = request.get_header_value("Access-Control-Request-Headers");
    if (!asked.empty()) {
        response.set_header("Access-Control-Allow-Headers", asked);
    }
}

// Called before the path and method checks so that 404, 405 and 500 replies carry the headers too;
// without them a page from another origin could not read the error.
void addCorsHeaders(const Request& request, Response& response) {
    if (request.has_header("Origin")) {
        response.set_header("Vary", "Origin");
        response.set_header("Access-Control-Allow-Origin", "*");
    }
}

void compressIfAccepted(const Request& request, Response& response) {
    if (response.body.empty() ||
        request.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) {
        return;
    }
    response.body = gzipCompress(response.body);
    response.set_header("Content-Encoding", "gzip");
    // httplib keeps headers in a multimap, so this adds a second Vary line beside the "Origin" one
    // instead of replacing it.
    response.set_header("Vary", "Accept-Encoding");
}

void frameworkError(Response& response, int status, const char* message) {
    response.status = status;
    response.set_content(nlohmann::json{{"message", message}}.dump(), kJson);
}

// The formField callable holds a reference to the request, so it must not be called after the
// request is gone; route() uses it within one call. A parameter wins over an uploaded file of the
// same name, and nullopt tells a missing field from an empty one.
WorkRequest workRequestFrom(const Request& request) {
    WorkRequest work;
    work.contentType = request.get_header_value("Content-Type");
    work.body = request.body;
    work.formField = [&request](const std::string& name) -> std::optional<std::string> {
        if (request.has_param(name)) {
            return request.get_param_value(name);
        }
        if (request.has_file(name)) {
            return request.get_file_value(name).content;
        }
        return std::nullopt;
    };
    work.origin = request.get_header_value("Origin");
    work.caller = {request.remote_addr, request.remote_port, request.local_addr,
                   request.local_port};
    return work;
}

}  // namespace

AgentServer::AgentServer(WorkFunction work, HttpLimits limits)
    : work_(std::move(work)), limits_(limits) {}

// stop() does not wait for a serve() on another thread. That thread must have ended before the
// object is destroyed, since it still uses the listeners.
AgentServer::~AgentServer() {
    stop();
}

void AgentServer::route(const Request& request, Response& response) const {
    if (refuseByGuard(request, response)) {
        return;
    }
    // Every POST lands here with its body read; the override decides what it really asks.
    const std::string method = effectiveMethod(request);
    // Answered before the path is looked at, so a preflight for any path gets 204.
    if (method == "OPTIONS") {
        answerPreflight(request, response);
        return;
    }
    addCorsHeaders(request, response);
    // The path is checked first: a GET for an unknown path gives 404, a GET for the work path
    // gives 405.
    if (request.path != kWorkPath) {
        frameworkError(response, 404, "Not Found");
    } else if (method != "POST") {
        response.set_header("Allow", "OPTIONS, POST");
        frameworkError(response, 405, "Method Not Allowed");
    } else {
        // Covers the work itself and the writing of its JSON, so a std::exception from either
        // becomes a 500 reply and does not leave route(). The content is set only once both have
        // succeeded.
        try {
            response.set_content(agentinfo::writeJson(work_(workRequestFrom(request))), kJson);
        } catch (const std::exception& fault) {
            nemrixlib::CommonLogPrintln({"[ERROR] Recover : " + request.method + " " +
                                         request.path + " : " + fault.what()});
            frameworkError(response, 500, "Internal Server Error");
        }
    }
    compressIfAccepted(request, response);
}

// The IPv4 listener is required, the IPv6 one optional: its failure is only logged. The port is
// read back from the first listener because 0 asks for a free one. If bind(0) is given 51000, the
// second listener must ask for 51000 as well.
nemrixlib::Error AgentServer::bind(int port) {
    std::unique_ptr<platform::LoopbackListener> v4;
    try {
        v4 = std::make_unique<platform::LoopbackListener>("127.0.0.1", port);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    port_ = v4->port();
    std::unique_ptr<platform::LoopbackListener> v6;
    try {
        v6 = std::make_unique<platform::LoopbackListener>("::1", port_);
    } catch (const std::exception&) {
        nemrixlib::CommonLogPrintln(
            {"[INFO] run : no listener on [::1]:" + std::to_string(port_) + "; IPv4 only"});
    }
    // The sockets are opened before the lock is taken, so stop() waits only for the list to grow.
    // A stop() that came earlier found no listener here, but its flag still keeps serve() from
    // starting them.
    std::lock_guard lock(listenersMutex_);
    listeners_.push_back(std::move(v4));
    if (v6) {
        listeners_.push_back(std::move(v6));
    }
    return std::nullopt;
}

nemrixlib::Error AgentServer::serve() {
    std::atomic<bool> endedByItself = false;
    // The accepting threads hold this and endedByItself by reference, so serve() must join them
    // all before it returns.
    const platform::LoopbackListener::Handler serveConnection =
        [this](platform::StreamConnection& connection) {
            serveHttpConnection(
                connection, limits_,
                [this](const Request& request, Response& response) { route(request, response); });
        };
    std::vector<std::thread> accepting;
    // Walked without the mutex, so bind() must not run at the same time. stop() may, as it does
    // not change the list.
    for (auto& listener : listeners_) {
        accepting.emplace_back([this, &listener, &serveConnection, &endedByItself] {
            if (!stopping_ && !listener->serve(serveConnection, kMaxConnections)) {
                endedByItself = true;
            }
            // When one listener ends, for whatever reason, the other is stopped too, so serve()
            // returns instead of leaving half the endpoint running.
            stop();
        });
    }
    for (auto& thread : accepting) {
        thread.join();
    }
    // Read after the joins, when no thread can set it any more. A requested stop leaves it false
    // and gives no error.
    if (endedByItself) {
        return "the listener on port " + std::to_string(port_) + " ended with an error";
    }
    return std::nullopt;
}

void AgentServer::stop() {
    // Set before the list is walked: serve() leaves alone a listener that joins it after this.
    stopping_ = true;
    std::lock_guard lock(listenersMutex_);
    // Runs again on repeated calls, from each accepting thread and the destructor. The flag is
    // never cleared, so a stopped server cannot serve again.
    for (auto& listener : listeners_) {
        listener->stop();
    }
}

}  // namespace agent
