// The P2P send and receive windows on a real display without a language file: every status line
// and every end line reads in full, with the reason after "전송 실패 : " or "수신 실패 : ".

#include "uP2PFileFrm.h"

#include "WindowTestSupport.h"
#include "uGlobal.h"
#include "uP2PFileRecvFrm.h"
#include "uP2PFileSendFrm.h"
#include "uP2PFileWorkEvents.h"
#include "uPlugin_lang.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QLabel* StatusLine(const QWidget* form) {
    return form->findChild<QLabel*>(QStringLiteral("LblRemain"));
}

bool WaitForLine(const QWidget* form, const QString& expected) {
    return QTest::qWaitFor([&] { return StatusLine(form)->text() == expected; }, 10000);
}

class P2PFileWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        MyInfo.LoginState = lsLoggedOut;
        MyInfo.ReceivedFileFolder = folder.path();
        MyInfo.GpsP2PFileUse = QStringLiteral("Y");
        MyInfo.GpsP2PFileP2PUse = QStringLiteral("Y");
        MyInfo.P2PMaxFileCount = 10;
        MyInfo.GpsP2PFileSize = 0;
        file = folder.filePath(QStringLiteral("report.txt"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("report");
    }
    void TearDown() override {
        for (const QPointer<TFrmP2PFileForm>& form : forms) {
            delete form.data();
        }
    }

    TFrmP2PFileSend* OpenSend() {
        TOpenP2PFileSendFormEventData request;
        request.MyNick = QStringLiteral("김철수");
        request.RecvUids = QStringLiteral("uid-b");
        request.RecvNames = QStringLiteral("이영희");
        request.Files = file;
        TFrmP2PFileSend* form = TFrmP2PFileSend::OpenP2PFileSendForm(request, true);
        forms << form;
        return form;
    }
    TFrmP2PFileRecv* OpenRecv() {
        TP2PFileWorkParams params;
        params.WorkId = "0123456789abcdef01234567";
        params.PeerUid = "uid-a";
        params.PeerName = "김철수";
        TP2PFileDataDetailInfoFile entry;
        entry.Name = "report.txt";
        entry.Size = 6;
        params.Files.push_back(entry);
        TFrmP2PFileRecv* form = TFrmP2PFileRecv::OpenForOffer(std::move(params));
        forms << form;
        return form;
    }

    QTemporaryDir folder;
    QString file;
    QList<QPointer<TFrmP2PFileForm>> forms;
};

// Logged out, the page takes no packet: the offer and the acceptance fail as the user presses
// the button, and each window says why.
TEST_F(P2PFileWindows, AnOfferOrAcceptanceNotHandedOverSaysWhy) {
    TFrmP2PFileSend* send = OpenSend();
    QPushButton* sendButton = send->findChild<QPushButton*>(QStringLiteral("BtnOK"));
    ASSERT_TRUE(sendButton != nullptr && sendButton->isEnabled());
    QTest::mouseClick(sendButton, Qt::LeftButton);
    EXPECT_TRUE(WaitForLine(send, QStringLiteral("전송 실패 : 파일 전송 요청을 실패했습니다.")))
        << StatusLine(send)->text().toStdString();

    TFrmP2PFileRecv* recv = OpenRecv();
    QPushButton* recvButton = recv->findChild<QPushButton*>(QStringLiteral("BtnOK"));
    ASSERT_TRUE(recvButton != nullptr && recvButton->isEnabled());
    QTest::mouseClick(recvButton, Qt::LeftButton);
    EXPECT_TRUE(WaitForLine(recv, QStringLiteral("수신 실패 : 파일 수신 요청을 실패했습니다.")))
        << StatusLine(recv)->text().toStdString();
    const QImage picture = windowtest::Grab(*recv);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(windowtest::ScreenshotPath("client/p2p-receive-failed-no-lang-file")));
}

