#pragma once
// TMButtonImage: an image that acts as a button with three looks (normal, mouse over, pressed),
// cut from one strip holding the three states stacked or side by side.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

enum class TMouseType { mtAuto, mtDefault, mtMouseOver, mtMouseDown };
enum class TMouseDirection { mdVertical, mdHorizontal };

// The three states of a strip; integer division by three.
struct TButtonStates {
    QImage Normal, Over, Down;
};
TButtonStates CutButtonStrip(const QImage& strip, TMouseDirection direction);

class TMButtonImage : public QWidget {
    Q_OBJECT
public:
    explicit TMButtonImage(QWidget* parent = nullptr);
    ~TMButtonImage() override;

    // The picture: with the effect on, the strip is cut and one state shown; off, it is shown
    // whole. The widget takes the size of what it shows.
    void SetPicture(const QImage& strip);
    QImage Picture() const { return FStrip; }
    const QImage& Shown() const { return FShown; }

    bool MouseEffect() const { return FMouseEffect; }
    void SetMouseEffect(bool value);
    TMouseType MouseEffectType() const { return FType; }
    void SetMouseEffectType(TMouseType value);
    TMouseDirection MouseEffectDirection() const { return FDirection; }
    void SetMouseEffectDirection(TMouseDirection value);

    bool MouseInside() const { return FMouseInside; }
    // The one button the hover tracking follows, or none.
    static TMButtonImage* TrackedButton();

signals:
    void MouseEnter();
    void MouseLeave();
    void Pressed();
    // Released over the button after a press on it.
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowImage(const QImage& image);
    void ShowTypeState();
    void Track();
    void Leave();
    bool FollowsMouse() const;

    QImage FStrip;
    QImage FShown;
    TButtonStates FStates;
    bool FMouseEffect = false;
    TMouseType FType = TMouseType::mtAuto;
    TMouseDirection FDirection = TMouseDirection::mdVertical;
    bool FMouseInside = false;
    bool FLeftDown = false;
};
