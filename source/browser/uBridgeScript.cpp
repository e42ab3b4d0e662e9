/*
 * Builds the JavaScript that puts the bridge functions on a page's window, and decides which page
 * origins may have them. An origin is worked out twice, by BridgeOriginOf here and by originOf
 * inside the script, and both must write it the same way because they are compared as plain text.
 * BridgeScriptSource fills a fixed template with the marker, the origin list and the function
 * table. In the page, a call is checked for count and types, sent as JSON through prompt, and its
 * answer read as the first element of a JSON array.
 */
#include "uBridgeScript.h"

#include "uBridgeTable.h"
#include "uCommon_loopback.h"
#include "uCommon_network.h"
#include "uProductInfo.h"

#include <QJsonArray>
#include <QJsonDocument>

// Scheme and host are lowered and the default port is filled in, so equal origins become equal
// strings: an https address on host Web without a port and one on host web with port 443 both end
// in "web:443". Path, query and user name are dropped.
QString BridgeOriginOf(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    // A scheme other than these two has no default port. If none is given the text ends in a bare
    // colon, just as originOf in the script writes it.
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    const int port = url.port(defaultPort);
    return scheme + QStringLiteral("://") + url.host().toLower() + u':' +
           (port < 0 ? QString() : QString::number(port));
}

QStringList BridgeOrigins(const TProductUrlInfo& urls) {
    // Only the application's own pages: the file and resource servers serve what users
    // uploaded, and plain http is trusted only from the user's own server on this machine.
    QStringList origins;
    for (const QString& address : {urls.NemrixRoot, urls.Homepage}) {
        const QUrl url(address);
        const QString scheme = url.scheme().toLower();
        // https passes on any host, while http must pass both loopback tests. An unset address has
        // an empty scheme and drops out here, so the list can come out empty, and IsBridgeOrigin
        // is then false for every url.
        if (scheme != u"https" && !(scheme == u"http" && TCommonClass::IsLoopbackHost(url.host()) &&
                                    !TCommonClass::IsForeignLoopbackServer(url))) {
            continue;
        }
        const QString origin = BridgeOriginOf(url);
        // Two addresses that differ only in their path share an origin and leave one entry.
        if (!origin.isEmpty() && !origins.contains(origin)) {
            origins << origin;
        }
    }
    return origins;
}

bool IsBridgeOrigin(const QUrl& url, const QStringList& origins) {
    const QString origin = BridgeOriginOf(url);
    // The empty test comes first so that a page without a host cannot match, whatever the list
    // holds.
    return !origin.isEmpty() && origins.contains(origin);
}

namespace {

// The table as the script reads it: [name, kind, parameter letters, writable].
QString FunctionTableJson() {
    QJsonArray table;
    for (const TBridgeFunction& function : BridgeFunctions()) {
        // The script's define reads these entries by position, e[0] to e[3], so their order must
        // change in both places together. A writable forwarded function taking a string and an
        // integer arrives as its name, "F", "si" and true.
        table.append(QJsonArray{
            QString::fromLatin1(function.Name.data(), qsizetype(function.Name.size())),
            QString(QChar(static_cast<char>(function.Kind))),
            QString::fromLatin1(function.Params.data(), qsizetype(function.Params.size())),
            !function.ReadOnly});
    }
    return QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact));
}