// What the exchange reports by id: its four status lines and the five reasons a transfer ends
// with, in both windows. A language file that holds other texts leaves these to their defaults.
TEST_F(P2PFileWindows, EveryReportedStatusAndReasonReadsInFull) {
    const struct {
        int id;
        const char* text;
    } statuses[] = {{4048, "연결 시도 중"},
                    {4049, "연결 성공"},
                    {4050, "서버 연결 시도 중"},
                    {4051, "서버 연결 성공"}},
      reasons[] = {{5001, "연결을 할 수 없습니다."},
                   {5002, "서버에 연결할 수 없습니다."},
                   {5003, "상대방이 서버에 연결할 수 없습니다."},
                   {5004, "상대방이 취소했습니다."},
                   {5008, "연결이 끊겼습니다."}};
    QTemporaryDir lang;
    ASSERT_TRUE(lang.isValid());
    const QString langFile = lang.filePath(QStringLiteral("lang_1042.dat"));
    QFile out(langFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xEF\xBB\xBFIDS_STRING_4038=Receive failed\r\nIDS_STRING_7000=Send files\r\n");
    out.close();

    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "a language file without these ids" : "no language file");
        if (withFile) {
            SetPluginLangFile(langFile);
        }
        const QString recvFailed =
            withFile ? QStringLiteral("Receive failed : ") : QStringLiteral("수신 실패 : ");
        TFrmP2PFileSend* send = OpenSend();
        for (const auto& status : statuses) {
            send->OnNotifyActionMessageEvent(P2PActionMessageStatus, status.id);
            EXPECT_EQ(StatusLine(send)->text(), QString::fromUtf8(status.text)) << status.id;
        }
        for (const auto& reason : reasons) {
            TFrmP2PFileSend* sender = OpenSend();
            sender->OnNotifyActionEndEvent(false, reason.id);
            EXPECT_EQ(StatusLine(sender)->text(),
                      QStringLiteral("전송 실패 : ") + QString::fromUtf8(reason.text))
                << reason.id;
            TFrmP2PFileRecv* receiver = OpenRecv();
            receiver->OnNotifyActionEndEvent(false, reason.id);
            EXPECT_EQ(StatusLine(receiver)->text(), recvFailed + QString::fromUtf8(reason.text))
                << reason.id;
        }
    }
}

// A refusal reads with its reason, the size limit with the limit; a refusal's reason that comes
// after the lost connection replaces it, and nothing turns a success into a failure.
TEST_F(P2PFileWindows, ARefusalReadsWithItsReasonEvenAfterTheLostConnection) {
    const QString sizeText =
        QStringLiteral("한 번에 전송할 수 있는 총 크기는 1.00 MB로 제한됩니다.");
    TFrmP2PFileSend* sender = OpenSend();
    sender->OnNotifyActionEndEvent(false, 5008);
    sender->OnNotifyActionEndEvent(false, 7008, 1048576);
    // Whatever language file an earlier case loaded: the prefixes are its, the reasons defaults.
    EXPECT_EQ(StatusLine(sender)->text(), P2PLang(4036, "전송 실패") + " : " + sizeText);
    TFrmP2PFileRecv* receiver = OpenRecv();
    receiver->OnNotifyActionEndEvent(false, 7013);
    EXPECT_EQ(StatusLine(receiver)->text(),
              P2PLang(4038, "수신 실패") + " : " +
                  QStringLiteral("받을 폴더의 디스크 공간이 부족합니다."));
    const QImage picture = windowtest::Grab(*sender);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(windowtest::ScreenshotPath("client/p2p-send-refused-size-limit")));

    TFrmP2PFileRecv* done = OpenRecv();
    done->OnNotifyActionEndEvent(true, 5008);
    done->OnNotifyActionEndEvent(false, 7008, 1048576);
    EXPECT_EQ(StatusLine(done)->text(), QStringLiteral("파일 수신이 완료되었습니다."));
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
