/*
 * Serves the demo web application over HTTP on the loopback address: log-in pages and sessions,
 * service information, update files, agent requests and the page-to-page channel. The constructor
 * loads the users and registers the routes; then bind must come before serve, because addresses
 * sent to clients are built from the bound port. serve blocks until stop is called from another
 * thread. Most handlers find their user by passing the session cookie to the log-in service, and
 * held-back answers wait on a latch that stop releases.
 */
#include "DemoServer.h"

#include "ChannelRoutes.h"
#include "P2PRelay.h"

#include <httplib.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "DataFolder.h"

namespace demoserver {
namespace {

const std::string jsonType = "application/json; charset=UTF-8";
const std::string sessionCookie = "NEMRIX_SESSION";

// Walks the Cookie header pair by pair. For "a=1; NEMRIX_SESSION=abc" the first pair ends at index
// 3 and does not match; the second starts at 4, loses its leading space and gives "abc".
std::string sessionOf(const httplib::Request& request) {
    const std::string cookies = request.get_header_value("Cookie");
    // The equals sign belongs to the mark, so a cookie whose name merely begins with the same
    // letters does not match.
    const std::string mark = sessionCookie + "=";
    for (size_t at = 0; at < cookies.size();) {
        // The last pair has no semicolon; find then gives npos, and min turns that into the end of
        // the text.
        const size_t end = std::min(cookies.find(';', at), cookies.size());
        std::string pair = cookies.substr(at, end - at);
        pair.erase(0, pair.find_first_not_of(' '));
        if (pair.starts_with(mark)) {
            return pair.substr(mark.size());
        }
        at = end + 1;
    }
    return "";
}

void sendJson(httplib::Response& response, const nlohmann::ordered_json& json) {
    response.set_content(json.dump(), jsonType);
}

void sendError(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=UTF-8");
}

// A request held back never outlives the server's stop, nor this.
constexpr std::chrono::minutes longestHold{5};

}  // namespace

// Returns when the limit has passed or the latch is released, whichever is first, and at once when
// it was released before. The predicate also keeps a spurious wake-up from ending the wait early.
void StopLatch::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    released_.wait_for(lock, limit, [this] { return stopping_; });
}

// The flag is set under the mutex so that a waiter cannot test it, miss the change and then sleep
// through the notification. Nothing here sets it back, so later waits end at once as well.
void StopLatch::release() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
}

// Members are built in the order of their declaration, not of this list: config_ has to come
// before those that read it, and logins_ before agent_, which keeps a reference to it.
DemoServer::DemoServer(DemoServerConfig config)
    : config_(std::move(config)),
      logins_(DemoUsers::load(config_.dataFolder / "users.json")),
      agent_(config_.agentKeys, logins_),
      update_(config_.updateFolder.empty() ? config_.dataFolder / "update" : config_.updateFolder,
              config_.updateKeyFolder, config_.brokenArchive),
      relay_(std::make_unique<p2prelay::P2PRelay>()),
      server_(std::make_unique<httplib::Server>()) {
    // The handlers registered here capture this, so the object must stay at its address for as
    // long as the server runs.
    route();
}

// Defined here, where the headers for httplib::Server and P2PRelay are included, because deleting
// through a unique_ptr needs the complete type.
DemoServer::~DemoServer() = default;

// Port 0 lets the system choose, and the library returns the number; for a fixed port it only
// reports success, so the number asked for is used. Either failure ends as -1 and gives
// std::nullopt.
std::optional<int> DemoServer::bind(int port) {
    const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        return std::nullopt;
    }
    port_ = bound;
    return bound;
}

// Blocks while the server runs. served_ is set afterwards so that a stop() arriving after the loop
// has ended does not wait for a running server that will not come.
void DemoServer::serve() {
    server_->listen_after_bind();
    served_ = true;
}

