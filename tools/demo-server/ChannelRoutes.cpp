/*
 * Lets logged-on pages list the users and pass packets to one another through a shared
 * MessageChannel. Each handler first turns the request into a user with userOf and answers 401
 * when there is none. A packet enters by the send route, is cut to seven texts by packetArgs, has
 * its sender compared with the session's user, and is posted under the receiver's uid. The
 * receiver's own poll, keyed by the same kind of uid, asks the channel for it.
 */
#include "ChannelRoutes.h"

#include <httplib.h>

#include <iostream>

namespace demoserver {

namespace {

using json = nlohmann::json;

// Gives an empty uid when the user's record lacks NUR_UUID.
std::string uidOf(const DemoUser& user) {
    return user.userInfo.value("NUR_UUID", std::string());
}

void reply(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json; charset=UTF-8");
}

// Nine texts as onSendMessageP2P gives them; the first seven travel on.
std::optional<json> packetArgs(const json& body) {
    // Anything but an array of seven to nine texts is refused as a whole, so the send handler can
    // read args[2] and args[6] as strings without further checks.
    const auto args = body.find("args");
    if (args == body.end() || !args->is_array() || args->size() < 7 || args->size() > 9) {
        return std::nullopt;
    }
    for (const json& arg : *args) {
        if (!arg.is_string()) {
            return std::nullopt;
        }
    }
    // Of nine texts the last two are dropped here, so the sender check and the delivery work on
    // the same seven.
    return json(std::vector<json>(args->begin(), args->begin() + 7));
}

}  // namespace

// The handlers keep references to channel and users, so both must outlive the server's last
// request; userOf is copied into each handler.
void routeChannel(httplib::Server& server, MessageChannel& channel, const DemoUsers& users,
                  UserOfRequest userOf) {
    server.Get("/nemrix/api/users",
               [&users, userOf](const httplib::Request& request, httplib::Response& response) {
                   if (!userOf(request)) {
                       reply(response, 401, {{"RESULT", "FAIL"}});
                       return;
                   }
                   json list = json::array();
                   for (const DemoUser& user : users.all()) {
                       list.push_back({{"uid", uidOf(user)},
                                       {"nick", user.userInfo.value("NUR_NIC", std::string())},
                                       {"userid", user.userId}});
                   }
                   reply(response, 200, {{"RESULT", "SUCCESS"}, {"USERS", list}});
               });
    server.Get("/nemrix/api/channel/poll",
               [&channel, userOf](const httplib::Request& request, httplib::Response& response) {
                   const auto user = userOf(request);
                   if (!user) {
                       reply(response, 401, {{"RESULT", "FAIL"}});
                       return;
                   }
                   // Only the presence of the parameter counts, not its value: wait=0 asks for the
                   // five-second wait too.
                   const auto wait = request.has_param("wait") ? std::chrono::milliseconds(5000)
                                                               : std::chrono::milliseconds(0);
                   const auto messages = channel.poll(uidOf(*user), wait);
                   reply(response, 200,
                         {{"RESULT", "SUCCESS"},
                          {"MESSAGES", messages},
                          {"ONLINE", channel.online()},
                          {"CLIENT_IP", request.remote_addr}});
               });
    server.Post("/nemrix/api/channel/send",
                [&channel, userOf](const httplib::Request& request, httplib::Response& response) {
                    const auto user = userOf(request);
                    if (!user) {
                        reply(response, 401, {{"RESULT", "FAIL"}});
                        return;
                    }
                    // With exceptions turned off, broken JSON becomes a discarded value that is
                    // not an object, and so ends in the same 400 as a packet of the wrong shape.
                    const json body = json::parse(request.body, nullptr, false);
                    const auto args = body.is_object() ? packetArgs(body) : std::nullopt;
                    if (!args) {
                        reply(response, 400, {{"RESULT", "FAIL"}, {"REASON", "not a packet"}});
                        return;
                    }
                    // A page speaks only for its own user: the body's sender must be the session's.
                    const std::string sender = senderUidOfBody((*args)[6].get<std::string>());
                    if (sender != uidOf(*user)) {
                        std::cerr << "demo server: channel: refused a packet of " << user->fullId()
                                  << " posing as \"" << sender << "\"" << std::endl;
                        reply(response, 403, {{"RESULT", "FAIL"}, {"REASON", "sender"}});
                        return;
                    }
                    const std::string to = (*args)[2].get<std::string>();
                    // The "from" field comes from the session, not from the packet's text.
                    if (!channel.post(to, {{"args", *args}, {"from", uidOf(*user)}})) {
                        reply(response, 409, {{"RESULT", "FAIL"}, {"REASON", "offline or full"}});
                        return;
                    }
                    reply(response, 200, {{"RESULT", "SUCCESS"}});
                });
}

}  // namespace demoserver
