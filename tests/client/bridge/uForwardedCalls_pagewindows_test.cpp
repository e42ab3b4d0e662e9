// The page's image and print windows from a real page on a real display: a screen area dragged
// out with the pointer and a picture put on the X clipboard reach the page as JPEG data URLs,
// and a text printed from the page lands in a PDF with its line breaks.

#include "PageWindowFixture.h"
#include "RecordingDmMainHost.h"
#include "uHandWritingToDataURLFrm.h"
#include "uImageToDataURLFrm.h"
#include "uLogThread.h"
#include "uMainDM.h"
#include "uPrintPreviewFrm.h"
#include "uSkinScheme.h"

#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Red and blue differ by 30, more than the 24 that NearKnown allows, so a picture with the two
// swapped would not pass.
const QColor Known(30, 160, 60);

// A screen colour within distance of expected in each part.
bool Near(const QColor& c, const QColor& expected, int distance = 12) {
    // The bound itself is excluded: with 12, a part may be off by 11 at most. Alpha is not
    // compared.
    return qAbs(c.red() - expected.red()) < distance &&
           qAbs(c.green() - expected.green()) < distance &&
           qAbs(c.blue() - expected.blue()) < distance;
}

// Wider than the default because it judges pictures that went through JPEG, which changes colours
// slightly.
bool NearKnown(const QColor& c) {
    return Near(c, Known, 24);
}

// Adds to the page fixture a data module on a recording host, a log folder of the test's own and a
// real pointer. Tests drive the windows through X events and read the results back from the page's
// window.images.
class PageWindows : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        // Logging goes to the test's folder, so LogLinesWith does not pick up lines from
        // elsewhere.
        LogThread->SetLogFolder(path("logs"));
        DmMain = new TDmMain(dmHost);
    }
    void TearDown() override {
        // Goes before the base fixture is torn down. The host it was given is a member of the test
        // and still exists at this point.
        delete DmMain;
        DmMain = nullptr;
        PageWindowTest::TearDown();
    }

    // The hand-overs the page received.
    QJsonArray Images() {
        // The page turns its list into one string, which is parsed here; a result that is no JSON
        // array gives an empty list.
        return QJsonDocument::fromJson(Page("JSON.stringify(window.images)").toString().toUtf8())
            .array();
    }
    // A URL of another kind gives a null image, so callers check isNull or the size before
    // trusting pixels.
    static QImage Decoded(const QJsonObject& image) {
        const QString url = image["url"].toString();
        const QString head = QStringLiteral("data:image/jpeg;base64,");
        if (!url.startsWith(head)) {
            return {};
        }
        return QImage::fromData(QByteArray::fromBase64(url.mid(head.size()).toLatin1()), "JPEG");
    }
    void Click(QWidget* widget) {
        // The pointer works in screen coordinates. The pauses run the event loop, so the widget
        // sees the pointer arrive before the press, and the press before the release.
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        pointer.moveTo(at.x(), at.y());
        QTest::qWait(100);
        pointer.press();
        QTest::qWait(60);
        pointer.release();
    }

    // Once the capture overlay is up, the user drags from one screen point to another.
    void DragWhenShown(QPoint from, QPoint to) {
        // Must be called before the page's call that opens the overlay. The points are captured by
        // value because the handler runs after this method has returned.
        WhenShown<QWidget>([this, from, to](QWidget*) { windowtest::Drag(pointer, from, to); },
                           "FrmCaptureArea");
    }

    // The lines of the client's "EVENT" log that hold text, once one does.
    QStringList LogLinesWith(const QString& text) {
        QStringList lines;
        (void)QTest::qWaitFor(
            [&] {
                // Each poll reads the files again from the start, so lines found by an earlier
                // poll must go or they would count twice.
                lines.clear();
                for (QDirIterator it(path("logs"), {QStringLiteral("EVENT*.log")}, QDir::Files,
                                     QDirIterator::Subdirectories);
                     it.hasNext();) {
                    QFile file(it.next());
                    if (file.open(QIODevice::ReadOnly)) {
                        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                            if (line.contains(text)) {
                                lines << line.trimmed();
                            }
                        }
                    }
                }
                // Stops at the first poll that finds a line; after ten seconds without one the
                // result is empty.
                return !lines.isEmpty();
            },
            10000);
        return lines;
    }

    // The user presses Tab until target has the keyboard focus in window.
    static bool TabTo(QWidget& window, QWidget* target) {
        // The limit of 20 ends the loop when the target cannot be reached by Tab. A target that
        // already has the focus needs no key press.
        for (int presses = 0; presses < 20 && window.focusWidget() != target; ++presses) {
            if (!Xdotool({"key", "Tab"}) ||
                !QTest::qWaitFor([&] { return window.focusWidget() != nullptr; }, 5000)) {
                return false;
            }
            QTest::qWait(50);
        }
        return window.focusWidget() == target;
    }

    RecordingDmMainHost dmHost;
    testsupport::XTestPointer pointer{windowtest::TestDisplay()};
};

