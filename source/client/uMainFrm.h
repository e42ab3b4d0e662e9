#pragma once
// TFrmNemrix: the client's main window. Created hidden at start; it receives the command line
// that a second start hands over.

#include <QWidget>

#include <memory>

class QSocketNotifier;

namespace platform::handover {
class Receiver;
struct Message;
}  // namespace platform::handover

class TFrmNemrix : public QWidget {
    Q_OBJECT
public:
    explicit TFrmNemrix(QWidget* parent = nullptr);
    ~TFrmNemrix() override;

    // The window class a second start looks for: the class name followed by ".UnicodeClass".
    static QString GetUnicodeClassName();

    // Hosts the main browser's view (the controller makes it); the window owns it from then on.
    void SetMainBrowserView(QWidget* view);
    // Brings the window up as the tray's "open" entry does.
    void OnFormOpen();
    // The "mainbottom" page's view goes into the bottom panel, which then shows.
    void ShowMainBottom(QWidget* view);
    // Moves the log-in view's notice panel out of sight.
    void HideLoginNotice();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ListenForHandOver();
    void OnHandOverWaiting();
    qint64 OnCopyData(const platform::handover::Message& message);

    std::unique_ptr<platform::handover::Receiver> FHandOver;
    QSocketNotifier* FHandOverNotifier = nullptr;
};

extern TFrmNemrix* FrmNemrix;
