#pragma once

#include <QScrollArea>
#include <QString>

namespace th::dialog_kit {

/// The scrolling body of a dialog: as tall as its content wants, at most `maxHeight`, and able to shrink
/// further when the window is lower, so the dialog around it follows its content and scrolls only when it
/// must. Transparent, without frame, with a slim gold scroll bar.
class FitScrollArea : public QScrollArea {
public:
    FitScrollArea(QWidget* parent, const QString& name);
    /// The tallest the body may grow before it scrolls.
    void setMaxHeight(int height);
    /// Call when the content changed: the dialog lays itself out again.
    void contentChanged();
    /// Caps the body so that `card` (whose layout holds this area) is at most `fraction` of its
    /// navigator's height.
    void fitCard(QWidget* card, double fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_lastWidth = -1;
    int m_maxHeight = 100000;
};

}  // namespace th::dialog_kit