TEST_F(PageWindows, ADraggedScreenAreaReachesThePageAsAJpegOfWhatWasThere) {
    ASSERT_TRUE(pointer.ok());
    QWidget target;
    // Without a frame the geometry below is all plain colour, and staying on top keeps other
    // windows from covering it.
    target.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    target.setAutoFillBackground(true);
    QPalette palette = target.palette();
    palette.setColor(QPalette::Window, Known);
    target.setPalette(palette);
    // Covers x 500 to 740 and y 300 to 460, so the drag from 520,320 to 680,420 stays at least 20
    // pixels inside.
    target.setGeometry(500, 300, 240, 160);
    ASSERT_TRUE(windowtest::ShowAndWait(target));
    OpenChat();

    DragWhenShown({520, 320}, {680, 420});
    Call("pcFuncGetCaptureRectangle('chat:1')");

    auto* window = WaitForWindow<TFrmImageToDataURL>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Kind(), "capture");
    // The drag spans 680 - 520 = 160 pixels; the tolerance of 2 allows for how its end points are
    // counted.
    EXPECT_NEAR(window->Picture().width(), 160, 2);
    // The captured file was taken in and deleted.
    EXPECT_TRUE(QDir(path("local/tmp")).entryList(QDir::Files).isEmpty());
    // On top for its first half second only.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }, 3000));
    // Changing a window's flags in Qt hides it until it is shown again, so its exposure is awaited
    // before the grab and the click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    // The coloured window stays on top and could otherwise cover the image window in the
    // screenshot.
    target.hide();
    QTest::qWait(500);
    EXPECT_TRUE(
        windowtest::Grab(*window).save(windowtest::ScreenshotPath("client/image-window-capture")));

    Click(window->LblOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Images().size() == 1; }, 10000));
    const QJsonObject image = Images().at(0).toObject();
    EXPECT_EQ(image["kind"].toString(), "capture");
    EXPECT_EQ(image["name"].toString(), "chat:1");
    EXPECT_TRUE(image["path"].toString().startsWith(path("local/tmp/capture_")));
    // The size is that of the JPEG file on disk, while the length below counts the characters of
    // the whole data URL, its head included.
    EXPECT_EQ(image["size"].toInteger(), QFileInfo(image["path"].toString()).size());
    EXPECT_EQ(image["length"].toInteger(), image["url"].toString().size());
    const QImage picture = Decoded(image);
    ASSERT_FALSE(picture.isNull());
    EXPECT_NEAR(picture.width(), 160, 2);
    EXPECT_NEAR(picture.height(), 100, 2);
    // Near two opposite corners and in the middle. Even with a picture 2 pixels short, all three
    // points lie inside it.
    for (const QPoint at : {QPoint(5, 5), QPoint(80, 50), QPoint(150, 90)}) {
        EXPECT_TRUE(NearKnown(picture.pixelColor(at))) << at.x() << "," << at.y();
    }
}

