#pragma once
// TFrmShadow: the nearly invisible resize band of a sizeable skinned window. It lies 7 pixels
// around its owner, follows it, and sizes the owner when the user drags it.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "uSkinGeometry.h"

class TFrmSkinBase;

class TFrmShadow : public QWidget {
    Q_OBJECT
public:
    explicit TFrmShadow(TFrmSkinBase* owner);
    ~TFrmShadow() override;

    // Only a compositing display shows the band invisible; elsewhere it would be a visible
    // frame, and the owner's own edges size it instead.
    static bool Supported();
    static void SetForcedForTests(bool forced);

    TFrmSkinBase* Owner() const { return FOwner; }
    void FollowOwner();
    void ShowShadow(bool Follow);
    void HideShadow();
    // Notices from the owner.
    void OwnerShown() { ShowShadow(true); }
    void OwnerActivated(bool Active);
    void OwnerGeometryChanged();
    void TakeConstraints();
    // Sizes the owner as a drag of the band to band would.
    void DragBandTo(const QRect& band);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool OwnerLinked() const;
    // The owner's sizing zone under pos (band coordinates), if any.
    std::optional<TSkinHit> HitTest(QPoint pos) const;
    void SizeOwnerToBand();
    void LiftIfOwnerActive();

    QPointer<TFrmSkinBase> FOwner;
    QTimer FTimerShow;
    bool FConstraintsTaken = false;
    bool FFollowing = false;
    bool FDragging = false;  // the user sizes the owner through the band
};
