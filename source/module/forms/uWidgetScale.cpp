#include "uWidgetScale.h"

#include <QLayout>
#include <QWidget>

#include <cmath>

namespace {

int Scaled(int value, double factor) {
    return int(std::lround(value * factor));
}

QFont ScaledFont(QFont font, double factor) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(Scaled(font.pixelSize(), factor));
    } else {
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    return font;
}

void ScaleFixedSize(QWidget& widget, double factor) {
    if (widget.minimumWidth() == widget.maximumWidth() && widget.maximumWidth() < QWIDGETSIZE_MAX) {
        widget.setFixedWidth(Scaled(widget.maximumWidth(), factor));
    }
    if (widget.minimumHeight() == widget.maximumHeight() &&
        widget.maximumHeight() < QWIDGETSIZE_MAX) {
        widget.setFixedHeight(Scaled(widget.maximumHeight(), factor));
    }
}

void ScaleLayout(QLayout& layout, double factor) {
    const QMargins m = layout.contentsMargins();
    layout.setContentsMargins(Scaled(m.left(), factor), Scaled(m.top(), factor),
                              Scaled(m.right(), factor), Scaled(m.bottom(), factor));
    if (layout.spacing() > 0) {
        layout.setSpacing(Scaled(layout.spacing(), factor));
    }
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QSpacerItem* gap = item->spacerItem()) {
            const QSizePolicy policy = gap->sizePolicy();
            // A gap that grows takes what is left: only the fixed ones keep a size.
            const bool fixedWidth = policy.horizontalPolicy() == QSizePolicy::Fixed;
            const bool fixedHeight = policy.verticalPolicy() == QSizePolicy::Fixed;
            const QSize size = gap->sizeHint();
            gap->changeSize(fixedWidth ? Scaled(size.width(), factor) : size.width(),
                            fixedHeight ? Scaled(size.height(), factor) : size.height(),
                            policy.horizontalPolicy(), policy.verticalPolicy());
        } else if (QLayout* inner = item->layout()) {
            ScaleLayout(*inner, factor);
        }
    }
    layout.invalidate();
}

}  // namespace

void ScaleWidgetTree(QWidget* root, double factor) {
    const QList<QWidget*> widgets = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    // Each font as it is drawn now, set on its widget: one inherited from the parent grows
    // once, and a widget with a style sheet, which keeps the font it was polished with, grows
    // as well.
    QList<QFont> drawn;
    for (const QWidget* widget : widgets) {
        drawn << widget->font();
    }
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        widgets[i]->setFont(ScaledFont(drawn[i], factor));
    }
    for (QWidget* widget : widgets) {
        if (widget != root) {
            ScaleFixedSize(*widget, factor);
        }
        if (QLayout* layout = widget->layout()) {
            ScaleLayout(*layout, factor);
        }
    }
}
