/*
 * Pure checks on an outgoing request: whether it can be read from a local copy, whether the
 * application itself made it, and whether it shows that the server ended the session. For a local
 * copy, LocalResourceRewrite filters by kind and extension, then tries each root through
 * GetLocalResource, which relies on FileUnderRoots to confirm the file.
 */
#include "ResourceRequestRule.h"

#include "LocalSchemeRule.h"
#include "uBridgeScript.h"

#include <QDir>
#include <QFileInfo>

QList<TLocalCopyRoot> LocalCopyRoots(const QString& fileRoot, const QString& resourceRoot,
                                     const QString& resourcesPath,
                                     const QString& resourcesImgPath) {
    // Prefix and folder both end in "/", so the rest of an address can be appended directly:
    // "/pc/images/a.png" under the resource server maps to "/pc/images/a.png" under
    // resourcesImgPath.
    return {
        {fileRoot + QStringLiteral("/upload/chatbg/"), resourcesPath + QStringLiteral("/chatbg/")},
        {resourceRoot + QStringLiteral("/pc/images/"),
         resourcesImgPath + QStringLiteral("/pc/images/")},
        {resourceRoot + QStringLiteral("/images/new_emoticon/"),
         resourcesImgPath + QStringLiteral("/images/new_emoticon/")},
        {resourceRoot + QStringLiteral("/images/new_images/"),
         resourcesImgPath + QStringLiteral("/images/new_images/")},
    };
}

std::optional<QUrl> GetLocalResource(const QString& prefix, const QString& folder,
                                     const QString& url) {
    if (prefix.isEmpty() || !url.startsWith(prefix) || !QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    // Resolved and checked to stay inside the folder, whatever the rest of the address holds.
    const std::optional<QString> file = FileUnderRoots(folder + url.mid(prefix.size()), {folder});
    if (!file) {
        return std::nullopt;
    }
    return QUrl::fromEncoded("localres://" + QUrl::toPercentEncoding(*file, "/"));
}

std::optional<QUrl> LocalResourceRewrite(const QString& url, TRequestKind kind, bool useHttps,
                                         const QList<TLocalCopyRoot>& roots) {
    // An address that already uses "localres" is left alone, so a rewritten request is not
    // rewritten again.
    if (useHttps || (kind != TRequestKind::Image && kind != TRequestKind::Xhr) ||
        url.startsWith(QLatin1String("localres://"))) {
        return std::nullopt;
    }
    const qsizetype dot = url.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : url.mid(dot).toLower();
    if (extension != u".png" && extension != u".jpg" && extension != u".gif") {
        return std::nullopt;
    }
    // The first root with an existing copy wins. When none has one, the result is empty and the
    // request keeps its own address.
    for (const TLocalCopyRoot& root : roots) {
        if (std::optional<QUrl> local =
                GetLocalResource(root.ServerPrefix, root.LocalFolder, url)) {
            return local;
        }
    }
    return std::nullopt;
}

bool IsApplicationRequest(const QUrl& initiator, const QUrl& firstPartyUrl, bool topPageLoad,
                          const QStringList& origins) {
    if (!IsBridgeOrigin(firstPartyUrl, origins)) {
        return false;
    }
    // Without an initiator only a top page load counts; a subresource with none is refused even
    // when the top page is on a listed origin.
    if (initiator.isEmpty()) {
        return topPageLoad;
    }
    return IsBridgeOrigin(initiator, origins);
}

std::optional<TLogoutWatch> WatchSilentLogout(const QString& url, const QString& rootUrl,
                                              int loginState, const QString& mainFrameUrl) {
    // An empty root must end here, because the second test would otherwise match "loginpc?lang="
    // on any server.
    if (rootUrl.isEmpty() || (url != rootUrl + QStringLiteral("login") &&
                              !url.contains(rootUrl + QStringLiteral("loginpc?lang=")))) {
        return std::nullopt;
    }
    const QString state = QString::number(loginState);
    // Up to state 2 a request for the log-in page belongs to logging in and is only logged. From 3
    // on, LoggedOut is true and the line also holds the main frame's address and the root.
    if (loginState <= 1) {
        return TLogoutWatch{QStringLiteral("BeforeResourceLoad lsLogin : ") + state, false};
    }
    if (loginState == 2) {
        return TLogoutWatch{QStringLiteral("BeforeResourceLoad lsLoginCheck : ") + state, false};
    }
    return TLogoutWatch{QStringLiteral("BeforeResourceLoad FAIL 0 - ") + url +
                            QStringLiteral(" - ") + mainFrameUrl + QStringLiteral(" - ") + rootUrl +
                            QStringLiteral(" : ") + state,
                        true};
}
