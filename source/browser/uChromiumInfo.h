#pragma once
// TChromiumInfo: the one host of the client's browsers. It owns the scheme handlers that the
// runtime's profile serves.

#include <QObject>

class QWebEngineProfile;
class TNotFoundSchemeHandler;
class TDesktopMediaInterceptor;

class TChromiumInfo : public QObject {
    Q_OBJECT
public:
    explicit TChromiumInfo(QObject* parent = nullptr);
    ~TChromiumInfo() override;

    // Registers the handlers of "local", "localres" and the "desktop-media" host on profile.
    void RegisterSchemeHandlers(QWebEngineProfile* profile);

private:
    TNotFoundSchemeHandler* FFileScheme = nullptr;
    TNotFoundSchemeHandler* FFileResourceScheme = nullptr;
    TNotFoundSchemeHandler* FDesktopMediaScheme = nullptr;
    TDesktopMediaInterceptor* FDesktopMediaInterceptor = nullptr;
};

extern TChromiumInfo* ChromiumInfo;
