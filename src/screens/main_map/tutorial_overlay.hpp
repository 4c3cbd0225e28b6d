#pragma once

#include <QFrame>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/frame_clock.hpp"
#include "models/tutorial_step.hpp"
#include "services/tutorial_service.hpp"

class QLabel;
class QPushButton;

namespace th {

/// Space between a highlighted element and its hole, and between the hole and the arrow.
inline constexpr double kTutorialHoleGrowth = 8;

/// The hole of the dimming layer around `target`: grown by 8 on every side and shaped by `shape`
/// (a circle about the centre spanning the longer side, the rectangle, or the rectangle with corners of
/// radius 12). Empty for `none`.
QPainterPath tutorialHolePath(const QRectF& target, HighlightShape shape);

/// Where the pulsing arrow sits (its 24-pixel box) and how far it is turned from pointing right.
struct TutorialArrowPlacement {
    QRectF box;
    double rotationDegrees = 0;
};
/// The arrow's box beside `target` (not grown) for `direction`, `margin` away plus 8; none for `none`.
/// With a `screen` size, an arrow whose pulse would leave the screen on that side stands on the opposite
/// side instead, pointing back at the target.
std::optional<TutorialArrowPlacement> tutorialArrowPlacement(const QRectF& target, ArrowDirection direction,
                                                             const Insets& margin, const QSizeF& screen = {});

/// The advisor bubble's place on a screen of `screen` size for a bubble `height` tall. The side places
/// are min(40 % of the width, 280) wide; the top and bottom places span the width less 32.
QRectF tutorialBubbleRect(const QSizeF& screen, BubblePosition position, double height);

/// What one step shows; decided from the step, its config and whether its target was found.
enum class TutorialDimKind {
    painted,  ///< the full dim (hole and outline around a found target); a tap anywhere goes on
    split,    ///< four bands around the hole; taps in the hole reach the screen
    light,    ///< a light dim that lets every tap through
};

/// The dimming layer of one step: painted (taking every tap), split around the hole (taking taps on
/// the bands only) or light (taking none). It also carries the pulsing arrow.
class TutorialDimLayer : public QWidget {
public:
    TutorialDimLayer(TutorialDimKind kind, HighlightShape shape, QWidget* parent = nullptr);
    TutorialDimKind kind() const { return m_kind; }
    /// The target's rectangle in this layer's coordinates (none: no hole).
    const std::optional<QRectF>& targetRect() const { return m_target; }
    void setTargetRect(std::optional<QRectF> target);
    /// The hole cut into the dim (empty: none).
    QPainterPath holePath() const;
    void setOpacityFactor(double opacity);
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateMask();

    TutorialDimKind m_kind;
    HighlightShape m_shape;
    std::optional<QRectF> m_target;
    double m_opacity = 0;
    bool m_pressed = false;
};

/// The amber arrow that points at a step's target, growing and shrinking without end.
class TutorialPulsingArrow : public QWidget {
public:
    static constexpr int kSize = 24;
    static constexpr int kHalfPeriodMs = 800;
    TutorialPulsingArrow(double rotationDegrees, QWidget* parent = nullptr);
    ~TutorialPulsingArrow() override;
    /// Places the arrow's 24-pixel box; the widget is larger so that the glow and the pulse fit.
    void placeBox(const QRectF& box);
    QRectF box() const { return m_box; }
    double scale() const { return m_scale; }
    void setOpacityFactor(double opacity);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_rotation;
    QRectF m_box;
    double m_scale = 0.8;
    double m_opacity = 0;
    int64_t m_startMs = 0;
};

/// The advisor's speech bubble: portrait, label, the step's text and its buttons.
class TutorialAdvisorBubble : public QFrame {
public:
    TutorialAdvisorBubble(const std::string& text, bool showNext, bool showSkip, bool isLastStep, bool compactLayout,
                          QWidget* parent = nullptr);
    std::function<void()> onNext;
    std::function<void()> onSkip;
    bool compactLayout() const { return m_compact; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* skipButton() const { return m_skip; }
    /// The height the bubble takes at `width`.
    int heightAt(int width);

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool m_compact;
    QPushButton* m_next = nullptr;
    QPushButton* m_skip = nullptr;
};

/// Shows the tutorial's steps above the screen it wraps: each step as a dimming layer, a highlight
/// hole around its target with an outline and a pulsing arrow, and the advisor's bubble. The wrapped
/// screen is left as it is; the step is drawn above the navigator's routes open when it appears, so
/// dialogs opened later lie above it. The overlay lives as long as the wrapped screen.
class TutorialOverlay : public QObject {
public:
    static constexpr int kFadeMs = 300;
    /// The step's display settings (the step table unless a test gives its own).
    using ConfigSource = std::function<TutorialStepConfig(TutorialStep)>;

    TutorialOverlay(std::weak_ptr<TutorialService> service, QWidget* child, ConfigSource configs = {});
    ~TutorialOverlay() override;

    enum class EntryState { none, pending, shown, fadingOut };
    EntryState entryState() const;
    /// The step whose entry is pending, shown or fading out.
    std::optional<TutorialStep> entryStep() const;
    /// The shown entry's parts (null when absent).
    TutorialDimLayer* dimLayer() const;
    TutorialAdvisorBubble* bubble() const;
    TutorialPulsingArrow* arrow() const;
    /// The fade's opacity now.
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;

    void onStepChanged(std::optional<TutorialStep> step);
    void showOverlay(TutorialStep step);
    void insertEntry(int serial);
    void removeOverlaySync();
    void removeOverlay();
    void dropFadingOut();
    void runFade(bool forward, std::function<void()> done = {});
    void applyOpacity();
    void relayout();
    QWidget* host() const;
    std::optional<QRectF> targetRect(const TutorialStepConfig& config, TutorialStep step, QWidget* host) const;
    bool childLeft() const;

    std::weak_ptr<TutorialService> m_service;
    QPointer<QWidget> m_child;
    ConfigSource m_configs;
    std::optional<TutorialStepSubscription> m_stepSubscription;
    std::unique_ptr<Entry> m_entry;
    std::unique_ptr<Entry> m_fadingOut;
    int m_serial = 0;
    Animation m_fade;
    double m_fadeProgress = 0;
    QPointer<QWidget> m_filteredHost;
    bool m_relayoutPosted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
