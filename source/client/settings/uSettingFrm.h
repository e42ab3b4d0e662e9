#pragma once
// TFrmSetting: the client's settings window. Eight tabs of options, built from the page tables
// of uSettingLayout and filled and saved by the rules of uSettingRules; "확인" saves and closes,
// "취소", Escape and the close button close without saving. One window at a time.

#include "uFrmBase.h"
#include "uSettingLayout.h"

#include <QHash>

class QLabel;
class QScrollArea;
class QStackedWidget;

class TFrmSetting : public TFrmBase {
    Q_OBJECT
public:
    // context: the state, permissions and machine facts the window opens with.
    TFrmSetting(QWidget* owner, const TSettingContext& context);

    // The one window: made on first use (owned by owner) with freshly gathered settings, then
    // brought to the front.
    static TFrmSetting* ShowSettingForm(QWidget* owner);
    static TFrmSetting* Current();
    // The state, permissions and machine facts as they are now.
    static TSettingContext GatherContext();

    // The control of that object name (check box, combo box, line edit or button).
    QWidget* Control(const QString& name) const { return FControls.value(name); }
    QLabel* TabLabel(int tag) const { return FTabs.at(tag); }
    int CurrentPage() const;
    void SelectPage(int tag);
    TSettingValues Values() const;

    void BtnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static WindowOptions SettingOptions();
    QWidget* BuildTabBar();
    QScrollArea* BuildPage(const TSettingPage& page);
    QWidget* BuildRow(const TSettingRow& row, QWidget* parent);
    QWidget* BuildBottomBar();
    void ShowValues(const TSettingValues& values);
    void ApplyVisibility();
    void ApplyEnabledStates();
    void ZoomChosen(int index);
    void ChooseFolder();
    void ResetWindowPositions();
    void ClearLoginRecords();
    void OpenLogFolder();
    void CheckInternet();
    void CallDevicePage(const QString& function);
    void ReportUnsaved(const QStringList& controls);
    void ConnectActions();
    int Box(const QString& text, unsigned buttons) const;

    TSettingContext FContext;
    TSettingVisibility FVisibility;
    QHash<QString, QWidget*> FControls;
    QHash<QString, QString> FControlTexts;  // what the user reads beside each control
    QList<QWidget*> FSections;
    QList<QLabel*> FTabs;
    QStackedWidget* FPages = nullptr;
    bool FFilling = false;
};

// The settings window from the menu or the page.
void ShowSettingForm();
