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

private:
    void ListenForHandOver();
    void OnHandOverWaiting();
    qint64 OnCopyData(const platform::handover::Message& message);

    std::unique_ptr<platform::handover::Receiver> FHandOver;
    QSocketNotifier* FHandOverNotifier = nullptr;
};

extern TFrmNemrix* FrmNemrix;