TEST_F(PageWindows, TheMainWindowsCaptureOpensNoImageWindowAndEscapeCancelsIt) {
    ASSERT_TRUE(pointer.ok());
    DragWhenShown({100, 100}, {200, 200});
    Call("pcFuncGetCaptureRectangle('app-main:0')");
    // There is no event for a window that does not open, so the test gives it time and then looks
    // once more for half a second.
    QTest::qWait(1000);
    EXPECT_EQ(WaitForWindow<TFrmImageToDataURL>({}, 500), nullptr);

    OpenChat();
    // The same call for the chat window, but with Escape in place of the drag: this time the
    // missing window comes from the cancelling and not from the caller's name.
    WhenShown<QWidget>([](QWidget*) { Xdotool({"key", "Escape"}); }, "FrmCaptureArea");
    Call("pcFuncGetCaptureRectangle('chat:1')");
    QTest::qWait(1000);
    EXPECT_EQ(WaitForWindow<TFrmImageToDataURL>({}, 500), nullptr);
    EXPECT_TRUE(Images().isEmpty());
}

TEST_F(PageWindows, TheClipboardsPictureArrivesShrunkToTheLimitAndTextGivesAnEmptyPreview) {
    ASSERT_TRUE(pointer.ok());
    OpenChat();
    // Twice as wide as the picture expected below: 4000 by 1000 is halved to 2000 by 500, which
    // keeps the shape.
    QImage wide(4000, 1000, QImage::Format_RGB32);
    wide.fill(Known);
    const QString png = path("wide.png");
    ASSERT_TRUE(wide.save(png));
    std::string error;
    // Another process owns the clipboard, so the picture has to travel through X. With -quiet
    // xclip stays in the foreground, which leaves a child to terminate later.
    auto xclip = platform::process::startChild(
        {"/usr/bin/xclip",
         {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png.toStdString()}},
        &error);
    ASSERT_TRUE(xclip) << error;
    // xclip does not tell when it has taken the selection, hence a fixed wait.
    QTest::qWait(500);

    Call("pcFuncPasteClipboardImage('chat:1', {})");
    auto* window = WaitForWindow<TFrmImageToDataURL>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Picture().size(), QSize(2000, 500));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    QTest::qWait(300);
    EXPECT_TRUE(windowtest::Grab(*window).save(
        windowtest::ScreenshotPath("client/image-window-clipboard")));
    Click(window->LblOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Images().size() == 1; }, 10000));
    const QJsonObject image = Images().at(0).toObject();
    EXPECT_EQ(image["kind"].toString(), "clipboard");
    const QImage picture = Decoded(image);
    EXPECT_EQ(picture.size(), QSize(2000, 500));
    EXPECT_TRUE(NearKnown(picture.pixelColor(1000, 250)));
    // An X selection is served by its owner on request, so xclip had to live until the picture had
    // arrived.
    xclip->terminate();

    // Text on the clipboard: the window still shows, empty; Escape closes it without a call.
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    // The second call names a window that this test has not opened.
    Call("pcFuncPasteClipboardImage('chat:1', {}); pcFuncPasteClipboardImage('gone:9', {})");
    // The window is deleted when it closes. A QPointer turns null then, which the wait below
    // relies on.
    QPointer<TFrmImageToDataURL> empty = WaitForWindow<TFrmImageToDataURL>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Picture().isNull());
    ASSERT_TRUE(windowtest::WaitActive(*empty));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty.isNull(); }, 10000));
    QTest::qWait(300);
    // Still the one picture from the first half: neither the empty window nor the second call
    // handed anything over.
    EXPECT_EQ(Images().size(), 1);
}

