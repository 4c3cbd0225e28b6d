#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/platform/window_control.hpp"

namespace th {

/// Window control over one Qt top-level widget: state queries and changes go straight to the widget,
/// its state, activation and close events are turned into listener calls.
class QtWindowControl final : public QObject, public WindowControl {
    Q_OBJECT
public:
    explicit QtWindowControl(QWidget* window);
    ~QtWindowControl() override;

    void readyToShow() override;
    void setTitleBarHidden(bool hidden) override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    bool isMinimized() const override;
    void minimize() override;
    void restore() override;
    bool isVisible() const override;
    QSize size() const override;
    void setSize(QSize size) override;
    QPoint position() const override;
    void setPosition(QPoint topLeft) override;
    QSize minimumSize() const override;
    void setMinimumSize(QSize size, double devicePixelRatio) override;
    void setBackgroundColor(unsigned argb) override;
    QString title() const override;
    void setTitle(const QString& title) override;
    void show() override;
    void hide() override;
    void focus() override;
    bool startDragging() override;
    void close() override;
    void destroy() override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override;
    void addListener(WindowListener* listener) override;
    void removeListener(WindowListener* listener) override;

    QWidget* window() const { return m_window; }

    /// The window edges within reach of a press at `pos` (window coordinates): the frameless window is
    /// resized from a 6-pixel border while it is neither maximised nor full screen.
    Qt::Edges resizeEdgesAt(QPoint pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Fn>
    void notify(Fn fn);

    QPointer<QWidget> m_window;
    std::vector<WindowListener*> m_listeners;
    Qt::WindowStates m_lastState;
    bool m_preventClose = false;
    bool m_destroying = false;
};

}  // namespace th
