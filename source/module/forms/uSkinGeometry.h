#pragma once
// The geometry of the skin: the rectangles of its pieces, the caption buttons' places and the
// hit test over them. Pure functions of the window's size and flags, so any layout can be checked
// without a window.

#include <QList>
#include <QRect>

#include <optional>

constexpr int SkinCaptionHeight = 35;    // the top pieces' height: the caption strip
constexpr int SkinCenterMinHeight = 40;  // a client area this high or lower shows no white centre
constexpr int CaptionButtonGap = 3;
constexpr int CaptionOptionalButtonGap = 4;
constexpr int CaptionRightMargin = 7;
constexpr int CaptionLabelLeft = 10;
constexpr int OffScreenTop = -1000;  // only-border mode parks the caption buttons here

struct TSkinPieces {
    QRect TopLeft, TopRight, BottomLeft, BottomRight, Top, Bottom, Left, Right, Center;
};

TSkinPieces SkinPieces(int clientWidth, int clientHeight, bool onlyBorder);

// Left, top, right and bottom widths the client panel keeps free of the skin.
struct TSkinInset {
    int Left = 1, Top = SkinCaptionHeight, Right = 1, Bottom = 4;
};
TSkinInset SkinInset(bool onlyBorder);
QRect SkinClientRect(int clientWidth, int clientHeight, bool onlyBorder);

// What the mouse is over. The values of the caption-button codes are the skin's own.
enum class TSkinHit {
    Client,
    Caption,
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Minimize = 1000,
    Maximize = 1001,
    Restore = 1002,
    Close = 1003,
};

bool IsSizingHit(TSkinHit hit);
bool IsSystemButtonHit(TSkinHit hit);
// The window edges a sizing hit moves (none for any other hit).
Qt::Edges EdgesOfHit(TSkinHit hit);
// The cursor shown over a hit: the sizing cursors over the edges and corners, else the arrow.
Qt::CursorShape CursorOfHit(TSkinHit hit);

// The caption controls' rectangles in client coordinates; a missing one is not visible.
struct TCaptionControls {
    std::optional<QRect> CaptionLabel, Close, MaxRestore, Minimize, StayOnTop, MainMenu,
        TransparencyBar, TransparencyGrip;
};

struct TSkinHitInput {
    int ClientWidth = 0, ClientHeight = 0;
    bool OnlyBorder = false;
    bool Sizeable = true;
    bool Maximized = false;
    bool FixedSize = false;  // never resized or maximised
    bool Enabled = true;
    bool SizeFree = true;  // the size limits leave width or height free
    TCaptionControls Controls;
};

// The skin's hit test. std::nullopt where the skin does not answer (disabled window, or one
// whose size is fixed by its limits): the default handling applies.
std::optional<TSkinHit> SkinHitTest(const TSkinHitInput& input, QPoint point);

// The caption buttons' sizes (their state size) and which are shown.
struct TCaptionButtonSpec {
    QSize Close{14, 14}, MaxRestore{14, 14}, Minimize{14, 14}, StayOnTop{14, 14}, MainMenu{43, 15},
        TransparencyBar{50, 2}, TransparencyGrip{16, 9};
    bool ShowMaxRestore = true, ShowMinimize = true, ShowStayOnTop = false, ShowMainMenu = false,
         ShowTransparency = false;
};

struct TCaptionLayout {
    TCaptionControls Controls;  // the label's rectangle is left out: see CaptionLabelWidth
    int RightCursor = 0;        // the left edge of the leftmost caption button
};

// Right to left: close, maximise or restore, minimise, stay-on-top, main menu, slider. In
// only-border mode every button's top is OffScreenTop.
TCaptionLayout LayoutCaptionButtons(int clientWidth, bool onlyBorder,
                                    const TCaptionButtonSpec& spec);
int CaptionLabelWidth(const TCaptionLayout& layout);
int CaptionButtonTop(int buttonHeight);