// A QJsonDocument holds only an array or an object, so the single value is wrapped in an array and
// the two brackets are cut off again. Compact output puts no space inside them, so one character
// at each end is exact. Quotes and backslashes come out escaped, which makes the result usable as
// a script literal.
QString JsonText(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Everything the functions use is taken before any page script runs, so a page that replaces
// prompt, JSON, Function.prototype.call or the like cannot see the marker or change a call.
// The functions never throw: a mismatch or a refused call gives undefined.
constexpr char16_t kScript[] =
    uR"JS((function () {
'use strict';
var M = %MARKER%, O = %ORIGINS%, D = %TABLE%;
var w = window;
function originOf(text) {
  var u = new URL(text);
  var p = u.port || (u.protocol === 'https:' ? '443' : u.protocol === 'http:' ? '80' : '');
  if (u.hostname === '') { throw 0; }
  return u.protocol.slice(0, -1) + '://' + u.hostname.toLowerCase() + ':' + p;
}
try {
  // The address must be the application's and the document must hold its origin too: a
  // sandboxed frame has an opaque origin ("null"), a blank frame an address without a host.
  var here = originOf(String(w.location.href));
  if (originOf(String(w.origin)) !== here) { return; }
  var bound = false;
  for (var k = 0; k < O.length; k++) { if (O[k] === here) { bound = true; } }
  if (!bound) { return; }
} catch (e) { return; }
var P = w.prompt.bind(w), S = JSON.stringify, J = JSON.parse, A = Reflect.apply,
    IS = Object.is, DP = Object.defineProperty, C = console.log.bind(console),
    AL = w.addEventListener.bind(w), ST = w.setTimeout.bind(w);
// The one-way channel is the top document's, and only while it unloads.
var isTop = w.top === w, unloading = false;
function leaving(e) { if (e.isTrusted) { unloading = true; } }
AL('pagehide', leaving, true);
AL('unload', leaving, true);
AL('beforeunload', function (e) {
  if (e.isTrusted) { unloading = true; ST(function () { unloading = false; }, 0); }
}, true);
AL('pageshow', function (e) { if (e.isTrusted) { unloading = false; } }, true);
var NONE = {};
function fits(t, v) {
  switch (t) {
    case 's': return typeof v === 'string';
    case 'b': return typeof v === 'boolean';
    case 'i': return typeof v === 'number' && (v | 0) === v && !IS(v, -0);
    case 'o': return (typeof v === 'object' && v !== null) || typeof v === 'function';
    case 'f': return typeof v === 'function';
  }
  return false;
}
function send(name, args, forwarded) {
  var text = '{"f":' + S(name) + ',"a":[';
  for (var i = 0; i < args.length; i++) {
    var v = args[i];
    text += (i ? ',' : '') + (typeof v === 'object' || typeof v === 'function' ? '{}' : S(v));
  }
  text += ']}';
  var r = P(M, text);
  if (r === null && forwarded && isTop && unloading) {
    C(M + '\n' + text);  // prompt is refused while the page unloads: one way only
    return true;
  }
  if (typeof r !== 'string' || r === '') { return NONE; }
  return J(r)[0];
}
function define(e) {
  var name = e[0], kind = e[1], ps = e[2];
  var f = function () {
    var a = arguments;
    if (kind === 'N' || a.length !== ps.length) { return undefined; }
    for (var i = 0; i < ps.length; i++) { if (!fits(ps[i], a[i])) { return undefined; } }
    var r = send(name, a, kind === 'F');
    if (r === NONE) { return undefined; }
    if (ps === 'f') {
      var list = new Array(r.length);
      for (var j = 0; j < r.length; j++) { if (r[j] !== null) { list[j] = r[j]; } }
      try { return A(a[0], this, [list]); } catch (x) { return undefined; }
    }
    return r;
  };
  DP(w, name, {value: f, writable: e[3], enumerable: true, configurable: true});
}
for (var n = 0; n < D.length; n++) { define(D[n]); }
})();)JS";

}  // namespace

QString BridgeScriptSource(const QString& marker, const QStringList& origins) {
    QString script = QString::fromUtf16(kScript);
    // Each replace scans the whole text, including values already put in, so neither the marker
    // nor an origin may contain the name of a placeholder replaced later.
    script.replace(QStringLiteral("%MARKER%"), JsonText(marker));
    script.replace(
        QStringLiteral("%ORIGINS%"),
        QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(origins)).toJson(QJsonDocument::Compact)));
    script.replace(QStringLiteral("%TABLE%"), FunctionTableJson());
    return script;
}
