#pragma once
// A window's own controls drawn at a zoom: the fonts, the fixed sizes and the layouts' margins,
// spacing and fixed gaps of a widget tree grown or shrunk by one factor, as if the tree had been
// laid out at that scale.

class QWidget;

// Scales every font in root and every size fixed inside root (not root's own size); each widget
// keeps its font at the new size from then on.
void ScaleWidgetTree(QWidget* root, double factor);
