#include "WebView.h"

#include "WebPage.h"
#include "uChromiumInfo.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>

namespace {

// True when the focused element of the page takes text: Escape belongs to it then. Runs in the
// application's own script world, out of the page's reach.
const char* const FocusInEditableScript = R"JS((function () {
  var e = document.activeElement;
  while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;
  if (!e) return false;
  if (e.isContentEditable || e.tagName === 'TEXTAREA' || e.tagName === 'SELECT') return true;
  if (e.tagName !== 'INPUT') return false;
  var notText = ['button', 'checkbox', 'radio', 'submit', 'reset', 'image', 'file', 'color',
                 'range', 'hidden'];
  return notText.indexOf((e.type || '').toLowerCase()) < 0;
})())JS";

}  // namespace

WebView::WebView(WebPage* page, TChromiumInfo* host, QWidget* parent)
    : QWebEngineView(parent), FPage(page), FHost(host) {
    setPage(page);
    setAcceptDrops(true);
}

void WebView::childEvent(QChildEvent* event) {
    // Keys go to the render widget the engine adds as a child; watch it when it comes.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
    QWebEngineView::childEvent(event);
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == focusProxy() && event->type() == QEvent::FocusIn) {
        OnFocusIn();
    }
    if (watched == focusProxy() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            OnEscapePressed();
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

void WebView::OnFocusIn() {
    if (!FHost) {
        return;
    }
    // The page takes focus on its own only when its settings let navigation focus it (off for
    // every page of the client); whatever reaches the view here comes from the user or the
    // window system.
    if (FHost->OnSetFocus(*FPage, TFocusSource::System)) {
        QTimer::singleShot(0, this, [this] {
            if (QWidget* proxy = focusProxy(); proxy && proxy->hasFocus()) {
                proxy->clearFocus();
            }
        });
        return;
    }
    FHost->OnGotFocus(*FPage);
}

void WebView::OnEscapePressed() {
    QPointer<WebPage> page = FPage;
    FPage->runJavaScript(QString::fromLatin1(FocusInEditableScript),
                         QWebEngineScript::ApplicationWorld,
                         [host = FHost, page](const QVariant& result) {
                             if (page && host) {
                                 host->OnEscapeKey(*page, result.toBool());
                             }
                         });
}

void WebView::contextMenuEvent(QContextMenuEvent* event) {
    // The engine's own menu never shows; the host shows its edit menu over editable fields.
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (FHost && request) {
        FHost->OnContextMenu(
            *FPage, mapToGlobal(request->position()),
            request->isContentEditable() ||
                request->editFlags().testFlag(QWebEngineContextMenuRequest::CanPaste),
            request->editFlags());
    }
    event->accept();
}

namespace {

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

}  // namespace

void WebView::dragEnterEvent(QDragEnterEvent* event) {
    if (FHost) {
        FHost->OnDragEnter(*FPage, LocalFiles(event->mimeData()));
    }
    QWebEngineView::dragEnterEvent(event);
}

void WebView::dropEvent(QDropEvent* event) {
    // Before the engine has it: the page asks for the paths as its drop handler runs.
    if (FHost) {
        FHost->OnDrop(*FPage, LocalFiles(event->mimeData()));
    }
    QWebEngineView::dropEvent(event);
}