// Whether a pixel of area in picture comes near colour: text, drawn smoothed into its ground.
bool HasColour(const QImage& picture, const QRect& area, const QColor& colour) {
    // QRect's bottom and right are the last row and column inside it, so both loops include them.
    // The area has to lie within the picture.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Thin strokes may not reach the full colour anywhere, so the distance is wider than
            // for flat areas.
            if (Near(picture.pixelColor(x, y), colour, 64)) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(PageWindows, EnterUsesThePictureAndTheDrawingAndTheBarWearsTheUsersColours) {
    ASSERT_TRUE(pointer.ok());
    const QColor buttonBg(0x80, 0x20, 0x20), buttonText(0xff, 0xff, 0xff),
        buttonOver(0xff, 0xff, 0x00), barBg(0x20, 0x40, 0x80), barLine(0xff, 0x80, 0x00),
        captionLine(0x00, 0xc0, 0xc0);
    MyInfo.AppColorScheme = QStringList(16, QString());
    (*MyInfo.AppColorScheme)[ButtonBgColor] = buttonBg.name();
    (*MyInfo.AppColorScheme)[ButtonTextColor] = buttonText.name();
    (*MyInfo.AppColorScheme)[ButtonTextColorOver] = buttonOver.name();
    (*MyInfo.AppColorScheme)[PanelBottomColor] = barBg.name();
    (*MyInfo.AppColorScheme)[BorderOuterColor] = barLine.name();
    (*MyInfo.AppColorScheme)[BorderInnerColor] = captionLine.name();
    // Opened after the colours are in place, so the windows that follow are built with them.
    OpenChat();
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Known);
    QGuiApplication::clipboard()->setImage(picture);

    Call("pcFuncPasteClipboardImage('chat:1', {})");
    auto* window = WaitForWindow<TFrmImageToDataURL>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(windowtest::WaitActive(*window));
    QTest::qWait(300);
    const auto* bar = window->findChild<QWidget*>(QStringLiteral("PnlBottom"));
    ASSERT_NE(bar, nullptr);
    // The grab shows the whole window, so the button's place is converted to window coordinates
    // first; the same goes for the bar.
    const QRect use(window->LblOK->mapTo(window, QPoint(0, 0)), window->LblOK->size());
    const QPoint barAt = bar->mapTo(window, QPoint(0, 0));
    QImage shown = windowtest::Grab(*window);
    shown.save(windowtest::ScreenshotPath("client/image-window-scheme"));
    EXPECT_TRUE(
        Near(shown.pixelColor(window->PanelBase()->mapTo(window, QPoint(4, 0))), captionLine));
    // The top row of the bar is its line and the middle its ground, both probed 4 pixels in from
    // the left edge.
    EXPECT_TRUE(Near(shown.pixelColor(barAt + QPoint(4, 0)), barLine));
    EXPECT_TRUE(Near(shown.pixelColor(barAt + QPoint(4, bar->height() / 2)), barBg));
    // Close to the corner, to stay clear of the text in the middle.
    EXPECT_TRUE(Near(shown.pixelColor(use.topLeft() + QPoint(2, 2)), buttonBg));
    EXPECT_TRUE(HasColour(shown, use, buttonText));
    // Shows that the hover colour is absent beforehand, so finding it later can be put down to the
    // mouse.
    EXPECT_FALSE(HasColour(shown, use, buttonOver));
    // Under the mouse the use button's text takes the hover colour.
    const QPoint start = window->mapToGlobal(QPoint(40, 40));
    // Starts away from the button and glides onto it, so the button sees the pointer enter.
    pointer.moveTo(start.x(), start.y());
    windowtest::Glide(pointer, start, window->mapToGlobal(use.center()));
    // The repaint comes some time after the move, so a new grab is taken at each try.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return HasColour(windowtest::Grab(*window), use, buttonOver); }, 5000));

    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Images().size() == 1; }, 10000));
    EXPECT_EQ(Images().at(0).toObject()["kind"].toString(), "clipboard");
    // At 300 by 200 the picture is below the limit and arrives unscaled.
    EXPECT_EQ(Decoded(Images().at(0).toObject()).size(), picture.size());

    // Enter acts on the button that has the focus: with "취소" focused it cancels.
    Call("pcFuncShowHandWritingForm('chat:1')");
    QPointer<TFrmHandWritingToDataURL> cancelled = WaitForWindow<TFrmHandWritingToDataURL>();
    ASSERT_NE(cancelled, nullptr);
    ASSERT_TRUE(windowtest::WaitActive(*cancelled));
    // Reaches the button with the keyboard, because a click on it would already cancel.
    ASSERT_TRUE(TabTo(*cancelled, cancelled->LblCancel));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled.isNull(); }, 10000));
    QTest::qWait(300);
    // The count is unchanged, so cancelling sent no drawing.
    EXPECT_EQ(Images().size(), 1);

    // Elsewhere Enter uses the drawing.
    Call("pcFuncShowHandWritingForm('chat:1')");
    auto* pad = WaitForWindow<TFrmHandWritingToDataURL>();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(windowtest::WaitActive(*pad));
    // The keypad's Enter is a different key from Return, so this covers the second of the two.
    ASSERT_TRUE(Xdotool({"key", "KP_Enter"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Images().size() == 2; }, 10000));
    EXPECT_EQ(Images().at(1).toObject()["kind"].toString(), "handwriting");
}

