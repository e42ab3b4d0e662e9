#pragma once
// TCommonClass: whether a plain-http server on this machine is the user's own
// (uCommon_loopback.cpp).

#include <QUrl>

namespace TCommonClass {

// An http address of this machine (IsLoopbackHost) where a socket of another user listens:
// plain http is the user's own only when every listener there belongs to the user or root. Each
// change of the answer for a host and port is logged with the owners found. Other addresses
// (https, other hosts) are not this rule's to judge and give false. The answer is kept for half
// a second: the bridge asks on every call.
bool IsForeignLoopbackServer(const QUrl& address);
// Forgets the kept answers: a page about to load is judged by who listens now.
void ForgetLoopbackAnswers();

}  // namespace TCommonClass