// Call this from a thread other than the one in serve(), and only if serve() has been or will be
// called, since the loop below waits for it. The latch is released first because a handler still
// held back would keep serve() from returning.
void DemoServer::stop() {
    held_.release();
    channel_.stop();
    // The library drops a stop that comes before serve() has entered its accept loop, and the
    // loop would then run on: wait until it has (or serving has already ended).
    while (!server_->is_running() && !served_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_->stop();
}

// Holds the real port only after bind() has succeeded.
std::string DemoServer::serverRoot() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void DemoServer::route() {
    server_->set_payload_max_length(maxBodyBytes);
    // A browser keeps its connections open; the stop waits for them, so they end soon.
    server_->set_keep_alive_timeout(1);
    // Headers and body leave at once: on a kept-alive connection (the agent's relay, the browser)
    // the body would otherwise wait for the peer's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // One line a request on stderr: what a test's client asked for, for its failure output.
    server_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cerr << "demo server: " << request.method << " " << request.path << " "
                  << response.status << std::endl;
    });
    // The library calls this for error statuses. Handlers that wrote their own body, such as the
    // JSON with a 401, keep it; a path without a route gets the text "404".
    server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(std::to_string(response.status) + "\n",
                                 "text/plain; charset=UTF-8");
        }
    });
    server_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            // This text stays when the thrown object is not a std::exception. The detail goes to
            // stderr only, and the client just reads "server error".
            std::string what = "unknown failure";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                what = failure.what();
            } catch (...) {
            }
            std::cerr << "demo server: " << request.method << " " << request.path << ": " << what
                      << std::endl;
            sendError(response, 500, "server error");
        });

    server_->Get("/nemrix/os/windows/nemrix.json",
                 [this](const httplib::Request&, httplib::Response& response) {
                     serveServiceInformation(response);
                 });
    server_->Post(
        "/nemrix/pc/common/version",
        [this](const httplib::Request&, httplib::Response& response) { serveVersion(response); });
    // Route patterns are regular expressions, so this one serves the same page under both names.
    server_->Get("/nemrix/(login|loginpc)",
                 [this](const httplib::Request&, httplib::Response& response) {
                     serveDataFile(config_.dataFolder / "web", "login.html", response);
                 });
    server_->Post("/nemrix/loginProcess",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      serveLogIn(request, response);
                  });
    server_->Get("/nemrix/api/logincheck",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     sendJson(response, logins_.logonCheck(sessionOf(request)));
                 });
    // Gives the channel routes the same session lookup as the handlers here, without their knowing
    // about cookies.
    routeChannel(*server_, channel_, logins_.users(), [this](const httplib::Request& request) {
        return logins_.userOfSession(sessionOf(request));
    });
    server_->Get("/nemrix/pc/main",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveMainPage(request, response);
                 });
    server_->Get("/nemrix/logout",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveLogOut(request, response);
                 });
    server_->Get("/nemrix/api/user",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveUser(request, response);
                 });
    server_->Post("/nemrix/api/confirm-password",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      serveConfirmPassword(request, response);
                  });
    server_->Get("/nemrix/api/agent-request",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveAgentRequest(request, response);
                 });
    server_->Post("/nemrix/agent/relay", [this](const httplib::Request& request,
                                                httplib::Response& response) {
        response.set_content(
            agent_.answerRelayed(request.get_header_value("Content-Type"), request.body), jsonType);
    });
    // The group also matches slashes, so files in subfolders are reachable; resolveBelow decides
    // whether the path is allowed.
    server_->Get("/nemrix/web/(.+)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveDataFile(config_.dataFolder / "web", request.matches[1], response);
                 });
    server_->Get("/nemrix/update/(.+)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     serveUpdate(request.matches[1], response);
                 });
}

// A refused path, a missing file and one over the size limit all give the same 404. The result of
// resolveBelow, not the requested text, is what gets read and typed.
void DemoServer::serveDataFile(const std::filesystem::path& folder, const std::string& relative,
                               httplib::Response& response) const {
    const auto file = resolveBelow(folder, relative);
    const auto content = file ? readDataFile(*file) : std::nullopt;
    if (!content) {
        sendError(response, 404, "not found");
        return;
    }
    // Tells the browser to keep to the stated type, which matters for extensions that fall back to
    // application/octet-stream.
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(*content, contentTypeOf(*file));
}

