#pragma once
// The demo web application's routes for the page-to-page channel and the list of users.

#include <functional>
#include <optional>

#include "DemoUsers.h"
#include "MessageChannel.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace demoserver {

using UserOfRequest = std::function<std::optional<DemoUser>(const httplib::Request&)>;

// GET  /nemrix/api/users          the demo users (uid, nick, id) for the page's chooser
// GET  /nemrix/api/channel/poll   this user's messages (a long poll), who is online, the address
//                                 the server sees
// POST /nemrix/api/channel/send   {"args": [...]} for the user args[2]; args[6]'s sender must be
//                                 the poster
void routeChannel(httplib::Server& server, MessageChannel& channel, const DemoUsers& users,
                  UserOfRequest userOf);

}  // namespace demoserver
