// Opening a skinned window that hosts a WebEngine view and showing its first page, beside a
// bare QWebEngineView window doing the same; medians and their ratio from one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "uFrmBase.h"
#include "uWebViewBrowser.h"

namespace {

constexpr int Runs = 15;
const QString Page = QStringLiteral(
    "<html><body style='margin:0'><h1>첫 페이지</h1><p>first page</p></body></html>");

// A native handle exists only once the window has been created on the platform, so it is tested
// before isExposed() is called on it. Visible alone is not enough, since a shown window may not be
// exposed yet.
bool Shown(QWidget& window) {
    return window.isVisible() && window.windowHandle() != nullptr &&
           window.windowHandle()->isExposed();
}

// Milliseconds from creating the window to its page loaded and the window on screen.
template <typename Open>
double TimeOne(Open open) {
    QElapsedTimer timer;
    timer.start();
    bool loaded = false;
    QWidget* window = nullptr;
    QWebEngineView* view = open(window, loaded);
    // Waiting here runs the event loop, which delivers both loadFinished and the expose event. A
    // load that fails leaves loaded false, so it ends in the 30-second limit and stops the program
    // instead of entering a time.
    if (!QTest::qWaitFor([&] { return loaded && Shown(*window); }, 30000)) {
        std::fprintf(stderr, "a window did not show its page\n");
        std::exit(1);
    }
    // Read before the deletes, so tearing the window down is not counted.
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    delete window;
    // OpenBare returns null, which makes this a no-op there, because its view is the window
    // itself.
    delete view;
    // Runs the event loop briefly so that events left by the teardown do not fall into the next
    // timing.
    QTest::qWait(50);
    return elapsed;
}

QWebEngineView* OpenBare(QWidget*& window, bool& loaded) {
    auto* view = new QWebEngineView();
    // The lambda holds a reference to a local of TimeOne, so the view must be deleted before
    // TimeOne returns.
    QObject::connect(view, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = ok; });
    view->resize(500, 500);
    view->setHtml(Page);
    view->show();
    window = view;
    return nullptr;
}

QWebEngineView* OpenSkinned(QWidget*& window, bool& loaded) {
    WindowOptions o;
    o.FormKeyName = QStringLiteral("bench");
    o.DirectName = QStringLiteral("bench:1");
    o.Width = 500;
    o.Height = 500;
    o.Registered = true;
    auto* form = new TFrmBase(o, nullptr);
    auto* view = new QWebEngineView();
    QObject::connect(view, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = ok; });
    HostWebView(form, view, false);
    view->setHtml(Page);
    form->DoShowFormStart(false);
    window = form;
    return view;  // the browser host's to delete, as in the client
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With 15 runs this is index 7, the eighth smallest. The list must not be empty.
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("nemrix-bench-forms-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    setenv("NEMRIX_HKCU_PATH", (root / "HKCU.db").c_str(), 1);
    setenv("NEMRIX_HKLM_PATH", (root / "HKLM.db").c_str(), 1);
    // The final 0 keeps a platform already chosen in the environment; the two paths above are
    // overwritten instead.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt reads this attribute when the application object is built, so it has to be set first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TimeOne(OpenBare);  // warm the browser processes up once
    std::vector<double> bare, skinned;
    for (int run = 0; run < Runs; ++run) {
        // The two kinds alternate, so a slow spell on the machine touches both lists.
        bare.push_back(TimeOne(OpenBare));
        skinned.push_back(TimeOne(OpenSkinned));
    }
    const double b = Median(bare), s = Median(skinned);
    std::printf("bare QWebEngineView window: median %.1f ms\n", b);
    std::printf("skinned window with view:   median %.1f ms\n", s);
    std::printf("ratio skinned/bare: %.2f\n", s / b);
    std::filesystem::remove_all(root);
    return 0;
}