// Built anew for each request, so it carries the bound port and the relay's port as they are now.
void DemoServer::serveServiceInformation(httplib::Response& response) const {
    nlohmann::ordered_json info = serviceInformation(config_.dataFolder, serverRoot(),
                                                     config_.announcement, update_.manifestJson());
    info["Plugin_P2PFileGW"] = {{"ServerIP", "127.0.0.1"}, {"ServerPort", relay_->port()}};
    sendJson(response, info);
}

// Two names are made on the spot, the manifest and its signature; any other is looked up in the
// update folder. Without a manifest both of those give 404.
void DemoServer::serveUpdate(const std::string& relative, httplib::Response& response) const {
    const auto manifest = update_.manifest();
    std::optional<std::string> content;
    if (relative == "update.json") {
        content = manifest;
    } else if (relative == "update.json.sig") {
        // Signs the manifest text obtained for this request, so it fits an update.json fetched
        // separately only while manifest() returns the same text.
        content =
            manifest ? std::optional<std::string>(update_.signature(*manifest)) : std::nullopt;
    } else {
        content = update_.file(relative);
    }
    if (!content) {
        sendError(response, 404, "not found");
        return;
    }
    // The signature's name ends in .sig, so it leaves as raw bytes like the archives.
    response.set_content(*content,
                         relative.ends_with(".json") ? jsonType : "application/octet-stream");
}

// Reads server.json on each request, so an edited version shows without a restart. A configured
// delay is cut short when the server stops.
void DemoServer::serveVersion(httplib::Response& response) {
    if (config_.trials.versionDelay.count() > 0) {
        held_.waitFor(config_.trials.versionDelay);
    }
    const auto text = readDataFile(config_.dataFolder / "server.json");
    // Broken JSON gives a discarded value instead of an exception. That, a missing WebVersion and
    // one written as a number all end in RESULT FAIL, still with HTTP 200.
    const auto settings = nlohmann::json::parse(text.value_or(""), nullptr, false);
    const auto version =
        settings.is_object() ? settings.value("WebVersion", nlohmann::json()) : nlohmann::json();
    if (!version.is_string() || version.get<std::string>().empty()) {
        sendJson(response, {{"RESULT", "FAIL"}});
        return;
    }
    sendJson(response, {{"RESULT", "SUCCESS"}, {"VERSION", version}});
}

// Returns true when the response is already settled and the caller must leave it alone, and false
// when the real log-in should go on.
bool DemoServer::serveTrialLogIn(httplib::Response& response) {
    switch (config_.trials.loginAnswer) {
        case LoginAnswer::Normal:
            return false;
        case LoginAnswer::ServerError:
            sendError(response, 500, "server error");
            return true;
        case LoginAnswer::Close:
            // The headers leave, then the provider gives up and the connection ends.
            response.set_chunked_content_provider("application/json; charset=UTF-8",
                                                  [](size_t, httplib::DataSink&) { return false; });
            return true;
        case LoginAnswer::Silent:
            // Keeps this request's thread until the server stops or five minutes pass; only then
            // does the 503 go out.
            held_.waitFor(longestHold);
            sendError(response, 503, "server stopping");
            return true;
        case LoginAnswer::NotJson:
            response.set_content("<html><body>Service unavailable</body></html>",
                                 "text/html; charset=UTF-8");
            return true;
    }
    // Reached only by a value outside the named kinds, which is then treated like Normal.
    return false;
}