TEST_F(PageWindows, StrokesDrawnOnThePadReachThePageAndUndoRemovesTheLast) {
    ASSERT_TRUE(pointer.ok());
    OpenChat();
    Call("pcFuncShowHandWritingForm('app-main:0'); pcFuncShowHandWritingForm('chat:1')");
    auto* pad = WaitForWindow<TFrmHandWritingToDataURL>();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(windowtest::WaitActive(*pad));
    QTest::qWait(300);
    // Strokes are given relative to the drawing area, so the same numbers serve as pixel positions
    // in the finished picture.
    const QPoint origin = pad->ImageMain->mapToGlobal(QPoint(0, 0));
    // Two pencil strokes, then a rectangle; Ctrl+Z takes the rectangle back.
    windowtest::Drag(pointer, origin + QPoint(40, 60), origin + QPoint(300, 60));
    windowtest::Drag(pointer, origin + QPoint(40, 160), origin + QPoint(300, 160));
    Click(pad->ToolButtons[2]);
    windowtest::Drag(pointer, origin + QPoint(100, 250), origin + QPoint(400, 400));
    // The index counts from zero: three drags leave it at 2, and undoing one brings it to 1.
    ASSERT_EQ(pad->Pad().SnapshotIndex(), 2);
    QTest::qWait(300);
    EXPECT_TRUE(windowtest::Grab(*pad).save(windowtest::ScreenshotPath("client/handwriting-pad")));
    // With Shift held the shortcut must not undo, so the index stays where it was.
    ASSERT_TRUE(Xdotool({"key", "ctrl+shift+z"}));
    QTest::qWait(300);
    EXPECT_EQ(pad->Pad().SnapshotIndex(), 2);
    ASSERT_TRUE(Xdotool({"key", "ctrl+z"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pad->Pad().SnapshotIndex() == 1; }, 5000));

    Click(pad->LblOK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Images().size() == 1; }, 10000));
    const QJsonObject image = Images().at(0).toObject();
    EXPECT_EQ(image["kind"].toString(), "handwriting");
    EXPECT_EQ(image["name"].toString(), "chat:1");
    EXPECT_TRUE(image["path"].toString().startsWith(path("local/tmp/handwriting_")));
    const QImage drawing = Decoded(image);
    ASSERT_FALSE(drawing.isNull());
    // Each stroke runs from x 40 to 300, so 170 is its middle; the rows 60 and 160 are those of
    // the two strokes.
    EXPECT_LT(qGray(drawing.pixel(170, 60)), 80);
    EXPECT_LT(qGray(drawing.pixel(170, 160)), 80);
    // The rectangle's right side ran along x = 400 from y 250 to 400, through this point.
    EXPECT_GT(qGray(drawing.pixel(400, 330)), 200);  // the rectangle's right edge is gone
}

TEST_F(PageWindows, APrintedTextLandsInThePdfWithItsLineBreaks) {
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(windowtest::ShowAndWait(*FrmNemrix));
    const QString pdf = path("printed.pdf");
    QRect previewGeometry, workArea;
    bool printDialogAnswered = false;
    // The preview and the print dialog run modally: the user's steps come from the loop.
    WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
        // Copied now and compared after the dialog has closed. The expected place is the screen's
        // free area less 30 pixels on each side.
        previewGeometry = preview->geometry();
        workArea = preview->screen()->availableGeometry().adjusted(30, 30, -30, -30);
        // Gives the preview time to lay out its pages before the screenshot and the print.
        QTest::qWait(1500);
        windowtest::Grab(*preview).save(windowtest::ScreenshotPath("client/print-preview"));
        // The test's printer: a PDF file.
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        // Set before the button is clicked, so the print goes to this file.
        preview->printer()->setOutputFileName(pdf);
        // The button is found by its action's English text, so this step depends on Qt's own
        // dialogs being untranslated.
        for (QToolButton* button : preview->findChildren<QToolButton*>()) {
            if (button->defaultAction() && button->defaultAction()->text() == "Print") {
                // Prepared before the click, since the print dialog blocks once it is open.
                WhenShown<QPrintDialog>([&](QPrintDialog* dialog) {
                    if (windowtest::WaitActive(*dialog)) {
                        printDialogAnswered = Xdotool({"key", "Return"});
                    }
                });
                Click(button);
                return;
            }
        }
    });
    Call("pcFuncPrintText('app-main:0', 'first line\\r\\nsecond line\\nsame line')");
    QPointer<TFrmPrintPreview> box = WaitForWindow<TFrmPrintPreview>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->LblInfo->text(), QStringLiteral("인쇄 준비 중"));
    box->grab().save(windowtest::ScreenshotPath("client/print-box"));
    // The file's size is the sign that printing has begun to write; it stays 0 while the file is
    // missing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(pdf).size() > 0; }, 60000));
    EXPECT_TRUE(printDialogAnswered);
    EXPECT_EQ(previewGeometry, workArea);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 15000));

    std::string error;
    // The dash makes pdftotext write to its standard output, which run collects.
    const auto text = platform::process::run({"/usr/bin/pdftotext", {pdf.toStdString(), "-"}},
                                             std::chrono::seconds(30), &error);
    ASSERT_TRUE(text) << error;
    const QString printed = QString::fromStdString(text->output);
    // The page sent CR LF after the first line and a lone LF after the second. The first stays a
    // line break, while the second prints as a space.
    EXPECT_TRUE(printed.contains("first line\nsecond line same line")) << text->output;
}