void DemoServer::serveLogIn(const httplib::Request& request, httplib::Response& response) {
    // Counted as they arrive, so a test sees posts that are never answered too.
    std::cerr << "demo server: log-in post " << ++loginPosts_ << std::endl;
    if (serveTrialLogIn(response)) {
        return;
    }
    const auto outcome = logins_.logIn(request.body);
    if (!outcome.problem.empty()) {
        std::cerr << "demo server: log-in form refused: " << outcome.problem << std::endl;
    }
    // A log-in without a session sends no cookie, so one the browser already holds stays. HttpOnly
    // keeps the session from page scripts, and the path covers the routes registered above.
    if (!outcome.session.empty()) {
        response.set_header("Set-Cookie", sessionCookie + "=" + outcome.session +
                                              "; Path=/nemrix/; HttpOnly; SameSite=Lax");
    }
    sendJson(response, outcome.reply);
}

// Unlike the JSON routes, which answer 401, this one is opened by a person in a browser and so
// sends them on to the log-in page.
void DemoServer::serveMainPage(const httplib::Request& request, httplib::Response& response) const {
    if (!logins_.userOfSession(sessionOf(request))) {
        response.set_redirect("/nemrix/loginpc");
        return;
    }
    serveDataFile(config_.dataFolder / "web", "main.html", response);
}

void DemoServer::serveLogOut(const httplib::Request& request, httplib::Response& response) {
    // The user must be looked up before endSession, since the session is the only way to the uid.
    if (const auto user = logins_.userOfSession(sessionOf(request))) {
        // Offline at once for the other pages, not when this page's last poll grows old.
        channel_.goOffline(user->userInfo.value("NUR_UUID", std::string()));
    }
    logins_.endSession(sessionOf(request));
    // The browser drops a cookie only when name and path match those it was set with, so the path
    // must stay the same as in serveLogIn. The page is served even when there was no session.
    response.set_header("Set-Cookie", sessionCookie + "=; Path=/nemrix/; Max-Age=0");
    serveDataFile(config_.dataFolder / "web", "logout.html", response);
}

// The lock page's password, checked for the session's own user: RESULT 1 when it is right.
void DemoServer::serveConfirmPassword(const httplib::Request& request,
                                      httplib::Response& response) const {
    const auto user = logins_.userOfSession(sessionOf(request));
    if (!user) {
        response.status = 401;
        sendJson(response, {{"RESULT", 0}});
        return;
    }
    // The whole request body is hashed as the password, so a trailing line break would count as
    // part of it.
    const bool right = passwordMatches(*user, md5Hex(request.body));
    std::cerr << "demo server: confirm-password " << user->fullId() << " "
              << (right ? "right" : "wrong") << std::endl;
    // A wrong password is still HTTP 200 with RESULT 0; the missing session above has the same
    // RESULT but status 401 and no FULL_ID.
    sendJson(response, {{"RESULT", right ? 1 : 0}, {"FULL_ID", user->fullId()}});
}

void DemoServer::serveUser(const httplib::Request& request, httplib::Response& response) const {
    const auto user = logins_.userOfSession(sessionOf(request));
    if (!user) {
        response.status = 401;
        sendJson(response, {{"RESULT", "FAIL"}});
        return;
    }
    sendJson(response, {{"RESULT", "SUCCESS"},
                        {"FULL_ID", user->fullId()},
                        {"USER_INFO", user->userInfo},
                        {"PERMISSION", user->permission}});
}

void DemoServer::serveAgentRequest(const httplib::Request& request, httplib::Response& response) {
    std::string why;
    // The relay address is this server's own route for answerRelayed, so the agent brings the
    // request back here. A missing user is passed on, not refused, because only some commands need
    // one; pageRequest decides and explains a refusal in why.
    const auto body =
        agent_.pageRequest(request.get_param_value("command"), serverRoot() + "/nemrix/agent/relay",
                           logins_.userOfSession(sessionOf(request)), why);
    if (!body) {
        response.status = 400;
        sendJson(response, {{"RESULT", "FAIL"}, {"ERROR", why}});
        return;
    }
    sendJson(response, *body);
}

}  // namespace demoserver