TEST_F(PageWindows, ADocumentThatFailsToLoadShowsFailedWithTheErrorNumber) {
    // The document loads, then sends its browser to a file that is not there.
    WhenShown<QPrintPreviewDialog>([](QPrintPreviewDialog* preview) { preview->reject(); });
    Call(
        "pcFuncPrintHtml('app-main:0', '<meta http-equiv=\"refresh\" "
        "content=\"0; url=file:///nonexistent-print-target.html\">first')");
    QPointer<TFrmPrintPreview> box = WaitForWindow<TFrmPrintPreview>();
    ASSERT_NE(box, nullptr);
    const QString failed = QStringLiteral("실패 - ");
    QString shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The box may close during the wait. The text is then empty and does not match,
            // instead of being read from a deleted window.
            shown = box ? box->LblInfo->text() : QString();
            return shown.startsWith(failed);
        },
        30000))
        << shown.toStdString();
    if (box) {
        box->grab().save(windowtest::ScreenshotPath("client/print-box-failed"));
    }
    const QString number = shown.mid(failed.size());
    // toInt also gives 0 for text that is not a number, so this checks both that a number is there
    // and that it is not 0.
    EXPECT_NE(number.toInt(), 0) << number.toStdString();

    const QStringList errors = LogLinesWith(QStringLiteral("PrintPreview LoadError : "));
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // Takes what follows the label, which should read as the number, " : " and the error text.
    const QString error = errors.value(0).section(QStringLiteral("PrintPreview LoadError : "), 1);
    EXPECT_TRUE(error.startsWith(number + QStringLiteral(" : "))) << error.toStdString();
    // The separator takes three characters, so more than four beyond the number means at least two
    // characters of text.
    EXPECT_GT(error.size(), number.size() + 4) << "no error text: " << error.toStdString();
    // The document itself loaded, with the status the browser gives a file.
    const QStringList ends = LogLinesWith(QStringLiteral("PrintPreview LoadEnd : "));
    EXPECT_TRUE(ends.size() == 1 && ends.first().endsWith(QStringLiteral("LoadEnd : 0 : 200")))
        << ends.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 30000));
}

// A preview asked for while the application is locked waits hidden, like every window of the
// client, and shows at the unlock.
TEST_F(PageWindows, APreviewAskedForWhileLockedShowsOnlyAfterTheUnlock) {
    // The flag alone changes no window; AppLockAll applies it to those that exist, so the two go
    // together here and at each unlock.
    MyInfo.IsAppLocked = true;
    TFrmBase::AppLockAll();
    bool seenWhileLocked = false, shownAfterUnlock = false;
    QElapsedTimer locked;
    // The preview runs its own loop: the user's steps come from a timer inside it.
    QTimer probe;
    // Looks at the windows every 50 ms. While locked it notes whether the preview was visible,
    // after a while it unlocks, and once the preview shows it notes that and closes it.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QPrintPreviewDialog* preview = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            preview = preview ? preview : qobject_cast<QPrintPreviewDialog*>(widget);
        }
        if (preview == nullptr) {
            return;
        }
        if (MyInfo.IsAppLocked) {
            // Keeps an earlier true, so a preview that was visible at just one tick still fails
            // the test.
            seenWhileLocked = seenWhileLocked || preview->isVisible();
            // The clock starts when the preview first exists, not at the page's call, so it is
            // watched for 1.5 seconds in the locked state.
            if (!locked.isValid()) {
                locked.start();
            } else if (locked.hasExpired(1500)) {
                MyInfo.IsAppLocked = false;
                TFrmBase::AppLockAll();
            }
        } else if (preview->isVisible()) {
            shownAfterUnlock = true;
            // Stopped before the preview is closed, so that no later tick handles it again.
            probe.stop();
            preview->reject();
        }
    });
    probe.start(50);
    Call("pcFuncPrintText('app-main:0', 'while locked')");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownAfterUnlock; }, 60000));
    EXPECT_FALSE(seenWhileLocked);
    // Done again for the case that the preview did not come and the probe did not unlock; the lock
    // state is shared with the tests that follow.
    MyInfo.IsAppLocked = false;
    TFrmBase::AppLockAll();
}

TEST_F(PageWindows, AnEmptyDocumentClosesThePrintBoxAtOnce) {
    Call("pcFuncPrintHtml('app-main:0', '')");
    QPointer<TFrmPrintPreview> box = WaitForWindow<TFrmPrintPreview>();
    ASSERT_NE(box, nullptr);
    // Five seconds is well below the waits for real documents above, so the box has to close
    // without going through a preview.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
    // The box is already gone here, so a preview that was on its way would have to appear in this
    // half second.
    EXPECT_EQ(WaitForWindow<QPrintPreviewDialog>({}, 500), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
